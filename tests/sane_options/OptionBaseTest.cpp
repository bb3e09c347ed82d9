// The option base's action dispatch, the simple options and the length conversions.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "backend/option/lengthunits.h"
#include "backend/option/optioncount.h"
#include "backend/option/optiongroup.h"
#include "backend/option/optionpreview.h"

namespace {

using namespace SANEBackendVREX;

// Two kinds of refusal are told apart: a null value pointer for an action the option has gives
// SANE_STATUS_INVAL, while an action it lacks, or the number 7, gives SANE_STATUS_UNSUPPORTED.
TEST(OptionBase, ActionsAnOptionDoesNotHaveAreRefusedWithoutTouchingInfo) {
    OptionCount count;
    OptionGroup group("Scan Area");
    OptionPreview preview;
    count.set_count(11);
    struct Case {
        Option* option;
        int action;
        bool nullValue;
        SANE_Status expected;
    };
    const Case cases[] = {
        {&count, SANE_ACTION_GET_VALUE, true, SANE_STATUS_INVAL},
        {&preview, SANE_ACTION_SET_VALUE, true, SANE_STATUS_INVAL},
        {&preview, SANE_ACTION_SET_AUTO, false, SANE_STATUS_UNSUPPORTED},
        {&count, SANE_ACTION_SET_VALUE, false, SANE_STATUS_UNSUPPORTED},
        {&group, SANE_ACTION_SET_VALUE, false, SANE_STATUS_UNSUPPORTED},
        {&group, SANE_ACTION_GET_VALUE, false, SANE_STATUS_UNSUPPORTED},
        {&preview, 7, false, SANE_STATUS_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        // Both variables start at values a refused call has no reason to write, so a stray write
        // to either one shows up below.
        SANE_Word value = 1;
        SANE_Int info = 0x55;
        EXPECT_EQ(
            c.option->control(static_cast<SANE_Action>(c.action), c.nullValue ? nullptr : &value, &info),
            c.expected)
            << c.option->get_descriptor()->title << " action " << c.action;
        EXPECT_EQ(info, 0x55);
        EXPECT_EQ(value, 1);
    }
    // The successful read comes last: it shows that the refused sets left the count at 11 and that
    // a null info pointer is accepted.
    SANE_Word n = 0;
    EXPECT_EQ(count.control(SANE_ACTION_GET_VALUE, &n, nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(n, 11);
}

// Any nonzero word counts as on: 2 goes in and SANE_TRUE comes back.
TEST(OptionBase, PreviewChangesAskForNewParametersAndDisablingMakesItReadOnly) {
    OptionPreview preview;
    SANE_Word value = 2;
    SANE_Int info = 0;
    ASSERT_EQ(preview.control(SANE_ACTION_SET_VALUE, &value, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, SANE_INFO_RELOAD_PARAMS);
    SANE_Word read = 0;
    preview.control(SANE_ACTION_GET_VALUE, &read, nullptr);
    EXPECT_EQ(read, SANE_TRUE);

    // The same value again is no change.
    value = 1;
    // Cleared so that the flag from the first set cannot be mistaken for a result of this one.
    info = 0;
    preview.control(SANE_ACTION_SET_VALUE, &value, &info);
    EXPECT_EQ(info, 0);

    // The preview is on at this point, so the check that follows shows disable() switching it off
    // as well as dropping SANE_CAP_SOFT_SELECT.
    preview.disable();
    EXPECT_FALSE(preview.bv());
    EXPECT_EQ(preview.get_descriptor()->cap, SANE_CAP_SOFT_DETECT);
    // A set while disabled still goes through.
    value = 1;
    EXPECT_EQ(preview.control(SANE_ACTION_SET_VALUE, &value, nullptr), SANE_STATUS_GOOD);
    EXPECT_TRUE(preview.bv());
    // Switched off before enable(), so the last check proves that enabling restores the capability
    // without turning the preview on.
    value = 0;
    preview.control(SANE_ACTION_SET_VALUE, &value, nullptr);
    preview.enable();
    EXPECT_EQ(preview.get_descriptor()->cap, SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT);
    EXPECT_FALSE(preview.bv());
}

TEST(OptionBase, LengthConversionsRoundAndNeverOverflow) {
    // One mm is 12000 / 254 pxu: 216 mm gives 10204.72, hence 10205. The row for -1 fits adding a
    // half and cutting toward zero: -47.24 becomes -46.74, then -46. For 1000000 the exact
    // quotient is 47244094.49; the expected 47244096 is its nearest single-precision value, so
    // exact integer arithmetic would fail that row.
    const std::pair<int, int> mmToPxu[] = {
        {210, 9921},
        {297, 14031},
        {216, 10205},
        {1, 47},
        {-1, -46},
        {0, 0},
        // mm x 12000 leaves 32 bits from here on.
        {178957, 8454661},
        {1000000, 47244096},
        {INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN},
    };
    for (const auto& [mm, pxu] : mmToPxu) EXPECT_EQ(mm_to_pxu(mm), pxu) << mm << " mm";
    // The turning point lies between 23 pxu (0.49 mm) and 24 pxu (0.51 mm).
    const std::pair<int, int> pxuToMm[] = {
        {10200, 216},
        {14031, 297},
        {9921, 210},
        {23, 0},
        {24, 1},
        {0, 0},
        // pxu x 254 leaves 32 bits from here on.
        {8454662, 178957},
        {INT_MAX, 45455072},
        {INT_MIN, -45455071},
    };
    for (const auto& [pxu, mm] : pxuToMm) EXPECT_EQ(pxu_to_mm(pxu), mm) << pxu << " pxu";
}

}  // namespace
