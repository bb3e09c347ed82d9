// The checker itself: a sound fake handle passes, and each kind of fault is named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sane_descriptors/DescriptorCheck.h"

namespace {

using saneconformance::CheckOptions;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs the descriptor checker against a handle that lives wholly in memory. FakeHandle starts in a
// state that breaks no rule, and its check() hands descriptor() and control() to CheckOptions as
// callbacks, so the checker sees it as it would see a real backend. Each case spoils one part of a
// fresh handle and looks for a piece of text among the returned problem lines. Some faults sit in
// the descriptors and constraint tables, others in what control() writes, so both callbacks are
// needed.
const SANE_String_Const kModes[] = {"Color", "Gray", nullptr};
// A SANE word list opens with its length: 3 is the number of entries, and 75, 150 and 300 are the
// choices.
const SANE_Word kResolutions[] = {3, 75, 150, 300};
// The length word is 0, so the list offers no choice at all.
const SANE_Word kNoWords[] = {0};
// The fields are minimum, maximum and step; a step of 0 means that any whole value from 0 to 216
// will do.
const SANE_Range kRange = {0, 216, 0};
const SANE_Range kInverted = {10, 5, 0};

// A handle of three options whose parts a case can spoil.
struct FakeHandle {
    // Without SANE_CAP_SOFT_SELECT the count can be read but not set. Size 4 is one SANE_Word.
    SANE_Option_Descriptor count = {"",
                                    "Number of options",
                                    "",
                                    SANE_TYPE_INT,
                                    SANE_UNIT_NONE,
                                    4,
                                    SANE_CAP_SOFT_DETECT,
                                    SANE_CONSTRAINT_NONE,
                                    {nullptr}};
    // Size 6 is exactly the longest entry, "Color", with its NUL (5 + 1). A size of 5 is therefore
    // already too small.
    SANE_Option_Descriptor mode = {"mode",
                                   "Mode",
                                   "Scan mode",
                                   SANE_TYPE_STRING,
                                   SANE_UNIT_NONE,
                                   6,
                                   SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                                   SANE_CONSTRAINT_STRING_LIST,
                                   {nullptr}};
    SANE_Option_Descriptor resolution = {"resolution",
                                         "Resolution",
                                         "dpi",
                                         SANE_TYPE_INT,
                                         SANE_UNIT_DPI,
                                         4,
                                         SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                                         SANE_CONSTRAINT_WORD_LIST,
                                         {nullptr}};
    SANE_Option_Descriptor edge = {"tl-x",
                                   "Left",
                                   "Left edge",
                                   SANE_TYPE_INT,
                                   SANE_UNIT_MM,
                                   4,
                                   SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                                   SANE_CONSTRAINT_RANGE,
                                   {nullptr}};
    // Option 0 counts itself: count, mode, resolution and edge make 4. With 3, descriptor(3) still
    // returns the edge, which then lies beyond the count.
    SANE_Word countValue = 4;
    const char* modeValue = "Color";
    SANE_Word resolutionValue = 150;
    SANE_Word edgeValue = 0;
    size_t extraBytesWritten = 0;  // a get that writes past the value
    bool setInexact = false;
    bool setDoubles = false;       // a set that stores another value than it was given
    bool setWritesBeyond = false;  // a set that writes past the value

