/*
 * Lets threads share Room bytes: Enter waits until its bytes fit or nothing is held, Leave wakes
 * the waiters.
 */
#include "MemoryGate.h"

namespace talvor {

void MemoryGate::Enter(std::uint64_t bytes)
{
    std::unique_lock lock(Lock);
    Freed.wait(lock, [&] { return Held == 0 || (Held + bytes >= Held && Held + bytes <= Room); });
    Held += bytes;
}

void MemoryGate::Leave(std::uint64_t bytes)
{
    {
        std::lock_guard lock(Lock);
        Held -= bytes;
    }
    Freed.notify_all();
}

} // namespace talvor
