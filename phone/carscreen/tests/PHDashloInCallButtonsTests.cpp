/*
 * Checks the row of in-call buttons on the car screen: which buttons a mode gives, where they
 * stand, how one mode turns into the next and how the buttons are drawn. When a mode is set, the
 * view asks its delegate about the call, reuses or builds buttons in a dictionary keyed by type
 * and call state, and places them through constraint multipliers. A test therefore changes a field
 * of the host first, then sets the mode and reads the row. After an animated change, buttons that
 * went stay in the dictionary until the animation is over, so tests advance the clock between
 * checks. The closing tests paint a window and read its pixels.
 */
#include <gtest/gtest.h>

#include "phone/carscreen/PHDashloInCallButtonsView.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/stores/telephony/WXCallModel.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFocusEngine.h"
#include "platform/ui/UXPressResponder.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXPNGWriter.h"

namespace {
// Answers the view from plain fields and records what comes back. One object plays both delegate
// roles, for the row and for the hard pause button. The starting values allow the keypad, so mode
// 0 gives its full row of four.
class Host : public PHDashloInCallButtonsViewDelegate, public PHDashloHardPauseButtonDelegate {
public:
    int64_t currentCallState() override { return callState; }
    bool isKeypadAllowed() override { return keypadAllowed; }
    bool canSendMessage() override { return message; }
    bool isMuted() override { return muted; }
    bool isAddCallAllowed() override { return addCall; }
    bool isKeypadEnabled() override { return true; }
    void inCallButtonWasTapped(PHDashloInCallButton& b) override { tapped.push_back(b.inCallButtonType()); }
    void hardPauseButtonDidChangeVisibility(PHDashloInCallHardPauseButton&) override { ++visibilityChanges; }
    int64_t callState = 2;
    bool keypadAllowed = true, message = false, muted = false, addCall = true;
    std::vector<PHDashloInCallButtonType> tapped;
    int visibilityChanges = 0;
};

class InCallButtonsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Completions wait until the animation's duration has passed. The tests need that interval
        // to see buttons that have faded out but are not yet removed.
        UXAnimationTesting::setCompletionsAfterDuration(true);
        host_ = std::make_shared<Host>();
        view_ = PHDashloInCallButtonsView::initWithFrame({0, 0, 800, 100});
        view_->setDelegate(host_);
    }
    void TearDown() override {
        view_ = nullptr;
        host_ = nullptr;
        KQTestEnvironment::TearDown();
        // The main bundle is shared by the process and the glyph test replaces it, so it is
        // cleared here for the tests that follow.
        KQBundle::setMainBundle(nullptr);
    }
    std::vector<PHDashloInCallButtonType> types() const {
        std::vector<PHDashloInCallButtonType> out;
        for (const auto& b : view_->buttonsArray()) out.push_back(b->inCallButtonType());
        return out;
    }
    // The multiplier is a button's centre as a share of the row's width: 0.5 is the middle, and
    // 0.149 is 119.2 points in a row of 800.
    static std::vector<double> centres(const std::vector<std::shared_ptr<PHDashloInCallButton>>& buttons) {
        std::vector<double> out;
        for (const auto& b : buttons) out.push_back(b->horizontalPositioningConstraint()->multiplier());
        return out;
    }
    std::shared_ptr<Host> host_;
    std::shared_ptr<PHDashloInCallButtonsView> view_;
};

void expectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
    // A fatal failure leaves this helper, so the loop does not index past the shorter vector; the
    // calling test still goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " #" << i;
}

