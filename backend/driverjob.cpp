// The Driver's scan job: start, read, cancel.
//
// A cancel may arrive from another thread while a read blocks, or from a signal handler on the very
// thread that is inside the read (scanimage does both). So cancel never waits: it raises the request
// and the Device's cancel flag, and the job is ended by the thread that owns the pipeline, when its
// call returns; only when no call is inside the pipeline does cancel end the job itself.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backend/cutter.h"
#include "backend/device.h"
#include "backend/driver.h"
#include "backend/option/optiondocsource.h"
#include "backend/resolutionchoice.h"
#include "backend/streamimageprocitem.h"
#include "backend/trimmer.h"
#include "backend/turner.h"
#include "backend/utils/backendlog.h"

using KestrinFramework::KSRPSDK::KSRPParamImageComposition;
using KestrinFramework::KSRPSDK::KSRPParamResolution;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {

const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("driver");
    return logger;
}

const char* fix_text(const KestrinFramework::KSRPSDK::KSRPFIX& v, char (&text)[16]) {
    std::snprintf(text, sizeof text, "%d.%02d", v.inches, v.hundredths);
    return text;
}

// What a read of the pipeline that failed reports: the Device's status, an I/O error when it names none.
SANE_Status fault_of(const Device& device) {
    const SANE_Status status = device.saneStatus();
    return status == SANE_STATUS_GOOD || status == SANE_STATUS_EOF ? SANE_STATUS_IO_ERROR : status;
}

}  // namespace

// A call that works on the pipeline: counted while it runs, and the one that ends a job that was
// cancelled meanwhile.
class Driver::PipelineCall {
public:
    explicit PipelineCall(Driver& driver) : m_driver(driver) {
        ++m_driver.m_busyCalls;
        m_lock = std::unique_lock<std::mutex>(m_driver.m_callMutex);
    }
    ~PipelineCall() {
        if (m_driver.m_cancelRequested) m_driver.tear_down();
        m_lock.unlock();
        --m_driver.m_busyCalls;
        // A cancel that came after the check above, while this call was still counted.
        if (m_driver.m_cancelRequested) m_driver.tear_down_if_idle();
    }

private:
    Driver& m_driver;
    std::unique_lock<std::mutex> m_lock;
};

SANE_Status Driver::start() {
    if (m_options.empty()) return SANE_STATUS_INVAL;
    PipelineCall call(*this);
    if (m_cancelRequested) tear_down();

    ++m_startCount;
    BACKEND_LOG(Log(), 1, "start", "[start] m_startCount = %d", m_startCount);
    if (m_startCount == 1) return first_start();
    if (!m_head) return SANE_STATUS_CANCELLED;

    m_head->startPage();
    SANE_Status status = m_device->saneStatus();
    if (m_cancelRequested) return SANE_STATUS_CANCELLED;
    if (status == SANE_STATUS_GOOD) {
        begin_page();
    } else {
        // No page: reads say why until the next start or cancel.
        m_pageBytesLeft = 0;
        m_pageEnded = true;
        m_pageStatus = status;
    }
    return status;
}

SANE_Status Driver::first_start() {
    BACKEND_LOG(Log(), 1, "start", "START FROM THE BEGINING");
    const SANE_Parameters frame = frame_of_options();
    const int composition = m_params.imageComposition;
    if (m_composition != composition) {
        // No frame format fits a device that names none of the four compositions.
        BACKEND_LOG(Log(), 4, "start", "[ERROR] [start] unsupported image composition %d", m_composition);
        m_startCount = 0;
        return SANE_STATUS_INVAL;
    }

    const unsigned long bytesPerLine = getCurrentBytesPerLine();
    const unsigned long lines = getCurrentLines();
    const unsigned long total = bytesPerLine * lines;
    const unsigned mask = getResolutions(m_caps, m_list.docSource->is_adf(),
                                         static_cast<KSRPParamImageComposition::E>(composition));
    const unsigned requestedX = m_params.xResolution;
    const unsigned requestedY = m_params.yResolution;
    BACKEND_LOG(Log(), 1, "start", "requestedResolutionX=%u requestedResolutionY=%u", requestedX, requestedY);
    if (!isResolutionDeliverable(m_params.xResolution, mask)) {
        // The device would scan the nearest resolution it has, and the frame would hold a corner of
        // that page: refuse before anything is reserved.
        BACKEND_LOG(Log(), 4, "start",
                    "[ERROR] [start] no resolution of the source reaches %u dpi in this mode", requestedX);
        m_startCount = 0;
        return SANE_STATUS_INVAL;
    }

    unsigned scaleX = 1, scaleY = 1;
    KSRPParamResolution::E deviceX = m_params.xResolution, deviceY = m_params.yResolution;
    const KSRPParamResolution::E requested = m_params.xResolution;
    calculateResolutionAndGetResultScale(requested, mask, scaleX, scaleY, deviceX, deviceY);
    BACKEND_LOG(Log(), 1, "start", "deviceResolutionX=%u deviceResolutionY=%u",
                static_cast<unsigned>(deviceX), static_cast<unsigned>(deviceY));
    m_params.xResolution = deviceX;
    m_params.yResolution = deviceY;

    Cutter* cutter =
        new Cutter(bytesPerLine, getCurrentPixelsPerLine(),
                   static_cast<int>(PixAndByteOperations::getBitPerPix(composition)),
                   static_cast<int>(scaleX), static_cast<int>(scaleY), getCurrentFiller(), false);
    m_jobFiller = getCurrentFiller();
    SANE_Status status = m_device->start(m_params, scaleX, scaleY, cutter, total);

    char t1[16], t2[16], t3[16], t4[16];
    BACKEND_LOG(Log(), 1, "start", "WxH: requested: %sx%s actual: %sx%s", fix_text(m_requested.width, t1),
                fix_text(m_requested.length, t2), fix_text(m_params.width, t3),
                fix_text(m_params.length, t4));
    if (status != SANE_STATUS_GOOD || m_cancelRequested) {
        // A job that did not open leaves the handle idle: the next start opens a new one.
        tear_down();
        return status != SANE_STATUS_GOOD ? status : SANE_STATUS_CANCELLED;
    }

    StreamImageProcItem* top = m_device;
    if (m_requested.width != m_params.width || m_requested.length != m_params.length) {
        ScanArea device;
        device.xOffset = m_params.xOffset;
        device.yOffset = m_params.yOffset;
        device.width = m_params.width;
        device.length = m_params.length;
        const TrimWindow t = trim_window(m_requested, device, requestedX, requestedY);
        delete m_trimmer;
        m_trimmer = new Trimmer(t.offsetX, t.offsetY, t.width, t.height, top);
        top = m_trimmer;
    }
    // Trimmed first, turned then: a back page shows the same strip as a device window of exactly
    // the requested area would.
    if (m_list.docSource->is_longEgde()) {
        delete m_turner;
        m_turner = new Turner(top);
        top = m_turner;
    }
    BACKEND_LOG(Log(), 1, "start", "Driver::start() needTotalBytes = %d", static_cast<int>(total));

    m_jobFrame = frame;
    m_jobOpen = true;
    m_head = top;
    m_head->startPage();
    begin_page();
    return SANE_STATUS_GOOD;
}

