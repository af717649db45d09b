// The greeting screen with its cells and change flow, and the account set-up
// and passcode change flows with the passcode entry screen.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "phone/Voicemail/PHVoicemailGreetingViewController.h"
#include "phone/Voicemail/VMAccountChangeFlows.h"
#include "phone/Voicemail/VMAccountProvisioningViewController.h"
#include "phone/Voicemail/tests/VoicemailTabNavigationFixture.h"
#include "phone/incall/PHAudioDeviceController.h"
#include "platform/log/KQLogTesting.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAlertController.h"

namespace {

// Drives the greeting screen and the greeting-change, set-up and passcode-change flows against a
// scripted voicemail server, then checks what is on screen and what reached the server. A test
// picks the server's reply kind, hands over accounts, and calls the controllers' own entry points:
// button handlers, delegate callbacks, passcode entry. Work queued by those calls is drained with
// runUntilIdle, and the passcode timeouts are reached by advancing the clock. The fixture keeps
// one window and root controller to present on. This delegate counts closings instead of noting
// them, so a second closing shows up as a 2.
class Finished : public PHVoicemailGreetingViewControllerDelegate, public VMAccountsViewControllerDelegate {
public:
    void voicemailGreetingViewControllerFinished(PHVoicemailGreetingViewController&) override { ++greetings; }
    void accountsViewControllerDidFinish(VMAccountsViewController&) override { ++setUps; }
    int greetings = 0, setUps = 0;
};

class GreetingAndSetUpTest : public VoicemailTabNavigationTest {
public:
    // The base fixture comes up first and goes down last, so the window and the root controller
    // live entirely inside its lifetime. TearDown drops the window before the controller that the
    // window shows.
    void SetUp() override {
        VoicemailTabNavigationTest::SetUp();
        window = UXWindow::initWithFrame({0, 0, 375, 667});
        rootController = UXViewController::init();
        window->setRootViewController(rootController);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        rootController.reset();
        VoicemailTabNavigationTest::TearDown();
    }
    // Accounts that have a handle share one number, so tests tell them apart by description or by
    // the fresh UUID. Passing false for the handle gives an account with no number at all, not an
    // empty one.
    VMAccountRef account(const char* description, bool provisioned = true, bool handle = true) {
        return VMAccount::initWithUUID(KQUUID::UUID(), handle ? std::optional<std::string>("+16505550100") : std::nullopt,
                                       provisioned, description);
    }
    VMVoicemailManagerRef manager() { return XNApplicationServices::sharedInstance()->voicemailManager(); }
    void accounts(std::vector<VMAccountRef> list) {
        server->setAccounts(std::move(list));
        // Drains the work that the new list sets off, so a flow built right after this call starts
        // from these accounts and not from the ones before.
        runUntilIdle();
    }
    // The greeting screen on screen inside a navigation controller, its cells made.
    std::shared_ptr<PHVoicemailGreetingViewController> greetingScreen(bool fromSetup = false) {
        auto screen = PHVoicemailGreetingViewController::initWithAccount(account("Line 1"));
        // The flag and the delegate are set before the screen goes into a navigation controller
        // and is presented, so both are in place whenever its view loads.
        screen->setPresentedFromSetup(fromSetup);
        screen->setGreetingDelegate(finished);
        auto navigation = UXNavigationController::initWithRootViewController(screen);
        // The root controller is shared by the whole test, so a test that asks for a second screen
        // dismisses this one first.
        rootController->presentViewControllerAnimatedCompletion(navigation, false, {});
        runUntilIdle();
        // Asking for rows 0 and 1 of sections 0 and 1 creates the cells, without which sliderCell
        // and playbackControlsCell would have nothing to hand to the tests. viewWillAppear is then
        // called by hand, with the cells already there.
        screen->tableView()->setFrame({0, 0, 375, 667});
        for (int64_t s = 0; s < 2; ++s)
            for (int64_t r = 0; r < 2; ++r) screen->tableView()->cellForRowAtIndexPath({s, r});
        screen->viewWillAppear(false);
        return screen;
    }
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<UXViewController> rootController;
    std::shared_ptr<Finished> finished = std::make_shared<Finished>();
};

TEST_F(GreetingAndSetUpTest, TheRightButtonIsDoneAndEnabledFromSetUpElseSaveAndDisabled) {
    for (bool fromSetup : {false, true}) {
        // No reply ever arrives, so the button is seen as the screen opens with it and not as a
        // fetched greeting would leave it.
        server->setReplyKind(VMTestVoicemailServer::ReplyKind::Never);
        auto screen = greetingScreen(fromSetup);
        EXPECT_EQ(screen->saveItem()->title(), fromSetup ? "Done" : "Save");
        // The flag doubles as the expected value: from set-up there is something to finish at
        // once, so Done is enabled, while Save starts disabled.
        EXPECT_EQ(screen->saveItem()->isEnabled(), fromSetup);
        EXPECT_EQ(screen->navigationItem()->title(), "Greeting");
        rootController->dismissViewControllerAnimatedCompletion(false, {});
        runUntilIdle();
    }
    // The initialisers it does not offer give nothing and name themselves.
    KQLogCapture capture;
    // The log capture is declared before this array because the refused calls run in the array's
    // initialisers. Declared after it, the capture would miss their messages.
    struct Refused {
        const char* selector;
        std::shared_ptr<PHVoicemailGreetingViewController> made;
    } refused[] = {{"init", PHVoicemailGreetingViewController::init()},
                   {"initWithCoder:", PHVoicemailGreetingViewController::initWithCoder()},
                   {"initWithLayoutName:bundle:", PHVoicemailGreetingViewController::initWithLayoutNameBundle(std::nullopt, nullptr)},
                   {"initWithStyle:", PHVoicemailGreetingViewController::initWithStyle(UXTableViewStyle::Grouped)}};
    for (const auto& r : refused) {
        // The selector is printed on failure because the four rows share these two checks.
        EXPECT_FALSE(r.made) << r.selector;
        EXPECT_TRUE(capture.contains(std::string("-[PHVoicemailGreetingViewController ") + r.selector + "]: unrecognized selector"))
            << r.selector;
    }
}

// The buttons' titles take the cell's higher-contrast variants: of its tint, and of the grey when disabled.
TEST_F(GreetingAndSetUpTest, ThePlaybackButtonsTakeTheHigherContrastTintAndGrey) {
    // Switched on before the cell is made, so the cell already sees the setting when it colours
    // its buttons.
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(true);
    auto cell = PHVoicemailGreetingPlaybackCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::nullopt);
    const UXColorRef tint = cell->accessibilityHigherContrastTintColorForColor(cell->_effectiveTintColor());
    const UXColorRef grey = cell->accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor());
    // Keeps the disabled-title check below meaningful: if the variant equalled the plain grey, a
    // button that ignored the setting would pass too.
    ASSERT_FALSE(grey->isEqual(*UXColor::systemGrayColor())) << "darker while darker colours are on";
    for (const auto& button : {cell->playStopButton(), cell->recordStopButton()}) {
        EXPECT_TRUE(button->titleColorForState(UXControlState::Normal)->isEqual(*tint));
        EXPECT_TRUE(button->titleColorForState(UXControlState::Disabled)->isEqual(*grey));
    }
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(false);
}

