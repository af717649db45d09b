// The category videos: which category has which video, the stream address
// from the manifest, the full-screen player and the poster rows.

#include <gtest/gtest.h>

#include "health/Utilities/QVUtilities.h"
#include "health/Models/QVVideoURLManager.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryVideoPlayerViewController.h"
#include "health/Views/TableView Cells/QVPosterImageView.h"
#include "health/Views/TableView Cells/QVZeroruZataCategoryVideoTableViewCell.h"
#include "health/Views/TableView Cells/QVZeroruZataVideoTableViewCell.h"
#include "health/Views/UXView+QVLayoutMargins.h"
#include "platform/core/KQException.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJInternalSettingsKeys.h"
#include "platform/log/KQLogTesting.h"
#include "platform/media/MDAudioSession.h"
#include "platform/media/MDQueuePlayer.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/testing/KQTestCertificates.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

namespace {

// The test certificates' host, so the shared session's default trust accepts the answers.
const std::string kServer = std::string("https://") + KQTestCertificates::kServerHost + "/videos";

// One test dereferences the result directly, so an id passed here has to be one that the shared
// controller knows.
XJDisplayCategoryRef category(int64_t id) { return XJDisplayCategoryController::sharedInstance()->categoryWithID(id); }

// Turns the callback-based lookup into a plain return value. A test sets the server address first,
// then scripts the manifest, and calls fetch() last, because fetch() runs the request to its end
// and a handler added later would come too late.
class QVCategoryVideoTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQTestCertificates::shared().installTrustConfiguration();
    }
    // Both lines are needed: the address setting counts on an internal install alone, which the
    // first flag stands for. The text is stored as given, so a test can pass white space around
    // the address.
    void useTestServer(const std::string& setting) {
        XJHealthStoreTesting::setInstallBehavior(true, false, false, false);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(setting, kXJInternalSettingsKeyVideoPlaybackServerURL);
    }
    // The handler answers GET at exactly kServer/identifier/manifest.json. A request built from
    // another base address or identifier finds no scripted answer and fails like a lost
    // connection.
    void serveManifest(const std::string& identifier, const std::string& body) {
        // The body is captured by value because the handler runs later, when the string passed in
        // may be gone.
        KQURLSessionTesting::addHandler("GET", kServer + "/" + identifier + "/manifest.json", [body](const KQURLTestRequest&) {
            KQURLTestReply reply;
            reply.body = KQData(body.begin(), body.end());
            // The leaf goes first and the authority's certificate after it, the order in which a
            // TLS server sends its chain.
            reply.serverChain = {KQTestCertificates::shared().evLeafDER, KQTestCertificates::shared().caDER};
            return reply;
        });
    }
    // The count starts at 0, so a handler that was not called can be told from one called with
    // neither address nor error, and a second call shows up as 2.
    struct Answer {
        std::optional<KQURL> url;
        KQErrorRef error;
        int calls = 0;
        bool onMain = false;
    };
    Answer fetch(const std::string& identifier) {
        // The handler shares ownership of the answer, so a call that came after fetch() had
        // returned would still write to live memory.
        auto answer = std::make_shared<Answer>();
        QVVideoURLManager::fetchURLForVideoWithIdentifierHandler(identifier, [answer](std::optional<KQURL> url, KQErrorRef error) {
            answer->url = std::move(url);
            answer->error = std::move(error);
            answer->onMain = KQQueue::main()->isCurrent();
            ++answer->calls;
        });
        // The copy below is taken after the queues have drained. If the handler has not run by
        // then, the test sees calls at 0 instead of hanging.
        runUntilIdle();
        return *answer;
    }
};

