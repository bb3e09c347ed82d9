// One whole job as the backend runs it, over a session whose device plays a script: capabilities,
// opening, every block of every page, next pages, closing. The fuzzer and the corpus recorder run the
// same calls, so that a recorded script replays the job it was recorded from.
#pragma once

#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "fuzz/harness/SessionScript.h"

namespace vrexfuzz {

// Answers the start wait as the header says.
class ScriptedHostStart : public KestrinFramework::KSRPSDK::IKSRPHostStart {
public:
    explicit ScriptedHostStart(unsigned int answer) : m_answer(answer) {}
    unsigned int execute(unsigned int) override { return m_answer; }

private:
    unsigned int m_answer;
};

// Blocks taken from one page before the job gives up on it.
constexpr unsigned int kMaxBlocksPerPage = 512;

// How far a job got: the recorder replays every script it writes and compares.
struct JobOutcome {
    KestrinFramework::KSRPSDK::KSRPRes::E result = KestrinFramework::KSRPSDK::KSRPRes::SUCCESS;
    unsigned int blocks = 0;
    unsigned int pagesEnded = 0;
    uint64_t imageBytes = 0;
    bool operator==(const JobOutcome& o) const {
        return result == o.result && blocks == o.blocks && pagesEnded == o.pagesEnded &&
               imageBytes == o.imageBytes;
    }
};

JobOutcome RunJob(KestrinFramework::KSRPSDK::Inner::KSRPSessionImpl& session, const SessionScript& script);

}  // namespace vrexfuzz