TEST_F(InCallButtonsTest, EachModeGivesItsOrderedButtonsSpreadAndFocus) {
    struct Case {
        int64_t mode;
        bool keypad, message;
        std::vector<PHDashloInCallButtonType> types;
        std::vector<double> centres;
        int focus;  // index in the row, -1 for none
    };
    // Centre i of n, counted from 1, fits 0.5 + s * (i / (n + 1) - 0.5). With s = 1.17 the first
    // of four is 0.5 + 1.17 * (0.2 - 0.5) = 0.149. The three-button row of mode 3 uses s = 1.25,
    // so its first centre is 0.5 + 1.25 * (0.25 - 0.5) = 0.1875. A single button more or less
    // therefore moves its neighbours too.
    const Case cases[] = {
        {0, true, false, {0, 1, 2, 3}, {0.149, 0.383, 0.617, 0.851}, 0},
        {0, false, false, {0, 1, 3}, {0.2075, 0.5, 0.7925}, 0},
        {1, true, false, {0, 17, 2, 3}, {0.149, 0.383, 0.617, 0.851}, -1},
        {2, true, false, {0, 1, 2, 5, 6}, {0.11, 0.305, 0.5, 0.695, 0.89}, -1},
        {3, true, true, {4, 9, 8}, {0.1875, 0.5, 0.8125}, 2},
        {3, true, false, {4, 8}, {0.305, 0.695}, 1},
        {4, false, false, {0, 1, 2, 3}, {0.149, 0.383, 0.617, 0.851}, -1},
        {5, true, true, {4, 9, 10}, {0.2075, 0.5, 0.7925}, 0},
        {5, true, false, {4, 10}, {0.305, 0.695}, 0},
        {6, true, false, {14, 15}, {0.305, 0.695}, -1},
        {7, true, false, {}, {}, -1},
        {-1, true, false, {}, {}, -1},
    };
    for (const auto& c : cases) {
        const std::string what = "mode " + std::to_string(c.mode);
        // A new view for each case, so that no button or mode is carried over from the case
        // before.
        view_ = PHDashloInCallButtonsView::initWithFrame({0, 0, 800, 100});
        view_->setDelegate(host_);
        // Set before the mode, because the row is composed when the mode is set. Without keypad
        // permission mode 0 loses type 2, while mode 4 keeps it. Permission to send a message adds
        // type 9 in modes 3 and 5. Modes 7 and -1 give an empty row, yet the view still reports
        // them as its mode.
        host_->keypadAllowed = c.keypad;
        host_->message = c.message;
        view_->setButtonsModeAnimated(c.mode, false);
        EXPECT_EQ(view_->buttonsMode(), c.mode);
        EXPECT_EQ(types(), c.types) << what;
        expectNear(centres(view_->buttonsArray()), c.centres, what);
        // Laid out, each button stands there: its centre at that share of the row's width, at its own width.
        view_->layoutIfNeeded();
        std::vector<double> laidOut;
        for (const auto& b : view_->buttonsArray()) {
            laidOut.push_back(b->frame().midX() / 800);
            EXPECT_EQ(b->frame().size, b->intrinsicContentSize()) << what;
        }
        expectNear(laidOut, c.centres, what + ", laid out");
        const auto focus = view_->preferredFocusEnvironments();
        if (c.focus < 0) EXPECT_TRUE(focus.empty()) << what;
        else {
            ASSERT_EQ(focus.size(), 1u) << what;
            // Focus goes with the button and not with a position: in mode 3 type 8 has it, at
            // index 2 in the row of three and at index 1 in the row of two.
            EXPECT_EQ(focus[0], view_->buttonsArray()[c.focus]) << what;
        }
    }
}

TEST_F(InCallButtonsTest, HoldAndAnswerWithAHeldAndAnActiveCallAndVoicemailHidden) {
    KQDeviceTesting::setAnswer("HasBaseband", KQValue(false));
    WXCallModelTesting::setHoldAndAnswerAllowed(true);
    // Without other calls mode 5 gives types 4 and 10. A held and an active call, with hold and
    // answer allowed, turn that into the three combined choices 10, 13 and 12.
    WXTelephonyTesting::addCall("+15550101", true, false, WXCallStatus::Held);
    WXTelephonyTesting::addCall("+15550102", true, false, WXCallStatus::Active);
    auto ringing = WXTelephonyTesting::ringCall("+15550103");
    WXCallModelTesting::setModel(*ringing, {true});
    view_->setButtonsModeAnimated(5, true);
    EXPECT_EQ(types(), (std::vector<PHDashloInCallButtonType>{10, 13, 12}));
    // The three choices get the wider spread, the same factor that puts the outer buttons of mode
    // 3 at 0.1875 and 0.8125.
    EXPECT_DOUBLE_EQ(view_->buttonDistributionScalingFactor(), 1.25);

    // From here the baseband answer stays true and just the ringing call's model changes, so the
    // second result shows that the model alone can hide the action.
    KQDeviceTesting::setAnswer("HasBaseband", KQValue(true));
    EXPECT_TRUE(view_->shouldShowActionTypeSendToVoicemail()) << "the ringing call's provider takes it";
    WXCallModelTesting::setModel(*ringing, {false});
    EXPECT_FALSE(view_->shouldShowActionTypeSendToVoicemail());
}

