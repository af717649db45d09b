/*
 * Runs the keypad tab end to end against seeded contacts, phone lines, metadata and reachability
 * answers. Typed keys pass through the tab to the display, a delayed lookup then fills in the
 * name, and taps on the add, line or call controls present sheets and cards. Time is simulated:
 * advance must run before delayed lookups, animations or asynchronous answers show their effect.
 * Tests that present something first make the tab the root of a window.
 */
#include <gtest/gtest.h>

#include "phone/Ringset/Contacts/PCContactStore+Ringset.h"
#include "phone/shared/Keypad/XNKeypadViewController.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/devicelink/QLXIDQueryController.h"
#include "platform/devicelink/QLXServiceAvailability.h"
#include "platform/ui/UXScreen.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXNavigationController.h"

namespace {

class KeypadTabTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        // The tables are installed before the tab is created, since the tests compare the
        // localized titles of its sheets and menus.
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
        WXTelephonyTesting::setNetworkCountryCode("us");
        tab_ = XNKeypadViewController::initWithDialerType(0, PCContactStoreRingset::suggestedContactStore());
        // The cache gets its two providers before the view loads, so lookups made from then on can
        // use them. The metadata test below seeds its name for the second one.
        tab_->setMetadataCache(WXMetadataCache::initWithDataProviders(
            {WXCallDirectoryMetadataCacheDataProvider::init(), WXMapsMetadataCacheDataProvider::init()}));
        tab_->loadViewIfNeeded();
    }
    void TearDown() override {
        // The tab is released before the base fixture tears down, so it does not outlive the
        // environment it was created in.
        tab_ = nullptr;
        PhoneTest::TearDown();
    }
    void type(const std::string& keys) {
        // Keys arrive one by one, as from the pad, so the display reformats and the lookup is put
        // off again after each one.
        for (char c : keys) tab_->phonePadAppendString(*tab_->dialerView()->phonePadView(), std::string(1, c));
    }
    std::string name() {
        auto shown = tab_->dialerView()->handsetLCDView()->contactLabel()->attributedText();
        return shown ? shown->string() : "";
    }
    std::shared_ptr<XNKeypadViewController> tab_;
};

TEST_F(KeypadTabTest, AContactGivesNameAndLabelAfterTheLookupDelay) {
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    // The stored number has a country code and the typed one does not. They match because the
    // network country is set to "us".
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("home", {"+1 202 555 0143"})});
    PCContactStoreTesting::seedContacts({ann});
    type("2025550143");
    advance(0.1);
    EXPECT_TRUE(tab_->dialerView()->handsetLCDView()->addContactButtonVisible()) << "the name waits 0.2 s after a key";
    // The two waits add up to 0.25 s since the last key, just past the 0.2 s delay.
    advance(0.15);
    EXPECT_EQ(name(), "Ann home");
}

// Names as people write them: only the label is bold, counted in the units styled text counts.
TEST_F(KeypadTabTest, AMatchedNameOutsideASCIIShowsWithOnlyItsLabelBold) {
    struct Case {
        std::string given, family, label, digits, shown;
    };
    // The names mix accented letters, Chinese characters and an emoji, whose byte counts differ
    // from their character counts. Each number is different, so a name left from the previous case
    // cannot pass.
    const Case cases[] = {
        {"Zo\u00EB", "", "mobile", "2025550101", "Zo\u00EB mobile"},
        {"Jos\u00E9", "\u00D1\u00FA\u00F1ez", "home", "2025550102", "Jos\u00E9 \u00D1\u00FA\u00F1ez home"},
        {"\u674E\u5C0F\u9F8D", "", "work", "2025550103", "\u674E\u5C0F\u9F8D work"},
        {"Ada", "\U0001F600", "iPhone", "2025550104", "Ada \U0001F600 iPhone"},
    };
    std::vector<std::shared_ptr<PCMutableContact>> contacts;
    for (const Case& c : cases) {
        auto person = PCMutableContact::init();
        person->setGivenName(c.given);
        person->setFamilyName(c.family);
        person->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(c.label, {"+1 " + c.digits})});
        contacts.push_back(person);
    }
    PCContactStoreTesting::seedContacts(contacts);
    for (const Case& c : cases) {
        // The display is emptied first, otherwise the new digits would be appended to the previous
        // number.
        tab_->dialerView()->lcdView()->setTextNeedsFormat("", false);
        type(c.digits);
        advance(0.25);
        auto shown = tab_->dialerView()->handsetLCDView()->contactLabel()->attributedText();
        ASSERT_TRUE(shown) << c.shown;
        EXPECT_EQ(shown->string(), c.shown);
        const auto runs = shown->runs();
        // There must be exactly two runs: the name with its joining space, then the label. The
        // bold run here starts at the label itself, without the space.
        ASSERT_EQ(runs.size(), 2u) << c.shown;
        EXPECT_EQ(runs[0].attributes.font->weight(), UXFontWeight::Regular) << c.shown;
        EXPECT_EQ(shown->substringWithRange(runs[1].range), c.label);
        EXPECT_EQ(runs[1].attributes.font->weight(), UXFontWeight::Bold) << c.shown;
        // A bold range that began correctly but was measured too short would stop before the end
        // of the text.
        EXPECT_EQ(runs[1].range.end(), shown->length()) << c.shown;
    }
}