TEST_F(QVCategoryVideoTest, FiveCategoriesHaveAVideoAndThePostersAndTextsFollowTheCategoryName) {
    // A missing value means that the provider has no video identifier. An empty string would not
    // compare equal to it, so a category without a video must give no identifier rather than an
    // empty one.
    const std::map<int64_t, std::optional<std::string>> expected = {
        {2, "activity"}, {4, "nutrition"}, {5, "sleep"}, {10, "mindfulness"}, {11, "heart"},
        {3, std::nullopt}, {6, std::nullopt}, {7, std::nullopt}, {8, std::nullopt}, {9, std::nullopt}};
    for (const auto& [id, video] : expected)
        EXPECT_EQ(QVZeroruZataCategoryVideoDataProvider::initWithCategory(category(id))->videoURLManagerIdentifier(), video) << id;

    auto activity = QVZeroruZataCategoryVideoDataProvider::initWithCategory(category(2));
    EXPECT_EQ(activity->videoPosterImageName(), "CATEGORY_VIDEO_POSTER_ACTIVITY");
    // Category 6 has no video in the table above but still gets a poster name, so the name comes
    // from the category and does not depend on a video.
    EXPECT_EQ(QVZeroruZataCategoryVideoDataProvider::initWithCategory(category(6))->videoPosterImageName(),
              "CATEGORY_VIDEO_POSTER_BODY_MEASUREMENTS");
    EXPECT_EQ(QVZeroruZataCategoryVideoDataProvider::videoPosterImageNameForOnboarding(), "CATEGORY_VIDEO_POSTER_ONBOARDING");
    EXPECT_EQ(QVZeroruZataCategoryVideoDataProvider::videoURLManagerIdentifierForOnboarding(), "onboarding");
    EXPECT_EQ(activity->descriptionText(), QVLocalizedString("WHY_IMPORTANT_TEXT_ACTIVITY"));
    // A category whose text the table lacks has none (the lookup gives the key back).
    EXPECT_EQ(QVZeroruZataCategoryVideoDataProvider::descriptionTextForCategory(*category(9)), std::nullopt) << "Health Records";
    EXPECT_TRUE(QVVideoURLManager::isVideoPlaybackEnabled());
}

TEST_F(QVCategoryVideoTest, TheServerSettingIsTakenTrimmedOnInternalInstallsAsAnHTTPSAddressOnly) {
    // The expected folder is the built-in server address plus the identifier, the same form that a
    // usable setting gives with its own base.
    const std::string fallback = std::string(QVVideoURLManager::kDefaultServerURL) + "/sleep";
    struct Case {
        const char* name;
        bool internal;
        // No value means the key is removed; an empty string is stored as such. The two reach the
        // code by different ways and must both end in the fallback.
        std::optional<std::string> setting;
        std::string folder;
    } cases[] = {
        {"unset", true, std::nullopt, fallback},
        {"empty", true, "", fallback},
        {"white space", true, " \t\n ", fallback},
        {"trimmed", true, "  https://videos.example/base \n", "https://videos.example/base/sleep"},
        {"in the clear", true, "http://videos.example/base", fallback},
        {"not an address", true, "videos", fallback},
        {"customer install", false, "https://videos.example/base", fallback},
    };
    // The rows differ in one condition at a time. The customer row uses an address that would be
    // taken on an internal install, so the install kind alone decides it.
    for (const auto& c : cases) {
        XJHealthStoreTesting::setInstallBehavior(c.internal, false, false, false);
        auto defaults = KQUserDefaults::standardUserDefaults();
        // The defaults keep the previous row's value, so a row without a setting has to remove the
        // key rather than leave it alone.
        if (c.setting) defaults->setObjectForKey(*c.setting, kXJInternalSettingsKeyVideoPlaybackServerURL);
        else defaults->removeObjectForKey(kXJInternalSettingsKeyVideoPlaybackServerURL);
        EXPECT_EQ(QVVideoURLManager::_baseURLForIdentifier("sleep").absoluteString(), c.folder) << c.name;
    }
}

