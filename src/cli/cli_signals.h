#pragma once

#include <signal.h>

#include "core/text/stop_request.h"

namespace kestrin::cli {

// SIGINT, SIGTERM and SIGHUP, while the object lives, only ask the run to stop: the conversions
// notice it at their progress points and unwind, which removes their temporaries and stops a
// running POV-Ray; the command then exits with 128 + the signal. A signal ignored when the command
// started (nohup, a background job) stays ignored. SIGXFSZ is ignored meanwhile: a write past the
// file size limit (ulimit -f) then fails with EFBIG and is told as the write error of its file,
// instead of killing the command without a word. Only one may exist at a time.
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
    struct sigaction previousFileSize_ = {};
};

}  // namespace kestrin::cli
