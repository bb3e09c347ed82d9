// Image blocks of the page, further pages.
#include <algorithm>
#include <cstring>
#include <memory>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/Inner/KSRPColorReorder.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionLog.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

typedef KSRPImageBlockDataType DT;

// Anything shorter counts as a block without data: it is read off the line and reported as
// NULL_DATA.
const unsigned int kSmallestBlock = 17;
// Room for the headers and tables of a compressed block beyond the raw bytes it stands for.
const uint64_t kCompressedOverhead = 64 * 1024;

const Logger::SLogger& SecondLogger() {
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_KSRPSDK");
    return logger;
}

DT::E UncompressedFor(KSRPParamImageComposition::E composition) {
    switch (composition) {
        case KSRPParamImageComposition::LINEART:
        case KSRPParamImageComposition::HALF_TONE:
            return DT::BW_BITS;
        case KSRPParamImageComposition::GRAY:
            return DT::GRAY_BYTES;
        case KSRPParamImageComposition::RGB:
            return DT::RGB_TRIPLETS;
        default:
            return DT::UNDEFINED;
    }
}

// Gives the bytes in one raw line of the window. One-bit lines are rounded up to whole bytes, so
// 1001 pixels take 1008 / 8 = 126. A composition without a case counts three bytes a pixel, the
// largest of the sizes used here. The 64-bit arithmetic keeps wide windows from overflowing.
uint64_t WindowRowBytes(KSRPParamImageComposition::E composition, uint32_t pixels) {
    switch (composition) {
        case KSRPParamImageComposition::LINEART:
        case KSRPParamImageComposition::HALF_TONE:
            return (uint64_t(pixels) + 7) / 8;
        case KSRPParamImageComposition::GRAY:
            return pixels;
        default:
            return uint64_t(pixels) * 3;
    }
}

}  // namespace

// getImageBlock holds the announced size against this limit before anything is allocated. A gray
// window of 100 x 50 pixels allows 5000 bytes raw and 5000 + 65536 = 70536 compressed. A one-bit
// window of 8 x 2 pixels has only 2 raw bytes, so its limit is raised to 17.
uint64_t KSRPSessionImpl::blockSizeLimit(DT::E type) const {
    // A block may hold at most the whole window.
    const uint64_t raw = WindowRowBytes(m_params.imageComposition, m_windowPixels) * m_windowLines;
    if (DT::isCompressed(type)) return raw + kCompressedOverhead;
    // A block that carries data is at least 17 bytes: a scanner pads the lines of a smaller window.
    return std::max<uint64_t>(raw, kSmallestBlock);
}

// Reads a block, or its first part, into the caller's buffer. With zeroUnread the buffer is
// defined even after a failure: 1000 bytes received of 4096 leave 3096 zeros behind them. Callers
// that throw the data away do without it.
KSRPRes::E KSRPSessionImpl::readImageBlock(unsigned char* buffer, unsigned int size, bool zeroUnread,
                                           Common::ISDeviceReadProgress* progress) {
    KSRPReadImgResponse image(buffer, size, progress);
    if (m_protocol.readImage(image) == KSRPRes::SUCCESS) return KSRPRes::SUCCESS;
    // A buffer left unfilled for the read holds zeros where nothing arrived, as a filled one would.
    if (zeroUnread && image.received < size) std::memset(buffer + image.received, 0, size - image.received);
    // Saved before the callback runs, so a refusal there can replace the error by CANCEL but
    // nothing else changes it.
    const KSRPRes::E r = m_protocol.getResult();
    // READ IMAGE asks no callback while it waits: a read that failed under a cancel was cancelled.
    return m_protocol.callUserCallback() != KSRPRes::SUCCESS ? KSRPRes::CANCEL : r;
}

// Takes a whole block off the line and discards it, so that the next command does not meet its
// leftover bytes. A block of 40000 bytes goes as 16384 through READ IMAGE, then 16384 and 7232
// straight from the device.
KSRPRes::E KSRPSessionImpl::drainImageBlock(unsigned int size) {
    unsigned char chunk[16384];
    const unsigned int first = std::min<unsigned int>(size, sizeof(chunk));
    KSRPRes::E r = readImageBlock(chunk, first, false);
    if (r != KSRPRes::SUCCESS) return r;
    // The rest of the block follows the command's reply; read it piece by piece.
    for (unsigned int left = size - first; left != 0;) {
        const unsigned int n = std::min<unsigned int>(left, sizeof(chunk));
        uint32_t done = 0;
        const Common::SDeviceRes::E read = m_device.read(chunk, n, done, true);
        if (read != Common::SDeviceRes::SUCCESS) return TranslateError(read);
        // A short read fails even without a device error, because the count of bytes still to come
        // would no longer be right.
        if (done != n) return KSRPRes::UNKNOWN_ERROR;
        left -= n;
    }
    return KSRPRes::SUCCESS;
}

