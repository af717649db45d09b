/*
 * Drives a plain DialerController through its handset view and checks what leaves it: opened dial
 * URLs, the saved redial number, log lines, launch requests and the text on the display. Keys, the
 * call button and notifications go in through the controller's own handlers or control events, or
 * as simulated touches in a window, and simulated time is moved by hand before the results are
 * read. The saved number, the call list, the SIM number and the status bar are shared state
 * outside the controller, so the order in which a test sets them and makes or resumes a controller
 * decides what it sees. Several tests make a second controller for that reason.
 */
#include <gtest/gtest.h>

#include "phone/Ringset/Dialing/PHDialStrings.h"
#include "phone/shared/Keypad/DialerController.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXStatusBar.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Gives each test a handset controller (dialer type 0) with its view loaded but in no window.
// Tests that need touches, presentation or a first responder put it in a window themselves.
class DialerControllerTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        // The country is fixed before the controller exists, so expectations such as "555-1234"
        // and the home or foreign cases start from one known network.
        WXTelephonyTesting::setNetworkCountryCode("us");
        controller_ = DialerController::initWithDialerType(0);
        controller_->loadViewIfNeeded();
    }
    // Sends one character per call, as separate key presses would, and sends no key up. A service
    // code typed this way therefore stays on the display until a test calls phonePadKeyUp.
    void type(const std::string& keys) {
        for (char c : keys) controller_->phonePadAppendString(*pad(), std::string(1, c));
    }
    std::shared_ptr<UXView> pad() { return controller_->dialerView()->phonePadView(); }
    std::string text() { return controller_->dialerView()->lcdView()->text(); }
    // Goes through the button's control event and not a controller method, so the wiring of the
    // button is covered too. The zero advance lets work that is already due run before the caller
    // looks at URLs or calls.
    void pressCall() {
        controller_->dialerView()->callButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        advance(0);
    }
    UXButton& deleteKey() { return *controller_->dialerView()->deleteButton(); }
    // Reads the preference itself and not the controller's idea of it. A missing or non-string
    // value becomes nullopt, so "nothing saved" can be compared directly.
    std::optional<std::string> saved() {
        KQValue v = PHPreferencesGetValueInDomain(PHDialerSavedNumberKey, WXBundleIdentifierCallwrightApplication);
        return v.isString() ? std::optional(v.stringValue()) : std::nullopt;
    }
    std::shared_ptr<DialerController> controller_;
};

TEST_F(DialerControllerTest, CallButtonDialsTheTypedNumberAndThenRedialsItFromAnEmptyDisplay) {
    KQLogCapture log;
    type("202555014");
    // Nine digits are not yet a valid number, so the key has no charge; the tenth, making
    // 2025550143, brings it to -0.3.
    EXPECT_EQ(controller_->dialerView()->callButton()->charge(), 0);
    type("3");
    EXPECT_DOUBLE_EQ(controller_->dialerView()->callButton()->charge(), -0.3) << "a valid number charges the call key";
    controller_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    type("5551234");
    // Seven digits leave the charge at 0, yet the press below still dials them: the charge does
    // not decide whether a call may be placed.
    EXPECT_EQ(controller_->dialerView()->callButton()->charge(), 0);
    pressCall();
    auto urls = UXApplicationTesting::openedURLs();
    ASSERT_EQ(urls.size(), 1u);
    ASSERT_EQ(WXCallCenter::sharedInstance()->currentCallCount(), 1u) << "the opened request places the call";
    // The URL is parsed back into a request, so the checks are on the handle, the originating type
    // and the dial assist flag and do not depend on how the URL is spelled.
    auto request = WXDialRequest::initWithURL(*KQURL::URLWithString(urls[0]));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->handle()->value(), "555-1234") << "formatting is kept";
    EXPECT_EQ(request->originatingUIType(), 1);
    EXPECT_FALSE(request->performDialAssist()) << "the telephony provider assists by itself";
    EXPECT_TRUE(controller_->calledNumber());
    EXPECT_EQ(saved(), "555-1234");
    EXPECT_TRUE(controller_->wantsCallButtonAnimation());

    // The numbers stay out of the public log.
    bool found = false;
    // Each captured line has a full text and a public text. The search uses the full one, and the
    // flag makes the test fail if the line is not logged at all, when the checks inside the loop
    // would not run.
    for (const auto& line : log.lines())
        if (line.fullText.find("Setting last dialed number from") != std::string::npos) {
            // "(null)" is the previous value: no number had been saved before this call.
            EXPECT_EQ(line.fullText, "Setting last dialed number from (null) to 555-1234");
            EXPECT_EQ(line.publicText.find("555-1234"), std::string::npos);
            found = true;
        }
    EXPECT_TRUE(found);

    // Leaving after the call clears the display; once the call is over, an empty
    // display's call press shows the number, the next calls it.
    controller_->viewWillDisappear(false);
    EXPECT_EQ(text(), "");
    // The call has to end first, because a number is not restored to an empty display while a call
    // is up.
    WXTelephonyTesting::endCall(WXCallCenter::sharedInstance()->currentCalls().front(), 0);
    advance(0);
    pressCall();
    EXPECT_NE(text().find("555"), std::string::npos);
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 1u) << "the first press only shows the saved number";
    pressCall();
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 2u);
}

