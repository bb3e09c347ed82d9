// The object behind one SANE handle: the device, its options, the scan geometry and the scan job.
#pragma once

#include <sane/sane.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPParameters.h"
#include "backend/option/optionslist.h"
#include "backend/scangeometry.h"

namespace SANEBackendVREX {

class Device;
class Option;
class OptionCount;
class OptionGroup;
class StreamImageProcItem;
class Trimmer;
class Turner;
struct TPageFormat;

class Driver {
public:
    explicit Driver(const char* saneName);
    virtual ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    SANE_Status open();
    void close();

    const SANE_Option_Descriptor* get_option_descriptor(int n) const;
    SANE_Status control_option(int n, SANE_Action action, void* value, int* info);
    SANE_Status get_parameters(SANE_Parameters* p);

    // The scan job: the first start opens it, later starts move to the next page. A cancel may come
    // from another thread or from a signal handler; the job is ended in the front end's own thread.
    SANE_Status start();
    SANE_Status read(SANE_Byte* buf, SANE_Int max_length, SANE_Int& length);
    void cancel();

    // Only for tests that run an emulated scanner on a free port; takes effect at the next open.
    void setNetworkPort(uint16_t port);

    void setStoredFlags(int f) { m_storedFlags |= f; }
    void resetStoredFlags() { m_storedFlags = 0; }
    int getStoredFlags() const { return m_storedFlags; }

    unsigned getCurrentPixelsPerLine() const;
    unsigned getCurrentLines() const;
    unsigned long getCurrentBytesPerLine() const;
    unsigned char getCurrentFiller() const;

    void reload_main_backend_params();

private:
    void init_options();
    void build_page_format_list();
    SANE_Status centre_on_feeder(void* value, int* info);
    SANE_Parameters frame_of_options();

    class PipelineCall;
    friend class PipelineCall;

    // The job's end in the calling thread: job closed, stream items deleted, start count 0.
    void tear_down();
    // Ends a cancelled job when no call is inside the pipeline; safe in a signal handler.
    void tear_down_if_idle();
    SANE_Status first_start();
    void begin_page();
    SANE_Status read_page(SANE_Byte* buf, size_t max, size_t& length);
    SANE_Status drain_page();

    StreamImageProcItem* m_head;
    Device* m_device;
    std::vector<Option*> m_options;
    OptionsList m_list;
    OptionCount* m_count;
    OptionGroup* m_qualityGroup;
    OptionGroup* m_areaGroup;
    unsigned m_startCount;
    Turner* m_turner;
    KestrinFramework::KSRPSDK::KSRPParameters m_params;
    KestrinFramework::KSRPSDK::KSRPCapabilities m_caps;
    Trimmer* m_trimmer;
    ScanArea m_requested;
    std::vector<TPageFormat>* m_pageFormats;
    int m_storedFlags;
    // The mode option's composition as it is, also when it is none of the four.
    int m_composition;

    // The running job's frame, as get_parameters reports it while the job is open, and what is left
    // of the current page.
    std::atomic<bool> m_jobOpen;
    SANE_Parameters m_jobFrame;
    unsigned char m_jobFiller;
    uint64_t m_pageBytesLeft;
    bool m_pageEnded;
    SANE_Status m_pageStatus;

    // Calls that are inside the pipeline (start, read) hold m_callMutex and count themselves in
    // m_busyCalls; cancel only raises m_cancelRequested (and the Device's flag) while one is busy.
    std::mutex m_callMutex;
    std::atomic<int> m_busyCalls;
    std::atomic<bool> m_cancelRequested;
};

}  // namespace SANEBackendVREX