TEST_F(KeypadTabTest, AValidNumberWithoutContactShowsTheMetadataNameOnceFetched) {
    // The name is stored under the key derived from the number and country together, so it is
    // found only if the tab derives the same key from the typed digits.
    const auto key = WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode("2025550143", "us")->key();
    WXTelephonyTesting::setMetadata(key, "WXMapsMetadataCacheDataProvider", "Corner Bakery");
    type("2025550143");
    // One second covers both the lookup delay and the fetch that follows it.
    advance(1);
    EXPECT_EQ(name(), "Corner Bakery") << "fetched on demand, shown when the update finishes";

    // Once cached, the next lookup names it at once; an invalid number names nothing.
    tab_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    type("2025550143");
    advance(0.25);
    EXPECT_EQ(name(), "Corner Bakery");
    tab_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    type("12");
    advance(1);
    EXPECT_TRUE(tab_->dialerView()->handsetLCDView()->addContactButtonVisible()) << "no name: the add-number button instead";
}

}  // namespace

namespace {

WXSenderIdentityRef line(const std::string& name, const std::string& shortName) {
    // Random identifiers keep two lines distinct even when their names are equal.
    auto identity = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::random(), KQUUID::random());
    identity->setLocalizedName(name);
    identity->setLocalizedShortName(shortName);
    return identity;
}

TEST_F(KeypadTabTest, ASingleLinePhoneShowsNoPill) {
    // Two named lines exist, yet this fixture sets no device model as KeypadLinesTest does, so the
    // tab offers no choice and selects no line.
    WXTelephonyTesting::setSenderIdentities({line("Work", "W"), line("Home", "H")});
    tab_->viewWillAppear(false);
    EXPECT_FALSE(tab_->dialerView()->handsetLCDView()->pillView());
    EXPECT_FALSE(tab_->selectedSenderIdentity());
}

class KeypadLinesTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
        // The model is set before the tab is created, so whatever the tab derives from it while
        // being built already sees this device.
        KQDeviceTesting::setAnswer("HWModelStr", "dyadix-3-board");
        WXTelephonyTesting::setNetworkCountryCode("us");
        tab_ = XNKeypadViewController::initWithDialerType(0, PCContactStoreRingset::suggestedContactStore());
        tab_->loadViewIfNeeded();
    }
    void TearDown() override {
        tab_ = nullptr;
        PhoneTest::TearDown();
    }
    std::shared_ptr<XNKeypadViewController> tab_;
};