TEST_F(DialerControllerTest, TypingForgetsTheSavedNumberAndACallKeepsItUntouched) {
    PHPreferencesSetValueInDomain(PHDialerSavedNumberKey, KQValue("411"), WXBundleIdentifierCallwrightApplication);
    // With an empty display this press brings back the saved "411" and does not dial it, which
    // sets up the state that the next digit has to end.
    pressCall();
    type("2");
    EXPECT_EQ(saved(), std::nullopt) << "a digit typed after the restore forgets it";
    controller_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    // The saved number is gone by now, so a call press on an empty display has nothing to restore
    // and the display stays empty.
    pressCall();
    EXPECT_EQ(text(), "");

    // During a call nothing is saved or restored, and both are logged.
    KQLogCapture log;
    WXTelephonyTesting::addCall("+15550000", true, false, WXCallStatus::Active);
    type("77");
    // Called directly with a call active: the number is logged as not saved and the preference
    // stays absent.
    controller_->setLastDialedNumber(std::string("77"));
    EXPECT_EQ(saved(), std::nullopt);
    EXPECT_TRUE(log.contains("Not saving dialed number (77) for redial because we are in a call"));
    controller_->restoreLastDialedNumber();
    // Both reasons hold here and both are printed as 1: one call is active, and the earlier digit
    // has already removed the saved number.
    EXPECT_TRUE(log.contains("because we are in call (1) or we don't have a redialed number saved (1)"));
    // Leaving during a call clears the display, with or without a call from here.
    controller_->viewWillDisappear(false);
    EXPECT_EQ(text(), "");
}

// The counterpart of leaving after a call: with no call placed or active, viewWillDisappear must
// not throw away a half-typed number.
TEST_F(DialerControllerTest, LeavingWithDigitsAndNoCallKeepsThem) {
    type("12");
    controller_->viewWillDisappear(false);
    EXPECT_NE(text().find("12"), std::string::npos);
}

TEST_F(DialerControllerTest, AFullScreenPageOverTheKeypadClearsItAfterACallAndKeepsDigitsWithout) {
    auto window = UXWindow::initWithFrame(GRRect(0, 0, 375, 667));
    window->setRootViewController(controller_);
    window->makeKeyAndVisible();
    advance(0);
    // Presents a page over the keypad and dismisses it, both without animation, so that the
    // appearance callbacks come from the presentation and are not called by hand. The advance
    // after each step lets it finish before the next one starts.
    auto cover = [&] {
        auto page = UXViewController::init();
        controller_->presentViewControllerAnimatedCompletion(page, false, {});
        advance(0);
        page->dismissViewControllerAnimatedCompletion(false, {});
        advance(0);
    };
    type("12");
    cover();
    EXPECT_NE(text().find("12"), std::string::npos) << "no call: the digits stay";
    // Added to the "12" that survived the first page, this makes 1234567, which the press then
    // calls.
    type("34567");
    pressCall();
    cover();
    EXPECT_EQ(text(), "") << "the in-call page covered the keypad after its call";
}

