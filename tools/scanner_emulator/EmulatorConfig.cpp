/*
 * Turns configuration text into a scanner model and a list of fault rules. Each line is trimmed
 * and then tried as a blank or comment, a fault rule, a named model setting and last a raw inquiry
 * byte; the first form that fits takes it. Named settings go through a table that maps a key to a
 * function that checks the value and stores it in one model field. Work is done on a copy of the
 * caller's configuration, which is replaced only when the whole text parses.
 */
#include "tools/scanner_emulator/EmulatorConfig.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <unordered_map>

namespace scanemu {

namespace {

std::string trim(const std::string& s) {
    // '\r' counts as blank, so text with Windows line ends parses the same way.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool toNumber(const std::string& text, long long min, long long max, long long& value) {
    if (text.empty()) return false;
    // strtoll reports overflow only through errno and does not reset it on success, so an old
    // error would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x1F" is 31, "31" is 31, and a leading zero means
    // octal, so "010" is 8.
    long long v = std::strtoll(text.c_str(), &end, 0);
    // Checking *end refuses trailing characters such as "12ms". value is left untouched on
    // failure.
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    value = v;
    return true;
}

using Setter = std::function<bool(ScannerModel&, const std::string&)>;

template <typename T>
Setter number(T ScannerModel::*field) {
    return [field](ScannerModel& m, const std::string& v) {
        long long n;
        // The limits come from the field's own type, so the cast below cannot lose digits: a
        // uint8_t field accepts 255 and refuses 256.
        if (!toNumber(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), n)) return false;
        m.*field = static_cast<T>(n);
        return true;
    };
}

Setter flag(bool ScannerModel::*field) {
    return [field](ScannerModel& m, const std::string& v) {
        // These spellings are matched exactly, so "True" or "on" is a bad value.
        if (v == "1" || v == "true" || v == "yes") {
            m.*field = true;
        } else if (v == "0" || v == "false" || v == "no") {
            m.*field = false;
        } else {
            return false;
        }
        return true;
    };
}

Setter text(std::string ScannerModel::*field) {
    return [field](ScannerModel& m, const std::string& v) {
        m.*field = v;
        return true;
    };
}

// A model field can be set by name only if it has an entry here; number, flag or text must be
// picked to suit the field's type.
const std::unordered_map<std::string, Setter>& setters() {
    using M = ScannerModel;
    // Built on the first call and kept for the rest of the program, so iterators into it stay
    // valid between calls.
    static const std::unordered_map<std::string, Setter> table = {
        {"vendor", text(&M::vendor)},
        {"product", text(&M::product)},
        {"resolutions", number(&M::resolutions)},
        {"scanner_type", number(&M::scannerType)},
        {"compositions", number(&M::compositions)},
        {"max_width", number(&M::maxWidth)},
        {"max_length", number(&M::maxLength)},
        {"color_sequence", number(&M::colorSequence)},
        {"color_structure", number(&M::colorStructure)},
        {"compressions", number(&M::compressions)},
        {"band_structure", number(&M::bandStructure)},
        {"ccd_mode", number(&M::ccdMode)},
        {"flatbed_alignment", number(&M::flatbedAlignment)},
        {"max_adf_length", number(&M::maxAdfLength)},
        {"max_flatbed_length", number(&M::maxFlatbedLength)},
        {"firmware_major", number(&M::firmwareMajor)},
        {"firmware_minor", number(&M::firmwareMinor)},
        {"job_timeout", number(&M::jobTimeout)},
        {"waiting_timeout", number(&M::waitingTimeout)},
        {"additionals", number(&M::additionals)},
        {"brightness", number(&M::brightness)},
        {"contrast", number(&M::contrast)},
        {"sharpness", number(&M::sharpness)},
        {"fringe_removal", number(&M::fringeRemoval)},
        {"background_removal", number(&M::backgroundRemoval)},
        {"rotation_support", number(&M::rotationSupport)},
        {"current_orientation", number(&M::currentOrientation)},
        {"extended_brightness", number(&M::extendedBrightness)},
        {"encryption_mode", number(&M::encryptionMode)},
        {"accounting_modes", number(&M::accountingModes)},
        {"fb_color_resolutions", number(&M::fbColorResolutions)},
        {"adf_color_resolutions", number(&M::adfColorResolutions)},
        {"color_threshold", number(&M::colorThreshold)},
        {"support_another_page", number(&M::supportAnotherPage)},
        {"fb_gray_resolutions", number(&M::fbGrayResolutions)},
        {"adf_gray_resolutions", number(&M::adfGrayResolutions)},
        {"gray_threshold", number(&M::grayThreshold)},
        {"fb_bw_resolutions", number(&M::fbBwResolutions)},
        {"adf_bw_resolutions", number(&M::adfBwResolutions)},
        {"bw_threshold", number(&M::bwThreshold)},
        {"default_ui_resolution", number(&M::defaultUiResolution)},
        {"drqm_support", number(&M::drqmSupport)},
        {"warm_up_ms", number(&M::warmUpMs)},
        {"start_button_polls", number(&M::startButtonPolls)},
        {"start_event_code", number(&M::startEventCode)},
        {"feeder_sheets", number(&M::feederSheets)},
        {"sensor_vendor_id", number(&M::sensorVendorId)},
        {"block_lines", number(&M::blockLines)},
        {"jpeg_quality", number(&M::jpegQuality)},
        {"jpeg_subsample_420", flag(&M::jpegSubsample420)},
        {"jpeg_restart_interval", number(&M::jpegRestartInterval)},
        {"jbig_options", number(&M::jbigOptions)},
        {"jbig_stripe_lines", number(&M::jbigStripeLines)},
        {"jbig_max_at_shift", number(&M::jbigMaxAtShift)},
        {"record_blocks", flag(&M::recordBlocks)},
        {"usb_vendor_id", number(&M::usbVendorId)},
        {"usb_product_id", number(&M::usbProductId)},
        {"usb_serial", text(&M::usbSerial)},
        {"usb_manufacturer", text(&M::usbManufacturer)},
        {"usb_product", text(&M::usbProduct)},
        {"usb_interface", number(&M::usbInterface)},
        {"usb_device_id", text(&M::usbDeviceId)},
        {"usb_extended_id", text(&M::usbExtendedId)},
        {"usb_ep0", flag(&M::usbEp0)},
        {"usb_asleep", flag(&M::usbAsleep)},
    };
    return table;
}

// "inquiry_byte.68 = 0x1F" and "extended_inquiry_byte.17 = 5".
bool setRawByte(ScannerModel& m, const std::string& key, const std::string& value, bool& known) {
    std::map<unsigned, uint8_t>* target = nullptr;
    std::string prefix;
    // rfind with position 0 is a starts-with test, so "extended_inquiry_byte.17" does not match
    // this shorter prefix.
    if (key.rfind("inquiry_byte.", 0) == 0) {
        target = &m.inquiryBytes;
        prefix = "inquiry_byte.";
    } else if (key.rfind("extended_inquiry_byte.", 0) == 0) {
        target = &m.extendedInquiryBytes;
        prefix = "extended_inquiry_byte.";
    }
    // Lets the caller tell a key that is not a raw byte from a raw byte with a bad offset or
    // value; both return false.
    known = target != nullptr;
    if (!known) return false;
    long long offset, v;
    // "inquiry_byte.68 = 0x1F" stores 31 at offset 68. Offset 255 is refused, and setting the same
    // offset again replaces the earlier value.
    if (!toNumber(key.substr(prefix.size()), 0, 254, offset) || !toNumber(value, 0, 255, v)) return false;
    (*target)[static_cast<unsigned>(offset)] = static_cast<uint8_t>(v);
    return true;
}

}  // namespace