TEST_F(InCallButtonsTest, SharedButtonsSlideOthersFadeAndOnlyTheLastOfTwoQuickChangesStays) {
    view_->setButtonsModeAnimated(0, true);
    // Lets the first change finish, so the dictionary holds this mode's four buttons and nothing
    // left over.
    advance(0.4);
    const auto first = view_->buttonsArray();
    EXPECT_EQ(UXFocusEngineTesting::focusUpdateRequests(*view_), 0) << "no focused button went";
    // Focus is put by hand on the one button that mode 2 does not have. The earlier change removed
    // no focused button and so asked for no focus update.
    first[3]->didUpdateFocusToItem(first[3].get());
    view_->setButtonsModeAnimated(2, true);
    EXPECT_EQ(UXFocusEngineTesting::focusUpdateRequests(*view_), 1) << "the focused AddCall goes: the focus engine is asked";
    const auto second = view_->buttonsArray();
    // Types 0, 1 and 2 occur in both modes, so the same objects must move to their new centres.
    // New objects here would mean a fade in place of a slide.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(second[i], first[i]) << "kept: " << i;
    expectNear(centres(second), {0.11, 0.305, 0.5, 0.695, 0.89}, "mode 2");
    EXPECT_EQ(second[3]->alpha(), 1) << "the animation's end state";
    EXPECT_EQ(first[3]->alpha(), 0);
    EXPECT_EQ(view_->buttonsDictionary().size(), 6u) << "AddCall lives on while it fades";
    advance(0.4);
    EXPECT_EQ(view_->buttonsDictionary().size(), 5u);
    EXPECT_FALSE(first[3]->superview());

    // Two changes 0.1 s apart: the first completion finds a newer mode and removes nothing.
    view_->setButtonsModeAnimated(6, true);
    advance(0.1);
    view_->setButtonsModeAnimated(3, true);
    // This makes 0.4 seconds since the change to mode 6, so that animation is over and its
    // completion has run. Mode 3 is current by then, so nothing was removed; the last 0.1 seconds
    // finish the second change, which clears out everything but its own buttons.
    advance(0.3);
    EXPECT_EQ(view_->buttonsDictionary().size(), 9u) << "mode 2's five, mode 6's two and mode 3's two";
    advance(0.1);
    std::vector<PHDashloInCallButtonType> held;
    for (const auto& [key, b] : view_->buttonsDictionary()) held.push_back(b->inCallButtonType());
    // Sorted because the dictionary does not list its buttons by type.
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<PHDashloInCallButtonType>{4, 8}));
}

TEST_F(InCallButtonsTest, ACallStateChangeReplacesEveryButtonWithItsOwnGlyphs) {
    view_->setButtonsModeAnimated(0, true);
    const auto before = view_->buttonsArray();
    EXPECT_EQ(before[0]->glyphName(), "dashlo_incall_button_end");
    // The call state is part of a button's identity, so setting the same mode again under another
    // state replaces all four objects.
    host_->callState = 1;
    view_->setButtonsModeAnimated(0, true);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(view_->buttonsArray()[i], before[i]);
    EXPECT_EQ(view_->buttonsArray()[0]->glyphName(), "dashlo_incall_button_end_voip");
    // The key of a type has no state in it. The dictionary appends the state, so the end button in
    // state 1 is stored under the name ending in EndCall1. Type 18 has no key at all.
    EXPECT_EQ(*PHDashloInCallButtonsView::keyForButtonType(0), "PHDashloInCallButtonTypeEndCall");
    EXPECT_TRUE(view_->buttonsDictionary().count("PHDashloInCallButtonTypeEndCall1"));
    EXPECT_FALSE(PHDashloInCallButtonsView::keyForButtonType(18));

    struct Glyph {
        PHDashloInCallButtonType type;
        int64_t state;
        std::string normal, selected;
        double width;
    };
    // States 1 and 3 lead to glyph names with voip in them here, but type 16 has one name without
    // it even in state 1. An empty name means no glyph: type 11 in state 7 has none and is still
    // built at its full width of 104.
    for (const auto& g : std::vector<Glyph>{{10, 3, "dashlo_incall_button_end_and_answervoip", "dashlo_incall_button_end_and_answervoip_selected", 104},
                                             {12, 4, "dashlo_incall_button_end_held_and_answer", "dashlo_incall_button_end_held_and_answer_selected", 104},
                                             {11, 7, "", "", 104},
                                             {8, 1, "dashlo_incall_button_answer_glyph_voip", "", 104},
                                             {16, 1, "dashlo_incall_button_decline_to_voicemail", "", 75}}) {
        auto b = PHDashloInCallButton::initForButtonType(g.type, g.state);
        EXPECT_EQ(b->glyphName(), g.normal) << g.type;
        EXPECT_EQ(b->selectedGlyphName(), g.selected) << g.type;
        EXPECT_EQ(b->intrinsicContentSize().width, g.width) << g.type;
        // Types 10 to 12 are the ones without a ring, so code that uses ringView() has to expect
        // null.
        EXPECT_EQ(bool(b->ringView()), g.type < 10 || g.type > 12) << g.type;
    }
    auto answer = PHDashloInCallButton::initForButtonType(8, 1);
    EXPECT_TRUE(answer->ringView()->fillColor()->isEqual(*UXColor::colorWithRedGreenBlueAlpha(52 / 255.0, 120 / 255.0, 246 / 255.0, 1)));
}