TEST_F(DialerControllerTest, DeleteRepeatsOnTheClockAndAReleaseAfterARepeatDeletesNothingMore) {
    type("123456789");
    // Keeps the digits alone, because the display regroups its separators as the number shortens
    // and a plain length would count those too.
    auto digits = [&] {
        std::string d;
        for (char c : text())
            if (c >= '0' && c <= '9') d += c;
        return d;
    };
    // A short press deletes one.
    deleteKey().sendActionsForControlEvents(UXControlEvents::TouchDown);
    // Half the 0.6 s delay: no repeat has fired, so the deletion comes from the release. The
    // second that follows shows that the release also cancelled the pending repeat.
    advance(0.3);
    deleteKey().sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    advance(1);
    EXPECT_EQ(digits(), "12345678");

    // Held: one at 0.6 s, then one every 0.04 s; the release deletes nothing more.
    deleteKey().sendActionsForControlEvents(UXControlEvents::TouchDown);
    advance(0.59);
    EXPECT_EQ(digits(), "12345678");
    advance(0.02);
    EXPECT_EQ(digits(), "1234567");
    // The key has now been down for 0.691 s. Repeats fell at 0.60, 0.64 and 0.68 s, taking
    // "12345678" to "12345", and the next would be due at 0.72 s.
    advance(0.081);
    EXPECT_EQ(digits(), "12345");
    deleteKey().sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    advance(1);
    EXPECT_EQ(digits(), "12345");

    // Dragging out of the key and releasing outside it both end the repeat.
    for (auto leave : {UXControlEvents::TouchDragExit, UXControlEvents::TouchUpOutside}) {
        std::string before = digits();
        deleteKey().sendActionsForControlEvents(UXControlEvents::TouchDown);
        advance(0.61);
        deleteKey().sendActionsForControlEvents(leave);
        advance(1);
        EXPECT_EQ(digits().size(), before.size() - 1) << static_cast<uint64_t>(leave);
    }

    // Held to the end, the repeat stops at an empty display.
    deleteKey().sendActionsForControlEvents(UXControlEvents::TouchDown);
    // Three digits are left and would be gone by 0.68 s, so most of the two seconds runs against
    // an empty display.
    advance(2);
    EXPECT_EQ(text(), "");
}

TEST_F(DialerControllerTest, AFingerOnThePadTypesItsKeysAndAHeldKeyDialsVoicemailOrTakesItsSecondCharacter) {
    auto window = UXWindow::initWithFrame(GRRect(0, 0, 375, 667));
    window->setRootViewController(controller_);
    window->makeKeyAndVisible();
    advance(0);
    // Touches are sent to points in the window, so the keys need their final frames before their
    // centres are worked out.
    UXTestDriver::layout(*window);
    auto handset = std::dynamic_pointer_cast<PHHandsetDialerView>(controller_->dialerView());
    ASSERT_TRUE(handset);
    // The centre of a key in window coordinates; a null target view stands for the window.
    auto at = [&](UXView& key) { return key.convertPointToView({key.bounds().midX(), key.bounds().midY()}, nullptr); };
    // Finds a pad key by its character. ADD_FAILURE records the miss but does not leave the
    // lambda, so the handset view is returned just to have a valid reference.
    auto key = [&](char character) -> UXView& {
        for (const auto& b : handset->numberPad()->buttons())
            if (b->character() == character) return *b;
        ADD_FAILURE() << "no key " << character;
        return *handset;
    };
    // A press of a chosen length in simulated time. Callers pass the key hold duration plus 0.1 s
    // to be past the limit, or half of it to stay below.
    auto hold = [&](UXView& view, double seconds) {
        UXTestDriver::touchDown(at(view));
        advance(seconds);
        UXTestDriver::touchUp(at(view));
        advance(0);
    };

    // A tap types on the press; the release is the key up, which sends a service code.
    for (char c : std::string("*#06#")) UXTestDriver::tap(at(key(c)));
    advance(0);
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 1u) << "the identity code went at its last key up";
    EXPECT_EQ(text(), "");

    // The first key held with nothing else typed calls voicemail.
    hold(key('1'), KJDialerNumberPad::kKeyHoldDuration + 0.1);
    auto urls = UXApplicationTesting::openedURLs();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(WXDialRequest::initWithURL(*KQURL::URLWithString(urls[1]))->dialType(), WXDialType::Voicemail);

    // A held "0" stands for "+"; a short press of it stays "0".
    controller_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    hold(key('0'), KJDialerNumberPad::kKeyHoldDuration + 0.1);
    // The display already holds "+" from the long press, so this short one has to append and not
    // replace: "+" and then "0" gives "+0".
    hold(key('0'), KJDialerNumberPad::kKeyHoldDuration / 2);
    EXPECT_EQ(text(), "+0");

    // A finger held on the delete key repeats it until the display is empty.
    // (The Keypad tab's name update is what shows the key; this plain keypad is told directly.)
    handset->setDeleteButtonAlpha(1);
    hold(*controller_->dialerView()->deleteButton(), 2);
    EXPECT_EQ(text(), "");
}

