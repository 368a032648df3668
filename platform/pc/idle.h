// Giving the processor away. A program that waits (for a key, a caller's
// byte, a clock deadline) calls Idle, which blocks in poll() on every
// registered descriptor (the sysop's keyboard, the caller's link) until one
// is ready or the time is up. Before blocking it brings the sysop's screen up
// to date. On a fake clock Idle does not sleep: it advances the clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <vector>

namespace pc {

class IdleClient {
  public:
    virtual ~IdleClient() = default;
    // Appends the descriptors (and events) this client wants watched.
    virtual void Want(std::vector<pollfd>& fds) = 0;
    // Called after poll with this client's entries, in the order given.
    virtual void Ready(const pollfd* fds, size_t count) = 0;
    // True when the client already holds something to deliver (no wait).
    virtual bool Pending() { return false; }
    // How soon the client needs a turn although none of its descriptors is
    // ready (something it only notices by looking), in milliseconds; -1
    // when it never does. A wait ends by then.
    virtual int WakeWithinMs() { return -1; }
};

void RegisterIdleClient(IdleClient* client);
void UnregisterIdleClient(IdleClient* client);

// Called by Idle before it blocks (the display backend renders here).
using BeforeIdleHook = void (*)();
void SetBeforeIdleHook(BeforeIdleHook hook);

// Waits at most maxMs milliseconds for any registered descriptor. Returns
// at once when a client has something pending. Checks for Ctrl-Break.
void Idle(int maxMs);

// A timed wait: sleeps ms milliseconds (a fake clock just advances) while
// still serving the registered descriptors, and does not end early when
// input arrives. Clients must not ask for POLLIN when they cannot take
// more input, or this wait would turn into a busy loop.
void IdleSleep(int ms);

// Upper bound of one wait made by the PC service stand-ins' key waits and
// of the waits that poll for something no descriptor reports, so
// clock-driven work is never late by more. (A program's release of its
// time slice waits until the clock's next second instead: see bios.cpp.)
constexpr int IdleSliceMs = 100;

} // namespace pc
