#pragma once

namespace kestrin {

// Whether the user has asked the run to stop (the command line's SIGINT, SIGTERM and SIGHUP). The
// long operations ask it at their progress points and unwind, so every temporary goes the usual way.
class StopRequest {
public:
    virtual ~StopRequest() = default;
    // The signal that asked; 0 while none has.
    virtual int StopSignal() const = 0;
    // A descriptor that becomes readable once a stop is asked, for a wait in poll(); -1 for none.
    virtual int WakeDescriptor() const { return -1; }
};

// Thrown at a progress point once a stop is asked. No std::exception on purpose: the places that
// turn a failure into a log line (the texture copy) must let it pass.
struct RunStopped {
    int signalNumber = 0;
};

}  // namespace kestrin
