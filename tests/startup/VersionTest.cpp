/*
 * Checks the version text against the numbers from GetVersion: types 0, 1 and 2 give 1, 30 and
 * 128, while 3 and 255 give 0. Type 0x102 counts as 2, hence 128.
 */
#include <gtest/gtest.h>

#include "Cmn/Common/SVersion.h"

using KestrinFramework::Common::SVersion;

namespace {

TEST(FrameworkVersion, TextAndComponents) {
    EXPECT_STREQ(SVersion::GetVersionString(), "1.30.128");
    const struct {
        uint32_t type;
        uint32_t component;
    } cases[] = {
        {0, 1},
        {1, 30},
        {2, 128},
        {3, 0},
        {255, 0},
        // Only the low 8 bits of the type count.
        {0x100, 1},
        {0x102, 128},
        {0xFFFFFF01u, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SVersion::GetVersion(static_cast<SVersion::VersionType>(c.type)), c.component)
            << "type " << c.type;
}

}  // namespace
