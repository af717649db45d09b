/*
 * Drives the car screen's dialer and in-call keypad and checks what they show, dial and ask of the
 * focus engine. Input arrives by three routes: car buttons posted as notifications, presses sent
 * to a view or controller, and direct calls on the display or the dialer controller. Results are
 * read back from the display's text and from journals the testing helpers keep, such as opened
 * URLs, tones and presses that reached the window. Those helpers are static, so their state
 * outlives a single object and the fixture resets some of it before each test. A car with limits,
 * or a missing provider, is set up before the screen is shown, and pending work is run before
 * results are checked.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>

#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"
#include "phone/carscreen/PHDashloInCallKeypadViewController.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/log/KQLogTesting.h"
#include "platform/media/MDExternalDevice.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/ui/UXFocusEngine.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Records the text at each change by reading it back from the field, so the size of the list is
// the number of notifications and each entry is what the display held at that moment.
struct TextChanges : DialerLCDFieldDelegate {
    void dialerLCDFieldTextDidChange(DialerLCDFieldProtocol& field) override { seen.push_back(field.text()); }
    std::vector<std::string> seen;
};

// Shared ground for the tests: it owns the window that keeps a screen visible, and turns a car
// button into the notification the screens listen for.
class CarKeypadTest : public PhoneTest {
protected:
    // The base set-up runs first, then the press and focus journals are emptied, because the tests
    // compare exact counts and a leftover arrival from an earlier test would spoil them.
    void SetUp() override {
        PhoneTest::SetUp();
        WXTelephonyTesting::setNetworkCountryCode("us");
        UXPressTesting::reset();
        UXFocusEngineTesting::reset();
    }
    // The fixture lets go of its window before the base tears down, so a screen held by nothing
    // else is gone before the environment it was using.
    void TearDown() override {
        window_ = nullptr;
        PhoneTest::TearDown();
    }
    // The dialer as the menu makes it, on screen.
    std::shared_ptr<PHDashloDialerViewController> shownDialer() {
        // Creating the controller through its registered class name also proves that the name
        // resolves; the cast gives null if the class is of another kind.
        auto made = kq::as<PHDashloDialerViewController>(KQClass::named("PHDashloDialerViewController")->create());
        show(made);
        return made;
    }
    // The window is stored in the fixture because a local one would be released on return, taking
    // the screen with it. Running until idle lets work queued by the appearance finish before the
    // test looks.
    void show(const std::shared_ptr<UXViewController>& controller) {
        window_ = UXWindow::initWithFrame({0, 0, 800, 480});
        window_->setRootViewController(controller);
        window_->makeKeyAndVisible();
        runUntilIdle();
    }
    // Posts one press of a car button. The keypad value is added only when there is one, so a
    // button such as delete sends a dictionary holding just its name.
    void button(const char* name, const std::string& value = "") {
        KQDictionary info{{KQValue(kPHDashloHardwareControlButtonNameKey), KQValue(name)}};
        if (!value.empty()) info.set(KQValue(kPHDashloHardwareControlKeypadValueKey), KQValue(value));
        KQNotificationCenter::defaultCenter().postNotificationName(PHDashloHardwareControlEventNotification, nullptr, info);
        runUntilIdle();
    }
    // Reads the display through the controller's dialer view, so the same helper serves both the
    // dialer and the in-call keypad.
    static std::string shown(const std::shared_ptr<PHDashloGenericDialerViewController>& screen) {
        return screen->dialerController()->dialerView()->lcdView()->text();
    }
    std::shared_ptr<UXWindow> window_;
};

// The number display.

TEST_F(CarKeypadTest, TheCarDisplayKeepsALoneStarOrHashAndFormatsOnlyAppendedText) {
    struct Case {
        std::string start;
        std::string insert;
        bool replacing;
        std::string expected;
    };
    // Each row starts with an unformatted text and inserts one string, replacing the last
    // character or appending. With "5" and a replacing ",", the 5 goes and "," is left; with "55"
    // and an appended ",", the result is whatever the formatter makes of "55,".
    const std::vector<Case> cases{
        {"*", ",", true, "*"},   // a long press on "*" keeps it
        {"#", ";", true, "#"},   // and on "#"
        {"*", ";", true, ";"},   // only the key's own character is refused
        {"5", ",", true, ","},
        {"55", ",", false, PHFormatDialedNumber("55,")},
        {"", "7", false, "7"},
    };
    for (const auto& c : cases) {
        auto lcd = PHDashloDialerLCDView::initWithFrame({});
        lcd->setTextNeedsFormat(c.start, false);
        lcd->insertStringAtCurrentPosition(c.insert, c.replacing);
        EXPECT_EQ(lcd->text(), c.expected) << c.start << " + " << c.insert;
    }

    // A replacement stays unformatted until the next key formats the whole number again.
    auto lcd = PHDashloDialerLCDView::initWithFrame({});
    auto changes = std::make_shared<TextChanges>();
    lcd->setDelegate(changes);
    // The digits go in one at a time, as from keys, so the number is formatted again after each
    // one and the delegate is told seven times.
    for (char k : std::string("5551234")) lcd->insertStringAtCurrentPosition(std::string(1, k));
    const std::string formatted = lcd->text();
    ASSERT_EQ(formatted, PHFormatDialedNumber("5551234"));
    lcd->insertStringAtCurrentPosition("9", true);
    // A replacement swaps the last character of the formatted text and leaves the punctuation
    // before it as it stood: the 4 becomes a 9, and the digits read 5551239.
    EXPECT_EQ(lcd->text(), formatted.substr(0, formatted.size() - 1) + "9");
    lcd->insertStringAtCurrentPosition("0");
    EXPECT_EQ(lcd->text(), PHFormatDialedNumber(formatted.substr(0, formatted.size() - 1) + "90"));
    // Seven typed digits, one replacement and the appended 0 make nine notifications; the deletion
    // below makes the tenth.
    EXPECT_EQ(changes->seen.size(), 9u) << "every change is told";

    lcd->deleteCharacter();
    std::string digits;
    // Punctuation may move when the number gets shorter, so only the digits are compared: 55512390
    // loses its 0 and leaves 5551239.
    for (char ch : lcd->text())
        if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
    EXPECT_EQ(digits, "5551239") << "the last digit goes, whatever formatting stood after it";
    EXPECT_EQ(changes->seen.size(), 10u);

    // Direction marks at the ends are not part of the number.
    lcd->mainNumberLabel()->setText(std::string("\u202A555\u202C"));
    // The marks are written straight into the label, past the insertion code, so it is the reading
    // of the text that must strip them. The two samples use different marks at the start and at
    // the end.
    EXPECT_EQ(lcd->text(), "555");
    lcd->mainNumberLabel()->setText(std::string("\u202D1\u202B"));
    EXPECT_EQ(lcd->text(), "1");
}

// The shrinking and cutting are the label's own work, so the test reads the settings that govern
// them: text may scale down to 0.7 of its size, and beyond that truncation at the head drops the
// first digits and keeps the latest ones in sight.
TEST_F(CarKeypadTest, ALongNumberShrinksToSeventyPercentThenLosesItsFirstDigits) {
    auto lcd = PHDashloDialerLCDView::initWithFrame({});
    const auto& label = lcd->mainNumberLabel();
    EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
    EXPECT_DOUBLE_EQ(label->minimumScaleFactor(), 0.7);
    EXPECT_EQ(label->lineBreakMode(), UXLineBreakMode::ByTruncatingHead);
    EXPECT_DOUBLE_EQ(lcd->intrinsicContentSize().width, 150);
    EXPECT_FALSE(lcd->inCallMode());
    EXPECT_FALSE(lcd->name());
}

// The dialer view.

TEST_F(CarKeypadTest, TheDialerViewHasItsKeysInOneFocusSequenceAndTheTableOfConstraints) {
    auto view = PHDashloDialerView::initWithFrame({10, 10, 10, 10});
    // The frame passed in is not kept: 10 by 10 at (10, 10) comes out as 360 by 180 at the origin.
    EXPECT_EQ(view->frame(), GRRect(0, 0, 360, 180));
    EXPECT_FALSE(view->addContactButton());
    ASSERT_TRUE(view->pad() && view->dashloLCDView() && view->callButton() && view->deleteButton());
    EXPECT_EQ(view->pad()->dialerType(), 1);
    EXPECT_EQ(view->pad()->focusSpeedBumpEdges(), PHStaticDialerPad::kAllEdges);
    EXPECT_EQ(view->containerView()->subviews(),
              (std::vector<std::shared_ptr<UXView>>{view->lcdViewAsView(), view->pad(), view->callButton(),
                                                    view->deleteButton()}));

    // The focus order is one line that does not loop: twelve pad keys with indexes 0 to 11, then
    // the call button at position 12 and the delete button at 13. A change in the order here
    // changes where a turn of the car's knob leads.
    auto sequences = view->_linearFocusMovementSequences();
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_FALSE(sequences[0]->isLooping());
    const auto& items = sequences[0]->items();
    ASSERT_EQ(items.size(), 14u);
    for (int64_t i = 0; i < 12; ++i) {
        auto key = std::dynamic_pointer_cast<YPKeyView>(items[static_cast<size_t>(i)]);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->keyIndex(), i);
        EXPECT_FALSE(key->pointInsideWithEvent({1, 1}, nullptr)) << "touches fall through to the pad";
    }
    EXPECT_EQ(items[12], view->callButton());
    EXPECT_EQ(items[13], view->deleteButton());
    // Asking for the sequences again must give the same key objects, since the vectors compare
    // pointers; new keys at each request would leave the focused one out of the sequence.
    EXPECT_EQ(view->_linearFocusMovementSequences()[0]->items(), items) << "the pad's keys are made once";

    // The parts of a constraint that the table pins down. The second item is not among them; the
    // one row where its absence matters is checked after the loop.
    struct Row {
        UXLayoutAttribute first;
        UXLayoutRelation relation;
        double constant;
        float priority;
    };
    using A = UXLayoutAttribute;
    using R = UXLayoutRelation;
    // Rows are matched by position, so adding or moving a constraint in the view means changing
    // the table at the same place. Two rows have priority 750 instead of 1000, the 196 height and
    // the top offset of 56, so these give way when a required constraint conflicts with them.
    const std::vector<Row> table{
        {A::Width, R::LessThanOrEqual, 0, 1000},    {A::Height, R::LessThanOrEqual, 0, 1000},
        {A::CenterY, R::Equal, 0, 1000},            {A::CenterX, R::Equal, 0, 1000},
        {A::Width, R::LessThanOrEqual, 356, 1000},  {A::Height, R::Equal, 196, 750},
        {A::Left, R::Equal, 12, 1000},              {A::CenterY, R::Equal, 0, 1000},
        {A::Left, R::Equal, 23, 1000},              {A::LastBaseline, R::Equal, 79.5, 1000},
        {A::Right, R::Equal, -12, 1000},            {A::Left, R::GreaterThanOrEqual, 2, 1000},
        {A::Right, R::Equal, -12, 1000},            {A::CenterY, R::Equal, 0, 1000},
        {A::Height, R::Equal, 52, 1000},            {A::Width, R::Equal, 0, 1000},
        {A::Top, R::Equal, 56, 750},                {A::Bottom, R::LessThanOrEqual, -8, 1000},
        {A::CenterX, R::Equal, 7, 1000},
    };
    const auto& constraints = view->_layoutConstraints();
    // The sizes must agree before the loop, because it indexes the view's constraints by the
    // table's length.
    ASSERT_EQ(constraints.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        // Failure messages count rows from 1, so "row 5" is the constraint at index 4.
        EXPECT_EQ(constraints[i]->firstAnchor().attribute(), table[i].first) << "row " << i + 1;
        EXPECT_EQ(constraints[i]->relation(), table[i].relation) << "row " << i + 1;
        EXPECT_DOUBLE_EQ(constraints[i]->constant(), table[i].constant) << "row " << i + 1;
        EXPECT_EQ(constraints[i]->priority(), table[i].priority) << "row " << i + 1;
        EXPECT_TRUE(constraints[i]->isActive());
    }
    EXPECT_EQ(constraints[4]->secondAnchor(), std::nullopt) << "a constant width";
    EXPECT_EQ(view->focusGuides().size(), 2u);

    // On a car screen: the keys beside the 150-point number display, the container as wide as they make it
    // (12 + pad + 23 + 150 + 12), the call button under the display.
    view->setFrame({0, 0, 800, 431});
    // Frames mean nothing until layout has run with the new size, so this comes before any of them
    // is read.
    UXTestDriver::layout(*view);
    const GRRect container = view->containerView()->frame();
    EXPECT_EQ(container.size, GRSize(12 + PHStaticDialerPad::kWidth + 23 + 150 + 12, 196));
    EXPECT_DOUBLE_EQ(view->lcdViewAsView()->frame().width(), 150);
    // These three views are siblings inside the container, so their frames share its coordinates
    // and can be compared directly, and the display's right edge is measured against the
    // container's width rather than its position.
    const GRRect pad = view->pad()->frame(), lcd = view->lcdViewAsView()->frame(), call = view->callButton()->frame();
    EXPECT_EQ(pad.size, GRSize(PHStaticDialerPad::kWidth, PHStaticDialerPad::kHeight));
    EXPECT_DOUBLE_EQ(lcd.minX(), pad.maxX() + 23);
    EXPECT_DOUBLE_EQ(lcd.maxX(), container.width() - 12);
    EXPECT_EQ(call.size, GRSize(52, 52)) << "the circle it draws";
    EXPECT_DOUBLE_EQ(call.midX(), lcd.midX() + 7) << "under the number display";
}

// What the call button paints, read from a picture of it on black: a green circle; focused, a smaller one
// inside a teal ring, black between them; pressed, a darker green.
TEST_F(CarKeypadTest, TheCallButtonPaintsFocusAsATealRingAndPressAsDarkerGreen) {
    // The button is tested alone in a small window, without a dialer, so that nothing else paints
    // over the sampled pixels.
    auto call = PHDashloDialerCircleButton::init();
    auto window = UXWindow::initWithFrame({0, 0, 60, 60});
    window->setBackgroundColor(UXColor::blackColor());
    // A margin of 4 points surrounds the 52-point button in the 60-point window; the same 4 is
    // added to both coordinates when a pixel is looked up.
    call->setFrame({4, 4, 52, 52});
    window->addSubview(call);
    using RGB = std::array<int, 3>;
    // Turns colour components from the 0 to 1 range into rounded 0 to 255 values, the scale of the
    // bitmap's bytes.
    const auto rgb = [](const UXColorRef& color) {
        return RGB{int(std::lround(color->red() * 255)), int(std::lround(color->green() * 255)), int(std::lround(color->blue() * 255))};
    };
    const RGB green = rgb(UXColor::systemGreenColor()), teal = rgb(UXCarTealColor()), black{0, 0, 0};
    // Down the button's middle column (x 26 of its 52): y 1 is on the ring (radius 23 to 26 around the
    // middle), 3 and 4 between the ring and the focused circle (radius 21), 8 inside that circle.
    const struct {
        const char* look;
        bool focused, pressed;
        int y;
        RGB expected;
    } cases[] = {
        {"the edge of the whole circle", false, false, 1, green},
        {"inside it", false, false, 8, green},
        {"the focus ring", true, false, 1, teal},
        {"between the ring and the circle", true, false, 3, black},
        {"between the ring and the circle", true, false, 4, black},
        {"the focused circle", true, false, 8, green},
        {"the focus ring while pressed", true, true, 1, teal},
    };
    // Measured to the pixel's centre, a sample lies about 25.5 minus y from the middle: 24.5 for y
    // 1, 22.5 for 3, 21.5 for 4 and 17.5 for 8. So 1 falls on the ring, 3 and 4 in the gap from 21
    // to 23, and 8 inside the smaller circle.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.look << (c.focused ? ", focused" : "") << (c.pressed ? ", pressed" : "") << " at y " << c.y);
        // Focus is simulated by handing the button an update whose next view is either the button
        // itself or an unrelated view. The button shows its focus as the selected state.
        call->didUpdateFocusInContext({nullptr, c.focused ? std::shared_ptr<UXView>(call) : UXView::initWithFrame({})});
        EXPECT_EQ(call->isSelected(), c.focused);
        call->setHighlighted(c.pressed);
        auto picture = UXViewPictureImage(*window);
        ASSERT_TRUE(picture && picture->bitmap());
        const auto& bitmap = *picture->bitmap();
        // Finds the pixel by row, then column, at four bytes each. In a bitmap 60 pixels wide, y 1
        // is row 5 and column 30, so the offset is (5 * 60 + 30) * 4 = 1320.
        const uint8_t* p = bitmap.pixels.data() + (size_t(4 + c.y) * bitmap.width + size_t(4 + 26)) * 4;  // blue, green, red, alpha
        const RGB got{p[2], p[1], p[0]};
        // A channel may differ by up to 8 from the expected value, which leaves room for rounding
        // and blending.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.expected[i], 8) << i;
    }
    // Focus is moved away first, so the sample at y 8 shows the press alone on the full circle,
    // comparable with the plain green above.
    call->didUpdateFocusInContext({nullptr, UXView::initWithFrame({})});
    call->setHighlighted(true);
    const RGB pressed = [&] {
        auto picture = UXViewPictureImage(*window);
        const uint8_t* p = picture->bitmap()->pixels.data() + (size_t(4 + 8) * picture->bitmap()->width + size_t(4 + 26)) * 4;
        return RGB{p[2], p[1], p[0]};
    }();
    // The exact darker shade is left open: the green channel just has to fall by more than 20.
    EXPECT_LT(pressed[1], green[1] - 20) << "pressed, the green is darker";
    UXReleasePictureCaches();
}

// The dialer screen.

TEST_F(CarKeypadTest, CarButtonsTypeDeleteDialAndRedialButDoNothingDuringACall) {
    // The capture starts before the screen exists, so that messages logged from its creation
    // onwards are included.
    KQLogCapture log;
    auto dialer = shownDialer();
    EXPECT_FALSE(dialer->respondsToEventsWhileInCall());
    ASSERT_EQ(dialer->dialerController()->dialerType(), 1);
    ASSERT_TRUE(kq::as<PHDashloDialerView>(dialer->dialerController()->dialerView()));
    EXPECT_EQ(dialer->preferredFocusEnvironments(),
              std::vector<std::shared_ptr<UXResponder>>{dialer->dialerController()->dialerView()->phonePadView()});

    // Eight keys are typed and the delete below takes the final 9 away, leaving 5551234.
    for (const char* key : {"5", "5", "5", "1", "2", "3", "4", "9"})
        button(kPHDashloHardwareControlButtonKeypad, key);
    button(kPHDashloHardwareControlButtonDelete);
    EXPECT_EQ(shown(dialer), PHFormatDialedNumber("5551234"));
    EXPECT_TRUE(WXTelephonyTesting::toneJournal().empty()) << "the car's keys play no tones";
    EXPECT_TRUE(log.contains("PHDashloDialerViewController received hardware control event notification"));

    button(kPHDashloHardwareControlButtonGreenTelephone);
    ASSERT_EQ(UXApplicationTesting::openedURLs().size(), 1u);
    // The opened URL is parsed back into a dial request to show that it is a real one with a
    // handle. The call it leads to is what puts the car's buttons out of action in the next step.
    auto request = WXDialRequest::initWithURL(*KQURL::URLWithString(UXApplicationTesting::openedURLs()[0]));
    ASSERT_TRUE(request && request->handle());
    EXPECT_EQ(WXCallCenter::sharedInstance()->currentCallCount(), 1u);

    // During the call the car's buttons do nothing here.
    const std::string before = shown(dialer);
    // Typing, deleting and dialling are each tried during the call; the text and the number of
    // opened URLs must both stay as they were.
    button(kPHDashloHardwareControlButtonKeypad, "7");
    button(kPHDashloHardwareControlButtonDelete);
    button(kPHDashloHardwareControlButtonWhiteTelephone);
    EXPECT_EQ(shown(dialer), before);
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 1u);

    // After it, an empty display brings back the number and a second press dials it.
    for (const auto& call : WXCallCenter::sharedInstance()->currentCalls()) WXTelephonyTesting::endCall(call, 0);
    // Lets the end of the calls be handled before the buttons are tried again; with a call still
    // counted, they would do nothing.
    runUntilIdle();
    // The display is emptied directly because redial depends on it: with no text, the telephone
    // button restores the last number and opens nothing, so the URL count stays at 1 until the
    // second press makes it 2.
    dialer->dialerController()->dialerView()->lcdView()->setTextNeedsFormat("", false);
    button(kPHDashloHardwareControlButtonWhiteTelephone);
    EXPECT_EQ(shown(dialer), PHFormatDialedNumber("5551234"));
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 1u);
    button(kPHDashloHardwareControlButtonGreenTelephone);
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 2u);
}

TEST_F(CarKeypadTest, WithoutATelephonyProviderNothingIsDialledAndTheErrorIsLogged) {
    KQLogCapture log;
    // The provider list is emptied before the dialer is made, so the screen never sees a usable
    // one.
    WXTelephonyTesting::setProviders({});
    auto dialer = shownDialer();
    button(kPHDashloHardwareControlButtonKeypad, "5");
    button(kPHDashloHardwareControlButtonGreenTelephone);
    auto call = dialer->dialerController()->dialerView()->callButton();
    // The second attempt goes through the on-screen button instead of the car's. A select press
    // counts once it has begun and ended, so with the car button's attempt the error is logged
    // twice.
    UXSendPresses(call, UXPressPhase::Began, {{UXPressType::Select}}, nullptr);
    UXSendPresses(call, UXPressPhase::Ended, {{UXPressType::Select}}, nullptr);
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty());
    EXPECT_EQ(log.count("Could not perform dial request, the telephony call provider is nil."), 2u);
    EXPECT_FALSE(call->isSelected());
}

// The two buttons act at different phases: delete at the start of a select press, call at its end.
// That is why a cancelled press can still hold back a call but could not take back a deletion.
TEST_F(CarKeypadTest, SelectOnTheButtonsHighlightsWhileDownAndDialsOrDeletesOnce) {
    auto dialer = shownDialer();
    auto view = dialer->dialerController()->dialerView();
    button(kPHDashloHardwareControlButtonKeypad, "5");
    button(kPHDashloHardwareControlButtonKeypad, "6");
    const UXPressSet select{{UXPressType::Select}};

    UXSendPresses(view->deleteButton(), UXPressPhase::Began, select, nullptr);
    EXPECT_TRUE(view->deleteButton()->isHighlighted());
    // From "56" the 6 goes as soon as the press begins, and the end of the press must not take the
    // 5 as well.
    EXPECT_EQ(shown(dialer), "5") << "one character at the press";
    UXSendPresses(view->deleteButton(), UXPressPhase::Ended, select, nullptr);
    EXPECT_FALSE(view->deleteButton()->isHighlighted());
    EXPECT_EQ(shown(dialer), "5");

    UXSendPresses(view->callButton(), UXPressPhase::Began, select, nullptr);
    EXPECT_TRUE(view->callButton()->isHighlighted());
    UXSendPresses(view->callButton(), UXPressPhase::Cancelled, select, nullptr);
    EXPECT_FALSE(view->callButton()->isHighlighted());
    runUntilIdle();
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty()) << "a cancelled press dials nothing";
    UXSendPresses(view->callButton(), UXPressPhase::Began, select, nullptr);
    UXSendPresses(view->callButton(), UXPressPhase::Ended, select, nullptr);
    runUntilIdle();
    // A call that goes through leaves the button selected, unlike the failed attempt without a
    // provider.
    EXPECT_TRUE(view->callButton()->isSelected());
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 1u);
    EXPECT_TRUE(UXPressTesting::windowArrivals().empty()) << "the buttons' recognisers take the select presses";
}

TEST_F(CarKeypadTest, ArrowsGoToTheWindowOneAtATimeAndSelectPressesTheFocusedKey) {
    auto dialer = shownDialer();
    auto pad = std::dynamic_pointer_cast<PHStaticDialerPad>(dialer->dialerController()->dialerView()->phonePadView());
    ASSERT_TRUE(pad);
    // Highlighting index 4 puts the pad on its "5" key, the one a select press will type.
    pad->highlightKeyAtIndex(4);
    // The select stands between two arrows, so the controller has to split the set: it keeps the
    // select for the pad and passes the arrows on.
    const UXPressSet mixed{{UXPressType::LeftArrow}, {UXPressType::Select}, {UXPressType::RightArrow}};

    // The digit is typed when the press begins, and the controller stays in its handling state
    // until the press ends or is cancelled.
    UXSendPresses(dialer, UXPressPhase::Began, mixed, nullptr);
    EXPECT_TRUE(dialer->handlingKeypadPress());
    EXPECT_EQ(shown(dialer), "5");
    UXSendPresses(dialer, UXPressPhase::Ended, mixed, nullptr);
    EXPECT_FALSE(dialer->handlingKeypadPress());
    EXPECT_FALSE(pad->isPressingKey());
    auto arrivals = UXPressTesting::windowArrivals();
    ASSERT_EQ(arrivals.size(), 4u) << "two arrows at each phase, and no select";
    for (const auto& arrival : arrivals) {
        // Each arrow arrives in a set of its own, so the four arrivals are left and right for the
        // beginning, then left and right for the end.
        ASSERT_EQ(arrival.presses.size(), 1u);
        EXPECT_NE(arrival.presses[0].type, UXPressType::Select);
        EXPECT_EQ(arrival.window.lock(), window_);
    }
    EXPECT_EQ(arrivals[0].presses[0].type, UXPressType::LeftArrow);
    EXPECT_EQ(arrivals[1].presses[0].type, UXPressType::RightArrow);

    // A cancellation ends the key's press and lets the select through.
    UXPressTesting::reset();
    // The journal was just emptied, and the beginning of the select is still kept for the pad, so
    // the single arrival counted below is the cancelled one.
    UXSendPresses(dialer, UXPressPhase::Began, {{UXPressType::Select}}, nullptr);
    UXSendPresses(dialer, UXPressPhase::Cancelled, {{UXPressType::Select}}, nullptr);
    EXPECT_FALSE(dialer->handlingKeypadPress());
    EXPECT_FALSE(pad->isPressingKey());
    arrivals = UXPressTesting::windowArrivals();
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].presses[0].type, UXPressType::Select);

    // The keypad view swallows left and right itself.
    UXPressTesting::reset();
    // This press is sent to the dialer view rather than to the controller, which forwarded the
    // same arrow above.
    UXSendPresses(dialer->dialerController()->dialerView(), UXPressPhase::Ended, {{UXPressType::LeftArrow}}, nullptr);
    EXPECT_TRUE(UXPressTesting::windowArrivals().empty());
}

TEST_F(CarKeypadTest, ALimitedKeypadIsCoveredAtOnceAfterAppearingAndFreedWhenTheLimitLifts) {
    // The car is connected with its limit already in force, so the banner must come from the
    // appearance itself and not from a later change.
    auto car = MDExternalDeviceTesting::connect(true, {MDExternalDeviceLimitedUIElementSoftPhoneKeypad});
    auto dialer = shownDialer();
    auto banner = dialer->noContentBannerView();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->superview(), dialer->view());
    // Being the last subview puts the banner above the keypad, and its frame fills the whole view.
    // The keypad's own view also stops taking input, since covering it does not by itself keep
    // focus or presses away.
    EXPECT_EQ(dialer->view()->subviews().back(), banner);
    EXPECT_EQ(banner->frame(), dialer->view()->bounds());
    EXPECT_DOUBLE_EQ(banner->alpha(), 0.95);
    EXPECT_EQ(banner->titleString(), std::optional<std::string>(PHDashloLocalizedString("KEYPAD_ACCESS_IS_LIMITED")));
    EXPECT_FALSE(dialer->dialerController()->view()->isUserInteractionEnabled());
    EXPECT_GE(UXFocusEngineTesting::focusUpdateRequests(*dialer), 1);

    // Reporting the same limit again must keep the banner that is there; a second one stacked on
    // top would remain when the limit lifts.
    MDExternalDeviceTesting::setLimitedUI(car, true, {MDExternalDeviceLimitedUIElementSoftPhoneKeypad});
    runUntilIdle();
    EXPECT_EQ(dialer->noContentBannerView(), banner) << "one banner";

    MDExternalDeviceTesting::setLimitedUI(car, false);
    runUntilIdle();
    EXPECT_FALSE(dialer->noContentBannerView());
    // The local pointer still holds the banner after the controller has dropped it, which makes it
    // possible to check that it also left the view.
    EXPECT_FALSE(banner->superview());
    EXPECT_TRUE(dialer->dialerController()->view()->isUserInteractionEnabled());
}

TEST_F(CarKeypadTest, EachHideOfTheDeleteKeyAsksForOneFocusUpdate) {
    auto dialer = shownDialer();
    auto view = dialer->dialerController()->dialerView();
    EXPECT_TRUE(view->deleteButton()->isHidden()) << "empty at the start";
    // Counting starts once the screen is up, so requests made while it appeared do not enter the
    // comparison.
    const int64_t before = UXFocusEngineTesting::focusUpdateRequests(*dialer);
    button(kPHDashloHardwareControlButtonKeypad, "7");
    EXPECT_FALSE(view->deleteButton()->isHidden());
    // Typing 7 shows the key without a request, the first delete empties the display and hides the
    // key with one request, and the second finds it hidden already and adds none.
    button(kPHDashloHardwareControlButtonDelete);
    button(kPHDashloHardwareControlButtonDelete);
    EXPECT_TRUE(view->deleteButton()->isHidden());
    EXPECT_EQ(UXFocusEngineTesting::focusUpdateRequests(*dialer), before + 1);
}

// The in-call keypad.

TEST_F(CarKeypadTest, TheInCallDisplayShowsKeysUnformattedWithoutPauseWaitOrPlus) {
    auto lcd = PHDashloInCallDialerLCDView::initWithFrame({});
    auto changes = std::make_shared<TextChanges>();
    lcd->setDelegate(changes);
    // Trace: "1" shows 1; the comma, semicolon and plus are dropped, whether replacing or not; the
    // replacing "2" appends to give 12; and "#" gives 12#.
    for (auto [s, replacing] : std::vector<std::pair<std::string, bool>>{
             {"1", false}, {",", true}, {";", false}, {"+", true}, {"2", true}, {"#", false}})
        lcd->insertStringAtCurrentPosition(s, replacing);
    EXPECT_EQ(lcd->text(), "12#") << "a replacement appends too";
    lcd->deleteCharacter();
    EXPECT_EQ(lcd->text(), "12");
    // Formatting is asked for here and still not applied, so callers shared with the dialer's
    // display can pass the flag without effect.
    lcd->setTextNeedsFormat("5551234", true);
    EXPECT_EQ(lcd->text(), "5551234");
    EXPECT_TRUE(changes->seen.empty()) << "the display keeps no delegate";
    EXPECT_EQ(lcd->viewForLastBaselineLayout(), lcd->mainNumberLabel());
    EXPECT_FALSE(lcd->mainNumberLabel()->adjustsFontSizeToFitWidth());
}

// Adds the in-call keypad, presented over a plain host controller. The host is kept because its
// presented controller tells whether the keypad was dismissed.
class InCallKeypadTest : public CarKeypadTest {
protected:
    // The host goes on screen before it presents. Calls and car limits that a test needs are added
    // before this runs where the screen must find them on appearing.
    void present() {
        host_ = UXViewController::init();
        show(host_);
        keypad_ = PHDashloInCallKeypadViewController::init();
        host_->presentViewControllerAnimatedCompletion(keypad_, false, {});
        runUntilIdle();
    }
    std::shared_ptr<UXViewController> host_;
    std::shared_ptr<PHDashloInCallKeypadViewController> keypad_;
};

TEST_F(InCallKeypadTest, PadKeysPlayTonesAndTheCarsKeypadOnlyTypes) {
    auto call = WXTelephonyTesting::addCall("+15550001", true, false, WXCallStatus::Active);
    present();
    ASSERT_EQ(keypad_->dialerController()->dialerType(), 2);
    auto view = keypad_->dialerController()->dialerView();
    ASSERT_TRUE(kq::as<PHDashloInCallDialerView>(view));
    EXPECT_FALSE(view->callButton() || view->deleteButton() || view->addContactButton());
    EXPECT_TRUE(keypad_->respondsToEventsWhileInCall());

    // Trace: the pad's "5" is typed and sounded; its "+" neither shows nor sounds; the car's "7"
    // is typed in silence; delete and the green telephone change nothing. The display ends as 57
    // and the tone journal as 5.
    keypad_->dialerController()->phonePadAppendString(*view->phonePadView(), "5");
    keypad_->dialerController()->phonePadReplaceLastDigitWithString(*view->phonePadView(), "+");
    button(kPHDashloHardwareControlButtonKeypad, "7");
    button(kPHDashloHardwareControlButtonDelete);
    button(kPHDashloHardwareControlButtonGreenTelephone);
    EXPECT_EQ(shown(keypad_), "57");
    EXPECT_EQ(WXTelephonyTesting::toneJournal(), "5") << "tones for the pad's keys only";
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty());
}

TEST_F(InCallKeypadTest, ASwipeOnTheDigitsDeletesNothingForThereIsNoDeleteKey) {
    WXTelephonyTesting::addCall("+15550001", true, false, WXCallStatus::Active);
    present();
    auto view = keypad_->dialerController()->dialerView();
    // A digit is typed first, so that a deletion would show.
    keypad_->dialerController()->phonePadAppendString(*view->phonePadView(), "5");
    auto lcd = view->lcdViewAsView();
    // The layout has to be current before the display's bounds are turned into a touch position.
    UXTestDriver::layout(*window_);
    const GRRect bounds = lcd->bounds();
    // Converting to a null view gives window coordinates. The touch starts 40 points left of the
    // display's centre and ends 40 points right of it, so the whole swipe of 80 points crosses the
    // digits.
    const GRPoint start = lcd->convertPointToView({bounds.midX() - 40, bounds.midY()}, nullptr);
    UXTestDriver::touchDown(start);
    UXTestDriver::touchMove({start.x + 40, start.y});
    UXTestDriver::touchMove({start.x + 80, start.y});
    UXTestDriver::touchUp({start.x + 80, start.y});
    runUntilIdle();
    EXPECT_EQ(shown(keypad_), "5");
}

TEST_F(InCallKeypadTest, EndEndsTheCallActivatesTheHeldOneAndDismissesBackOnlyDismisses) {
    auto held = WXTelephonyTesting::addCall("+15550002", true, false, WXCallStatus::Held);
    auto active = WXTelephonyTesting::addCall("+15550001", true, false, WXCallStatus::Active);
    present();
    // Back closes the keypad and leaves the active call running, so the same keypad can be
    // presented again below for the End button.
    keypad_->backButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_FALSE(host_->presentedViewController());
    EXPECT_EQ(active->status(), WXCallStatus::Active);

    host_->presentViewControllerAnimatedCompletion(keypad_, false, {});
    runUntilIdle();
    // One tap on End has three effects: the active call is disconnected, the held one becomes
    // active and the keypad closes.
    keypad_->endButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_FALSE(host_->presentedViewController());
    EXPECT_EQ(active->status(), WXCallStatus::Disconnected);
    EXPECT_EQ(held->status(), WXCallStatus::Active);
}

TEST_F(InCallKeypadTest, ALimitedKeypadLeavesTheBarFreeWithEndFocused) {
    MDExternalDeviceTesting::connect(true, {MDExternalDeviceLimitedUIElementSoftPhoneKeypad});
    present();
    auto banner = keypad_->noContentBannerView();
    ASSERT_TRUE(banner);
    const GRRect bounds = keypad_->view()->bounds();
    // The banner starts below the 44-point bar, so Back and End stay uncovered. In a view of 800
    // by 480 it lies at (0, 44) and measures 800 by 436.
    EXPECT_EQ(banner->frame(), GRRect(bounds.x(), bounds.y() + 44, bounds.width(), bounds.height() - 44));
    // With the pad covered, End is the single preferred focus target, so a driver using a knob can
    // still hang up.
    EXPECT_EQ(keypad_->preferredFocusEnvironments(), std::vector<std::shared_ptr<UXResponder>>{keypad_->endButton()});
    EXPECT_TRUE(keypad_->endButton()->isUserInteractionEnabled());
    EXPECT_FALSE(keypad_->dialerController()->view()->isUserInteractionEnabled());
}

TEST_F(InCallKeypadTest, DigitsBackAndEndShareOneBaselineThirtyPointsDown) {
    present();
    // Just the baseline constraints among the buttons' are compared; the others may have any
    // constant.
    for (const auto& c : keypad_->_buttonConstraints()) {
        if (c->firstAnchor().attribute() == UXLayoutAttribute::LastBaseline) { EXPECT_DOUBLE_EQ(c->constant(), 30); }
    }
    auto view = kq::as<PHDashloInCallDialerView>(keypad_->dialerController()->dialerView());
    ASSERT_TRUE(view);
    // The display's baseline constraint is found by its position, third in the view's list, so a
    // new constraint must not be put before it.
    const auto& baseline = view->_layoutConstraints()[2];
    EXPECT_EQ(baseline->firstAnchor().attribute(), UXLayoutAttribute::LastBaseline);
    EXPECT_EQ(baseline->firstAnchor().item(), view->inCallLCDView()->mainNumberLabel());
    EXPECT_DOUBLE_EQ(baseline->constant(), 30);
    EXPECT_EQ(keypad_->view()->subviews().front(), keypad_->fakeNavigationBar()) << "the bar lies behind";
    EXPECT_EQ(keypad_->fakeNavigationBar()->frame().height(), 44);
    EXPECT_EQ(keypad_->backButton()->titleForState(UXControlState::Normal),
              std::optional<std::string>(PHDashloLocalizedString("BACK")));
}

TEST_F(InCallKeypadTest, FocusGuidesOnlyForHardwareInteractionModels) {
    // Seen as bits, the cases with 2 set want guides (2, 3 and 6), and so does 8 alone; 9, which
    // adds 1 to 8, does not, and neither do 0 and 1.
    const std::vector<std::pair<int64_t, bool>> cases{{0, false}, {1, false}, {2, true}, {3, true},
                                                      {6, true},  {8, true},  {9, false}};
    for (auto [models, guides] : cases)
        EXPECT_EQ(PHDashloInCallKeypadViewController::usesFocusGuides(models), guides) << models;

    auto car = UXScreenTesting::connectScreen(UXUserInterfaceIdiomCarScreen, {800, 480}, 2, 1);
    present();
    // The trait change is called directly because it is the point at which the keypad decides
    // about its guides.
    keypad_->traitCollectionDidChange({});
    EXPECT_TRUE(keypad_->focusGuides().empty()) << "the main screen is touch only";
    // The same keypad is moved to the car's screen, window and all, so the guides now found come
    // from the screen's interaction models and not from a new controller.
    window_->setScreen(car);
    keypad_->traitCollectionDidChange({});
    keypad_->traitCollectionDidChange({});
    EXPECT_EQ(keypad_->focusGuides().size(), 4u) << "added again at every change";
}

}  // namespace
