#pragma once

// Maps read at once by several threads each hold what their reading needs
// (the streams of cells that read them): they are read together only while that fits
// together in about half the memory the process could get when it began
// (the rest for everything else the reading needs); a map that alone needs
// more is read while no other is held, so that its own memory check speaks
// for it.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace talvor {

class MemoryGate {
public:
    explicit MemoryGate(std::uint64_t room) : Room(room) {}

    // Waits until `bytes` more may be held; Leave gives it back.
    void Enter(std::uint64_t bytes);
    void Leave(std::uint64_t bytes);

private:
    std::mutex Lock;
    std::condition_variable Freed;
    std::uint64_t Room;
    std::uint64_t Held = 0;
};

// Holds a place in a gate (if there is one) for as long as it lives, or
// until Leave.
class GatePlace {
public:
    GatePlace(MemoryGate* gate, std::uint64_t bytes) : Gate(gate), Bytes(bytes)
    {
        if (Gate)
            Gate->Enter(Bytes);
    }
    ~GatePlace() { Leave(); }
    GatePlace(const GatePlace&) = delete;
    GatePlace& operator=(const GatePlace&) = delete;
    void Leave()
    {
        if (Gate)
            Gate->Leave(Bytes);
        Gate = nullptr;
    }

private:
    MemoryGate* Gate;
    std::uint64_t Bytes;
};

} // namespace talvor
