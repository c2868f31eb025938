#pragma once

// Starting a thread where the system may refuse one: it cannot start
// another when the process's memory or its limit on threads runs out.

#include "system/MemoryBudget.h"

#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace talvor {

// A thread running `work`, or NotEnoughMemory when the system cannot start
// one: the commands report that as the shortage it is, naming their file.
template <typename Work> std::thread StartThread(Work&& work)
{
    try {
        return std::thread(std::forward<Work>(work));
    } catch (const std::system_error& error) {
        throw NotEnoughMemory(std::string("Not enough memory to start a thread (") + error.what() + ")");
    }
}

} // namespace talvor