void Driver::begin_page() {
    m_pageBytesLeft =
        static_cast<uint64_t>(m_jobFrame.bytes_per_line) * static_cast<uint64_t>(m_jobFrame.lines);
    m_pageEnded = false;
    m_pageStatus = SANE_STATUS_GOOD;
}

SANE_Status Driver::read(SANE_Byte* buf, SANE_Int max_length, SANE_Int& length) {
    BACKEND_LOG(Log(), 1, "read", "");
    if (max_length < 0) return SANE_STATUS_INVAL;
    PipelineCall call(*this);
    if (m_cancelRequested) {
        tear_down();
        length = 0;
        return SANE_STATUS_CANCELLED;
    }
    if (!m_head) return SANE_STATUS_CANCELLED;

    size_t n = 0;
    SANE_Status status = read_page(buf, static_cast<size_t>(max_length), n);
    if (m_cancelRequested) {
        tear_down();
        n = 0;
        status = SANE_STATUS_CANCELLED;
    }
    length = static_cast<SANE_Int>(n);
    return status;
}

// Exactly the frame's bytes: a page the pipeline ends early is completed with the filler, and one
// that goes on is cut and its rest drained from the device.
SANE_Status Driver::read_page(SANE_Byte* buf, size_t max, size_t& length) {
    length = 0;
    if (m_pageStatus != SANE_STATUS_GOOD) return m_pageStatus;
    if (m_pageBytesLeft == 0) {
        if (!m_pageEnded) {
            m_pageEnded = true;
            SANE_Status status = drain_page();
            if (status != SANE_STATUS_EOF) return status;
        }
        return SANE_STATUS_EOF;
    }
    if (max == 0) return SANE_STATUS_GOOD;

    const size_t want = static_cast<size_t>(std::min<uint64_t>(max, m_pageBytesLeft));
    if (m_pageEnded) {
        std::memset(buf, m_jobFiller, want);
        m_pageBytesLeft -= want;
        length = want;
        return SANE_STATUS_GOOD;
    }
    size_t n = 0;
    switch (m_head->read(buf, want, n)) {
        case ssData:
            n = std::min(n, want);
            m_pageBytesLeft -= n;
            length = n;
            return SANE_STATUS_GOOD;
        case ssEnd:
            n = std::min(n, want);
            BACKEND_LOG(Log(), 3, "read", "[read] page ended %lu bytes short; completed with filler",
                        static_cast<unsigned long>(m_pageBytesLeft - n));
            m_pageEnded = true;
            std::memset(buf + n, m_jobFiller, want - n);
            m_pageBytesLeft -= want;
            length = want;
            return SANE_STATUS_GOOD;
        case ssError:
            return fault_of(*m_device);
    }
    return SANE_STATUS_IO_ERROR;
}

SANE_Status Driver::drain_page() {
    std::vector<unsigned char> scratch(1 << 16);
    for (;;) {
        size_t n = 0;
        StreamStatus s = m_head->read(scratch.data(), scratch.size(), n);
        if (m_cancelRequested) return SANE_STATUS_CANCELLED;
        if (s == ssEnd) return SANE_STATUS_EOF;
        if (s != ssData) return fault_of(*m_device);
        if (n == 0) return SANE_STATUS_EOF;
    }
}

void Driver::cancel() {
    m_cancelRequested = true;
    m_device->cancel();
    tear_down_if_idle();
}

void Driver::tear_down_if_idle() {
    if (m_busyCalls != 0) return;
    std::unique_lock<std::mutex> lock(m_callMutex, std::try_to_lock);
    if (!lock.owns_lock() || m_busyCalls != 0) return;
    tear_down();
}

void Driver::tear_down() {
    BACKEND_LOG(Log(), 1, "cancel", "CANCEL");
    m_device->cancel();
    m_startCount = 0;
    m_head = nullptr;
    delete m_turner;
    m_turner = nullptr;
    delete m_trimmer;
    m_trimmer = nullptr;
    m_jobOpen = false;
    m_pageBytesLeft = 0;
    m_pageStatus = SANE_STATUS_GOOD;
    m_cancelRequested = false;
}

}  // namespace SANEBackendVREX
