#pragma once

namespace KestrinFramework {
namespace KSRPSDK {

// Asked once per pass while a job waits for the user to press start on the scanner, with the whole
// seconds left of the wait (0 when it has run out). Answers: 0 start now from the host, 1 give up
// (the job is cancelled), 2 keep waiting; any other answer keeps the previous pass's start request.
class IKSRPHostStart {
public:
    virtual ~IKSRPHostStart() {}
    virtual unsigned int execute(unsigned int secondsLeft) = 0;
};

// For applications that never start jobs from the host.
class KSRPContinueWaitHostStart : public IKSRPHostStart {
public:
    unsigned int execute(unsigned int) override { return 2; }
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