TEST_F(QVCategoryVideoTest, TheStreamIsInTheBestOfferedLanguageAndEnglishWhenTheManifestOffersNone) {
    // The handlers are registered under the address without spaces, so a fetch that did not trim
    // the setting would find no answer.
    useTestServer(" " + kServer + " ");
    // The first preference carries a region that the manifests do not offer, so "fr-CA" has to
    // match a plain "fr".
    KQIntlTesting::setPreferredLanguages({"fr-CA", "en"});
    // In the first row "fr" wins although "en" stands earlier in the manifest, so the user's order
    // counts before the manifest's. With "de" and "it" nothing matches and the first offered,
    // "de", is taken, not English. English is left for the rows that yield no usable code at all,
    // and none of these rows is an error.
    struct Case {
        const char* name;
        const char* manifest;
        const char* language;
    } cases[] = {
        {"offered", R"({"languages": ["de", "en", "fr"], "title": "ignored"})", "fr"},
        {"none preferred", R"({"languages": ["de", "it"]})", "de"},
        {"empty", R"({"languages": []})", "en"},
        {"no member", R"({"videos": 2})", "en"},
        {"not JSON", "languages: fr", "en"},
        {"not a list", R"({"languages": "fr"})", "en"},
        // Codes become a path component: only letters, digits and "-" of at most 35 are taken.
        {"unsafe codes", R"({"languages": ["../../fr", "fr/..", "f r", 7, "de"]})", "de"},
        {"long code", R"({"languages": ["fr-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"]})", "en"},
    };
    for (const auto& c : cases) {
        // The rows share one address, so the previous row's handler is cleared before the next
        // manifest is registered there.
        KQURLSessionTesting::reset();
        serveManifest("heart", c.manifest);
        auto answer = fetch("heart");
        EXPECT_EQ(answer.calls, 1) << c.name;
        EXPECT_TRUE(answer.onMain) << c.name;
        EXPECT_EQ(answer.error, nullptr) << c.name;
        // The address is dereferenced below, so a missing one has to stop the test here.
        ASSERT_TRUE(answer.url) << c.name;
        // The chosen code becomes its own path part between identifier and file name: for "fr" the
        // address ends in "/heart/fr/stream.m3u8".
        EXPECT_EQ(answer.url->absoluteString(), kServer + "/heart/" + c.language + "/stream.m3u8") << c.name;
    }
}

TEST_F(QVCategoryVideoTest, AFailedDownloadAndAManifestThatIsNoObjectAnswerOnceOnTheMainQueueWithAnError) {
    useTestServer(kServer);
    // No server answers: the scripted session fails as not connected.
    auto failed = fetch("sleep");
    EXPECT_EQ(failed.calls, 1);
    EXPECT_TRUE(failed.onMain);
    EXPECT_EQ(failed.url, std::nullopt);
    // The code is read through this reference on the next line, hence an assertion that ends the
    // test and not an expectation.
    ASSERT_NE(failed.error, nullptr);
    EXPECT_EQ(failed.error->code(), KQURLErrorNotConnectedToInternet);

    // An array and a bare string are valid JSON but no object, and they end in an error without an
    // address. Text that is not JSON at all ends in the "en" stream instead, as the language table
    // shows, so the two cases must stay apart.
    for (const char* manifest : {R"(["en", "fr"])", R"("en")"}) {
        KQURLSessionTesting::reset();
        serveManifest("sleep", manifest);
        auto refused = fetch("sleep");
        EXPECT_EQ(refused.calls, 1) << manifest;
        EXPECT_TRUE(refused.onMain) << manifest;
        EXPECT_EQ(refused.url, std::nullopt) << manifest;
        EXPECT_NE(refused.error, nullptr) << manifest;
    }

    // A manifest past the size limit is not read: the "en" stream.
    KQURLSessionTesting::reset();
    // The padding alone is as long as the limit, so the text around it takes the body past the
    // limit whatever the constant's value. The JSON is otherwise well formed and offers "fr".
    serveManifest("sleep", R"({"languages": ["fr"], "pad": ")" + std::string(QVVideoURLManager::kManifestByteLimit, 'x') + "\"}");
    // French is both preferred and offered, so "/en/" in the address can come only from the
    // manifest being left unread.
    KQIntlTesting::setPreferredLanguages({"fr"});
    auto large = fetch("sleep");
    ASSERT_TRUE(large.url);
    EXPECT_EQ(large.url->lastPathComponent(), "stream.m3u8");
    EXPECT_NE(large.url->absoluteString().find("/sleep/en/"), std::string::npos) << large.url->absoluteString();
}

