// The sharing fixture of headless runs: what it seeds, and that a bad entry
// is refused by name while the rest loads.

#include <gtest/gtest.h>

#include "platform/kits/sharing/KSClient.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSFixture.h"
#include "platform/kits/sharing/KSFriendListSectionManager.h"
#include "platform/stores/media/ZEKMusicSync.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class SharingFixtureTest : public KQTestEnvironment {};

// One file mixes good and bad entries, so the test shows both what is loaded and that each refusal
// leaves its neighbours in place.
TEST_F(SharingFixtureTest, SeedsTheModelAndTheAccountAnswerAndRefusesBadEntriesByName) {
    const std::string ann = "6A1C2B2E-3B7A-4C47-9D0E-8E9B6F0A1B2C";
    // The file has to exist before the manager is made: the test makes no load call of its own and
    // expects the new manager to come up already seeded.
    writeFile(kKSFixturePath, R"({"phoneAccountActive": false,
        "friends": [{"id": "me", "me": true, "name": "Me"},
                    {"id": "ann", "name": "Ann", "uuid": ")" + ann + R"(", "destinations": ["ann@example.com"], "competing": true,
                     "competitionScores": [[120, 95], [80, 110]]},
                    {"id": "bo", "name": "Bo"},
                    {"id": "cy", "name": "Cy", "competing": true, "competitionScores": [[120], [80, 110]]},
                    {"id": "bad", "name": "X", "uuid": "not-a-uuid"},
                    {"id": "ann", "name": "Twice"}],
        "days": [{"date": "2026-01-01", "rows": [{"friend": "ann", "move": 300, "moveGoal": 400}, {"friend": "ghost"}]},
                 {"date": "2026-13-01", "rows": []}],
        "invitingMe": ["bo", "nobody"],
        "watchAccounts": [{"username": "me@example.com", "authenticated": true, "primary": true}, {"authenticated": true}]})");
    auto manager = KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(nullptr, nullptr);
    ASSERT_TRUE(manager->me());
    EXPECT_EQ(manager->me()->displayName(), "Me");
    // The UUID written in the file is the friend's UUID in the model, so a known one can be looked
    // up directly.
    auto annRecord = manager->friendWithUUID(*KQUUID::initWithUUIDString(ann));
    ASSERT_TRUE(annRecord);
    EXPECT_TRUE(annRecord->isCompetitionActive());
    // Two days of points: the competition began yesterday, so six of its seven days are left.
    auto competition = annRecord->currentCompetition();
    ASSERT_TRUE(competition);
    // The pairs are (my points, the friend's points) per day: 120 + 80 = 200 for the user and 95 +
    // 110 = 205 for Ann.
    EXPECT_EQ(competition->myTotalScore(), 200);
    EXPECT_EQ(competition->opponentTotalScore(), 205);
    EXPECT_EQ(competition->daysRemainingAtDate(KQDate::now()), 6);
    // A competing friend's row carries the latest day's snapshot; one with no day listed, none.
    auto competingRows = manager->sectionForFriendsCompetingWithMe()->rows();
    // Ann and Cy. Cy's malformed score pair is refused, yet Cy still loads as a competing friend.
    ASSERT_EQ(competingRows.size(), 2u);
    for (const auto& row : competingRows) {
        if (row->friendRecord() == annRecord) {
            ASSERT_TRUE(row->snapshot());
            // A move value of 300 against a goal of 400 gives 0.75.
            EXPECT_DOUBLE_EQ(row->snapshot()->activitySummary()->_activeEnergyCompletionPercentage(), 0.75);
        } else {
            EXPECT_FALSE(row->snapshot()) << row->friendRecord()->displayName();
        }
    }
    // Two ids are listed, but "nobody" matches no friend and is dropped, leaving Bo's row.
    EXPECT_EQ(manager->sectionForFriendsInvitingMe()->rows().size(), 1u);
    // Bo's invitation is the one request waiting; running competitions such as Ann's and Cy's add
    // nothing to the count.
    EXPECT_EQ(manager->totalNumberOfPendingRequests(), 1u);
    EXPECT_TRUE(manager->hasAnyFriendsSetup());
    EXPECT_TRUE(manager->hasInitializedFriendData());
    auto days = manager->sectionsForDisplayContext(*KSFriendListDisplayContext::init());
    // The day with month 13 is refused whole, while the first day loses just its "ghost" row and
    // keeps Ann's.
    ASSERT_EQ(days.size(), 1u);
    ASSERT_EQ(days[0]->rows().size(), 1u);
    // The day's section ends at its last second, inside the day it names.
    ASSERT_TRUE(days[0]->startDate() && days[0]->endDate());
    // A day has 86400 seconds, so from its first second to its last is 86399.
    EXPECT_EQ(days[0]->endDate()->timeIntervalSinceReferenceDate() - days[0]->startDate()->timeIntervalSinceReferenceDate(), 86399);
    EXPECT_DOUBLE_EQ(days[0]->rows()[0]->snapshot()->activitySummary()->_activeEnergyCompletionPercentage(), 0.75);

    // The indexes are positions in the file's own arrays and refused entries keep theirs: the
    // entry after friends[4] is still friends[5]. The path goes as deep as the fault, so Cy's line
    // points at a single score pair and not at the whole friend.
    for (const char* line : {"Refusing sharing fixture entry friends[3].competitionScores[0]: not a pair of points",
                             "Refusing sharing fixture entry friends[4]: malformed uuid", "Refusing sharing fixture entry friends[5]: id used twice",
                             "Refusing sharing fixture entry days[0].rows[1]: unknown friend", "Refusing sharing fixture entry days[1]: malformed date",
                             "Refusing sharing fixture entry invitingMe[1]: unknown friend",
                             "Refusing sharing fixture entry watchAccounts[1]: no username"})
        EXPECT_TRUE(log().containsLine(line)) << line;

    // Starts empty so that a completion that never runs fails the check below: an empty optional
    // does not equal false.
    std::optional<bool> active;
    KSClient::initWithHealthStore(nullptr)->cirrockAccountStatusWithCompletion([&](bool a, bool, KQErrorRef) { active = a; });
    runUntilIdle();
    // Taken from phoneAccountActive in the file, which overrides the default answer of true.
    EXPECT_EQ(active, false);

    std::optional<KQDictionary> watch;
    // The watch accounts are read through another framework's class, which shows that the fixture
    // seeds more than the friend model.
    JUSManager::initWithQueue(KQQueue::main())->getAccountsInfo([&](std::optional<KQDictionary> info, KQErrorRef) { watch = info; });
    runUntilIdle();
    ASSERT_TRUE(watch);
    const KQArray accounts = watch->get(KQValue(kJUSAccountsKey)).arrayValue();
    // The entry without a username is left out, so the complete one is first and alone.
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].dictionaryValue().get(KQValue(kJUSAccountUsernameKey)).stringValue(), "me@example.com");
    EXPECT_TRUE(accounts[0].dictionaryValue().get(KQValue(kJUSAccountIsPrimaryNimbrelAccountKey)).boolValue());
}

// A missing file is no error; a file with the wrong top-level type is one, and is reported under
// the file's path.
TEST_F(SharingFixtureTest, NoFileLeavesTheModelEmptyAndAFileThatIsNoObjectIsRefused) {
    auto manager = KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(nullptr, nullptr);
    EXPECT_FALSE(manager->hasInitializedFriendData());
    // Valid JSON, but an array at the top level, so parsing succeeds and the check for an object
    // has to refuse it.
    writeFile(kKSFixturePath, "[1, 2]");
    // Loaded by hand because the manager was made before the file existed.
    EXPECT_FALSE(KSLoadFixture(*manager));
    EXPECT_TRUE(log().containsLine(std::string("Refusing sharing fixture entry ") + kKSFixturePath + ": not a JSON object"));
    // A refused file must leave the manager as it was, here without a user record.
    EXPECT_EQ(manager->me(), nullptr);
}

}  // namespace
