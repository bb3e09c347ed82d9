/*
 * Turns SANE and scanner records into aligned label and value lines on one logger. Each dump
 * function asks DumpEnabled first and returns at once when the level is off, so no formatting is
 * done for nothing. Past that check, setting numbers become words through the name tables or the
 * toString functions, bit masks go through SReport::bits and lengths through Inches. The records
 * are only read, and the one thing kept between calls is the logger held inside DumpEnabled.
 */
#include "backend/debugdumps.h"

#include <cstdio>

#include "Cmn/KSRPSDK/SReport.h"
#include "backend/utils/backendlog.h"

using KestrinFramework::TKFString;
using KestrinFramework::KSRPSDK::KSRPCapabilities;
using KestrinFramework::KSRPSDK::KSRPDocOrientation;
using KestrinFramework::KSRPSDK::KSRPFIX;
using KestrinFramework::KSRPSDK::KSRPParameters;
using KestrinFramework::KSRPSDK::KSRPParamImageComposition;
using KestrinFramework::KSRPSDK::KSRPParamResolution;
using KestrinFramework::KSRPSDK::KSRPParamSourceType;
using KestrinFramework::KSRPSDK::SReport;

// The logger name and level here have to match the ones DumpEnabled asks about; if they drift
// apart, the guard tests one logger while the lines go to another. The function name is passed by
// hand, as the first argument.
#define DUMP_LOG(function, ...) VREX_LOG_AS("dump", function, 1, __VA_ARGS__)