    // The constraint is a union, and a brace initialiser reaches only its first member,
    // string_list. The member that fits each constraint type is therefore assigned here.
    FakeHandle() {
        mode.constraint.string_list = kModes;
        resolution.constraint.word_list = kResolutions;
        edge.constraint.range = &kRange;
    }
    // The pointers lead to members of the handle, so they stay the same from call to call, as the
    // checker demands. Numbers outside 0 to 3 give null.
    const SANE_Option_Descriptor* descriptor(int n) {
        SANE_Option_Descriptor* all[] = {&count, &mode, &resolution, &edge};
        return n >= 0 && n < 4 ? all[n] : nullptr;
    }
    SANE_Status control(int n, SANE_Action action, void* value, SANE_Int* info) {
        // A set on the count, the mode or the edge is accepted without storing anything, so
        // setting the current value leaves it as it was.
        if (action == SANE_ACTION_SET_VALUE) {
            if (setInexact) *info |= SANE_INFO_INEXACT;
            // Doubling turns 150 into 300, which is still in kResolutions. The word list check
            // stays quiet and only the comparison with the earlier value can notice the change.
            if (n == 2) resolutionValue = *static_cast<SANE_Word*>(value) * (setDoubles ? 2 : 1);
            // Word 1 begins right behind the 4-byte value, so the caller's buffer needs room for a
            // second word.
            if (n == 3 && setWritesBeyond) static_cast<SANE_Word*>(value)[1] = 0;
            return SANE_STATUS_GOOD;
        }
        if (n == 0) *static_cast<SANE_Word*>(value) = countValue;
        if (n == 1) {
            // The zero-filled copy gives the extra bytes a defined content. With two of them,
            // "Color" is written as 5 + 1 + 2 = 8 bytes against a size of 6.
            char padded[64] = {};
            std::strncpy(padded, modeValue, sizeof padded - 1);
            std::memcpy(value, padded, std::strlen(modeValue) + 1 + extraBytesWritten);
        }
        if (n == 2) *static_cast<SANE_Word*>(value) = resolutionValue;
        if (n == 3) *static_cast<SANE_Word*>(value) = edgeValue;
        return SANE_STATUS_GOOD;
    }
    std::vector<std::string> check() {
        return CheckOptions(
            [this](int n) { return descriptor(n); },
            [this](int n, SANE_Action a, void* v, SANE_Int* i) { return control(n, a, v, i); });
    }
};

TEST(DescriptorCheck, SoundHandlePasses) {
    FakeHandle handle;
    EXPECT_THAT(handle.check(), IsEmpty());
}

TEST(DescriptorCheck, EachFaultIsNamed) {
    struct Case {
        const char* expected;
        std::function<void(FakeHandle&)> spoil;
    };
    // Being static, the array can be named in a lambda that captures nothing.
    static const char kLongValue[] = "Colour!";  // 8 bytes with its NUL, size 6
    const Case cases[] = {
        {"option count's name must be empty", [](FakeHandle& h) { h.count.name = "count"; }},
        {"beyond the option count", [](FakeHandle& h) { h.countValue = 3; }},
        {"option count is active", [](FakeHandle& h) { h.count.cap |= SANE_CAP_INACTIVE; }},
        {"lower-case letters", [](FakeHandle& h) { h.mode.name = "Scan_Mode"; }},
        {"no description", [](FakeHandle& h) { h.mode.desc = nullptr; }},
        {"name used twice", [](FakeHandle& h) { h.edge.name = "mode"; }},
        {"without its null end",
         [](FakeHandle& h) {
             // More entries than any list may have, none of them the end.
             static const std::vector<SANE_String_Const> endless(20000, "a");
             // The vector is static so that its entries are still there when check() runs, after
             // this lambda has returned.
             h.mode.constraint.string_list = endless.data();
         }},
        {"does not fit size", [](FakeHandle& h) { h.mode.size = 5; }},
        {"get writes beyond size", [](FakeHandle& h) { h.extraBytesWritten = 2; }},
        {"not terminated within size", [](FakeHandle& h) { h.modeValue = kLongValue; }},
        {"not in its string list", [](FakeHandle& h) { h.modeValue = "Mono"; }},
        {"not in its word list", [](FakeHandle& h) { h.resolutionValue = 200; }},
        {"starts with its length", [](FakeHandle& h) { h.resolution.constraint.word_list = kNoWords; }},
        {"outside [0, 216]", [](FakeHandle& h) { h.edgeValue = -1; }},
        {"minimum above its maximum", [](FakeHandle& h) { h.edge.constraint.range = &kInverted; }},
        {"soft select without soft detect", [](FakeHandle& h) { h.edge.cap = SANE_CAP_SOFT_SELECT; }},
        {"is inexact", [](FakeHandle& h) { h.setInexact = true; }},
        {"setting the current value changes it", [](FakeHandle& h) { h.setDoubles = true; }},
        {"set writes beyond size", [](FakeHandle& h) { h.setWritesBeyond = true; }},
        {"a range constrains numbers only",
         [](FakeHandle& h) { h.mode.constraint_type = SANE_CONSTRAINT_RANGE; }},
    };
    for (const Case& c : cases) {
        // A new handle for each case keeps one fault from showing up in the next.
        FakeHandle handle;
        c.spoil(handle);
        const std::vector<std::string> problems = handle.check();
        // One spoiled part may break several rules, so other problems are allowed beside the
        // expected one. The inverted range, for example, also puts the edge value 0 below its
        // minimum of 10.
        EXPECT_THAT(problems, testing::Contains(HasSubstr(c.expected))) << c.expected;
    }
}

}  // namespace
