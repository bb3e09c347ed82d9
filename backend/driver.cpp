// The Driver's options, geometry and frame parameters. The scan job is in driverjob.cpp.
#include "backend/driver.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "backend/debugdumps.h"
#include "backend/device.h"
#include "backend/option/lengthunits.h"
#include "backend/option/optioncomposition.h"
#include "backend/option/optioncount.h"
#include "backend/option/optiondocsource.h"
#include "backend/option/optiongroup.h"
#include "backend/option/optionpageformat.h"
#include "backend/option/optionpreview.h"
#include "backend/option/optionresolution.h"
#include "backend/option/optionside.h"
#include "backend/resolutionchoice.h"
#include "backend/streamimageprocitem.h"
#include "backend/trimmer.h"
#include "backend/turner.h"
#include "backend/utils/backendlog.h"
#include "backend/utils/maincp.h"
#include "backend/utils/pagesizecp.h"

using KestrinFramework::TKFString;
using KestrinFramework::KSRPSDK::KSRPDocOrientation;
using KestrinFramework::KSRPSDK::KSRPFIX;
using KestrinFramework::KSRPSDK::KSRPParamImageComposition;
using KestrinFramework::KSRPSDK::KSRPParamResolution;
using KestrinFramework::KSRPSDK::KSRPParamSourceType;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {

// The function-local static builds the logger at the first call, so it does not depend on the
// order of static initialisation between source files.
const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("driver");
    return logger;
}

}  // namespace

// Only the Device and an empty page format list exist after construction. The options need the
// capabilities that open() reads, so an empty m_options marks a handle that get_parameters and
// start refuse with SANE_STATUS_INVAL.
Driver::Driver(const char* saneName)
    : m_head(nullptr),
      m_device(new Device(saneName)),
      m_count(nullptr),
      m_qualityGroup(nullptr),
      m_areaGroup(nullptr),
      m_startCount(0),
      m_turner(nullptr),
      m_trimmer(nullptr),
      m_requested(),
      m_pageFormats(new std::vector<TPageFormat>()),
      m_storedFlags(0),
      m_composition(KSRPParamImageComposition::RGB),
      m_jobOpen(false),
      m_jobFrame(),
      m_jobFiller(0),
      m_pageBytesLeft(0),
      m_pageEnded(false),
      m_pageStatus(SANE_STATUS_GOOD),
      m_busyCalls(0),
      m_cancelRequested(false) {
    // init_options adds at most 12 entries, so the vector does not reallocate while they are
    // pushed.
    m_options.reserve(32);
}

Driver::~Driver() {
    // The stream items read from the Device: they go first, the Device (which ends an open job) last.
    delete m_pageFormats;
    delete m_trimmer;
    delete m_turner;
    // m_head owns nothing: it points at the Device, the Trimmer or the Turner, whichever is the
    // top of the chain, and each of those is deleted through its own member.
    m_head = nullptr;
    // The options are deleted through m_list and not by walking m_options, because docSource is
    // built for every device but is left out of m_options when there is no choice of source.
    delete m_list.preview;
    delete m_list.resolution;
    delete m_list.composition;
    delete m_list.docSource;
    delete m_list.pageFormat;
    delete m_list.left;
    delete m_list.right;
    delete m_list.top;
    delete m_list.bottom;
    delete m_count;
    delete m_qualityGroup;
    delete m_areaGroup;
    m_options.clear();
    delete m_device;
}

// The Device fills m_caps first, since init_options builds the option ranges from it. When the
// device does not open, the status is passed on and no options are built.
SANE_Status Driver::open() {
    SANE_Status status = m_device->open(m_caps);
    if (status != SANE_STATUS_GOOD) return status;
    init_options();
    // These settings are made once here; reload_main_backend_params rewrites composition, source,
    // resolution and area but leaves them alone.
    m_params.orientation = KSRPDocOrientation::SIDEWAYS;
    if (m_caps.timeoutProtocol) m_params.timeoutProtocol = true;
    return SANE_STATUS_GOOD;
}

void Driver::setNetworkPort(uint16_t port) {
    m_device->setNetworkPort(port);
}

// Closes the Device only; the options stay allocated until the destructor.
void Driver::close() {
    m_device->close();
}

