/*
 * Builds phone views from faked device answers and checks the picture, the notices and the layout
 * that result. The product type and finish answers have to be in place before a view is created,
 * and the style passed to the initializer picks between the two picture sets. The layout tests
 * also depend on a screen class set outside the view, and the last one covers clearing the screen
 * picture.
 */
#include <gtest/gtest.h>

#include "companion/shell/ZEBPhoneView.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZEBPhoneViewTests : public KQTestEnvironment {
protected:
    // Forgets the remembered product type before setting the three answers, so that the next view
    // goes by the new ones. Housing may be left out for models whose finish comes from the
    // enclosure colour.
    void phone(const std::string& productType, KQValue enclosure, KQValue housing = {}) {
        ZEBPhoneView::_forgetProductTypeForTesting();
        KQDeviceTesting::setAnswer(KQDeviceAnswerProductType, productType);
        KQDeviceTesting::setAnswer(KQDeviceAnswerDeviceEnclosureColor, enclosure);
        KQDeviceTesting::setAnswer(KQDeviceAnswerHousingColor, housing);
    }
};

TEST_F(ZEBPhoneViewTests, PicturesByFamilyAndFinishWithTheirFallbacks) {
    struct Case {
        const char* productType;
        KQValue enclosure, housing;
        int64_t style;
        bool internal;
        const char* name;  // the picture used
        bool picture, notice;  // picture: the app ships it (else a placeholder stands in)
        const char* logged;
    };
    // The first two rows share #e1ccb5 and the elm family, and differ in style: 0 gives
    // "-elm-gold", 1 gives "PhoneUnlock-elm-gold". An unknown product falls back to larch and
    // silver even with that gold enclosure. An unknown colour keeps its family and turns silver,
    // with the on-screen notice on internal installs only.
    const Case cases[] = {
        {"VP65,11", std::string("#e1ccb5"), {}, 0, true, "DeviceAssets/-elm-gold", true, false, "ZEBPhoneView: (DeviceAssets/-elm-gold)"},
        {"VP65,12", std::string("#e1ccb5"), {}, 1, false, "DeviceAssets/PhoneUnlock-elm-gold", true, false, nullptr},
        {"XX9,9", std::string("#e1ccb5"), {}, 0, false, "DeviceAssets/-larch-silver", true, false, "Not a known product type! (XX9,9)"},
        {"VP65,11", std::string("#123456"), {}, 0, true, "DeviceAssets/-elm-silver", false, true, "Not a known enclosure color! (#123456)"},
        {"VP65,11", std::string("#123456"), {}, 0, false, "DeviceAssets/-elm-silver", false, false, nullptr},
        {"VP61,11", {}, int64_t(9), 0, false, "DeviceAssets/-aster-white", true, false, "Not a known product color! (housingColor: 9)"},
        {"VP72,11", {}, int64_t(6), 1, false, "DeviceAssets/PhoneUnlock-larch-silver", true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.productType << " style " << c.style);
        log().clear();
        KQDeviceTesting::setInternalInstall(c.internal);
        phone(c.productType, c.enclosure, c.housing);
        auto view = ZEBPhoneView::initWithStyle(c.style);
        EXPECT_EQ(view->deviceImageName(), c.name);
        // A picture the app does not ship shows as the toolkit's placeholder.
        const auto& image = view->deviceImageView()->image();
        EXPECT_EQ(image && !image->isPlaceholder(), c.picture);
        EXPECT_EQ(view->internalErrorLabel() != nullptr, c.notice);
        // A null entry means that no particular message is required, not that nothing was logged.
        if (c.logged) { EXPECT_TRUE(log().contains(c.logged)) << testing::PrintToString(log().texts()); }
        EXPECT_TRUE(log().contains("enclosure "));
    }
}

TEST_F(ZEBPhoneViewTests, ScreenPictureOffsetsFollowTheScreenTypeForTheUnlockStyle) {
    phone("VP72,11", {}, int64_t(6));
    struct Case {
        XKTScreenClass screen;
        int64_t style;
        double x, y;
    };
    // Offsets belong to style 1: Regular gives (39, 43) there but (0, 0) with style 0. TallPlus
    // has none even with style 1.
    const Case cases[] = {{XKTScreenClass::Compact, 1, 26.5, 55.5}, {XKTScreenClass::Regular, 1, 39, 43},
                          {XKTScreenClass::Plus, 1, 30, 53},        {XKTScreenClass::Tall, 1, 30, 53},
                          {XKTScreenClass::TallPlus, 1, 0, 0},      {XKTScreenClass::Regular, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen type " << int(c.screen) + 1 << " style " << c.style);
        XKTSetScreenClass(c.screen);
        auto view = ZEBPhoneView::initWithStyle(c.style);
        view->setFrame(GRRect(0, 0, 320, 568));
        view->setScreenImageName("Screen-Unlock-Phone");
        EXPECT_TRUE(view->needsLayout());
        view->layoutSubviews();
        const GRRect screen = view->screenImageView()->frame();
        EXPECT_EQ(screen.origin.x, c.x);
        EXPECT_EQ(screen.origin.y, c.y);
        EXPECT_EQ(screen.size.width, 100);
        const GRRect device = view->deviceImageView()->frame();
        // The view is 320 wide and the device 120, so (320 - 120) / 2 = 100.
        EXPECT_EQ(device.origin.x, 100) << "centred";
        EXPECT_EQ(view->sizeThatFits({}).width, 120);
    }
    // The screen class is not part of the view, so it is cleared here to keep the last case's
    // value out of later tests.
    XKTSetScreenClass(std::nullopt);
}

TEST_F(ZEBPhoneViewTests, AnEmptyScreenNameClearsWithoutLayout) {
    phone("VP72,11", {}, int64_t(6));
    auto view = ZEBPhoneView::initWithStyle(1);
    view->setScreenImageName("Screen-Unlock-Phone-667h");
    ASSERT_NE(view->screenImageView()->image(), nullptr);
    view->layoutSubviews();
    // Clears the pending layout left by setting the name. Without this the final check could not
    // tell an old request from a new one.
    view->layoutIfNeeded();
    ASSERT_FALSE(view->needsLayout());
    view->setScreenImageName("");
    EXPECT_EQ(view->screenImageView()->image(), nullptr);
    EXPECT_FALSE(view->needsLayout());
    EXPECT_EQ(view->screenImageName(), "");
}

}  // namespace