TEST_F(InCallButtonsTest, MuteIsToggledWhenMutedAndLooksFollowTheCallCentre) {
    host_->muted = true;
    view_->setButtonsModeAnimated(0, true);
    auto mute = view_->buttonsArray()[1];
    EXPECT_TRUE(mute->toggledOn());
    EXPECT_TRUE(mute->ringView()->fillColor()->isEqual(*UXColor::whiteColor()));
    EXPECT_TRUE(mute->glyphColor()->isEqual(*UXCarExtraDarkGrayColor()));
    // The host still says muted at this point. The button changes in place to match the argument,
    // without the mode being set again and without asking the delegate.
    view_->setMuted(false);
    EXPECT_FALSE(mute->ringView()->fillColor());
    EXPECT_TRUE(mute->glyphColor()->isEqual(*UXColor::whiteColor()));

    auto addCall = view_->buttonsArray()[3];
    EXPECT_TRUE(addCall->isEnabled());
    host_->addCall = false;
    for (const char* name : {WXCallModelChangedNotification, WXCallCenterCallStatusChangedNotification}) {
        // Enabled again before each post, so that either notification has to disable the button by
        // itself.
        addCall->setEnabled(true);
        KQNotificationCenter::defaultCenter().postNotificationName(name);
        EXPECT_FALSE(addCall->isEnabled()) << name;
    }
    const auto circles = addCall->ringView()->drawnCircles();
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_TRUE(circles[0].stroke->isEqual(*UXColor::colorWithWhiteAlpha(2 / 3.0, 1))) << "a light grey outline";
    EXPECT_TRUE(addCall->buttonLabel()->textColor()->isEqual(*UXColor::colorWithWhiteAlpha(2 / 3.0, 1)));

    // A focused ring with a fill keeps a smaller disc inside a teal halo.
    auto end = view_->buttonsArray()[0];
    // Called directly in place of a move by the focus engine. Focus also makes the button
    // selected, which changes how its ring is drawn.
    end->didUpdateFocusToItem(end.get());
    EXPECT_TRUE(end->isSelected());
    const auto focused = end->ringView()->drawnCircles();
    ASSERT_EQ(focused.size(), 2u);
    // A disc of 42 points in a ring of 54 leaves 6 points on either side for the halo.
    EXPECT_EQ(focused[0].rect.width(), 42);
    EXPECT_TRUE(focused[1].stroke->isEqual(*UXCarTealColor()));

    end->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(host_->tapped, std::vector<PHDashloInCallButtonType>{0});
    view_->setDelegate({});
    end->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(host_->tapped.size(), 1u) << "no delegate: a tap does nothing";
}

