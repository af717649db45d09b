/*
 * Checks the passkey page by itself and then the manual pairing flow around it. Text typed into a
 * hidden field is drawn as digits by a separate view, and reaching six characters hands the code
 * to a hook. In the flow, watches added to a test registry become rows, picking one pushes the
 * passkey page, and the code goes back to the registry as a request. Observing and discovery
 * follow the appearance transitions, and text or registry changes need the queues to run before
 * they are checked.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/ui/UXActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "companion/setup/ZEBManualPairing.h"
#include "companion/setup/ZEBPasskeyEntryViewController.h"
#include "companion/setup/ZEBSecurePairing.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXView.h"

namespace {

// A passkey page that records what its hook got.
class RecordingPasskeyPage : public ZEBPasskeyEntryViewController {
public:
    static std::shared_ptr<RecordingPasskeyPage> make() {
        auto page = std::shared_ptr<RecordingPasskeyPage>(new RecordingPasskeyPage());
        // Set-up is a separate step after the shared pointer owns the object. Inside a base
        // constructor, C++ would not dispatch virtual calls to this class, and shared_from_this
        // would not work yet.
        page->_initPasskeyEntry();
        return page;
    }
    // Replaces the hook without calling the base, so a completed code is kept here and goes no
    // further.
    void enteredPasskey(const std::string& passkey) override { entered.push_back(passkey); }
    std::vector<std::string> entered;
};

class ZEBPasskeyEntryTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        page = RecordingPasskeyPage::make();
        window = UXWindow::init();
        window->setRootViewController(page);
        // The page is shown in the key window and then taken through a full appearance, which is
        // what puts the field into editing and starts the observing.
        window->makeKeyAndVisible();
        page->view()->setFrame({0, 0, 375, 667});
        page->beginAppearanceTransition(true, false);
        page->endAppearanceTransition();
        runUntilIdle();
    }
    void TearDown() override {
        // The window holds the page as its root, so it goes first; the page is then released while
        // the environment is still up.
        window.reset();
        page.reset();
        KQTestEnvironment::TearDown();
    }
    void type(const std::string& text) {
        // Clears the field first, so the text replaces what was there. The rest goes in as one
        // insertion, like a paste, and the page sees the final length without the steps between.
        page->passkeyField()->setText("");
        page->passkeyField()->insertText(text);
        runUntilIdle();
    }
    std::vector<std::string> shownDigits() {
        std::vector<std::string> digits;
        // A label without text and one with empty text both count as an empty slot.
        for (const auto& label : page->pinKeyView()->digitLayers()) digits.push_back(label->text().value_or(""));
        return digits;
    }
    std::shared_ptr<RecordingPasskeyPage> page;
    std::shared_ptr<UXWindow> window;
};

TEST_F(ZEBPasskeyEntryTests, TheFieldIsASecureNumberPadThatEditsOnAppearing) {
    EXPECT_TRUE(page->passkeyField()->isSecureTextEntry());
    EXPECT_EQ(page->passkeyField()->keyboardType(), UXKeyboardTypeNumberPad);
    // The field only takes the typing; what the user sees is drawn by pinKeyView. It must be able
    // to edit while hidden.
    EXPECT_TRUE(page->passkeyField()->isHidden());
    EXPECT_TRUE(page->passkeyField()->isEditing());
    EXPECT_TRUE(page->isObservingTextChanges());
    for (const auto& dash : page->pinKeyView()->dashLayers()) {
        EXPECT_EQ(dash->text(), "–");
        EXPECT_FALSE(dash->isHidden());
    }
    // The digit drawn in the dash's place is empty until typed, or both would show at once.
    EXPECT_EQ(shownDigits(), std::vector<std::string>(6, ""));
    // The same holds for a view that has just been made, before a page has refreshed it.
    EXPECT_EQ(ZEBPinKeyView::initWithFrame({})->digitLayers()[0]->text().value_or(""), "");
}

TEST_F(ZEBPasskeyEntryTests, TheSixthDigitHandsTheCodeOverOnceAndStopsInput) {
    for (std::string typed : {"1", "12", "123", "1234", "12345"}) {
        // Adds only the last character of each string, so the field grows by one key at a time
        // from 1 to 12345. Five characters must not hand anything over.
        page->passkeyField()->insertText(typed.substr(typed.size() - 1));
        runUntilIdle();
    }
    EXPECT_TRUE(page->entered.empty());
    page->passkeyField()->insertText("6");
    runUntilIdle();
    ASSERT_EQ(page->entered, std::vector<std::string>{"123456"});
    EXPECT_FALSE(page->passkeyField()->isEnabled());
    EXPECT_FALSE(page->passkeyField()->isEditing());
    EXPECT_FALSE(page->isObservingTextChanges());
    EXPECT_TRUE(page->activityView()->isAnimating());
    // The spinner takes the place of the digits, so the two alpha values have to change together.
    EXPECT_EQ(page->activityView()->alpha(), 1);
    EXPECT_EQ(page->pinKeyView()->alpha(), 0);

    // Deleting is no longer taken until the entry is reopened.
    page->passkeyField()->deleteBackward();
    runUntilIdle();
    EXPECT_EQ(page->entered.size(), 1u);
    // The sixth slot keeps its digit because the page stopped observing when it handed the code
    // over. Without that, deleting and typing again could send a second code.
    EXPECT_EQ(shownDigits()[5], "6");

    // The log holds the length only.
    EXPECT_FALSE(log().contains("123456"));
    // Five digits stood in the field before the sixth was typed, so this finds text logged along
    // the way, not just the finished code.
    EXPECT_FALSE(log().contains("12345"));
}

TEST_F(ZEBPasskeyEntryTests, DisplayFollowsTheTextAndLongTextIsNeverTaken) {
    type("123");
    EXPECT_EQ(shownDigits(), (std::vector<std::string>{"1", "2", "3", "", "", ""}));
    for (size_t i = 0; i < 6; ++i) {
        const auto& dash = page->pinKeyView()->dashLayers()[i];
        // A slot shows either its digit or its dash. The dash is hidden and keeps its text, ready
        // to come back when the digit is deleted.
        EXPECT_EQ(dash->isHidden(), i < 3) << i;
        EXPECT_EQ(dash->text(), "–") << i;
    }
    // The code is handed over at exactly six characters, not at six or more. Seven draw the first
    // six and send nothing; deleting one leaves 123456, which is then taken.
    type("1234567");
    EXPECT_TRUE(page->entered.empty());
    EXPECT_EQ(shownDigits(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    page->passkeyField()->deleteBackward();
    runUntilIdle();
    EXPECT_EQ(page->entered, std::vector<std::string>{"123456"});
}

// Pasted text may hold digits of other scripts, several bytes each: positions count characters.
TEST_F(ZEBPasskeyEntryTests, PositionsCountCharactersNotBytes) {
    // Each of these digits takes two bytes in UTF-8, so three of them are six bytes. Counting
    // bytes would hand the code over here and cut characters apart when drawing the slots.
    type("\u0661\u0662\u0663");
    EXPECT_TRUE(page->entered.empty());
    EXPECT_EQ(shownDigits(), (std::vector<std::string>{"\u0661", "\u0662", "\u0663", "", "", ""}));
    type("\u0661\u0662\u0663\u0664\u0665\u0666");
    EXPECT_EQ(page->entered, std::vector<std::string>{"\u0661\u0662\u0663\u0664\u0665\u0666"});
}

TEST_F(ZEBPasskeyEntryTests, ReturningToEntryClearsAndTakesInputAgain) {
    type("654321");
    // Has to undo each part of the handover: the digits, the observing, the disabled field and the
    // spinner. The second code below proves that the page can hand over again.
    page->returnToPasskeyEntry();
    runUntilIdle();
    EXPECT_EQ(shownDigits(), std::vector<std::string>(6, ""));
    EXPECT_TRUE(page->isObservingTextChanges());
    EXPECT_TRUE(page->passkeyField()->isEnabled());
    EXPECT_TRUE(page->passkeyField()->isEditing());
    EXPECT_FALSE(page->activityView()->isAnimating());
    type("111111");
    EXPECT_EQ(page->entered, (std::vector<std::string>{"654321", "111111"}));
}

TEST_F(ZEBPasskeyEntryTests, SlotsShareTheWidthAndTheFieldSitsUnderTheInstructions) {
    page->viewWillLayoutSubviews();
    page->pinKeyView()->layoutSubviews();
    const GRRect label = page->instructionLabel()->frame();
    EXPECT_EQ(label.x(), 18);
    EXPECT_EQ(label.y(), 80);
    EXPECT_EQ(label.width(), 375 - 36);
    // The hidden field and the digit view share a top edge and height but not their margins, 18
    // against 25 on each side.
    EXPECT_EQ(page->passkeyField()->frame(), GRRect(18, label.maxY() + 30, 375 - 36, 50));
    EXPECT_EQ(page->pinKeyView()->frame(), GRRect(25, label.maxY() + 30, 375 - 50, 50));
    // The slot width is rounded down: 325 / 6 is 54.17, so each slot gets 54 and the six use 324
    // of the 325 points.
    const double slot = std::floor((375 - 50) / 6.0);
    const auto& dashes = page->pinKeyView()->dashLayers();
    const double w = dashes[0]->frame().width();
    EXPECT_GT(w, 0);
    for (size_t i = 0; i < 6; ++i) {
        // The dash is centred in its slot, again rounded down. For a dash 11 wide, the third slot
        // starts at 108 and adds 21, giving 129.
        EXPECT_EQ(dashes[i]->frame().x(), slot * double(i) + std::floor((slot - w) / 2)) << i;
        // The digit has the dash's frame, so nothing shifts when one replaces the other.
        EXPECT_EQ(page->pinKeyView()->digitLayers()[i]->frame(), dashes[i]->frame()) << i;
        // Side by side, inside the view: the dash's text is a dash, not a long key.
        EXPECT_GE(dashes[i]->frame().x(), 0) << i;
        if (i > 0) {
            EXPECT_LE(dashes[i - 1]->frame().maxX(), dashes[i]->frame().x()) << i;
        }
    }
    EXPECT_LE(dashes[5]->frame().maxX(), page->pinKeyView()->bounds().width());
    EXPECT_EQ(page->activityView()->frame().y(), page->pinKeyView()->frame().y());
}

TEST_F(ZEBPasskeyEntryTests, LeavingTheScreenStopsObservingAndComingBackResumes) {
    page->beginAppearanceTransition(false, false);
    page->endAppearanceTransition();
    EXPECT_FALSE(page->isObservingTextChanges());
    // Six characters would normally hand the code over; off screen they must not. The single entry
    // at the end also shows that this text is not sent later, when the page returns.
    type("123456");
    EXPECT_TRUE(page->entered.empty());
    page->beginAppearanceTransition(true, false);
    page->endAppearanceTransition();
    type("123456");
    EXPECT_EQ(page->entered.size(), 1u);
}

// ---- manual pairing: the list page over a test registry

// A watch waiting to pair by hand, advertising in the registry's layout: name, version, material, size.
std::string advertised(const std::string& name, char version = 'D', char material = 'C', char size = 'B') {
    // Nothing separates the parts: Alpha with the defaults becomes AlphaDCB, where the last three
    // characters are the codes and what precedes them is the name.
    return name + version + material + size;
}

class ZEBSecurePairingTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The registry listens before a test adds watches or opens the page. The app and the flow
        // are not made here, as some tests need only one of them.
        registry = VXTestRegistry::init();
        registry->startListening();
    }
    void TearDown() override {
        window.reset();
        flow.reset();
        app.reset();
        UXApplication::_setPrincipalClass(nullptr);
        // Runs what the released window, flow and app left in the queues while the registry they
        // used still exists. The registry is dropped only after that.
        runUntilIdle();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    KQUUID addNearbyWatch(const std::string& advertisedName) {
        VXTestRegistryDevice device;
        device.paired = false;
        device.active = false;
        device.properties.set(VXDevicePropertyAdvertisedName, advertisedName);
        const KQUUID id = registry->addDevice(device);
        // Lets the registry's news of the device be delivered, so that callers can look the watch
        // up by its id at once.
        runUntilIdle();
        return id;
    }
    void launchApp() {
        // The principal class is set before the shared application is first asked for, and
        // TearDown clears it again for the next test.
        UXApplication::_setPrincipalClass(ZEBPreferencesAppController::kqClass());
        app = ZEBPreferencesAppController::shared();
        app->setDelegate(app);
        app->_finishLaunching({});
        runUntilIdle();
    }
    void showFlow() {
        flow = ZEBSecurePairingFlowViewController::init();
        window = UXWindow::init();
        window->setRootViewController(flow);
        window->makeKeyAndVisible();
        flow->view()->setFrame({0, 0, 375, 667});
        // The transition is sent to the list page, not to the flow, because the list starts
        // discovery and its refresh timer when it appears.
        list()->beginAppearanceTransition(true, false);
        list()->endAppearanceTransition();
        runUntilIdle();
    }
    std::shared_ptr<ZEBSecurePairingViewController> list() {
        return kq::as<ZEBSecurePairingViewController>(flow->securePairingController());
    }
    std::vector<std::string> rowTexts() {
        std::vector<std::string> texts;
        auto table = list()->tableView();
        for (int64_t row = 0; row < table->numberOfRowsInSection(0); ++row)
            texts.push_back(table->cellForRowAtIndexPath({0, row})->textLabel()->text().value_or(""));
        return texts;
    }

    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<ZEBPreferencesAppController> app;
    std::shared_ptr<ZEBSecurePairingFlowViewController> flow;
    std::shared_ptr<UXWindow> window;
};

TEST_F(ZEBSecurePairingTests, TheListStartsWithOneLookingRowThatDoesNothing) {
    showFlow();
    auto table = list()->tableView();
    // With no watch found the table still has one row, so the row count and the number of devices
    // differ in this state.
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    auto cell = table->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(cell->textLabel()->text().value_or(""),
              KQBundle::mainBundle()->localizedStringForKey("SEARCHING_FOR_WATCHES", {}, "Localizable"))
        << "the row says the page is looking";
    EXPECT_TRUE(std::dynamic_pointer_cast<UXActivityIndicatorView>(cell->accessoryView())) << "with a spinning indicator";
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::None);
    // The looking row has no device behind it. Selecting it must neither index the empty list nor
    // push a page, so the stack stays at one.
    list()->tableViewDidSelectRowAtIndexPath(*table, {0, 0});
    runUntilIdle();
    EXPECT_EQ(flow->viewControllers().size(), 1u);
    EXPECT_TRUE(flow->isOverCamera());
    flow->setDarkStyle(true);
    EXPECT_FALSE(flow->isOverCamera());
}

TEST_F(ZEBSecurePairingTests, DiscoveredWatchesMergeByNameAndAreNeverDropped) {
    // This watch is known before the page opens and the others arrive while it is showing, so both
    // ways into the list are covered.
    const KQUUID first = addNearbyWatch(advertised("Alpha"));
    showFlow();
    EXPECT_EQ(registry->pairingRequests().front(), "beginDiscovery");
    addNearbyWatch(advertised("Alpha"));  // the same name again: the first one wins
    addNearbyWatch(advertised("Bravo"));
    VXTestRegistryDevice unnamed;
    unnamed.paired = false;
    unnamed.active = false;
    // A device without an advertised name gets no row. Four devices are in the registry, but one
    // repeats a name and one has none, which leaves two.
    registry->addDevice(unnamed);
    advance(ZEBManualPairingViewController::kRefreshInterval);
    runUntilIdle();
    ASSERT_EQ(list()->displayedDevices().size(), 2u);
    EXPECT_EQ(list()->displayedDevices()[0]->pairingID(), first);
    // The product name, then the name the payload carries.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Orvane Watch Alpha", "Orvane Watch Bravo"}));
    EXPECT_EQ(list()->tableView()->cellForRowAtIndexPath({0, 0})->accessoryType(),
              UXTableViewCellAccessoryType::DisclosureIndicator);

    // Losing a watch does not take its row away: the list only grows while it looks. The update
    // then returns false because it found nothing new.
    registry->removeDevice(first);
    runUntilIdle();
    advance(ZEBManualPairingViewController::kRefreshInterval);
    EXPECT_EQ(list()->displayedDevices().size(), 2u);
    EXPECT_FALSE(list()->updateDiscoveredDevices());
}

TEST_F(ZEBSecurePairingTests, RowNamesComeFromTheAdvertisingPayloadCleanedForDisplay) {
    // The literal is split because a hex escape takes as many hex digits as follow, and d and e
    // are hex digits. Joined, it would be read as one oversized escape.
    addNearbyWatch(advertised("Ab\x01" "de"));
    showFlow();
    advance(ZEBManualPairingViewController::kRefreshInterval);
    EXPECT_EQ(list()->cellNameForRow(0), "Orvane Watch Abde");
    EXPECT_EQ(ZEBDisplayableAdvertisedName("Ab\x01" "de\x7f"), "Abde");
    // Names longer than the display limit are cut to it, and 40 characters are enough to exceed
    // it.
    EXPECT_EQ(ZEBDisplayableAdvertisedName(std::string(40, 'x')), std::string(kZEBAdvertisedNameDisplayLimit, 'x'));
    // Accented letters take two bytes in UTF-8, both above the ASCII range. The cleaning has to
    // keep them whole while it drops control characters.
    EXPECT_EQ(ZEBDisplayableAdvertisedName("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_FALSE(log().contains("Ab\x01"));
}

TEST_F(ZEBSecurePairingTests, TheRefreshTimerIsMadeOnceAndStopsWithDiscoveryWhenThePageGoes) {
    showFlow();
    auto timer = list()->tableUpdateTimer();
    ASSERT_TRUE(timer);
    // The page appears a second time without having left. It must keep the running timer, or two
    // would refresh the same table.
    list()->beginAppearanceTransition(true, false);
    list()->endAppearanceTransition();
    EXPECT_EQ(list()->tableUpdateTimer(), timer);
    list()->beginAppearanceTransition(false, false);
    list()->endAppearanceTransition();
    runUntilIdle();
    EXPECT_FALSE(list()->tableUpdateTimer());
    // The test holds its own pointer to the timer, so it can tell a timer that was invalidated
    // from one the page merely let go of.
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(registry->pairingRequests().back(), "endDiscovery");
}

TEST_F(ZEBSecurePairingTests, HeaderLaysOutBothWaysAndSizesToItsTexts) {
    showFlow();
    auto header = list()->headerView();
    EXPECT_EQ(header->devices()->text(), "Devices");
    EXPECT_EQ(header->headerLabel()->attributedText()->string(), "Choose your watch below, then enter the code it shows.");
    const GRSize size = header->sizeThatFits({375, 0});
    EXPECT_EQ(size.width, 375);
    // The texts get 375 - 2 * 18 = 339 points of width, and a height so large that it sets no
    // limit.
    const double instructions = header->headerLabel()->sizeThatFits({339, 1e6}).height;
    const double title = header->devices()->sizeThatFits({339, 1e6}).height;
    // The height adds 20 above the instructions, 30 between the two texts and 5 below the title;
    // half a point is allowed for rounding. The table has to be given the same height, or the
    // header would be cut or leave a gap.
    EXPECT_NEAR(size.height, instructions + 20 + title + 30 + 5, 0.5);
    EXPECT_EQ(*list()->tableViewHeightForHeaderInSectionOfTable(*list()->tableView(), 0), size.height);
    EXPECT_EQ(header->frame().size.height, size.height);

    header->setFrame({0, 0, 375, size.height});
    header->layoutSubviews();
    EXPECT_EQ(header->headerLabel()->frame().x(), 18);
    EXPECT_EQ(header->headerLabel()->frame().y(), 20);
    EXPECT_EQ(header->devices()->frame().x(), 18);
    EXPECT_EQ(header->devices()->frame().y(), header->headerLabel()->frame().maxY() + 30);
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    header->layoutSubviews();
    // The direction belongs to the whole application, so it is put back right after the layout and
    // before the check. Mirrored, the title ends at 375 - 18 = 357.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
    EXPECT_EQ(header->devices()->frame().maxX(), 375 - 18);
}

TEST_F(ZEBSecurePairingTests, CancelTravelsFromTheListToThePairingDelegate) {
    struct Delegate : ZEBManualPairingDelegate {
        int cancelled = 0;
        void didCancelManualPairing() override { ++cancelled; }
    };
    auto delegate = std::make_shared<Delegate>();
    showFlow();
    // The delegate is set after the page is already on screen, so the flow has to use the delegate
    // it holds when the tap comes, not one remembered from its creation.
    flow->setPairingDelegate(delegate);
    ASSERT_TRUE(list()->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(list()->navigationItem()->rightBarButtonItem()->title(), "Cancel");
    list()->navigationItem()->rightBarButtonItem()->_tap();
    EXPECT_EQ(delegate->cancelled, 1);
}

TEST_F(ZEBSecurePairingTests, PickingAWatchStartsPasscodePairingAndTheCodeGoesToTheRegistryAsANumber) {
    const KQUUID id = addNearbyWatch(advertised("Alpha"));
    launchApp();
    showFlow();
    advance(ZEBManualPairingViewController::kRefreshInterval);
    list()->tableViewDidSelectRowAtIndexPath(*list()->tableView(), {0, 0});
    runUntilIdle();
    auto passkey = kq::as<ZEBSecurePairingPasskeyEntryViewController>(flow->topViewController());
    ASSERT_TRUE(passkey);
    EXPECT_TRUE(passkey->navigationItem()->hidesBackButton());
    EXPECT_EQ(passkey->navigationItem()->rightBarButtonItem()->systemItem(), UXBarButtonSystemItem::Cancel);
    // Gives the push time to finish, since the field becomes first responder only once the page is
    // on screen.
    advance(1);
    EXPECT_TRUE(passkey->passkeyField()->isFirstResponder()) << "pushed, the page takes the typing once on screen";
    const auto requests = registry->pairingRequests();
    // Searches the whole list and compares only the beginning, so requests around this one and
    // further text after the id do not matter.
    EXPECT_NE(std::find_if(requests.begin(), requests.end(),
                           [&](const std::string& r) { return r.starts_with("passcodePair " + id.UUIDString()); }),
              requests.end())
        << ::testing::PrintToString(requests);

    int alternate = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBDeviceAlternatePathBeganConnectingNotification, nullptr, nullptr, [&](const KQNotification&) { ++alternate; });
    // The code is sent as a number, so the leading zero is lost: 012345 arrives as 12345.
    passkey->enteredPasskey("012345");
    runUntilIdle();
    EXPECT_EQ(registry->pairingRequests().back(), "passcode 12345 " + id.UUIDString());
    // The notification follows the code after a delay: not yet at 0.2 seconds, but sent once by
    // 0.25.
    advance(0.2);
    EXPECT_EQ(alternate, 0);
    advance(0.05);
    EXPECT_EQ(alternate, 1);
    // The block refers to a local counter, so it must be removed before the test returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZEBSecurePairingTests, TheNeedsPasscodeAnswerSetsTheAttributesOrLogsAMismatchAndMakesTheWatchActive) {
    struct Case {
        std::string advertisedName;
        // In the valid payload the letters F and C come out as material 5 and size 2, which is
        // their distance from A. The other text does not fit the layout and must leave both values
        // alone.
        bool valid;
    } cases[] = {{advertised("Alpha", 'D', 'F', 'C'), true}, {"not-a-payload", false}};
    launchApp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.advertisedName);
        const KQUUID id = addNearbyWatch(c.advertisedName);
        auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(id);
        ASSERT_TRUE(device);
        auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
        // The attribute controller is shared, so the 5 and 2 from the first case would still be
        // there in the second. Starting from 0 makes an untouched value visible.
        attributes->setMaterial(0);
        attributes->setInternalSize(0);
        // The page is made before the post and held during the run, as a notification reaches only
        // the observers that exist when it is sent.
        auto page = ZEBSecurePairingPasskeyEntryViewController::initWithDevice(device);
        KQNotificationCenter::defaultCenter().postNotificationName(
            VXPairedDeviceRegistryDeviceNeedsPasscode, nullptr,
            {{VXPairedDeviceRegistryDevice, KQValue(std::static_pointer_cast<const KQObject>(device))},
             {"VXPairedDeviceRegistryPasscode", std::string("987654")}});
        runUntilIdle();
        EXPECT_EQ(attributes->material(), c.valid ? 5 : 0);
        EXPECT_EQ(attributes->internalSize(), c.valid ? 2 : 0);
        // The log is not cleared between the cases, so the valid one has to come first; after the
        // mismatch its check for a missing message would fail.
        EXPECT_EQ(log().contains("Attempt to pair with invalid device (version Magic Code mismatch)."), !c.valid);
        // The watch becomes the active one in both cases, so a payload that cannot be read does
        // not stop the pairing at this point.
        EXPECT_EQ(app->activeWatch(), device);
        EXPECT_FALSE(log().contains("987654"));
    }
}

TEST_F(ZEBSecurePairingTests, CancelOnThePasskeyPageResetsSetupWithEvent21) {
    const KQUUID id = addNearbyWatch(advertised("Alpha"));
    launchApp();
    // The page is used without a window or flow. Cancelling acts on the app's setup, which is why
    // the app is launched first, and the log shows the event it was reset with.
    auto page = ZEBSecurePairingPasskeyEntryViewController::initWithDevice(
        VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(id));
    page->pressedCancel();
    runUntilIdle();
    EXPECT_TRUE(log().contains("pressedCancel:]"));
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 21"));
}

TEST_F(ZEBSecurePairingTests, ARefusedPasscodePairingReturnsToTheList) {
    const KQUUID id = addNearbyWatch(advertised("Alpha"));
    // The refusal has to be set before the row is selected, because the selection itself sends the
    // pairing request that gets this answer.
    registry->setPairingAnswer(KQError::make("VXErrorDomain", 7));
    showFlow();
    advance(ZEBManualPairingViewController::kRefreshInterval);
    list()->tableViewDidSelectRowAtIndexPath(*list()->tableView(), {0, 0});
    runUntilIdle();
    // The list would also be on top if no pairing had been tried. The log line below rules that
    // out, so the two checks belong together.
    EXPECT_EQ(flow->topViewController(), list());
    EXPECT_TRUE(log().contains("(NEW UHP) Pair Failed"));
    (void)id;
}

}  // namespace
