/*
 * Drives the voicemail view controllers against a test voicemail server and scripted media, and
 * reads the results back from their views, the log and the contact fetch journal. The fixtures
 * build on each other: the first installs the server and makes messages, the second adds a stored
 * contact and a loaded message screen. A message has to be registered with the server and have its
 * media scripted before a screen can play it or fetch it again by identifier. Media loading and
 * fades are moved on by runUntilIdle and advance, so checks that depend on them come after those
 * calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone/voicemail-views/VMMessageViewController.h"
#include "phone/voicemail-views/VMViewControllers.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/media/MDPlayer.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/testing/VMTestVoicemailServer.h"
#include "platform/ui/UXAnimationTesting.h"

namespace {

// Offers a title and no images, so the title is the one value the tab item test can read back
// through this protocol.
class ItemScreen : public PHViewController, public PHTabBarItemProtocol {
public:
    static std::shared_ptr<ItemScreen> make()
    {
        // A shared_ptr owns the object before _initPHViewController runs, because a constructor
        // cannot yet hand out shared ownership of its own object.
        auto c = std::shared_ptr<ItemScreen>(new ItemScreen());
        c->_initPHViewController();
        return c;
    }
    UXImageRef tabBarItemImage() const override { return nullptr; }
    UXImageRef tabBarItemSelectedImage() const override { return nullptr; }
    std::string tabBarItemTitle() const override { return "Greeting"; }
};

// The tag (7) and the system item (3) differ on purpose of the check: if the tab item mixed the
// two up, both expectations would fail.
class SystemScreen : public PHViewController, public PHTabBarSystemItemProtocol {
public:
    static std::shared_ptr<SystemScreen> make()
    {
        auto c = std::shared_ptr<SystemScreen>(new SystemScreen());
        c->_initPHViewController();
        return c;
    }
    int64_t tabBarSystemItemTag() const override { return 7; }
    int64_t tabBarSystemItem() const override { return 3; }
    std::optional<std::string> tabBarSystemItemTitle() const override { return "VOICEMAIL"; }
};

class VoicemailControllersTest : public VoicemailViewsTest {
protected:
    void SetUp() override
    {
        VoicemailViewsTest::SetUp();
        server = VMTestVoicemailServer::install();
    }
    void TearDown() override
    {
        // The backend is set through a static call and so is not tied to this fixture object. It
        // is cleared before the base class tears down, the reverse of the order in SetUp.
        VMVoicemailManager::setBackend(nullptr);
        VoicemailViewsTest::TearDown();
    }
    // A message from `sender` with 20 s of audio and, when given, a transcript.
    VMVoicemailRef message(uint64_t id, const std::string& sender, std::optional<std::string> transcript = std::nullopt)
    {
        VMStoreRecord record;
        record.identifier = id;
        record.sender = sender;
        record.date = KQDate::now();
        record.duration = 20;
        record.dataAvailable = true;
        record.transcript = transcript;
        record.transcriptConfidence = 0.9f;
        // The same identifier has to reach the server and the media script. The server answers
        // later fetches by identifier, while the player finds its audio under the path VMStore
        // derives from it. Two messages in one test therefore need different identifiers.
        server->addVoicemail(record, std::string("audio"));
        MDPlayerTesting::scriptMedia(VMStore::audioPathForIdentifier(id), {20.0, nullptr, 0});
        // The caller gets an object built straight from the record, not one fetched from the
        // manager. The refetch test relies on this when it compares pointers.
        return VMVoicemail::voicemailWithRecord(record);
    }
    std::shared_ptr<VMTestVoicemailServer> server;
};

TEST_F(VoicemailControllersTest, TheTabItemComesFromEitherProtocolAndTheOverlayFades)
{
    auto item = ItemScreen::make();
    EXPECT_EQ(item->tabBarItem()->title(), "Greeting");
    auto system = SystemScreen::make();
    EXPECT_EQ(system->tabBarItem()->systemItem(), 3);
    EXPECT_EQ(system->tabBarItem()->tag(), 7);
    EXPECT_EQ(system->tabBarItem()->internalTitle(), "VOICEMAIL");

    // Hiding an overlay that was never shown must not load the view as a side effect, so this
    // check comes before anything else touches the view.
    auto plain = PHViewController::init();
    plain->setContentUnavailable(false);
    EXPECT_FALSE(plain->isViewLoaded()) << "unavailable false before first use shows nothing";
    plain->setContentUnavailableViewTitle("No Voicemail");
    plain->setContentUnavailableAnimated(true, true);
    auto overlay = plain->contentUnavailableView();
    EXPECT_EQ(overlay->superview(), plain->view());
    EXPECT_EQ(overlay->alpha(), 1);
    EXPECT_FALSE(overlay->isHidden());
    plain->setContentUnavailableAnimated(false, true);
    // The alpha reads its final value as soon as the fade starts, but the overlay leaves its
    // superview only when the fade completes. That is why time is advanced between this check and
    // the next ones.
    EXPECT_EQ(overlay->alpha(), 0);
    advance(0.3);
    EXPECT_FALSE(overlay->superview()) << "taken away once the fade finished";
    EXPECT_TRUE(overlay->isHidden());
}

TEST_F(VoicemailControllersTest, UnofferedInitialisersReportTheirSelector)
{
    // A refused initialiser returns null and logs its selector instead of stopping the program, so
    // all three can be called in a row and the log read afterwards.
    EXPECT_FALSE(VMViewController::init());
    EXPECT_FALSE(VMViewController::initWithLayoutNameBundle(std::nullopt, nullptr));
    EXPECT_FALSE(VMMessageViewController::initWithManager(nullptr));
    EXPECT_TRUE(log().contains("-[VMViewController init]: unrecognized selector"));
    EXPECT_TRUE(log().contains("-[VMViewController initWithLayoutName:bundle:]: unrecognized selector"));
    EXPECT_TRUE(log().contains("-[VMMessageViewController initWithManager:]: unrecognized selector"));
}

TEST_F(VoicemailControllersTest, TheDefaultWiringMovesTheControlsAndTheRequestsDriveThePlayer)
{
    auto screen = VMPlayerControlsViewController::initWithManager(VMVoicemailManager::init());
    screen->loadViewIfNeeded();
    auto controls = screen->playerControlsView();
    EXPECT_FALSE(controls->isEnabled());
    auto m = message(1, "+15550100");
    // Setting the URL is not enough to enable the controls. They wait for the player to report
    // that it is ready, which happens while runUntilIdle works through the pending load.
    screen->setURL(m->dataURL());
    runUntilIdle();
    EXPECT_TRUE(controls->isEnabled()) << "ready to play";
    EXPECT_EQ(controls->duration(), 20);

    // The order of the rows matters. A playing row comes directly before the paused row and the
    // stopped row, so each of those has to end real playback. The 7 follows a pause and shows that
    // a state without a name here is stored in the controls yet does not start the player.
    struct Case {
        int64_t requested;
        bool playing;
    } cases[] = {{VMPlayerControlsStatePlaying, true}, {VMPlayerControlsStatePaused, false}, {7, false},
                 {VMPlayerControlsStatePlaying, true}, {VMPlayerControlsStateStopped, false}};
    for (const auto& c : cases) {
        screen->playbackControlsDidRequestState(*controls, c.requested);
        EXPECT_EQ(controls->state(), c.requested) << "the requested state is set, whatever it is";
        EXPECT_EQ(screen->playerController()->isPlaying(), c.playing) << c.requested;
    }
    screen->play();
    advance(1);
    // No time is advanced in the loop above, so playback begins at 0 and one second of advance
    // should read 1, give or take 0.02.
    EXPECT_NEAR(controls->elapsedTime(), 1, 0.02) << "the time follows the player";
    EXPECT_EQ(controls->state(), VMPlayerControlsStatePlaying);
    screen->pause();
    EXPECT_EQ(controls->state(), VMPlayerControlsStatePaused);

    // This controller has no URL and is not ready, while the screen's own one is. The controls
    // staying disabled proves that the callbacks judge the controller passed in, not the one the
    // screen holds.
    auto other = VMPlayerController::init();
    controls->setEnabled(false);
    screen->playerControllerDidChangeToDuration(*other, 9);
    EXPECT_FALSE(controls->isEnabled()) << "only a ready reporting controller enables";
    screen->playerControllerDidChangeToStatus(*other, 0);
    EXPECT_FALSE(controls->isEnabled());
}

TEST_F(VoicemailControllersTest, TheSameURLDoesNotReloadAndAResetLeavesAFreshController)
{
    auto screen = VMPlayerControlsViewController::initWithManager(VMVoicemailManager::init());
    screen->loadViewIfNeeded();
    auto url = message(1, "+15550100")->dataURL();
    screen->setURL(url);
    // The player item stands in for the load: loading the URL again would put a different item in
    // the player.
    auto item = screen->playerController()->player()->currentItem();
    screen->setURL(url);
    EXPECT_EQ(screen->playerController()->player()->currentItem(), item);
    auto first = screen->playerController();
    // A reset makes the screen give up its controller. The next one it hands out starts without
    // URL or delegate, so a URL must be set again before play has any effect.
    screen->playerControllerDidReset(*first);
    auto fresh = screen->playerController();
    EXPECT_NE(fresh, first);
    EXPECT_FALSE(fresh->URL());
    EXPECT_FALSE(fresh->delegate());
    screen->play();
    EXPECT_FALSE(fresh->isPlaying()) << "no URL: nothing to play";
}

TEST_F(VoicemailControllersTest, WithoutAPlayerTheBaseIsANoOpAndUsesTheReportingController)
{
    // The base class has no player of its own, so play, stop and a status report must simply
    // return. A state request still writes to the controls that sent it.
    auto base = VMViewController::initWithManager(VMVoicemailManager::init());
    base->play();
    base->stop();
    base->playerControllerDidChangeToStatus(*VMPlayerController::init(), 1);
    auto controls = VMPlayerControlsView::init();
    base->playbackControlsDidRequestState(*controls, VMPlayerControlsStatePlaying);
    EXPECT_EQ(controls->state(), VMPlayerControlsStatePlaying);
}

class MessageScreenTest : public VoicemailControllersTest {
protected:
    void SetUp() override
    {
        VoicemailControllersTest::SetUp();
        auto ada = PCMutableContact::init();
        ada->setGivenName("Ada");
        // Both entries are the same number, +15550100000, once with spaces and once without. A
        // lookup therefore matches twice, which is what lets a test show that the later entry,
        // "work", wins.
        ada->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("home", {"+1 555 0100 000"}),
                              PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("work", {"+15550100000"})});
        PCContactStoreTesting::seedContacts({ada});
        screen = VMMessageViewController::initWithContactStore(PCContactStore::init());
        screen->loadViewIfNeeded();
    }
    std::shared_ptr<VMMessageViewController> screen;
};

TEST_F(MessageScreenTest, AMessageShowsItsCallerAndTheContactFetchAsksNameAndNumberKeys)
{
    auto m = message(1, "+15550100000", std::string("Call me back"));
    screen->setVoicemailMessage(m);
    screen->reloadData();
    EXPECT_EQ(screen->messageView()->localizedHeadline(), "Ada");
    EXPECT_TRUE(screen->messageView()->shouldDisplayTranscript());
    EXPECT_TRUE(screen->contact());
    auto journal = PCContactStoreTesting::fetchJournal();
    ASSERT_FALSE(journal.empty());
    // The headline needs the given name and the label lookup needs the phone numbers, so the first
    // fetch has to ask for both keys.
    EXPECT_NE(journal.front().find("phoneNumbers"), std::string::npos) << journal.front();
    EXPECT_NE(journal.front().find("givenName"), std::string::npos) << journal.front();
    auto label = screen->labeledValueForPhoneNumber({"+15550100000"});
    ASSERT_TRUE(label);
    EXPECT_EQ(label->label, "work") << "the last match";
    EXPECT_FALSE(screen->labeledValueForPhoneNumber({"+15559999999"}));
    EXPECT_EQ(screen->playerControlsViewController()->URL(), m->dataURL());
    EXPECT_EQ(screen->messageView()->playerControlsView(), screen->playerControlsViewController()->playerControlsView());
    EXPECT_TRUE(log().contains("Setting voicemail message (<VMVoicemail identifier=1 flags=0>)."));
    // The log line describes the message by identifier and flags only, which keeps the sender out
    // of it.
    EXPECT_FALSE(log().contains("+15550100000")) << "the caller's number stays out of the log";
}

TEST_F(MessageScreenTest, ACallerNoContactHoldsShowsTheNumbersDisplayForm)
{
    // The country decides between national and international form. With no country the US applies,
    // so +14155550199 becomes (415) 555-0199 while +442079460958 keeps its +44. With "gb",
    // 02079460958 is read as a national number and becomes 020 7946 0958. An empty sender gives an
    // empty headline, not a placeholder.
    struct Case {
        const char* sender;
        const char* country;  // the message's; none: the phone's (the test locale's, the US)
        const char* headline;
    } cases[] = {
        {"+14155550199", "", "(415) 555-0199"},
        {"4155550199", "us", "(415) 555-0199"},
        {"+442079460958", "", "+44 20 7946 0958"},
        {"02079460958", "gb", "020 7946 0958"},
        {"", "", ""},
    };
    uint64_t id = 10;
    for (const auto& c : cases) {
        VMStoreRecord record;
        // A new identifier, 11 to 15, and a new object for each row keep the screen from taking a
        // row for the message it already shows.
        record.identifier = ++id;
        record.sender = c.sender;
        record.senderISOCountryCode = c.country;
        record.date = KQDate::now();
        screen->setVoicemailMessage(VMVoicemail::voicemailWithRecord(record));
        screen->reloadData();
        EXPECT_EQ(screen->messageView()->localizedHeadline(), c.headline) << c.sender;
    }
}

TEST_F(MessageScreenTest, TheSameMessageTwiceActsOnceAndNoneDropsTheObservation)
{
    // Setting a message is logged once per accepted change, so the count traces the work: a gives
    // 1, a again adds nothing, b gives 2, and the notification makes the screen fetch and set b
    // again for 3. Had the second message registered another observer, the count would go past 3.
    auto a = message(1, "+15550100000"), b = message(2, "+15550100001");
    screen->setVoicemailMessage(a);
    screen->setVoicemailMessage(a);
    EXPECT_EQ(log().count("Setting voicemail message"), 1u);
    screen->setVoicemailMessage(b);
    EXPECT_TRUE(screen->_observesVoicemails());
    EXPECT_FALSE(screen->contact()) << "nobody has that number";
    KQArray list;
    list.add(KQValue(std::static_pointer_cast<KQObject>(b)));
    KQDictionary info;
    info.set(VMVoicemailVoicemailFlagsChangedKey, list);
    KQNotificationCenter::defaultCenter().postNotificationName(VMVoicemailVoicemailsChangedNotification, nullptr, info);
    EXPECT_EQ(log().count("Setting voicemail message"), 3u) << "a flags change while B is set is handled once";
    screen->setVoicemailMessage(nullptr);
    EXPECT_FALSE(screen->_observesVoicemails());
    EXPECT_FALSE(screen->playerControlsViewController()->URL());
}

TEST_F(MessageScreenTest, AFlagsChangeActsOnlyForTheCurrentMessageAndRefetchesIt)
{
    auto a = message(1, "+15550100000"), b = message(2, "+15550100001");
    screen->setVoicemailMessage(a);
    auto post = [](KQDictionary info) {
        KQNotificationCenter::defaultCenter().postNotificationName(VMVoicemailVoicemailsChangedNotification, nullptr, info);
    };
    auto changed = [](const VMVoicemailRef& m) {
        KQArray list;
        list.add(KQValue(std::static_pointer_cast<KQObject>(m)));
        KQDictionary info;
        info.set(VMVoicemailVoicemailFlagsChangedKey, list);
        return info;
    };
    // An empty dictionary carries no list of changed messages, and the next post lists only b.
    // Neither may disturb a, so the pointer is compared, not just the identifier.
    post({});
    post(changed(b));
    EXPECT_EQ(screen->voicemailMessage(), a) << "no user info, or another message: nothing";
    post(changed(a));
    ASSERT_TRUE(screen->voicemailMessage());
    // The manager returns a different object for identifier 1, so the pointer changes while the
    // identifier stays.
    EXPECT_NE(screen->voicemailMessage(), a) << "fetched again";
    EXPECT_EQ(screen->voicemailMessage()->identifier(), 1u);

    // Identifier 99 was never added to the server, so the fetch after the flags change finds
    // nothing. The screen then ends in the same state as after setting a null message: no contact,
    // no URL and no observation.
    VMStoreRecord unknown;
    unknown.identifier = 99;
    auto ghost = VMVoicemail::voicemailWithRecord(unknown);
    screen->setVoicemailMessage(ghost);
    post(changed(ghost));
    EXPECT_FALSE(screen->voicemailMessage()) << "gone from the manager: cleared";
    EXPECT_FALSE(screen->contact());
    EXPECT_FALSE(screen->playerControlsViewController()->URL());
    EXPECT_FALSE(screen->_observesVoicemails());
}

TEST_F(MessageScreenTest, LocaleAndTimeZoneChangesDropTheirFormatters)
{
    screen->setVoicemailMessage(message(1, "+15550100000"));
    screen->reloadData();
    auto date = screen->dateFormatter();
    auto names = screen->contactFormatter();
    auto& center = KQNotificationCenter::defaultCenter();
    center.postNotificationName(KQCurrentLocaleDidChangeNotification);
    EXPECT_NE(screen->dateFormatter(), date);
    EXPECT_EQ(screen->contactFormatter(), names) << "a locale change keeps the name formatter";
    // The formatter is read again because the locale change already replaced it. Comparing with
    // the first one would pass even if the time zone change did nothing.
    date = screen->dateFormatter();
    center.postNotificationName(KQSystemTimeZoneDidChangeNotification);
    EXPECT_NE(screen->dateFormatter(), date);
    EXPECT_NE(screen->contactFormatter(), names);
}

TEST_F(MessageScreenTest, ReloadingWithoutATranscriptHidesItAndKeepsTheOldModel)
{
    screen->setVoicemailMessage(message(1, "+15550100000", std::string("Hello there")));
    screen->reloadData();
    auto model = screen->messageView()->transcriptView()->viewModel();
    ASSERT_TRUE(model);
    // The second message has the same sender but no transcript. The transcript view is hidden and
    // its view model left untouched, so a model being present does not mean the current message
    // has a transcript.
    screen->setVoicemailMessage(message(2, "+15550100000"));
    screen->reloadData();
    EXPECT_FALSE(screen->messageView()->shouldDisplayTranscript());
    EXPECT_EQ(screen->messageView()->transcriptView()->viewModel(), model);
    screen->setVoicemailMessage(nullptr);
    screen->reloadData();
    EXPECT_EQ(screen->messageView()->localizedHeadline(), "") << "no message: empty texts";
}

}  // namespace