// Each case gives the pasted text, the digits it must become and whether the name line must show
// the original in quotes. Letters turn into the digits of their keys, so "DOG" is 3, 6, 4, and in
// "1p2w3" the p is 7 and the w is 9, giving 17293. Only the cases with letters are quoted.
TEST_F(DialerControllerTest, PastedTextBecomesKeypadDigits) {
    struct Case { const char* pasted; const char* digits; bool quoted; };
    const Case cases[] = {
        {"DOG", "364", true},
        {"(1) 2-3", "123", false},
        {"\xEF\xBC\x8B\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", "+123", false},  // full-width +123
        {"1p2w3", "17293", true},                                           // letters, not pauses
        {"\xEF\xBD\x84og", "364", true},                                     // a full-width d
    };
    // The display is not cleared between cases, so each one also shows that a paste replaces the
    // number before it and does not add to it.
    for (const auto& c : cases) {
        auto view = controller_->dialerView();
        controller_->dialerViewStringWasPasted(*view, c.pasted);
        std::string digits;
        for (char ch : text())
            if ((ch >= '0' && ch <= '9') || ch == '+') digits += ch;
        EXPECT_EQ(digits, c.digits) << c.pasted;
        auto shown = view->handsetLCDView()->contactLabel()->attributedText();
        // Left as nullopt when the label has no text, which compares unequal to the quoted string
        // and so counts as not quoted.
        std::optional<std::string> name;
        if (shown) name = shown->string();
        const std::string quoted = KQBundle::mainBundle()->localizedStringWithFormat("QUOTE_%@_QUOTE", "Dialer", std::string(c.pasted));
        EXPECT_EQ(name == quoted, c.quoted) << c.pasted;
    }
}

TEST_F(DialerControllerTest, AProviderWithoutPhoneNumbersOpensNothing) {
    KQLogCapture log;
    auto provider = WXCallProvider::initWithIdentifier("com.example.chat");
    // Generic handles alone means that the provider cannot take the typed phone number. The
    // request must stop before a URL is opened, leave calledNumber unset and log an error.
    provider->setSupportedHandleTypes({WXHandleType::Generic});
    type("5551234");
    controller_->performCallActionForCallProvider(provider);
    advance(0);
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty());
    EXPECT_FALSE(controller_->calledNumber());
    EXPECT_FALSE(log.linesAtLevel(KQLogLevel::Error).empty());
}

TEST_F(DialerControllerTest, HeldZeroServiceCodesAndReplacementsDependOnTheDisplay) {
    // Key 0 held with one character dials voicemail; with two it does nothing.
    type("0");
    controller_->phonePadDialerCharacterButtonWasHeld(*pad(), 0);
    advance(0);
    auto urls = UXApplicationTesting::openedURLs();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(WXDialRequest::initWithURL(*KQURL::URLWithString(urls[0]))->dialType(), WXDialType::Voicemail);
    type("1");
    controller_->phonePadDialerCharacterButtonWasHeld(*pad(), 0);
    advance(0);
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 1u);

    // A service code goes at key-up and empties the display.
    controller_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    type("**04*1234*5678*5678#");
    // The whole code is already on the display and nothing has been sent; it is this key up that
    // makes the second URL.
    controller_->phonePadKeyUp(*pad(), u'#');
    advance(0);
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 2u);
    EXPECT_EQ(text(), "");

    // A replacement that leaves a lone pause shows "*" instead.
    type(",");
    controller_->phonePadReplaceLastDigitWithString(*pad(), ",");
    EXPECT_EQ(text(), "*");
}

