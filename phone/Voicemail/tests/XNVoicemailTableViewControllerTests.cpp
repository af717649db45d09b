/*
 * Drives the inbox, trash and blocked lists as a user would and reads back their rows, headers,
 * player, alerts, opened URLs and the server's journal. A test seeds messages on the test server,
 * builds the tab, puts a list on screen and then taps or calls the list's own callbacks. List
 * changes arrive in later turns of the main queue, so a step is followed by an idle run before its
 * result is read, except where the state in between is the point. Delays are passed with the test
 * clock. The journal and the opened URLs grow through a test, so several checks count from a
 * remembered size.
 */
#include "phone/Voicemail/tests/VoicemailTabNavigationFixture.h"

#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/incall/PHAudioDeviceController.h"
#include "phone/shared/PHDevice.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXBarVisibility.h"
#include "platform/ui/UXTableViewMultipleSelection.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// The helpers are public because case tables hold functions that call them through a reference to
// this class, which protected access would not allow from a derived test. They work on section 0,
// and expand and collapse call the list directly, without the checks a tap goes through.
class VoicemailListTest : public VoicemailTabNavigationTest {
public:
    // The subscribed tab with `count` unread messages 1…count, its inbox on screen.
    std::shared_ptr<XNVoicemailTableViewController> inboxWith(int count) {
        server->setSubscribed(true);
        server->setOnline(true);
        // Identifiers run from 1 to the count. A count of 0 adds nothing and shows whatever the
        // store already holds.
        for (int i = 1; i <= count; ++i) seed(static_cast<uint64_t>(i));
        // The seeded messages settle in the store before the tab is built, so the list's first
        // load finds them.
        runUntilIdle();
        makeTab();
        // The route named first is the one in use: with the speaker first, playback starts without
        // the delay that the receiver brings.
        routes({"Speaker", "Receiver"});
        auto inbox = tab->inboxViewController();
        show(inbox);
        return inbox;
    }
    // Keeps the order of the messages, so a comparison checks the sorting as well as the content.
    static std::vector<uint64_t> ids(const std::vector<VMVoicemailRef>& messages) {
        std::vector<uint64_t> out;
        for (const auto& m : messages) out.push_back(m->identifier());
        return out;
    }
    // Gives null when the table has no cell there or the cell is of another kind, such as a
    // mailbox row. The pointer does not own the cell, so it is good only while the table keeps it
    // and is fetched again after a reload.
    static XNVoicemailMessageTableViewCell* row(XNVoicemailTableViewController& list, int64_t index) {
        return dynamic_cast<XNVoicemailMessageTableViewCell*>(list.tableView()->cellForRowAtIndexPath({0, index}).get());
    }
    // False for a missing cell as well as for a cell without a colour, so only a true result
    // proves that the row exists.
    static bool dimmed(XNVoicemailMessageTableViewCell* cell) {
        auto color = cell ? cell->foregroundColor() : nullptr;
        return color && color->isEqual(*XNVoicemailTableViewController::dimmingColor());
    }
    // Does not run the queue, so that a test can look at the moment between the opening and the
    // playback.
    void expand(XNVoicemailTableViewController& list, int64_t index) {
        list.tableViewExpandRowAtIndexPathAnimated(*list.tableView(), {0, index}, false);
    }
    void collapse(XNVoicemailTableViewController& list) {
        // Needs an open row: the index path is dereferenced without a check.
        list.tableViewCollapseRowAtIndexPathAnimated(*list.tableView(), *list.detailIndexPath(), false);
        runUntilIdle();
    }
};

TEST_F(VoicemailListTest, TheFirstLoadComesOneMainQueueTurnAfterCreation) {
    server->setSubscribed(true);
    seed(1);
    // The trashed message makes the two counts below differ: the inbox lists one message while the
    // full set holds two.
    seed(2, kVMFlagTrashed);
    runUntilIdle();
    makeTab(false);
    WXTelephonyTesting::setMetadata("6505550102", "WXGeoLocationMetadataCacheDataProvider", "Palo Alto, CA");
    auto cache = WXMetadataCache::initWithDataProviders({WXGeoLocationMetadataCacheDataProvider::init()});
    // The cache goes on the model before the list is made, so that the first load can ask for the
    // callers through it.
    model->setMetadataCache(cache);
    auto inbox = PHVoicemailInboxListViewController::initWithNavigationControllerVoicemailController(tab, model);
    inbox->loadViewIfNeeded();
    EXPECT_TRUE(inbox->voicemails().empty()) << "nothing yet on the creating turn";
    runUntilIdle();
    EXPECT_EQ(ids(inbox->voicemails()), (std::vector<uint64_t>{1}));
    EXPECT_EQ(inbox->allVoicemails().size(), 2u);
    // Gives the metadata lookups time to end before the cache is read.
    advance(1);
    for (const auto& message : inbox->allVoicemails())
        EXPECT_TRUE(cache->metadataForDestinationID(
            *WXMetadataDestinationIDRingset::destinationIDWithVoicemailMessage(*message)))
            << "every message's caller asked for, the trashed one too";
    EXPECT_TRUE(log().contains("Finished initial setup of"));
}

// Three busy states are tried in turn. In each a new message must not reach the rows, the reload
// must stay noted as pending, and the matching release must apply it and clear the note.
TEST_F(VoicemailListTest, ReloadsWaitForRestAndApplyAtTheNextTrigger) {
    struct Case {
        const char* name;
        std::function<void(VoicemailListTest&, XNVoicemailTableViewController&)> hold, release;
    };
    const Case cases[] = {
        {"an open row, applied at its collapse",
         [](VoicemailListTest& t, XNVoicemailTableViewController& l) { t.expand(l, 0); },
         [](VoicemailListTest& t, XNVoicemailTableViewController& l) { t.collapse(l); }},
        {"a drag, applied at the next appearance",
         [](VoicemailListTest&, XNVoicemailTableViewController& l) { l.tableView()->_setDragging(true); },
         [](VoicemailListTest&, XNVoicemailTableViewController& l) {
             // The drag has to end before the list appears, because a reload is refused while it
             // lasts.
             l.tableView()->_setDragging(false);
             l.viewWillAppear(false);
         }},
        {"editing, applied when it ends",
         [](VoicemailListTest&, XNVoicemailTableViewController& l) { l.setEditingAnimated(true, false); },
         [](VoicemailListTest&, XNVoicemailTableViewController& l) { l.setEditingAnimated(false, false); }},
    };
    // Each case adds a message with a new identifier, 10, 11 and 12, clear of the 1 that the
    // helper seeds.
    uint64_t next = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto inbox = inboxWith(1);
        // Taken in each case, because messages from an earlier case may still be in the store.
        size_t before = inbox->voicemails().size();
        c.hold(*this, *inbox);
        // The busy state has to be in place before the message arrives, or the reload could go
        // through.
        runUntilIdle();
        seed(next++);
        runUntilIdle();
        EXPECT_EQ(inbox->voicemails().size(), before) << "refused while busy";
        EXPECT_TRUE(inbox->needsReloadData()) << "kept pending";
        c.release(*this, *inbox);
        runUntilIdle();
        EXPECT_EQ(inbox->voicemails().size(), before + 1);
        EXPECT_FALSE(inbox->needsReloadData());
    }
}