// Builds the options from the capabilities and the configuration file, links those that depend on
// each other, then numbers them by their place in m_options.
void Driver::init_options() {
    BACKEND_LOG(Log(), 1, "init_options", "[init_options] start");

    unsigned configuredResolutions = 0;
    unsigned configuredCompositions = 0;
    std::set<TKFString<char>> configuredFormats;
    ConfigParser::hwoption_set_t configured;
    // The set is cleared before the load, and its fields are used only if the load succeeds and
    // found is 1. Otherwise both masks stay 0 and the format set stays empty.
    std::memset(&configured, 0, sizeof configured);
    const char* model = m_device->deviceInfo().model.c_str();
    if (ConfigParser::load_options(model, &configured) && configured.found == 1) {
        BACKEND_LOG(Log(), 1, "init_options", "[init_options] model <%s> find in config file", model);
        configuredResolutions = ConfigParser::getResolutions(configured.resolution);
        configuredCompositions = ConfigParser::getComposition(configured.colorcompose);
        ConfigParser::getPageFormatsSet(configured.pageformat, configuredFormats);
    }

    m_list.preview = new OptionPreview();
    m_list.composition = new OptionImageComposition(m_caps.imageCompositions, configuredCompositions);
    m_list.resolution = new OptionResolution(allResolutions(m_caps), configuredResolutions);
    m_list.left = new OptionSide();
    m_list.right = new OptionSide();
    m_list.top = new OptionSide();
    m_list.bottom = new OptionSide();
    // The source option and the page format option refer to each other, as do the page format and
    // the four sides. One of each pair has to exist first, so the links back are set afterwards
    // with setPageFormat.
    m_list.docSource = new OptionDocSource(&m_caps, m_list.preview);
    m_list.pageFormat = new OptionPageFormat(m_list.left, m_list.right, m_list.top, m_list.bottom, &m_caps,
                                             m_list.docSource, configuredFormats);
    m_list.docSource->setPageFormat(m_list.pageFormat);
    for (OptionSide* side : {m_list.left, m_list.right, m_list.top, m_list.bottom})
        side->setPageFormat(m_list.pageFormat);

    // Bit 8 of sourceTypes is the feeder and the low three bits are the other sources. A value of
    // 9 gives a feeder and a choice of source, 8 a feeder alone, and 1 neither flag.
    const bool hasFeeder = (m_caps.sourceTypes & 8) != 0;
    const bool severalSources = hasFeeder && (m_caps.sourceTypes & 7) != 0;
    BACKEND_LOG(Log(), 1, "init_options", "[init_options] hasADF=%d", hasFeeder ? 1 : 0);
    BACKEND_LOG(Log(), 1, "init_options", "[init_options] hasMultipleDocSources=%d", severalSources ? 1 : 0);
    // With the feeder as the only source, preview is switched off.
    if (hasFeeder && (m_caps.sourceTypes & 7) == 0) m_list.preview->disable();

    m_count = new OptionCount();
    m_qualityGroup = new OptionGroup("Image Quality");
    m_areaGroup = new OptionGroup("Scan Area");
    // The position in this vector is the option number the front end uses, and SANE reserves
    // number 0 for the option count, so m_count must come first.
    m_options.push_back(m_count);
    m_options.push_back(m_list.preview);
    m_options.push_back(m_qualityGroup);
    m_options.push_back(m_list.composition);
    m_options.push_back(m_list.resolution);
    m_options.push_back(m_areaGroup);
    // This shifts the later numbers: pageFormat is 7 when the source option is listed and 6 when
    // it is not. Code must therefore find an option by its pointer, as control_option does for the
    // right side, and not by a fixed number.
    if (severalSources) m_options.push_back(m_list.docSource);
    m_options.push_back(m_list.pageFormat);
    m_options.push_back(m_list.left);
    m_options.push_back(m_list.top);
    m_options.push_back(m_list.right);
    m_options.push_back(m_list.bottom);
    // Set after the last push and including the count option itself, so the value is 12 with the
    // source option and 11 without.
    m_count->set_count(static_cast<int>(m_options.size()));

    build_page_format_list();
    BACKEND_LOG(Log(), 1, "init_options", "[init_options] exit");
}

void Driver::build_page_format_list() {
    m_pageFormats->clear();
    // The built-in list is the fallback when no list can be loaded. centre_on_feeder searches
    // whichever list ends up here.
    if (PageFromats::getPageFormatList(*m_pageFormats)) return;
    *m_pageFormats = OptionPageFormat::builtin_list();
}

// Before open() the list is empty, so every number is out of range and gives null.
const SANE_Option_Descriptor* Driver::get_option_descriptor(int n) const {
    if (n < 0 || n >= static_cast<int>(m_options.size())) {
        BACKEND_LOG(Log(), 4, "get_option_descriptor", "[get_option_descriptor] index out of range: %d", n);
        return nullptr;
    }
    return m_options[n]->get_descriptor();
}