TEST_F(KeypadLinesTest, OnDualSIMThePillNamesTheFirstLineAndThePickerMovesItUntilTheTabReappears) {
    // The pill is fetched anew on each call because it can appear or disappear when the lines
    // change.
    auto pill = [&] { return tab_->dialerView()->handsetLCDView()->pillView(); };
    auto work = line("Work", "W"), home = line("Home", "H");
    // One active line, or an unnamed first line: no pill.
    for (const auto& lines : {std::vector<WXSenderIdentityRef>{work}, std::vector<WXSenderIdentityRef>{line("", ""), home}}) {
        WXTelephonyTesting::setSenderIdentities(lines);
        // No time needs to pass here; advancing by zero just lets the queued change notice reach
        // the tab.
        advance(0);
        EXPECT_FALSE(pill());
        EXPECT_FALSE(tab_->selectedSenderIdentity());
    }

    WXTelephonyTesting::setSenderIdentities({work, home});
    advance(0);  // the provider manager tells the tab
    ASSERT_TRUE(pill());
    EXPECT_EQ(pill()->title(), "Work");
    EXPECT_EQ(pill()->badgeText(), "W");
    // The selection must be the very identity that was supplied, not just one with the same name.
    EXPECT_EQ(tab_->selectedSenderIdentity(), work);

    auto window = UXWindow::initWithFrame(GRRect(0, 0, 375, 667));
    // The tab has to be in a window before it can present the sheet.
    window->setRootViewController(tab_);
    tab_->dialerViewSenderIdentityWasTapped(*tab_->dialerView(), "Work");
    // The cast gives null both when nothing is presented and when something else is, so the
    // assertion below covers both cases.
    auto sheet = std::dynamic_pointer_cast<UXAlertController>(tab_->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Call Using");
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions()) titles.push_back(action->title());
    // The lines keep the order in which they were supplied, and Cancel comes last.
    EXPECT_EQ(titles, (std::vector<std::string>{"Call Using Work", "Call Using Home", "Cancel"}));
    ASSERT_TRUE(sheet->_tapActionTitled("Call Using Home"));
    advance(1);
    EXPECT_EQ(pill()->title(), "Home");
    EXPECT_EQ(tab_->selectedSenderIdentity(), home);
    EXPECT_TRUE(UXApplicationTesting::openedURLs().empty()) << "choosing a line places no call";

    tab_->viewWillAppear(false);
    EXPECT_EQ(pill()->title(), "Work") << "each appearance goes back to the first line";
}

}  // namespace

namespace {

TEST_F(KeypadTabTest, AddingASuggestedContactsNumberOpensItsCardAndARealContactOpensNothing) {
    // The suggested flag is what separates the two people: Sue is merely suggested by the system,
    // while Ann is a saved contact.
    auto person = [](const std::string& name, const std::string& number, bool suggested) {
        auto c = PCMutableContact::init();
        c->setGivenName(name);
        c->setIsSuggested(suggested);
        c->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("mobile", {number})});
        return c;
    };
    PCContactStoreTesting::seedContacts({person("Sue", "+1 202 555 0143", true), person("Ann", "+1 202 555 0199", false)});
    auto window = UXWindow::initWithFrame(GRRect(0, 0, 375, 667));
    window->setRootViewController(tab_);
    auto add = [&] {
        tab_->dialerView()->handsetLCDView()->addContactButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    };

    type("2025550199");
    // No time passes between the last key and this tap, so the 0.2 s lookup is still waiting. The
    // tap has to run it first, or Ann would not be recognised.
    add();
    EXPECT_FALSE(tab_->presentedViewController()) << "a number already in the contacts adds nothing";
    EXPECT_EQ(name(), "Ann mobile") << "the pending lookup ran first";

    tab_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    type("2025550143");
    // Again the tap comes before the delay is over, and the lookup it triggers must find Sue in
    // order to open her card instead of a blank one.
    add();
    auto nav = std::dynamic_pointer_cast<UXNavigationController>(tab_->presentedViewController());
    ASSERT_TRUE(nav);
    auto card = std::dynamic_pointer_cast<PCContactViewController>(nav->topViewController());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isUnknownContact());
    EXPECT_EQ(card->contact()->givenName(), "Sue");
    // The card is given time to finish appearing before it is completed, and the second wait lets
    // it close.
    advance(1);
    card->_completeWithContact(card->contact());
    advance(1);
    EXPECT_FALSE(tab_->presentedViewController());
}

