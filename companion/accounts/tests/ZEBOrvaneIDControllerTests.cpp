/*
 * Opens the settings pane that signs a paired watch into the phone's accounts and checks its rows,
 * alerts and sign-ins. The phone's accounts come from a seed file and the watch's from a scripted
 * answer; the pane compares the two and offers a sign-in where the watch lacks an account. Both
 * must therefore be in place before open() makes the pane. A tap or a return key then starts a
 * sign-in, whose saves, analytics events and follow-up requests are read from static test records.
 * Those outlive a pane, so the fixture and the loops clear them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "companion/accounts/ZEBOrvaneIDController.h"
#include "platform/fs/KQRoot.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/setupsupport/QDRSetupAnalyticsReporter.h"
#include "platform/log/KQLogTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/accounts/ATMessagingAccounts.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/stores/followup/XFFollowUpController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTextFieldReturn.h"
#include "platform/ui/UXTextInputTraits.h"

namespace {

using Pane = ZEBOrvaneIDController;

// The pane's rows take their words from its own table and the alerts from the general one. Looking
// up the expected text keeps the tests independent of the wording.
std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, ZEBOrvaneIDTable); }
std::string alertText(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

KQDictionary cloud(const std::string& user = "a@x", const std::string& prid = "42") {
    return {{"identifier", "cloud-1"}, {"type", ATAccountTypeIdentifierOrvaneAccount}, {"username", user}, {"personID", prid}};
}
// With the same user and number as cloud() the two accounts count as one identity and share a
// sign-in; with others, messaging gets a section of its own. The number is stored under
// "profileID" here, not "personID".
KQDictionary messaging(const std::string& user, const std::string& prid) {
    return {{"identifier", "msg-1"}, {"type", ATAccountTypeIdentifierIdentityServices}, {"username", user},
            {"profileID", prid}, {"services", KQArray{QLXServiceNameChirva}}};
}
// The authenticated key is written only when a value is given, because an entry without it has a
// meaning of its own: it counts as authenticated.
KQDictionary watchEntry(const char* type, const std::string& user, const std::string& prid, std::optional<bool> authenticated = {}) {
    KQDictionary entry{{kJUSAccountTypeKey, type}, {kJUSAccountUsernameKey, user}, {kJUSAccountPRIDKey, prid}};
    if (authenticated) entry.set(kJUSAccountIsAuthenticatedKey, *authenticated);
    return entry;
}

class ZEBOrvaneIDControllerTests : public KQTestEnvironment {
protected:
    // The default device has no extra capabilities. Tests that need the store on offer drop this
    // registry and build another with the capability set.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        ATPairedDeviceAccountsTesting::reset();
        QDRSetupAnalyticsReporter::resetForTesting();
        JUSManagerTesting::setTimeout(60);
        KQDeviceTesting::setPasscodeSet(false);  // no password-less sign-in
        VXTestRegistryDevice device;
        registry = VXTestRegistry::initListeningWithDevice(device);
    }
    // The interface goes before the registry it was built on. The scripted answer, the service
    // accounts and the seed file would otherwise carry over into the next test.
    void TearDown() override {
        nav.reset();
        pane.reset();
        registry.reset();
        JUSManagerTesting::unscript(JUSMessageAccountsInfo);
        QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {});
        QLXSetServiceAccountsForServiceName(QLXServiceNameOcutel, {});
        std::filesystem::remove(KQRoot::resolve(ATAccountStoreSeedPath));
        ATPairedDeviceAccountsTesting::reset();
        KQTestEnvironment::TearDown();
    }
    // Replaces the whole list of phone accounts. Stores read it when they are made, so a call
    // after open() comes too late for that pane.
    void seed(KQArray accounts) {
        const std::string path = KQRoot::resolve(ATAccountStoreSeedPath);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(KQPlist::write(accounts, path, KQPlistFormat::XML));
    }
    void watchHas(KQArray entries) {
        JUSManagerTesting::scriptAnswer(JUSMessageAccountsInfo, KQDictionary{{kJUSAccountsKey, entries}});
    }
    // Puts the pane on top of a root list, so that closing it has somewhere to return to. Asking
    // for the specifiers builds the rows, and running the loop lets the watch's answer arrive, so
    // a test starts from settled rows.
    void open() {
        pane = Pane::init();
        nav = UXNavigationController::initWithRootViewController(XTListController::init());
        nav->pushViewControllerAnimated(pane, false);
        pane->specifiers();
        runUntilIdle();
        pane->table()->numberOfSections();
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& row : pane->specifiers()) out.push_back(row->identifier());
        return out;
    }
    bool has(const std::string& id) { return pane->specifierForID(id) != nullptr; }
    // The row is checked first because its index path is dereferenced next. A failed assertion
    // ends only this helper, not the test.
    void tap(const std::string& id) {
        ASSERT_TRUE(has(id)) << id;
        ASSERT_TRUE(UXTestDriver::selectRow(*pane->table(), *pane->indexPathForSpecifier(pane->specifierForID(id))));
        runUntilIdle();
    }
    // The row must exist, since its index path is dereferenced without a check. A row whose cell
    // is not an editable text cell gives null.
    std::shared_ptr<UXTextField> field(const std::string& id) {
        auto cell = pane->tableViewCellForRowAtIndexPath(*pane->table(), *pane->indexPathForSpecifier(pane->specifierForID(id)));
        auto editable = kq::as<XTEditableTextCell>(cell);
        return editable ? editable->textField() : nullptr;
    }
    // Null when nothing is presented, and also when what is presented is not an alert.
    std::shared_ptr<UXAlertController> alert() { return kq::as<UXAlertController>(pane->presentedViewController()); }

    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<Pane> pane;
    std::shared_ptr<UXNavigationController> nav;
};

TEST_F(ZEBOrvaneIDControllerTests, APhoneWithoutAccountsAsksNothingAndOffersThePhonesSettings) {
    open();
    // With no accounts on the phone there is nothing to compare, so the watch is not asked. The
    // pane still counts as fetched and goes straight to its final rows.
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageAccountsInfo), 0);
    EXPECT_TRUE(pane->hasFetchedAccountsInfo());
    ASSERT_EQ(pane->specifiers().size(), 3u);
    EXPECT_EQ(pane->specifiers()[0]->identifier(), "NimbrelHeader");
    EXPECT_EQ(pane->specifiers()[2]->name(), text("SIGN_IN_COMPANION"));
}

// One phone and watch pairing with the row identifiers that must and must not be there. Rows in
// neither list are left unchecked.
struct RowCase {
    const char* name;
    KQArray phone;
    KQArray watch;
    std::vector<std::string> present, absent;
    std::string cloudTitle;
};

TEST_F(ZEBOrvaneIDControllerTests, RowsFollowWhatTheWatchIsSignedInto) {
    // Entries match by type, user and number. In the case with a later entry, "c@z" with 9 does
    // not fit the phone's "b@y" with 7 but the next one does, so ChirvaSignIn is gone. Messaging
    // tied to the cloud identity has no section of its own; if the watch lacks it, NimbrelSignIn
    // stays even though the cloud account is there.
    const std::vector<RowCase> cases{
        {"all signed in", {cloud(), messaging("a@x", "42")},
         {watchEntry(ATAccountTypeIdentifierOrvaneAccount, "a@x", "42"), watchEntry(ATAccountTypeIdentifierIdentityServices, "a@x", "42")},
         {"NimbrelLogin"}, {"NimbrelPassword", "NimbrelSignIn", "ChirvaGroup"}, ""},
        {"cloud missing on the watch", {cloud()}, {},
         {"NimbrelLogin", "NimbrelPassword", "NimbrelSignIn"}, {"ChirvaGroup"}, ""},
        {"tied messaging missing", {cloud(), messaging("a@x", "42")},
         {watchEntry(ATAccountTypeIdentifierOrvaneAccount, "a@x", "42")},
         {"NimbrelSignIn"}, {"ChirvaGroup"}, ""},
        {"not authenticated is ignored", {cloud()},
         {watchEntry(ATAccountTypeIdentifierOrvaneAccount, "a@x", "42", false)}, {"NimbrelSignIn"}, {}, ""},
        {"missing key counts as authenticated", {cloud()},
         {watchEntry(ATAccountTypeIdentifierOrvaneAccount, "a@x", "42")}, {"NimbrelLogin"}, {"NimbrelSignIn"}, ""},
        {"a later entry turns a mismatch into a match", {cloud(), messaging("b@y", "7")},
         {watchEntry(ATAccountTypeIdentifierOrvaneAccount, "a@x", "42"), watchEntry(ATAccountTypeIdentifierIdentityServices, "c@z", "9"),
          watchEntry(ATAccountTypeIdentifierIdentityServices, "b@y", "7")},
         {"ChirvaGroup", "ChirvaLogin"}, {"ChirvaSignIn", "NimbrelSignIn"}, "NIMBREL"},
        {"messaging of another identity", {cloud(), messaging("b@y", "7")},
         {watchEntry(ATAccountTypeIdentifierOrvaneAccount, "a@x", "42")},
         {"ChirvaGroup", "ChirvaPassword", "ChirvaSignIn"}, {"NimbrelSignIn"}, "NIMBREL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.phone);
        watchHas(c.watch);
        open();
        for (const auto& id : c.present) EXPECT_TRUE(has(id)) << id;
        for (const auto& id : c.absent) EXPECT_FALSE(has(id)) << id << " in " << c.name;
        EXPECT_EQ(pane->specifierForID("NimbrelGroup")->name(), c.cloudTitle);
        if (has("ChirvaGroup")) {
            EXPECT_EQ(pane->specifierForID("ChirvaGroup")->name(), text("MESSAGES"));
        }
        // The pane is released before the next pass writes new seeds, and the service accounts are
        // emptied because they are held outside the pane.
        nav.reset();
        pane.reset();
        QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {});
    }
}

TEST_F(ZEBOrvaneIDControllerTests, TypingThePasswordSignsTheWatchInAndThePasswordIsNeverLogged) {
    // Starts before anything else, so the search for the password at the end covers the whole
    // test.
    KQLogCapture capture;
    seed({cloud()});
    watchHas({});
    std::vector<std::string> savedTypes;
    // Returning null is a success. The recorded types show later that one save was made, and for
    // which account.
    ATPairedDeviceAccountsTesting::setResponder([&](const ATAccount& a, const KQDictionary&) -> KQErrorRef {
        savedTypes.push_back(a.accountTypeIdentifier());
        return nullptr;
    });
    open();
    pane->setParentController(nav->viewControllers().front());  // pushed from the settings tree
    EXPECT_FALSE(has("NimbrelPassword") && field("NimbrelPassword") == nullptr);
    auto login = field("NimbrelLogin");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(pane->specifierForID("NimbrelLogin")->getter().name(), "getNimbrelUsernameForSpecifier:");
    EXPECT_EQ(login->text(), "a@x") << "the service's own getter answers its user name";
    EXPECT_TRUE(login->adjustsFontSizeToFitWidth());
    EXPECT_EQ(login->minimumFontSize(), 1) << "the user name shrinks down to size 1 to fit";
    auto password = field("NimbrelPassword");
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->isSecureTextEntry());
    EXPECT_EQ(UXTextFieldInputTraits(*password),
              (UXTextInputTraits{UXReturnKeyTypeDone, false, UXTextAutocorrectionTypeNo, UXTextAutocapitalizationTypeNone}));
    // Pressing return on an empty field must not start a sign-in, so no save may have been
    // recorded afterwards.
    ASSERT_TRUE(password->becomeFirstResponder());
    EXPECT_TRUE(UXTextFieldPressReturn(*password));
    runUntilIdle();
    EXPECT_FALSE(password->isEditing()) << "return on an empty field only ends editing";
    EXPECT_TRUE(savedTypes.empty());
    ASSERT_TRUE(password->becomeFirstResponder());
    password->insertText("s3cr3t-pw");
    password->sendActionsForControlEvents(UXControlEvents::EditingChanged);
    runUntilIdle();
    EXPECT_TRUE(pane->specifierForID("NimbrelSignIn")->isEnabled());
    EXPECT_TRUE(pane->specifierForID("NimbrelPassword")->propertyForKey(XTValueKey).isNil()) << "the row keeps nothing typed";
    // Selecting the whole text lets one backward delete empty the field. The sign-in row was
    // enabled by typing and has to turn off again.
    password->setSelectedRange({0, password->text().size()});
    password->deleteBackward();
    runUntilIdle();
    EXPECT_FALSE(pane->specifierForID("NimbrelSignIn")->isEnabled()) << "a cleared field disables its sign-in row";
    password->insertText("s3cr3t-pw");
    runUntilIdle();
    // With text in the field, return starts the sign-in, so the sign-in row is not tapped in this
    // test.
    EXPECT_TRUE(UXTextFieldPressReturn(*password));
    runUntilQuiet(5);
    EXPECT_EQ(savedTypes, std::vector<std::string>{ATAccountTypeIdentifierOrvaneAccount});
    EXPECT_TRUE(pane->watchIsSignedIn(Pane::Nimbrel));
    EXPECT_FALSE(has("NimbrelSignIn"));
    EXPECT_FALSE(has("NimbrelPassword"));
    // Nothing of the sign-in may stay behind: the controller is let go and the navigation bar has
    // no item on the right.
    EXPECT_EQ(pane->authController(), nullptr);
    EXPECT_EQ(nav->topViewController()->navigationItem()->rightBarButtonItem(), nullptr);
    for (const auto& line : capture.texts()) EXPECT_EQ(line.find("s3cr3t-pw"), std::string::npos) << line;
    // The event is labelled "postPair" because the pane was given a parent above. Without one the
    // label is "followup", as the store test shows.
    EXPECT_EQ(QDRSetupAnalyticsReporter::recordedSigninEvents(), std::vector<std::string>{"postPair 0"});
}

TEST_F(ZEBOrvaneIDControllerTests, AFailedPasswordLessSignInAsksForThePasswordThenAFailureAlerts) {
    // Reverses the fixture's setting. With a passcode and a KELM account for the same user the
    // pane can begin without a password, so it hides that row at first.
    KQDeviceTesting::setPasscodeSet(true);
    seed({cloud(), KQDictionary{{"identifier", "kelm-1"}, {"type", ATAccountTypeIdentifierKELM}, {"username", "a@x"}, {"personID", "42"}}});
    watchHas({});
    // Each save fails with code 5, so both the password-less attempt and the later one with a
    // password come to nothing.
    ATPairedDeviceAccountsTesting::setResponder([](const ATAccount&, const KQDictionary&) -> KQErrorRef {
        return KQError::make(ATErrorDomain, 5, {});
    });
    open();
    if (pane->displaysPasswordTextField(Pane::Nimbrel)) GTEST_SKIP() << "no password-less sign-in on this phone";
    EXPECT_FALSE(has("NimbrelPassword"));
    // The first failure is not shown as an alert. The pane falls back to asking for the password
    // and puts the field directly below the login row.
    tap("NimbrelSignIn");
    runUntilQuiet(5);
    EXPECT_TRUE(has("NimbrelPassword"));
    EXPECT_EQ(pane->indexOfSpecifierID("NimbrelPassword"), pane->indexOfSpecifierID("NimbrelLogin") + 1);
    EXPECT_EQ(alert(), nullptr);
    field("NimbrelPassword")->insertText("pw");
    // There is no further fallback once a password was used, so this failure does alert. The
    // sign-in row stays for another try.
    tap("NimbrelSignIn");
    runUntilQuiet(5);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), alertText("CANT_LOGIN_GENERIC_TITLE"));
    EXPECT_TRUE(has("NimbrelSignIn"));
}

TEST_F(ZEBOrvaneIDControllerTests, AWatchThatCannotBeAskedAlertsAndClosesThePane) {
    seed({cloud()});
    // Scripts an error in place of an answer, so the pane never learns which accounts the watch
    // has.
    JUSManagerTesting::scriptAnswer(JUSMessageAccountsInfo, std::nullopt, KQError::make(JUSErrorDomain, JUSErrorNotAnswered, {}));
    open();
    ASSERT_NE(alert(), nullptr);
    // The spinner is still the last row, because without an answer there are no sign-in rows to
    // put there.
    EXPECT_EQ(pane->specifiers().back()->cellType(), XTCellType::Spinner);
    ASSERT_FALSE(alert()->actions().empty());
    UXTestDriver::tapAlertAction(*alert(), alert()->actions().front()->title());
    runUntilIdle();
    EXPECT_NE(nav->topViewController(), pane);
}

TEST_F(ZEBOrvaneIDControllerTests, AQueryFromAnotherThreadIsSentFromTheMainQueue) {
    seed({cloud()});
    watchHas({});
    open();
    // Opening the pane has already sent one request, so the count is taken here and compared by
    // difference.
    const int64_t before = JUSManagerTesting::requestCount(JUSMessageAccountsInfo);
    // The thread holds its own reference to the pane. It is joined before the loop runs, so the
    // query has been handed over by then and runUntilIdle can send it from the main queue.
    std::thread([p = pane] { p->queryWatchForAccountsInfo(); }).join();
    runUntilIdle();
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageAccountsInfo), before + 1);
    EXPECT_TRUE(pane->hasFetchedAccountsInfo());
}

TEST_F(ZEBOrvaneIDControllerTests, WithoutNetworkNothingStarts) {
    seed({cloud()});
    watchHas({});
    // Airplane mode with Wi-Fi off leaves no connection. The check comes at the tap, before a
    // controller is made or a save is sent, and the alert's title is the one for this combination.
    XTAirplaneModeSettingsDetail::setEnabled(true);
    XTWiFiSettingsDetail::setEnabled(false);
    open();
    tap("NimbrelSignIn");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), alertText("ORVANEID_AIRPLANE_TITLE_WIFI"));
    EXPECT_EQ(pane->authController(), nullptr);
    EXPECT_TRUE(ATPairedDeviceAccountsTesting::saves().empty());
    XTAirplaneModeSettingsDetail::setEnabled(false);
}

TEST_F(ZEBOrvaneIDControllerTests, TheCloudButtonSignsTheStoreWhenOnlyItIsMissingAndTheCombinedFailureCountsAsSuccess) {
    struct Case {
        const char* name;
        bool storeMissing;
        KQErrorRef answer;
        const char* savedType;
    };
    // In the first case the watch already has the cloud account, so the same button signs in the
    // store account. In the second it has neither and the cloud goes first; the combined failure
    // is then taken as success, so the row disappears and no alert comes.
    const std::vector<Case> cases{
        {"store missing", true, nullptr, ATAccountTypeIdentifierHarvelStore},
        {"combined failure", false, KQError::make(OAErrorDomain, OAErrorCombinedSignInFailed, {}), ATAccountTypeIdentifierOrvaneAccount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registry.reset();
        VXTestRegistryDevice device;
        // The store is considered only if the watch has this capability, so the device is rebuilt
        // with it before the pane opens.
        device.capabilities = {ZEBHarvelStoreCapability};
        registry = VXTestRegistry::initListeningWithDevice(device);
        seed({cloud(), KQDictionary{{"identifier", "store-1"}, {"type", ATAccountTypeIdentifierHarvelStore}, {"username", "a@x"}}});
        KQArray entries;
        // Only the first case lists the cloud account on the watch; the second leaves the list
        // empty so that the cloud sign-in has to run.
        if (c.storeMissing) entries.add(watchEntry(ATAccountTypeIdentifierOrvaneAccount, "a@x", "42"));
        watchHas(entries);
        // Clears the saves of the previous pass, so front() below is the first save of this one.
        ATPairedDeviceAccountsTesting::reset();
        KQErrorRef answer = c.answer;
        ATPairedDeviceAccountsTesting::setResponder([answer](const ATAccount&, const KQDictionary&) { return answer; });
        open();
        field("NimbrelPassword")->insertText("pw");
        tap("NimbrelSignIn");
        runUntilQuiet(5);
        ASSERT_FALSE(ATPairedDeviceAccountsTesting::saves().empty());
        EXPECT_EQ(ATPairedDeviceAccountsTesting::saves().front().accountType, c.savedType);
        EXPECT_FALSE(has("NimbrelSignIn"));
        EXPECT_EQ(alert(), nullptr);
        // Only a cloud sign-in is an event; a pane without a parent was opened from the follow-up item.
        EXPECT_EQ(QDRSetupAnalyticsReporter::recordedSigninEvents(),
                  std::string(c.savedType) == ATAccountTypeIdentifierOrvaneAccount ? std::vector<std::string>{"followup 0"}
                                                                                   : std::vector<std::string>{});
        // The events add up across panes, so they are cleared before the next case compares the
        // whole list.
        QDRSetupAnalyticsReporter::resetForTesting();
        nav.reset();
        pane.reset();
    }
}

TEST_F(ZEBOrvaneIDControllerTests, BothFollowUpRemovalsClearTheOneAccountItem) {
    const std::string client = XKTFollowUpController::baseDomainIdentifier();
    // The text under which a removal is recorded: "clear", the client and the item's identifier.
    // It is the same for both removals, because the store has no item of its own.
    const std::string clear = "clear " + client + " " + ZEBOrvaneIDFollowUpIdentifier;
    // Asks through a new controller each time, so the count is the current one. No list at all
    // counts as zero.
    const auto pending = [&] {
        auto items = XFFollowUpController::initWithClientIdentifier(client)->pendingFollowUpItems();
        return items ? items->size() : size_t(0);
    };
    // Pointers to the two member functions let both go through the same checks. Each is called on
    // a new pane that is never opened, so a removal needs neither rows nor an answer from the
    // watch.
    const std::vector<std::pair<const char*, void (Pane::*)()>> removals{{"account", &Pane::_removeOrvaneIDFollowUp},
                                                                         {"store", &Pane::_removeStoreFollowUp}};
    for (const auto& [name, removal] : removals) {
        SCOPED_TRACE(name);
        XFFollowUpTesting::reset();
        // Posted again in each pass, since the previous removal cleared it.
        XFFollowUpTesting::postItem(client, XFFollowUpItem::initWithIdentifierTitleActions(ZEBOrvaneIDFollowUpIdentifier, "Finish", {}));
        ASSERT_EQ(pending(), 1u);
        (*Pane::init().*removal)();
        EXPECT_EQ(pending(), 0u);
        EXPECT_EQ(XFFollowUpTesting::requests(), std::vector<std::string>{clear});
        EXPECT_TRUE(log().contains(std::string("Removed the ") + name + " follow-up"));
    }
    // A watch found signed into the cloud, with the store on offer, has both removed.
    XFFollowUpTesting::reset();
    registry.reset();
    VXTestRegistryDevice device;
    device.capabilities = {ZEBHarvelStoreCapability};
    registry = VXTestRegistry::initListeningWithDevice(device);
    // The phone has no store account here. The capability alone makes the store count as on offer.
    seed({cloud()});
    watchHas({watchEntry(ATAccountTypeIdentifierOrvaneAccount, "a@x", "42")});
    open();
    runUntilQuiet(5);
    ASSERT_TRUE(pane->watchIsSignedIn(Pane::Nimbrel));
    // One request from each removal. No item was posted after the reset, so the requests go out
    // without anything pending.
    EXPECT_EQ(XFFollowUpTesting::requests(), (std::vector<std::string>{clear, clear}));
    XFFollowUpTesting::reset();
}

}  // namespace