SANE_Status Driver::control_option(int n, SANE_Action action, void* value, int* info) {
    // The numbers -1 and -2 are private queries outside the SANE option list, so they are answered
    // before the range check below would refuse them. They work for reading only.
    if (action == SANE_ACTION_GET_VALUE && value && m_list.docSource) {
        if (n == -1) {
            // The answer is a single byte, not a SANE_Word; the caller's other bytes stay as they
            // were.
            const int adf = m_list.docSource->is_adf() ? 1 : 0;
            *static_cast<unsigned char*>(value) = static_cast<unsigned char>(adf);
            BACKEND_LOG(Log(), 1, "control_option", "[control_option] -1: is_adf return %d", adf);
            return SANE_STATUS_GOOD;
        }
        if (n == -2) {
            // The caller gives no size: write the text and its NUL, nothing beyond.
            char text[kStatusTextSize] = {};
            m_device->status_description(text);
            // Ends the text inside the buffer even if the description fills it, so that strlen
            // stops in time.
            text[kStatusTextSize - 1] = '\0';
            std::memcpy(value, text, std::strlen(text) + 1);
            return SANE_STATUS_GOOD;
        }
    }
    if (n < 0 || n >= static_cast<int>(m_options.size())) {
        BACKEND_LOG(Log(), 4, "control_option", "[control_option] index out of range: %d", n);
        return SANE_STATUS_UNSUPPORTED;
    }
    // Centring must run before the option's own control, because it rewrites the value in place
    // and the right side then stores the shifted edge. If it fails, the right side is not set.
    if (action == SANE_ACTION_SET_VALUE && value && m_options[n] == m_list.right &&
        m_list.docSource->is_adf()) {
        SANE_Status status = centre_on_feeder(value, info);
        if (status != SANE_STATUS_GOOD) return status;
    }
    return m_options[n]->control(action, value, info);
}

// On the feeder a page of a listed paper width is centred across the feeder. The width is the one
// the front end asks for: br-x itself when tl-x is 0, br-x - tl-x otherwise (front ends that move
// tl-x set br-x = tl-x + width).
SANE_Status Driver::centre_on_feeder(void* value, int* info) {
    SANE_Word& right = *static_cast<SANE_Word*>(value);
    const int left = m_list.left->bv();
    // With a feeder 216 mm wide, left 0 and right 148, the width is 148, the offset (216 - 148) /
    // 2 = 34 and the new right edge 34 + 148 = 182. Sending left 34 and right 182 again gives the
    // same width and offset, so nothing moves.
    const int width = left == 0 ? right : right - left;
    BACKEND_LOG(Log(), 0, "control_option", "Current Page Format : %s", m_list.pageFormat->current_entry());
    for (const TPageFormat& format : *m_pageFormats) {
        // Only an exact match with a listed width is centred, and the first match ends the search.
        // Any other width leaves both edges as asked and still returns SANE_STATUS_GOOD.
        if (format.x != width) continue;
        SANE_Word offset = (static_cast<int>(m_list.docSource->maxWidth_mm()) - width) / 2;
        // A format wider than the feeder would give a negative offset; it starts at the left edge
        // instead.
        if (offset < 0) offset = 0;
        if (offset != left) {
            int leftInfo = 0;
            SANE_Status status = m_list.left->control(SANE_ACTION_SET_VALUE, &offset, &leftInfo);
            if (status != SANE_STATUS_GOOD) return status;
            // The left side moved without the front end asking for it, so the front end is told to
            // read the options and parameters again. The flags are added to those already in info,
            // which may be null.
            if (info) *info |= leftInfo | SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
        }
        const SANE_Word centred = offset + width;
        if (centred != right) {
            right = centred;
            if (info) *info |= SANE_INFO_INEXACT;
        }
        BACKEND_LOG(Log(), 0, "control_option", "New Width value : %d", right);
        break;
    }
    return SANE_STATUS_GOOD;
}