TEST_F(VoicemailListTest, IndexHelpersRemovalAndTheEmptiedSubList) {
    auto inbox = inboxWith(3);
    ASSERT_EQ(inbox->voicemails().size(), 3u);
    // With three rows the valid indexes are 0 to 2, and one step outside at either end gives null,
    // not a failure.
    EXPECT_EQ(inbox->messageAtIndex(-1), nullptr);
    EXPECT_EQ(inbox->messageAtIndex(3), nullptr);
    auto first = inbox->voicemails()[0], last = inbox->voicemails()[2];
    // The result follows the order of the messages asked for, not the order of the rows.
    EXPECT_EQ(inbox->indexPathsForMessages({last, first}), (std::vector<UXIndexPath>{{0, 2}, {0, 0}}));

    int calls = 0;
    std::vector<uint64_t> removed;
    // Starts at a count no table can have, so a completion that never ran cannot pass for an empty
    // table.
    int64_t rowsAtCompletion = -1;
    // Two paths in descending order get a single completion. It receives the messages in that same
    // order, and it runs when the table has already gone from three rows to one.
    inbox->performDeleteAtIndexPathsCompletionBlock({{0, 2}, {0, 0}}, [&](const std::vector<VMVoicemailRef>& messages) {
        ++calls;
        removed = ids(messages);
        rowsAtCompletion = inbox->tableView()->numberOfRowsInSection(0);
    });
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(removed, (std::vector<uint64_t>{last->identifier(), first->identifier()})) << "in the paths' order";
    EXPECT_EQ(rowsAtCompletion, 1) << "after the rows are gone";
    EXPECT_TRUE(inbox->indexPathsForMessages({last}).empty()) << "a message no longer listed is skipped";

    // The trash list emptied while on screen returns to the inbox; the inbox is never popped.
    seed(20, kVMFlagTrashed);
    runUntilIdle();
    auto trash = tab->trashViewController();
    // Pushed on top of the inbox, so that there is a list to return to when this one empties.
    tab->pushViewControllerAnimated(trash, false);
    show(trash);
    ASSERT_EQ(trash->voicemails().size(), 1u);
    // Restoring the only message empties the trash list, which then has to leave the screen by
    // itself.
    trash->performTableViewRestoreActionAtIndexPath({0, 0});
    runUntilIdle();
    EXPECT_EQ(tab->viewControllers().size(), 1u);
    EXPECT_EQ(tab->topViewController(), inbox);
    EXPECT_EQ(tab->heldTrashViewController(), nullptr) << "the emptied trash list is let go";
}

// One inbox is taken through the server's states in turn: offline without and with the radio,
// online with an account to set up, online with none, and transcribing. The same view must follow
// each change without being rebuilt.
TEST_F(VoicemailListTest, TheHeaderPrefersOfflineThenSetUp) {
    server->setSubscribed(true);
    server->setOnline(false);
    // The radio is off before the tab is made, so the header's first state already has its button
    // hidden.
    PHDevice::currentDevice()->setCellularRadioEnabled(false);
    runUntilIdle();
    makeTab();
    auto inbox = tab->inboxViewController();
    show(inbox);
    auto offline = inbox->connectionUnavailableView();
    ASSERT_TRUE(offline);
    EXPECT_EQ(inbox->tableView()->tableHeaderView(), offline);
    EXPECT_TRUE(offline->isButtonHidden()) << "no Call Voicemail button with the radio off";
    PHDevice::currentDevice()->setCellularRadioEnabled(true);
    runUntilIdle();
    EXPECT_FALSE(offline->isButtonHidden());
    offline->button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    // Other URLs may have been opened as well, so only those that begin with the dial scheme and
    // carry the voicemail dial type count. Exactly one is expected, so a tap that dialled twice
    // would fail.
    size_t dials = 0;
    for (const auto& url : UXApplicationTesting::openedURLs())
        if (url.rfind(std::string(WXDialRequestURLScheme) + ":", 0) == 0 && url.find("dialType=2") != std::string::npos) ++dials;
    EXPECT_EQ(dials, 1u) << "Call Voicemail dials the voicemail number";

    // The two accounts differ in their flag, so the set-up view has to appear when one of them
    // needs it and not only when both do.
    server->setAccounts({VMAccount::initWithUUID(KQUUID::UUID(), "+16505550100", false, "Line 1"),
                         VMAccount::initWithUUID(KQUUID::UUID(), "+16505550101", true, "Line 2")});
    server->setOnline(true);
    runUntilIdle();
    EXPECT_EQ(inbox->tableView()->tableHeaderView(), inbox->accountProvisioningViewController()->view())
        << "online with any account to set up";
    server->setAccounts({});
    runUntilIdle();
    EXPECT_EQ(inbox->tableView()->tableHeaderView(), nullptr);

    server->setTranscribing(true);
    runUntilIdle();
    ASSERT_TRUE(inbox->progressView()) << "shown while transcription runs";
    EXPECT_EQ(inbox->tableView()->contentInset().bottom, 40);
    // The bar follows the service's progress, and goes once the transcription ended.
    auto progress = server->transcriptionProgress();
    // One unit of four done has to read as 0.25 on the bar.
    progress->setTotalUnitCount(4);
    progress->setCompletedUnitCount(1);
    runUntilIdle();
    EXPECT_FLOAT_EQ(inbox->progressView()->progressView->progress(), 0.25f);
    server->setTranscribing(false);
    runUntilIdle();
    EXPECT_FALSE(inbox->progressView()) << "the finished transcription hides the bar";
    server->setTranscribing(true);
    runUntilIdle();
    ASSERT_TRUE(inbox->progressView()) << "the next one shows it again";
    std::vector<bool> shown;
    // The bar is read straight after each post with no idle run between, so the list has to answer
    // the notification at once. The transcription goes on throughout, which is why the second post
    // brings the bar back.
    for (int i = 0; i < 2; ++i) {
        KQNotificationCenter::defaultCenter().postNotificationName(VMVoicemailTranscribingStatusChangedNotification);
        shown.push_back(inbox->progressView() != nullptr);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true})) << "a shown bar is hidden by the next status, then shown again";
    // The transcription is still running here, so the bar goes because the list does and not
    // because the work ended.
    inbox->viewWillDisappear(false);
    EXPECT_FALSE(inbox->progressView()) << "always hidden when the list goes";
}