TEST_F(InCallButtonsTest, HidingTheHardPauseButtonDisablesItAndTellsTheDelegate) {
    auto pause = PHDashloInCallHardPauseButton::init();
    pause->setDelegate(host_);
    // Visibility carries the enabled state with it, so callers do not set both and a hidden button
    // cannot be used. Showing it again reports to the delegate as well, which makes two calls.
    pause->setHidden(true);
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_EQ(host_->visibilityChanges, 1);
    pause->setHidden(false);
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_EQ(host_->visibilityChanges, 2);
    pause->didUpdateFocusToItem(pause.get());
    EXPECT_TRUE(pause->backgroundColor()->isEqual(*UXCarTealColor()));
}

TEST_F(InCallButtonsTest, AHighlightedBackgroundKeepsHueAtSevenTenthsOfTheBrightness) {
    auto b = PHDashloInCallButton::initForButtonType(2, 2);
    b->setUnhighlightedBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(1, 0.5, 0, 0.8));
    b->setHighlighted(true);
    // Scaling brightness at a fixed hue and saturation scales the three channels alike: 1, 0.5 and
    // 0 times 0.7 give 0.7, 0.35 and 0. Alpha stays at 0.8.
    EXPECT_TRUE(b->backgroundColor()->isEqual(*UXColor::colorWithRedGreenBlueAlpha(0.7, 0.35, 0, 0.8)));
    EXPECT_TRUE(b->ringView()->highlighted());
    b->setHighlighted(false);
    EXPECT_TRUE(b->backgroundColor()->isEqual(*UXColor::colorWithRedGreenBlueAlpha(1, 0.5, 0, 0.8)));

    // Only a select press holds the highlight; an arrow passes by. Sent as presses travel, they reach the
    // button and go on to its window.
    auto window = UXWindow::initWithFrame({0, 0, 800, 480});
    window->addSubview(b);
    // Starts the record of window arrivals from zero, so the 3 at the end stands for the three
    // sends below, including the arrow that the button does not act on.
    UXPressTesting::reset();
    UXSendPresses(b, UXPressPhase::Began, {{UXPressType::LeftArrow}}, nullptr);
    EXPECT_FALSE(b->isHighlighted());
    // An arrow in the same set must not hide the select press that comes with it.
    UXSendPresses(b, UXPressPhase::Began, {{UXPressType::LeftArrow}, {UXPressType::Select}}, nullptr);
    EXPECT_TRUE(b->isHighlighted());
    // A cancelled press has to end the highlight too, or the button would stay dark after an
    // interrupted press.
    UXSendPresses(b, UXPressPhase::Cancelled, {{UXPressType::Select}}, nullptr);
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_EQ(UXPressTesting::windowArrivals().size(), 3u) << "passed on as usual";
}
}  // namespace


// The glyph lies in its box less the group's insets (the caption's 20 points below, or the combined answer
// types' 20 points above), the ring centred on it and painted there, the caption under both.
TEST_F(InCallButtonsTest, TheRingIsPaintedUnderTheGlyphAboveTheCaption) {
    // A black background gives the painted picture a known colour wherever the buttons leave it
    // uncovered.
    auto window = UXWindow::initWithFrame({0, 0, 800, 100});
    window->setBackgroundColor(UXColor::blackColor());
    window->addSubview(view_);
    view_->setButtonsModeAnimated(5, false);  // DeclineCall (104 wide, a ring) and EndCallAndAnswer (no ring)
    ASSERT_EQ(types(), (std::vector<PHDashloInCallButtonType>{4, 10}));
    // Two layouts are needed: the row's gives the buttons their sizes, then a button's own places
    // its image, ring and caption inside that size. The frames below are meaningless before both
    // have run.
    view_->layoutIfNeeded();
    for (const auto& b : view_->buttonsArray()) {
        SCOPED_TRACE(b->inCallButtonType());
        b->layoutIfNeeded();
        const GRRect glyph = b->imageRectForContentRect(b->bounds());
        EXPECT_DOUBLE_EQ(glyph.midX(), b->bounds().width() / 2);
        EXPECT_DOUBLE_EQ(glyph.midY(), 27.5) << "the same line for both groups";
        EXPECT_DOUBLE_EQ(b->imageView()->frame().midX(), glyph.midX());
        EXPECT_DOUBLE_EQ(b->imageView()->frame().midY(), glyph.midY());
        if (auto ring = b->ringView()) {
            EXPECT_EQ(ring->frame().size, (GRSize{54, 54}));
            EXPECT_DOUBLE_EQ(ring->frame().midX(), glyph.midX());
            EXPECT_DOUBLE_EQ(ring->frame().midY(), glyph.midY());
            // Centred on 27.5, a ring of 54 points runs from 0.5 to 54.5, so the caption has to
            // start below that.
            EXPECT_LT(ring->frame().maxY(), b->buttonLabel()->frame().minY()) << "above the caption";
        }
    }
    EXPECT_FALSE(view_->buttonsArray()[1]->ringView());
    // The decline ring's red, read from a picture just inside its edge, beside the glyph.
    window->layoutIfNeeded();
    const auto& decline = view_->buttonsArray()[0];
    // Converted to window coordinates, because the picture covers the whole window and not just
    // the button.
    const GRRect ring = decline->ringView()->convertRectToView(decline->ringView()->bounds(), window.get());
    auto picture = UXViewPictureImage(*window);
    ASSERT_TRUE(picture && picture->bitmap());
    const auto& bitmap = *picture->bitmap();
    // The offset is row times width plus column, times four bytes per pixel. The column is 4
    // points inside the ring's left edge on its middle line, which misses the glyph, and a point
    // is taken as one pixel. Bytes lie in the order blue, green, red, so red is read from p[2].
    const uint8_t* p = bitmap.pixels.data() + (size_t(ring.midY()) * bitmap.width + size_t(ring.minX() + 4)) * 4;
    const auto red = UXCarRedColor();
    EXPECT_NEAR(p[2], red->red() * 255, 8);
    EXPECT_NEAR(p[1], red->green() * 255, 8);
    EXPECT_NEAR(p[0], red->blue() * 255, 8);
    UXReleasePictureCaches();
}