namespace SANEBackendVREX {

namespace {

const char* const kLine = "-------------------------------------";

// The logger is looked up once, on the first call, and kept; the level is asked again on every
// call, so the answer is not frozen at the first one.
bool DumpEnabled() {
    static const KestrinFramework::Logger::SLogger logger =
        KestrinFramework::Logger::SLogger::GetInstance("dump");
    return logger.isEnabledFor(1);
}

// The entry of a name table, "" outside it.
template <size_t N>
const char* Name(const char* const (&table)[N], unsigned long value) {
    // The index is unsigned, so a negative setting arrives as a huge number and gets the empty
    // string too. With the two entries of kOnOff, 1 gives ON and 2 gives an empty string.
    return value < N ? table[value] : "";
}

const char* YesNo(bool value) {
    return value ? "Yes" : "No";
}

// Holds the text of one length while a line is logged. A temporary lives until the end of the full
// expression it is made in, so its text may be passed as an argument there but must not be kept
// afterwards.
struct Inches {
    explicit Inches(const KSRPFIX& fix) {
        // The hundredths are padded to two digits: 8 inches and 5 hundredths print as 8.05, where
        // an unpadded 8.5 would read as eight and a half. A text too long for the array is cut and
        // still ends with a NUL.
        std::snprintf(text, sizeof text, "%d.%02d", int(fix.inches), int(fix.hundredths));
    }
    char text[16];
};

// This table and the next two are passed to SReport::bits with literal counts (18, 4 and 6), so
// adding an entry also means changing the count in dump_KSRPCapabilities.
const char* const kResolutionBits[] = {"75x75",     "100x100",   "150x150",   "200x200",   "300x300",
                                       "300x600",   "600x300",   "600x600",   "600x1200",  "600x2400",
                                       "1200x600",  "1200x1200", "1200x2400", "2400x2400", "2400x4800",
                                       "4800x4800", "4800x9600", "9600x9600"};
const char* const kCompositionBits[] = {"LINEART", "HALFTONE", "GRAY", "RGB"};
const char* const kSourceBits[] = {"FLATBED_RIGHT", "FLATBED_CENTER",    "FLATBED_LEFT",
                                   "ADF",           "DUPLEX_SHORT_EDGE", "DUBLEX_LONG_EDGE"};

// The tables from here on are indexed by the raw setting, so the order of the entries is what ties
// a word to a value. Name takes their length from the array type, and no count has to be kept in
// step.
const char* const kQualities[] = {"SPEED", "QUALITY"};
const char* const kCms[] = {"DISABLED", "PERCEPTUAL", "SATURATION", "_RELATIVE"};
const char* const kOnOff[] = {"OFF", "ON"};
const char* const kBrightness[] = {"DARKEST", "DARKER", "NORMAL", "LIGHTEN", "LIGHTEST"};

}  // namespace

void dump_SANE_Device(const SANE_Device* device) {
    if (device == nullptr || !DumpEnabled()) return;
    const char* f = "dump_SANE_Device";
    DUMP_LOG(f, "SANE_Device: ------------------------");
    // A null field is written as an empty string, because null for %s is undefined in standard
    // printf formatting.
    DUMP_LOG(f, "name:            %s", device->name != nullptr ? device->name : "");
    DUMP_LOG(f, "vendor:          %s", device->vendor != nullptr ? device->vendor : "");
    DUMP_LOG(f, "model:           %s", device->model != nullptr ? device->model : "");
    DUMP_LOG(f, "type:            %s", device->type != nullptr ? device->type : "");
    DUMP_LOG(f, "%s", kLine);
}

void dump_SANE_Parameters(const SANE_Parameters* p) {
    if (p == nullptr || !DumpEnabled()) return;
    const char* f = "dump_SANE_Parameters";
    DUMP_LOG(f, "SANE_Parameters: ---------------------");
    DUMP_LOG(f, "format:          %d", int(p->format));
    DUMP_LOG(f, "last_frame:      %d", int(p->last_frame));
    DUMP_LOG(f, "bytes_per_line:  %d", int(p->bytes_per_line));
    DUMP_LOG(f, "pixels_per_line: %d", int(p->pixels_per_line));
    DUMP_LOG(f, "lines:           %d", int(p->lines));
    DUMP_LOG(f, "depth:           %d", int(p->depth));
    DUMP_LOG(f, "%s", kLine);
}

void dump_KSRPCapabilities(const KSRPCapabilities& c) {
    if (!DumpEnabled()) return;
    const char* f = "dump_KSRPCapabilities";
    // Merges the general mask with those per source and colour mode, so a resolution is listed
    // when at least one of the seven has its bit: 0x1 in one and 0x4 in another give 0x5.
    const uint32_t resolutions = c.resolutions | c.flatbedColorResolutions | c.adfColorResolutions |
                                 c.flatbedGrayResolutions | c.adfGrayResolutions | c.flatbedBwResolutions |
                                 c.adfBwResolutions;
    TKFString<char> text;
    DUMP_LOG(f, "Scanner's capabilities:--------------");
    SReport::bits(resolutions, kResolutionBits, 18, text);
    DUMP_LOG(f, "Resolutions:         %s", text.c_str());
    SReport::bits(c.imageCompositions, kCompositionBits, 4, text);
    DUMP_LOG(f, "Image compositions:  %s", text.c_str());
    SReport::bits(c.sourceTypes, kSourceBits, 6, text);
    DUMP_LOG(f, "Source types:        %s", text.c_str());
    DUMP_LOG(f, "Source width (inch): %s", Inches(c.adfWidth).text);
    DUMP_LOG(f, "Length FB (inch):    %s", Inches(c.flatbedLength).text);
    DUMP_LOG(f, "Length ADF (inch):   %s", Inches(c.adfLength).text);
    DUMP_LOG(f, "Width FB (inch):     %s", Inches(c.flatbedWidth).text);
    DUMP_LOG(f, "Width ADF (inch):    %s", Inches(c.adfWidth).text);
    DUMP_LOG(f, "Document status:     %s", c.documentLoaded ? "Loaded" : "Not Loaded");
    DUMP_LOG(f, "ExtendedInquiry:     %s", YesNo(c.extendedInquiry));
    DUMP_LOG(f, "Encryption:          %s", YesNo(c.encryption));
    DUMP_LOG(f, "Authentication:      %s", YesNo(c.authentication));
    DUMP_LOG(f, "Timeout protocol:    %s", YesNo(c.timeoutProtocol));
    DUMP_LOG(f, "Start from scanner:  %s", YesNo(c.startFromScanner));
    DUMP_LOG(f, "Fringe removal:      %s", YesNo(c.fringeRemoval));
    DUMP_LOG(f, "background removal:  %d", int(c.backgroundRemoval));
    DUMP_LOG(f, "%s", kLine);
}

void dump_KSRPParameters(const KSRPParameters& p) {
    if (!DumpEnabled()) return;
    const char* f = "dump_KSRPParameters";
    DUMP_LOG(f, "Scanning KSRPParameters:-----------");
    DUMP_LOG(f, "Orientation:                    %s", KSRPDocOrientation::toString(p.orientation));
    DUMP_LOG(f, "Resolution X:                   %s", KSRPParamResolution::toString(p.xResolution));
    DUMP_LOG(f, "Resolution Y:                   %s", KSRPParamResolution::toString(p.yResolution));
    DUMP_LOG(f, "Image compositions:             %s",
             KSRPParamImageComposition::toString(p.imageComposition));
    DUMP_LOG(f, "Source types:                   %s", KSRPParamSourceType::toString(p.documentSource));
    DUMP_LOG(f, "Offset X (inch):                %s", Inches(p.xOffset).text);
    DUMP_LOG(f, "Offset Y (inch):                %s", Inches(p.yOffset).text);
    DUMP_LOG(f, "Width (inch):                   %s", Inches(p.width).text);
    DUMP_LOG(f, "Length (inch):                  %s", Inches(p.length).text);
    DUMP_LOG(f, "Quality:                        %s", Name(kQualities, p.quality));
    DUMP_LOG(f, "CMS:                            %s", Name(kCms, p.colorManagement));
    DUMP_LOG(f, "Background Removal:             %s", Name(kOnOff, p.backgroundRemoval));
    DUMP_LOG(f, "Descreen:                       %s", Name(kOnOff, p.descreen));
    DUMP_LOG(f, "Fringe Removal:                 %s", Name(kOnOff, p.fringeRemoval));
    // Rounds to the nearest step of 50 to pick one of five words: 100 gives 125 / 50 = 2, NORMAL,
    // while 74 gives 99 / 50 = 1, DARKER. From 225 on the index is past the table and the text is
    // empty.
    DUMP_LOG(f, "Brightness:                     %s", Name(kBrightness, (unsigned(p.brightness) + 25) / 50));
    DUMP_LOG(f, "Start from scanner:             %s", YesNo(p.startFromScanner));
    DUMP_LOG(f, "Auto starting for first page:   %s", YesNo(p.autoStartFirstPage));
    DUMP_LOG(f, "Start from scanner timeout sec: %d", int(p.startFromScannerTimeout));
    DUMP_LOG(f, "Timeout protocol:               %s", YesNo(p.timeoutProtocol));
    DUMP_LOG(f, "Start from scanner timeout sec: %d", int(p.startFromScannerTimeout));
    DUMP_LOG(f, "Page count:                     %d", int(p.pageCount));
    DUMP_LOG(f, "User id:                        %s", p.userId.c_str());
    DUMP_LOG(f, "Use object position:            %s", YesNo(p.useObjectPosition));
    DUMP_LOG(f, "%s", kLine);
}

void dump_Vector(const std::vector<TKFString<char>>& texts) {
    if (!DumpEnabled()) return;
    const char* f = "dump_Vector";
    DUMP_LOG(f, "Vector size[%d]:-----------", int(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) DUMP_LOG(f, "[%d] %s", int(i), texts[i].c_str());
}

}  // namespace SANEBackendVREX
