/*
 * Checks how audio sessions change category, mode and activation, and how remote commands reach
 * their handlers. The shared session and a named auxiliary one hold separate state but write to
 * one testing journal, in call order. Tests that read the journal index it from its first entry,
 * so they need it empty when they begin. Remote commands are gated twice, by the enabled flag and
 * by the lifetime of the target.
 */
#include <gtest/gtest.h>

#include "platform/media/MDAudioSession.h"
#include "platform/media/MDRemoteCommandCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using AudioSessionTest = KQTestEnvironment;

TEST_F(AudioSessionTest, ARefusedOrUnknownCategoryFailsAndLeavesTheSessionAsItWas) {
    auto shared = MDAudioSession::sharedInstance();
    EXPECT_EQ(shared, MDAudioSession::sharedInstance());
    EXPECT_EQ(shared->category(), MDAudioSessionCategorySoloAmbient);
    // Playback differs from the starting category, so a failed change that reset the session would
    // show up below.
    ASSERT_TRUE(shared->setCategory(MDAudioSessionCategoryPlayback));

    // This category is known but made to fail, which gives Refused; the made-up name in the table
    // gives UnknownCategory.
    MDAudioSessionTesting::refuseCategory(MDAudioSessionCategoryPlayAndRecord);
    struct Case {
        const char* category;
        MDAudioSessionError code;
    } cases[] = {{MDAudioSessionCategoryPlayAndRecord, MDAudioSessionError::Refused},
                 {"NotACategory", MDAudioSessionError::UnknownCategory}};
    for (const auto& c : cases) {
        KQErrorRef error;
        EXPECT_FALSE(shared->setCategory(c.category, &error)) << c.category;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), MDAudioSessionErrorDomain);
        EXPECT_EQ(error->code(), int64_t(c.code));
        EXPECT_EQ(shared->category(), MDAudioSessionCategoryPlayback);
    }
    const auto journal = MDAudioSessionTesting::journal();
    // Three setCategory calls and three entries, so failed attempts are recorded as well. Index 1
    // is the refused one.
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[1].what, std::string("refused ") + MDAudioSessionCategoryPlayAndRecord);
}

TEST_F(AudioSessionTest, AnAuxiliarySessionKeepsItsOwnCategoryAndActivation) {
    auto shared = MDAudioSession::sharedInstance();
    auto ping = MDAudioSession::auxiliarySession("ping");
    ASSERT_TRUE(ping->setCategory(MDAudioSessionCategorySeekwellPhone));
    ASSERT_TRUE(ping->setActive(true));
    EXPECT_EQ(ping->category(), MDAudioSessionCategorySeekwellPhone);
    EXPECT_EQ(shared->category(), MDAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(ping->isActive());
    EXPECT_FALSE(shared->isActive());
    // Entries from different sessions share the journal, so each one carries the name of its
    // session.
    EXPECT_EQ(MDAudioSessionTesting::journal().front().session, "ping");
}

TEST_F(AudioSessionTest, AModeComesWithItsCategoryAndAPlainCategoryReturnsToTheDefaultMode) {
    auto shared = MDAudioSession::sharedInstance();
    ASSERT_TRUE(shared->setCategoryModeOptions(MDAudioSessionCategoryPlayback, MDAudioSessionModeMoviePlayback, 0));
    EXPECT_EQ(shared->mode(), MDAudioSessionModeMoviePlayback);
    KQErrorRef error;
    // An unknown mode fails the whole call. The valid category passed with it must not be applied
    // either, so Playback stays.
    EXPECT_FALSE(shared->setCategoryModeOptions(MDAudioSessionCategoryAmbient, "MDAudioSessionModeKaraoke", 0, &error));
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(shared->category(), MDAudioSessionCategoryPlayback);
    ASSERT_TRUE(shared->setCategory(MDAudioSessionCategoryAmbient));
    EXPECT_EQ(shared->mode(), MDAudioSessionModeDefault);
    const auto journal = MDAudioSessionTesting::journal();
    // Only the first and last entries are compared, which leaves open whether the failed call in
    // between is recorded.
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0].what, "category MDAudioSessionCategoryPlayback mode MDAudioSessionModeMoviePlayback");
    EXPECT_EQ(journal.back().what, "category MDAudioSessionCategoryAmbient");
}

TEST_F(AudioSessionTest, ARemoteCommandReachesOnlyLivingTargetsAndOnlyWhileEnabled) {
    auto& center = MDRemoteCommandCenter::sharedCommandCenter();
    // Any shared object can be a target; what counts is its lifetime. The command does not keep it
    // alive, so the reset below is enough to drop the handler.
    auto target = std::make_shared<MDRemoteCommand>("a target");
    int calls = 0;
    center.playCommand()->addTargetAction(target, [&](const MDRemoteCommandEvent& event) {
        EXPECT_EQ(event.command().name(), "play");
        ++calls;
        return MDRemoteCommandHandlerStatus::Success;
    });
    // Empty means that the command was disabled and no handler ran, as distinct from a status that
    // a handler returned.
    EXPECT_EQ(MDRemoteCommandCenterTesting::fire(center.playCommand()), std::nullopt) << "disabled";
    center.playCommand()->setEnabled(true);
    EXPECT_EQ(MDRemoteCommandCenterTesting::fire(center.playCommand()), MDRemoteCommandHandlerStatus::Success);
    EXPECT_EQ(calls, 1);
    target.reset();
    EXPECT_EQ(center.playCommand()->targetCount(), 0u);
    // Enabled but without a living target, the command answers with a status of its own instead of
    // an empty result.
    EXPECT_EQ(MDRemoteCommandCenterTesting::fire(center.playCommand()), MDRemoteCommandHandlerStatus::NoSuchContent);
    EXPECT_EQ(calls, 1);
}

}  // namespace
