/*
 * Drives a session through one job and records how far it got. A failure before the session is
 * open returns at once, while a later one leaves the loops and still reaches the closing step. The
 * counters cover only blocks that were received successfully.
 */
#include "fuzz/harness/SessionJob.h"

namespace vrexfuzz {

using namespace KestrinFramework::KSRPSDK;

JobOutcome RunJob(Inner::KSRPSessionImpl& session, const SessionScript& script) {
    JobOutcome outcome;
    // The backend reads the capabilities on a session of their own before the job.
    KSRPCapabilities caps;
    outcome.result = session.getCapabilitiesUSBAuto(caps);
    if (outcome.result != KSRPRes::SUCCESS) return outcome;
    KSRPResponseParameters response;
    outcome.result = session.open(script.parameters(), response);
    if (outcome.result != KSRPRes::SUCCESS) return outcome;
    for (unsigned int page = 0; page < script.pages(); ++page) {
        bool pageEnded = false;
        for (unsigned int i = 0; i < kMaxBlocksPerPage && !pageEnded; ++i) {
            KSRPImageBlock block;
            outcome.result = session.getImageBlock(script.outputType(), block);
            if (outcome.result != KSRPRes::SUCCESS) break;
            ++outcome.blocks;
            outcome.imageBytes += uint64_t(block.getWidthInBytes()) * block.getHeight();
            pageEnded = block.isLastBlock();
        }
        // Reached after a failed block, or after the block limit without a last block; in the
        // second case the result is still SUCCESS.
        if (!pageEnded) break;
        ++outcome.pagesEnded;
        if (page + 1 == script.pages()) break;
        bool more = false;
        outcome.result = session.queryNextPage(more);
        if (outcome.result != KSRPRes::SUCCESS || !more) break;
    }
    if (session.isOpened()) {
        const KSRPRes::E closed = session.close();
        // An earlier failure is kept; the result of closing counts only when everything before it
        // succeeded.
        if (outcome.result == KSRPRes::SUCCESS) outcome.result = closed;
    }
    return outcome;
}

}  // namespace vrexfuzz
