/*
 * Checks the options of a SANE backend and returns every problem found as a line of text; an empty
 * list means that none was found. CheckOptions leads: it takes the option count from option 0,
 * then passes each descriptor to CheckDescriptor, which looks at the descriptor alone. If a
 * control function is given, it also reads each active, readable option into a guarded buffer and
 * has ValueProblem compare the value with the constraint. A settable option then gets its own
 * value written back, which must change nothing.
 */
#include "sane_descriptors/DescriptorCheck.h"

#include <cstring>
#include <set>
#include <sstream>

namespace saneconformance {

namespace {

// Guard bytes on each side of a value. A write that lands further out than this goes unnoticed. As
// a multiple of the word size, 16 also keeps the value aligned for SANE_Word.
const size_t kGuard = 16;
const unsigned char kGuardByte = 0xA5;
// Bounds the walk through lists supplied by the backend, so that a missing end or an absurd length
// is reported and not followed.
const int kMaxListLength = 10000;

// Starts every message, as in: option 3 "resolution": followed by the problem. The name is left
// out when there is no descriptor or no name.
std::string Label(int index, const SANE_Option_Descriptor* d) {
    std::ostringstream out;
    out << "option " << index;
    if (d != nullptr && d->name != nullptr) out << " \"" << d->name << "\"";
    out << ": ";
    return out.str();
}

// The test of the first character also rejects an empty name, as its NUL lies below 'a'. "tl-x"
// passes; "Mode" and "2x" do not.
bool IsValidName(const char* name) {
    if (name == nullptr || name[0] < 'a' || name[0] > 'z') return false;
    for (const char* p = name; *p != '\0'; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-')) return false;
    return true;
}

// The types whose value is an array of SANE_Word; strings, buttons and groups are not.
bool IsWordType(SANE_Value_Type type) {
    return type == SANE_TYPE_BOOL || type == SANE_TYPE_INT || type == SANE_TYPE_FIXED;
}

// The length of a null-terminated string list, or -1 when no null comes within the bound.
int ListLength(const SANE_String_Const* list) {
    for (int i = 0; i < kMaxListLength; ++i)
        if (list[i] == nullptr) return i;
    return -1;
}

// A value buffer of `size` bytes with guard bytes on both sides.
struct GuardedBuffer {
    // The whole block gets the guard byte, the value area included. A 4-byte value lies at offsets
    // 16 to 19, between guards at 0 to 15 and 20 to 35. A string get that writes nothing therefore
    // leaves no terminator and is caught by ValueProblem.
    explicit GuardedBuffer(size_t size) : bytes(size + 2 * kGuard, kGuardByte), size(size) {}
    void* value() { return bytes.data() + kGuard; }
    bool guardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes[i] != kGuardByte || bytes[kGuard + size + i] != kGuardByte) return false;
        return true;
    }
    // A copy of the struct copies these bytes, so the write-back works on its own buffer and the
    // value read first stays as the reference.
    std::vector<unsigned char> bytes;
    size_t size;
};

// Problems of a value against the descriptor's type and constraint.
std::string ValueProblem(const SANE_Option_Descriptor* d, void* value) {
    std::ostringstream out;
    if (d->type == SANE_TYPE_STRING) {
        const char* text = static_cast<const char*>(value);
        // Has to come first: strcmp and the message below rely on a NUL within the buffer.
        if (strnlen(text, static_cast<size_t>(d->size)) == static_cast<size_t>(d->size))
            return "string value not terminated within size";
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list != nullptr) {
            // For a list without an end n is -1, the loop does not run and the value is reported
            // as not listed.
            const int n = ListLength(d->constraint.string_list);
            for (int i = 0; i < n; ++i)
                if (std::strcmp(d->constraint.string_list[i], text) == 0) return "";
            out << "value \"" << text << "\" not in its string list";
        }
        return out.str();
    }
    if (!IsWordType(d->type)) return "";
    const SANE_Word* words = static_cast<const SANE_Word*>(value);
    // An option may hold several words: size 12 with 4-byte words gives 3, and each is checked on
    // its own, with the problems gathered in one text.
    const int count = d->size / static_cast<int>(sizeof(SANE_Word));
    for (int k = 0; k < count; ++k) {
        const SANE_Word w = words[k];
        if (d->type == SANE_TYPE_BOOL && w != SANE_FALSE && w != SANE_TRUE) out << "bool value " << w << "; ";
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range != nullptr &&
            (w < d->constraint.range->min || w > d->constraint.range->max))
            out << "value " << w << " outside [" << d->constraint.range->min << ", "
                << d->constraint.range->max << "]; ";
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list != nullptr) {
            bool found = false;
            // Element 0 holds the length and the values follow it: for {3, 75, 150, 300} the loop
            // looks at 1 to 3.
            for (SANE_Word i = 1; i <= d->constraint.word_list[0] && i < kMaxListLength; ++i)
                found = found || d->constraint.word_list[i] == w;
            if (!found) out << "value " << w << " not in its word list; ";
        }
    }
    return out.str();
}

}  // namespace

