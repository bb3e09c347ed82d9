/*
 * Checks the case-insensitive comparison and search of KFStringRoutines against the C library
 * functions for the same job. One table of texts is run pair by pair, in both orders, through the
 * narrow routines, and Widen turns it into input for the wide ones. Wide search results are
 * checked against the narrow ones by offset. Null and empty texts are covered separately with
 * fixed expectations, since the C functions do not accept null.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "Cmn/Base/KFStringRoutines.h"
#include "WideText.h"

using KestrinFramework::KFStringRoutines;

namespace {

// The C functions promise only the sign of their result, while the routines under test return
// exactly -1, 0 or 1. A library result of -32 becomes 0 - 1 = -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Prefixes, case changes, bytes above 0x7F and characters around the letters ('@', '[', '`', '{').
const std::vector<std::string> kTexts = {
    "",     "a",    "A",    "ab",    "aB",          "abc",         "ABC",
    "abd",  "ABD",  "abcd", "ABCD",  "b",           "@",           "[",
    "`",    "{",    "Z",    "z",     "hello world", "HELLO WORLD", "hello",
    "\x80", "\xC4", "\xE4", "a\xFF", "a\x7F",       "printer",     "PrInTeR-ScAn",
    "scan",
};

// In the C locale, in which a program starts, strcasecmp folds only ASCII letters, so "\xC4" and
// "\xE4" must stay different.
TEST(TextCompare, NarrowAgreesWithStrcasecmp) {
    for (const std::string& a : kTexts) {
        for (const std::string& b : kTexts) {
            EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(a.c_str(), b.c_str()),
                      Sign(strcasecmp(a.c_str(), b.c_str())))
                << '"' << a << "\" vs \"" << b << '"';
            // The limits run from 0, where any two texts are equal, past the end of the short
            // texts, where the terminator must stop the comparison before the limit does.
            for (size_t n = 0; n <= 5; ++n) {
                EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(a.c_str(), b.c_str(), n),
                          Sign(strncasecmp(a.c_str(), b.c_str(), n)))
                    << '"' << a << "\" vs \"" << b << "\" n " << n;
            }
        }
    }
}

TEST(TextCompare, WideAgreesWithWcscasecmp) {
    std::vector<std::wstring> texts;
    for (const std::string& t : kTexts) texts.push_back(Widen(t));
    // Characters past 16 bits must not be cut when compared.
    texts.push_back(L"\U0001F600");
    texts.push_back(L"\U0001F601");
    // This is the low half of U+1F600: cut to 16 bits, the two would compare as equal.
    texts.push_back(L"\xF600");
    for (const std::wstring& a : texts) {
        for (const std::wstring& b : texts) {
            EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(a.c_str(), b.c_str()),
                      Sign(wcscasecmp(a.c_str(), b.c_str())));
            for (size_t n = 0; n <= 5; ++n) {
                EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(a.c_str(), b.c_str(), n),
                          Sign(wcsncasecmp(a.c_str(), b.c_str(), n)));
            }
        }
    }
}

TEST(TextCompare, NullTexts) {
    const char* text = "abc";
    // The cast selects the narrow overload; two bare nulls would fit the narrow and the wide form
    // alike.
    EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(static_cast<const char*>(nullptr), nullptr), 0);
    // Null sorts after any text, even an empty one, and two nulls are equal.
    EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(nullptr, "abc"), 1);
    EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive("abc", nullptr), -1);
    // Null is decided before the limit: with a limit of 0 two real texts would be equal, but null
    // against "" still gives 1.
    EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(nullptr, "", 0), 1);
    EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(text, text, 2), 0);
    EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(nullptr, L"abc"), 1);
    EXPECT_EQ(KFStringRoutines::CompareCaseInsensitive(L"abc", nullptr, 3), -1);

    EXPECT_TRUE(KFStringRoutines::IsEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(KFStringRoutines::IsEmpty(""));
    EXPECT_TRUE(KFStringRoutines::IsEmpty(L""));
    EXPECT_FALSE(KFStringRoutines::IsEmpty(L"x"));
}

TEST(TextSearch, NarrowAgreesWithStrcasestrAndWideWithNarrow) {
    std::vector<std::string> texts = kTexts;
    // These add matches that begin inside the text or occur twice. For "abc" in "xxABCabc" the
    // first match, at offset 2, must be returned.
    texts.insert(texts.end(), {"aaB", "xxABCabc", "ababac", "Hello World, hello", "lo W"});
    for (const std::string& text : texts) {
        for (const std::string& part : texts) {
            const char* found = KFStringRoutines::FindSubstrInsensitive(text.c_str(), part.c_str());
            // Compares addresses, so the match must be at the same place and not merely exist.
            EXPECT_EQ(found, strcasestr(text.c_str(), part.c_str()))
                << '"' << part << "\" in \"" << text << '"';
            if (text.empty()) continue;  // the wide form gives null for an empty text
            const std::wstring wideText = Widen(text);
            const std::wstring widePart = Widen(part);
            const wchar_t* wideFound =
                KFStringRoutines::FindSubstrInsensitive(wideText.c_str(), widePart.c_str());
            if (found == nullptr) {
                EXPECT_EQ(wideFound, nullptr) << '"' << part << "\" in \"" << text << '"';
            } else {
                // The two forms search separate buffers, so the narrow offset is carried over:
                // "ab" in "aaB" is at offset 1 in both.
                EXPECT_EQ(wideFound, wideText.c_str() + (found - text.c_str()))
                    << '"' << part << "\" in \"" << text << '"';
            }
        }
    }
}

TEST(TextSearch, EmptyAndNullTexts) {
    // Results are compared by address, and equal literals need not share storage, so each searched
    // text is held in a variable.
    const char* abc = "abc";
    const char* empty = "";
    const wchar_t* wideAbc = L"abc";
    const wchar_t* wideEmpty = L"";
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(abc, ""), abc);
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(empty, ""), empty);
    // The forms differ here: an empty part is found at the start of an empty narrow text, but the
    // wide form returns null.
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(wideEmpty, L""), nullptr);
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(wideEmpty, L"a"), nullptr);
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(wideAbc, L""), wideAbc);
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(abc, nullptr), abc);
    // A null part acts like an empty one in "abc", but not in an empty narrow text: null gives
    // null there, while "" gives the text itself.
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(empty, nullptr), nullptr);
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(wideAbc, nullptr), wideAbc);
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(static_cast<const char*>(nullptr), "a"), nullptr);
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(static_cast<const wchar_t*>(nullptr), L"a"), nullptr);
    const wchar_t* aab = L"aaB";
    // The attempt at offset 0 fails on its second character, and the search must resume at offset
    // 1, not behind the characters already read.
    EXPECT_EQ(KFStringRoutines::FindSubstrInsensitive(aab, L"AB"), aab + 1);
}

}  // namespace