TEST_F(VoicemailListTest, ARowIsAsTallAsItsMessagesLines) {
    auto inbox = inboxWith(2);
    auto& table = *inbox->tableView();
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->setRootViewController(tab);
    window->makeKeyAndVisible();
    runUntilIdle();
    // Row heights depend on the width the texts wrap in, so the window is laid out at 375 points
    // before they are measured.
    UXTestDriver::layout(*window);
    auto lines = [&](int64_t index) {
        auto* cell = row(*inbox, index);
        // A row without a cell measures 0, which fails the check against 44 instead of crashing.
        return cell ? cell->containerScrollView()->contentSize().height : 0.0;
    };
    for (int64_t index = 0; index < 2; ++index) {
        const double height = table.rectForRowAtIndexPath({0, index}).height();
        // Checked before the equality, which two heights of zero would also satisfy.
        EXPECT_GT(lines(index), 44) << "the name, number, date and length take two lines and more";
        EXPECT_DOUBLE_EQ(height, lines(index)) << index;
    }
}

TEST_F(VoicemailListTest, AnOpenRowDimsTheOthersAndATapElsewhereOnlyCollapses) {
    auto inbox = inboxWith(3);
    auto& table = *inbox->tableView();
    // The tap goes through the table's selection, unlike the expand helper, so the list's own
    // decision to open the row is tested too.
    ASSERT_TRUE(UXTestDriver::selectRow(table, {0, 1}));
    runUntilIdle();
    ASSERT_EQ(inbox->detailIndexPath(), (UXIndexPath{0, 1}));
    GRRect visible = inbox->visibleFrameForTableView(table);
    // The visible part is the table's height less its top offset and 49, and the open row's
    // content may take 75 less than that: a visible height of 500 would allow 425.
    EXPECT_EQ(visible.size.height, table.frame().size.height - visible.origin.y - 49);
    EXPECT_EQ(row(*inbox, 1)->maximumHeightConstraint->constant(), visible.size.height - 75);
    EXPECT_FALSE(table.isScrollEnabled());
    EXPECT_EQ(row(*inbox, 1)->foregroundColor(), nullptr);
    EXPECT_TRUE(dimmed(row(*inbox, 0)));
    // A reload asks for the cells again, so the dimming has to be applied when a row is displayed
    // and not just once at the opening.
    table.reloadData();
    (void)table.cellForRowAtIndexPath({0, 2});
    EXPECT_EQ(row(*inbox, 1)->foregroundColor(), nullptr) << "the open row redisplayed stays clear";
    EXPECT_TRUE(dimmed(row(*inbox, 2)));

    // While a row is open, a tap on another one is used up by closing it. A second tap on the same
    // row is needed to open it.
    ASSERT_FALSE(UXTestDriver::selectRow(table, {0, 2})) << "the tap is refused";
    runUntilIdle();
    EXPECT_FALSE(inbox->detailIndexPath()) << "it only collapsed";
    EXPECT_TRUE(table.isScrollEnabled());
    EXPECT_EQ(row(*inbox, 2)->foregroundColor(), nullptr);
    ASSERT_TRUE(UXTestDriver::selectRow(table, {0, 2}));
    EXPECT_EQ(inbox->detailIndexPath(), (UXIndexPath{0, 2}));

    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->setRootViewController(tab);
    window->makeKeyAndVisible();
    runUntilIdle();
    // Makes sure the row is still open after the move into the window. Otherwise the check after
    // entering the background would pass without testing anything.
    ASSERT_TRUE(inbox->detailIndexPath());
    UXTestDriver::enterBackground();
    runUntilIdle();
    EXPECT_FALSE(inbox->detailIndexPath()) << "entering the background collapses";
}

TEST_F(VoicemailListTest, PlaybackStartsAfterTheRoutesDelayAndOnlyOnce) {
    auto inbox = inboxWith(2);
    auto player = tab->playerController();
    // The receiver comes first here, which puts the 2 second delay before playback.
    routes({"Receiver", "Speaker"});
    expand(*inbox, 0);
    advance(0.5);
    EXPECT_TRUE(inbox->audioPlaybackRequestBlock()) << "an unread message asks to play at once, on the receiver 2 s later";
    EXPECT_FALSE(player->URL());
    auto& controls = *row(*inbox, 0)->playerControlsView();
    // Both requests come 0.5 seconds after the opening, on top of the one the opening made itself.
    // Each takes the place of the one still waiting, so the last is due at 2.5 seconds: nothing
    // plays at 1.5 and the message plays by 3.
    inbox->playbackControlsDidRequestState(controls, 2);
    inbox->playbackControlsDidRequestState(controls, 1);
    advance(1.0);
    EXPECT_FALSE(player->URL()) << "the first request was replaced";
    advance(1.5);
    runUntilIdle();
    EXPECT_EQ(player->URL(), inbox->voicemails()[0]->dataURL());
    // The URL alone would look the same if the replaced requests had run too; the single log line
    // shows that they did not.
    EXPECT_EQ(log().count("Executing playback block for URL"), 1u) << "one request ran";

    collapse(*inbox);
    // The player still holds the first message, so it is cleared to let the next check tell
    // whether anything new was loaded.
    player->setURL(std::nullopt);
    expand(*inbox, 1);
    advance(0.5);
    // The collapse comes 0.5 seconds into the 2 second delay, and the 3 seconds after it are
    // enough for a request that survived to show.
    collapse(*inbox);
    advance(3);
    runUntilIdle();
    EXPECT_FALSE(player->URL()) << "a collapse during the delay plays nothing";

    routes({"Speaker", "Receiver"});
    expand(*inbox, 1);
    inbox->playbackControlsDidRequestState(*row(*inbox, 1)->playerControlsView(), 1);
    // Only an idle run and no time on the clock: on the speaker there is no delay to wait for.
    runUntilIdle();
    EXPECT_EQ(player->URL(), inbox->voicemails()[1]->dataURL()) << "at once on the speaker";
}