std::vector<std::string> CheckDescriptor(int index, const SANE_Option_Descriptor* d) {
    std::vector<std::string> problems;
    const std::string at = Label(index, d);
    auto problem = [&](const std::string& text) { problems.push_back(at + text); };
    if (d == nullptr) {
        problem("no descriptor");
        return problems;
    }
    // Groups carry no value, so the rules for name, size, unit and capabilities below do not apply
    // and the check ends here.
    if (d->type == SANE_TYPE_GROUP) {
        if (d->title == nullptr) problem("group without a title");
        if (d->cap & (SANE_CAP_SOFT_SELECT | SANE_CAP_HARD_SELECT)) problem("a group is not settable");
        if (d->constraint_type != SANE_CONSTRAINT_NONE) problem("a group has no constraint");
        return problems;
    }

    // Option 0 is the one option whose name must be present but empty; IsValidName would reject
    // it.
    if (index == 0) {
        if (d->name == nullptr || d->name[0] != '\0') problem("the option count's name must be empty");
    } else if (!IsValidName(d->name)) {
        problem("name must be lower-case letters, digits and dashes, starting with a letter");
    }
    if (d->title == nullptr) problem("no title");
    if (d->desc == nullptr) problem("no description");

    // Relies on the order of the SANE enumerations, where BOOL is the first type and GROUP the
    // last.
    if (d->type < SANE_TYPE_BOOL || d->type > SANE_TYPE_GROUP) problem("unknown type");
    if (d->unit < SANE_UNIT_NONE || d->unit > SANE_UNIT_MICROSECOND) problem("unknown unit");
    if (d->type == SANE_TYPE_BOOL && d->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        problem("a bool is one word");
    if ((d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
        (d->size <= 0 || d->size % static_cast<SANE_Int>(sizeof(SANE_Word)) != 0))
        problem("a number's size is a positive multiple of the word size");
    if (d->type == SANE_TYPE_STRING && d->size <= 0) problem("a string needs a positive size");

    const SANE_Int cap = d->cap;
    if ((cap & SANE_CAP_SOFT_SELECT) && (cap & SANE_CAP_HARD_SELECT)) problem("soft and hard select at once");
    if ((cap & SANE_CAP_SOFT_SELECT) && !(cap & SANE_CAP_SOFT_DETECT))
        problem("soft select without soft detect");
    // Hard select alone is enough: such an option is set on the device itself, even if software
    // cannot read it.
    if (!(cap & (SANE_CAP_SOFT_DETECT | SANE_CAP_HARD_SELECT | SANE_CAP_SOFT_SELECT)))
        problem("neither readable nor settable");

    switch (d->constraint_type) {
        case SANE_CONSTRAINT_NONE:
            break;
        case SANE_CONSTRAINT_RANGE:
            if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)
                problem("a range constrains numbers only");
            // Only the first of these faults is reported, and the null test protects the two that
            // follow it. A quantisation of 0 passes.
            if (d->constraint.range == nullptr)
                problem("range constraint without a range");
            else if (d->constraint.range->min > d->constraint.range->max)
                problem("range minimum above its maximum");
            else if (d->constraint.range->quant < 0)
                problem("negative quantisation");
            break;
        case SANE_CONSTRAINT_WORD_LIST: {
            if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)
                problem("a word list constrains numbers only");
            const SANE_Word* list = d->constraint.word_list;
            if (list == nullptr) {
                problem("word-list constraint without a list");
            } else if (list[0] < 1 || list[0] >= kMaxListLength) {
                problem("a word list starts with its length (at least 1)");
            }
            break;
        }
        case SANE_CONSTRAINT_STRING_LIST: {
            if (d->type != SANE_TYPE_STRING) problem("a string list constrains strings only");
            const SANE_String_Const* list = d->constraint.string_list;
            if (list == nullptr) {
                problem("string-list constraint without a list");
                break;
            }
            // Both breaks leave the switch before the loop below, which needs a list that is
            // present and has an end.
            const int n = ListLength(list);
            if (n < 0) {
                problem("string list without its null end");
                break;
            }
            if (n == 0) problem("empty string list");
            // The size counts the terminator: "Color" needs 6 bytes, so it fits size 6 but not
            // size 5.
            for (int i = 0; i < n; ++i)
                if (std::strlen(list[i]) + 1 > static_cast<size_t>(d->size))
                    problem(std::string("entry \"") + list[i] + "\" does not fit size with its NUL");
            break;
        }
        default:
            problem("unknown constraint type");
    }
    return problems;
}