// Success can mean two things: the block holds data of dataType, or it is NULL_DATA because fewer
// than 17 bytes were announced. Callers that go on to decode or convert must look at the block's
// type first.
KSRPRes::E KSRPSessionImpl::readImageBlock(DT::E dataType, DT::E uncompressedType, unsigned int size,
                                           unsigned int width, unsigned int height, bool last,
                                           KSRPImageBlock& block, KSRPColorReorder* reorder) {
    if (size < kSmallestBlock) {
        const KSRPRes::E r = drainImageBlock(size);
        if (r != KSRPRes::SUCCESS) return r;
        return block.init(DT::NULL_DATA, 0, 0, 0, last, DT::UNDEFINED);
    }
    // READ IMAGE overwrites the whole buffer: zeros first would only be written over.
    const KSRPRes::E made = block.initUnfilled(dataType, size, width, height, last, uncompressedType);
    if (made != KSRPRes::SUCCESS) {
        // The scanner sends the block anyway; it is taken off the line before the refusal.
        drainImageBlock(size);
        return made;
    }
    // If the reordering cannot be prepared, the block is still read, only without it, so that its
    // bytes leave the line. The preparation's error is returned afterwards, unless the read itself
    // failed.
    const KSRPRes::E prepared = reorder != nullptr ? reorder->prepare() : KSRPRes::SUCCESS;
    const KSRPRes::E r = readImageBlock(block.getDataBufferPtr(), unsigned(block.getDataBufferSize()), true,
                                        prepared == KSRPRes::SUCCESS ? reorder : nullptr);
    return r != KSRPRes::SUCCESS ? r : prepared;
}

// Reads the block that READ announced and brings it into the order asked for. NO_CONVERSION hands
// over the data as it came, still compressed if it was. Otherwise compressed data is decoded and
// then converted, raw colour is reordered while it arrives, and other raw data passes unchanged.
// The callback is asked between the long steps, and a refusal ends the call with CANCEL.
KSRPRes::E KSRPSessionImpl::readAnnouncedBlock(KSRPOutputConversionType::E type, DT::E dataType,
                                               DT::E uncompressedType, unsigned int size, unsigned int width,
                                               unsigned int height, bool last, KSRPImageBlock& block) {
    KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: READ IMAGE - start");
    if (type == KSRPOutputConversionType::NO_CONVERSION) {
        const KSRPRes::E r = readImageBlock(dataType, uncompressedType, size, width, height, last, block);
        KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: READ IMAGE - end");
        return r;
    }
    if (type != KSRPOutputConversionType::BGR_TRIPLETS && type != KSRPOutputConversionType::RGB_TRIPLETS) {
        KSRP_LOG_TO(SecondLogger(), 4, "getImageBlock",
                    "[ERROR]: KSRPSession::getImageBlock: READ: wrong output type (%ts)", "");
        // The result of draining is dropped, so the caller learns of the wrong output type and not
        // of a later read error.
        drainImageBlock(size);
        return KSRPRes::INVALID_PARAMETER;
    }
    KSRPRes::E r = KSRPRes::SUCCESS;
    if (DT::isCompressed(dataType)) {
        std::unique_ptr<KSRPImageBlock> compressed(new (std::nothrow) KSRPImageBlock);
        if (!compressed) return KSRPRes::UNKNOWN_ERROR;
        r = readImageBlock(dataType, uncompressedType, size, width, height, last, *compressed);
        KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: READ IMAGE - end");
        if (r != KSRPRes::SUCCESS) return r;
        if (m_protocol.callUserCallback() != KSRPRes::SUCCESS) return KSRPRes::CANCEL;
        if (compressed->getDataType() == DT::NULL_DATA) {
            // A block without data still says whether the page ends.
            return block.init(DT::NULL_DATA, 0, 0, 0, last, DT::UNDEFINED);
        }
        KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: DECOMRESSION - start");
        // The bound joins the width range set by open with the lines not yet delivered on this
        // page: of 3300 lines, 3000 delivered leave 300 for this block.
        const KSRPWindowBound bound = {m_decodedBound.minWidth, m_decodedBound.maxWidth, m_pageLinesLeft};
        r = KSRPImageBlock::Decompress(*compressed, block, bound);
        KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: DECOMRESSION - end");
    } else if (DT::isColor(dataType)) {
        // The order changes while the block arrives; what is left is done after the callback agreed.
        KSRPColorReorder reorder(
            block, type == KSRPOutputConversionType::RGB_TRIPLETS ? DT::RGB_TRIPLETS : DT::BGR_TRIPLETS);
        // However the call ends, the block's type must name the order its bytes are in: a failed or
        // cancelled block is finished too (the zeros of a short read stay zeros).
        struct FinishOnExit {
            KSRPColorReorder& reorder;
            // The guard is declared after reorder and so destroyed before it, which keeps the
            // reference valid here.
            ~FinishOnExit() { reorder.finish(); }
        } finishOnExit{reorder};
        r = readImageBlock(dataType, uncompressedType, size, width, height, last, block, &reorder);
        KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: READ IMAGE - end");
        if (r != KSRPRes::SUCCESS || !DT::isColor(block.getDataType())) return r;
        if (m_protocol.callUserCallback() != KSRPRes::SUCCESS) return KSRPRes::CANCEL;
        KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: CONVERSION - start");
        // The guard calls finish once more at the return, so a second call must do no harm. This
        // one places the work between the two log lines and after the callback's consent.
        reorder.finish();
        KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: CONVERSION - end");
        return KSRPRes::SUCCESS;
    } else if (DT::isRaw(dataType)) {
        r = readImageBlock(dataType, uncompressedType, size, width, height, last, block);
        KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: READ IMAGE - end");
    } else {
        drainImageBlock(size);
        KSRP_LOG_TO(SecondLogger(), 4, "getImageBlock",
                    "[ERROR]: KSRPSession::getImageBlock: READ: wrong image block data_type (%ts)",
                    DT::toString(DT::UNDEFINED));
        return KSRPRes::UNKNOWN_ERROR;
    }
    // Only decoded colour is left to convert at this point: raw colour has returned above, and
    // gray or one-bit data leaves here as it is.
    if (r != KSRPRes::SUCCESS || !DT::isColor(block.getDataType())) return r;
    if (m_protocol.callUserCallback() != KSRPRes::SUCCESS) return KSRPRes::CANCEL;
    KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: CONVERSION - start");
    r = type == KSRPOutputConversionType::RGB_TRIPLETS ? KSRPImageBlock::ConvertColorDataToRGBTriplets(block)
                                                       : KSRPImageBlock::ConvertColorDataToBGRTriplets(block);
    KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: CONVERSION - end");
    return r;
}

