#include <gtest/gtest.h>

#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/settingskit/XTLinkCell.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XTSettingsKitAdditionsTests : public KQTestEnvironment {};

TEST_F(XTSettingsKitAdditionsTests, PixelRoundingAirplaneModeAndTheRowsCell) {
    const GRRect rounded = XTRoundRectToPixel(GRRect{0.2, 0.74, 10.1, 5.0}, 2);
    EXPECT_EQ(rounded, (GRRect{0, 0.5, 10.5, 5})) << "edges land on half points at scale 2";
    EXPECT_EQ(XTRoundRectToPixel(GRRect{0.4, 0.6, 1, 1}, 0), (GRRect{0, 1, 1, 1})) << "no scale counts as 1";

    EXPECT_FALSE(XTAirplaneModeSettingsDetail::isEnabled());
    XTAirplaneModeSettingsDetail::setEnabled(true);
    EXPECT_TRUE(XTAirplaneModeSettingsDetail::isEnabled());

    auto row = XTSpecifier::init();
    EXPECT_EQ(XTCellForSpecifier(row), nullptr);
    {
        std::shared_ptr<XTTableCell> cell = XTLinkCell::init();
        XTSetCellForSpecifier(row, cell);
        EXPECT_EQ(XTCellForSpecifier(row), cell);
    }
    EXPECT_EQ(XTCellForSpecifier(row), nullptr) << "the row does not keep its cell alive";
    EXPECT_FALSE(XTBundleIsInstalledAtPath("/System/Share/Nothing.bundle"));
}

}  // namespace