// A negative `count` means that the caller expects no particular number. Without a control
// function the caller's count is all there is, so it must then be a real one.
std::vector<std::string> CheckOptions(const DescriptorFn& descriptor, const ControlFn& control, int count) {
    std::vector<std::string> problems;
    auto add = [&](const std::vector<std::string>& more) {
        problems.insert(problems.end(), more.begin(), more.end());
    };

    const SANE_Option_Descriptor* first = descriptor(0);
    if (first == nullptr) return {"option 0: no descriptor"};
    if (first->type != SANE_TYPE_INT || first->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        problems.push_back("option 0: the option count is one integer");
    if (!(first->cap & SANE_CAP_SOFT_DETECT) || (first->cap & SANE_CAP_INACTIVE))
        problems.push_back("option 0: the option count is active and readable");
    if (control) {
        // If the read fails without storing anything, n stays -1 and the range check further down
        // ends the run.
        SANE_Word n = -1;
        SANE_Int info = 0;
        if (control(0, SANE_ACTION_GET_VALUE, &n, &info) != SANE_STATUS_GOOD)
            problems.push_back("option 0: the option count cannot be read");
        if (count >= 0 && n != count)
            problems.push_back("option 0: reads " + std::to_string(n) + ", expected " +
                               std::to_string(count));
        // The backend's own number is used from here on, even if it differs from the expected one.
        count = n;
    }
    // Stops before the loop, as a senseless count would ask for descriptors far out of range.
    if (count < 1 || count > 1000) {
        problems.push_back("option 0: implausible option count " + std::to_string(count));
        return problems;
    }

    // Valid indices run from 0 to count - 1, so this is the first one beyond the end and must give
    // null.
    if (descriptor(count) != nullptr) problems.push_back("option 0: a descriptor beyond the option count");
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
        const SANE_Option_Descriptor* d = descriptor(i);
        add(CheckDescriptor(i, d));
        if (d == nullptr) continue;
        const std::string at = Label(i, d);
        // Asks a second time with no set in between, so the backend has to return the same
        // pointer.
        if (descriptor(i) != d) problems.push_back(at + "descriptor pointer changes without a reload");
        // insert reports false for a name already in the set. Groups and option 0 are left out,
        // since their names may be empty.
        if (d->type != SANE_TYPE_GROUP && i != 0 && d->name != nullptr && !names.insert(d->name).second)
            problems.push_back(at + "name used twice");
        // Buttons have no value to read, and without a positive size no buffer can be made.
        if (!control || d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON || d->size <= 0) continue;
        if (!(d->cap & SANE_CAP_SOFT_DETECT) || (d->cap & SANE_CAP_INACTIVE)) continue;

        GuardedBuffer value(static_cast<size_t>(d->size));
        SANE_Int info = 0;
        if (control(i, SANE_ACTION_GET_VALUE, value.value(), &info) != SANE_STATUS_GOOD) {
            problems.push_back(at + "an active option cannot be read");
            continue;
        }
        if (!value.guardsIntact()) problems.push_back(at + "get writes beyond size");
        const std::string bad = ValueProblem(d, value.value());
        if (!bad.empty()) problems.push_back(at + "current " + bad);
        // A value that already breaks its constraint is not written back, as a refusal would then
        // say nothing new.
        if (!(d->cap & SANE_CAP_SOFT_SELECT) || !bad.empty()) continue;

        // Its own value back: accepted as it is, written within size, the value kept.
        GuardedBuffer again = value;
        // Cleared because the get may have left flags in it, and the test for SANE_INFO_INEXACT
        // should see only those of the set.
        info = 0;
        if (control(i, SANE_ACTION_SET_VALUE, again.value(), &info) != SANE_STATUS_GOOD) {
            problems.push_back(at + "setting the current value is refused");
            continue;
        }
        if (!again.guardsIntact()) problems.push_back(at + "set writes beyond size");
        if (info & SANE_INFO_INEXACT) problems.push_back(at + "setting the current value is inexact");
        // A fresh buffer, so that the comparison sees what this get delivers and not bytes left
        // from an earlier call.
        GuardedBuffer after(static_cast<size_t>(d->size));
        control(i, SANE_ACTION_GET_VALUE, after.value(), &info);
        // Strings are compared up to the NUL, because the bytes after it carry no meaning; for
        // words the whole size counts.
        const bool same =
            d->type == SANE_TYPE_STRING
                ? std::strcmp(static_cast<char*>(after.value()), static_cast<char*>(value.value())) == 0
                : std::memcmp(after.value(), value.value(), static_cast<size_t>(d->size)) == 0;
        if (!same) problems.push_back(at + "setting the current value changes it");
    }
    return problems;
}

}  // namespace saneconformance
