/*
 * Checks the bar's call buttons in two layers: the configuration that turns an action and a call
 * state into a title, an icon and colours, and the button built from it. The table and metrics
 * tests read configurations directly; the picture tests render a button in a window and sample its
 * pixels through Pictured and near; the later tests drive setters such as setEnabled,
 * setHighlighted and setOrientation and read the view back. Bundle and screen are set through
 * static calls, so a test that depends on them sets them before it makes a button, and TearDown
 * takes the bundle away again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "phone/incall/PHBottomBarButton.h"
#include "phone/shared/PHUIConfiguration.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQBundle.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

using Config = PHBottomBarButtonConfiguration;

// Two present colours are compared by value. If either is null the pointers are compared, so a
// null expectation matches a null colour and nothing else, and isEqual is not reached through a
// null pointer.
bool same(const UXColorRef& a, const UXColorRef& b) { return a && b ? a->isEqual(*b) : a == b; }

// Shared fixture: its TearDown undoes what the picture tests leave behind, and glyph() supplies an
// image for tests that set no bundle.
class BottomBarTest : public KQTestEnvironment {
protected:
    void TearDown() override {
        // Pictures of buttons set their titles: the font caches go back before the leak check.
        UXReleasePictureCaches();
        KQTestEnvironment::TearDown();
        // Some tests install the app's resources as the main bundle; clearing it here keeps the
        // next test from finding icons it did not ask for.
        KQBundle::setMainBundle(nullptr);
    }
    // Drawn images, so colour changes can be seen.
    static UXImageRef glyph() { return UXImage::imageWithOperations({20, 30}, 2, false, {}); }
};

TEST_F(BottomBarTest, TheConfigurationTable) {
    const UXColorRef white = UXColor::whiteColor(), clear = UXColor::clearColor(), red = UXColor::systemRedColor(),
                     green = UXColor::systemGreenColor(), ghost = UXColor::colorWithWhiteAlpha(1, 0.4f);
    // One expected configuration. A null titleKey or icon stands for an absent optional, and a
    // null paint or background for a colour that is not set. Call state matters for some actions
    // alone: action 1 turns from green to the VoIP tint between states 2 and 1, while action 2
    // changes its icon and keeps its clear background.
    struct Row {
        int64_t action, callState;
        const char* titleKey;
        const char* icon;
        UXColorRef paint, background;
    } rows[] = {
        {1, 2, "ACCEPT", "phone_dial", white, green},
        {1, 1, "ACCEPT", "phone_dial_voip", white, Config::voipTintColor()},
        {2, 1, "END_+_ACCEPT", "end_voip_accept_voip", nullptr, clear},
        {2, 2, "END_+_ACCEPT", "end_accept", nullptr, clear},
        {2, 3, "END_+_ACCEPT", "end_accept_voip", nullptr, clear},
        {2, 4, "END_+_ACCEPT", "end_voip_accept", nullptr, clear},
        {2, 7, "END_+_ACCEPT", nullptr, nullptr, clear},
        {3, 3, "ENDHOLD_+_ACCEPT", "end_hold_accept_voip", nullptr, clear},
        {3, 4, "ENDHOLD_+_ACCEPT", "end_hold_accept", nullptr, clear},
        {4, 1, "HOLD_+_ACCEPT", "hold_accept_voip", nullptr, clear},
        {4, 2, "HOLD_+_ACCEPT", "hold_accept", nullptr, clear},
        {4, 0, "HOLD_+_ACCEPT", nullptr, nullptr, clear},
        {5, 3, "DECLINE", "end_call_voip", white, red},
        {5, 4, "DECLINE", "phone_end", white, red},
        {9, 1, nullptr, "end_call_voip", white, red},
        {9, 3, nullptr, "phone_end", white, red},
        {12, 2, "CALL_BACK", "phone_dial", white, green},
        {13, 2, "CANCEL", "cancel", white, ghost},
        {14, 2, nullptr, "in-call-camera-flip", white, ghost},
        {15, 2, nullptr, "icon-mute-small", white, ghost},
        {18, 2, "SEND_TO_VOICEMAL", "send_to_voicemail", red, white},
        {19, 2, nullptr, "phone_dial", white, green},
        {20, 2, "LEAVE_A_MESSAGE", "leave-a-message", white, green},
        {21, 2, nullptr, nullptr, nullptr, white},
        {24, 2, nullptr, "in-call-button-effects", nullptr, ghost},
        {0, 2, nullptr, nullptr, nullptr, nullptr},
        {25, 2, nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& r : rows) {
        // The diameter of 60 differs from the default widths of 72 and 82 seen in the metrics
        // test, so reading back 60 shows that the argument was kept and not replaced by the
        // default.
        auto c = Config::initWithActionDiameterCallState(r.action, 60, r.callState);
        ASSERT_TRUE(c) << r.action;
        EXPECT_EQ(c->action(), r.action);
        EXPECT_EQ(c->diameter(), 60);
        EXPECT_EQ(c->callState(), r.callState);
        // The null check comes first because a std::string must not be built from a null pointer.
        // It also keeps "no title" (nullopt) apart from an empty title.
        EXPECT_EQ(c->titleKey(), r.titleKey ? std::optional<std::string>(r.titleKey) : std::nullopt) << r.action;
        EXPECT_EQ(c->iconName(), r.icon ? std::optional<std::string>(r.icon) : std::nullopt) << r.action << "/" << r.callState;
        EXPECT_TRUE(same(c->iconColor(), r.paint)) << r.action << "/" << r.callState;
        EXPECT_TRUE(same(c->backgroundColor(), r.background)) << r.action << "/" << r.callState;
        // The comparison works in both directions: action 15 must have a highlight colour, and the
        // other rows must have none.
        EXPECT_EQ(c->highlightedColor() != nullptr, r.action == 15) << "only Mute sets the highlight colours";
    }
    // Mute starts from white at alpha 0.4, goes to 0.7 while highlighted and to full white when
    // selected, so the three looks differ in opacity alone.
    auto mute = Config::initWithAction(15);
    EXPECT_TRUE(same(mute->highlightedColor(), UXColor::colorWithWhiteAlpha(1, 0.7f)));
    EXPECT_TRUE(same(mute->selectedColor(), UXColor::whiteColor()));
    // These actions yield a null configuration, so a caller has to test the result before using
    // it. Actions 0 and 25 in the table are different: they yield a configuration that has no
    // title, icon or colours.
    for (int64_t refused : {6, 7, 8, 10, 11, 17, 22, 23})
        EXPECT_FALSE(Config::initWithActionDiameterCallState(refused, 60, 2)) << refused;
    // The short initialiser fills in what it is not given: the default width for the diameter and
    // 2 for the call state, which is why later tests can pass an action alone.
    auto accept = Config::initWithAction(1);
    EXPECT_EQ(accept->diameter(), Config::defaultWidth());
    EXPECT_EQ(accept->callState(), 2);
}

// The end button's glyph ships with the app for a VoIP call as for any other: no placeholder stands in.
TEST_F(BottomBarTest, TheEndAndAnswerGlyphsOfEveryCallShipWithTheApp) {
    // The app's real resources have to be in place before the configurations are made, because the
    // check is about images found there and not about names.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_TEST_CALLWRIGHT_RESOURCES));
    for (int64_t action : {9, 1})  // end, answer
        for (int64_t callState : {PHBottomBarCallStateTelephony, PHBottomBarCallStateVoIP}) {
            auto button = Config::initWithActionDiameterCallState(action, 60, callState);
            // The button and its icon are asserted together, since the next line dereferences
            // both.
            ASSERT_TRUE(button && button->icon()) << action << " " << callState;
            EXPECT_FALSE(button->icon()->isPlaceholder()) << *button->iconName();
        }
    // The static lookup is asked as well, so the end icon of a VoIP call is covered with and
    // without a configuration object.
    EXPECT_FALSE(Config::imageForActionCallState(9, PHBottomBarCallStateVoIP)->isPlaceholder());
}

// A button as the bar shows it, over black, and where its icon lies in the picture.
struct Pictured {
    std::shared_ptr<const KQBitmap> bitmap;
    GRRect icon;  // in pixels
    double scale = 1;
    // The colour at a point of the icon given in parts of its width and height, as 0xRRGGBB.
    uint32_t at(double x, double y) const {
        // x and y are fractions from 0 up to but not including 1; at 1 the index would land one
        // pixel past the icon. With an icon 144 pixels wide that starts at pixel 48, x = 0.5 reads
        // column 48 + 72 = 120.
        const size_t px = size_t(icon.minX() + icon.width() * x), py = size_t(icon.minY() + icon.height() * y);
        // Rows are taken as width * 4 bytes with no padding, and a pixel's bytes lie in the order
        // blue, green, red, which is why p[2] becomes the top byte of the result.
        const uint8_t* p = &bitmap->pixels[(py * bitmap->width + px) * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

// Renders the button in a black window of 120 points and works out where its icon landed. The
// largest default button, 82 points wide at x = 24, ends at 106 and so still fits. If no picture
// comes out, bitmap stays null, and callers must check that before they use at().
Pictured picture(const std::shared_ptr<PHBottomBarButton>& button) {
    auto window = UXWindow::initWithFrame({0, 0, 120, 120});
    window->setBackgroundColor(UXColor::blackColor());
    window->addSubview(button);
    button->setFrame({24, 10, button->diameter(), button->diameter()});
    // Both layouts run before the picture is taken: the window's places the button, and the
    // button's own settles its image and title.
    window->layoutIfNeeded();
    button->layoutIfNeeded();
    auto image = UXViewPictureImage(*window);
    Pictured out;
    if (!image || !image->bitmap()) return out;
    out.bitmap = image->bitmap();
    // The scale is measured from the bitmap and not assumed: a picture 240 pixels wide over 120
    // points gives 2.
    out.scale = out.bitmap->width / 120.0;
    // The image rectangle is in the button's coordinates. It is converted to the window's first
    // and then multiplied by the scale, because at() indexes pixels of the whole window picture.
    const GRRect icon = button->convertRectToView(button->imageRectForContentRect(button->bounds()), window.get());
    out.icon = {icon.minX() * out.scale, icon.minY() * out.scale, icon.width() * out.scale, icon.height() * out.scale};
    return out;
}

// Compares channel by channel, so a large error in one channel can't be evened out by the others.
// Against white (255), a channel of 231 still passes with a difference of 24, and 230 fails.
bool near(uint32_t got, uint32_t want, int tolerance = 24) {
    // The channels are turned into int before the subtraction; left unsigned, a smaller value
    // minus a larger one would wrap round.
    for (int shift : {16, 8, 0})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// Packs a colour in the same 0xRRGGBB order as Pictured::at, so the two can be compared directly.
// Components are rounded, so 0.5 gives 127.5 and then 128. Alpha is dropped, which makes this fit
// for opaque colours.
uint32_t rgbOf(const UXColorRef& c) {
    return uint32_t(std::lround(c->red() * 255)) << 16 | uint32_t(std::lround(c->green() * 255)) << 8 |
           uint32_t(std::lround(c->blue() * 255));
}

// Every action the bar knows shows an icon of its own in every call state: an image the app ships (no crossed
// placeholder) whose ink, in the colour the table paints it, stands on the button's disc. The audio route's glyph is
// the telephony interface's and Blank has none.
TEST_F(BottomBarTest, EveryActionsButtonShowsItsOwnIconInItsColour) {
    KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_TEST_CALLWRIGHT_RESOURCES));
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    // The metrics are reset after the screen has changed, so the default width asked for below
    // belongs to this screen.
    PHUIConfiguration::_resetScreenSize();
    // The list leaves out 21, the blank one, and the actions that are refused. Call states 1 to 4
    // are combined with each action, which gives 14 * 4 = 56 buttons.
    for (int64_t action : {1, 2, 3, 4, 5, 9, 12, 13, 14, 15, 18, 19, 20, 24})
        for (int64_t callState = 1; callState <= 4; ++callState) {
            auto configuration = Config::initWithActionDiameterCallState(action, Config::defaultWidth(), callState);
            // All three are asserted before use: the name is dereferenced in the next line, and
            // the icon and the configuration right after it.
            ASSERT_TRUE(configuration && configuration->icon() && configuration->iconName()) << action << "/" << callState;
            const std::string what = *configuration->iconName() + " of " + std::to_string(action) + "/" + std::to_string(callState);
            EXPECT_FALSE(configuration->icon()->isPlaceholder()) << what;
            const Pictured shown = picture(PHBottomBarButton::initWithConfiguration(configuration));
            ASSERT_TRUE(shown.bitmap) << what;
            // An icon rectangle of no width would make every sample read the same column, so the
            // ink count would say nothing about a shape.
            ASSERT_GT(shown.icon.width(), 0) << what;
            // Actions 2, 3, 4 and 24 carry no icon colour; for those the ink to look for is white.
            const uint32_t ink = configuration->iconColor() ? rgbOf(configuration->iconColor()) : 0xFFFFFF;
            size_t inked = 0, all = 0;
            // Steps of 0.02 lay a grid of about 50 by 50, or some 2500 samples, over the icon. The
            // inner loop's step also counts the samples, so the limits below follow the real
            // number even if rounding adds or drops a row.
            for (double y = 0; y < 1; y += 0.02)
                for (double x = 0; x < 1; x += 0.02, ++all) inked += near(shown.at(x, y), ink);
            // Of about 2500 samples, more than about 50 must match the ink and fewer than about
            // 1875. The lower limit catches a missing or wrongly coloured glyph, the upper one a
            // filled square.
            EXPECT_GT(inked, all / 50) << what << ": too little ink of its colour";
            EXPECT_LT(inked, all * 3 / 4) << what << ": ink all over, no shape";
        }
}

// The combined answer buttons are drawn whole as their disc: as wide as the bar's buttons on either size of bar, what
// becomes of the current call at the left, answering at the right, blue where the incoming call is a VoIP call.
TEST_F(BottomBarTest, TheCombinedAnswerButtonsFillTheirDiscHalfAndHalf) {
    KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_TEST_CALLWRIGHT_RESOURCES));
    // Expected halves: red where the current call is ended, grey where it is held, green or the
    // VoIP tint for answering. They go through rgbOf so that they can be held against sampled
    // pixels.
    const uint32_t red = rgbOf(UXColor::systemRedColor()), green = rgbOf(UXColor::systemGreenColor()),
                   blue = rgbOf(Config::voipTintColor()), grey = 0x8E8E93;
    // Left depends on the action alone and right on the call state alone: states 1 and 3 answer in
    // blue, states 2 and 4 in green.
    struct Case {
        int64_t action, callState;
        uint32_t left, right;
    } cases[] = {
        {2, 1, red, blue}, {2, 2, red, green}, {2, 3, red, blue}, {2, 4, red, green},
        {3, 1, red, blue}, {3, 2, red, green}, {3, 3, red, blue}, {3, 4, red, green},
        {4, 1, grey, blue}, {4, 2, grey, green}, {4, 3, grey, blue}, {4, 4, grey, green},
    };
    for (GRSize screen : {GRSize{375, 667}, GRSize{414, 896}}) {  // 72-point buttons; 82-point ones and large assets
        UXScreenTesting::configureMainScreen(screen, 2);
        PHUIConfiguration::_resetScreenSize();
        for (const auto& c : cases) {
            // The default width is asked for inside the loop because it changes with the screen,
            // from 72 to 82 points.
            auto configuration = Config::initWithActionDiameterCallState(c.action, Config::defaultWidth(), c.callState);
            const std::string what = configuration->iconName().value_or("none") + " on " + std::to_string(screen.height);
            const Pictured shown = picture(PHBottomBarButton::initWithConfiguration(configuration));
            ASSERT_TRUE(shown.bitmap) << what;
            // The samples sit high on the disc, clear of the glyphs. Measured from the centre,
            // (0.3, 0.15) is 0.2 to the left and 0.35 up, about 0.40 away, which is still inside a
            // disc of radius 0.5.
            EXPECT_TRUE(near(shown.at(0.3, 0.15), c.left)) << what << std::hex << " left " << shown.at(0.3, 0.15);
            EXPECT_TRUE(near(shown.at(0.7, 0.15), c.right)) << what << std::hex << " right " << shown.at(0.7, 0.15);
            // Black here is the window's own background showing through the gap, so this fails if
            // the halves touch or if something opaque lies behind them.
            EXPECT_TRUE(near(shown.at(0.5, 0.5), 0)) << what << ": a clear line parts the halves";
            // The ordinary calls' end-and-answer and hold-and-answer have a large form for the larger bar.
            if (c.callState == PHBottomBarCallStateTelephony && c.action != PHBottomBarActionEndHoldAccept) {
                EXPECT_EQ(configuration->icon()->size(), (GRSize{Config::defaultWidth(), Config::defaultWidth()})) << what;
            }
        }
    }
}

TEST_F(BottomBarTest, MetricsFollowTheScreensClasses) {
    // Expected sizes and icon names for a screen given in points and scale. Height in pixels is
    // points times scale, 667 * 2 = 1334 for the first row, and the trailing notes refer to that
    // number.
    struct Case {
        GRSize points;
        double scale;
        double defaultHeight, smallHeight;
        const char* endAccept;
        const char* holdAccept;
    } cases[] = {
        {{375, 667}, 2, 72, 47, "end_accept", "hold_accept"},              // 1334 pixels: spacing 2, assets 2
        {{414, 736}, 3, 82, 47, "end_accept_large", "hold_accept_large"},  // 2208 pixels: spacing 3, assets 3
        {{375, 812}, 3, 72, 55, "end_accept", "hold_accept"},              // 2436 pixels: spacing 5
        {{414, 896}, 2, 82, 47, "end_accept_large", "hold_accept_large"},  // 1792 pixels: spacing 6, assets 3
    };
    for (const auto& c : cases) {
        UXScreenTesting::configureMainScreen(c.points, c.scale);
        PHUIConfiguration::_resetScreenSize();
        EXPECT_EQ(Config::defaultHeight(), c.defaultHeight) << c.points.height;
        EXPECT_EQ(Config::smallHeight(), c.smallHeight) << c.points.height;
        // The diameter passed is 60 on all the screens, yet the name switches to the large form
        // where the default height is 82: the screen picks the asset, not the button's own size.
        EXPECT_EQ(Config::initWithActionDiameterCallState(2, 60, 2)->iconName(), std::optional<std::string>(c.endAccept));
        EXPECT_EQ(Config::initWithActionDiameterCallState(4, 60, 4)->iconName(), std::optional<std::string>(c.holdAccept));
    }
}

// The font and the title offset are decided once per process, on the screen then in force.
TEST_F(BottomBarTest, TheFontAndTitleOffsetOfASixSpacingScreen) {
    // Since the values are fixed at first use, the screen must be set before either is asked for.
    // This test and the next expect different answers, 13 and 11 against 16 and 8, so they can
    // both hold only when they run in separate processes.
    UXScreenTesting::configureMainScreen({414, 896}, 2);
    EXPECT_EQ(PHBottomBarButton::defaultFont()->pointSize(), 13) << "1792 pixels high";
    EXPECT_EQ(PHBottomBarButton::titleRectYOffset(), 11);
}

TEST_F(BottomBarTest, TheFontAndTitleOffsetOfAPlainScreen) {
    UXScreenTesting::configureMainScreen({414, 736}, 3);
    EXPECT_EQ(PHBottomBarButton::defaultFont()->pointSize(), 16) << "2208 pixels high";
    EXPECT_EQ(PHBottomBarButton::titleRectYOffset(), 8);
}

TEST_F(BottomBarTest, AButtonFromNoConfigurationLooksEmpty) {
    // A null configuration still gives a button that can be used: its diameter is 0, it has no
    // title, and its title rectangle is empty.
    auto button = PHBottomBarButton::initWithConfiguration(nullptr);
    EXPECT_EQ(button->diameter(), 0);
    EXPECT_FALSE(button->titleForState(UXControlState::Normal));
    EXPECT_EQ(button->titleRectForContentRect({0, 0, 60, 60}), GRRect{});

    auto decline = PHBottomBarButton::initWithConfiguration(Config::initWithActionDiameterCallState(5, 60, 2));
    // The image is set by hand because this test installs no bundle, and there has to be something
    // for the refresh to clear.
    decline->setImageForState(glyph(), UXControlState::Normal);
    // Action 10 is among those the configuration refuses, so the refresh finds nothing to show.
    // Image and background go, while the diameter keeps the 60 it was built with.
    UXViewBottomBarAdditions::setAction(*decline, 10);
    decline->refreshForCallState(2);
    EXPECT_FALSE(decline->imageForState(UXControlState::Normal)) << "a refused action clears the image";
    EXPECT_FALSE(decline->backgroundColor());
    EXPECT_EQ(decline->diameter(), 60);
}

TEST_F(BottomBarTest, TheImageRectangleIsIntegralOnlyAtScaleOne) {
    for (double scale : {1.0, 2.0}) {
        UXScreenTesting::configureMainScreen({375, 667}, scale);
        auto button = PHBottomBarButton::initWithConfiguration(Config::initWithAction(14));
        // The fractional size makes the rounding visible. In a 60-point square the origin is 30 -
        // 10.25 = 19.75, rounded up to 20, and 30 - 15.125 = 14.875, rounded up to 15. That
        // happens at both scales; the size grows to 21 by 31 at scale 1 alone.
        button->setImageForState(UXImage::imageWithOperations({20.5, 30.25}, 2, false, {}), UXControlState::Normal);
        const GRRect r = button->imageRectForContentRect({0, 0, 60, 60});
        EXPECT_EQ(r.x(), std::ceil(30 - 10.25));
        if (scale == 1)
            EXPECT_EQ(r, (GRRect{20, 15, 21, 31}));
        else
            EXPECT_EQ(r, (GRRect{20, 15, 20.5, 30.25}));
        // Orientation 3 lays the image on its side, so its height of 30.25 becomes the width, and
        // at scale 1 that is rounded up to 31 as before.
        button->setOrientation(3);
        EXPECT_EQ(button->imageRectForContentRect({0, 0, 60, 60}).width(), scale == 1 ? 31 : 30.25) << "turned sideways";
    }
}

TEST_F(BottomBarTest, TitlesAreCappedThenShrink) {
    auto button = PHBottomBarButton::initWithConfiguration(Config::initWithAction(12));
    // The limit is read from the label and not written as a number, so the expectations below move
    // with it.
    const double maxWidth = button->titleLabel()->preferredMaxLayoutWidth();
    const double yOffset = PHBottomBarButton::titleRectYOffset();
    button->setTitleForState(std::string("Back"), UXControlState::Normal);
    GRRect shortTitle = button->titleRectForContentRect({0, 0, 72, 72});
    EXPECT_LT(shortTitle.width(), maxWidth);
    // The title starts under the content rectangle, at its height plus the offset, rounded up: an
    // offset of 8 gives 80, and 11 gives 83.
    EXPECT_EQ(shortTitle.y(), std::ceil(72 + yOffset)) << "below the disc";
    EXPECT_FALSE(button->titleLabel()->adjustsFontSizeToFitWidth());

    // The same button is used again, so the shrinking is seen to switch on when a short title is
    // replaced by a long one.
    button->setTitleForState(std::string("a very long title that wraps over many lines of the button"), UXControlState::Normal);
    GRRect longTitle = button->titleRectForContentRect({0, 0, 72, 72});
    EXPECT_EQ(longTitle.width(), maxWidth);
    EXPECT_EQ(longTitle.height(), 45) << "capped";
    EXPECT_TRUE(button->titleLabel()->adjustsFontSizeToFitWidth()) << "and shrinks";
    // The capped title stays centred under the disc: half the content width, 36, less half the
    // title's width, rounded up.
    EXPECT_EQ(longTitle.x(), std::ceil(36 - maxWidth / 2));
}

TEST_F(BottomBarTest, TheEnabledLookChangesOnlyOnAChange) {
    auto decline = PHBottomBarButton::initWithConfiguration(Config::initWithAction(5));
    decline->setImageForState(glyph(), UXControlState::Normal);
    // The image is kept so that the next check compares pointers: an equal image made anew would
    // fail it.
    auto image = decline->imageForState(UXControlState::Normal);
    decline->setEnabled(true);
    EXPECT_EQ(decline->imageForState(UXControlState::Normal), image) << "no change, no new look";
    // Turning off a decline button swaps its whole look: white background, alpha 0.05, a
    // black-tinted image for the disabled state and an overlay blend on the layer.
    decline->setEnabled(false);
    EXPECT_TRUE(same(decline->backgroundColor(), UXColor::whiteColor()));
    EXPECT_EQ(decline->alpha(), 0.05);
    auto ghosted = decline->imageForState(UXControlState::Disabled);
    ASSERT_TRUE(ghosted);
    EXPECT_TRUE(same(ghosted->operations()[0].color, UXColor::blackColor()));
    EXPECT_EQ(decline->layer()->compositingFilter(), std::optional<std::string>(UXCompositingFilterOverlayBlendMode));
    // Turning it on again must undo all of these. The red comes back from the button's action, and
    // a filter left behind would go on blending the button with what is under it.
    decline->setEnabled(true);
    EXPECT_EQ(decline->alpha(), 1);
    EXPECT_TRUE(same(decline->backgroundColor(), UXColor::systemRedColor()));
    EXPECT_FALSE(decline->layer()->compositingFilter());

    auto mute = PHBottomBarButton::initWithConfiguration(Config::initWithAction(15));
    auto background = mute->backgroundColor();
    mute->setEnabled(false);
    EXPECT_EQ(mute->backgroundColor(), background) << "only answer, decline and end take the look";
}

TEST_F(BottomBarTest, TheHighlightOverlayFadesOrGoesAtOnceWhenSelected) {
    auto button = PHBottomBarButton::initWithConfiguration(Config::initWithActionDiameterCallState(13, 60, 2));
    // The frame is set before the highlight because the overlay takes its shape from the button:
    // half of 60 gives the corner radius of 30.
    button->setFrame({0, 0, 60, 60});
    button->setHighlighted(true);
    auto overlay = button->overlayView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview().get(), button.get());
    EXPECT_EQ(overlay->alpha(), 0.4);
    EXPECT_EQ(overlay->cornerRadius(), 30);
    // The overlay lies on top of the button, so it must let touches through to it.
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    // Ending the highlight of an unselected button fades the overlay out. The pointer held by the
    // test keeps the overlay alive, so its layer can still be read after it has left the button.
    button->setHighlighted(false);
    auto fade = overlay->layer()->animationForKey("opacityAnimation");
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration, 0.5);
    EXPECT_EQ(fade->toValue, 0);
    EXPECT_EQ(fade->fillMode, "forwards");
    // The finished animation stays on the layer and holds its last value of 0, so the overlay does
    // not flash back to 0.4 between the end of the fade and its removal.
    EXPECT_FALSE(fade->removedOnCompletion);
    EXPECT_FALSE(overlay->superview()) << "the fade's completion removes it";
    EXPECT_EQ(button->overlayView(), overlay) << "the reference stays until the next highlight";

    button->setHighlighted(true);
    auto second = button->overlayView();
    // Selection has to come before the highlight ends, because the state at that moment decides
    // between fading and removing at once. On this path the button drops its reference too, which
    // the fade does not do.
    button->setSelected(true);
    button->setHighlighted(false);
    EXPECT_FALSE(second->layer()->animationForKey("opacityAnimation")) << "selected: removed without a fade";
    EXPECT_FALSE(button->overlayView());
}

TEST_F(BottomBarTest, SplitButtonsDarkenOnlyTheirImage) {
    auto button = PHBottomBarButton::initWithConfiguration(Config::initWithActionDiameterCallState(2, 60, 2));
    button->setFrame({10, 20, 60, 60});
    button->setImageForState(glyph(), UXControlState::Normal);
    // A combined button gets an image view as its overlay; another kind of view would make the
    // cast null and stop the test at the assertion.
    auto overlay = kq::as<UXImageView>(button->newOverlayView());
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->frame(), button->imageRectForContentRect(button->frame()));
    ASSERT_TRUE(overlay->image());
    // The overlay shows a black-tinted image on a clear background, so the gap between the two
    // halves is not darkened.
    EXPECT_TRUE(same(overlay->image()->operations()[0].color, UXColor::blackColor()));
    EXPECT_TRUE(same(overlay->backgroundColor(), UXColor::clearColor()));
    EXPECT_EQ(overlay->alpha(), 0.4);
}

TEST_F(BottomBarTest, SelectionSavesAndRestoresTheBackground) {
    auto mute = PHBottomBarButton::initWithConfiguration(Config::initWithAction(15));
    // The background object itself is kept, because the checks below ask for the same pointer back
    // and not for an equal colour.
    auto original = mute->backgroundColor();
    mute->setSelected(true);
    // Selecting Mute replaces its background of alpha 0.4 with an opaque one and puts the old one
    // aside, to be returned when the selection ends.
    EXPECT_EQ(mute->backgroundColor()->alpha(), 1);
    EXPECT_EQ(mute->originalBackgroundColor(), original);
    mute->setSelected(false);
    EXPECT_EQ(mute->backgroundColor(), original);
}

TEST_F(BottomBarTest, RefreshResetsTheTurnButKeepsTheOrientation) {
    auto button = PHBottomBarButton::initWithConfiguration(Config::initWithAction(14));
    button->setOrientation(3);
    // For a quarter turn b is the sine of the angle, so about 1. The tolerance allows for an angle
    // that is not exactly half of pi.
    EXPECT_NEAR(button->imageView()->transform().b, 1, 1e-12);
    // A refresh straightens the image view but leaves the stored orientation at 3. The button
    // therefore takes a second setOrientation(3) as no change, and the image turns again only when
    // a different value arrives.
    button->refreshForCallState(2);
    EXPECT_TRUE(button->imageView()->transform().isIdentity());
    EXPECT_EQ(button->orientation(), 3);
    button->setOrientation(3);
    EXPECT_TRUE(button->imageView()->transform().isIdentity()) << "the same orientation again does nothing";
    button->setOrientation(2);
    // The comparison is exact, so the angle has to be this very literal: its cosine differs from
    // -1 by about 2e-13, and a more precise pi would fail.
    EXPECT_EQ(button->imageView()->transform().a, std::cos(3.141592));
}

TEST_F(BottomBarTest, NoMeansTheDefaultFontAgain) {
    auto button = PHBottomBarButton::initWithConfiguration(Config::initWithAction(1));
    button->setUsesSmallerFontSize(true);
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 10);
    button->setUsesSmallerFontSize(false);
    // Compared with defaultFont() and not with a number, because the default is 13 or 16 depending
    // on the screen on which it was first decided.
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), PHBottomBarButton::defaultFont()->pointSize());
    EXPECT_FALSE(button->usesSmallerFontSize());
}

}  // namespace