TEST_F(GreetingAndSetUpTest, TheScreenRendersEachStateOfTheModel) {
    // With the server silent, the state changes the screen sees are the ones the loop below feeds
    // it.
    server->setReplyKind(VMTestVoicemailServer::ReplyKind::Never);
    auto screen = greetingScreen();
    auto slider = screen->sliderCell();
    auto playback = screen->playbackControlsCell();
    ASSERT_TRUE(slider && playback);
    // Forces the constraint pass now, so that the members read below are filled in. The table
    // holds references to those members, and slider keeps them alive.
    slider->updateConstraintsIfNeeded();
    // Each of the slider cell's constraints is named after its member.
    const std::pair<const char*, const UXLayoutConstraintRef&> named[] = {
        {"progressViewCenterYAnchorConstraint", slider->progressViewCenterYAnchorConstraint},
        {"progressViewHeightAnchorConstraint", slider->progressViewHeightAnchorConstraint},
        {"progressViewLeadingAnchorConstraint", slider->progressViewLeadingAnchorConstraint},
        {"progressViewTrailingAnchorConstraint", slider->progressViewTrailingAnchorConstraint},
        {"timelineSliderCenterYAnchorConstraint", slider->timelineSliderCenterYAnchorConstraint},
        {"timelineSliderLeadingAnchorConstraint", slider->timelineSliderLeadingAnchorConstraint},
        {"timelineSliderTrailingAnchorConstraint", slider->timelineSliderTrailingAnchorConstraint}};
    for (const auto& [name, constraint] : named) {
        ASSERT_TRUE(constraint) << name;
        EXPECT_EQ(constraint->identifier(), name);
    }
    // An empty optional means that the value is not checked in that state. State 4, for example,
    // expects Stop on the play button and a disabled record button, but says nothing about the
    // record button's title.
    struct Case {
        int64_t state;
        std::string prompt;
        bool spinner, tableEnabled, selectable;
        std::optional<std::string> play, record;
        std::optional<bool> playEnabled, recordEnabled;
        std::optional<double> progressAlpha;
    } cases[] = {
        {1, "Retrieving Greeting…", true, false, true, std::nullopt, std::nullopt, false, false, 1.0},
        {2, "Choose the greeting callers hear when you cannot answer.", false, true, true, std::nullopt, std::nullopt, false, false, 1.0},
        {3, "Choose the greeting callers hear when you cannot answer.", false, true, true, "Play", "Record", false, true, 0.0},
        {4, "Choose the greeting callers hear when you cannot answer.", false, true, false, "Stop", std::nullopt, std::nullopt, false, 0.0},
        {5, "Choose the greeting callers hear when you cannot answer.", false, true, false, "Play", "Stop", false, std::nullopt, 1.0},
        {6, "Saving Greeting…", false, false, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Calls the model's callback directly, so this covers drawing and not how a state is
        // reached. The states run in order on one screen, which also checks that each undoes the
        // one before: the spinner of state 1 has to give way to the save button in state 2.
        screen->voicemailGreetingAudioControllerDidChangeState(c.state);
        runUntilIdle();
        EXPECT_EQ(screen->navigationItem()->prompt(), c.prompt);
        // Both items share the right-hand slot, so the spinner replaces the save button and does
        // not sit beside it.
        EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), c.spinner ? screen->progressItem() : screen->saveItem());
        if (c.spinner) {
            auto spinner = kq::as<UXActivityIndicatorView>(screen->progressItem()->customView());
            ASSERT_TRUE(spinner);
            EXPECT_TRUE(spinner->isAnimating());
            EXPECT_EQ(spinner->activityIndicatorViewStyle(), UXActivityIndicatorViewStyle::Gray) << "grey spokes";
        }
        // Two separate switches: in states 4 and 5 the table still takes touches, so Stop can be
        // tapped, but its rows cannot be selected. States 1 and 6 block touches altogether and
        // leave selection on.
        EXPECT_EQ(screen->tableView()->isUserInteractionEnabled(), c.tableEnabled);
        EXPECT_EQ(screen->tableView()->allowsSelection(), c.selectable);
        if (c.play) { EXPECT_EQ(playback->playStopButton()->titleForState(UXControlState::Normal), c.play); }
        if (c.record) { EXPECT_EQ(playback->recordStopButton()->titleForState(UXControlState::Normal), c.record); }
        if (c.playEnabled) { EXPECT_EQ(playback->playStopButton()->isEnabled(), *c.playEnabled); }
        if (c.recordEnabled) { EXPECT_EQ(playback->recordStopButton()->isEnabled(), *c.recordEnabled); }
        if (c.progressAlpha) {
            EXPECT_EQ(slider->progressView()->alpha(), *c.progressAlpha);
            // The progress bar and the slider share the row and fade against each other: a
            // progress alpha of 1.0 needs a slider alpha of 0, and the reverse.
            EXPECT_EQ(slider->timelineSlider()->alpha(), 1 - *c.progressAlpha);
            // This is 0.3 stored as a float and widened to double. The comparison is exact, so a
            // plain 0.3 would not match.
            EXPECT_EQ(slider->lastFadeDuration(), 0.30000001192092896);
        }
    }
}

