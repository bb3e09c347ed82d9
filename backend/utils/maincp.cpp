/*
 * Turns the XML configuration files into a list of scanner types or the hardware options of one
 * model, and collects vendor names from a directory and from the oem.conf files. load_info and
 * load_options walk the same file list and hand each path to get_info or get_model. When get_model
 * finds the model, parse_config_model resets the option set and passes each hwoption element to
 * set_config_option. getResolutions, getComposition and getPageFormatsSet work on texts given to
 * them and read no file.
 */
#include "backend/utils/maincp.h"

#include <dirent.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Cmn/KSRPSDK/SReport.h"
#include "backend/utils/backendlog.h"
#include "backend/utils/common.h"
#include "backend/utils/oemconf.h"
#include "backend/utils/pagesizecp.h"
#include "backend/utils/xmlfile.h"
#include "backend/utils/xmltext.h"

using KestrinFramework::TKFString;
using KestrinFramework::KSRPSDK::SReport;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {

const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("utils/maincp");
    return logger;
}

// "<null>" stands for an absent attribute in the log.
const char* Shown(bool present, const std::string& value) {
    return present ? value.c_str() : "<null>";
}

// vrex.conf first, then every entry whose name contains "vrex-", in listing order.
std::vector<std::string> ConfigFiles() {
    std::vector<std::string> files;
    // Listed without a look at whether it exists. The directory scan cannot add it a second time,
    // because its name does not contain "vrex-".
    files.push_back(mkpath(ConfigParser::kConfigDir, "vrex.conf").c_str());
    std::vector<TKFString<char>> names;
    // If the directory cannot be read, the list still holds vrex.conf.
    if (read_directory(ConfigParser::kConfigDir, &names)) {
        for (const TKFString<char>& name : names)
            if (std::strstr(name.c_str(), "vrex-") != nullptr)
                files.push_back(mkpath(ConfigParser::kConfigDir, name.c_str()).c_str());
    }
    return files;
}

// The cast is needed because isspace is undefined for negative values, which a plain char above
// 127 can have.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The next blank-separated word from at, moving at past it; false at the end.
bool NextWord(const char*& at, std::string& word) {
    while (*at != '\0' && IsSpace(*at)) ++at;
    if (*at == '\0') return false;
    const char* start = at;
    while (*at != '\0' && !IsSpace(*at)) ++at;
    // The word ends at a blank or at the terminator; at stays on that character, and the next call
    // skips it.
    word.assign(start, at);
    return true;
}

}  // namespace

const char ConfigParser::kConfigDir[] = "/usr/local/etc/sane.d";
const char ConfigParser::kVendorDir[] = "/opt/vrex-common/scanner/.usedby/";

template <class String>
bool read_directory(const char* path, std::vector<String>* names) {
    if (path == nullptr || names == nullptr) return false;
    DIR* dir = opendir(path);
    if (dir == nullptr) {
        BACKEND_LOG(Log(), 4, "read_directory", "%s could not be open correctly", path);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names->push_back(String(entry->d_name));
    }
    closedir(dir);
    return true;
}
// The template's body is visible only in this source file, so the instantiation for other files
// has to be made here. Another string type needs a line of its own.
template bool read_directory<TKFString<char>>(const char*, std::vector<TKFString<char>>*);

bool ConfigParser::load_info(std::vector<ScannerType>* types) {
    bool network = false;
    // get_info stands to the left of the || so that it runs for every file. With the operands
    // swapped, the first file that switches network on would keep the later ones from adding their
    // scanner types.
    for (const std::string& file : ConfigFiles()) network = get_info(file.c_str(), types) || network;
    return network;
}

