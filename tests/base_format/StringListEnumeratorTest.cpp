// Splitting delimited lists with a bound callback: every item in order, empty ones included, and the
// stop when the callback says so.

#include <gtest/gtest.h>

#include "Cmn/Base/KFStringConversion.h"
#include "Cmn/Base/SFunction.h"

using namespace KestrinFramework;

namespace {

// Runs KFStringConversion::StringListEnumerator over narrow and wide lists and checks both its
// return value and the items it hands out. The callback is a logging function bound to the stop
// text and to a log string, so each call appends one bracketed item and answers whether to stop.
// The log therefore shows the order of the items and the point where the enumeration ended.
typedef TKFString<char> Str;
typedef TKFString<wchar_t> WStr;

// Logs each item as "[item]" and stops at the item equal to `stopAt`.
bool LogUntil(const Str& stopAt, Str& log, const Str& item) {
    log.append("[").append(item.c_str()).append("]");
    // True ends the enumeration and becomes its result: "x,y" with stopAt "x" logs "[x]" and never
    // reaches "y".
    return item == stopAt.c_str();
}

bool LogUntilWide(const WStr& stopAt, WStr& log, const WStr& item) {
    log.append(L"[").append(item.c_str()).append(L"]");
    return item == stopAt.c_str();
}

struct Enumeration {
    bool result;
    std::string log;
};

Enumeration Enumerate(const char* list, char separator, const char* stopAt) {
    Str log;
    // The wrapper binds the log by reference; with a bound copy the items would not reach this
    // local string.
    const bool result = KFStringConversion::StringListEnumerator(
        Str(list), separator,
        SFunction<bool(const Str&)>(SBind(&LogUntil, Str(stopAt), SInvokerRefWrapper<Str>(log))));
    return {result, log.c_str()};
}

}  // namespace

TEST(StringListEnumerator, ItemsStopAndContinue) {
    struct Case {
        const char* list;
        char separator;
        const char* stopAt;
        bool result;
        const char* log;
    };
    const Case cases[] = {
        {"x,y", ',', "x", true, "[x]"},
        {"x,y", ',', "none", false, "[x][y]"},
        {"x,y", ',', "y", true, "[x][y]"},  // the last item's answer is the result
        {"a;b;", ';', "none", false, "[a][b][]"},
        {"a;b;", ';', "", true, "[a][b][]"},
        {";;", ';', "none", false, "[][][]"},
        {";a", ';', "", true, "[]"},
        {"", ';', "none", false, "[]"},
        {"", ';', "", true, "[]"},
        {"no separator", ';', "none", false, "[no separator]"},
        {"MFG:Maker;CMD:PCL,PS;", ';', "CMD:PCL,PS", true, "[MFG:Maker][CMD:PCL,PS]"},
    };
    for (const auto& c : cases) {
        const Enumeration r = Enumerate(c.list, c.separator, c.stopAt);
        EXPECT_EQ(r.result, c.result) << c.list << " / " << c.stopAt;
        EXPECT_EQ(r.log, c.log) << c.list << " / " << c.stopAt;
    }
}

TEST(StringListEnumerator, WideLists) {
    WStr log;
    // The two adjacent commas must produce an empty item, and the stop text is the last item, so
    // true is its answer.
    const bool result = KFStringConversion::StringListEnumerator(
        WStr(L"\u00e9,,z"), L',',
        SFunction<bool(const WStr&)>(SBind(&LogUntilWide, WStr(L"z"), SInvokerRefWrapper<WStr>(log))));
    EXPECT_TRUE(result);
    EXPECT_TRUE(log == L"[\u00e9][][z]");
}