TEST_F(GreetingAndSetUpTest, ChoosingDefaultEnablesSaveOverALoadedCustomGreetingOrFromSetUp) {
    // State 2 appears twice to isolate the set-up flag: the same choice leaves the button disabled
    // outside set-up and enabled within it. State 3 enables it without the flag.
    struct Case {
        int64_t state;
        bool fromSetup, enabled;
    } cases[] = {{3, false, true}, {2, false, false}, {2, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.fromSetup);
        server->setReplyKind(VMTestVoicemailServer::ReplyKind::Never);
        auto screen = greetingScreen(c.fromSetup);
        // The state goes in before the row is tapped, because whether choosing the default counts
        // as a change depends on the state at that moment.
        screen->greetingModel()->setGreetingState(c.state);
        screen->tableViewDidSelectRowAtIndexPath(*screen->tableView(), {0, 0});
        EXPECT_EQ(screen->selectedGreetingType(), 0u);
        EXPECT_EQ(screen->saveItem()->isEnabled(), c.enabled);
        rootController->dismissViewControllerAnimatedCompletion(false, {});
        runUntilIdle();
    }
}

TEST_F(GreetingAndSetUpTest, RecordingHoldsSaveUntilItFinishesAFailureAlertsOnceAndCancelOrLeavingCloses) {
    server->setReplyKind(VMTestVoicemailServer::ReplyKind::Never);
    auto screen = greetingScreen();
    screen->greetingModel()->setGreetingState(PHVoicemailGreetingStateDefault);
    // Enabled by hand so that the disabled button after the next call can be put down to the start
    // of recording.
    screen->saveItem()->setEnabled(true);
    screen->recordStopButtonTapped();
    EXPECT_FALSE(screen->saveItem()->isEnabled());
    // The finish callback is invoked directly, so no real audio is needed. It has to both release
    // the button and remember that there is a new recording.
    screen->voicemailGreetingDidFinishRecording();
    EXPECT_TRUE(screen->saveItem()->isEnabled());
    EXPECT_TRUE(screen->hasRecordedNewGreeting());
    // Disabled again first, otherwise the check after the failure would pass on the state left by
    // the finished recording.
    screen->saveItem()->setEnabled(false);
    screen->voicemailGreetingFailedWithError(PHVoicemailGreetingError("GREETING_SAVE_FAILED"));
    auto alert = kq::as<UXAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Greeting Not Saved");
    EXPECT_EQ(alert->message(), "The greeting could not be saved.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_TRUE(screen->saveItem()->isEnabled()) << "a new recording can be saved again";

    // Cancel while saving sends the save again and closes; leaving the app closes too.
    screen->greetingModel()->setGreetingState(PHVoicemailGreetingStateSaving);
    // Counted after the state is forced to saving, so that growth in the journal comes from the
    // cancel and not from earlier traffic.
    size_t saves = server->journal().size();
    screen->_cancelButtonTapped();
    runUntilIdle();
    EXPECT_EQ(finished->greetings, 1);
    EXPECT_GT(server->journal().size(), saves);
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationDeactivatedNotification);
    // Checked without draining the queue, so the screen has to react while the notification is
    // being posted. The count moves from 1 to 2 because the cancel above has already closed it
    // once.
    EXPECT_EQ(finished->greetings, 2);
}

