/*
 * Checks the car's voicemail list and its player screen against a test voicemail server and,
 * except in the last test, a fake audio player that records what it is told. The list fixture
 * writes the strings, installs server and fake, and shows the list as a tab inside a navigation
 * controller, so that opening a message is seen as a pushed player. The player fixture adds a
 * message to the server, loads it into the manager and hands it to a screen by identifier.
 * Progress reaches the screen through the periodic callback it registers when it loads audio. The
 * last test puts the app's own shared player in the fake's place and moves time forward over
 * scripted media.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "phone/PhoneBaseViewController.h"
#include "phone/carscreen/PHDashloVoicemailAudio.h"
#include "phone/carscreen/PHDashloVoicemailPlayerViewController.h"
#include "phone/carscreen/PHDashloVoicemailViewController.h"
#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"
#include "phone/carscreen/PHDashloUtilities.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/media/MDPlayer.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/VMTestVoicemailServer.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

namespace {
// The shared voicemail player as the car screen sees it, recording what it is told.
class FakeAudio : public PHDashloVoicemailAudio {
public:
    // Nothing calls the callback on its own: a test invokes `periodic` with the time it wants. A
    // later load replaces the callback, so with two screens the one that loaded last receives it.
    void loadAudioWithObserverForInterval(const std::string& path, double interval, std::function<void(double)> periodic) override {
        loaded.push_back(path);
        this->interval = interval;
        this->periodic = std::move(periodic);
    }
    // Answers at once, within the call, with the value `duration` has at that moment. A test can
    // therefore change the length right before it fires the periodic callback.
    void currentAssetDurationWithBlock(std::function<void(double)> block) override { block(duration); }
    void play() override { calls.push_back("play"), playing = true; }
    void pause() override { calls.push_back("pause"), playing = false; }
    // Logged apart from "pause", so that tests can check both the presence and the order of the
    // two.
    void endInterruption() override { calls.push_back("end"); }
    bool isPlaying() const override { return playing; }
    std::optional<double> currentTime() const override { return time; }
    // The log entry drops the fraction, while `time` keeps the exact value for the next reading of
    // `currentTime`.
    void seekToTime(double seconds) override { calls.push_back("seek " + std::to_string(int(seconds))), time = seconds; }
    std::vector<std::string> loaded, calls;
    std::function<void(double)> periodic;
    double interval = 0, duration = 61.5;
    std::optional<double> time = 0;
    bool playing = false;
};

// Builds a record with the same sender, date and length for each message. As the dates are equal,
// tests find a row by its identifier and do not rely on its position. The callback number is empty
// unless given.
VMStoreRecord message(uint64_t id, bool data, bool read, std::string callback = "") {
    VMStoreRecord r;
    r.identifier = id;
    r.sender = "+14155550100";
    r.callback = std::move(callback);
    r.dataAvailable = data;
    // An unread message has no flag set at all, which is why the log line for message 7 ends in
    // "flags 0".
    r.flags = read ? kVMFlagRead : 0;
    r.date = KQDate(1000);
    r.duration = 61.5;
    return r;
}

class DashloVoicemailTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        // The texts the tests compare with, such as "Unknown", "Downloading" and "No Voicemail",
        // come from this table, so it is written before a screen is made.
        writeFile("/Applications/Callwright.app/en.lang/PHDashlo.strings",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>UNKNOWN</key><string>Unknown</string><key>DOWNLOAD_PENDING</key><string>Downloading</string>"
                  "<key>NO VOICEMAIL</key><string>No Voicemail</string><key>VOICEMAIL</key><string>Voicemail</string></dict></plist>\n");
        server_ = VMTestVoicemailServer::install();
        // Subscribed and online are set before load() asks for the initial state, so the messages
        // a test has added can come in with it.
        server_->setSubscribed(true);
        server_->setOnline(true);
        audio_ = std::make_shared<FakeAudio>();
        // The shared audio is global and screens pick it up from there, so the fake must be in
        // place before a player screen gets its message.
        PHDashloSetSharedVoicemailAudio(audio_);
    }
    void TearDown() override {
        window_ = nullptr;
        tabs_ = nullptr;
        navigation_ = nullptr;
        list_ = nullptr;
        audio_ = nullptr;
        PhoneTest::TearDown();
    }
    void load() {
        auto manager = PHDashloVoicemailManager::sharedVoicemailManager();
        // Starts the manager's first fetch. The messages are there once the main queue has run, so
        // load() has to come before a lookup by identifier.
        manager->voicemailManager()->requestInitialStateIfNecessaryAndSendNotifications(false);
        runUntilIdle();
    }
    // The list in a navigation controller under a tab, shown in a window.
    void show() {
        load();
        list_ = PHDashloVoicemailViewController::init();
        navigation_ = UXNavigationController::initWithRootViewController(UXViewController::init());
        tabs_ = UXTabBarController::init();
        other_ = UXViewController::init();
        tabs_->setViewControllers({other_, list_});
        window_ = UXWindow::initWithFrame({0, 0, 800, 480});
        navigation_ = UXNavigationController::initWithRootViewController(tabs_);
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        // The other controller is the first tab, so the list is selected explicitly. Play event
        // tests use that other tab to start from elsewhere.
        tabs_->setSelectedViewController(list_);
        runUntilIdle();
    }
    std::shared_ptr<PHDashloVoicemailTableViewCell> cell(int64_t row) {
        return kq::as<PHDashloVoicemailTableViewCell>(list_->mainTableView()->cellForRowAtIndexPath({0, row}));
    }
    std::shared_ptr<PHDashloVoicemailPlayerViewController> pushedPlayer() {
        // Gives null when the top controller is not a player, as when nothing was pushed and the
        // tab controller is still on top.
        return kq::as<PHDashloVoicemailPlayerViewController>(navigation_->topViewController());
    }
    void playEvent(KQValue identifier) {
        KQDictionary info;
        // A nil identifier posts the event with no key in its dictionary, which is a different
        // case from an identifier that matches no message.
        if (!identifier.isNil()) info = {{KQValue(kPHDashloVoicemailViewControllerVoicemailIDKey), identifier}};
        KQNotificationCenter::defaultCenter().postNotificationName(PHDashloVoicemailViewControllerPlayVoicemailEventNotification, nullptr, info);
        runUntilIdle();
    }
    std::shared_ptr<VMTestVoicemailServer> server_;
    std::shared_ptr<FakeAudio> audio_;
    std::shared_ptr<PHDashloVoicemailViewController> list_;
    std::shared_ptr<UXNavigationController> navigation_;
    std::shared_ptr<UXTabBarController> tabs_;
    std::shared_ptr<UXViewController> other_;
    std::shared_ptr<UXWindow> window_;
};

TEST_F(DashloVoicemailTest, RowsShowTheUnreadDotUnknownCallersAndTheDownloadPendingNote) {
    server_->addVoicemail(message(1, true, false));
    server_->addVoicemail(message(2, false, true));
    show();
    ASSERT_EQ(list_->mainTableView()->numberOfRowsInSection(0), 2);
    std::map<uint64_t, std::shared_ptr<PHDashloVoicemailTableViewCell>> cells;
    // Keyed by identifier because the two messages share a date and their row order is not part of
    // this test.
    for (int64_t r = 0; r < 2; ++r) cells[cell(r)->representedVoicemail()->identifier()] = cell(r);
    auto& unread = cells[1];
    auto& pending = cells[2];
    EXPECT_FALSE(unread->unreadIndicatorImageView()->isHidden());
    // Message 2 is already read, so its dot is hidden even though its audio is still to come: the
    // dot follows the read flag and not the download.
    EXPECT_TRUE(pending->unreadIndicatorImageView()->isHidden());
    EXPECT_EQ(unread->nameLabel()->text(), std::optional<std::string>("(415) 555-0100")) << "a caller not in the contacts by number";
    // With its audio there and no label to show, the row has no subtitle label at all, not an
    // empty one, and the name's baseline drops from 20 to 28.5.
    EXPECT_FALSE(unread->subtitleLabel());
    EXPECT_EQ(unread->nameLabelBaselineConstraint()->constant(), 28.5);
    ASSERT_TRUE(pending->subtitleLabel());
    EXPECT_EQ(pending->subtitleLabel()->text(), std::optional<std::string>("Downloading"));
    EXPECT_EQ(pending->nameLabelBaselineConstraint()->constant(), 20);
    EXPECT_TRUE(unread->unreadIndicatorHighlightedColor()->isEqual(*UXColor::blackColor()));
    EXPECT_EQ(unread->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);

    // The same cell for a message that now has its audio and no label: no subtitle, baseline back.
    pending->setRepresentedVoicemail(VMVoicemail::voicemailWithRecord(message(2, true, true)));
    EXPECT_FALSE(pending->subtitleLabel());
    EXPECT_EQ(pending->nameLabelBaselineConstraint()->constant(), 28.5);
}

TEST_F(DashloVoicemailTest, APendingMessageOpensNothingAndADownloadedOneOpensThePlayerAnimated) {
    server_->addVoicemail(message(7, false, false));
    show();
    list_->tableViewDidSelectRowAtIndexPath(*list_->mainTableView(), {0, 0});
    runUntilIdle();
    // The stack holds just the tab controller, so a count of 1 means that no player was pushed.
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);
    EXPECT_EQ(log().count("Did not select voicemail as it was still pending <VMVoicemail 7 flags 0>"), 1u);
    // A row beyond the freshly fetched list has no message: an unconfigured cell, no selection.
    auto beyond = kq::as<PHDashloVoicemailTableViewCell>(list_->tableViewCellForRowAtIndexPath(*list_->mainTableView(), {0, 5}));
    ASSERT_TRUE(beyond);
    EXPECT_FALSE(beyond->representedVoicemail());
    list_->programmaticallySelectRowAtIndexPath({0, 5});
    runUntilIdle();
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);
    // Looks through what has been logged so far: a message is named in the log by identifier and
    // flags, and the caller's number must not show up in it.
    for (const auto& line : log().texts()) EXPECT_EQ(line.find("5550100"), std::string::npos) << line;

    server_->addVoicemail(message(8, true, false));
    runUntilIdle();
    list_->mainTableView()->reloadData();
    // Selection normally depends on how the screen is operated. Forcing the hardware interface
    // gives the highlighted row checked at the end of this test.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), PHDashloForceHardwareInterfaceKey);
    auto rows = PHDashloVoicemailManager::sharedVoicemailManager()->voicemails();
    // Both messages carry the same date, so the row of message 8 is looked up and not assumed.
    const int64_t downloaded = rows[0]->identifier() == 8 ? 0 : 1;
    list_->programmaticallySelectRowAtIndexPath({0, downloaded});
    runUntilIdle();
    ASSERT_TRUE(pushedPlayer());
    EXPECT_EQ(pushedPlayer()->representedVoicemail()->identifier(), 8u);
    EXPECT_EQ(list_->mainTableView()->_indexPathsForHighlightedRows(), std::vector<UXIndexPath>{(UXIndexPath{0, downloaded})})
        << "hardware interaction keeps the row highlighted";
}

TEST_F(DashloVoicemailTest, PlayEventsSelectTheTabAndOpenOnlyADownloadedMessage) {
    server_->addVoicemail(message(3, true, false));
    server_->addVoicemail(message(4, false, false));
    show();
    // Each case pairs an identifier with the stack size expected afterwards. No identifier, -1,
    // the unknown 99 and the pending 4 push nothing. Message 3 has to come last: its player stays
    // on the stack, and a case after it would start from 2.
    const std::pair<KQValue, size_t> cases[] = {
        {KQValue(), 1}, {KQValue(int64_t{-1}), 1}, {KQValue(int64_t{99}), 1}, {KQValue(int64_t{4}), 1}, {KQValue(int64_t{3}), 2}};
    for (const auto& [identifier, stack] : cases) {
        // Going back to the other tab before each event shows whether that event selects the list.
        // An event without an identifier leaves the tab alone; an unknown one still selects it.
        tabs_->setSelectedViewController(other_);
        playEvent(identifier);
        EXPECT_EQ(tabs_->selectedViewController(), identifier.isNil() ? other_ : std::shared_ptr<UXViewController>(list_))
            << identifier.description();
        EXPECT_EQ(navigation_->viewControllers().size(), stack) << identifier.description();
    }
    EXPECT_EQ(list_->mainTableView()->lastScrolledRow()->first, (UXIndexPath{0, 0})) << "a pending message scrolls to the top";
}

TEST_F(DashloVoicemailTest, AChangeWhileHiddenDefersTheReloadButSetsTheBadgeAtOnceAndAnEmptyListShowsTheBanner) {
    show();
    EXPECT_EQ(list_->mainTableView()->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(list_->noContentBannerView());
    EXPECT_EQ(list_->noContentBannerView()->titleString(), std::optional<std::string>("No Voicemail"));
    tabs_->setSelectedViewController(other_);
    // A badge planted by hand makes the result clear: it can be gone at the end only if the hidden
    // list has updated it.
    list_->tabBarItem()->setBadgeValue("9");
    list_->mainTableView()->clearUpdates();
    KQNotificationCenter::defaultCenter().postNotificationName(PHDashloVoicemailManagerChangedNotification);
    runUntilIdle();
    EXPECT_TRUE(list_->mainTableView()->updates().empty());
    // The hidden table is left untouched and this flag remembers the reload for the next
    // appearance. The badge cannot wait like that, since it is visible while another tab is
    // selected.
    EXPECT_TRUE(list_->tableViewReloadIsRequiredOnViewWillAppear());
    EXPECT_EQ(list_->tabBarItem()->badgeValue(), std::nullopt);
}

class DashloPlayerTest : public DashloVoicemailTest {
protected:
    std::shared_ptr<PHDashloVoicemailPlayerViewController> player(VMStoreRecord record) {
        // The second argument gives the server audio content for the message, so the screen has a
        // file to load.
        server_->addVoicemail(record, std::string("RIFF"));
        load();
        auto made = PHDashloVoicemailPlayerViewController::init();
        // Setting the message is what loads its audio, before the screen is shown. The test on
        // first appearance relies on this when it counts one load ahead of present().
        made->setRepresentedVoicemail(PHDashloVoicemailManager::sharedVoicemailManager()->voicemailWithID(record.identifier));
        return made;
    }
    void present(const std::shared_ptr<UXViewController>& controller) {
        window_ = UXWindow::initWithFrame({0, 0, 800, 480});
        // The navigation controller lets a test push another screen on top, which makes the player
        // disappear and, after a pop, appear again.
        navigation_ = UXNavigationController::initWithRootViewController(controller);
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        runUntilIdle();
    }
};

TEST_F(DashloPlayerTest, TheFirstAppearancePlaysLaterOnesDoNotAndLeavingPauses) {
    auto screen = player(message(5, true, false));
    EXPECT_EQ(audio_->loaded.size(), 1u);
    EXPECT_DOUBLE_EQ(audio_->interval, 0.01);
    present(screen);
    EXPECT_EQ(audio_->calls, std::vector<std::string>{"play"});
    // Pushing hides the player and logs "pause" and "end"; popping shows it again. The list has no
    // second "play", so a listener who comes back has to start playback himself.
    navigation_->pushViewControllerAnimated(UXViewController::init(), false);
    navigation_->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_EQ(audio_->calls, (std::vector<std::string>{"play", "pause", "end"}));
    audio_->calls.clear();
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidEnterBackgroundNotification);
    // Checked without running the main queue: the screen pauses within the notification itself.
    EXPECT_EQ(audio_->calls, (std::vector<std::string>{"pause", "end"}));
}

// The constraints stack name, bar, detail and buttons from the view's top, the bar at its own size
// (which the chain needs to go on past it), all centred.
TEST_F(DashloPlayerTest, TheScreenStacksItsRowsAndTheBarHasItsOwnSize) {
    auto screen = player(message(7, true, false));
    present(screen);
    // Frames are read below, so the constraints have to be solved first.
    screen->view()->layoutIfNeeded();
    const GRRect name = screen->nameLabel()->frame(), bar = screen->progressView()->frame();
    const GRRect detail = screen->detailLabel()->frame(), play = screen->playPauseButton()->frame();
    const double width = screen->view()->bounds().width();
    EXPECT_EQ(name.y(), 8.5);
    // Label heights come from their fonts, so the test asks for more than zero and measures the
    // next row from the label's lower edge.
    EXPECT_GT(name.height(), 0);
    // Centred at its fixed width of 272: in a view 800 points wide the bar starts at (800 - 272) /
    // 2 = 264.
    EXPECT_EQ(bar, GRRect((width - 272) / 2, name.maxY() + 2, 272, 20));
    EXPECT_EQ(detail.y(), bar.maxY() + 4.5);
    EXPECT_GT(detail.height(), 0);
    EXPECT_EQ(play.y(), detail.maxY() + 32);
    EXPECT_EQ(play.size, GRSize(105, 43.5));
    EXPECT_EQ(screen->rewindButton()->frame().maxX(), play.x() - 8.5);
    EXPECT_EQ(screen->callBackButton()->frame().x(), play.maxX() + 8.5);
}

TEST_F(DashloPlayerTest, TheLabelsAndTheStrictThreeQuarterRule) {
    auto screen = player(message(6, true, false));
    struct Case {
        double elapsed, duration;
        std::string shownElapsed, shownRemaining;
        bool marked;
    };
    // Times drop their fraction: 61.5 shows as 01:01, and 61.5 - 46.125 = 15.375 as 00:15. Three
    // quarters of 61.5 is 46.125, which does not yet mark the message, while 46.2 does. At 70 the
    // elapsed time runs on to 01:10 but the remaining time stops at zero and keeps its minus sign.
    const Case cases[] = {
        {0, 61.5, "00:00", "-01:01", false},    {46.125, 61.5, "00:46", "-00:15", false},  // exactly 3/4
        {46.2, 61.5, "00:46", "-00:15", true},  {70, 61.5, "01:10", "-00:00", false},     // past the end; asked again, one request per message
    };
    for (const auto& c : cases) {
        // A longer journal means that the screen sent the server a request to mark the message
        // read. The size is taken anew for each case, since earlier ones may have added to it.
        const size_t before = server_->journal().size();
        screen->updateProgress(c.elapsed, c.duration);
        runUntilIdle();
        EXPECT_EQ(screen->progressView()->elapsedLabel()->text(), std::optional<std::string>(c.shownElapsed)) << c.elapsed;
        EXPECT_EQ(screen->progressView()->remainingLabel()->text(), std::optional<std::string>(c.shownRemaining)) << c.elapsed;
        EXPECT_EQ(server_->journal().size() > before, c.marked) << c.elapsed;
    }
    // Without a known duration nothing moves and nothing is marked.
    auto fresh = player(message(9, true, false));
    // Zero, NaN and a negative length all count as unknown. Without this rule 50 seconds would be
    // divided by them, and the message could be marked read before its length is known.
    for (double duration : {0.0, std::nan(""), -1.0}) fresh->updateProgress(50, duration);
    EXPECT_EQ(fresh->progressView()->elapsedLabel()->text(), std::optional<std::string>("00:00"));
    EXPECT_EQ(fresh->progressView()->progress(), 0);
    // Through the shared player's callback.
    audio_->duration = 10;
    // The fake holds the callback of `fresh`, the last screen to load. It reports 8 seconds, the
    // screen asks for the length, gets 10 and updates its labels.
    audio_->periodic(8);
    runUntilIdle();
    EXPECT_EQ(fresh->progressView()->elapsedLabel()->text(), std::optional<std::string>("00:08"));
}

TEST_F(DashloPlayerTest, RewindKeepsWholeSecondsNeverBelowZeroAndTheEndRewindsToPlay) {
    auto screen = player(message(10, true, false));
    // Rewinding goes back 15 seconds. From 20.9 that leaves 5 whole seconds, from 15.5 less than
    // one, which becomes 0, and from 10 the result would be negative and stops at 0.
    for (const auto& [from, to] : std::vector<std::pair<double, std::string>>{{20.9, "seek 5"}, {10, "seek 0"}, {15.5, "seek 0"}}) {
        audio_->time = from;
        audio_->calls.clear();
        screen->rewindButtonTapped(*screen->rewindButton());
        EXPECT_EQ(audio_->calls, std::vector<std::string>{to}) << from;
    }
    screen->playPauseButtonTapped(*screen->playPauseButton());
    // The image names what the next tap will do: while the message plays the button offers pause.
    EXPECT_EQ(screen->playPauseImageName(), "dashlo_voicemail_pause");
    audio_->calls.clear();
    KQNotificationCenter::defaultCenter().postNotificationName(kPHVoicemailPlayerControllerDidPlayToEndNotification);
    // Pausing comes before the seek, so the player is at rest when it goes back to the start and
    // does not play the message again.
    EXPECT_EQ(audio_->calls, (std::vector<std::string>{"pause", "seek 0"}));
    EXPECT_EQ(screen->playPauseImageName(), "dashlo_voicemail_play");
}

TEST_F(DashloPlayerTest, CallingBackUsesTheCallBackNumberAndTheGreenButtonCallsOncePerPress) {
    auto screen = player(message(11, true, false, "+15550177"));
    present(screen);
    const size_t before = UXApplicationTesting::openedURLs().size();
    screen->callBackButtonTapped(*screen->callBackButton());
    ASSERT_EQ(UXApplicationTesting::openedURLs().size(), before + 1);
    // Searching for the digits leaves the form of the URL open. They belong to the callback
    // number, which is preferred to the sender's number when a message has one.
    EXPECT_NE(UXApplicationTesting::openedURLs().back().find("15550177"), std::string::npos);
    KQNotificationCenter::defaultCenter().postNotificationName(
        PHDashloHardwareControlEventNotification, nullptr,
        {{KQValue(kPHDashloHardwareControlButtonNameKey), KQValue(kPHDashloHardwareControlButtonGreenTelephone)}});
    // One press adds one URL. Counting from `before` would show a screen that handled the same
    // notification twice.
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), before + 2);

    auto sender = player(message(12, true, false));
    sender->callBackButtonTapped(*sender->callBackButton());
    // This message has no callback number, so the call goes to its sender.
    EXPECT_NE(UXApplicationTesting::openedURLs().back().find("14155550100"), std::string::npos);

    WXTelephonyTesting::setProviders({});
    XNApplicationServices::sharedInstance()->callProviderManager();
    sender->callBackButtonTapped(*sender->callBackButton());
    // With no provider left to place a call, the last tap opens nothing. The three URLs are the
    // first tap, the green button and the call to the sender.
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), before + 3);
}

TEST_F(DashloPlayerTest, TheDetailLineIsTheDateWithoutALabel) {
    auto screen = player(message(13, true, false));
    const std::string detail = screen->detailLabel()->text().value_or("");
    EXPECT_FALSE(detail.empty());
    // The message has no label, so there is nothing to join to the date and no em dash may appear.
    EXPECT_EQ(detail.find("\u2014"), std::string::npos);
    EXPECT_EQ(screen->nameLabel()->text(), std::optional<std::string>("(415) 555-0100"));
    auto withheld = message(14, true, false);
    // Without a sender there is no number to format, and the name falls back to the "Unknown" text
    // from the table written in SetUp.
    withheld.sender.clear();
    EXPECT_EQ(player(withheld)->nameLabel()->text(), std::optional<std::string>("Unknown")) << "no number to show";
}

// The car player over the app's own shared player, not a stand-in: it plays the message's audio and marks it read past 3/4.
TEST_F(DashloPlayerTest, TheAppsSharedPlayerPlaysTheMessageAndItIsReadPastThreeQuarters) {
    // The fake has to go first: installing keeps a player that is already there, as the second
    // install below shows.
    PHDashloSetSharedVoicemailAudio(nullptr);
    PHDashloInstallSharedVoicemailAudio();
    auto installed = PHDashloSharedVoicemailAudio();
    ASSERT_TRUE(installed);
    PHDashloInstallSharedVoicemailAudio();
    EXPECT_EQ(PHDashloSharedVoicemailAudio(), installed) << "an installed player is kept";
    EXPECT_FALSE(installed->currentTime()) << "no player before a load";

    server_->addVoicemail(message(14, true, false), std::string("RIFF"));
    load();
    auto voicemail = PHDashloVoicemailManager::sharedVoicemailManager()->voicemailWithID(14);
    ASSERT_TRUE(voicemail && voicemail->dataURL());
    // Scripted before the screen gets the message, because setting the message loads this path.
    // The media lasts 8 seconds while the record says 61.5, so the labels reveal which of the two
    // lengths is in use.
    MDPlayerTesting::scriptMedia(voicemail->dataURL()->path(), {8, nullptr, 0});
    auto screen = PHDashloVoicemailPlayerViewController::init();
    screen->setRepresentedVoicemail(voicemail);
    EXPECT_EQ(screen->progressView()->remainingLabel()->text(), std::optional<std::string>("-01:01"))
        << "the message's length before its audio has loaded";
    EXPECT_EQ(screen->playPauseImageName(), "dashlo_voicemail_play");
    present(screen);
    // Appearing started the app's own player through the installed audio object, which shows that
    // the two are connected.
    EXPECT_TRUE(PHVoicemailPlayerController::sharedPlayerController()->isPlaying());
    const size_t before = server_->journal().size();
    // Four of eight seconds is half, below the mark at 6 seconds, so the journal must not grow
    // yet.
    advance(4);
    runUntilIdle();
    EXPECT_EQ(screen->progressView()->remainingLabel()->text(), std::optional<std::string>("-00:04"));
    EXPECT_EQ(screen->playPauseImageName(), "dashlo_voicemail_pause") << "pause while it plays";
    EXPECT_EQ(server_->journal().size(), before) << "half way: not read yet";
    // Brings the time to 6.5 seconds, just past three quarters of 8, and the message is marked
    // read.
    advance(2.5);
    runUntilIdle();
    EXPECT_GT(server_->journal().size(), before) << "past three quarters: marked read";
    // The total is now 8.5 seconds, more than the media lasts, so the end is reached and the
    // screen goes back to its start.
    advance(2);
    runUntilIdle();
    EXPECT_EQ(screen->playPauseImageName(), "dashlo_voicemail_play") << "played to its end, rewound";
    EXPECT_EQ(screen->progressView()->elapsedLabel()->text(), std::optional<std::string>("00:00"));
    // After the rewind the remaining time is the 8 seconds of the loaded media and no longer the
    // 01:01 taken from the record.
    EXPECT_EQ(screen->progressView()->remainingLabel()->text(), std::optional<std::string>("-00:08"));
    EXPECT_EQ(screen->navigationItem()->title(), "") << "the back button names the tab; the page does not repeat it";
}
}  // namespace