// The list is built but not shown when the three requests come, so they can only be queued.
TEST_F(VoicemailListTest, PlayMessageOffScreenQueuesOnceAndPlaysLastFirstOnAppearance) {
    server->setSubscribed(true);
    seed(1);
    seed(2);
    runUntilIdle();
    makeTab();
    routes({"Speaker", "Receiver"});
    auto inbox = tab->inboxViewController();
    auto one = model->messageForIdentifier(1), two = model->messageForIdentifier(2);
    inbox->playMessage(one);
    inbox->playMessage(two);
    // The repeat neither adds an entry nor moves message 1 to the end. If it did move it, message
    // 1 would play first on appearance.
    inbox->playMessage(one);
    EXPECT_EQ(ids(inbox->messagePlaybackQueue()), (std::vector<uint64_t>{1, 2})) << "no duplicates";
    show(inbox);
    EXPECT_EQ(tab->selectedMessage()->identifier(), 2u) << "the last queued plays first";
    EXPECT_EQ(tab->heldPlayerController()->URL(), two->dataURL());
    // Only the message that plays leaves the queue; the other stays in it.
    EXPECT_EQ(ids(inbox->messagePlaybackQueue()), (std::vector<uint64_t>{1}));
}

TEST_F(VoicemailListTest, ScrubbingAndTheAudioRouteButton) {
    auto inbox = inboxWith(1);
    auto player = tab->playerController();
    expand(*inbox, 0);
    runUntilIdle();
    auto& slider = *row(*inbox, 0)->playerControlsView()->timelineSlider;
    // Paused on purpose, so that playback after the scrub can only come from the scrub's end.
    player->pause();
    inbox->playerTimelineSliderScrubbingDidBegin(slider);
    inbox->playerTimelineSliderScrubbingDidEnd(slider);
    runUntilIdle();
    EXPECT_TRUE(player->isPlaying() || player->timeControlStatus() == 1) << "the end of a scrub resumes";

    struct Case {
        std::vector<std::string> routes;
        const char* title;
        bool sheet;
    };
    // With two routes the button is a switch named after the route in use. A third route makes it
    // a general button that opens a list of routes.
    for (const Case& c : {Case{{"Speaker", "Receiver"}, "Speaker", false},
                          Case{{"Receiver", "Speaker", "Headphones"}, "Audio", true}}) {
        SCOPED_TRACE(c.title);
        routes(c.routes);
        // The notification tells the app to read the new routes, and the cell is fetched only
        // after that has settled.
        WXAudioSystemTesting::postRoutesChanged();
        runUntilIdle();
        auto* cell = row(*inbox, 0);
        inbox->configureAudioButtonForRowAtIndexPath({0, 0});
        EXPECT_EQ(cell->toolbar()->audioRouteButton()->titleForState(UXControlState::Normal), c.title);
        // Read before the tap, since the two-route case is proved by the change and not by a fixed
        // value.
        bool speaker = PHAudioDeviceController::sharedAudioDeviceController()->speakerRouteIsPicked();
        inbox->tableViewCellAudioRouteButtonTappedForRowWithIndexPath(*cell, {0, 0});
        runUntilIdle();
        if (c.sheet) {
            ASSERT_TRUE(inbox->routeListController());
            EXPECT_EQ(inbox->routeListController()->callStyle(), 3);
        } else {
            EXPECT_NE(PHAudioDeviceController::sharedAudioDeviceController()->speakerRouteIsPicked(), speaker) << "toggled";
        }
    }
}

}  // namespace