TEST_F(GreetingAndSetUpTest, PlayGoesToTheSpeakerAndCancelDuringARecordingStopsItUnsaved) {
    // Gives the device a speaker route besides the receiver, so that playback has one to pick.
    routes({"Receiver", "Speaker"});
    server->setReplyKind(VMTestVoicemailServer::ReplyKind::Never);
    auto screen = greetingScreen();
    screen->greetingModel()->setGreetingState(PHVoicemailGreetingStateReady);
    screen->playStopButtonTapped();
    EXPECT_EQ(screen->greetingModel()->greetingState(), PHVoicemailGreetingStatePlaying);
    EXPECT_TRUE(PHAudioDeviceController::sharedAudioDeviceController()->speakerRouteIsPicked());
    screen->playStopButtonTapped();
    EXPECT_NE(screen->greetingModel()->greetingState(), PHVoicemailGreetingStatePlaying) << "the second tap pauses";

    screen->greetingModel()->setGreetingState(PHVoicemailGreetingStateRecording);
    // Keeps the journal's whole content, not its length, so an entry that was changed is noticed
    // as well as one that was added. This is the opposite of cancelling while saving, which has to
    // add to the journal.
    const auto journal = server->journal();
    screen->_cancelButtonTapped();
    runUntilIdle();
    EXPECT_NE(screen->greetingModel()->greetingState(), PHVoicemailGreetingStateRecording) << "stopped";
    EXPECT_EQ(server->journal(), journal) << "nothing saved";
    EXPECT_EQ(finished->greetings, 1);
}