TEST_F(DialerControllerTest, TheInCallKeypadPlaysTonesAndNeverSendsServiceCodes) {
    // The in-call keypad has no dialer view of its own here; the pad is only the sender.
    auto inCall = DialerController::initWithDialerType(2);
    auto inCallPad = pad();
    KQLogCapture log;
    inCall->phonePadAppendString(*inCallPad, "5");
    EXPECT_TRUE(log.contains("Will play DTMF tone due to string being appended"));
    controller_->phonePadAppendString(*pad(), "5");
    // The count is still 1 after the second append, so the one logged tone belongs to the in-call
    // controller.
    EXPECT_EQ(log.count("Will play DTMF tone"), 1u) << "the handset keypad plays none";

    // The identity code typed during a call is tones only; the same code on the handset keypad goes out.
    for (char c : std::string("*#06#")) {
        // The append and key up pairs are the same as the handset gets below, so the dialer type
        // is what makes the difference in the result.
        inCall->phonePadAppendString(*inCallPad, std::string(1, c));
        inCall->phonePadKeyUp(*inCallPad, static_cast<char16_t>(c));
    }
    advance(0);
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty());
    // The "5" appended earlier is still on the handset display and would make the text "5*#06#",
    // which is not the code.
    controller_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    for (char c : std::string("*#06#")) {
        controller_->phonePadAppendString(*pad(), std::string(1, c));
        controller_->phonePadKeyUp(*pad(), static_cast<char16_t>(c));
    }
    advance(0);
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 1u) << "the handset keypad sends it";
}

TEST_F(DialerControllerTest, TheFieldTestCodeIsSavedAndOpensItsApplicationInsteadOfACall) {
    // Clears earlier launch requests, since the test expects exactly one.
    KQApplicationTesting::reset();
    KQDeviceTesting::setAnswer(KQDeviceAnswerBasebandChipset, KQValue(std::string("mav20")));
    // The code is put on the display in one step, with no key events, so it is the call press that
    // has to recognise it.
    controller_->dialerView()->lcdView()->setTextNeedsFormat(PHFieldTestAccessCodeDefault, false);
    pressCall();
    advance(0);
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty()) << "nothing is dialled";
    auto requests = KQApplicationTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bundleIdentifier, PHFieldTestApplication);
    // Compared with the display and not the constant, because the saved form is the text as shown.
    // This also shows that the code stays on the display after the launch.
    EXPECT_EQ(saved(), controller_->dialerView()->lcdView()->text());
}

}  // namespace