namespace {

// The flags alone decide, so the checks need neither a server nor a tab. Deleted keeps a message
// out of all three lists, trashed comes before blocked, and read makes no difference. In this
// table no message belongs to more than one list.
TEST_F(VoicemailListTest, EachListPicksItsMessagesByFlags) {
    struct Case {
        uint32_t flags;
        bool blocked, inbox, trash, blockedList;
    };
    const Case cases[] = {
        {0, false, true, false, false},
        {kVMFlagRead, false, true, false, false},
        {kVMFlagTrashed, false, false, true, false},
        {kVMFlagTrashed | kVMFlagDeleted, false, false, false, false},
        {kVMFlagDeleted, false, false, false, false},
        {0, true, false, false, true},
        {kVMFlagTrashed, true, false, true, false},
        {kVMFlagDeleted, true, false, false, false},
    };
    for (const auto& c : cases) {
        VMStoreRecord r = record(1, "6505550100", "us", c.flags);
        r.blocked = c.blocked;
        auto message = VMVoicemail::initWithRecord(r);
        SCOPED_TRACE(std::to_string(c.flags) + (c.blocked ? " blocked" : ""));
        EXPECT_EQ(PHVoicemailInboxListViewController::showsMessage(*message), c.inbox);
        EXPECT_EQ(PHVoicemailTrashListViewController::showsMessage(*message), c.trash);
        EXPECT_EQ(PHVoicemailBlockedListViewController::showsMessage(*message), c.blockedList);
    }
}

// The recognizer sits on the navigation bar while a row is open and takes touches there only while
// the list is on screen.
TEST_F(VoicemailListTest, TheBarIsCoveredOnlyWhileARowIsOpenAndTheTrashButtonActsAfterTheCollapse) {
    auto inbox = inboxWith(2);
    expand(*inbox, 0);
    runUntilIdle();
    auto bar = tab->navigationBar();
    auto recognizer = inbox->navBarGestureRecognizer();
    EXPECT_EQ(recognizer->view(), bar);
    // The touch is handed straight to the recognizer's delegate method, so a point inside the bar
    // is enough and no window is needed.
    auto touch = UXTouch::_initInWindow(nullptr, bar, {10, 10}, 0);
    EXPECT_TRUE(inbox->gestureRecognizerShouldReceiveTouch(*recognizer, *touch));
    inbox->viewDidDisappear(false);
    EXPECT_FALSE(inbox->gestureRecognizerShouldReceiveTouch(*recognizer, *touch)) << "only while the list is shown";
    // Puts the list back to its shown state, which the collapse and the second half of the test
    // start from.
    inbox->viewDidAppear(false);
    collapse(*inbox);
    EXPECT_EQ(recognizer->view(), nullptr) << "taken off at the collapse";

    expand(*inbox, 1);
    runUntilIdle();
    // Noted before the move, because the message leaves the list with it and the row can no longer
    // name it.
    auto moved = inbox->voicemails()[1]->identifier();
    inbox->tableViewCellMoveButtonTappedForRowWithIndexPath(*row(*inbox, 1), {0, 1});
    runUntilIdle();
    EXPECT_FALSE(inbox->detailIndexPath());
    bool trashed = false;
    // A journal line holds the word, the identifier, the flag and a final 1, so the whole line is
    // compared to be sure that this message got this flag.
    for (const auto& line : server->journal())
        trashed |= line == "flag " + std::to_string(moved) + " " + std::to_string(kVMFlagTrashed) + " 1";
    EXPECT_TRUE(trashed) << "the inbox's destructive action moves it to the trash";
}

TEST_F(VoicemailListTest, TwoLinesNameTheReceivingLineOnItsRow) {
    KQDeviceTesting::setAnswer("HWModelStr", "dyadix-1-prod");
    // Shared objects made earlier may have read the old device answer, so the reset comes after
    // the answer is set and they are built anew.
    kq::detail::resetSharedInstancesForTesting();
    auto line = [](const char* name, const char* number) {
        auto identity = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::UUID(), KQUUID::UUID());
        identity->setLocalizedShortName(name);
        identity->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, number));
        return identity;
    };
    // The first line receives neither message, so a row that simply showed the first line's name
    // would fail.
    WXTelephonyTesting::setSenderIdentities(
        {line("P", "+16505550100"), line("B", "+16505550111"), line("F", "+33612345678")});
    server->setSubscribed(true);
    auto r = record(1, "6505550142");
    r.receiver = "+16505550111";
    server->addVoicemail(r, std::string("RIFF"));
    // A receiver stored in national form is made canonical for its country first.
    auto national = record(2, "6505550143");
    // For France the leading 0 gives way to +33, so 0612345678 becomes +33612345678, which is the
    // number of line F.
    national.receiver = "0612345678";
    national.receiverISOCountryCode = "fr";
    server->addVoicemail(national, std::string("RIFF"));
    runUntilIdle();
    makeTab(false);
    // Set before the inbox is asked for, so that its rows can find the lines when they are first
    // filled.
    model->setCallProviderManager(WXCallProviderManager::init());
    runUntilIdle();
    auto inbox = tab->inboxViewController();
    show(inbox);
    // Keyed by identifier, so the check does not depend on the order in which the list sorts the
    // two messages.
    std::map<uint64_t, std::optional<std::string>> titles;
    for (int64_t i = 0; i < 2; ++i) {
        ASSERT_NE(row(*inbox, i), nullptr);
        titles[inbox->voicemails().at(i)->identifier()] = row(*inbox, i)->localizedSenderIdentityTitle();
    }
    EXPECT_EQ(titles[1], std::optional<std::string>("B"));
    EXPECT_EQ(titles[2], std::optional<std::string>("F"));
}

}  // namespace

namespace {

TEST_F(VoicemailListTest, ATextSizeChangeForgetsRowHeightsAndRedoesTheSeparators) {
    auto inbox = inboxWith(1);
    // Opening and closing a row is what fills the height cache; without it the empty cache at the
    // end would prove nothing.
    expand(*inbox, 0);
    runUntilIdle();
    collapse(*inbox);
    ASSERT_FALSE(inbox->rowHeightCache().empty()) << "written at expansion and collapse";
    const std::string category = UXContentSizeCategoryAccessibilityExtraLarge;
    // Cleared first, so that the inset found later must have been written by the size change and
    // is not left over from the first set-up.
    inbox->tableView()->metrics().separatorInset = {};
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(category);
    runUntilIdle();
    EXPECT_TRUE(inbox->rowHeightCache().empty());
    EXPECT_EQ(inbox->tableView()->metrics().separatorInset,
              XNVoicemailMessageTableViewCell::separatorInsetForContentSizeCategory(category));
}

}  // namespace

namespace {

TEST_F(VoicemailListTest, TheInboxShowsAMailboxRowPerNonEmptySubListOrItsEmptyState) {
    struct Case {
        const char* name;
        int trashed, blocked;
        std::vector<std::string> mailboxes;
    };
    const Case cases[] = {
        {"trashed only", 2, 0, {"Deleted Messages 2"}},
        {"blocked only", 0, 1, {"Blocked Messages 1"}},
        {"both: Deleted first", 1, 3, {"Deleted Messages 1", "Blocked Messages 3"}},
        {"nothing at all", 0, 0, {}},
    };
    // Runs on through the cases, so no identifier is used twice.
    uint64_t next = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is shared and outlives the tab, so it is emptied before each case and the
        // counts hold only that case's messages.
        VMStore::shared()->removeAllRecords(0);
        VMStore::shared()->save();
        for (int i = 0; i < c.trashed; ++i) seed(next++, kVMFlagTrashed);
        for (int i = 0; i < c.blocked; ++i) seed(next++, 0, true);
        // No ordinary message is seeded, so all the rows in the section are mailbox rows.
        auto inbox = inboxWith(0);
        auto& table = *inbox->tableView();
        ASSERT_EQ(table.numberOfRowsInSection(0), static_cast<int64_t>(c.mailboxes.size()));
        std::vector<std::string> shown;
        for (int64_t r = 0; r < table.numberOfRowsInSection(0); ++r) {
            auto cell = kq::as<XNVoicemailMailboxTableViewCell>(table.cellForRowAtIndexPath({0, r}));
            ASSERT_TRUE(cell);
            // Name and count are joined by a space, so two trashed messages read as "Deleted
            // Messages 2".
            shown.push_back(cell->titleLabel()->text().value_or("") + " " + cell->subtitleLabel()->text().value_or(""));
        }
        EXPECT_EQ(shown, c.mailboxes);
        EXPECT_EQ(inbox->isContentUnavailable(), c.mailboxes.empty());
        // Messages in a sub-list are enough for the button, even though the inbox itself lists
        // none.
        EXPECT_EQ(inbox->navigationItem()->rightBarButtonItem() != nullptr, !c.mailboxes.empty()) << "Edit only with messages";
        if (!c.mailboxes.empty()) {
            ASSERT_TRUE(UXTestDriver::selectRow(table, {0, 0}));
            // The trash row comes first whenever there is one, so row 0 opens the blocked list
            // only when nothing is trashed.
            EXPECT_EQ(tab->topViewController()->className(),
                      c.trashed ? "PHVoicemailTrashListViewController" : "PHVoicemailBlockedListViewController");
        }
    }
    // Asking the inbox for its folder name still gives an answer, but the call is logged as one
    // that is not meant to happen.
    auto inbox = kq::as<PHVoicemailInboxListViewController>(tab->inboxViewController());
    EXPECT_EQ(inbox->folderName(), "Voicemail");
    EXPECT_TRUE(log().contains("-[PHVoicemailInboxListViewController folderName] should never get called"));
}