TEST_F(GreetingAndSetUpTest, ThePlaybackRowIsTallerAndStacksItsButtonsAtAccessibilitySizes) {
    // playY is a fraction of the row height, not points. In a row 86 high, -0.25 puts the play
    // button 21.5 above centre and the record button 21.5 below. At the ordinary size both offsets
    // are 0.
    struct Case {
        const char* category;
        double height, recordX, playY;
    } cases[] = {{UXContentSizeCategoryLarge, 43, -15, 0}, {UXContentSizeCategoryAccessibilityLarge, 86, 0, -0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        // Set before the cell is made, because the checks read the constraints the cell was built
        // with and never ask it to lay out again.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(c.category);
        auto cell = PHVoicemailGreetingPlaybackCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "id");
        const double row = PHVoicemailGreetingPlaybackCell::rowHeight();
        // A lower bound, since the row may come out taller than the figure in the table. The
        // offsets below therefore use the measured height.
        EXPECT_GE(row, c.height);
        // A record offset of 0 marks the stacked layout in the table, so it also serves as the
        // expected value of the flag.
        EXPECT_EQ(cell->accessibilityConstraintsEnabled(), c.recordX == 0);
        EXPECT_EQ(cell->recordStopXConstraint->constant(), c.recordX);
        EXPECT_EQ(cell->playStopYConstraint->constant(), c.playY * row);
        EXPECT_EQ(cell->recordStopYConstraint->constant(), -c.playY * row);
    }
    EXPECT_EQ(PHVoicemailGreetingSliderCell::reuseIdentifier(), "PHVoicemailGreetingSliderCellReuseIdentifier");
}

TEST_F(GreetingAndSetUpTest, TheGreetingChangeFlowChoosesOnlyWithTwoEligibleAccounts) {
    auto unsupported = account("Line 2");
    // The server is told by UUID before this account is listed, so the flow never sees it as
    // eligible.
    server->setGreetingChangeUnsupported(unsupported->UUID());
    struct Case {
        const char* name;
        std::vector<VMAccountRef> accounts;
        // A null name means that the navigation stack has to stay empty. The comparison below
        // turns both a missing controller and a null name into an empty string.
        const char* top;
    } cases[] = {
        {"two eligible", {account("Line 1"), account("Line 3")}, "VMAccountsViewController"},
        {"one", {account("Line 1")}, "PHVoicemailGreetingViewController"},
        {"one that cannot change its greeting", {unsupported}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        accounts(c.accounts);
        // Built anew for each case, after the accounts are in place, because the flow picks its
        // first screen from them.
        auto flow = VMGreetingChangeViewController::initWithManager(manager());
        flow->loadViewIfNeeded();
        auto top = flow->topViewController();
        EXPECT_EQ(top ? top->className() : std::string(), c.top ? c.top : "");
        if (!c.top) { EXPECT_TRUE(log().contains("No accounts were found.")); }
    }
}

TEST_F(GreetingAndSetUpTest, SetUpOffersUnprovisionedAccountsWithAHandleAndCancellingSendsNothing) {
    accounts({account("Line 1", false), account("Done", true), account("No handle", false, false), account("Line 2", false)});
    auto setUp = VMAccountProvisioningViewController::initWithManager(manager());
    // The controller has to be in the window's hierarchy, since it presents the passcode screen
    // itself.
    window->setRootViewController(setUp);
    setUp->loadViewIfNeeded();
    setUp->viewWillAppear(false);
    ASSERT_EQ(setUp->accounts().size(), 2u);
    auto view = setUp->accountsView();
    EXPECT_EQ(setUp->accountsViewButtonForRowAtIndex(*view, 1)->titleForState(UXControlState::Normal), "Line 2");
    EXPECT_EQ(setUp->titleForAccountsView(*view), "Set up visual voicemail to see and listen to your messages in any order.");

    setUp->accountsViewButtonTappedForRowWithIndex(*view, 0);
    auto navigation = kq::as<UXNavigationController>(setUp->presentedViewController());
    ASSERT_TRUE(navigation);
    auto pin = kq::as<KJSetPINViewController>(navigation->topViewController());
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->minimumLength(), 4);
    EXPECT_EQ(pin->maximumLength(), 15);
    EXPECT_TRUE(pin->confirmsPIN());
    EXPECT_EQ(pin->promptTextForNewPIN(), "Create a voicemail password.");
    EXPECT_EQ(pin->promptTextForConfirmingNewPIN(), "Enter the voicemail password again.");
    EXPECT_EQ(pin->promptTextForSavingPIN(), "Saving Password…");
    // Cancelling has to clear the selected account as well as close the sheet, and the request
    // count shows that no passcode left the device.
    pin->_cancel();
    runUntilIdle();
    EXPECT_FALSE(setUp->selectedAccount());
    EXPECT_FALSE(setUp->presentedViewController());
    EXPECT_EQ(server->passcodeRequests(), 0u);

    // The same controller follows the new list without being rebuilt. With a single account left,
    // the button drops the description and takes a general title.
    accounts({account("Only", false)});
    EXPECT_EQ(setUp->accountsViewButtonForRowAtIndex(*view, 0)->titleForState(UXControlState::Normal),
              "Set Up Now");
}

