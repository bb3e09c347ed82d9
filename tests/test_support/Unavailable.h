// Ends the running test when this machine cannot give it what it needs (a namespace, a file, a
// loopback address). Normally the test is skipped; where the run must not pass by running less
// (VREX_TEST_STRICT set and not "0", as scripts/test sets it) it fails instead, saying why.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vrex_test {

inline bool StrictRun() {
    const char* value = std::getenv("VREX_TEST_STRICT");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace vrex_test

// Use where GTEST_SKIP() would be used: in a test body or SetUp().
#define VREX_UNAVAILABLE(why)                                                                               \
    do {                                                                                                    \
        if (::vrex_test::StrictRun()) GTEST_FAIL() << "cannot run here (VREX_TEST_STRICT is set): " << why; \
        GTEST_SKIP() << why;                                                                                \
    } while (0)
