// The model configuration files of /usr/local/etc/sane.d and the vendor lists.
#pragma once

#include <libxml/tree.h>

#include <cstdio>
#include <set>
#include <vector>

#include "Cmn/Base/TKFString.h"

namespace SANEBackendVREX {

typedef std::vector<KestrinFramework::TKFString<char>> VectorString;

// A scanner model string of the configuration with its connection type.
struct ScannerType {
    KestrinFramework::TKFString<char> modelstring;  // empty when the model names none
    int type;                                       // 1 USB, 2 network, 3 both
};

// Appends the name of every entry of the directory except "." and ".." in listing order. False for
// a null argument or a directory that cannot be opened (logged).
template <class String>
bool read_directory(const char* path, std::vector<String>* names);

// Appends the vendor word of every "VENDOR=" line of an open "oem.conf"; true when one was read.
template <class String>
bool loadConfig(FILE* file, std::vector<String>* vendors);

class ConfigParser {
public:
    // One model's hardware options. The caller zeroes it before load_options.
    struct hwoption_set_t {
        int found;  // 1 when a file held the model
        int twainspec;
        int sleep_after_scan_ms;
        unsigned int source;  // kSourceFeeder | kSourceDuplex | kSourceFlatbed
        char resolution[256];
        char resolution_default[32];
        char colorcompose[256];
        char colorcompose_default[32];
        char pageformat[1024];
        char pageformat_default[32];
        char vendor[48];
    };
    static constexpr unsigned int kSourceFeeder = 1;
    static constexpr unsigned int kSourceDuplex = 2;
    static constexpr unsigned int kSourceFlatbed = 4;

    static const char kConfigDir[];  // "/usr/local/etc/sane.d"
    static const char kVendorDir[];  // "/opt/vrex-common/scanner/.usedby/"

    // Appends the scanner types of all configuration files; true when any of them switches network
    // scanning on.
    static bool load_info(std::vector<ScannerType>* types);
    // Fills options from the model of this model string, the last file holding it winning; true when
    // at least one file was a valid "vrexconfig" document.
    static bool load_options(const char* modelstring, hwoption_set_t* options);

    // The protocol's resolution bits of a text of dots-per-inch values.
    static unsigned getResolutions(char* text);
    // The composition bits (bit 0 line art, 1 halftone, 2 grey, 3 colour) of a keyword text.
    static unsigned getComposition(char* text);
    // The set of page-format codes of a text; their number.
    static int getPageFormatsSet(char* text, std::set<KestrinFramework::TKFString<char>>& codes);

    // The entry names of the vendor directory.
    static bool load_vendors(VectorString* vendors);
    // The "VENDOR=" names of every driver package's "oem.conf".
    static void load_vendors_oem_conf(VectorString* vendors);

    // One file's network switch and scanner types.
    static bool get_info(const char* path, std::vector<ScannerType>* types);
    // One file's model; true when the file is a valid "vrexconfig" document.
    static bool get_model(const char* path, const char* modelstring, hwoption_set_t* options);
    static void parse_config_model(xmlDoc* doc, xmlNode* model, const char* vendor, hwoption_set_t* options);
    static void set_config_option(const char* name, const char* value, const char* defaultValue,
                                  hwoption_set_t* options);
};

}  // namespace SANEBackendVREX