TEST_F(GreetingAndSetUpTest, ASetUpPasscodeLeadsToTheGreetingScreenOrEndsAndTheWatchdogShowsTheGenericError) {
    // When greetingPushed and dismissed are both false, the passcode screen stays up for another
    // try. An empty errorPrompt means that the exact text is not compared, not that there is no
    // error.
    struct Case {
        const char* name;
        VMTestVoicemailServer::ReplyKind reply;
        bool greetingSupported;
        bool greetingPushed, dismissed;
        std::optional<std::string> errorPrompt;
    } cases[] = {
        {"success with greetings", VMTestVoicemailServer::ReplyKind::Success, true, true, false, std::nullopt},
        {"success without greetings", VMTestVoicemailServer::ReplyKind::Success, false, false, true, std::nullopt},
        {"refused with an error", VMTestVoicemailServer::ReplyKind::FailureWithError, true, false, false, std::nullopt},
        {"refused without one", VMTestVoicemailServer::ReplyKind::FailureWithoutError, true, false, false,
         "Please try again later."},
        {"success and an error", VMTestVoicemailServer::ReplyKind::SuccessWithError, true, true, false, std::nullopt},
        {"a reply after 31 s", VMTestVoicemailServer::ReplyKind::Late, true, true, false, "Please try again later."},
    };
    // Nine digits, within the limits of 4 and 15, and long enough that a match in the search at
    // the end would hardly be chance.
    const std::string digits = "135792468";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = account("Line 1", false);
        if (!c.greetingSupported) server->setGreetingChangeUnsupported(line->UUID());
        accounts({line});
        // The delay of 31 seconds is passed with every kind, but the clock is moved for the late
        // reply alone. The others have answered once the queue is drained.
        server->setReplyKind(c.reply, 31);
        auto setUp = VMAccountProvisioningViewController::initWithManager(manager());
        // A new delegate for each case, so its count starts at zero.
        auto told = std::make_shared<Finished>();
        setUp->setDelegate(told);
        window->setRootViewController(setUp);
        setUp->loadViewIfNeeded();
        setUp->viewWillAppear(false);
        setUp->accountsViewButtonTappedForRowWithIndex(*setUp->accountsView(), 0);
        auto navigation = kq::as<UXNavigationController>(setUp->presentedViewController());
        ASSERT_TRUE(navigation);
        auto pin = kq::as<KJSetPINViewController>(navigation->topViewController());
        // Entered twice because the screen asks for a new passcode and then for its confirmation.
        // Nothing is sent for a pair that is not complete.
        ASSERT_TRUE(pin->_enterPIN(digits));
        ASSERT_TRUE(pin->_enterPIN(digits));
        if (c.reply == VMTestVoicemailServer::ReplyKind::Late) {
            // At 30 seconds the watchdog puts up the error while the request is still open. One
            // second later the real reply arrives and still counts: the greeting screen is pushed,
            // though the passcode screen keeps its error text.
            advance(30);
            EXPECT_EQ(pin->errorPrompt(), "Please try again later.") << "the watchdog at 30 s";
            EXPECT_EQ(pin->errorTitle(), "Voicemail Error");
            advance(1);
        }
        runUntilIdle();
        EXPECT_EQ(server->lastPasscode(), digits);
        // The local reference keeps the navigation controller alive, so its top screen can be read
        // even in the case where the sheet has been dismissed.
        auto greeting = kq::as<PHVoicemailGreetingViewController>(navigation->topViewController());
        EXPECT_EQ(bool(greeting), c.greetingPushed);
        EXPECT_EQ(!setUp->presentedViewController(), c.dismissed);
        if (c.errorPrompt) { EXPECT_EQ(pin->errorPrompt(), c.errorPrompt); }
        if (c.reply == VMTestVoicemailServer::ReplyKind::FailureWithError ||
            c.reply == VMTestVoicemailServer::ReplyKind::SuccessWithError) {
            EXPECT_TRUE(pin->errorPrompt()) << "the error's texts";
        }
        // In each case the watchdog ends up cancelled or spent, so it cannot put up an error over
        // a later screen.
        EXPECT_TRUE(setUp->passcodeWatchdog()->isCancelled() || setUp->passcodeWatchdog()->hasRun());
        if (greeting) {
            greeting->loadViewIfNeeded();
            EXPECT_TRUE(greeting->isPresentedFromSetup());
            EXPECT_EQ(greeting->saveItem()->title(), "Done");
            EXPECT_TRUE(greeting->saveItem()->isEnabled());
            // The set-up controller acts as the greeting screen's delegate. Finishing the greeting
            // closes the whole sheet and passes the news on to its own delegate once.
            setUp->voicemailGreetingViewControllerFinished(*greeting);
            runUntilIdle();
            EXPECT_FALSE(setUp->presentedViewController());
            EXPECT_EQ(told->setUps, 1);
        } else {
            // Holds for the dismissed case too: closing the sheet because greetings are not
            // supported does not report the set-up as finished.
            EXPECT_EQ(told->setUps, 0);
        }
    }
    // The digits were never written anywhere: neither the log nor a file under the root holds them.
    for (const auto& line : log().texts()) EXPECT_EQ(line.find(digits), std::string::npos) << line;
    // Runs after the last case, so it covers what every kind of reply left behind. Files are read
    // as raw bytes, so binary ones are searched too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KQTestEnvironment::root()))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream contents;
            contents << in.rdbuf();
            EXPECT_EQ(contents.str().find(digits), std::string::npos) << entry.path();
        }
}