TEST_F(VoicemailListTest, TheTrashRestoresFromItsRowClearsByItsSwipeAndClearsAllAfterConfirming) {
    seed(5, kVMFlagTrashed);
    seed(6, kVMFlagTrashed);
    auto inbox = inboxWith(1);
    auto trash = kq::as<PHVoicemailTrashListViewController>(tab->trashViewController());
    tab->pushViewControllerAnimated(trash, false);
    show(trash);
    auto& table = *trash->tableView();
    ASSERT_EQ(trash->voicemails().size(), 2u);
    // The trash offers two opposite actions on a row: the swipe clears the message for good, while
    // the button in the open row brings it back.
    EXPECT_EQ(trash->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(table, {0, 0}), "Clear");
    EXPECT_EQ(row(*trash, 0)->toolbar()->trashButton()->titleForState(UXControlState::Normal), "Undelete");
    EXPECT_EQ(trash->cellDetailDestructiveActionText(), "Undelete");
    EXPECT_EQ(trash->navigationBarText(), "Deleted");
    EXPECT_EQ(trash->navigationItem()->title(), trash->navigationBarText());
    auto list = kq::as<PHVoicemailInboxListViewController>(inbox);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->cellDetailDestructiveActionText(), "Delete");
    EXPECT_EQ(list->navigationBarText(), "Voicemail");
    EXPECT_EQ(trash->messageCountText(), "2");
    auto clearAll = trash->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(clearAll);
    EXPECT_TRUE(clearAll->isEnabled());

    // The confirmation is presented over the list, so the tab goes into a visible window before
    // the button is tapped.
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->setRootViewController(tab);
    window->makeKeyAndVisible();
    runUntilIdle();
    clearAll->_tap();
    auto sheet = kq::as<UXAlertController>(trash->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "These messages will be deleted for good.");
    EXPECT_TRUE(sheet->_tapActionTitled("Cancel"));
    runUntilIdle();
    EXPECT_EQ(trash->voicemails().size(), 2u) << "cancel changes nothing";
    EXPECT_TRUE(clearAll->isEnabled());

    clearAll->_tap();
    sheet = kq::as<UXAlertController>(trash->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->_tapActionTitled("Clear All"));
    // Read before the queue runs, so the button has to go off in the tap itself and not when the
    // removal has finished.
    EXPECT_FALSE(clearAll->isEnabled()) << "Clear All turns itself off";
    runUntilIdle();
    bool removed = false;
    // The identifiers share one line and their order is not fixed, so it is enough that a removal
    // names message 5.
    for (const auto& line : server->journal()) removed |= line.starts_with("remove ") && line.find('5') != std::string::npos;
    EXPECT_TRUE(removed) << "deleted for good";
    EXPECT_EQ(tab->topViewController(), inbox) << "the emptied trash returns to the inbox";
}

// The button follows all messages and not just this list's: with one blocked and one inbox
// message, deleting the blocked one empties the list and still leaves the button on.
TEST_F(VoicemailListTest, DeleteAllOfTheBlockedListStaysOnWhileAnyMessageExists) {
    seed(7, 0, true);
    auto inbox = inboxWith(1);
    auto blocked = kq::as<PHVoicemailBlockedListViewController>(tab->blockedViewController());
    tab->pushViewControllerAnimated(blocked, false);
    show(blocked);
    EXPECT_EQ(blocked->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*blocked->tableView(), {0, 0}), "Delete");
    EXPECT_EQ(blocked->navigationBarText(), "Blocked");
    EXPECT_EQ(blocked->navigationItem()->title(), blocked->navigationBarText());
    EXPECT_EQ(blocked->cellDetailDestructiveActionText(), "Delete");
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->setRootViewController(tab);
    window->makeKeyAndVisible();
    runUntilIdle();
    auto deleteAll = blocked->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(deleteAll);
    deleteAll->_tap();
    auto sheet = kq::as<UXAlertController>(blocked->presentedViewController());
    ASSERT_TRUE(sheet);
    // This sheet carries the warning as its message, where the trash puts the same words in the
    // title.
    EXPECT_EQ(sheet->message(), "These messages will be deleted for good.");
    EXPECT_TRUE(sheet->_tapActionTitled("Delete All"));
    runUntilIdle();
    EXPECT_TRUE(deleteAll->isEnabled()) << "the inbox message still exists";
    EXPECT_EQ(tab->topViewController(), inbox);
}

