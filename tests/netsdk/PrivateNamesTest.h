// A test fixture in private mount and network namespaces with its own hosts and services files, set
// up once per process: the name service library reads its configuration once.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "netsdk/NetTestSupport.h"
#include "test_support/Unavailable.h"

namespace NetTest {

// Files gives static kHosts and kServices texts.
template <class Files>
class PrivateNamesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Why() = EnterPrivateNameService(Files::kHosts, Files::kServices); }
    void SetUp() override {
        if (!Why().empty()) VREX_UNAVAILABLE(Why());
    }
    static std::string& Why() {
        static std::string why = "not set up";
        return why;
    }
};

}  // namespace NetTest