TEST_F(GreetingAndSetUpTest, ThePasscodeChangeSendsOnlyTheNewPasscodeAndClosesOnSuccess) {
    accounts({account("Line 1")});
    auto flow = VMPasscodeChangeViewController::initWithManager(manager());
    rootController->presentViewControllerAnimatedCompletion(flow, false, {});
    flow->loadViewIfNeeded();
    runUntilIdle();
    auto pin = kq::as<KJSetPINViewController>(flow->topViewController());
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->promptTextForOldPIN(), "Enter your current voicemail password.");
    EXPECT_EQ(pin->promptTextForNewPIN(), "Enter a new voicemail password.");
    server->setReplyKind(VMTestVoicemailServer::ReplyKind::FailureWithoutError);
    // Three entries make one attempt: the current passcode, the new one and its confirmation. The
    // current one differs from the new one, so sending the wrong entry would show in lastPasscode.
    ASSERT_TRUE(pin->_enterPIN("1111"));
    ASSERT_TRUE(pin->_enterPIN("2468"));
    ASSERT_TRUE(pin->_enterPIN("2468"));
    runUntilIdle();
    EXPECT_EQ(server->lastPasscode(), "2468") << "never the current one";
    EXPECT_EQ(pin->errorPrompt(), "Please try again later.");
    EXPECT_TRUE(rootController->presentedViewController()) << "back to entry";
    server->setReplyKind(VMTestVoicemailServer::ReplyKind::Success);
    // After a refusal the entry starts over from the current passcode, which is why all three are
    // given again.
    ASSERT_TRUE(pin->_enterPIN("1111"));
    ASSERT_TRUE(pin->_enterPIN("3579"));
    ASSERT_TRUE(pin->_enterPIN("3579"));
    runUntilIdle();
    EXPECT_EQ(server->lastPasscode(), "3579");
    EXPECT_FALSE(rootController->presentedViewController());
    EXPECT_FALSE(flow->selectedAccount());
    // Goes past the 30-second watchdog after the flow has closed. The count of 2 is the refused
    // request plus the accepted one, so a late timer neither sends nor retries.
    advance(31);
    EXPECT_EQ(server->passcodeRequests(), 2u) << "no watchdog or resend";
}

}  // namespace
