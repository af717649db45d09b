/*
 * Exercises the voicemail greeting model from fetch to save against a scripted server, scripted
 * media and a test clock. The fixture installs the app bundle and string tables, puts a voicemail
 * manager with that server behind it in the shared services, then builds a model whose delegate
 * writes what it hears into one ordered list. Tests arrange the server's answer, call the model,
 * drain pending work with runUntilIdle or advance, and compare the list, the model's state and the
 * files on disk. The player controller is shared by the whole process and its observer can keep a
 * model alive, so tests about the model's end load something else into it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "phone/Voicemail/PHVoicemailGreetingModel.h"
#include "phone/Voicemail/PHVoicemailPlayerController.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VMTestVoicemailServer.h"

namespace {

// Records what is sent and scripts the maximum duration.
class GreetingServer : public VMTestVoicemailServer {
public:
    // In seconds. A model keeps the first answer it gets, so a test has to set this before its
    // model first asks or starts recording.
    double maximum = 60;
    int maximumAsked = 0;
    std::vector<VMVoicemailGreetingRef> sent;
    // The comma operator counts the question first and then yields the maximum.
    double maximumGreetingDuration(const KQUUID&) override { return ++maximumAsked, maximum; }
    // The greeting is noted before the request is passed on, so sent also holds requests that
    // later fail or are answered late. An override hides the base's overloads of the same name;
    // the using declaration brings back the one-argument form that tests call to choose what a
    // fetch returns.
    void setGreeting(const VMVoicemailGreetingRef& greeting, const KQUUID& account, Reply reply) override
    {
        sent.push_back(greeting);
        VMTestVoicemailServer::setGreeting(greeting, account, std::move(reply));
    }
    using VMTestVoicemailServer::setGreeting;
};

// Callbacks of different kinds go into one list so that tests can check their order as well as
// their presence. The two progress callbacks stay out of it, as their number would depend on how
// time advances.
struct Screen : PHVoicemailGreetingModelDelegate {
    std::vector<std::string> events;
    std::vector<KQErrorRef> errors;
    // States are written as bare numbers: in the expected lists 1 is a fetch under way, 2 the
    // default greeting, 3 ready, 5 recording and 6 saving.
    void voicemailGreetingAudioControllerDidChangeState(int64_t s) override { events.push_back(KQFormat("state %lld", s)); }
    void voicemailGreetingFailedWithError(const KQErrorRef& e) override
    {
        errors.push_back(e);
        events.push_back("failed");
    }
    void voicemailGreetingRecordingProgressChanged(double) override {}
    void voicemailGreetingPlayingProgressChanged(double) override {}
    // %g drops trailing zeros, so 4 seconds reads "duration 4" and 2.4 seconds reads "duration
    // 2.4".
    void voicemailGreetingDurationChanged(double d) override { events.push_back(KQFormat("duration %g", d)); }
    void voicemailGreetingDidFinishRecording() override { events.push_back("finished"); }
    void voicemailGreetingDidSave() override { events.push_back("saved"); }
};

class GreetingModelTest : public KQTestEnvironment {
protected:
    // The order matters: the backend is set before the manager is made, and the manager is in the
    // shared services before the model exists, because the model is handed an account and no
    // manager.
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        installPhoneMainBundle(root());
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
        server = std::make_shared<GreetingServer>();
        VMVoicemailManager::setBackend(server);
        XNApplicationServices::sharedInstance()->setVoicemailManager(VMVoicemailManager::init());
        model = PHVoicemailGreetingModel::initWithAccount(VMAccount::initWithUUID(KQUUID::random(), std::nullopt, true, "A"));
        model->setDelegate(screen);
    }
    // The model goes first, while the backend and the test environment are still in place. The
    // backend and the main bundle are process-wide, so both are cleared for the next test.
    void TearDown() override
    {
        model.reset();
        VMVoicemailManager::setBackend(nullptr);
        KQTestEnvironment::TearDown();
        KQBundle::setMainBundle(nullptr);
    }
    // A custom greeting file of `seconds` where the client hands greetings over.
    VMVoicemailGreetingRef customGreeting(double seconds)
    {
        // The path is fixed, so a second call in the same test overwrites the file and the script
        // of the first.
        std::string path = VMStore::directoryPath() + "/Greetings/custom.amr";
        writeFile(path, "audio");
        // The file holds plain text rather than audio; the length the player sees comes from this
        // script, which is given the same seconds as the greeting record below.
        MDPlayerTesting::scriptMedia(path, {seconds, nullptr, 0});
        // Type 2 is a custom greeting and type 0 the default one throughout these tests.
        return VMVoicemailGreeting::initWithTypeURLDuration(2, KQURL::fileURLWithPath(path), seconds);
    }
    // The tests read the current greeting after this returns, so the queue is drained here to let
    // the stop be handled. The seconds must stay under the server's maximum, or the limit ends the
    // recording instead of the stop.
    void recordFor(double seconds)
    {
        model->startRecording();
        advance(seconds);
        model->stopRecording();
        runUntilIdle();
    }
    std::shared_ptr<GreetingServer> server;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    PHVoicemailGreetingModelRef model;
};

// One model goes through the four rows in turn. A failure with an error is reported before the
// state becomes 2, while a failure without one goes straight to 2 unreported. For the custom row
// the duration follows the ready state.
TEST_F(GreetingModelTest, FetchRepliesSetTheStateAndOnlyACustomGreetingLoads)
{
    struct Case {
        const char* what;
        VMTestVoicemailServer::ReplyKind reply;
        bool custom;
        // The complete list expected for one fetch; an extra callback fails the row just as a
        // missing one does.
        std::vector<std::string> events;
    } cases[] = {
        {"default", VMTestVoicemailServer::ReplyKind::Success, false, {"state 1", "state 2"}},
        {"error", VMTestVoicemailServer::ReplyKind::FailureWithError, false, {"state 1", "failed", "state 2"}},
        {"nothing", VMTestVoicemailServer::ReplyKind::FailureWithoutError, false, {"state 1", "state 2"}},
        {"custom", VMTestVoicemailServer::ReplyKind::Success, true, {"state 1", "state 3", "duration 4"}},
    };
    for (const auto& c : cases) {
        screen->events.clear();
        server->setReplyKind(c.reply);
        server->setGreeting(c.custom ? customGreeting(4) : VMVoicemailGreeting::initWithTypeURLDuration(0, std::nullopt, 0));
        model->fetchGreeting();
        runUntilIdle();
        EXPECT_EQ(screen->events, c.events) << c.what;
        // A failed fetch counts as the default type, so 0 is expected in both failure rows.
        EXPECT_EQ(model->selectedGreetingType(), c.custom ? 2u : 0u) << c.what;
        EXPECT_EQ(bool(model->currentGreeting()), c.custom) << c.what;
    }
    // This looks at what the last row left behind, so the custom row has to stay last in the
    // table.
    EXPECT_TRUE(model->greetingExists());
}

// The answer -5 is raised to 0 and kept. Changing the server to 30 afterwards has no effect on
// this model: the second call still gives 0 and the server's count stays at 1.
TEST_F(GreetingModelTest, TheMaximumIsAskedOnceAndANegativeAnswerIsZero)
{
    server->maximum = -5;
    EXPECT_EQ(model->maximumGreetingDuration(), 0);
    server->maximum = 30;
    EXPECT_EQ(model->maximumGreetingDuration(), 0);
    EXPECT_EQ(server->maximumAsked, 1);
}

TEST_F(GreetingModelTest, PlayFromTheEndStartsAgainAndTheEndMakesItReady)
{
    server->setGreeting(customGreeting(2));
    model->fetchGreeting();
    runUntilIdle();
    model->playGreeting();
    EXPECT_EQ(model->greetingState(), PHVoicemailGreetingStatePlaying);
    // Three seconds run past the end of the two-second greeting, so playback stops by itself.
    advance(3);
    EXPECT_EQ(model->greetingState(), PHVoicemailGreetingStateReady) << "played to the end";
    auto player = PHVoicemailPlayerController::sharedPlayerController();
    EXPECT_TRUE(player->isAtEnd());
    model->playGreeting();
    advance(1);
    // One second after the second play the position is 1. Had playback gone on from the old end,
    // it would be at 2 or beyond.
    EXPECT_NEAR(MDTimeGetSeconds(player->currentTime()), 1, 0.01) << "from the start again";
    model->pauseGreeting();
    EXPECT_EQ(model->greetingState(), PHVoicemailGreetingStateReady);
    // The state is already ready, so setting it again must not reach the delegate. The count of
    // three below comes from the load, the end of playback and the pause.
    model->setGreetingState(PHVoicemailGreetingStateReady);
    EXPECT_EQ(std::count(screen->events.begin(), screen->events.end(), "state 3"), 3);
}

// A delegate that reads the current greeting when the state becomes 3 must find the new recording
// there, which is why "finished" comes before it in the list.
TEST_F(GreetingModelTest, RecordThenStopMakesTheRecordingCurrentBeforeTheStateTurnsReady)
{
    recordFor(2.4);
    EXPECT_EQ(screen->events, (std::vector<std::string>{"state 5", "finished", "state 3", "duration 2.4"}));
    ASSERT_TRUE(model->currentGreeting());
    EXPECT_EQ(model->currentGreeting()->type(), 2u);
    // The record carries whole seconds: a 2.4 second recording is stored as 2, although the
    // delegate was told 2.4.
    EXPECT_EQ(model->currentGreeting()->duration(), 2);
    std::string path = model->currentGreeting()->url()->path();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("greeting.", 0), 0u);
    EXPECT_EQ(std::filesystem::path(path).extension(), ".amr");
    EXPECT_EQ(std::filesystem::path(path).parent_path(), KQFileManager::defaultManager()->temporaryDirectory());
    EXPECT_TRUE(model->greetingExists());
}

TEST_F(GreetingModelTest, TheLimitGivesTheTooLongErrorAndKeepsTheCurrentGreeting)
{
    // With a limit of 3 and four seconds advanced, the recording runs into the limit and no stop
    // is ever called. Nothing was current before, so the model falls back to state 2.
    server->maximum = 3;
    model->startRecording();
    advance(4);
    runUntilIdle();
    EXPECT_EQ(screen->events, (std::vector<std::string>{"state 5", "failed", "state 2"}));
    ASSERT_EQ(screen->errors.size(), 1u);
    EXPECT_EQ(screen->errors[0]->domain(), "com.orvane.callwright");
    EXPECT_EQ(screen->errors[0]->code(), -1);
    EXPECT_EQ(screen->errors[0]->localizedDescription(), "The greeting is too long.");
    EXPECT_EQ(screen->errors[0]->userInfo().get(KQLocalizedFailureReasonErrorKey).stringValue(), "Record a shorter greeting.");
    EXPECT_FALSE(model->currentGreeting());
}

// Run from its build, the app is not installed: the error's texts come from its own tables, and a key
// they lack gives no text, never the key.
TEST_F(GreetingModelTest, TheErrorTextsComeFromTheRunningAppWhenItIsNotInstalled)
{
    const std::string built = root() + "/build/Callwright.app";
    std::filesystem::create_directories(root() + "/build");
    // Moving the bundle leaves nothing at the installed location, so the texts can come only from
    // the bundle made main on the next line.
    std::filesystem::rename(root() + "/Applications/Callwright.app", built);
    KQBundle::setMainBundle(KQBundle::bundleWithPath(built));
    auto error = PHVoicemailGreetingError("GREETING_TOO_LONG");
    EXPECT_EQ(error->localizedDescription(), "The greeting is too long.");
    EXPECT_EQ(error->userInfo().get(KQLocalizedFailureReasonErrorKey).stringValue(), "Record a shorter greeting.");
    EXPECT_EQ(PHVoicemailGreetingError("NO_SUCH_GREETING_KEY")->localizedDescription(), "");
}

// The event list is compared without draining the queue, so the failure has to be reported from
// within startRecording. "state 5" must not appear at all.
TEST_F(GreetingModelTest, AStartThatFailsIsReportedAsAFailureNotARecording)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no microphone", [] { MDCaptureTesting::setMicrophonePresent(false); }},
        {"no limit", [&] { server->maximum = 0; }},
    };
    for (const auto& c : cases) {
        // A new model for each row, because a model that has already asked for the limit would not
        // notice it changing to 0.
        auto fresh = PHVoicemailGreetingModel::initWithAccount(model->account());
        auto listener = std::make_shared<Screen>();
        fresh->setDelegate(listener);
        c.arrange();
        fresh->startRecording();
        EXPECT_EQ(listener->events, (std::vector<std::string>{"failed", "state 2"})) << c.what;
        ASSERT_EQ(listener->errors.size(), 1u);
        EXPECT_EQ(listener->errors[0]->code(), -1);
        EXPECT_EQ(listener->errors[0]->localizedDescription(), "The greeting could not be loaded.") << c.what;
        // Brings the microphone back, so that the second row fails on its limit alone.
        MDCaptureTesting::reset();
    }
}

TEST_F(GreetingModelTest, APlantedRecordingPathFailsTheRecordingAndIsLeftAlone)
{
    // A link planted at the recording path, as another process could between naming and recording.
    auto location = model->greetingTempFileLocation();
    ASSERT_TRUE(location);
    EXPECT_FALSE(fileExists(*location)) << "the path does not exist when it is returned";
    EXPECT_NE(model->greetingTempFileLocation(), location) << "a new name each time";
    std::string target = root() + "/elsewhere";
    writeFile(target, "keep");
    ASSERT_EQ(::symlink(target.c_str(), location->c_str()), 0);
    auto recorder = model->greetingRecorder();
    // The recorder is driven directly because startRecording would pick a new name of its own and
    // miss the link.
    recorder->setOutputFile(*location);
    recorder->setMaxRecordedDuration(30);
    // Starting succeeds even with the link in place; the failure arrives later, when the queue
    // runs.
    ASSERT_TRUE(recorder->startWithError());
    // Puts the model where a normal start would have put it, so that the failure has a recording
    // state to end.
    model->setGreetingState(PHVoicemailGreetingStateRecording);
    runUntilIdle();
    EXPECT_EQ(model->greetingState(), PHVoicemailGreetingStateDefault);
    EXPECT_EQ(readFile(target), std::optional<std::string>("keep"));
}

// Two ways to be refused: a directory name of 1100 characters, and a folder that does not exist.
// Both return no path and write the same log line, hence the count of 2.
TEST_F(GreetingModelTest, ATemporaryPathThatDoesNotFitItsBufferIsRefusedWithItsLogLine)
{
    EXPECT_FALSE(PHVoicemailGreetingTempPathInDirectory("/" + std::string(1100, 'd')));
    EXPECT_TRUE(log().contains("Unable to create temp path for greeting file: /ddd"));
    EXPECT_FALSE(PHVoicemailGreetingTempPathInDirectory(root() + "/no/such/folder"));
    EXPECT_EQ(log().count("Unable to create temp path for greeting file: "), 2u);
}

// Saving type 2 sends the current recording and leaves its file in place, since the greeting still
// refers to it. Saving type 0 afterwards sends a record without a URL and deletes the file.
TEST_F(GreetingModelTest, SavingTheDefaultRemovesTheRecordingAndSavingTheCustomKeepsIt)
{
    recordFor(2);
    std::string path = model->currentGreeting()->url()->path();
    screen->events.clear();
    model->saveGreeting(2);
    runUntilIdle();
    EXPECT_EQ(screen->events, (std::vector<std::string>{"state 6", "state 3", "saved"}));
    EXPECT_TRUE(fileExists(path));
    ASSERT_EQ(server->sent.size(), 1u);
    EXPECT_EQ(server->sent[0]->url(), model->currentGreeting()->url());
    model->saveGreeting(0);
    runUntilIdle();
    EXPECT_EQ(model->greetingState(), PHVoicemailGreetingStateDefault);
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(server->sent[1]->type(), 0u);
    EXPECT_FALSE(server->sent[1]->url()) << "a new empty record";
}

TEST_F(GreetingModelTest, SavingTheDefaultRemovesOnlyARegularFileInAGreetingFolder)
{
    // The first path is a regular file outside the greeting folders. The second lies in the
    // temporary folder but is a link to that file. Each breaks one of the two conditions for
    // removal.
    std::string outside = root() + "/Documents/mine.amr";
    writeFile(outside, "mine");
    std::string link = KQFileManager::defaultManager()->temporaryDirectory() + "/link.amr";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    for (const std::string& path : {outside, link}) {
        model->setCurrentGreeting(VMVoicemailGreeting::initWithTypeURLDuration(2, KQURL::fileURLWithPath(path), 1));
        model->saveGreeting(0);
        runUntilIdle();
        // symlink_status looks at the link itself. A plain exists would follow it and could not
        // tell whether the link had been removed.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    }
    EXPECT_EQ(readFile(outside), std::optional<std::string>("mine"));
    EXPECT_EQ(log().count("Not removing the greeting at "), 2u);
}

TEST_F(GreetingModelTest, SavingWithoutAGreetingOrAReasonStillEnds)
{
    model->saveGreeting(2);
    runUntilIdle();
    ASSERT_EQ(server->sent.size(), 1u);
    EXPECT_EQ(server->sent[0]->type(), 2u);
    EXPECT_FALSE(server->sent[0]->url()) << "an empty record of type 2";

    struct Case {
        VMTestVoicemailServer::ReplyKind reply;
        std::vector<std::string> events;
    } cases[] = {{VMTestVoicemailServer::ReplyKind::FailureWithError, {"state 6", "state 2", "failed"}},
                 {VMTestVoicemailServer::ReplyKind::FailureWithoutError, {"state 6", "failed", "state 2"}}};
    // The two rows differ in order: with an error the state changes before the failure is
    // reported, without one the report comes first. Both end in state 2 because there is no
    // current greeting to return to.
    for (const auto& c : cases) {
        // Start from ready each time, so that a row does not depend on the state the last one
        // ended in.
        model->setGreetingState(PHVoicemailGreetingStateReady);
        screen->events.clear();
        server->setReplyKind(c.reply);
        model->saveGreeting(2);
        runUntilIdle();
        EXPECT_EQ(screen->events, c.events);
    }
    EXPECT_TRUE(log().contains("Attempt to set greeting "));
}

TEST_F(GreetingModelTest, ASaveReplyActsWhileThePlayerKeepsTheModelAndNotOnceItIsGone)
{
    // Replies now come five seconds after the request, which leaves time to drop the model in
    // between; advancing by 6 then brings the reply in.
    server->setReplyKind(VMTestVoicemailServer::ReplyKind::Late, 5);
    recordFor(1);
    std::string first = model->currentGreeting()->url()->path();
    std::weak_ptr<PHVoicemailGreetingModel> weak = model;
    model->saveGreeting(0);
    // The test gives up its own references to model and listener, so only the player's observer is
    // left to keep the model until the reply.
    model.reset();
    screen.reset();
    advance(6);
    ASSERT_FALSE(weak.expired()) << "the player's observer holds it";
    EXPECT_EQ(weak.lock()->greetingState(), PHVoicemailGreetingStateDefault);
    EXPECT_FALSE(fileExists(first));

    model = weak.lock();
    model->setCurrentGreeting(customGreeting(2));  // fetched, so the model's own cleanup leaves it
    std::string second = model->currentGreeting()->url()->path();
    model->saveGreeting(0);
    model.reset();
    auto other = MDAsset::assetWithURL(KQURL::fileURLWithPath(root() + "/other.wav"));
    PHVoicemailPlayerController::sharedPlayerController()->loadAudioWithObserverForIntervalUsingBlock(other, MDTimeMake(1, 100),
                                                                                                     [](MDTime) {});
    // The model has to be destroyed while its second save is still unanswered, so the queue is
    // drained here before the clock reaches the reply.
    runUntilIdle();
    EXPECT_TRUE(weak.expired()) << "another load lets it go";
    advance(6);
    EXPECT_TRUE(fileExists(second)) << "a reply after the model is gone does nothing";
}

// The first recording is saved and so handed over; the second is made by the same model but never
// saved. When the model goes, it removes the second file and must leave the first.
TEST_F(GreetingModelTest, RecordingsNeverHandedOverGoWithTheModelAndASavedOneStays)
{
    recordFor(1);
    std::string kept = model->currentGreeting()->url()->path();
    model->saveGreeting(2);
    runUntilIdle();
    recordFor(1);
    std::string dropped = model->currentGreeting()->url()->path();
    ASSERT_TRUE(fileExists(dropped));
    model.reset();
    // Dropping the test's reference is not enough, because the player's observer still holds the
    // model. Loading another asset replaces that observer.
    auto other = MDAsset::assetWithURL(KQURL::fileURLWithPath(root() + "/other.wav"));
    PHVoicemailPlayerController::sharedPlayerController()->loadAudioWithObserverForIntervalUsingBlock(other, MDTimeMake(1, 100),
                                                                                                     [](MDTime) {});
    runUntilIdle();
    EXPECT_FALSE(fileExists(dropped));
    EXPECT_TRUE(fileExists(kept)) << "given to the voicemail client";
}

TEST_F(GreetingModelTest, RemovingTheDelegateStopsTheRecorderUnheard)
{
    model->startRecording();
    advance(1);
    ASSERT_TRUE(model->greetingRecorder()->isRecording());
    // Clears the "state 5" of the start, so that an entry found later can only come from removing
    // the delegate.
    screen->events.clear();
    model->setDelegate({});
    EXPECT_FALSE(model->greetingRecorder()->isRecording());
    runUntilIdle();
    EXPECT_EQ(model->greetingState(), PHVoicemailGreetingStateRecording) << "the model heard nothing of the stop";
    EXPECT_TRUE(screen->events.empty());
}

TEST_F(GreetingModelTest, AMediaServicesResetReloadsTheCurrentGreeting)
{
    auto player = PHVoicemailPlayerController::sharedPlayerController();
    // Posted first with no current greeting: there is nothing to reload, so the state stays idle.
    KQNotificationCenter::defaultCenter().postNotificationName(PHVoicemailPlayerControllerMediaServicesResetNotification);
    EXPECT_EQ(model->greetingState(), PHVoicemailGreetingStateIdle) << "no greeting: nothing";
    model->setCurrentGreeting(customGreeting(3));
    KQNotificationCenter::defaultCenter().postNotificationName(PHVoicemailPlayerControllerMediaServicesResetNotification);
    EXPECT_EQ(model->greetingState(), PHVoicemailGreetingStateReady);
    EXPECT_EQ(player->currentAsset()->URL(), model->currentGreeting()->url());
}

// A model needs an account, so the plain initializer gives null and logs the selector instead of
// building a half-made object.
TEST_F(GreetingModelTest, PlainInitIsRefused)
{
    EXPECT_FALSE(PHVoicemailGreetingModel::init());
    EXPECT_TRUE(log().contains("-[PHVoicemailGreetingModel init]: unrecognized selector"));
}

}  // namespace
