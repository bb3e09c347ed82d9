// Replaces the global array operator new so that one allocation can be made to fail: a formatter
// lets the exception through with its output terminated or flushed, the conversions report false.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Cmn/Base/KFStringConversion.h"
#include "Cmn/Base/KFStringRoutines.h"
#include "FormatTestUtil.h"

namespace {
bool g_failNext = false;
}  // namespace

void* operator new[](size_t size) {
    if (g_failNext) {
        g_failNext = false;
        throw std::bad_alloc();
    }
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

using KestrinFramework::KFStringConversion;
using KestrinFramework::KFStringRoutines;
using KestrinFramework::TKFString;

namespace {

// Arms the next array allocation to fail and checks that it was taken.
class FailNextAllocation {
public:
    FailNextAllocation() { g_failNext = true; }
    ~FailNextAllocation() {
        EXPECT_FALSE(g_failNext) << "no allocation was made";
        g_failNext = false;
    }
};

}  // namespace

TEST(AllocationFailure, FormatterPassesTheExceptionWithItsTextTerminated) {
    char buffer[32];
    memset(buffer, '#', sizeof(buffer));
    {
        FailNextAllocation fail;
        EXPECT_THROW(KFStringRoutines::Sprintf(buffer, "ab%tsZ", "xyz"), std::bad_alloc);
    }
    EXPECT_STREQ(buffer, "ab");

    // The wide formatter's text arguments go through a conversion, which fails quietly instead.
    wchar_t wide[32];
    {
        FailNextAllocation fail;
        EXPECT_EQ(KFStringRoutines::Sprintf(wide, L"cd%tsZ", "xyz"), 3);
    }
    EXPECT_EQ(std::wstring(wide), L"cdZ");
}

TEST(AllocationFailure, StreamIsFlushedWhenTheExceptionPasses) {
    FormatTest::FlushedPipe stream;
    ASSERT_NE(stream.writer(), nullptr);
    {
        FailNextAllocation fail;
        EXPECT_THROW(KFStringRoutines::Fprintf(stream.writer(), "before%ts", "x"), std::bad_alloc);
    }
    EXPECT_EQ(stream.flushed(), "before");
}

TEST(AllocationFailure, ConversionsReportFalse) {
    TKFString<wchar_t> wide(L"kept");
    {
        FailNextAllocation fail;
        EXPECT_FALSE(KFStringConversion::Ansi2WString(wide, "abcdef"));
    }
    EXPECT_TRUE(wide == L"kept");  // locale conversions keep the old text
    {
        FailNextAllocation fail;
        EXPECT_FALSE(KFStringConversion::Utf82WString(wide, "abcdef"));
    }
    EXPECT_TRUE(wide.isEmpty());  // UTF conversions leave it empty

    TKFString<char> narrow("kept");
    {
        FailNextAllocation fail;
        EXPECT_FALSE(KFStringConversion::Wide2AString(narrow, L"abcdef"));
    }
    EXPECT_TRUE(narrow == "kept");
    {
        FailNextAllocation fail;
        EXPECT_FALSE(KFStringConversion::Wide2Utf8String(narrow, L"abcdef"));
    }
    EXPECT_TRUE(narrow.isEmpty());
    const unsigned char utf16[] = {0x41, 0x00, 0x42, 0x00};
    narrow = "kept";
    {
        FailNextAllocation fail;
        EXPECT_FALSE(KFStringConversion::Utf162Utf8(narrow, utf16, sizeof(utf16)));
    }
    EXPECT_TRUE(narrow.isEmpty());
}

TEST(AllocationFailure, TextResultsComeBackEmpty) {
    const unsigned char bytes[] = {1, 2, 3};
    {
        FailNextAllocation fail;
        EXPECT_TRUE(KFStringConversion::ByteBufferToAString(bytes, 3).isEmpty());
    }
    {
        FailNextAllocation fail;
        EXPECT_TRUE(KFStringConversion::RefineString("  value ").isEmpty());
    }
    {
        FailNextAllocation fail;
        EXPECT_TRUE(KFStringConversion::SInt64ToWString(-12345).isEmpty());
    }
}