TEST_F(KeypadTabTest, ANumberOfNoContactGoesToANewCardOrToNewOrExistingOnceThereAreContacts) {
    auto window = UXWindow::initWithFrame(GRRect(0, 0, 375, 667));
    window->setRootViewController(tab_);
    auto add = [&] {
        tab_->dialerView()->handsetLCDView()->addContactButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        advance(1);
    };
    // Returns null when nothing, or something other than a navigation controller with a card on
    // top, is presented.
    auto presentedCard = [&]() -> std::shared_ptr<PCContactViewController> {
        auto nav = std::dynamic_pointer_cast<UXNavigationController>(tab_->presentedViewController());
        return nav ? std::dynamic_pointer_cast<PCContactViewController>(nav->topViewController()) : nullptr;
    };
    auto onlyNumber = [](const PCContactRef& contact) {
        const auto& numbers = contact->phoneNumbers();
        // Any count other than one yields an empty string, so the comparisons also fail when
        // numbers are missing or surplus.
        return numbers.size() == 1 ? numbers[0].label.value_or("") + " " + numbers[0].value.stringValue : std::string();
    };

    // No contact at all: the new card at once, with the display's number as a mobile number.
    type("2025550143");
    add();
    auto card = presentedCard();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isNewContact());
    // The card receives the number as displayed, with its formatting, not the bare digits that
    // were typed.
    EXPECT_EQ(onlyNumber(card->contact()), "mobile " + tab_->dialerView()->lcdView()->text());
    // Completing with a null contact stands for the user cancelling.
    card->_completeWithContact(nullptr);
    advance(1);
    EXPECT_FALSE(tab_->presentedViewController()) << "a cancelled card closes";

    // With a contact: new or existing; the picked contact's card adds the number and goes back to the picker.
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    // The store gains a contact while the tab is already running, and the same tap now leads to a
    // choice. The number is still in the display, so it is not typed again.
    PCContactStoreTesting::seedContacts({ann});
    add();
    auto sheet = std::dynamic_pointer_cast<UXAlertController>(tab_->presentedViewController());
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions()) titles.push_back(action->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Create New Contact", "Add to Existing Contact", "Cancel"}));
    ASSERT_TRUE(sheet->_tapActionTitled("Add to Existing Contact"));
    advance(1);
    auto nav = std::dynamic_pointer_cast<UXNavigationController>(tab_->presentedViewController());
    ASSERT_TRUE(nav);
    auto picker = std::dynamic_pointer_cast<PCContactPickerViewController>(nav->topViewController());
    ASSERT_TRUE(picker);
    // The picker must stay open after a selection, because the contact's card is pushed on top of
    // it and later returns to it.
    EXPECT_FALSE(picker->autoCloses);
    EXPECT_EQ(picker->mode, 2);
    picker->_selectContact(ann);
    advance(1);
    auto updating = std::dynamic_pointer_cast<PCContactViewController>(nav->topViewController());
    ASSERT_TRUE(updating);
    // The card shows Ann herself, while the number to add travels in a separate properties
    // contact. She is therefore not altered just by opening the card.
    EXPECT_EQ(updating->contact(), ann);
    ASSERT_TRUE(updating->propertiesContact());
    EXPECT_EQ(onlyNumber(updating->propertiesContact()), "mobile " + tab_->dialerView()->lcdView()->text());
    updating->_completeWithContact(ann);
    advance(1);
    EXPECT_EQ(nav->topViewController(), picker) << "done goes back to the picker";
    // Finishing the card pops one level and leaves the navigation controller presented; cancelling
    // the picker is what closes it.
    EXPECT_EQ(tab_->presentedViewController(), nav);
    picker->_cancel();
    advance(1);
    EXPECT_FALSE(tab_->presentedViewController());

    // The second round takes the other branch of the sheet, which must lead to a new card although
    // a contact exists.
    add();
    ASSERT_TRUE(std::dynamic_pointer_cast<UXAlertController>(tab_->presentedViewController()));
    ASSERT_TRUE(std::dynamic_pointer_cast<UXAlertController>(tab_->presentedViewController())->_tapActionTitled("Create New Contact"));
    advance(1);
    ASSERT_TRUE(presentedCard());
    EXPECT_TRUE(presentedCard()->isNewContact());
}

