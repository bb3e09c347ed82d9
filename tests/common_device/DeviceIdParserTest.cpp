// Reading IEEE 1284 device IDs: trimmed, case-sensitive keys and list items, the first match wins.
#include <gtest/gtest.h>

#include "Cmn/Common/SDeviceIdParser.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;

namespace {

// Checks SDeviceIdParser with tables of ID text, key and expected answer. An ID is a row of items
// ended by ';', each split into key and value at its first ':' that is not the leading character.
// The first item with the asked key supplies the value, and a key that is not found gives empty
// text. A capability check reads the value under a key as a list separated by ',' and needs one
// item to equal the asked name as a whole.
typedef TKFString<char> Text;

}  // namespace

TEST(DeviceIdParser, ValueByKey) {
    struct Case {
        const char* id;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"MFG:Acme;CMD:ABC,EXT;MDL: X 100 ;", "MDL", "X 100"},
        {"MFG:Acme;CMD:ABC,EXT;MDL: X 100 ;", "mdl", ""},  // keys are case-sensitive
        {"MFG:Acme;CMD:ABC,EXT;MDL: X 100 ;", "MFG", "Acme"},
        {"MFG:Acme;CMD:ABC,EXT;MDL: X 100 ;", " \"MDL\"\t", "X 100"},  // the key asked is trimmed too
        {"\"MDL\" : \"Quoted 1\";", "MDL", "Quoted 1"},
        {"\tMDL\t:\tTabbed\t;", "MDL", "Tabbed"},
        {"URL:http://host:80/x;MDL:M", "URL", "http://host:80/x"},  // only the first ':' separates
        {"MDL:First;MDL:Second;", "MDL", "First"},
        {"MFG:A;MDL;MDL:Later", "MDL", ""},  // an item without ':' matches with an empty value
        {":MDL:X;", "MDL", ""},              // a leading ':' belongs to the key
        {":MDL:X;", ":MDL", "X"},
        {";;MDL:After empty items", "MDL", "After empty items"},
        {"MDL:Last item without semicolon", "MDL", "Last item without semicolon"},
        {"MDL:", "MDL", ""},
        {"MFG:Acme", "MDL", ""},
        {"", "MDL", ""},
        {"MFG:Acme;:Empty key", "", ""},
        {"MFG:Acme", "\"\"", ""},
        {"MFG:Acme", nullptr, ""},
        {"DES:a;b", "b", ""},  // a value cannot hold ';'
        {"MODEL:long;MDL:short", "MDL", "short"},
    };
    for (const Case& c : cases) {
        // A std::string cannot be built from a null pointer, so the null key is shown as "(null)".
        SCOPED_TRACE(std::string(c.id) + " / " + (c.key != nullptr ? c.key : "(null)"));
        // A missing key, an empty value and a null key all give the same empty text, so a caller
        // cannot tell them apart.
        EXPECT_STREQ(SDeviceIdParser::GetValueByKey(Text(c.id), c.key).c_str(), c.value);
    }
    const Text id("MFG:Acme Corp;MDL:Scanner 9;");
    // The model name comes from the MDL item and the vendor name from MFG.
    EXPECT_STREQ(SDeviceIdParser::GetModelName(id).c_str(), "Scanner 9");
    EXPECT_STREQ(SDeviceIdParser::GetVendorName(id).c_str(), "Acme Corp");
}

TEST(DeviceIdParser, CapabilitiesInLists) {
    struct Case {
        const char* id;
        const char* key;
        const char* capability;
        bool listed;
    };
    const Case cases[] = {
        {"MFG:Acme;CMD:ABC,EXT;MDL:X", "CMD", "EXT", true},
        {"CMD: ABC , EXT ;", "CMD", "EXT", true},
        {"CMD:ABC,EXTENDED;", "CMD", "EXT", false},
        {"CMD:abc,ext;", "CMD", "EXT", false},
        {"CMD:EXT,ABC;", "CMD", " EXT ", true},
        {"CMD:ABC,,EXT", "CMD", "EXT", true},
        {"CMD:ABC,EXT", "CMD", "", false},
        {"CMD:ABC,,", "CMD", "", false},
        {"CMD:ABC,EXT", "CMD", nullptr, false},
        {"CMD:ABC;CMD:EXT", "CMD", "EXT", false},  // only the first CMD item counts
        {"MODE:SCN,PRN;CMD:ABC", "MODE", "SCN", true},
        {"", "CMD", "EXT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " / " + (c.capability != nullptr ? c.capability : "(null)"));
        // An empty or null capability is never listed, not even in "ABC,,", which does contain
        // empty items.
        EXPECT_EQ(SDeviceIdParser::CheckCapability(Text(c.id), c.key, c.capability), c.listed);
    }
    // This form takes the bare list, without a key or ';' items around it.
    EXPECT_TRUE(SDeviceIdParser::CheckCapabilityInList(Text("PCL,EXT"), "EXT"));
    EXPECT_FALSE(SDeviceIdParser::CheckCapabilityInList(Text(""), "EXT"));
    EXPECT_TRUE(SDeviceIdParser::IsExtendedDeviceIdSupported(Text("MFG:Acme;CMD:ABC,EXT;MDL: X 100 ;")));
    // EXT is present here, but under "COMMAND SET" and not CMD, so it does not count.
    EXPECT_FALSE(SDeviceIdParser::IsExtendedDeviceIdSupported(Text("MFG:Acme;COMMAND SET:EXT;")));
}