// Every glyph the buttons name ships with the phone app, in every call state, and a glyph the button tints takes
// its colour: a toggled-on Mute's microphone turns extra dark grey over its white disc.
TEST_F(InCallButtonsTest, EveryButtonFindsItsGlyphsAndTintsThem) {
    // Glyphs are looked up in the main bundle, so it has to be in place before the first button is
    // built.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_TEST_CALLWRIGHT_RESOURCES));
    // Eighteen types in four call states with two control states make 144 lookups. A glyph that
    // cannot be found comes back as a placeholder image and not as null, so both are checked.
    for (PHDashloInCallButtonType type = 0; type <= 17; ++type)
        for (int64_t state = 1; state <= 4; ++state) {
            auto b = PHDashloInCallButton::initForButtonType(type, state);
            for (UXControlState shown : {UXControlState::Normal, UXControlState::Selected}) {
                auto image = b->imageForState(shown);
                ASSERT_TRUE(image) << type << " in state " << state;
                EXPECT_FALSE(image->isPlaceholder()) << image->placeholderName();
            }
        }

    auto window = UXWindow::initWithFrame({0, 0, 75, 75});
    window->setBackgroundColor(UXColor::blackColor());
    auto mute = PHDashloInCallButton::initForButtonType(PHDashloInCallButtonTypeMute, 2);
    window->addSubview(mute);
    window->layoutIfNeeded();
    mute->layoutIfNeeded();
    // Inside the microphone's capsule, a little above the middle of the glyph.
    const GRRect glyph = mute->imageView()->convertRectToView(mute->imageView()->bounds(), window.get());
    auto sample = [&] {
        auto picture = UXViewPictureImage(*window);
        EXPECT_TRUE(picture && picture->bitmap());
        const auto& bitmap = *picture->bitmap();
        // The row is 8 points below the glyph's top and the column is its middle. The final + 1
        // picks the green byte, which is enough to tell white from dark grey.
        return int(bitmap.pixels[(size_t(glyph.minY() + 8) * bitmap.width + size_t(glyph.midX())) * 4 + 1]);
    };
    EXPECT_GT(sample(), 240) << "white on the dark row";
    mute->setToggledOn(true);
    EXPECT_NEAR(sample(), UXCarExtraDarkGrayColor()->green() * 255, 8) << "dark on the white disc";
    // Turning the button off must bring the white tint back, which shows that the glyph is
    // coloured anew for each state and not changed for good. The sample has to be taken again,
    // since a picture shows the window as it was when painted.
    mute->setToggledOn(false);
    EXPECT_GT(sample(), 240);
    UXReleasePictureCaches();
}