// Turns the option values into the device window in m_params and the requested area in
// m_requested. Both are overwritten at each call, so values that must outlast a job's start are
// kept in the job's own members.
void Driver::reload_main_backend_params() {
    BACKEND_LOG(Log(), 1, "reload_main_backend_params", "[get_main_backend_params] start");
    // A device that names none of the four compositions gets line-art arithmetic here (its frame then
    // matches its line lengths) and a refusal at start.
    m_composition = m_list.composition->bv();
    const bool known = m_composition >= KSRPParamImageComposition::LINEART &&
                       m_composition <= KSRPParamImageComposition::RGB;
    // The raw value stays in m_composition while m_params gets the substitute; first_start refuses
    // the job when the two differ.
    m_params.imageComposition =
        known ? static_cast<KSRPParamImageComposition::E>(m_composition) : KSRPParamImageComposition::LINEART;
    m_params.documentSource = static_cast<KSRPParamSourceType::E>(m_list.docSource->source_code());
    const uint32_t maxW = m_list.docSource->maxWidth_pxu();
    const uint32_t maxL = m_list.docSource->maxLength_pxu();

    AxisWindow x, y;
    if (m_list.preview->bv()) {
        BACKEND_LOG(Log(), 1, "reload_main_backend_params",
                    "[get_main_backend_params] --- PREVIEW mode --- ");
        // Preview ignores the resolution and the four sides: it takes the whole area of the
        // current source at 75 dpi.
        m_params.xResolution = m_params.yResolution = KSRPParamResolution::_75;
        x = whole_axis_window(maxW);
        y = whole_axis_window(maxL);
    } else {
        BACKEND_LOG(Log(), 1, "reload_main_backend_params",
                    "[get_main_backend_params] ---  ACQUIRE mode ----");
        const int dpi = m_list.resolution->bv();
        m_params.xResolution = m_params.yResolution = static_cast<KSRPParamResolution::E>(dpi);
        x = choose_axis_window(m_list.left->bv(), m_list.right->bv(), maxW, dpi);
        y = choose_axis_window(m_list.top->bv(), m_list.bottom->bv(), maxL, dpi);
    }
    // The device window and the requested area are kept apart because they may differ. first_start
    // then puts a Trimmer over the Device to cut the one down to the other.
    m_params.xOffset = x.deviceOffset;
    m_params.width = x.deviceSize;
    m_params.yOffset = y.deviceOffset;
    m_params.length = y.deviceSize;
    m_requested.xOffset = x.requestOffset;
    m_requested.width = x.requestSize;
    m_requested.yOffset = y.requestOffset;
    m_requested.length = y.requestSize;
    BACKEND_LOG(Log(), 1, "reload_main_backend_params", "[get_main_backend_params] exit");
}

// Counts the device window at the resolution m_params holds at that moment. first_start replaces
// the requested resolution with the device's, so its calls before and after that step can give
// different counts.
unsigned Driver::getCurrentPixelsPerLine() const {
    return static_cast<unsigned>(pixels_at(m_params.width, m_params.xResolution));
}

unsigned Driver::getCurrentLines() const {
    return static_cast<unsigned>(pixels_at(m_params.length, m_params.yResolution));
}

unsigned long Driver::getCurrentBytesPerLine() const {
    return PixAndByteOperations::pxu2Byte(m_params.imageComposition, getCurrentPixelsPerLine());
}

// The byte for white: 0xFF in gray and colour, but 0x00 in the one-bit modes, where SANE defines a
// 0 bit as white.
unsigned char Driver::getCurrentFiller() const {
    const int c = m_params.imageComposition;
    return (c == KSRPParamImageComposition::GRAY || c == KSRPParamImageComposition::RGB) ? 0xFF : 0x00;
}

// Refreshes m_params and m_requested as a side effect, which is why get_parameters does not call
// it while a job is open.
SANE_Parameters Driver::frame_of_options() {
    reload_main_backend_params();
    SANE_Parameters p;
    const int composition = m_params.imageComposition;
    // The frame is measured on the requested area, not the device window, since the front end
    // receives the page after trimming.
    p.pixels_per_line = static_cast<SANE_Int>(pixels_at(m_requested.width, m_params.xResolution));
    p.lines = static_cast<SANE_Int>(pixels_at(m_requested.length, m_params.yResolution));
    p.bytes_per_line = static_cast<SANE_Int>(
        PixAndByteOperations::pxu2Byte(composition, static_cast<unsigned>(p.pixels_per_line)));
    // Colour is sent as one frame with interleaved samples, so there is no further frame to
    // announce.
    p.last_frame = SANE_TRUE;
    if (composition == KSRPParamImageComposition::GRAY) {
        p.format = SANE_FRAME_GRAY;
        p.depth = 8;
    } else if (composition >= KSRPParamImageComposition::RGB) {
        p.format = SANE_FRAME_RGB;
        p.depth = 8;
    } else {
        // One-bit modes also use the gray frame format; the depth of 1 tells them apart.
        p.format = SANE_FRAME_GRAY;
        p.depth = 1;
    }
    return p;
}

SANE_Status Driver::get_parameters(SANE_Parameters* p) {
    if (m_options.empty()) return SANE_STATUS_INVAL;
    // While a job runs, its frame holds: options set since its start apply to the next job.
    *p = m_jobOpen ? m_jobFrame : frame_of_options();
    dump_SANE_Parameters(p);
    dump_OptionsList(m_list);
    return SANE_STATUS_GOOD;
}

}  // namespace SANEBackendVREX
