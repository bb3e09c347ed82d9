// Replaces the global array operator new so that every buffer the string takes can be counted and
// sized, and an allocation can be made to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "Cmn/Base/TKFString.h"

namespace {

// Shared between the replaced operators and Watch. The counters are plain fields, so the counts
// hold only while a single thread allocates arrays.
struct AllocationLog {
    bool watching = false;
    bool failNext = false;
    int allocations = 0;
    int releases = 0;
    size_t lastSize = 0;
};
AllocationLog g_log;

}  // namespace

void* operator new[](size_t size) {
    // A failure is armed for one request: the flag is cleared before the throw, so the next
    // allocation succeeds, and the refused request is not counted.
    if (g_log.watching && g_log.failNext) {
        g_log.failNext = false;
        throw std::bad_alloc();
    }
    // malloc may return null for zero bytes, which the next line would take for a lack of memory,
    // so one byte is requested instead.
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    if (g_log.watching) {
        ++g_log.allocations;
        g_log.lastSize = size;
    }
    return p;
}

void operator delete[](void* p) noexcept {
    // Deleting null is not counted, since no allocation stands behind it; otherwise releases could
    // exceed allocations.
    if (p != nullptr && g_log.watching) ++g_log.releases;
    std::free(p);
}

// The sized form forwards, so counting and freeing stay in one place whichever form a delete
// expression calls.
void operator delete[](void* p, size_t) noexcept {
    operator delete[](p);
}

namespace {

using KestrinFramework::TKFString;
typedef TKFString<char> Str;
typedef TKFString<wchar_t> WStr;

// Counts the array allocations made while it lives.
class Watch {
public:
    Watch() {
        // A fresh log also drops a failure that an earlier test armed but never used up.
        g_log = AllocationLog();
        g_log.watching = true;
    }
    ~Watch() { g_log.watching = false; }
    int allocations() const { return g_log.allocations; }
    int releases() const { return g_log.releases; }
    size_t lastSize() const { return g_log.lastSize; }
    void failNext() { g_log.failNext = true; }
};

TEST(StringAllocation, EmptyStateCostsNothing) {
    Watch watch;
    {
        // The inner scope runs the destructors before the counts are checked, so a release made
        // there would show.
        Str a;
        Str b(nullptr);
        Str c("");
        WStr w;
        Str copy(a);
        Str moved(std::move(c));
        a.clear();
        a = "";
        a.assign(nullptr);
        a.append("");
        a.append(nullptr);
        EXPECT_EQ(a.capacity(), 0u);
        EXPECT_STREQ(b.c_str(), "");
        EXPECT_EQ(w.c_str()[0], L'\0');
    }
    EXPECT_EQ(watch.allocations(), 0);
    EXPECT_EQ(watch.releases(), 0);
}

TEST(StringAllocation, ExactSizes) {
    Watch watch;
    {
        Str s("abc");
        EXPECT_EQ(watch.allocations(), 1);
        EXPECT_EQ(watch.lastSize(), 4u);
        EXPECT_EQ(s.capacity(), 4u);

        WStr w(L"abc");
        EXPECT_EQ(watch.lastSize(), 4 * sizeof(wchar_t));

        // A copy is sized to the text, not to the source's capacity.
        Str roomy("ab");
        // Capacity is in characters and includes the terminator: 8 gives a buffer of 8 bytes here.
        roomy.setCapacity(8);
        EXPECT_EQ(watch.lastSize(), 8u);
        Str copy(roomy);
        EXPECT_EQ(watch.lastSize(), 3u);
        EXPECT_EQ(copy.capacity(), 3u);

        // Room enough: appending reuses the buffer and terminates after the new text.
        const int before = watch.allocations();
        roomy.append("cd");
        EXPECT_EQ(watch.allocations(), before);
        EXPECT_STREQ(roomy.c_str(), "abcd");
        EXPECT_EQ(roomy.c_str()[4], '\0');

        Str grown;
        // Growth is exact, without spare room: two characters take 3, and after two
        // single-character appends the four characters take 5.
        grown.append("ab");
        EXPECT_EQ(grown.capacity(), 3u);
        grown.append("c");
        grown.append("d");
        EXPECT_STREQ(grown.c_str(), "abcd");
        EXPECT_EQ(grown.capacity(), 5u);
        EXPECT_EQ(watch.lastSize(), 5u);
    }
    // Every buffer taken was given back once.
    EXPECT_EQ(watch.releases(), watch.allocations());
}

TEST(StringAllocation, AssignKeepsAnExactFitAndReallocatesOtherwise) {
    Watch watch;
    Str fits("xyz");
    const char* buffer = fits.c_str();
    // The new text needs 4 characters and the capacity is 4, so the same buffer is written again.
    fits.assign("abc");
    EXPECT_EQ(fits.c_str(), buffer);
    EXPECT_EQ(watch.allocations(), 1);

    Str large("0123456789");
    EXPECT_EQ(large.capacity(), 11u);
    // Capacity 10 would hold "abc", yet assign moves to a buffer of exactly 4: only an equal size
    // is reused.
    large.setCapacity(10);
    large.assign("abc");
    EXPECT_EQ(large.capacity(), 4u);
    EXPECT_EQ(watch.lastSize(), 4u);
    EXPECT_STREQ(large.c_str(), "abc");

    const int releasesBefore = watch.releases();
    // Assigning an empty text gives the buffer back instead of keeping it with a terminator in it.
    large = "";
    EXPECT_EQ(watch.releases(), releasesBefore + 1);
    EXPECT_EQ(large.capacity(), 0u);
}

TEST(StringAllocation, FailedAllocation) {
    Watch watch;
    Str assigned("abc");
    watch.failNext();
    // A failed assign loses the old text and leaves the string empty. A failed append or
    // setCapacity, below, leaves the old text in place.
    EXPECT_THROW(assigned.assign("longer text"), std::bad_alloc);
    EXPECT_TRUE(assigned.isEmpty());
    EXPECT_EQ(assigned.capacity(), 0u);

    Str appended("abc");
    watch.failNext();
    EXPECT_THROW(appended.append("def"), std::bad_alloc);
    EXPECT_STREQ(appended.c_str(), "abc");
    EXPECT_EQ(appended.capacity(), 4u);

    Str resized("abc");
    watch.failNext();
    EXPECT_THROW(resized.setCapacity(2), std::bad_alloc);
    EXPECT_STREQ(resized.c_str(), "abc");

    // A size whose byte count wraps must not become a small buffer.
    WStr wide;
    EXPECT_THROW(wide.setCapacity(static_cast<size_t>(-1) / 2), std::bad_alloc);
    EXPECT_EQ(wide.capacity(), 0u);
}

}  // namespace