bool parseConfigText(const std::string& text, EmulatorConfig& config, std::string& error) {
    // Starts from the caller's values, so keys missing from the text keep them and new fault rules
    // are added after the existing ones.
    EmulatorConfig result = config;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::string body = trim(line);
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        // '#' starts a comment only as the first non-blank character. Later in a line it is
        // ordinary text, which fault occurrences such as "#2" depend on.
        if (body.empty() || body[0] == '#') continue;
        // Must come before the search for '=', because fault actions contain that sign as well. A
        // bare "fault" has lost its trailing space to trim and ends up at the 'key = value' error.
        if (body.rfind("fault ", 0) == 0) {
            FaultRule rule;
            std::string why;
            if (!parseFaultRule(body.substr(6), rule, why)) return fail(why);
            result.faults.push_back(rule);
            continue;
        }
        // Splits at the first '=', so a text value may itself contain one.
        size_t eq = body.find('=');
        if (eq == std::string::npos) return fail("expected 'key = value' or 'fault ...'");
        std::string key = trim(body.substr(0, eq));
        std::string value = trim(body.substr(eq + 1));
        auto it = setters().find(key);
        if (it != setters().end()) {
            if (!it->second(result.model, value)) return fail("bad value '" + value + "' for " + key);
            continue;
        }
        bool known = false;
        if (setRawByte(result.model, key, value, known)) continue;
        // Reached when the prefix was right but the number was not; a key with neither prefix gets
        // the message below.
        if (known) return fail("bad raw byte setting '" + body + "'");
        return fail("unknown key '" + key + "'");
    }
    config = result;
    return true;
}

bool loadConfigFile(const std::string& path, EmulatorConfig& config, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot open '" + path + "'";
        return false;
    }
    std::stringstream buffer;
    buffer << file.rdbuf();
    // An empty file gives an empty string, which parses successfully and leaves the configuration
    // as it was. Parse errors carry the line number but not the path.
    return parseConfigText(buffer.str(), config, error);
}

}  // namespace scanemu