// Messages 1 and 3 unread, 2 read; the tab inside a tab bar controller.
TEST_F(VoicemailListTest, EditingSelectsSeveralRowsWithItsToolbarOverAHiddenTabBar) {
    server->setSubscribed(true);
    server->setOnline(true);
    seed(1);
    seed(2, kVMFlagRead);
    seed(3);
    runUntilIdle();
    makeTab();
    // The tab bar belongs to this controller, so the tab needs to be inside one for its hiding to
    // be seen.
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({tab});
    auto inbox = kq::as<PHVoicemailInboxListViewController>(tab->inboxViewController());
    show(inbox);
    auto& table = *inbox->tableView();
    ASSERT_EQ(inbox->voicemails().size(), 3u);
    // Finds a message's row by its identifier, because the test does not rely on the sort order.
    // The value -1 means not found and has the same type as the index, as the lambda's two returns
    // must agree.
    auto index = [&](uint64_t id) {
        for (int64_t i = 0; i < 3; ++i)
            if (inbox->messageAtIndex(i)->identifier() == id) return i;
        return int64_t{-1};
    };
    // Copies the journal and keeps the lines from the given size on, so that earlier traffic is
    // not taken for the result of a tap.
    auto journalSince = [&](size_t from) {
        auto all = server->journal();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };

    EXPECT_TRUE(UXNavigationControllerIsToolbarHidden(*tab));
    inbox->editItem()->_tap();
    ASSERT_TRUE(inbox->isEditing());
    EXPECT_TRUE(table.allowsMultipleSelectionDuringEditing());
    EXPECT_TRUE(UXTabBarControllerIsBarHidden(*tabs));
    EXPECT_EQ(UXTabBarControllerLastBarTransition(*tabs), UXTabBarTransitionHide);
    auto items = UXNavigationControllerVisibleToolbarItems(*tab);
    // The flexible space between the two buttons pushes them to opposite ends of the toolbar.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], inbox->readButton());
    EXPECT_EQ(items[1]->systemItem(), UXBarButtonSystemItemFlexibleSpace);
    EXPECT_EQ(items[2], inbox->deleteButton());
    EXPECT_EQ(inbox->readButton()->title(), "Mark as Read");
    EXPECT_FALSE(inbox->readButton()->isEnabled());
    EXPECT_FALSE(inbox->deleteButton()->isEnabled());

    // The steps build on each other. The selection goes from 2, to 2 and 1, back to 2, then to 2
    // and 3. Delete needs any selected message, while Mark as Read needs an unread one among them.
    struct Step {
        uint64_t tapped;
        size_t selected;
        bool read, del;
    };
    const Step steps[] = {
        {2, 1, false, true},  // a read message only: Mark as Read stays off
        {1, 2, true, true},
        {1, 1, false, true},  // tapped again: deselected
        {3, 2, true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tapped);
        ASSERT_TRUE(UXTestDriver::selectRow(table, {0, index(step.tapped)}));
        EXPECT_EQ(UXTableViewIndexPathsForSelectedRows(table).size(), step.selected);
        EXPECT_EQ(inbox->readButton()->isEnabled(), step.read);
        EXPECT_EQ(inbox->deleteButton()->isEnabled(), step.del);
    }
    EXPECT_EQ(inbox->detailIndexPath(), std::nullopt) << "selecting while editing expands nothing";

    size_t before = server->journal().size();
    inbox->readButton()->_tap();
    runUntilIdle();
    auto sent = journalSince(before);
    // One line for the whole selection, not one for each message.
    ASSERT_EQ(sent.size(), 1u);
    // "flag <ids> 1 1": message 1 was deselected, so it stays unread.
    EXPECT_TRUE(sent[0].starts_with("flag ") && sent[0].ends_with(" " + std::to_string(kVMFlagRead) + " 1")) << sent[0];
    // The identifiers stand between the five characters of "flag " and the next space, so "flag
    // 2,3 1 1" gives "2,3". They are cut out first because the flag and the last field also
    // contain a 1. Whether the read message 2 is sent along is left open.
    auto marked = sent[0].substr(5, sent[0].find(' ', 5) - 5);
    EXPECT_NE(marked.find('3'), std::string::npos) << sent[0];
    EXPECT_EQ(marked.find('1'), std::string::npos) << sent[0];
    EXPECT_FALSE(inbox->isEditing());
    EXPECT_TRUE(UXTableViewIndexPathsForSelectedRows(table).empty()) << "leaving editing clears the selection";
    EXPECT_FALSE(UXTabBarControllerIsBarHidden(*tabs));
    EXPECT_EQ(UXTabBarControllerLastBarTransition(*tabs), UXTabBarTransitionShow);
    EXPECT_TRUE(UXNavigationControllerVisibleToolbarItems(*tab).empty());

    inbox->editItem()->_tap();
    ASSERT_TRUE(UXTestDriver::selectRow(table, {0, index(1)}));
    ASSERT_TRUE(UXTestDriver::selectRow(table, {0, index(3)}));
    // Taken again, so that the line written by Mark as Read is not searched.
    before = server->journal().size();
    inbox->deleteButton()->_tap();
    runUntilIdle();
    EXPECT_EQ(ids(inbox->voicemails()), (std::vector<uint64_t>{2}));
    bool trashed = false;
    // The two identifiers may come in either order, so both forms of the line are accepted.
    for (const auto& line : journalSince(before))
        trashed |= line == "flag 1,3 " + std::to_string(kVMFlagTrashed) + " 1" ||
                   line == "flag 3,1 " + std::to_string(kVMFlagTrashed) + " 1";
    EXPECT_TRUE(trashed) << "the selected messages go to the trash";
    EXPECT_FALSE(inbox->isEditing());
}

TEST_F(VoicemailListTest, ASwipeEditsOneRowWithoutTheToolbarAndKeepsTheTabBar) {
    auto inbox = kq::as<PHVoicemailInboxListViewController>(inboxWith(2));
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({tab});
    auto& table = *inbox->tableView();
    // A swipe announces its row before editing begins. That is how the list tells it from full
    // editing and leaves the toolbar and the tab bar alone.
    inbox->tableViewWillBeginEditingRowAtIndexPath(table, {0, 0});
    inbox->setEditingAnimated(true, true);
    EXPECT_TRUE(inbox->isSwipeToDelete());
    EXPECT_FALSE(UXTabBarControllerIsBarHidden(*tabs));
    EXPECT_TRUE(UXNavigationControllerIsToolbarHidden(*tab));
    inbox->setEditingAnimated(false, true);
    inbox->tableViewDidEndEditingRowAtIndexPath(table, {0, 0});
    EXPECT_FALSE(inbox->isSwipeToDelete());
    // The same call as for the swipe now hides the tab bar, which shows that the end of the swipe
    // cleared its mark.
    inbox->setEditingAnimated(true, true);
    EXPECT_TRUE(UXTabBarControllerIsBarHidden(*tabs)) << "full editing after the swipe hides it";
}

TEST_F(VoicemailListTest, TheGreetingButtonNeedsAnAccountThatChangesGreetings) {
    for (bool withAccount : {false, true}) {
        SCOPED_TRACE(withAccount);
        // The accounts are in place before the inbox is built, so its navigation item is right
        // from the start.
        server->setAccounts(withAccount ? std::vector<VMAccountRef>{VMAccount::initWithUUID(KQUUID::UUID(), "+16505550100", true, "Line")}
                                        : std::vector<VMAccountRef>{});
        auto inbox = kq::as<PHVoicemailInboxListViewController>(inboxWith(1));
        auto left = inbox->navigationItem()->leftBarButtonItem();
        EXPECT_EQ(left != nullptr, withAccount);
        if (left) {
            EXPECT_EQ(left->title(), "Greeting");
        }
    }
}