// The name of the root element is not checked here, unlike in get_model. With types null only the
// network switch is read.
bool ConfigParser::get_info(const char* path, std::vector<ScannerType>* types) {
    static const char kFunction[] = "get_info";
    BACKEND_LOG(Log(), 1, kFunction, "%s configuration filename", path);
    xmlNode* root = nullptr;
    xmlDoc* doc = XmlFile::open_config_file(path, root);
    if (doc == nullptr) return false;
    bool network = false;
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (XmlIsElement(node, "option")) {
            BACKEND_LOG(Log(), 0, kFunction, "XXX:<%s>", reinterpret_cast<const char*>(node->name));
            if (XmlAttribute(node, "name") != "network") continue;
            std::string text;
            const bool hasText = XmlText(doc, node, text);
            BACKEND_LOG(Log(), 0, kFunction, "XXX: option network %s", Shown(hasText, text));
            // Only the exact text "yes" counts. Any other text leaves the switch as it is, so a
            // later option or file cannot turn the network off again.
            if (text == "yes") network = true;
        } else if (XmlIsElement(node, "model")) {
            BACKEND_LOG(Log(), 0, kFunction, "XXX:<%s>", reinterpret_cast<const char*>(node->name));
            std::string modelstring;
            const bool hasModel = XmlAttribute(node, "modelstring", modelstring);
            const std::string type = XmlAttribute(node, "type");
            ScannerType scanner;
            scanner.modelstring = modelstring.c_str();
            // A missing or unknown type attribute ends up as 3, which means both connections.
            scanner.type = type == "usb" ? 1 : type == "net" ? 2 : 3;
            BACKEND_LOG(Log(), 0, kFunction, "\tmodelstring: <%s> type: <%d>", Shown(hasModel, modelstring),
                        scanner.type);
            if (types != nullptr) types->push_back(scanner);
        }
    }
    xmlFreeDoc(doc);
    BACKEND_LOG(Log(), 1, kFunction, "network_scan = %d", network ? 1 : 0);
    return network;
}

// The result tells only that a valid file was read; whether the model was in one is told by
// options->found. A null options gives false before any file is opened.
bool ConfigParser::load_options(const char* modelstring, hwoption_set_t* options) {
    BACKEND_LOG(Log(), 1, "load_options", " modelstr <%s>", modelstring != nullptr ? modelstring : "<null>");
    if (options == nullptr) return false;
    options->found = 0;
    bool valid = false;
    // As in load_info, the call comes before the || so that no file is skipped. A later file with
    // the same model replaces the options of an earlier one completely, because parse_config_model
    // clears the set first.
    for (const std::string& file : ConfigFiles())
        valid = get_model(file.c_str(), modelstring, options) || valid;
    return valid;
}

bool ConfigParser::get_model(const char* path, const char* modelstring, hwoption_set_t* options) {
    static const char kFunction[] = "get_model";
    if (modelstring == nullptr) modelstring = "";
    BACKEND_LOG(Log(), 1, kFunction, "filename <%s> modelstr <%s>", path, modelstring);
    xmlNode* root = nullptr;
    xmlDoc* doc = XmlFile::open_config_file(path, root);
    if (!XmlFile::test_config_doc("vrexconfig", doc, root)) return false;
    // An empty model string matches nothing, but the document still counts as valid and the result
    // is true.
    if (modelstring[0] != '\0') {
        for (xmlNode* node = root->children; node != nullptr; node = node->next) {
            if (!XmlIsElement(node, "model")) continue;
            std::string vendor, id, model;
            const bool hasVendor = XmlAttribute(node, "vendor", vendor);
            const bool hasId = XmlAttribute(node, "id", id);
            const bool hasModel = XmlAttribute(node, "modelstring", model);
            BACKEND_LOG(Log(), 0, kFunction, "XXX:<%s>", reinterpret_cast<const char*>(node->name));
            BACKEND_LOG(Log(), 0, kFunction, "\tvendor: <%s>", Shown(hasVendor, vendor));
            BACKEND_LOG(Log(), 0, kFunction, "\tid: <%s>", Shown(hasId, id));
            BACKEND_LOG(Log(), 0, kFunction, "\tmodelstring: <%s>", Shown(hasModel, model));
            // An empty element of the right model is passed over.
            if (!hasModel || model != modelstring || node->children == nullptr) continue;
            BACKEND_LOG(Log(), 0, kFunction, "Model found");
            if (options != nullptr) {
                parse_config_model(doc, node, vendor.c_str(), options);
                // Must follow parse_config_model, which zeroes the whole set, found included.
                options->found = 1;
            }
            // Within one file the first filled element of the model wins, whereas across files the
            // last one does.
            break;
        }
    }
    xmlFreeDoc(doc);
    return true;
}

