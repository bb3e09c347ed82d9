/*
 * Runs one scan job and turns the device's image blocks into the exact number of page bytes
 * promised to the front end. Data is pulled: get_data feeds lines of the current block to the
 * Cutter, copies out what it produces, and fetches another block when both are used up. The job
 * starts with open; get_data is then called until it answers kPageDone, and ask_for_next_page
 * moves on to a further page. Both open and ask_for_next_page reset the page state through
 * init_data.
 */
#include "backend/session/session.h"

#include <algorithm>
#include <cstring>

#include "backend/cutter.h"
#include "backend/streamimageprocitem.h"
#include "backend/utils/backendlog.h"

using namespace KestrinFramework;
using KestrinFramework::KSRPSDK::KSRPRes;

#define SES_LOG(level, ...) VREX_LOG("session/session", level, __VA_ARGS__)

namespace SANEBackendVREX {

// Owns kfSession from here on, or creates its own when given null. With nothing to send and
// m_drained true, get_data before the first open answers kPageDone without using the device.
Session::Session(const Canceler& canceler, IKFSession* kfSession)
    : m_canceler(canceler),
      m_kfsession(kfSession != nullptr ? kfSession : new KFSession(canceler)),
      m_block(new KSRPSDK::KSRPImageBlock),
      m_cutter(nullptr),
      m_lines_used(0),
      m_total(0),
      m_to_send(0),
      m_delivered(0),
      m_pending(KSRPRes::SUCCESS),
      m_drained(true) {
    m_params.xResolution = KSRPSDK::KSRPParamResolution::_75;
    m_params.yResolution = KSRPSDK::KSRPParamResolution::_75;
    m_params.imageComposition = KSRPSDK::KSRPParamImageComposition::RGB;
    m_params.brightness = 100;
    SES_LOG(1, "Create new Session");
}

Session::~Session() {
    delete m_cutter;
    delete m_block;
    delete m_kfsession;
}

KSRPRes::E Session::open(const Common::ISDeviceInfo* device, KSRPSDK::KSRPParameters params, Cutter* cutter,
                         unsigned long totalBytes) {
    SES_LOG(0, "start --------------------------");
    m_params = params;
    // Passing the same Cutter again must not delete it. Ownership is taken before the arguments
    // are checked, so a Cutter handed over with a null device is still released later.
    if (cutter != m_cutter) {
        delete m_cutter;
        m_cutter = cutter;
    }
    // Must be set before init_data, which copies it into m_to_send.
    m_total = totalBytes;
    init_data();
    if (device == nullptr || m_cutter == nullptr) return KSRPRes::INVALID_PARAMETER;
    return cancelOr(m_kfsession->open(*device, m_params, m_response));
}

void Session::init_data() {
    SES_LOG(0, "start --------------------------");
    m_lines_used = 0;
    m_to_send = m_total;
    m_delivered = 0;
    m_pending = KSRPRes::SUCCESS;
    m_drained = false;
    // A new block keeps the previous page's lines and last-block mark from being taken for this
    // page's.
    delete m_block;
    m_block = new KSRPSDK::KSRPImageBlock;
    if (m_cutter != nullptr) m_cutter->free();
}

KSRPRes::E Session::ask_for_next_page() {
    SES_LOG(0, "start --------------------------");
    if (!m_kfsession->isOpened()) return KSRPRes::NO_DOCUMENT;
    // The rest of the page the front end stopped reading is taken off the link first.
    const KSRPRes::E drained = drainPage();
    if (drained != KSRPRes::SUCCESS) return drained;
    bool more = false;
    const KSRPRes::E result = cancelOr(m_kfsession->queryNextPage(more));
    if (result != KSRPRes::SUCCESS) {
        SES_LOG(4, "session.QueryNextPage() return: %s", KSRPRes::toString(result));
        return result;
    }
    SES_LOG(1, "is_next_page = %d", int(more));
    if (!more) return KSRPRes::NO_DOCUMENT;
    // Reset only once the device has confirmed another page. m_total stays, so each page of a job
    // delivers the same number of bytes.
    init_data();
    return KSRPRes::SUCCESS;
}

// A DEVICE_TIMEOUT with the flag up becomes CANCEL; a SUCCESS stays SUCCESS even then.
KSRPRes::E Session::cancelOr(KSRPRes::E result) const {
    // A command that failed while a cancel was up ended because of the cancel, whatever the layer
    // below made of its cut-short wait.
    return result != KSRPRes::SUCCESS && m_canceler.isCancel() ? KSRPRes::CANCEL : result;
}

KSRPRes::E Session::nextBlock() {
    SES_LOG(1, "ASK NEW PORTION OF DATA FROM DEVICE");
    // The Cutter may still hand out lines of the block that is read over now.
    if (m_cutter != nullptr) m_cutter->keepPending();
    m_block->free();
    const KSRPRes::E result = cancelOr(m_kfsession->getImageBlock(*m_block));
    if (result != KSRPRes::SUCCESS) return result;
    m_lines_used = 0;
    // Computed in 64 bits so that the product cannot wrap: 100 lines of 7440 bytes need 744000
    // bytes in the buffer. A negative buffer size counts as 0.
    const unsigned long bpl = PixAndByteOperations::pxu2Byte(m_params.imageComposition, m_block->getWidth());
    // The Cutter walks the block line by line: the lines must lie within the block's bytes.
    if (uint64_t(bpl) * m_block->getHeight() > uint64_t(std::max(0, m_block->getDataBufferSize())) ||
        (m_block->getHeight() != 0 && m_block->getData() == nullptr)) {
        SES_LOG(4, "image block of %u lines of %lu bytes exceeds its data", m_block->getHeight(), bpl);
        return KSRPRes::PROTOCOL_ERROR;
    }
    // get_data steps through the block by this length, so it must be set before any line is
    // applied.
    m_cutter->setRealBytesPerLine(bpl);
    return KSRPRes::SUCCESS;
}

// Fetches the page's remaining blocks and drops their lines. Once the last block is in, m_drained
// makes further calls return at once; after a cancel or a failure it stays false.
KSRPRes::E Session::drainPage() {
    if (m_drained) return KSRPRes::SUCCESS;
    // A block fetch that never started (the page's first) or one that ended the page leaves nothing.
    while (!m_block->isLastBlock()) {
        if (m_canceler.isCancel()) return KSRPRes::CANCEL;
        const KSRPRes::E result = nextBlock();
        if (result != KSRPRes::SUCCESS) return result;
    }
    m_drained = true;
    return KSRPRes::SUCCESS;
}

int Session::get_data(unsigned char* buf, size_t max, size_t& len) {
    len = 0;
    SES_LOG(0, "maxLen = %d length_to_send = %lu", int(max), (unsigned long)m_to_send);
    // An earlier failure is repeated on each call until init_data clears it.
    if (m_pending != KSRPRes::SUCCESS) return m_pending;
    if (m_to_send == 0) {
        // The page's bytes are all out, but the device may still hold blocks of it; they are read
        // before the page is reported done.
        const KSRPRes::E drained = drainPage();
        if (drained != KSRPRes::SUCCESS) {
            m_pending = drained;
            return drained;
        }
        SES_LOG(0, "*len = %d // data finished ", 0);
        return kPageDone;
    }
    if (m_cutter == nullptr) return KSRPRes::CANCEL;
    // With 10000 bytes left, a 32768-byte buffer gets 10000. A max of 0 skips the loop and returns
    // SUCCESS with len 0.
    const uint64_t want = std::min<uint64_t>(max, m_to_send);
    uint64_t got = 0;
    int failure = KSRPRes::SUCCESS;
    while (got < want) {
        if (m_canceler.isCancel()) {
            failure = KSRPRes::CANCEL;
            break;
        }
        // The order of the branches keeps the image in order: finished output first, then unread
        // lines of the block, then a new block, then the Cutter's last lines, and filler only when
        // all of these are used up.
        if (m_cutter->hasData()) {
            got += m_cutter->getData(buf + got, static_cast<unsigned long>(want - got));
        } else if (m_lines_used < m_block->getHeight()) {
            const unsigned char* lines = m_block->getData() + m_lines_used * m_cutter->getRealBytePerLine();
            // Advances by the lines the Cutter reports as taken; any others are offered again once
            // its output has been copied out.
            m_lines_used +=
                m_cutter->apply(lines, static_cast<unsigned long>(m_block->getHeight() - m_lines_used));
        } else if (!m_block->isLastBlock()) {
            const KSRPRes::E result = nextBlock();
            if (result != KSRPRes::SUCCESS) {
                failure = result;
                break;
            }
        } else if (m_cutter->finish()) {
            // The up-scaling's last lines of the page.
        } else {
            SES_LOG(1, "m_block->isLastBlock() == true");
            const uint64_t delivered = m_delivered + got;
            if (delivered >= m_total) {
                SES_LOG(1, "x_need_bytes:%lu <= t_applyed_bytes:%lu => finish", (unsigned long)m_total,
                        (unsigned long)delivered);
                break;
            }
            SES_LOG(1, "x_need_bytes:%lu > t_applyed_bytes:%lu => use filler", (unsigned long)m_total,
                    (unsigned long)delivered);
            // A short page is padded to its full size: with m_total 1000, 700 bytes delivered
            // earlier and 100 in this call, 200 filler bytes complete it.
            const uint64_t n = std::min(want - got, m_total - delivered);
            std::memset(buf + got, m_cutter->getFiller(), n);
            got += n;
        }
    }
    // Every byte copied is handed out and counted; a failure after some bytes waits for the next call.
    m_delivered += got;
    // m_delivered and m_to_send together stay equal to m_total.
    m_to_send -= got;
    len = got;
    // A cancel is not stored, since the loop looks at the flag again on the next call.
    if (failure != KSRPRes::SUCCESS && failure != KSRPRes::CANCEL) {
        SES_LOG(4, "image block: %s", KSRPRes::toString(KSRPRes::E(failure)));
        m_pending = failure;
    }
    if (failure != KSRPRes::SUCCESS && got == 0) return failure;
    SES_LOG(0, "*len = %d // all is OK", int(got));
    return KSRPRes::SUCCESS;
}

KSRPRes::E Session::close() {
    // Ends only the device side; the Cutter and the block stay until the next open or the
    // destructor.
    return m_kfsession->close();
}

bool Session::isOpen() const {
    return m_kfsession->isOpened();
}

}  // namespace SANEBackendVREX
