/*
 * Builds the handset dialer view for several screen sizes and checks its subviews, layout
 * constants, key faces and event forwarding. Screen, calls and main bundle are global state that
 * the view's layout and keys depend on, so a test that needs a particular setting makes it before
 * calling initWithFrame. The expected numbers are then compared with the constraints and buttons
 * the view exposes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "phone/shared/Keypad/PHHandsetDialerView.h"
#include "phone/shared/PHUIConfiguration.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Keeps the pasted strings in order of arrival, so a test sees both which events came through and
// how many.
struct RecordingDialerDelegate : DialerViewDelegate {
    std::vector<std::string> pasted;
    void dialerViewStringWasPasted(PHAbstractDialerView&, const std::string& s) override { pasted.push_back(s); }
};

class DialerViewTest : public PhoneTest {
protected:
    // Resets the screen size held by PHUIConfiguration together with the main screen, so a case in
    // a loop does not inherit the size of the one before it. Call it before creating the view to
    // be measured.
    void screen(GRSize portrait, double scale) {
        PHUIConfiguration::_resetScreenSize();
        UXScreenTesting::configureMainScreen(portrait, scale);
    }
    // Lists the key characters in button order, so comparing the vectors checks the arrangement as
    // well as the set of keys.
    std::vector<int64_t> characters(const PHHandsetDialerView& view) const {
        std::vector<int64_t> out;
        for (const auto& button : view.numberPad()->buttons()) out.push_back(button->character());
        return out;
    }
};

TEST_F(DialerViewTest, BuildsPadDisplayCallAndHiddenDeleteKeyInOrder) {
    screen({375, 667}, 2);
    auto view = PHHandsetDialerView::initWithFrame(GRRect(5, 5, 10, 10));
    EXPECT_EQ(view->frame(), UXScreen::mainScreen()->bounds()) << "the given frame is ignored";
    const auto& subviews = view->subviews();
    // The count is asserted first because the indexing below would read past the end of a shorter
    // list.
    ASSERT_EQ(subviews.size(), 4u);
    EXPECT_EQ(subviews[0], view->phonePadView());
    EXPECT_EQ(subviews[1], view->lcdViewAsView());
    EXPECT_EQ(subviews[2], view->callButton());
    EXPECT_EQ(subviews[3], view->deleteButton());
    EXPECT_EQ(view->addContactButton(), view->handsetLCDView()->addContactButton());
    EXPECT_EQ(characters(*view), KJDialerNumberPad::dialerNumberPadFullCharacters());
    EXPECT_EQ(view->deleteButton()->alpha(), 0);
    EXPECT_FALSE(view->deleteButtonXView()->isUserInteractionEnabled());

    // The delete key's centre: a sixth of the pad in from its trailing edge, and 2 points more.
    const double padWidth = view->numberPad()->intrinsicContentSize().width;
    // Without this flag the loop would pass silently if no constraint matched the delete key's
    // centre.
    bool found = false;
    for (const auto& c : view->_layoutConstraints())
        if (c->firstAnchor().item() == view->deleteButton() && c->firstAnchor().attribute() == UXLayoutAttribute::CenterX) {
            EXPECT_EQ(c->secondAnchor()->attribute(), UXLayoutAttribute::Trailing);
            // In a pad of three equal columns, the middle of the last column lies a sixth of the
            // width from the trailing edge. A width of 270 would give -45 - 2 = -47, negative
            // because the key sits inside that edge.
            EXPECT_DOUBLE_EQ(c->constant(), padWidth / -6 - 2);
            found = true;
        }
    EXPECT_TRUE(found);

    // The display's typing shows and hides the delete key.
    view->lcdView()->insertStringAtCurrentPosition("5");
    view->lcdView()->setNameNumberLabel(std::nullopt, std::nullopt);
    EXPECT_EQ(view->deleteButton()->alpha(), 1);

    // The cast is unchecked, so it relies on the dialer view creating its delete key as a
    // PHHandsetDialerDeleteButton.
    auto del = std::static_pointer_cast<PHHandsetDialerDeleteButton>(view->deleteButton());
    del->setHighlighted(true);
    EXPECT_DOUBLE_EQ(del->imageView()->alpha(), 0.3);
    del->setHighlighted(false);
    EXPECT_DOUBLE_EQ(del->imageView()->alpha(), 0.1);
}

TEST_F(DialerViewTest, ForwardsOnlyItsOwnDisplaysEvents) {
    auto view = PHHandsetDialerView::initWithFrame(GRRect());
    auto delegate = std::make_shared<RecordingDialerDelegate>();
    view->setDelegate(delegate);
    // The stranger is the same kind of display as the view's own, so only its identity sets it
    // apart. Its "1" must be dropped while "2" reaches the delegate.
    auto stranger = PHHandsetDialerLCDView::initWithFrameForDialerType(GRRect(), 0);
    view->dialerFieldStringWasPasted(*stranger, "1");
    view->dialerFieldStringWasPasted(*view->handsetLCDView(), "2");
    EXPECT_EQ(delegate->pasted, std::vector<std::string>{"2"});
}

TEST_F(DialerViewTest, SpacingFollowsTheSizeClassAndInCallMode) {
    struct Case {
        GRSize portrait;
        double scale;
        bool inCall;
        double padTop, callGap;
    };
    // The rows for spacing 0 and 5 are written in terms of the key's default padding and follow
    // any change to it. The other rows are fixed numbers.
    const double vp = KJNumberPadLightStyleButton::kDefaultVerticalPadding;
    const std::vector<Case> cases = {
        {{320, 568}, 2, false, 17 - vp, vp},     // spacing 0
        {{768, 1024}, 1, false, 84, 7},          // spacing 1
        {{768, 1024}, 1, true, 69, 5.5},         // spacing 1 in call
        {{375, 667}, 2, false, 141, 8.5},        // spacing 2
        {{375, 812}, 3, false, 81 - vp, 18 - vp},  // spacing 5
    };
    for (const auto& c : cases) {
        screen(c.portrait, c.scale);
        // A new view is made per case after the screen is set, so no constraint is carried over
        // from another size class.
        auto view = PHHandsetDialerView::initWithFrame(GRRect());
        view->setInCallMode(c.inCall);
        EXPECT_DOUBLE_EQ(view->phonePadViewTopConstraint()->constant(), c.padTop) << c.portrait.height;
        EXPECT_DOUBLE_EQ(view->callButtonKeypadOffsetConstraint()->constant(), c.callGap) << c.portrait.height;
    }
}

TEST_F(DialerViewTest, AnInCallSwitchReplacesEveryKeyOnceAndTheSameValueNothing) {
    screen({320, 568}, 2);
    // The active call exists before the switch to in-call mode, because the padding expected below
    // is the one for a voice call.
    WXTelephonyTesting::addCall("+14155551234", true, false, WXCallStatus::Active);
    auto view = PHHandsetDialerView::initWithFrame(GRRect());
    // This is a copy, not a reference, so it still holds the old keys after the pad has replaced
    // its own.
    const auto before = view->numberPad()->buttons();
    view->setInCallMode(true);
    const auto after = view->numberPad()->buttons();
    ASSERT_EQ(after.size(), 12u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NE(after[i], before[i]);
        EXPECT_DOUBLE_EQ(after[i]->verticalPadding(), 3.5) << "a voice call on the smallest spacing";
    }
    // This is the 17 points of the smallest spacing less the in-call key padding: 17 - 3.5 = 13.5.
    EXPECT_DOUBLE_EQ(view->phonePadViewTopConstraint()->constant(), 13.5);
    EXPECT_TRUE(view->lcdView()->inCallMode());
    view->setInCallMode(true);
    // Comparing the buttons themselves shows that the second call kept the same objects, not
    // merely equal ones.
    EXPECT_EQ(view->numberPad()->buttons(), after) << "the same value replaces nothing";
}

TEST_F(DialerViewTest, EachKeyShowsItsDigitLargeWithItsLettersUnderIt) {
    screen({375, 667}, 2);
    auto view = PHHandsetDialerView::initWithFrame(GRRect());
    const auto& buttons = view->numberPad()->buttons();
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"1", ""}, {"2", "ABC"}, {"3", "DEF"}, {"4", "GHI"}, {"5", "JKL"}, {"6", "MNO"},
        {"7", "PQRS"}, {"8", "TUV"}, {"9", "WXYZ"}, {"*", ""}, {"0", "+"}, {"#", ""}};
    ASSERT_EQ(buttons.size(), keys.size());
    // Frames are read below, so layout must have run. All keys are laid out first because each one
    // is compared with the second key's title.
    for (const auto& key : buttons) key->layoutIfNeeded();
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& key = buttons[i];
        const auto title = key->titleLabel();
        EXPECT_EQ(title->text(), keys[i].first);
        EXPECT_GE(title->font()->pointSize(), 30) << keys[i].first << ": the digit fills the key";
        const GRRect disc = key->bounds();
        EXPECT_NEAR(title->frame().midX(), disc.midX(), 0.5) << keys[i].first;
        EXPECT_LT(title->frame().midY(), disc.midY()) << keys[i].first << ": the digit stands above the letters' line";
        // Title frames are relative to their own key, so one reference serves all four rows. Keys
        // without letters, such as "1" and "#", must keep their digit at the same height as "2".
        EXPECT_EQ(title->frame().minY(), buttons[1]->titleLabel()->frame().minY()) << keys[i].first << ": level with its row";
        const auto letters = key->lettersLabel();
        // A key without letters has no letters label at all, rather than an empty one, which is
        // why the rest of the loop body is skipped for it.
        ASSERT_EQ(letters != nullptr, !keys[i].second.empty()) << keys[i].first;
        if (!letters) continue;
        EXPECT_EQ(letters->text(), keys[i].second);
        EXPECT_LT(letters->font()->pointSize(), title->font()->pointSize() / 2) << keys[i].first;
        EXPECT_GE(letters->frame().minY(), title->frame().maxY()) << keys[i].first << ": the letters under the digit";
        // The letters must end at least 10 points above the bottom of the key's bounds, where a
        // round key is already narrowing.
        EXPECT_LE(letters->frame().maxY(), disc.maxY() - 10) << keys[i].first << ": inside the disc";
        EXPECT_NEAR(letters->frame().midX(), disc.midX(), 0.5) << keys[i].first;
    }
}

TEST_F(DialerViewTest, TheVideoCallingAppShowsDigitsOnly) {
    const std::string folder = root() + "/Applications/Ocutel.app";
    std::filesystem::create_directories(folder);
    // The stream is a temporary that is destroyed at the end of this statement, so the manifest is
    // flushed and closed before the bundle is opened from the folder.
    std::ofstream(folder + "/" + KQBundleManifestName)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>KQBundleIdentifier</key><string>com.orvane.ocutel</string></dict></plist>\n";
    // The main bundle is replaced before the view is built, since the view's choice of keys
    // depends on the app it runs in.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(folder));
    auto view = PHHandsetDialerView::initWithFrame(GRRect());
    EXPECT_EQ(characters(*view), KJDialerNumberPad::dialerNumberPadNumericCharacters());
}

}  // namespace