// Delivers the next block of the page. Each round sends READ, works out the data type from the
// compression and composition of the job, checks the announced size against the window and leaves
// the reading to readAnnouncedBlock. The first block read ends the loop, except that blocks
// without data before the page's end are passed over when repeatNullBlocks is set.
KSRPRes::E KSRPSessionImpl::getImageBlock(KSRPOutputConversionType::E type, KSRPImageBlock& block) {
    KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK start");
    if (!m_opened) return KSRPRes::INVALID_PARAMETER;
    waitTimeoutProtocolThread();

    // Started before the first READ, so the time that command takes counts toward the limit on
    // repeats.
    SElapser nullBlocks;
    for (bool repeated = false;; repeated = true) {
        if (repeated) {
            // Blocks without data are read again only within READ's own wait window.
            if (nullBlocks.elapsed() >= m_protocol.getReadCmdWaitTimeout()) {
                KSRP_SESSION_LOG(0, "getImageBlock", "[ERROR] KSRPSession::getImageBlock: failed, %ts",
                                 KSRPRes::toString(KSRPRes::TIMEOUT));
                return KSRPRes::TIMEOUT;
            }
            if (m_protocol.callUserCallback() != KSRPRes::SUCCESS) {
                KSRP_SESSION_LOG(0, "getImageBlock", "[ERROR] KSRPSession::getImageBlock: failed, %ts",
                                 KSRPRes::toString(KSRPRes::CANCEL));
                return KSRPRes::CANCEL;
            }
        }
        KSRPReadResponse reply;
        if (m_protocol.read(reply) != KSRPRes::SUCCESS) {
            const KSRPRes::E r = m_protocol.getResult();
            KSRP_SESSION_LOG(0, "getImageBlock", "[ERROR] KSRPSession::getImageBlock: failed, %ts",
                             KSRPRes::toString(r));
            return r;
        }
        KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: READ SUCCESS");
        const uint32_t size = reply.blockSize();
        const uint16_t vsize = reply.verticalSize();
        const uint16_t hsize = reply.horizontalSize();
        if (size == 0) {
            KSRP_SESSION_LOG(4, "getImageBlock",
                             "[ERROR]: KSRPSession::getImageBlock: READ: image size is 0");
            return KSRPRes::UNKNOWN_ERROR;
        }
        block.clear();
        // LINK_BLOCK is the one code that promises more blocks; any other marks the end of the
        // page.
        const bool last = reply.msgCode() != KSRPMsgCode::LINK_BLOCK;
        DT::E dataType = DT::UNDEFINED, uncompressedType = DT::UNDEFINED;
        unsigned int width = 0, height = 0;
        const KSRPParamImageComposition::E composition = m_params.imageComposition;
        // Compressed blocks keep width and height at 0, as the reply's sizes are used for raw data
        // only.
        if (m_compression == 4 || m_compression == 5 || m_compression == 6) {
            dataType = m_compression == 4 ? DT::JBIG_DATA : DT::JPEG_DATA;
            uncompressedType = UncompressedFor(composition);
        } else if (m_compression == 0) {
            height = vsize;
            width = hsize;
            if (composition == KSRPParamImageComposition::LINEART ||
                composition == KSRPParamImageComposition::HALF_TONE) {
                dataType = DT::BW_BITS;
                // For one-bit data the horizontal size counts bytes, so 100 stands for 800 pixels;
                // the other compositions take it as pixels.
                width = unsigned(hsize) * 8;
            } else if (composition == KSRPParamImageComposition::GRAY) {
                dataType = DT::GRAY_BYTES;
            } else if (composition == KSRPParamImageComposition::RGB) {
                // The reply does not tell how the colours are laid out; that was learned from the
                // inquiry and kept in m_lineColorData.
                dataType = m_lineColorData ? DT::RGB_LINES : DT::RGB_TRIPLETS;
            }
            uncompressedType = dataType;
        }
        const uint64_t limit = blockSizeLimit(dataType);
        if (size >= kSmallestBlock && size > limit) {
            // Nothing is allocated or read for a block larger than the window: the job is not sane.
            KSRP_SESSION_LOG(
                4, "getImageBlock",
                "[ERROR]: KSRPSession::getImageBlock: READ: block size %u exceeds the window (%llu)", size,
                (unsigned long long)limit);
            return KSRPRes::PROTOCOL_ERROR;
        }
        const KSRPRes::E r =
            readAnnouncedBlock(type, dataType, uncompressedType, size, width, height, last, block);
        if (r != KSRPRes::SUCCESS) {
            KSRP_SESSION_LOG(0, "getImageBlock", "[ERROR] KSRPSession::getImageBlock: failed, %ts",
                             KSRPRes::toString(r));
            return r;
        }
        // The lines of a page count down to the next page.
        m_pageLinesLeft = block.isLastBlock()
                              ? m_decodedBound.maxLines
                              : m_pageLinesLeft - std::min(m_pageLinesLeft, block.getHeight());
        // Only a block with more to follow is skipped. An empty last block must reach the caller,
        // since it carries the end of the page.
        if (block.getDataType() == DT::NULL_DATA && !block.isLastBlock() && m_config.repeatNullBlocks) {
            block.clear();
            continue;
        }
        break;
    }
    // The page is complete, so the keep-alive takes over until the next request stops it. If it
    // cannot be started, that error is returned even though the block was read.
    if (isTimeoutProtocolSupported() && !isTimeoutProtocolWorking() && block.isLastBlock()) {
        const KSRPRes::E r = startKeepAlive();
        if (r != KSRPRes::SUCCESS) return r;
    }
    KSRP_SESSION_LOG(2, "getImageBlock", "KSRP: GET IMAGE BLOCK: end");
    return KSRPRes::SUCCESS;
}