TEST_F(QVCategoryVideoTest, TheRequestIsLoggedFromFolderToAddress) {
    useTestServer(kServer);
    KQIntlTesting::setPreferredLanguages({"en"});
    serveManifest("activity", R"({"languages": ["en"]})");
    // The capture starts after the set-up, so the request's own lines are the first ones in it;
    // the fixed indices below rely on that.
    KQLogCapture capture;
    fetch("activity");
    // The lines follow the request's steps: base address, manifest, language, result. The second
    // is a prefix, because the manifest's text follows it in the log.
    const std::vector<std::string> expected = {
        "Server base URL: <private>",
        R"(Received JSON dictionary for identifier activity: )",
        "Chose language code en",
        "Fetched URL for <private>: <private>",
    };
    std::vector<std::string> shown;
    // The public text is the form with private values masked, so the test also pins that addresses
    // are hidden while the manifest line shows its identifier.
    for (const auto& line : capture.lines()) shown.push_back(line.publicText);
    ASSERT_GE(shown.size(), expected.size());
    EXPECT_EQ(shown[0], expected[0]);
    // Searching backwards from position 0 can match at the start alone, which makes this a "starts
    // with" test.
    EXPECT_EQ(shown[1].rfind(expected[1], 0), 0u) << shown[1];
    EXPECT_EQ(shown[2], expected[2]);
    EXPECT_EQ(shown[3], expected[3]);
    // The direct call gets its own capture, so its line cannot be confused with those of the fetch
    // above.
    KQLogCapture empty;
    QVVideoURLManager::preferredLanguageFromLanguagesLanguagePreferences({}, {"en"});
    EXPECT_TRUE(empty.containsLine("Received empty array of languages, returning en"));
}

// ---- player