namespace {

TEST_F(DialerControllerTest, TheInCallScreenAndAResumeBringBackTheKeypadFadedForACall) {
    auto call = controller_->dialerView()->callButton();
    auto del = controller_->dialerView()->deleteButton();
    // Imitates a finished call animation: from the button's parent up to the root, every child at
    // each level becomes transparent, which includes the button, the delete key and the containers
    // between, and the background style becomes 2.
    auto fadeAll = [&] {
        for (auto ancestor = call->superview(); ancestor; ancestor = ancestor->superview())
            for (const auto& sub : ancestor->subviews()) sub->setAlpha(0);
        controller_->setBackgroundStyle(2);
    };
    // Picks a view beside the call button to watch: the first child, or the last when the first is
    // the button itself. The assertion below catches a parent with the button as its single child.
    auto sibling = call->superview()->subviews().front() == call ? call->superview()->subviews().back()
                                                                 : call->superview()->subviews().front();
    ASSERT_NE(sibling, call);

    // Nothing was animated: the faded state stays.
    fadeAll();
    // wantsCallButtonAnimation has not been set, so the notification must leave the faded views
    // and the background style as they are.
    WXTelephonyCenterPostNotification(PHInCallScreenDidShowNotification);
    advance(0);
    EXPECT_EQ(sibling->alpha(), 0);
    EXPECT_EQ(controller_->backgroundStyle(), 2);

    // The notification and the return to the foreground must undo the same state, so both run
    // against one set of expectations. The first pass clears the flag, and it has to be set again
    // for the second.
    for (int path = 0; path < 2; ++path) {
        SCOPED_TRACE(path == 0 ? "in-call screen" : "resume");
        fadeAll();
        // Touches on the button are turned off as well, because the restore has to make it usable
        // again even though it leaves its opacity alone.
        call->setUserInteractionEnabled(false);
        controller_->setWantsCallButtonAnimation(true);
        if (path == 0) {
            WXTelephonyCenterPostNotification(PHInCallScreenDidShowNotification);
            advance(0);
        } else {
            UXApplication::sharedApplication()->_enterForeground();
            advance(0);
        }
        EXPECT_EQ(sibling->alpha(), 1);
        EXPECT_EQ(call->alpha(), 0) << "the call button itself is left alone";
        EXPECT_EQ(del->alpha(), 0) << "the delete key keeps its own opacity";
        EXPECT_TRUE(call->isUserInteractionEnabled());
        EXPECT_EQ(controller_->backgroundStyle(), 0);
        EXPECT_FALSE(controller_->wantsCallButtonAnimation());
    }

    // The car keypads never animate their call button.
    auto car = DialerController::initWithDialerType(2);
    car->setWantsCallButtonAnimation(true);
    // The flag is still set afterwards, which shows that the restore was skipped for this type: on
    // the handset a restore clears it.
    car->applicationDidResume();
    EXPECT_TRUE(car->wantsCallButtonAnimation());
}

TEST_F(DialerControllerTest, ThePrefixHintComesFromThePhonesOwnNumberAndANewSIMMakesItAgain) {
    EXPECT_EQ(controller_->phoneNumberPrefixHint(), "+1202") << "the simulated phone's default number";
    // Changing the number sends no notification by itself, so the controller goes on using the
    // hint it has already made. After the SIM notification the hint is rebuilt from the country
    // code 1 and the area code 650.
    WXTelephonyTesting::setSubscriberNumber("+1 650 555 0100");
    EXPECT_EQ(controller_->phoneNumberPrefixHint(), "+1202") << "kept until the SIM changes";
    WXTelephonyCenterPostNotification(WXTelephonyCenterNewSIMInsertedNotification);
    advance(0);
    EXPECT_EQ(controller_->phoneNumberPrefixHint(), "+1650");
    WXTelephonyTesting::setSubscriberNumber(std::nullopt);
    WXTelephonyCenterPostNotification(WXTelephonyCenterNewSIMInsertedNotification);
    advance(0);
    EXPECT_FALSE(controller_->phoneNumberPrefixHint()) << "no number of its own, no hint";
}

TEST_F(DialerControllerTest, ALocalNumberNamesTheOwnAreasContactFirstAndSuggestionsCount) {
    auto person = [](const std::string& name, const std::string& label, const std::string& number, bool suggested) {
        auto c = PCMutableContact::init();
        c->setGivenName(name);
        c->setIsSuggested(suggested);
        c->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(label, {number})});
        return c;
    };
    // Ann and Bob share the last seven digits, 5550143, and differ in area code, so a local number
    // matches both and the order has to be decided. Sue is the one suggested contact.
    PCContactStoreTesting::seedContacts({person("Ann", "home", "+1 650 555 0143", false),
                                         person("Bob", "work", "+1 202 555 0143", false),
                                         person("Sue", "mobile", "+1 202 555 0177", true)});
    // "own" is the phone's own number, empty for none. With +1 202 555 0100, the typed 5550143 is
    // completed to the 202 area, which puts Bob first while Ann stays among the 2 found. The typed
    // 6505550143 already has its area and matches Ann alone.
    struct Case { const char* typed; const char* own; std::optional<std::string> name, label; size_t found; };
    const Case cases[] = {
        {"5550143", "+1 202 555 0100", "Bob", "work", 2},   // the own area first, the other still listed
        {"5550143", "+1 650 555 0100", "Ann", "home", 2},
        {"5550143", "", "Ann", "home", 2},                   // no own number: store order
        {"6505550143", "+1 202 555 0100", "Ann", "home", 1}, // a whole number is not completed
        {"5550177", "+1 202 555 0100", "Sue", "mobile", 1},  // a suggestion, through the suggested store
        {"5550199", "+1 202 555 0100", std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        WXTelephonyTesting::setSubscriberNumber(*c.own ? std::optional<std::string>(c.own) : std::nullopt);
        // A new controller for each case, because one that has worked out its prefix hint keeps it
        // until the SIM changes and would carry one case's area into the next.
        auto dialer = DialerController::initWithDialerType(0);
        auto result = dialer->contactResultForPhoneNumber(c.typed);
        EXPECT_EQ(result.localizedName, c.name) << c.typed << " from " << c.own;
        EXPECT_EQ(result.contactLabel, c.label) << c.typed << " from " << c.own;
        EXPECT_EQ(result.contacts.size(), c.found) << c.typed << " from " << c.own;
    }

    PCFavoritesTesting::setContactSuggestionsEnabled(false);
    EXPECT_FALSE(DialerController::initWithDialerType(0)->contactResultForPhoneNumber("5550177").localizedName)
        << "with suggestions off the store leaves them out";
}

