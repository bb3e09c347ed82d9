/*
 * Checks what callers can observe of TKFString, in its narrow and wide forms: comparison from a
 * position, ordering, copies, moves and capacity changes. Standard containers and C string
 * functions supply the expected order and text in several places. Buffer addresses are compared
 * where it matters whether two strings share, take over or duplicate storage. Each test builds its
 * own strings, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Cmn/Base/TKFString.h"

using KestrinFramework::ECaseSensitivity;
using KestrinFramework::TKFString;
typedef TKFString<char> Str;
typedef TKFString<wchar_t> WStr;

namespace {

TEST(String, CompareTable) {
    // The mode is a plain number cast to ECaseSensitivity::E, so the table can also hold 2. The
    // expected value is compared exactly, so compare must return -1, 0 or 1 and not just the right
    // sign.
    struct CompareCase {
        const char* string;
        size_t pos;
        const char* text;
        int mode;
        int expected;
    };
    // An empty text equals the string only when the string is empty or the position lies past its
    // end: "abc" against "" gives 1 at position 3 but 0 at position 4. Null acts like "". Mode 1
    // ignores case, while 0 and 2 both keep "abc" above "ABC".
    const CompareCase cases[] = {
        {"abc", 0, "", 0, 1},
        {"abc", 3, "", 0, 1},
        {"abc", 4, "", 0, 0},
        {"abc", 0, nullptr, 0, 1},
        {"abc", 3, "x", 0, -1},
        {"abc", 4, "x", 0, -1},
        {"abc", 1, "bc", 0, 0},
        {"abc", 1, "bd", 0, -1},
        {"abc", 1, "bb", 0, 1},
        {"abc", 0, "abcd", 0, -1},
        {"abcd", 0, "abc", 0, 1},
        {"", 0, "", 0, 0},
        {"", 0, nullptr, 0, 0},
        {"", 0, "a", 0, -1},
        {"", 1, "a", 0, -1},
        {"abc", 0, "ABC", 1, 0},
        {"abc", 0, "ABC", 0, 1},
        {"abc", 0, "ABC", 2, 1},
        {"abc", 1, "BC", 1, 0},
        {"ABC", 0, "abd", 1, -1},
        {"abc", 0, "abd", 0, -1},
        // Narrow characters compare as unsigned bytes.
        {"\xE4", 0, "a", 0, 1},
        {"a", 0, "\xE4", 0, -1},
        {"x\x80", 0, "x\x7F", 0, 1},
    };
    for (const CompareCase& c : cases) {
        const Str s(c.string);
        EXPECT_EQ(s.compare(c.pos, c.text, static_cast<ECaseSensitivity::E>(c.mode)), c.expected)
            << '"' << c.string << "\" at " << c.pos << " vs \"" << (c.text ? c.text : "(null)") << "\" mode "
            << c.mode;
    }
    // A heap buffer that holds an empty text still compares as empty.
    Str emptyWithBuffer;
    emptyWithBuffer.setCapacity(8);
    EXPECT_EQ(emptyWithBuffer.compare(0, ""), 0);
    EXPECT_EQ(emptyWithBuffer.compare(0, "a"), -1);
}

TEST(String, EqualityAndOrdering) {
    const Str abc("abc");
    EXPECT_TRUE(abc == "abc");
    EXPECT_FALSE(abc == "ab");
    EXPECT_FALSE(abc == "ABC");
    // Null and "" both equal an empty string, so a null argument needs no check by the caller.
    EXPECT_TRUE(Str() == nullptr);
    EXPECT_TRUE(Str() == "");
    EXPECT_FALSE(abc == nullptr);
    EXPECT_TRUE(abc == Str("abc"));
    EXPECT_TRUE(abc != Str("abd"));

    // Ordered like strcmp on unsigned bytes, each text once.
    const std::vector<std::string> texts = {"b", "", "\xE4", "a", "ab", "B", "a", "\x7F", ""};
    // std::string also orders its characters as unsigned bytes, so it can serve as the reference.
    // The nine texts hold "a" and "" twice, which leaves seven entries in each set.
    std::set<Str> ordered;
    std::set<std::string> reference;
    for (const std::string& t : texts) {
        ordered.insert(Str(t.c_str()));
        reference.insert(t);
    }
    // The loop below steps through both sets together, so a difference in size must stop the test
    // before the iterator runs past the end.
    ASSERT_EQ(ordered.size(), reference.size());
    auto it = reference.begin();
    for (const Str& s : ordered) EXPECT_STREQ(s.c_str(), (it++)->c_str());

    std::map<Str, int> keyed;
    keyed[Str("scan")] = 1;
    // A second, separately built key must find the first entry by its text, not by its address:
    // the value becomes 2 and the map keeps one entry.
    keyed[Str("scan")] += 1;
    EXPECT_EQ(keyed.size(), 1u);
    EXPECT_EQ(keyed[Str("scan")], 2);
}

TEST(String, WideStrings) {
    const WStr empty;
    EXPECT_EQ(std::wcslen(empty.c_str()), 0u);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.capacity(), 0u);

    // Seven characters where wchar_t has 32 bits: five letters, a space and one character past 16
    // bits. The terminator makes the capacity 8.
    WStr text(L"h\u00E9llo \U0001F600");
    EXPECT_EQ(text.length(), 7u);
    EXPECT_EQ(text.capacity(), 8u);
    text.append(L"!");
    EXPECT_EQ(std::wcscmp(text.c_str(), L"h\u00E9llo \U0001F600!"), 0);
    EXPECT_EQ(text.compare(6, L"\U0001F600!"), 0);
    EXPECT_EQ(WStr(L"ABC").compare(0, L"abc", ECaseSensitivity::INSENSITIVE), 0);
    // The default mode respects case, and 'A' (0x41) is below 'a' (0x61).
    EXPECT_EQ(WStr(L"ABC").compare(0, L"abc"), -1);
    EXPECT_TRUE(WStr(L"a") < WStr(L"b"));

    WStr copy(text);
    // The copy owns a separate buffer, so clearing it must leave the source with its 8 characters.
    EXPECT_NE(copy.c_str(), text.c_str());
    EXPECT_TRUE(copy == text);
    copy.clear();
    EXPECT_EQ(copy.c_str()[0], L'\0');
    EXPECT_EQ(text.length(), 8u);
}

// Texts that lie inside the string's own buffer are read before the buffer is released.
TEST(String, AliasingSources) {
    Str s("abcdef");
    s = s;
    EXPECT_STREQ(s.c_str(), "abcdef");
    // The source is the string's own buffer, which is too small for the result: 6 + 6 characters
    // and the terminator need 13.
    s.append(s.c_str());
    EXPECT_STREQ(s.c_str(), "abcdefabcdef");
    EXPECT_EQ(s.capacity(), 13u);
    // Offset 9 of the 12 characters leaves "def" as the source.
    s.append(s.c_str() + 9);
    EXPECT_STREQ(s.c_str(), "abcdefabcdefdef");
    // The suffix from offset 3 has 12 of the 15 characters, so the capacity becomes 13 again.
    s.assign(s.c_str() + 3);
    EXPECT_STREQ(s.c_str(), "defabcdefdef");
    EXPECT_EQ(s.capacity(), 13u);

    // With room to spare the suffix is appended in place.
    Str roomy("xy");
    roomy.setCapacity(16);
    // The first copied character lands on the source's own terminator, so the source length has to
    // be known before the copy starts. "xy" becomes "xyxy", then the suffix "yxy" makes it
    // "xyxyyxy".
    roomy.append(roomy.c_str());
    roomy.append(roomy.c_str() + 1);
    EXPECT_STREQ(roomy.c_str(), "xyxyyxy");

    WStr wide(L"uvw");
    wide.append(wide.c_str());
    wide.assign(wide.c_str() + 2);
    EXPECT_EQ(std::wcscmp(wide.c_str(), L"wuvw"), 0);
}

TEST(String, MoveKeepsEmptyStateInsideEachObject) {
    Str empty;
    Str movedEmpty(std::move(empty));
    // Each empty string reads its own capacity field.
    EXPECT_NE(movedEmpty.c_str(), empty.c_str());
    EXPECT_TRUE(movedEmpty.isEmpty());
    EXPECT_TRUE(empty.isEmpty());

    Str full("text");
    const char* buffer = full.c_str();
    Str taken(std::move(full));
    // A move hands over the buffer itself, so the address stays the same and the source is left
    // empty with capacity 0.
    EXPECT_EQ(taken.c_str(), buffer);
    EXPECT_TRUE(full.isEmpty());
    EXPECT_EQ(full.capacity(), 0u);

    Str target("old");
    target = std::move(taken);
    EXPECT_EQ(target.c_str(), buffer);
    // Moving a string onto itself must not release the buffer it is about to take.
    target = std::move(target);
    EXPECT_STREQ(target.c_str(), "text");

    // Strings in a growing vector are relocated by move: each must still read its own text.
    std::vector<Str> many;
    // Every third string is empty, so strings with and without a buffer are relocated side by
    // side.
    for (int i = 0; i < 50; ++i) many.push_back(i % 3 == 0 ? Str() : Str(std::to_string(i).c_str()));
    for (int i = 0; i < 50; ++i) EXPECT_STREQ(many[i].c_str(), i % 3 == 0 ? "" : std::to_string(i).c_str());
}

TEST(String, SetCapacityAndReserve) {
    Str s("abcdef");
    // Shrinking cuts the text to fit: capacity 3 leaves two characters and the terminator.
    s.setCapacity(3);
    EXPECT_STREQ(s.c_str(), "ab");
    EXPECT_EQ(s.capacity(), 3u);
    // reserve only grows: 2 is below the present 3 and changes nothing, whereas setCapacity would
    // shrink.
    s.reserve(2);
    EXPECT_EQ(s.capacity(), 3u);
    s.reserve(10);
    EXPECT_EQ(s.capacity(), 10u);
    EXPECT_STREQ(s.c_str(), "ab");
    // The filling routines write through the buffer and terminate within the capacity.
    std::strcpy(s.buffer(), "123456789");
    // Nine digits and the terminator fill the capacity of 10 exactly, and length must follow text
    // written directly into the buffer.
    EXPECT_EQ(s.length(), 9u);
    s.setCapacity(0);
    EXPECT_EQ(s.capacity(), 0u);
    EXPECT_TRUE(s.isEmpty());
}

}  // namespace