class QVVideoPlayerTest : public QVCategoryVideoTest {
protected:
    // The root has to be in a visible window before a test presents the player on it.
    void SetUp() override {
        QVCategoryVideoTest::SetUp();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // The end behaviour and the media player are set before the presentation, so the controller
    // has both when it appears. Draining the queues lets the animated presentation finish before
    // the caller goes on.
    std::shared_ptr<QVZeroruZataCategoryVideoPlayerViewController> present(bool dismissAtEnd = true) {
        auto player = QVZeroruZataCategoryVideoPlayerViewController::init();
        player->setDismissWhenPlaybackFinishes(dismissAtEnd);
        player->setPlayer(MDPlayer::init());
        root->presentViewControllerAnimatedCompletion(player, true, nullptr);
        runUntilIdle();
        return player;
    }
    // The end of an item, posted on another thread.
    void postEnd() {
        // The notification names no item, so these tests rest on the controller reacting to an end
        // without a particular sender. Coming from a serial queue, it also has to reach the main
        // thread before anything is dismissed.
        KQQueue::serial("test.media")->async([] {
            KQNotificationCenter::defaultCenter().postNotificationName(MDPlayerItemDidPlayToEndTimeNotification, nullptr);
        });
        runUntilIdle();
    }
    // Member initialisers run when the fixture is constructed, so the window and the root exist
    // before SetUp() is entered.
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<UXViewController> root = UXViewController::init();
};

TEST_F(QVVideoPlayerTest, ThePlayerDismissesItselfAtTheFirstEndOnlyAndStaysWhenToldTo) {
    auto player = present();
    EXPECT_EQ(MDAudioSession::sharedInstance()->category(), MDAudioSessionCategoryPlayback);
    EXPECT_EQ(MDAudioSession::sharedInstance()->mode(), MDAudioSessionModeMoviePlayback);
    EXPECT_FALSE(player->updatesNowPlayingInfoCenter());
    postEnd();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Shown again, it no longer hears ends.
    root->presentViewControllerAnimatedCompletion(player, false, nullptr);
    runUntilIdle();
    // The controller has already dismissed itself once, so this second end must leave it on screen
    // although its dismiss setting is still on.
    postEnd();
    EXPECT_EQ(root->presentedViewController(), player);
    // The root is freed first, so that the next controller is presented on a root that shows
    // nothing.
    root->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();

    auto staying = present(false);
    postEnd();
    EXPECT_EQ(root->presentedViewController(), staying);
}

TEST_F(QVVideoPlayerTest, RemotePlayAndPauseDriveThePlayerAndTheSessionAndTheEndReturnsItToAmbient) {
    auto player = present();
    auto& center = MDRemoteCommandCenter::sharedCommandCenter();
    EXPECT_TRUE(center.playCommand()->isEnabled());
    EXPECT_EQ(MDRemoteCommandCenterTesting::fire(center.playCommand()), MDRemoteCommandHandlerStatus::Success);
    // One remote command has two effects, an active session and a rate of 1; pause takes back
    // both.
    EXPECT_TRUE(MDAudioSession::sharedInstance()->isActive());
    EXPECT_EQ(player->player()->rate(), 1.0f);
    MDRemoteCommandCenterTesting::fire(center.pauseCommand());
    EXPECT_FALSE(MDAudioSession::sharedInstance()->isActive());
    EXPECT_EQ(player->player()->rate(), 0.0f);

    // Playback is started again because the pause above already left the session inactive, and the
    // check after the dismissal would then prove nothing.
    MDRemoteCommandCenterTesting::fire(center.playCommand());
    root->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();
    // The test's own reference goes before the checks, which therefore cover dismissal and release
    // together and do not tell which of them did the clean-up.
    player.reset();
    EXPECT_EQ(MDAudioSession::sharedInstance()->category(), MDAudioSessionCategoryAmbient);
    EXPECT_FALSE(MDAudioSession::sharedInstance()->isActive());
    // A target left behind would still receive remote commands after the player has gone from the
    // screen.
    EXPECT_EQ(center.playCommand()->targetCount(), 0u);
    EXPECT_EQ(center.pauseCommand()->targetCount(), 0u);
}

// ---- posters and rows

UXImageRef picture(double width, double height) {
    // The image has no drawing operations; the tests need its size and identity, not its content.
    return UXImage::imageWithOperations({width, height}, 1, true, {});
}

TEST_F(QVCategoryVideoTest, ThePosterShowsTheButtonOrTheSpinnerByStateAndTakesTapsOnlyWhenReady) {
    struct Case {
        int64_t state;
        // State 0 shows the button and takes taps, 1 shows the spinner, and 2 shows neither; both
        // 1 and 2 block taps. The last row returns to 0 to prove that the earlier states leave
        // nothing behind.
        bool button, spinner, touches;
    } cases[] = {{0, true, false, true}, {1, false, true, false}, {2, false, false, false}, {0, true, false, true}};
    auto poster = QVPosterImageView::initWithImage(picture(300, 150));
    EXPECT_EQ(poster->displayState(), 0);
    for (const auto& c : cases) {
        poster->setDisplayState(c.state);
        EXPECT_EQ(!poster->playButton()->isHidden(), c.button) << c.state;
        EXPECT_EQ(poster->activityIndicator()->isAnimating(), c.spinner) << c.state;
        EXPECT_EQ(poster->isUserInteractionEnabled(), c.touches) << c.state;
    }
    EXPECT_EQ(poster->layer()->cornerRadius(), 10);
}

TEST_F(QVCategoryVideoTest, ThePosterRowIsAsTallAsTheMirroredImageAtTheContentWidthAtPriority999) {
    auto cell = QVZeroruZataCategoryVideoTableViewCell::initWithVideoImageReuseIdentifier(picture(300, 150), "VideoTableViewCell");
    // The content width is the screen's less the leading margin on both sides. A 300 by 150 image
    // is half as tall as wide, so a content width of 340 gives a height of 170.
    const double width = UXScreen::mainScreen()->bounds().size.width - 2 * qv_defaultDirectionalLayoutMargins().leading;
    ASSERT_NE(cell->videoPosterImageHeightConstraint(), nullptr);
    EXPECT_DOUBLE_EQ(cell->videoPosterImageHeightConstraint()->constant(), width / 2);
    // One below the required priority of 1000, so the height can give way to a required constraint
    // instead of conflicting with it.
    EXPECT_EQ(cell->videoPosterImageHeightConstraint()->priority(), 999.0f);
    EXPECT_TRUE(cell->videoPosterImage()->flipsForRightToLeftLayoutDirection());
    EXPECT_EQ(cell->videoPosterImageView()->image(), cell->videoPosterImage());

    int taps = 0;
    cell->setPlayButtonTappedBlock([&] { ++taps; });
    // The tap is sent to the button itself, so the whole way from the button to the cell's block
    // is covered.
    cell->videoPosterImageView()->playButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(taps, 1);
    cell->setState(1);
    EXPECT_EQ(cell->videoPosterImageView()->displayState(), 1);

    auto none = QVZeroruZataCategoryVideoTableViewCell::initWithVideoImageReuseIdentifier(nullptr, "VideoTableViewCell");
    // Without an image there is no ratio to take, so 16 to 9 is used: a width of 320 gives 180.
    EXPECT_DOUBLE_EQ(none->videoPosterImageHeightConstraint()->constant(), width * 9 / 16) << "a film's box without a poster";
    // No table lays out these cells, so the frame is set by hand and the layout forced before the
    // box is checked.
    none->videoPosterImageView()->setFrame({0, 0, width, width * 9 / 16});
    none->videoPosterImageView()->layoutIfNeeded();
    EXPECT_FALSE(none->videoPosterImageView()->videoBoxLayer()->isHidden()) << "the labelled box where the poster would be";
    cell->videoPosterImageView()->setFrame({0, 0, width, width / 2});
    cell->videoPosterImageView()->layoutIfNeeded();
    EXPECT_TRUE(cell->videoPosterImageView()->videoBoxLayer()->isHidden()) << "the poster shows instead";
    none->playButtonTapped();  // no block: nothing
    EXPECT_THROW(QVZeroruZataCategoryVideoTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x"),
                 KQException);
}

TEST_F(QVCategoryVideoTest, TheTabRowTurnsItsSpinnerInPlaceOfTheSymbolAndGrowsTheCircleWithTheTextSize) {
    auto row = QVZeroruZataVideoTableViewCell::initWithText("Watch the video");
    EXPECT_EQ(row->reuseIdentifier(), "VideoCellReuseIdentifier");
    row->setState(1);
    EXPECT_TRUE(row->activityIndicator()->isAnimating());
    EXPECT_TRUE(row->smallPlayButtonImageView()->isHidden());
    // Unlike the poster, the row has no look of its own for state 2: the value is stored and the
    // spinner from state 1 keeps turning.
    row->setState(2);  // kept only
    EXPECT_EQ(row->state(), 2);
    EXPECT_TRUE(row->activityIndicator()->isAnimating());
    row->setState(0);
    EXPECT_FALSE(row->activityIndicator()->isAnimating());
    EXPECT_FALSE(row->smallPlayButtonImageView()->isHidden());

    // A long text grows the row to its lines, in a column 73 points narrower, plus the margins.
    auto tall = QVZeroruZataVideoTableViewCell::initWithText(std::string(400, 'w') + "\nwhy\nit\nmatters");
    // The label is measured at the width it gets in the row, 375 - 73 = 302 points, since a wider
    // measure could give fewer lines.
    const double labelHeight = tall->descriptionLabel()->sizeThatFits({375 - QVZeroruZataVideoTableViewCell::kTextColumnInset, 0}).height;
    const auto& margins = tall->contentView()->directionalLayoutMargins();
    // This makes sure that the text is taller than a short row, so the equality below is met by
    // the text's own lines and not by a height that a one-line row has too.
    EXPECT_GT(labelHeight + margins.top + margins.bottom, row->sizeThatFits({375, 0}).height);
    EXPECT_DOUBLE_EQ(tall->sizeThatFits({375, 0}).height, labelHeight + margins.top + margins.bottom);

    const double before = row->smallPlayButtonImageHeightConstraint()->constant();
    const auto previous = UXApplication::sharedApplication()->preferredContentSizeCategory();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraExtraExtraLarge);
    // The row is in no window, so the test reports the change itself, after the application has
    // the new size and with the old one as the previous.
    row->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = previous});
    const double after = row->smallPlayButtonImageHeightConstraint()->constant();
    EXPECT_GT(after, before);
    EXPECT_EQ(row->smallPlayButtonImageWidthConstraint()->constant(), after);
    // Equal sides and a radius of half a side keep the shape a circle: a side of 40 needs a radius
    // of 20, so the three values have to change together.
    EXPECT_DOUBLE_EQ(row->smallPlayButtonImageView()->layer()->cornerRadius(), after / 2);
}

}  // namespace
