/*
 * Drives the About page against a test registry and scripted answers, then reads back what its
 * rows show. A test that opens the pane registers a watch first, since the rows and the shared
 * ZEBAboutDataSource take their values from the active one. Asking for the rows starts the
 * queries; their answers land during runUntilIdle, so a row read before it still shows the dash
 * and one read after it shows the result. The data source is shared by the panes of a test, so an
 * answer, a new name or the ICCID position reached by tapping lives there and not in the pane.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ipc/KQQIPCTesting.h"

#include "companion/settings/ZEBAboutTextViewController.h"
#include "companion/settings/about/ZEBAboutController.h"
#include "platform/ui/UXAutomationManager.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/intl/KQLocale.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/QTRemoteBundleInfo.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXHelpViewController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTextFieldReturn.h"
#include "platform/ui/UXTextInputTraits.h"

namespace {

// The app count is zero on purpose: a count of 0 must show as "0", while the dash is kept for a
// count that has not come. The values are doubles, so the page also has to drop the fraction:
// 1234567.0 shows as "1,234,567".
KQDictionary aboutInfo() {
    return KQDictionary{{kJUSAboutSongsKey, 1234567.0}, {kJUSAboutPhotosKey, 12.0}, {kJUSAboutAppsKey, 0.0},
                        {kJUSAboutAvailableStorageKey, 2.0e9}};
}

class ZEBAboutControllerTests : public ZEBSettingsListTestBase {
protected:
    // Without cellular the device keeps its default capabilities, and the pane then leaves out the
    // telephony rows. The watch is read back from the shared registry, so the tests hold the same
    // device that the pane finds as active.
    void startWatch(bool cellular, KQDictionary properties = {}) {
        VXTestRegistryDevice device;
        if (cellular) device.capabilities = {XKTCellularDataCapabilityUUID};
        device.properties = std::move(properties);
        registry = VXTestRegistry::initListeningWithDevice(device);
        watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    }
    // The pane in a navigation stack, its rows asked for (which starts the queries).
    std::shared_ptr<ZEBAboutController> open() {
        // Pane and stack are kept in members because value() and the checks on presented
        // controllers read pane_ after this returns. A second call replaces both, while the data
        // source stays as it was.
        pane_ = ZEBAboutController::init();
        nav_ = UXNavigationController::initWithRootViewController(pane_);
        pane_->specifiers();
        return pane_;
    }
    // Runs the row's own getter, so a test sees the text the row would draw. A missing row gives a
    // text with its id instead of a null access, and the failed comparison then names the row.
    std::string value(const std::string& id) {
        auto row = pane_->specifierForID(id);
        return row ? row->performGetter().stringValue() : "(no row " + id + ")";
    }
    void checkTelephonyRowsAndIndicator(const std::string& order, bool telephony);
    // Before the toggle the row joins model number and region, "QX123" and "ZZ/Z" giving
    // "QX123ZZ/Z". Afterwards it shows the regulatory number, unless that is the word "Unknown",
    // which counts as having none.
    void checkModelToggle(const char* regulatory) {
        startWatch(false, KQDictionary{{VXDevicePropertyModelNumber, "QX123"}, {VXDevicePropertyRegionInfo, "ZZ/Z"},
                                       {VXDevicePropertyRegulatoryModelNumber, regulatory}});
        open();
        EXPECT_EQ(value("DEVICE_MODEL_CELL_ID"), "QX123ZZ/Z");
        // Calls the row's action directly in place of a tap; the row is looked up again afterwards
        // by value(), so the new text must come from the data source's state.
        ZEBAboutDataSource::sharedInstance()->updateModelSpecifier(pane_->specifierForID("DEVICE_MODEL_CELL_ID"));
        EXPECT_EQ(value("DEVICE_MODEL_CELL_ID"), std::string(regulatory) == "Unknown" ? "QX123ZZ/Z" : regulatory);
    }
    // Takes the system version the watch reports and the guide version expected for it, for
    // example "4.3" and "4.0". The ASSERT lines leave this helper but not the calling test, so
    // nothing that needs their result may follow a call.
    void checkUserGuide(const char* os, const char* version) {
        startWatch(false, KQDictionary{{VXDevicePropertySystemVersion, os}});
        open();
        ZEBAboutDataSource::sharedInstance()->showUserManual(nullptr);
        // The guide comes wrapped in a navigation controller of its own, so the presented
        // controller is unwrapped before its version can be read.
        auto nav = kq::as<UXNavigationController>(pane_->presentedViewController());
        ASSERT_TRUE(nav) << os;
        auto help = kq::as<UXHelpViewController>(nav->topViewController());
        ASSERT_TRUE(help);
        EXPECT_EQ(help->version(), version) << os;
        EXPECT_EQ(help->identifier(), "watch");
        EXPECT_TRUE(help->showTopicViewOnLoad());
    }
    static bool indicator() { return UXApplication::sharedApplication()->isNetworkActivityIndicatorVisible(); }
    std::shared_ptr<ZEBAboutController> pane_;
    std::shared_ptr<UXNavigationController> nav_;
};

TEST_F(ZEBAboutControllerTests, AWatchWithoutCellularShowsCountsOnceTheWatchAnswers) {
    startWatch(false);
    KQLocale::setCurrentLocaleIdentifier("en_US");
    JUSManagerTesting::setTimeout(5);
    open();
    // These four rows depend on the cellular capability, which this watch was not given.
    for (const char* id : {"CARRIER_CELL_ID", "IMEI_CELL_ID", "ICCID_CELL_ID", "EID_CELL_ID"}) EXPECT_FALSE(pane_->specifierForID(id)) << id;
    EXPECT_EQ(value("SONGS_CELL_ID"), ZEBAboutDataSource::dash());
    EXPECT_EQ(value("STORAGE_AVAILABLE_CELL_ID"), ZEBAboutDataSource::dash());
    auto table = pane_->table();
    // The sections are asked for before the clear, so whatever that first load records is dropped
    // and updates() holds just what the answer causes.
    table->numberOfSections();
    table->clearUpdates();

    // Scripted after the dashes were read, so the same open page is seen both before and after its
    // answer.
    JUSManagerTesting::scriptAnswer(JUSMessageAboutInfo, aboutInfo());
    runUntilIdle();
    // The four counts are redrawn together, in one batch without animation.
    std::vector<UXIndexPath> paths;
    for (const char* id : {"SONGS_CELL_ID", "PHOTOS_CELL_ID", "APPLICATIONS_CELL_ID", "STORAGE_AVAILABLE_CELL_ID"})
        paths.push_back(*pane_->indexPathForSpecifier(pane_->specifierForID(id)));
    // Gathers the paths over all row reloads. The comparison below is by order and length, so a
    // row redrawn twice, or one row too many, fails as well as a missing one.
    std::vector<UXIndexPath> reloaded;
    for (const auto& update : table->updates()) {
        EXPECT_NE(update.kind, UXTableViewUpdate::Kind::ReloadData) << "never the whole list";
        if (update.kind != UXTableViewUpdate::Kind::ReloadRows) continue;
        EXPECT_EQ(update.animation, UXTableViewRowAnimation::None);
        reloaded.insert(reloaded.end(), update.indexPaths.begin(), update.indexPaths.end());
    }
    EXPECT_EQ(reloaded, paths);
    const auto& batches = table->updatesBatches();
    ASSERT_FALSE(batches.empty());
    // The first batch number must not be 0 and the others must equal it: with numbers 1, 1, 1 the
    // count is 3 and matches the size, with 1, 1, 2 it is 2 and fails.
    EXPECT_NE(batches.front(), 0);
    EXPECT_EQ(std::count(batches.begin(), batches.end(), batches.front()), std::ptrdiff_t(batches.size())) << "one batch";
    EXPECT_EQ(value("SONGS_CELL_ID"), "1,234,567");
    // Zero is an answer and not a gap, so it replaces the dash.
    EXPECT_EQ(value("APPLICATIONS_CELL_ID"), "0");
    EXPECT_NE(value("STORAGE_AVAILABLE_CELL_ID"), ZEBAboutDataSource::dash());
    EXPECT_FALSE(indicator());
    // A second page of the same data source does not ask again.
    open();
    // Idling gives a second request the chance to go out before the count is taken; without it the
    // count of 1 would prove nothing.
    runUntilIdle();
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageAboutInfo), 1);
}

TEST_F(ZEBAboutControllerTests, ThePageShownAsksTheWatchAtOnceAndShowsWhatItAndTheRegistryReport) {
    // The serial number and the addresses are secure properties: the registry's record holds them by reference,
    // and the app (entitled as it is) reads their values.
    KQQIPCTesting::setCurrentProcessIdentity(
        KQPeerIdentity::withBundleIdentifier("com.orvane.Zizazi", {{"com.orvane.veska.veskaregistry", true}}));
    // The device is built here because startWatch has no parameter for secure properties. The
    // process identity is set before it, so the entitlement is in place when the page reads those
    // values.
    VXTestRegistryDevice device;
    device.properties = KQDictionary{{VXDevicePropertyTotalStorage, 32.0e9}, {VXDevicePropertyModelNumber, "QX123"}};
    device.secureProperties = KQDictionary{{VXDevicePropertySerialNumber, "QQ0000000A"}, {VXDevicePropertyBluetoothMACAddress, "02:00:00:ab:cd:01"}};
    registry = VXTestRegistry::initListeningWithDevice(device);
    watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    KQLocale::setCurrentLocaleIdentifier("en_US");
    JUSManagerTesting::setTimeout(5);
    // The answer has to be ready before the window shows the page, since appearing is what sends
    // the request.
    JUSManagerTesting::scriptAnswer(JUSMessageAboutInfo, aboutInfo());
    // Unlike open(), this does not ask for the rows, so the single request counted below comes
    // from showing the page in a window.
    pane_ = ZEBAboutController::init();
    nav_ = UXNavigationController::initWithRootViewController(pane_);
    auto window = UXWindow::init();
    window->setRootViewController(nav_);
    window->makeKeyAndVisible();
    runUntilIdle();
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageAboutInfo), 1) << "asked as the page came on screen, before a row was drawn";
    // The expected texts show the formatting: sizes count in steps of a thousand, so 2.0e9 bytes
    // is "2.0 GB" and 32.0e9 is "32.0 GB"; the Bluetooth address is put in upper case; a model
    // without a region stands alone.
    const struct {
        const char* row;
        const char* shown;
    } rows[] = {{"SONGS_CELL_ID", "1,234,567"}, {"STORAGE_AVAILABLE_CELL_ID", "2.0 GB"}, {"CAPACITY_CELL_ID", "32.0 GB"},
                {"DEVICE_MODEL_CELL_ID", "QX123"}, {"SERIAL_NUMBER_CELL_ID", "QQ0000000A"},
                {"DEVICE_BLUETOOTH_ADDRESS_CELL_ID", "02:00:00:AB:CD:01"}};
    for (const auto& r : rows) EXPECT_EQ(value(r.row), r.shown) << r.row;
}

TEST_F(ZEBAboutControllerTests, TheLegalFooterLinksTheAddressAndOpensItAsASensitiveURL) {
    startWatch(false);
    open();
    auto group = pane_->specifierForID("LEGAL_GROUP_CELL_ID");
    ASSERT_TRUE(group);
    const std::string footer = group->propertyForKey(XTFooterHyperlinkViewTitleKey).stringValue();
    const std::string address = ZEBLegalWebAddress();
    // The link range is stored as text, location first and length second: an address of 24
    // characters starting at position 30 gives "{30, 24}". If the address were not in the footer,
    // find would return npos and the comparison would fail.
    EXPECT_EQ(group->propertyForKey(XTFooterHyperlinkViewLinkRangeKey).stringValue(),
              "{" + std::to_string(footer.find(address)) + ", " + std::to_string(address.size()) + "}");
    EXPECT_EQ(group->propertyForKey(XTFooterHyperlinkViewActionKey).stringValue(), "tappedOrvaneLegalLink");
    // The property above holds just the action's name, so the method is called here directly to
    // check what it opens.
    ZEBAboutDataSource::sharedInstance()->tappedOrvaneLegalLink();
    EXPECT_EQ(KQSensitiveURLOpener::openedURLs(), (std::vector<std::string>{address}));
}

TEST_F(ZEBAboutControllerTests, AFailedAnswerAlertsOnceAndKeepsTheDashes) {
    startWatch(false);
    // A nullopt answer with an error stands for a query that failed. It is scripted before open(),
    // because that call starts the query.
    JUSManagerTesting::scriptAnswer(JUSMessageAboutInfo, std::nullopt, KQError::errorWithDomain(JUSErrorDomain, 1));
    open();
    runUntilIdle();
    auto alert = kq::as<UXAlertController>(pane_->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().value_or("").find("About Controller Loading"), std::string::npos);
    for (const char* id : {"SONGS_CELL_ID", "PHOTOS_CELL_ID", "STORAGE_AVAILABLE_CELL_ID"})
        EXPECT_EQ(value(id), ZEBAboutDataSource::dash()) << id;
    // A failure has to end the query like an answer does, or the indicator would keep spinning.
    EXPECT_FALSE(indicator());
}

// The carrier answers when the queries start; `order` gives the about info (a) and the plan notification (p).
void ZEBAboutControllerTests::checkTelephonyRowsAndIndicator(const std::string& order, bool telephony) {
    // The telephony answers are set up before open(), as that call starts the queries. No about
    // answer is scripted, so that query stays pending until the 'a' step hands one straight to the
    // data source.
    startWatch(true);
    QTRemoteBundleInfoTesting::setConnectionOpens(telephony);
    QTRemoteBundleInfoTesting::setRemoteBundleInfo(
        KQDictionary{{"kCarrier", KQDictionary{{"CarrierName", "Rivo"}, {"BundleVersion", "47.1"}}}});
    JUSManagerTesting::setTimeout(60);
    open();
    const auto all = ids(pane_->specifiers());
    // True if the row id stands directly behind the anchor. Both end checks come before the
    // dereference: the anchor may be missing, or it may be the last row.
    auto after = [&](const char* id, const char* anchor) {
        auto at = std::find(all.begin(), all.end(), anchor);
        return at != all.end() && at + 1 != all.end() && *(at + 1) == id;
    };
    EXPECT_TRUE(after("CARRIER_CELL_ID", "OS_VERSION_CELL_ID"));
    // Together with the next two checks this fixes an unbroken run: Bluetooth address, IMEI,
    // ICCID, EID.
    EXPECT_TRUE(after("IMEI_CELL_ID", "DEVICE_BLUETOOTH_ADDRESS_CELL_ID"));
    EXPECT_TRUE(after("ICCID_CELL_ID", "IMEI_CELL_ID"));
    EXPECT_TRUE(after("EID_CELL_ID", "ICCID_CELL_ID"));
    runUntilIdle();
    // The carrier row joins the name and the bundle version, "Rivo" and "47.1". With no connection
    // it keeps the dash.
    EXPECT_EQ(value("CARRIER_CELL_ID"), telephony ? "Rivo 47.1" : ZEBAboutDataSource::dash());
    for (const char step : order) {
        // Checked before each step, so with "ap" the indicator must still be on after the about
        // info has come and before the plans have. It may go off just when the last pending query
        // ends.
        EXPECT_TRUE(indicator());
        // A null error marks this as a good answer.
        if (step == 'a') ZEBAboutDataSource::sharedInstance()->handleAboutInfoError(aboutInfo(), nullptr);
        else KQCellularPlanTesting::postPlanInfoChange();
        runUntilIdle();
    }
    EXPECT_FALSE(indicator());
}

// Either query can be the last to finish, so both orders are run; an indicator tied to one of them
// would pass one order and fail the other.
TEST_F(ZEBAboutControllerTests, TelephonyRowsAndTheIndicatorAboutInfoFirst) { checkTelephonyRowsAndIndicator("ap", true); }
TEST_F(ZEBAboutControllerTests, TelephonyRowsAndTheIndicatorPlansFirst) { checkTelephonyRowsAndIndicator("pa", true); }
// Without a telephony connection no carrier answer comes: the query counts as failed so the indicator can hide.
TEST_F(ZEBAboutControllerTests, TelephonyRowsAndTheIndicatorWithoutATelephonyConnection) { checkTelephonyRowsAndIndicator("ap", false); }

TEST_F(ZEBAboutControllerTests, IdentifiersAreGroupedAndMissingOnesShowNotAvailable) {
    struct Case {
        const char* in;
        size_t n;
        const char* out;
    };
    // A length that divides evenly must leave no space at the end, and a remainder forms a short
    // last group: "12345" in fours is "1234 5".
    for (const Case& c : {Case{"89014103211118510720", 4, "8901 4103 2111 1851 0720"}, Case{"1234", 4, "1234"},
                          Case{"12345", 4, "1234 5"}, Case{"", 5, ""}})
        EXPECT_EQ(ZEBAboutDataSource::groupedBy(c.in, c.n), c.out) << c.in;
    // The IMEI has fixed groups of 2, 6, 6 and 1 digits, so n is unused here and 0 merely fills
    // the field. Short input is split as far as it goes: "356" becomes "35 6".
    for (const Case& c : {Case{"356938035643809", 0, "35 693803 564380 9"}, Case{"35", 0, "35"}, Case{"356", 0, "35 6"}})
        EXPECT_EQ(ZEBAboutDataSource::formattedIMEI(c.in), c.out) << c.in;

    startWatch(true, KQDictionary{{VXDevicePropertyCSN, std::string(32, 'a')}, {VXDevicePropertyIMEI, std::string()},
                                  {VXDevicePropertySerialNumber, std::string()}, {VXDevicePropertyWIFIMACAddress, "aa:bb:cc"}});
    open();
    const std::string na = KQBundle::mainBundle()->localizedStringForKey("N/A", {}, ZEBAboutTable);
    EXPECT_EQ(value("IMEI_CELL_ID"), na);
    EXPECT_EQ(value("SERIAL_NUMBER_CELL_ID"), na);
    EXPECT_EQ(value("DEVICE_WIFI_ADDRESS_CELL_ID"), "AA:BB:CC");
    // The ICCID comes from the cellular plans and not from a registry property. No plans were set,
    // so the row shows the dash for "not known yet" rather than N/A.
    EXPECT_EQ(value("ICCID_CELL_ID"), ZEBAboutDataSource::dash());
    auto eid = ZEBEIDDetailsController::init();
    ASSERT_EQ(eid->specifiers().size(), 1u);
    // The EID page takes its value from the CSN property, in upper case and groups of five: 32
    // characters make six full groups and a last one of two.
    EXPECT_EQ(eid->specifiers()[0]->performGetter().stringValue(), "AAAAA AAAAA AAAAA AAAAA AAAAA AAAAA AA");
    // No SEID: the page has no row.
    EXPECT_TRUE(ZEBSEIDDetailsController::init()->specifiers().empty());
}

TEST_F(ZEBAboutControllerTests, TheSelectedPlansICCIDComesFirstAndTapsCycle) {
    startWatch(true);
    open();
    // The plan without an ICCID must drop out, and the plan marked true, the selected one, must
    // move ahead of "1111" although it is last in the list.
    KQCellularPlanTesting::setPlans(KQArray{KQValue(KQCellularPlanItem::initWithICCID(std::string("1111"), false)),
                                            KQValue(KQCellularPlanItem::initWithICCID(std::nullopt, false)),
                                            KQValue(KQCellularPlanItem::initWithICCID(std::string("2222"), true))},
                                    true);
    // The notification carries an error, yet the plans are still read: the error must not throw
    // away a list that is there.
    KQCellularPlanTesting::postPlanInfoChange(KQError::errorWithDomain("plans", 3));
    runUntilIdle();
    auto source = ZEBAboutDataSource::sharedInstance();
    EXPECT_EQ(source->simICCIDs(), (std::vector<std::string>{"2222", "1111"}));
    std::vector<std::string> shown;
    for (int tap = 0; tap < 3; ++tap) {
        // Read before the tap, so the three readings are the starting value, the next one, and the
        // first again after the wrap.
        shown.push_back(value("ICCID_CELL_ID"));
        source->updateICCIDSpecifier(pane_->specifierForID("ICCID_CELL_ID"));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"2222", "1111", "2222"}));
    // A later empty list keeps the ICCIDs.
    KQCellularPlanTesting::setPlans(KQArray{}, true);
    // A real change notification is posted with the list now empty, so the data source does look
    // again and has to decide to keep its two entries.
    KQCellularPlanTesting::postPlanInfoChange();
    runUntilIdle();
    EXPECT_EQ(source->simICCIDs().size(), 2u);
}

TEST_F(ZEBAboutControllerTests, TheModelRowTogglesToTheRegulatoryNumber) { checkModelToggle("A2000"); }
TEST_F(ZEBAboutControllerTests, AnUnknownRegulatoryNumberKeepsTheModelWithRegion) { checkModelToggle("Unknown"); }

TEST_F(ZEBAboutControllerTests, RenamingSendsTheNameWhichWinsOverTheRegistryAndAnEmptyOneChangesNothing) {
    startWatch(false, KQDictionary{{VXDevicePropertyName, "Old"}});
    // An empty reply without an error is enough for the rename to count as accepted.
    JUSManagerTesting::scriptAnswer(JUSMessageSetDeviceName, KQDictionary{});
    open();
    int posted = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBAboutControllerUserDidChangeDeviceNameNotification, nullptr, nullptr, [&](const KQNotification&) { ++posted; });
    auto page = ZEBAboutNameEditingController::init();
    // The text field is the second specifier. at() throws if the page has fewer, instead of
    // reading past the end.
    auto field = page->specifiers().at(1);
    EXPECT_EQ(kq::as<XTTextFieldSpecifier>(field)->placeholder(), "Old");
    field->performSetter(std::string());
    // Notification and request could both come late, so the queue is drained before checking that
    // neither happened.
    runUntilIdle();
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageSetDeviceName), 0);
    field->performSetter(std::string("New"));
    runUntilIdle();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageSetDeviceName), 1);
    // The registry still holds "Old", so this text must come from the name the user entered.
    EXPECT_EQ(value("NAME_CELL_ID"), "New");
    // The observer's block writes to the local counter by reference, so it must be removed before
    // the test returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZEBAboutControllerTests, TheNameFieldTakesTheKeyboardOnScreenAndGivesItUpWhenThePageGoesOrIsSuspended) {
    startWatch(false, KQDictionary{{VXDevicePropertyName, "Old"}});
    open();
    auto page = ZEBAboutNameEditingController::init();
    // Pushed without animation, so the page is on the stack at once.
    nav_->pushViewControllerAnimated(page, false);
    // The name field is made with its row, so the view needs a size and a layout pass before
    // nameField() is asked for.
    page->view()->setFrame({0, 0, 375, 667});
    page->view()->layoutIfNeeded();
    auto field = page->nameField();
    ASSERT_TRUE(field);
    const UXTextInputTraits traits = UXTextFieldInputTraits(*field);
    EXPECT_EQ(traits.autocapitalizationType, UXTextAutocapitalizationTypeSentences);
    EXPECT_EQ(traits.autocorrectionType, UXTextAutocorrectionTypeNo);
    EXPECT_EQ(traits.returnKeyType, UXReturnKeyTypeDone);
    EXPECT_TRUE(field->adjustsFontSizeToFitWidth());
    EXPECT_EQ(field->textAlignment(), UXTextAlignment::Left);
    // The clear button always shows, in the app's own "name-cancel" image, tinted apart for its two states.
    EXPECT_EQ(field->clearButtonMode(), UXTextField::ViewMode::Always);
    const auto normal = field->_clearButton()->imageForState(UXControlState::Normal);
    const auto highlighted = field->_clearButton()->imageForState(UXControlState::Highlighted);
    ASSERT_TRUE(normal && highlighted);
    // A placeholder would mean that the named image was not found.
    EXPECT_FALSE(normal->isPlaceholder());
    EXPECT_NE(normal, highlighted);
    EXPECT_FALSE(field->isEditing());
    // No window shows the page here, so the appearance callbacks are called by hand.
    page->viewDidAppear(false);
    EXPECT_TRUE(field->isEditing());
    page->suspend();
    EXPECT_FALSE(field->isEditing());
    // Editing is started again so that the end checked next can only come from viewWillDisappear
    // and not from the suspend before it.
    page->viewDidAppear(false);
    ASSERT_TRUE(field->isEditing());
    page->viewWillDisappear(false);
    EXPECT_FALSE(field->isEditing());
    // The Done key closes the page.
    page->viewDidAppear(false);
    ASSERT_TRUE(field->isEditing());
    EXPECT_TRUE(UXTextFieldPressReturn(*field));
    // Closing the page may finish after the key press returns, so the stack is looked at once
    // idle.
    runUntilIdle();
    EXPECT_NE(nav_->topViewController(), page);
}

// The guide has one edition per main version here, so 4.3 is mapped to "4.0" and not passed on as
// it is.
TEST_F(ZEBAboutControllerTests, TheUserGuideOfAFourWatchIsFour) { checkUserGuide("4.3", "4.0"); }
TEST_F(ZEBAboutControllerTests, TheUserGuideFromFiveOnIsFive) {
    checkUserGuide("5.0", "5.0");
}

// The data source keeps the watch it was made for; the guide follows the watch shown now.
TEST_F(ZEBAboutControllerTests, TheUserGuideFollowsTheWatchActiveNow) {
    // The page is opened while the 4.3 watch is active, which ties the shared data source to that
    // watch.
    startWatch(false, KQDictionary{{VXDevicePropertySystemVersion, "4.3"}});
    open();
    VXTestRegistryDevice second;
    second.name = "Second Watch";
    // Added inactive and switched to afterwards, so the change of active watch happens with the
    // page already open.
    second.active = false;
    second.properties = KQDictionary{{VXDevicePropertySystemVersion, "5.1"}};
    const KQUUID other = registry->addDevice(second);
    registry->setActiveDevice(other);
    runUntilIdle();
    ZEBAboutDataSource::sharedInstance()->showUserManual(nullptr);
    auto nav = kq::as<UXNavigationController>(pane_->presentedViewController());
    ASSERT_TRUE(nav);
    auto help = kq::as<UXHelpViewController>(nav->topViewController());
    ASSERT_TRUE(help);
    // 5.1 maps to "5.0"; the watch the data source was made for would have given "4.0".
    EXPECT_EQ(help->version(), "5.0");
}

TEST_F(ZEBAboutControllerTests, TheLearnMorePageTellsTheAutomationItsDoneButtonGoesBack) {
    // The description is found by class name, before any instance of the page exists.
    const KQDictionary described = UXAutomationManager::descriptionOfClassNamed("ZEBAboutTextViewController");
    EXPECT_EQ(described.get(UXAutomationDocumentationDescriptionSelector).stringValue(),
              "About text view controller.  Only thing that can happen is we go back");
    // The manager is shared by the whole process, so the flag is set back at the end to keep it
    // from reaching other tests.
    UXAutomationManager::sharedManager()->setAutomatedTesting(true);
    auto host = UXViewController::init();
    auto page = ZEBAboutTextViewController::init();
    host->presentViewControllerAnimatedCompletion(page, false, nullptr);
    page->viewDidAppear(false);
    // The path joins the class name and the view's name with a colon, and "done" names the action.
    // The result just says that an action was found and run; the dismissal is checked separately
    // below.
    EXPECT_TRUE(UXAutomationManager::sharedManager()->performActionFromViewPath("done", "ZEBAboutTextViewController:DefaultView"));
    runUntilIdle();
    EXPECT_FALSE(host->presentedViewController());
    UXAutomationManager::sharedManager()->setAutomatedTesting(false);
}

}  // namespace
