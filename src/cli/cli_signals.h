#pragma once

#include <signal.h>

#include "text/stop_request.h"

namespace kestrin::cli {

// SIGINT, SIGTERM and SIGHUP, while the object lives, only ask the run to stop: the conversions
// notice it at their progress points and unwind, which removes their temporaries and stops a
// running POV-Ray; the command then exits with 128 + the signal. A signal ignored when the command
// started (nohup, a background job) stays ignored. Only one may exist at a time.
class SignalStop : public StopRequest {
public:
    SignalStop();
    ~SignalStop() override;
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    int StopSignal() const override;
    int WakeDescriptor() const override { return wakeRead_; }

private:
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    struct sigaction previous_[3] = {};
};

}  // namespace kestrin::cli