// Finds out whether another page can be scanned and positions it. The value of more counts only
// together with SUCCESS, because the last path sets it before objectPos is tried. Without
// useObjectPosition the answer is no further page.
KSRPRes::E KSRPSessionImpl::queryNextPage(bool& more) {
    if (!m_opened) return KSRPRes::INVALID_PARAMETER;
    waitTimeoutProtocolThread();
    more = false;
    const bool startWait = startWaitApplies();
    if (!m_params.useObjectPosition) return KSRPRes::SUCCESS;
    if (!startWait) {
        const KSRPRes::E r = m_protocol.objectPos();
        if (r == KSRPRes::SUCCESS) more = true;
        // An empty feeder is no error here: NO_DOCUMENT becomes SUCCESS with more left false.
        return r == KSRPRes::NO_DOCUMENT ? KSRPRes::SUCCESS : r;
    }
    // Away from the flatbed, a page that is already loaded is taken at once, and only NO_DOCUMENT
    // leads on to the wait. The flatbed goes straight to the wait for a start event.
    if (m_params.documentSource != KSRPParamSourceType::FLATBED) {
        const KSRPRes::E r = m_protocol.objectPos();
        if (r == KSRPRes::SUCCESS) more = true;
        if (r != KSRPRes::NO_DOCUMENT) return r;
    }
    const KSRPRes::E waited = checkStartFromScanner();
    if (waited != KSRPRes::SUCCESS) return waited;
    more = true;
    return m_protocol.objectPos();
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