TEST_F(VoicemailListTest, CallBackDialsTheCallbackNumberFirstOnTheReceivingLine) {
    auto lineB = WXSenderIdentity::initWithUUIDAccountUUID(KQUUID::UUID(), KQUUID::UUID());
    lineB->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, "+16505550111"));
    WXTelephonyTesting::setSenderIdentities({lineB});
    // An empty optional for the dialled number means that no URL may be opened at all.
    struct Case {
        const char* name;
        std::string callback, sender, receiver;
        bool provider;
        std::optional<std::string> dialled;
        bool onLineB;
    };
    // The callback number wins over the sender's. The receiver only selects the line: one that
    // matches none of ours still lets the call through, but without a line.
    const Case cases[] = {
        {"callback before sender, on the receiving line", "6505550199", "6505550142", "+16505550111", true, "6505550199", true},
        {"the sender without a callback", "", "6505550142", "", true, "6505550142", false},
        {"a receiver that is no line of ours", "", "6505550142", "+16505550777", true, "6505550142", false},
        {"no number at all", "", "", "", true, std::nullopt, false},
        {"no telephony provider", "6505550199", "", "", false, std::nullopt, false},
    };
    server->setSubscribed(true);
    uint64_t next = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the store, so that row 0 can only be this case's message.
        VMStore::shared()->removeAllRecords(0);
        VMStore::shared()->save();
        auto r = record(next++, c.sender);
        r.callback = c.callback;
        r.receiver = c.receiver;
        server->addVoicemail(r, std::string("RIFFaudio"));
        runUntilIdle();
        makeTab(false);
        if (c.provider) model->setCallProviderManager(WXCallProviderManager::init());
        auto inbox = tab->inboxViewController();
        show(inbox);
        auto* cell = row(*inbox, 0);
        ASSERT_NE(cell, nullptr);
        // URLs from earlier cases remain in the list, so the call adds one to this size or,
        // without a number or provider, leaves it unchanged.
        auto opened = UXApplicationTesting::openedURLs().size();
        inbox->tableViewCellDialRequestButtonTappedForRowWithIndexPath(*cell, {0, 0});
        auto urls = UXApplicationTesting::openedURLs();
        ASSERT_EQ(urls.size(), opened + (c.dialled ? 1 : 0));
        if (!c.provider) {
            EXPECT_TRUE(log().contains("Could not initiate dial request, the telephony call provider is nil."));
        }
        if (!c.dialled) continue;
        EXPECT_TRUE(log().contains("Requesting to stop playback to initiate call"));
        // The opened URL is parsed back into a request, so the number and the line are checked as
        // the dialler would read them.
        auto request = WXDialRequest::initWithURL(KQURL::URLWithString(urls.back()).value());
        ASSERT_TRUE(request && request->handle());
        EXPECT_EQ(request->handle()->value(), *c.dialled);
        EXPECT_EQ(request->localSenderIdentityAccountUUID(),
                  c.onLineB ? std::optional<KQUUID>(lineB->accountUUID()) : std::nullopt);
    }
}

TEST_F(VoicemailListTest, TheContactCardShowsOnlyOverAMessageRowAtRest) {
    // Both callers get the same place, so the card's text does not depend on which message sorts
    // first.
    for (const char* number : {"6505550101", "6505550102"})
        WXTelephonyTesting::setMetadata(number, "WXGeoLocationMetadataCacheDataProvider", "Palo Alto, CA");
    server->setSubscribed(true);
    seed(1);
    seed(2);
    runUntilIdle();
    makeTab(false);
    model->setMetadataCache(WXMetadataCache::initWithDataProviders({WXGeoLocationMetadataCacheDataProvider::init()}));
    tab->loadViewIfNeeded();
    runUntilIdle();
    auto inbox = tab->inboxViewController();
    show(inbox);
    // The metadata has to arrive before the press, because the card shows the place from it.
    advance(1);
    auto& card = *inbox->cardController();
    EXPECT_EQ(card.sourceView(), inbox->view());
    EXPECT_EQ(card.delegate()->presentingViewControllerForAvatarCardController(card), inbox);
    auto& table = *inbox->tableView();
    auto first = table.rectForRowAtIndexPath({0, 0});
    // Presses come in the list's view, rows are in the table's content.
    auto inList = [&](GRPoint p) { return table.convertPointToView(p, inbox->view().get()); };
    // A point in the first row, 10 points in and halfway down.
    auto onFirst = inList({first.origin.x + 10, first.origin.y + first.size.height / 2});
    auto below = table.rectForRowAtIndexPath({0, 1});
    // A point 50 below the end of the last row, where the table has no row to show a card for.
    auto belowRows = inList({10, below.origin.y + below.size.height + 50});

    // Each state is undone after its press, so that a refusal comes from that state alone and the
    // final press finds the list at rest.
    struct Case {
        const char* name;
        std::function<void()> set, reset;
        GRPoint at;
    };
    const Case ignored[] = {
        {"editing", [&] { inbox->setEditingAnimated(true, false); }, [&] { inbox->setEditingAnimated(false, false); }, onFirst},
        {"dragged", [&] { table._setDragging(true); }, [&] { table._setDragging(false); }, onFirst},
        {"a row open", [&] { expand(*inbox, 1); }, [&] { collapse(*inbox); }, onFirst},
        {"below the rows", [] {}, [] {}, belowRows},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(card._pressAtLocation(c.at), PCAvatarCardPresentationResultIgnore);
        c.reset();
    }
    ASSERT_EQ(card._pressAtLocation(onFirst), PCAvatarCardPresentationResultShow);
    // Converts the press back from the list's view to the table's content and looks up the row
    // there, so the highlighted view is compared with the cell really under the press.
    auto hit = table.indexPathForRowAtPoint(inbox->view()->convertPointToView(onFirst, &table));
    ASSERT_TRUE(hit);
    EXPECT_EQ(card.highlightView(), table.cellForRowAtIndexPath(*hit));
    ASSERT_TRUE(card.contact()) << "an unknown caller still gets a card";
    EXPECT_EQ(card.message(), std::optional<std::string>("Palo Alto, CA"))
        << "the caller's place from the metadata";
}

}  // namespace
