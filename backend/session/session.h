// One scan job: the job's parameters, the current image block, the Cutter and the page's byte
// counters; fills the caller's buffers with exactly the page's byte count.
#pragma once

#include <cstdint>

#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPImageBlock.h"
#include "backend/session/canceler.h"
#include "backend/session/isession.h"
#include "backend/session/kfsession.h"

namespace SANEBackendVREX {

class Session : public ISession {
public:
    // The KFSession is made here unless one is given (tests give their own); either way it is owned.
    explicit Session(const Canceler& canceler, IKFSession* kfSession = nullptr);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    KestrinFramework::KSRPSDK::KSRPRes::E open(const KestrinFramework::Common::ISDeviceInfo* device,
                                               KestrinFramework::KSRPSDK::KSRPParameters params,
                                               Cutter* cutter, unsigned long totalBytes) override;
    KestrinFramework::KSRPSDK::KSRPRes::E ask_for_next_page() override;
    int get_data(unsigned char* buf, size_t max, size_t& len) override;
    KestrinFramework::KSRPSDK::KSRPRes::E close() override;
    bool isOpen() const override;

    uint64_t deliveredBytes() const { return m_delivered; }

private:
    void init_data();
    // Reads and drops the page's blocks up to its last, so the next command finds the link quiet.
    KestrinFramework::KSRPSDK::KSRPRes::E drainPage();
    KestrinFramework::KSRPSDK::KSRPRes::E nextBlock();
    KestrinFramework::KSRPSDK::KSRPRes::E cancelOr(KestrinFramework::KSRPSDK::KSRPRes::E result) const;

    const Canceler& m_canceler;
    IKFSession* m_kfsession;
    KestrinFramework::KSRPSDK::KSRPResponseParameters m_response;
    KestrinFramework::KSRPSDK::KSRPParameters m_params;
    KestrinFramework::KSRPSDK::KSRPImageBlock* m_block;
    Cutter* m_cutter;
    uint64_t m_lines_used;
    uint64_t m_total;
    uint64_t m_to_send;
    uint64_t m_delivered;
    // A failure met after some bytes of a call were copied: those bytes go out first, this next.
    int m_pending;
    bool m_drained;
};

}  // namespace SANEBackendVREX
