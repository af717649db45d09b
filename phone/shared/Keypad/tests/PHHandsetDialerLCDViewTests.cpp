/*
 * Exercises the number display of the handset keypad by itself, with a recording delegate in place
 * of the dialer view. Text goes in through setTextNeedsFormat and the keypad's insert and delete
 * calls, and a separate setNameNumberLabel call then settles what is shown beneath it: the add
 * button, a name or nothing. Results are read from the views, from recorded animations and drawing
 * operations, and from what the delegate was told. The pasteboard and the edit menu are shared
 * objects, so the menu test sets the contents it needs before each step.
 */
#include <gtest/gtest.h>

#include "phone/shared/Keypad/PHHandsetDialerLCDView.h"
#include "phone/shared/PHUIConfiguration.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXMenuController.h"

namespace {

// Keeps each callback's argument in order, so a test can check how often the display spoke as well
// as its last word. A repeated alpha would show up as an extra entry.
struct RecordingDelegate : DialerLCDFieldDelegate {
    std::vector<std::string> pasted;
    std::vector<double> deleteAlphas;
    void dialerFieldStringWasPasted(PHHandsetDialerLCDView&, const std::string& s) override { pasted.push_back(s); }
    void setDeleteButtonAlpha(double alpha) override { deleteAlphas.push_back(alpha); }
};

// Makes a type 0 display of 340 by 64 points with its delegate set. It is in no window until a
// test adds it to one.
class NumberDisplayTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        WXTelephonyTesting::setNetworkCountryCode("us");
        display_ = PHHandsetDialerLCDView::initWithFrameForDialerType(GRRect(0, 0, 340, 64), 0);
        delegate_ = std::make_shared<RecordingDelegate>();
        display_->setDelegate(delegate_);
        // Making the display and setting its delegate may animate, so the records are emptied and
        // each test counts just its own.
        UXAnimationTesting::clearRecords();
    }
    std::shared_ptr<PHHandsetDialerLCDView> display_;
    std::shared_ptr<RecordingDelegate> delegate_;
};

TEST_F(NumberDisplayTest, TextDropsDirectionMarksAndKeypadInsertsFollowThePauseRule) {
    // U+202A and U+202C are invisible direction marks around "12". They must not reach text(), or
    // they would be copied and dialled with the number.
    display_->setTextNeedsFormat("\u202A12\u202C", true);
    EXPECT_EQ(display_->text(), "12");

    // Not editing: a pause replacing the character just typed is refused
    // only when the number begins with a star or hash code.
    struct Case {
        std::string start, insert;
        bool deleting;
        std::string digits;
    };
    // Start text, inserted text, whether it replaces the last character, and the expected result.
    // "123*" with a replacing "," becomes "123,", but "#12" with ";" stays "#12", since a code
    // that begins with a star or hash must not take a pause that way.
    const std::vector<Case> cases = {
        {"*", ",", true, "*"},         {"#12", ";", true, "#12"}, {"123*", ",", true, "123,"},
        {"12", "3", false, "123"},     {"", "5", false, "5"},
    };
    for (const auto& c : cases) {
        display_->setTextNeedsFormat(c.start, true);
        display_->insertStringAtCurrentPosition(c.insert, c.deleting);
        // Formatting is stripped before comparing, so the cases test which characters are kept and
        // not how they are grouped.
        EXPECT_EQ(_PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(display_->text()).value_or(""), c.digits)
            << c.start << " + " << c.insert;
    }
    display_->setTextNeedsFormat("4155551234", true);
    display_->deleteCharacter();
    // The expectation removes the end of the formatted text with the platform's own function, so
    // deleting has to work on "(415) 555-1234" as shown and not on the bare digits.
    EXPECT_EQ(display_->text(), UXFormattedPhoneStringByRemovingFromEnd("(415) 555-1234"));
}