TEST_F(DialerControllerTest, TeardownStopsTheObservers) {

    // Dropped before the posts, so both notifications arrive after the controller's teardown.
    // There is nothing to expect here: the test passes if delivery, including what the advance
    // runs, does not reach the old object.
    controller_.reset();
    WXTelephonyCenterPostNotification(WXTelephonyCenterNewSIMInsertedNotification);
    WXTelephonyCenterPostNotification(PHInCallScreenDidShowNotification);
    advance(0);
}

TEST_F(DialerControllerTest, QualifyingLeavesInternationalAndLocalNumbersAndRewritesForeignOnes) {
    WXTelephonyTesting::setHomeCountryCode("us");
    EXPECT_EQ(DialerController::_qualifyNumberIfNecessary("+44 20 7946 0018"), "+44 20 7946 0018");
    EXPECT_EQ(DialerController::_qualifyNumberIfNecessary("2025550143"), "2025550143");
    // The same home country with another network: the phone is now abroad, and a national number
    // has to be rewritten before it can be dialled.
    WXTelephonyTesting::setNetworkCountryCode("gb");
    bool changed = false;
    // The expected text comes from WXNumberToDial with the network country and then the home
    // country, so the test pins how the two are passed on and not the rewritten form.
    std::string expected = WXNumberToDial("020 7946 0018", "gb", "us", {}, &changed);
    ASSERT_TRUE(changed) << "the rewrite of a foreign number is what qualifying relies on";
    EXPECT_EQ(DialerController::_qualifyNumberIfNecessary("020 7946 0018"), expected);
}

TEST_F(DialerControllerTest, ATouchOutsideTheDialerEndsEditingButOneOnItDoesNot) {
    auto window = UXWindow::initWithFrame(GRRect(0, 0, 375, 667));
    // A field can become first responder only inside a window, so the view is added to one
    // directly.
    window->addSubview(controller_->view());
    controller_->view()->setFrame(window->bounds());
    type("555");
    auto field = controller_->dialerView()->handsetLCDView()->numberTextField();
    ASSERT_TRUE(field->becomeFirstResponder());
    // Builds a touch that names its view outright, so the view passed in, not the point, says what
    // was touched. The same point therefore serves for both the dialer view and the view around
    // it.
    auto touchOn = [&](const std::shared_ptr<UXView>& view) {
        UXTouchSet touches{UXTouch::_initInWindow(window, view, GRPoint(1, 1), 0)};
        controller_->touchesBeganWithEvent(touches, UXEvent::_initWithTouches(touches, 0).get());
    };
    touchOn(controller_->dialerView());
    EXPECT_TRUE(field->isFirstResponder());
    touchOn(controller_->view());
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(DialerControllerTest, TheDoubleHeightStatusBarPutsTheKeypadInCallModeAndOnlyWhileItLasts) {
    auto view = controller_->dialerView();
    EXPECT_FALSE(view->inCallMode());
    UXStatusBarTesting::setDoubleHeight(true);
    runUntilIdle();
    EXPECT_TRUE(view->inCallMode());
    EXPECT_TRUE(view->lcdView()->inCallMode()) << "the display is told";
    UXStatusBarTesting::setDoubleHeight(false);
    runUntilIdle();
    EXPECT_FALSE(view->inCallMode());

    // A change while away is caught at the next appearance or resume.
    controller_ = nullptr;
    UXStatusBarTesting::setDoubleHeight(true);
    runUntilIdle();
    auto later = DialerController::initWithDialerType(0);
    later->loadViewIfNeeded();
    // Loading the view does not read the status bar, so the mode is still off although the bar is
    // already double height. Coming to the foreground is what brings it up to date.
    EXPECT_FALSE(later->dialerView()->inCallMode());
    UXApplication::sharedApplication()->_enterForeground();
    advance(0);
    EXPECT_TRUE(later->dialerView()->inCallMode());
}

}  // namespace
