/*
 * These tests check the page of a single watch: which rows it has, when unpairing is allowed, and
 * what is asked before an unpair request reaches the registry. start() builds a registry with one
 * watch and launches the app, and open() then pushes the page with a hand-made row whose state
 * number selects normal or migration behaviour. A test calls an action of the page, answers the
 * alert with tap() if one is shown, and compares the recorded requests with unpairRequest().
 * Locator, cellular plan and password answers are set beforehand through shared test hooks, which
 * TearDown() or the individual tests put in order.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "companion/shell/ZEBPairingController.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/kits/devicefinding/AKDeviceLocatorConfirmation.h"
#include "platform/kits/devicefinding/SKWPManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Unlike the list page's tests, this fixture makes the registry and launches the app itself, so
// that a test can choose the watch's capabilities and properties.
class ZEBPairingControllerTests : public KQTestEnvironment {
protected:
    void TearDown() override {
        // The order matters: page and app go first, then runUntilIdle() lets their remaining work
        // finish while the registry still exists, and after that the registry is released. The
        // hooks and the default account store are shared, so what a test left in them is cleared
        // as well.
        page.reset();
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
        runUntilIdle();
        registry.reset();
        SKWPTesting::reset();
        AKDeviceLocatorConfirmationTesting::reset();
        for (const auto& account : ATAccountStore::defaultStore()->accounts())
            ATAccountStore::defaultStore()->removeAccount(account);
        KQTestEnvironment::TearDown();
    }
    // A paired, ready registry with one watch of those capabilities and properties; the app launched.
    void start(const std::set<std::string>& capabilities = {}, KQDictionary properties = {}) {
        // Call this once per test and before open(), which needs both the app and the identifier
        // chosen here.
        VXTestRegistryDevice device;
        device.capabilities = capabilities;
        device.properties = std::move(properties);
        // Set after the caller's properties, so it replaces any DUID among them. The slash and the
        // ampersand are there to show whether the value is encoded in a link.
        device.properties.set(VXDevicePropertyDUID, std::string("DUID/1&x"));
        watch = KQUUID::random();
        device.pairingID = watch;
        registry = VXTestRegistry::initListeningWithDevice(device);
        registry->publishStatus(watch, 2, 4);
        // The principal class is set before the shared application is first used, so that the
        // launched application is of this class; TearDown() clears it again.
        UXApplication::_setPrincipalClass(ZEBPreferencesAppController::kqClass());
        app = ZEBPreferencesAppController::shared();
        app->setDelegate(app);
        app->_finishLaunching({});
        runUntilIdle();
    }
    // The page of the watch, shown on the settings root.
    void open(int64_t state = 1) {
        // The row stands in for one from the watch list: it needs a name, which appears in alert
        // texts, the device and a state. State 1 is an ordinary watch and 4 one that waits for
        // migration.
        auto row = XTSpecifier::init();
        row->setName("Watch");
        // Looked up on each call, so a page opened after a change gets the device as the registry
        // has it then.
        auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch);
        row->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(device)), ZEBAssociatedDeviceKey);
        row->setPropertyForKey(state, ZEBDeviceStateKey);
        page = ZEBPairingController::init();
        // The specifier has to be in place before the view loads, because the page takes its watch
        // and state from it.
        page->setSpecifier(row);
        app->settingsController()->pushViewControllerAnimated(page, false);
        page->loadViewIfNeeded();
        runUntilIdle();
    }
    std::vector<std::string> identifiers() {
        std::vector<std::string> ids;
        // Groups appear under their own identifiers here, so the expected lists name the sections
        // too.
        for (const auto& row : page->specifiers()) ids.push_back(row->identifier());
        return ids;
    }
    // Requests pile up during a test, so callers that unpair repeatedly compare with an earlier
    // count or look at the last entry.
    std::vector<std::string> unpairs() {
        std::vector<std::string> found;
        for (const auto& r : registry->pairingRequests())
            if (r.rfind("unpair ", 0) == 0) found.push_back(r);
        return found;
    }
    std::string unpairRequest(bool keep) {
        // The options are formatted by the same KQValue description as the recorded request, so
        // the comparison does not depend on how a dictionary is written out. Obliterate is true in
        // each expected request; keeping the cellular plans is what varies.
        return "unpair " + watch.UUIDString() + " " +
               KQValue(KQDictionary{{ZEBUnpairOptionObliterate, true}, {ZEBUnpairOptionPreserveCellularPlans, keep}})
                   .description();
    }
    std::shared_ptr<UXAlertController> alert() {
        // Null when the page presents nothing or something other than an alert.
        return std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    }
    bool tap(const std::string& title) {
        auto shown = alert();
        // A missing alert and a missing button both give false, so a test fails on its expectation
        // instead of crashing. Work started by the button's handler has finished when this returns
        // true.
        if (!shown || !shown->_tapActionTitled(title)) return false;
        runUntilIdle();
        return true;
    }

    std::shared_ptr<VXTestRegistry> registry;
    KQUUID watch;
    std::shared_ptr<ZEBPreferencesAppController> app;
    std::shared_ptr<ZEBPairingController> page;
};

TEST_F(ZEBPairingControllerTests, TheRowsFollowCapabilityLocatingAndMigrationState) {
    struct Case {
        const char* name;
        std::set<std::string> capabilities;
        int64_t locatorState;
        bool markSupported;
        int64_t rowState;
        std::vector<std::string> ids;
    };
    // Each case begins with the watch's own section; with() appends the rest, so a plain watch
    // ends up with PairingGroup, PairedTrovik, UnpairGroup and unpair.
    const std::vector<std::string> base{"PairingGroup", "PairedTrovik"};
    auto with = [&](std::vector<std::string> tail) {
        auto ids = base;
        ids.insert(ids.end(), tail.begin(), tail.end());
        return ids;
    };
    // A watch that can be found in the finding app gets that row and no missing row, although it
    // also has the capability for the latter. The missing row needs three things together: the
    // capability, support for marking and locator state 1.
    const Case cases[] = {
        {"plain watch", {}, 1, true, 1, with({"UnpairGroup", "unpair"})},
        {"findable in the finding app", {XKTCapabilitySeekwellWatch, ZEBCapabilitySeekwell}, 1, true, 1,
         with({"SEEKWELL_WATCH_GROUP_ID", "Seekwell Watch", "UnpairGroup", "unpair"})},
        {"may be marked as missing", {ZEBCapabilitySeekwell}, 1, true, 1,
         with({"UNPAIR_MISSING_GROUP_ID", "unpair-missing", "UnpairGroup", "unpair"})},
        {"marking not supported", {ZEBCapabilitySeekwell}, 1, false, 1, with({"UnpairGroup", "unpair"})},
        {"locating off", {ZEBCapabilitySeekwell}, 2, true, 1, with({"UnpairGroup", "unpair"})},
        {"migration watch", {}, 1, true, 4, with({"MigrationGroup", "Move Watch to a New Telvar", "UnpairGroup", "unpair"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SKWPTesting::setState(c.locatorState);
        SKWPTesting::setMarkAsMissingSupported(c.markSupported);
        // The app is launched for the first case only; later cases change the capabilities of the
        // same watch and open a new page.
        if (!registry) start(c.capabilities);
        registry->setCapabilities(watch, c.capabilities);
        // Lets the capability change arrive before the page is built from it.
        runUntilIdle();
        open(c.rowState);
        EXPECT_EQ(identifiers(), c.ids);
        EXPECT_EQ(page->specifierForID("unpair")->name(), c.rowState == 4 ? "Forget Watch" : "Unpair Watch");
        EXPECT_TRUE(page->specifierForID("unpair")->isEnabled());
        // Leaves the stack as it was, so the next case does not pile its page on this one.
        app->settingsController()->popViewControllerAnimated(false);
    }
}

TEST_F(ZEBPairingControllerTests, TheWatchRowDescribesTheWatchInGreyFootnoteTextAndDeleteRowsAreSystemRed) {
    start({}, KQDictionary{{VXDevicePropertyProductType, std::string("Wrist1,2")},
                           {VXDevicePropertyEnclosureMaterial, int64_t(2)}});
    open();
    auto row = page->specifierForID("PairedTrovik");
    ASSERT_NE(row, nullptr);
    // The cells are used outside a table and filled by hand from the row's specifier, which is
    // enough to check their texts and fonts.
    auto cell = ZEBPairingTableCell::init();
    cell->refreshCellContentsWithSpecifier(row, {});
    auto detail = cell->detailTextLabel();
    ASSERT_NE(detail, nullptr);
    // Wrist1,2 gives "Regular" and enclosure material 2 gives "Steel".
    EXPECT_EQ(cell->detailText(), "Regular Steel") << "the case size, then the material";
    EXPECT_TRUE(detail->font()->isEqual(*UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote)));
    EXPECT_TRUE(detail->textColor()->isEqual(*UXColor::systemGrayColor()));

    auto unpair = ZEBLeftAlignedDeleteButtonCell::init();
    unpair->refreshCellContentsWithSpecifier(page->specifierForID("unpair"), {});
    unpair->layoutSubviews();
    EXPECT_TRUE(unpair->textLabel()->textColor()->isEqual(*UXColor::systemRedColor()));
    EXPECT_EQ(unpair->textLabel()->textAlignment(), UXTextAlignment::Natural);
}

TEST_F(ZEBPairingControllerTests, UnpairRowsAreEnabledOnlyWhenPairedAndReadyAndStatusZeroIsIgnored) {
    start();
    // start() published status 2; this takes the watch back to 1 before the page opens, so the row
    // is disabled from the beginning.
    registry->publishStatus(watch, 1, 4);
    runUntilIdle();
    open();
    EXPECT_FALSE(page->specifierForID("unpair")->isEnabled());
    EXPECT_TRUE(log().contains("Unpair Buttons Disabled (specifiers) IsPaired: YES / VX Status Pairing / VX Compatibility State 4"));
    // Posts the notification alone and leaves the registry at status 1. That the row becomes
    // enabled after 2 shows that the page takes the status from the notification's dictionary.
    auto post = [&](int64_t status) {
        KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryStatusDidChange, nullptr,
                                                                   {{VXPairedDeviceRegistryStatusKey, status}});
        runUntilIdle();
    };
    post(2);
    EXPECT_TRUE(page->specifierForID("unpair")->isEnabled());
    // Sent while the row is enabled, because a wrongly handled 0 would then disable it and be
    // noticed.
    post(0);
    EXPECT_TRUE(page->specifierForID("unpair")->isEnabled()) << "status 0 changes nothing";
    post(5);
    EXPECT_FALSE(page->specifierForID("unpair")->isEnabled());
}

TEST_F(ZEBPairingControllerTests, TheDeviceFindingLinkCarriesTheDUIDAsAQueryValue) {
    start({XKTCapabilitySeekwellWatch});
    open();
    page->jumpToSeekwellApp();
    ASSERT_FALSE(KQSensitiveURLOpener::openedURLs().empty());
    // The slash becomes %2F and the ampersand %26; a bare ampersand would end the value at
    // "DUID/1" and begin another query item.
    EXPECT_EQ(KQSensitiveURLOpener::openedURLs().back(), "skwp1://zizazimissingdevice/device?id=DUID%2F1%26x");
}

TEST_F(ZEBPairingControllerTests, AMigrationWatchIsForgottenAtOnceAndANonCellularWatchSkipsThePlanPrompt) {
    start();
    open(4);
    // confirmedUnpair() is the step after the confirmation sheet, so no sheet is expected, and an
    // alert could only come from the plan question.
    page->confirmedUnpair();
    runUntilIdle();
    ASSERT_EQ(unpairs().size(), 1u);
    // No plan question was asked, and the request says not to keep plans.
    EXPECT_EQ(unpairs()[0], unpairRequest(false));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(log().contains("Forgetting migration device"));

    app->settingsController()->popViewControllerAnimated(false);
    open(1);
    page->confirmedUnpair();
    runUntilIdle();
    // Two, because the request for the migration watch is still in the record.
    ASSERT_EQ(unpairs().size(), 2u);
    EXPECT_EQ(unpairs()[1], unpairRequest(false));
    EXPECT_TRUE(log().contains("Not prompting whether to delete plans; Watch does not have Cellular capability"));
    EXPECT_TRUE(log().contains("Unpair succeeded!"));
    // A successful request leaves the app in its resetting state; the test of a failed request
    // expects the opposite.
    EXPECT_TRUE(app->isResetting());
}

TEST_F(ZEBPairingControllerTests, UnderAutomationThePageOffersItsUnpairButtonAndTheUnpairTurnsToPortrait) {
    const std::string path = "ZEBPairingController:DefaultView";
    // The settings root is not on screen here: the page is shown by hand.
    auto appear = [&] {
        // Both halves of the transition are needed for the page to count as having appeared, which
        // is when it offers its actions.
        page->beginAppearanceTransition(true, false);
        page->endAppearanceTransition();
    };
    start();
    open(1);
    appear();
    // The same page that later offers "unpair" offers nothing while automated testing is off.
    EXPECT_TRUE(UXAutomationManager::sharedManager()->actionNamesForViewPath(path).empty()) << "no automated testing";
    app->settingsController()->popViewControllerAnimated(false);

    UXAutomationManager::sharedManager()->setAutomatedTesting(true);
    // Turned to landscape first, as otherwise the portrait check at the end would hold without the
    // page doing anything.
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    open(1);
    appear();
    EXPECT_EQ(UXAutomationManager::sharedManager()->actionNamesForViewPath(path), std::vector<std::string>{"unpair"});
    ASSERT_TRUE(UXAutomationManager::sharedManager()->performActionFromViewPath("unpair", path));
    runUntilIdle();
    EXPECT_TRUE(unpairs().empty()) << "the automation's unpair asks first";
    // Stands for the confirm button of the sheet that the action has brought up.
    page->confirmedUnpair();
    runUntilIdle();
    EXPECT_EQ(unpairs().size(), 1u);
    EXPECT_EQ(UXDevice::currentDevice()->orientation(), UXDeviceOrientation::Portrait);

    const KQDictionary described = UXAutomationManager::descriptionOfClassNamed("ZEBPairingController");
    EXPECT_EQ(described.get(UXAutomationDocumentationDescriptionSelector).stringValue(), "Screen where we can unpair a watch");
    const KQDictionary unpair = described.get(UXAutomationViewsAndActionsSelector)
                                    .dictionaryValue()[UXAutomationDefaultView]
                                    .dictionaryValue()[UXAutomationButtonsKey]
                                    .dictionaryValue()["unpair"]
                                    .dictionaryValue();
    EXPECT_EQ(unpair[UXAutomationDestinationKey].stringValue(), "ZEBPreferencesAppController:DefaultView");
    EXPECT_EQ(unpair[UXAutomationWeightKey].integerValue(), 1);
}

TEST_F(ZEBPairingControllerTests, TheCellularPlanAlertsDecideWhetherThePlanIsKept) {
    struct Case {
        const char* name;
        bool active;
        // Three answers are told apart: an array with an entry means a plan exists, an empty one
        // that there is none, and no array together with an error that the query failed.
        std::optional<KQArray> plans;
        KQErrorRef planError;
        const char* button;  // nullptr: no alert, unpaired at once
        std::optional<bool> keep;  // none: nothing sent
    };
    // When the watch is inactive or the query fails, the plan is unknown and the alert offers just
    // to unpair, which keeps any plan. With a known plan the user decides. With none there is no
    // alert and nothing to keep.
    const Case cases[] = {
        {"inactive: ambiguous, confirmed", false, KQArray{1}, nullptr, "Unpair Watch", true},
        {"inactive: ambiguous, cancelled", false, KQArray{1}, nullptr, "Cancel", std::nullopt},
        {"a plan: keep", true, KQArray{1}, nullptr, "Keep Plan", true},
        {"a plan: delete", true, KQArray{1}, nullptr, "Remove Plan", false},
        {"a plan: cancel", true, KQArray{1}, nullptr, "Cancel", std::nullopt},
        {"no plans", true, KQArray{}, nullptr, nullptr, false},
        {"query failed: ambiguous", true, std::nullopt, KQError::make("com.orvane.telephony.error", 2),
         "Unpair Watch", true},
    };
    start({ZEBCapabilityCellularData});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The watch's state and the plan answer are changed before open(), since the page of each
        // case is made from the device as it is then.
        registry->setProperty(watch, VXDevicePropertyIsActive, c.active);
        KQCellularPlanTesting::setRemotePlanItems(c.plans, c.planError);
        runUntilIdle();
        open();
        // Counted for each case, because requests of earlier cases stay in the record.
        const size_t before = unpairs().size();
        page->confirmedUnpair();
        runUntilIdle();
        if (c.button) EXPECT_TRUE(tap(c.button));
        else EXPECT_EQ(alert(), nullptr);
        const auto sent = unpairs();
        if (!c.keep) {
            EXPECT_EQ(sent.size(), before) << "cancelled: nothing sent";
        } else {
            // Stops the test when nothing was sent, as back() below would otherwise read the
            // request of an earlier case or an empty vector.
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back(), unpairRequest(*c.keep));
        }
        app->settingsController()->popViewControllerAnimated(false);
    }
}

TEST_F(ZEBPairingControllerTests, APlanAnswerAfterTenSecondsIsIgnoredAndTheTimeOutAsks) {
    start({ZEBCapabilityCellularData});
    // The answer takes 11 seconds, one more than the page waits.
    KQCellularPlanTesting::setRemotePlanItems(KQArray{1}, nullptr, 11);
    open();
    page->confirmedUnpair();
    // At 9.9 seconds the page is still waiting; 0.2 more makes 10.1 and the time-out asks. Another
    // 2 makes 12.1, past the late answer at 11, which must neither be logged as received nor
    // replace the alert.
    advance(9.9);
    EXPECT_EQ(alert(), nullptr);
    advance(0.2);
    ASSERT_NE(alert(), nullptr);
    EXPECT_TRUE(log().contains("Timeout waiting for plans from watch!"));
    advance(2);
    EXPECT_FALSE(log().contains("Received plan query response before timeout."));
    // "Watch" is the name that open() gave the row.
    EXPECT_EQ(alert()->message(),
              std::optional<std::string>("The cellular plan of Watch cannot be checked. Unpairing keeps any plan, so Watch can use it "
                                         "again when you pair it."));
}

TEST_F(ZEBPairingControllerTests, MarkingAsMissingMustSucceedBeforeTheUnpair) {
    SKWPTesting::setMarkAsMissingSupported(true);
    start({ZEBCapabilitySeekwell});
    // Marking as missing needs an account that is set up for the device locator; the assertion
    // after open() checks that the page accepts it.
    auto account = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "user@example.org");
    account->setProvisionedForDataclass(ATAccountDataclassDeviceLocator, true);
    ATAccountStore::defaultStore()->addAccount(account);
    open();
    ASSERT_TRUE(page->allowsMarkAsMissing());

    // The first value says whether the prompt was cancelled, the second is the token obtained.
    // Cancelled and without a token, the flow has to end before the watch is marked or unpaired.
    AKDeviceLocatorConfirmationTesting::setAnswer(true, std::nullopt);
    page->confirmedUnpairMissing();
    runUntilIdle();
    EXPECT_TRUE(unpairs().empty()) << "a cancelled password prompt stops the flow";
    EXPECT_TRUE(log().contains("Attempt to Mark as Missing Failed!"));

    AKDeviceLocatorConfirmationTesting::setAnswer(false, std::string("token"));
    page->confirmedUnpairMissing();
    runUntilIdle();
    const auto calls = SKWPTesting::calls();
    // One call after two attempts: the cancelled one did not get as far as marking.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("markAsMissing DUID/1&x")), 1);
    ASSERT_EQ(AKDeviceLocatorConfirmationTesting::prompts().size(), 2u);
    // A recorded prompt joins account, message and button title with "|". Index 1 is the second
    // attempt.
    EXPECT_EQ(AKDeviceLocatorConfirmationTesting::prompts()[1], "user@example.org|Your watch will be locked to the account user@example.org and marked as missing.|Mark as Missing");
    ASSERT_EQ(unpairs().size(), 1u);
    EXPECT_EQ(unpairs()[0], unpairRequest(false));
}

// The sheets are shown by the rows' own actions and keep working after those return.
TEST_F(ZEBPairingControllerTests, EachConfirmationSheetsConfirmButtonSendsTheUnpairAndItsCancelNothing) {
    // The action is stored as a pointer to a member function, so both sheets run through the same
    // steps.
    struct Case {
        const char* name;
        void (ZEBPairingController::*confirm)();
        const char* confirmButton;
        const char* cancelButton;
    };
    const Case cases[] = {
        {"unpair", &ZEBPairingController::confirmUnpairing, "Unpair", "Cancel"},
        {"unpair as missing", &ZEBPairingController::confirmUnpairingMissing, "Unpair and Mark as Missing",
         "Cancel"},
    };
    // The watch has no capabilities, so the page has no row for the missing case; its action is
    // called directly.
    start();
    open();
    // Running total of expected requests. Cancelling has to leave it unchanged, and confirming
    // raises it by one.
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ((*page).*c.confirm)();
        runUntilIdle();
        // Cancelled first and confirmed on a second showing, which also proves that a cancelled
        // sheet can be brought up again.
        ASSERT_TRUE(tap(c.cancelButton));
        EXPECT_EQ(unpairs().size(), sent);
        ((*page).*c.confirm)();
        runUntilIdle();
        ASSERT_TRUE(tap(c.confirmButton));
        ASSERT_EQ(unpairs().size(), ++sent);
        EXPECT_EQ(unpairs().back(), unpairRequest(false));
    }
}

TEST_F(ZEBPairingControllerTests, AFailedUnpairRequestClearsTheResetAndDoesNotReportUnpairing) {
    start();
    // The registry records the unpair request and answers it with this error.
    registry->setPairingAnswer(KQError::make("VXPairingErrorDomain", 7));
    open();
    page->confirmedUnpair();
    runUntilIdle();
    EXPECT_TRUE(log().contains("Unpair failed with error:"));
    // The app must leave its resetting state when the request fails, or it would go on as if the
    // watch were being removed.
    EXPECT_FALSE(app->isResetting());
    EXPECT_TRUE(page->specifierForID("unpair")->isEnabled()) << "the registry is still ready";
    EXPECT_FALSE(log().contains("Unpair succeeded!"));
}

}  // namespace
