/*
 * Checks that per-screen values and the language direction follow the state of the device and
 * application, including a screen class set by hand.
 */
#include <gtest/gtest.h>

#include "platform/settingskit/XKTScreenValues.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLayoutDirection.h"

namespace {

class XKTScreenValuesTests : public KQTestEnvironment {};

TEST_F(XKTScreenValuesTests, ValuesFollowTheScreenClass) {
    EXPECT_EQ(XKTCurrentScreenClass(), XKTScreenClass::Regular) << "the default 667-point screen";
    // A value tells which slot was read: Compact reads the first, Regular the second and TallPlus
    // the last.
    const std::array<double, 5> values{1, 2, 3, 4, 5};
    EXPECT_EQ(XKTScreenValueGetRelevantValue(values), 2);
    XKTSetScreenClass(XKTScreenClass::Compact);
    EXPECT_EQ(XKTScreenValueGetRelevantValue(values), 1);
    XKTSetScreenClass(XKTScreenClass::TallPlus);
    EXPECT_EQ(XKTScreenValueGetRelevantValue(values), 5);
    // An empty class ends the setting by hand, so the real screen decides again.
    XKTSetScreenClass(std::nullopt);
    EXPECT_EQ(XKTScreenValueGetRelevantValue(values), 2);
}

TEST_F(XKTScreenValuesTests, LanguageDirectionFollowsTheApplication) {
    EXPECT_EQ(XTLocaleLanguageDirection(), 1);
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    EXPECT_EQ(XTLocaleLanguageDirection(), 2);
    // The direction belongs to the application, so it is put back afterwards.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
}

}  // namespace