TEST_F(KeypadTabTest, TheFirmPressMenuOffersReachableVideoCallsThenCallAndHidesTheCallButtonWhileShown) {
    // SetUp has already built a tab without this answer, so the test sets it and then makes a new
    // tab that can offer the firm press.
    KQDeviceTesting::setAnswer(UXDeviceAnswerPressureSensitiveScreen, KQValue(true));
    tab_ = XNKeypadViewController::initWithDialerType(0, PCContactStore::init());
    tab_->loadViewIfNeeded();
    auto window = UXWindow::initWithFrame(GRRect(0, 0, 375, 667));
    window->setRootViewController(tab_);
    // The menu's controller exists before any press, and the same object is used for each
    // presentation below.
    auto alert = tab_->callTypeAlertController();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->preferredStyle(), UXAlertControllerStyleFirmPress);
    auto call = tab_->dialerView()->callButton();
    EXPECT_EQ(alert->sourceView(), call);

    // Nothing, or formatting alone, opens no menu.
    EXPECT_FALSE(UXFirmPressTesting::firmPress(*call, {1, 1}));
    // The display is not empty now, but "(" contains nothing to dial, so the press must still be
    // refused.
    type("(");
    EXPECT_FALSE(UXFirmPressTesting::firmPress(*call, {1, 1}));

    tab_->dialerView()->lcdView()->setTextNeedsFormat("", false);
    type("2025550143");
    // The reachability answers are stored under this exact string, so the tab must ask with the
    // plain typed digits, without formatting or country code.
    const std::string destination = "tel:2025550143";
    // Status 1 is to enable the audio action, while status 2 must leave the video action disabled.
    QLXIDQueryTesting::setStatus(destination, QLXServiceNameCalling, 1);
    QLXIDQueryTesting::setStatus(destination, QLXServiceNameOcutel, 2);
    ASSERT_TRUE(UXFirmPressTesting::firmPress(*call, {1, 1}));
    std::vector<std::string> titles;
    // Adding " (off)" to disabled titles lets one comparison check order, wording and enabled
    // state together.
    for (const auto& action : alert->actions()) titles.push_back(action->title() + (action->isEnabled() ? "" : " (off)"));
    EXPECT_EQ(titles, (std::vector<std::string>{"Ocutel Audio (off)", "Ocutel Video (off)", "Call", "Cancel"}))
        << "disabled until reachability answers";
    // The answers arrive later than the menu does, so its actions are updated while it is already
    // showing.
    advance(1);
    EXPECT_TRUE(alert->actionTitled("Ocutel Audio")->isEnabled()) << "status 1 on main enables it";
    EXPECT_FALSE(alert->actionTitled("Ocutel Video")->isEnabled());
    EXPECT_EQ(tab_->presentedViewController(), alert);
    EXPECT_EQ(call->alpha(), 0) << "the button is hidden while the menu shows";
    auto source = UXAlertControllerPresentationSource(*alert);
    ASSERT_TRUE(source);
    // The source holds its view weakly, so it must be locked before it can be compared with the
    // button.
    EXPECT_EQ(source->view.lock(), call);

    ASSERT_TRUE(alert->_tapActionTitled("Ocutel Audio"));
    advance(1);
    EXPECT_FALSE(tab_->presentedViewController());
    EXPECT_EQ(call->alpha(), 1);
    ASSERT_EQ(UXApplicationTesting::openedURLs().size(), 1u);
    // The opened URL is parsed back into a dial request, so the check rests on the provider it
    // names instead of on its exact spelling.
    auto request = WXDialRequest::initWithURL(*KQURL::URLWithString(UXApplicationTesting::openedURLs()[0]));
    ASSERT_TRUE(request && request->provider());
    EXPECT_FALSE(request->provider()->isTelephonyProvider()) << "the video-calling service's audio call";

    // Every presentation starts from an empty menu; no answer leaves the video calls off.
    QLXIDQueryTesting::setSilent(true);
    ASSERT_TRUE(UXFirmPressTesting::firmPress(*call, {1, 1}));
    advance(1);
    // The count stays at four, not eight, because the actions of the first presentation are
    // cleared before new ones are added.
    EXPECT_EQ(alert->actions().size(), 4u);
    // Audio was enabled the last time, so finding it off shows that the earlier answer was not
    // carried over.
    EXPECT_FALSE(alert->actionTitled("Ocutel Audio")->isEnabled());
}

}  // namespace