TEST_F(NumberDisplayTest, TheFirstDigitFadesInDeleteAndAddNumberAndTheLastDeleteHidesAll) {
    auto& button = *display_->addContactButton();
    auto& label = *display_->contactLabel();
    display_->setTextNeedsFormat("5", true);
    // The label call follows the text even with no name to show: it is the step after which the
    // add button and the delete key are expected to have appeared.
    display_->setNameNumberLabel(std::nullopt, std::nullopt);
    EXPECT_EQ(button.alpha(), 1);
    EXPECT_EQ(label.alpha(), 0);
    auto fades = UXAnimationTesting::recordsChanging(button, "alpha");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_DOUBLE_EQ(fades[0].duration, 0.3);
    EXPECT_EQ(delegate_->deleteAlphas, std::vector<double>{1});

    // A name arriving cross-fades: the button out, then the name in, 0.15 s each.
    UXAnimationTesting::clearRecords();
    display_->setNameNumberLabel(std::string("Ann"), std::string("mobile"));
    // Read before any time has passed: the name's fade is queued behind the button's, so the two
    // are not visible on top of each other.
    EXPECT_EQ(label.alpha(), 0) << "the name comes in after the button has gone";
    runUntilIdle();
    EXPECT_EQ(button.alpha(), 0);
    EXPECT_EQ(label.alpha(), 1);
    for (const auto& record : UXAnimationTesting::records()) EXPECT_DOUBLE_EQ(record.duration, 0.15);
    EXPECT_EQ(label.attributedText()->string(), "Ann mobile");
    EXPECT_EQ(delegate_->deleteAlphas, std::vector<double>{1}) << "still visible: the delete key is not told again";

    display_->setTextNeedsFormat("", true);
    display_->setNameNumberLabel(std::nullopt, std::nullopt);
    EXPECT_EQ(button.alpha(), 0);
    EXPECT_EQ(label.alpha(), 0);
    // One entry for appearing and one for disappearing. The name change between them added
    // nothing, because the number was not empty at either end of it.
    EXPECT_EQ(delegate_->deleteAlphas, (std::vector<double>{1, 0}));
    EXPECT_FALSE(display_->deleteButtonVisible());
}

TEST_F(NumberDisplayTest, AFirstTapOnAnEmptyDisplayOpensTheMenuWithCopyRefused) {
    auto window = UXWindow::initWithFrame(GRRect(0, 0, 340, 640));
    window->addSubview(display_);
    EXPECT_FALSE(display_->numberTextField()->becomeFirstResponder()) << "an empty display never shows a cursor";
    display_->handleTapGesture();
    auto menu = UXMenuController::sharedMenuController();
    EXPECT_TRUE(menu->isMenuVisible());
    // The menu points at a strip 14 points high in the middle of the display: (64 - 14) / 2 = 25.
    EXPECT_EQ(menu->targetRect(), GRRect(0, 25, 340, 14));
    EXPECT_FALSE(display_->canPerformActionWithSender("copy:", nullptr));

    // Hidden from elsewhere, the display follows; the next tap opens it again.
    menu->setMenuVisibleAnimated(false, false);
    display_->handleTapGesture();
    EXPECT_TRUE(menu->isMenuVisible());

    // The menu's items reach the display.
    UXPasteboard::generalPasteboard()->setString("555");
    EXPECT_EQ(menu->menuItems(), std::vector<std::string>{"paste:"});
    EXPECT_TRUE(menu->performMenuItem("paste:"));
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_EQ(delegate_->pasted, std::vector<std::string>{"555"});
    UXPasteboard::generalPasteboard()->setString(std::nullopt);
    display_->paste();
    EXPECT_EQ(delegate_->pasted.size(), 1u) << "an empty pasteboard does nothing";

    // Begins with a direction mark, so the copy below also shows that the pasteboard gets the
    // plain "12".
    display_->setTextNeedsFormat("\u202A12", true);
    display_->handleTapGesture();
    EXPECT_TRUE(menu->performMenuItem("copy:"));
    EXPECT_EQ(UXPasteboard::generalPasteboard()->string(), "12");
}

TEST_F(NumberDisplayTest, IntrinsicSizeFollowsInCallModeAndTheSameValueRebuildsNothing) {
    const GRSize handset = display_->intrinsicContentSize();
    EXPECT_EQ(handset.width, 340);
    EXPECT_EQ(handset.height, PHUIConfiguration::handsetDialerSize() == 1 ? 52 : 64);
    // Counts how often the horizontal constraints have been built. Changing the mode must add
    // exactly one, and setting the same mode again must add none.
    const int64_t builds = display_->_horizontalConstraintBuilds();
    display_->setInCallMode(true);
    EXPECT_EQ(display_->intrinsicContentSize().height, PHUIConfiguration::handsetDialerSize() == 1 ? 44 : 49);
    EXPECT_EQ(display_->_horizontalConstraintBuilds(), builds + 1);
    display_->setInCallMode(true);
    EXPECT_EQ(display_->_horizontalConstraintBuilds(), builds + 1);
    EXPECT_FALSE(display_->numberLabelHorizontalConstraints().empty());
}