void ConfigParser::parse_config_model(xmlDoc* doc, xmlNode* model, const char* vendor,
                                      hwoption_set_t* options) {
    if (options == nullptr) return;
    // Wipes whatever an earlier file put there, so options from two files never mix. The set holds
    // only numbers and character arrays, which makes a plain memset enough and leaves every text
    // empty.
    std::memset(options, 0, sizeof *options);
    // Values for a model without these options; they have to be set after the memset and before
    // the elements are read, which may replace them.
    options->twainspec = 3;
    options->sleep_after_scan_ms = 0;
    strncpyz(options->vendor, vendor, sizeof options->vendor);
    if (model == nullptr) return;
    for (xmlNode* node = model->children; node != nullptr; node = node->next) {
        if (!XmlIsElement(node, "hwoption")) continue;
        BACKEND_LOG(Log(), 0, "parse_config_model", "XXX:<%s>", reinterpret_cast<const char*>(node->name));
        // The temporary strings live until the call returns, and set_config_option copies what it
        // keeps, so no pointer to them is left behind.
        set_config_option(XmlAttribute(node, "name").c_str(), XmlText(doc, node).c_str(),
                          XmlAttribute(node, "default").c_str(), options);
    }
}

// Null texts are treated as empty, and a name not handled below is logged and otherwise ignored. A
// repeated option overwrites the earlier value, except for the source bits, which add up.
void ConfigParser::set_config_option(const char* name, const char* value, const char* defaultValue,
                                     hwoption_set_t* options) {
    if (name == nullptr) name = "";
    if (value == nullptr) value = "";
    if (defaultValue == nullptr) defaultValue = "";
    BACKEND_LOG(Log(), 1, "set_config_option", "Option: <%s>=<%s>\n", name, value);
    if (options == nullptr) return;
    const std::string key = name;
    if (key == "twainspec") {
        options->twainspec = XmlDecimal(value);
    } else if (key == "sleep_after_scan_ms") {
        options->sleep_after_scan_ms = XmlDecimal(value);
    } else if (key == "adf") {
        // The bits are ORed so that feeder and flatbed options combine in any order: a duplex
        // feeder gives 1 | 2 = 3, and a flatbed beside it makes 7.
        if (std::strcmp(value, "simplex") == 0) options->source |= kSourceFeeder;
        if (std::strcmp(value, "duplex") == 0) options->source |= kSourceFeeder | kSourceDuplex;
    } else if (key == "flatbed") {
        // The presence of the option is enough; its value is not looked at.
        options->source |= kSourceFlatbed;
    } else if (key == "resolution") {
        strncpyz(options->resolution, value, sizeof options->resolution);
        strncpyz(options->resolution_default, defaultValue, sizeof options->resolution_default);
    } else if (key == "colorcompose") {
        strncpyz(options->colorcompose, value, sizeof options->colorcompose);
        strncpyz(options->colorcompose_default, defaultValue, sizeof options->colorcompose_default);
    } else if (key == "pageformat") {
        strncpyz(options->pageformat, value, sizeof options->pageformat);
        // The default comes from the locale and not from the element's default attribute, which is
        // unused for this option. It is put in lower case before it is stored.
        strncpyz(options->pageformat_default, strtolower(get_page_format_for_default_locale()).c_str(),
                 sizeof options->pageformat_default);
    }
}

// Reads decimal numbers from left to right and sets one bit for each. "300 600" gives bit 4 and
// then bit 7, so 0x90. Reading stops at the first text that is no number or the first value
// outside the table: "300 240 600" gives only 0x10. A null text gives 0.
unsigned ConfigParser::getResolutions(char* text) {
    // Each bit is also the position of its name in kNames, so the two tables must be changed
    // together. The bits left out here, such as 5 for "300x600", belong to resolutions that differ
    // between the axes and are never set from a text.
    static const struct {
        long dpi;
        unsigned bit;
    } kSquare[] = {{75, 0},  {100, 1},   {150, 2},   {200, 3},   {300, 4},
                   {600, 7}, {1200, 11}, {2400, 13}, {4800, 15}, {9600, 17}};
    static const char* const kNames[] = {"75x75",     "100x100",   "150x150",   "200x200",   "300x300",
                                         "300x600",   "600x300",   "600x600",   "600x1200",  "600x2400",
                                         "1200x600",  "1200x1200", "1200x2400", "2400x2400", "2400x4800",
                                         "4800x4800", "4800x9600", "9600x9600"};
    unsigned mask = 0;
    for (const char* at = text != nullptr ? text : ""; *at != '\0';) {
        char* end = nullptr;
        const long dpi = std::strtol(at, &end, 10);
        if (end == at) break;
        bool known = false;
        for (const auto& square : kSquare) {
            if (square.dpi != dpi) continue;
            mask |= 1u << square.bit;
            known = true;
        }
        if (!known) break;
        // strtol skips leading blanks itself, so the next round can start right behind the number.
        at = end;
    }
    TKFString<char> names;
    // The names serve only the log line; the result is the mask.
    SReport::bits(mask, kNames, sizeof kNames / sizeof kNames[0], names);
    BACKEND_LOG(Log(), 0, "getResolutions", "find resolutions from config file: %s", names.c_str());
    return mask;
}

