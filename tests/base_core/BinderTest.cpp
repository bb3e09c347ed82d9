/*
 * Checks callables made by SBind, which fixes the leading arguments of a function and leaves the
 * last one for the call. Bound values are copied, while SInvokerRefWrapper passes the caller's own
 * object through. Copies of a callable share one storage, observed here through the use count of a
 * bound shared pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "Cmn/Base/SFunction.h"
#include "Cmn/Base/TKFString.h"

using namespace KestrinFramework;
typedef TKFString<char> Str;

namespace {

bool Matches(const Str& expected, const Str& item) {
    return item == expected.c_str();
}

// The item is appended before the test for "stop", so the item that yields false is still in the
// output.
bool Collect(const Str& separator, Str& out, const Str& item) {
    if (!out.isEmpty()) out.append(separator);
    out.append(item);
    return item != "stop";
}

TEST(Binder, FirstArgumentIsCopiedAtBindTime) {
    Str wanted("abc");
    SFunction<bool(const Str&)> matches = SBind(&Matches, wanted);
    wanted = "xyz";
    EXPECT_TRUE(matches(Str("abc")));
    EXPECT_FALSE(matches(Str("xyz")));
}

TEST(Binder, ReferenceArgumentSeesAndKeepsTheCallersObject) {
    Str out;
    // The callable refers to out itself, so out must outlive it.
    SFunction<bool(const Str&)> collect = SBind(&Collect, Str(", "), SInvokerRefWrapper<Str>(out));
    EXPECT_TRUE(collect(Str("a")));
    out.append("+");
    EXPECT_TRUE(collect(Str("b")));
    EXPECT_FALSE(collect(Str("stop")));
    EXPECT_STREQ(out.c_str(), "a+, b, stop");
}

// The bound copy of a shared pointer shows how many storages hold it.
bool HoldsValue(const SSharedPtr<int>& bound, const int& item) {
    return *bound == item && bound.getUseCount() == 3;
}

TEST(Binder, CopiesShareOneStorageDestroyedWithTheLast) {
    SSharedPtr<int> value(new int(5));
    {
        SFunction<bool(const int&)> first = SBind(&HoldsValue, value);
        EXPECT_EQ(value.getUseCount(), 2u);
        SFunction<bool(const int&)> second(first);
        SFunction<bool(const int&)> third;
        third = second;
        EXPECT_EQ(value.getUseCount(), 2u);
        // During the call: the caller's, the storage's and the call's fresh copy.
        EXPECT_TRUE(third(5));
        // The bound 5 differs from 6, so the result is false whatever the use count.
        EXPECT_FALSE(first(6));
        first = SFunction<bool(const int&)>();
        second = SFunction<bool(const int&)>();
        // third still holds the shared storage; leaving the block releases it.
        EXPECT_EQ(value.getUseCount(), 2u);
    }
    EXPECT_EQ(value.getUseCount(), 1u);

    SFunction<bool(const int&)> empty;
    EXPECT_FALSE(empty);
    // Calling an empty callable is allowed here and gives false.
    EXPECT_FALSE(empty(5));
}

}  // namespace