TEST_F(NumberDisplayTest, ALongNumberShrinksToTheDisplaysWidthNotBelowTwentyFivePoints) {
    // The font is fitted to the field's width, which is zero before layout; the assertion stops
    // the test early in that case.
    display_->layoutIfNeeded();
    const auto& field = display_->numberTextField();
    ASSERT_GT(field->bounds().width(), 0);
    // A number that fits keeps the 36-point font; a longer one shrinks to fit the 340 points; one that would need
    // less than 25 points stays at 25 (and ends in an ellipsis).
    struct Case {
        std::string digits;
        double low, high;
    };
    const UXFontFeature caseSensitive{UXFontFeatureTypeCaseSensitiveLayout, UXFontFeatureSelectorCaseSensitiveLayoutOn};
    // The bounds are inclusive, so the middle case uses 25.01 and 35.99 to demand a size strictly
    // between the limits. The 7 digits must stay at 36, the 20 must shrink, and the 30 must stop
    // at 25.
    for (const auto& c : {Case{"5551234", 36, 36}, Case{"41555512341234567890", 25.01, 35.99},
                        Case{"415555123412345678901234567890", 25, 25}}) {
        display_->setTextNeedsFormat(c.digits, true);
        // The size used for drawing after fitting, as opposed to the font set on the field.
        const double drawn = field->_drawnFont()->pointSize();
        EXPECT_GE(drawn, c.low) << c.digits;
        EXPECT_LE(drawn, c.high) << c.digits;
        // Drawn in the case-sensitive number font, and what does not fit is cut at the head.
        UXGraphicsContext context(field->bounds().size, false, 1);
        // Draws into an off-screen context that records its operations; the last one carries the
        // number's text and attributes. Cutting at the head keeps the digits typed last in view.
        field->_drawAppearanceInContext(context);
        ASSERT_FALSE(context.operations().empty());
        auto attributes = context.operations().back().text->attributesAtIndex(0);
        ASSERT_TRUE(attributes.paragraphStyle);
        EXPECT_EQ(attributes.paragraphStyle->lineBreakMode, UXLineBreakMode::ByTruncatingHead) << c.digits;
        EXPECT_EQ(attributes.font->features(), std::vector<UXFontFeature>{caseSensitive}) << c.digits;
    }
    // Changing the mode must not lose the minimum size or the case-sensitive feature, so both are
    // checked again after the switch.
    display_->setInCallMode(true);
    EXPECT_EQ(field->minimumFontSize(), 25) << "in call too";
    EXPECT_EQ(field->font()->features(), std::vector<UXFontFeature>{caseSensitive}) << "in call too";
}

}  // namespace

namespace {

struct TappedLines : DialerLCDFieldDelegate {
    std::vector<std::string> titles;
    void dialerFieldSenderIdentityWasTapped(PHHandsetDialerLCDView&, const std::string& title) override {
        titles.push_back(title);
    }
};

TEST_F(NumberDisplayTest, TheLinePillIsAddedUpdatedTappedAndRemoved) {
    auto lines = std::make_shared<TappedLines>();
    display_->setDelegate(lines);
    // One identity object is used throughout and renamed in place. The second setSenderIdentity
    // call gets the same pointer, so the display has to read the names again and not skip a line
    // it already has.
    auto line = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::UUID(), KQUUID::UUID());
    line->setLocalizedName("Work");
    line->setLocalizedShortName("W");
    display_->setSenderIdentity(line);
    auto pill = display_->pillView();
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->superview(), display_);
    line->setLocalizedName("Home");
    line->setLocalizedShortName("H");
    display_->setSenderIdentity(line);
    EXPECT_EQ(display_->pillView(), pill) << "made once, then updated";
    EXPECT_EQ(pill->badgeText(), "H");
    pill->_tap();
    // The tap reports the full name while the badge shows the short one, "H". "Home" and not
    // "Work" shows that the title follows the update.
    EXPECT_EQ(lines->titles, std::vector<std::string>{"Home"});
    display_->setSenderIdentity(nullptr);
    EXPECT_FALSE(display_->pillView());
    // The local pointer keeps the pill alive after the display has let go of it, so its removal
    // from the view tree can be checked too.
    EXPECT_FALSE(pill->superview());
}

}  // namespace