unsigned ConfigParser::getComposition(char* text) {
    static const char* const kNames[] = {"LINEART", "HALFTONE", "GRAY", "RGB"};
    static const struct {
        // The bit is the position in kNames here too: "gray256 color24bit" sets bits 2 and 3,
        // which makes 12. Words that are not in the table set nothing.
        const char* word;
        unsigned bit;
    } kWords[] = {{"bw_lineart", 0}, {"bw_halftone", 1}, {"gray256", 2}, {"color24bit", 3}};
    unsigned mask = 0;
    const char* at = text != nullptr ? text : "";
    for (std::string word; NextWord(at, word);) {
        for (const auto& known : kWords)
            if (word == known.word) mask |= 1u << known.bit;
        if (word == "bw_lineart") break;
    }
    TKFString<char> names;
    SReport::bits(mask, kNames, sizeof kNames / sizeof kNames[0], names);
    BACKEND_LOG(Log(), 0, "getComposition", "find composition from config file: %s", names.c_str());
    return mask;
}

int ConfigParser::getPageFormatsSet(char* text, std::set<TKFString<char>>& codes) {
    static const char kFunction[] = "getPageFormatsSet";
    // Codes from an earlier call are dropped, so the result counts this text alone. The set
    // removes duplicates: "a4 letter a4" gives 2.
    codes.clear();
    const char* at = text != nullptr ? text : "";
    for (std::string word; NextWord(at, word);) codes.insert(TKFString<char>(word.c_str()));
    BACKEND_LOG(Log(), 0, kFunction, "find page_format form config file: ");
    for (const TKFString<char>& code : codes) BACKEND_LOG(Log(), 0, kFunction, "\t%s", code.c_str());
    return static_cast<int>(codes.size());
}

bool ConfigParser::load_vendors(VectorString* vendors) {
    return read_directory(kVendorDir, vendors);
}

void ConfigParser::load_vendors_oem_conf(VectorString* vendors) {
    static const char kFunction[] = "load_vendors_oem_conf";
    BACKEND_LOG(
        Log(), 0, kFunction, "%s",
        "static void SANEBackendVREX::ConfigParser::load_vendors_oem_conf(SANEBackendVREX::VectorString*)");
    // The lambda's result tells ForEachOemConf whether this file held a vendor line.
    ForEachOemConf(Log(), kFunction, [vendors](FILE* file) { return loadConfig(file, vendors); });
}

template <class String>
bool loadConfig(FILE* file, std::vector<String>* vendors) {
    static const char kFunction[] = "loadConfig";
    // An empty file that has just been opened passes this test, since feof reports the end only
    // after a read has met it; the loop below then finds no line. The file is not closed here and
    // stays with the caller.
    if (file == nullptr || std::feof(file)) return false;
    bool found = false;
    OemLineReader reader(file, Log(), kFunction);
    for (std::string line; reader.next(line);) {
        std::string vendor;
        if (!ParseVendorLine(line, vendor)) continue;
        BACKEND_LOG(Log(), 1, kFunction, "VENDOR='%s'", vendor.c_str());
        // With vendors null the function still tells whether the file names a vendor. Names are
        // appended without a check for duplicates, so two packages of one vendor give two entries.
        if (vendors != nullptr) vendors->push_back(String(vendor.c_str()));
        found = true;
    }
    return found;
}
// Needed for the same reason as the instantiation of read_directory above.
template bool loadConfig<TKFString<char>>(FILE*, std::vector<TKFString<char>>*);

}  // namespace SANEBackendVREX
