#include <gtest/gtest.h>

#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "twinsync/core/XTDWatchSyncStateObserver.h"
#include "twinsync/core/tests/XTDTestFixture.h"

namespace {

using Activity = XTYSyncSessionActivity;

class XTDWatchSyncStateObserverTests : public XTDTestFixture {
protected:
    void SetUp() override {
        XTDTestFixture::SetUp();
        QEJManager::clearJournal();
        observer = XTDWatchSyncStateObserver::init();
    }
    void TearDown() override {
        observer.reset();
        XTDTestFixture::TearDown();
    }
    // Activities "a", "b", "c", "d" with the given progress; 1 means finished.
    XTYSyncSessionRef withProgress(std::vector<double> progress, XTYSyncSessionType type = XTYSyncSessionType::Initial,
                                   XTYSyncSessionState state = XTYSyncSessionState::Running) {
        XTYSyncSession::Activities activities;
        const char* names[] = {"a", "b", "c", "d"};
        for (size_t i = 0; i < progress.size(); ++i) {
            bool done = progress[i] >= 1;
            activities.push_back(Activity::initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
                info(names[i]), progress[i], nullptr,
                done ? XTYSyncSessionActivityState::Finished : XTYSyncSessionActivityState::Running, done, 0, 0, false));
        }
        return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
            watch, 1, KQUUID::random(), type, type == XTYSyncSessionType::Migration, activities, state);
    }
    KQDictionary stored(const char* key) {
        return QEJDomainAccessor::initWithDomain(XTYTwinSyncDomainName)->objectForKey(key).dictionaryValue();
    }
    std::shared_ptr<XTDWatchSyncStateObserver> observer;
};

TEST_F(XTDWatchSyncStateObserverTests, AnInitialSyncShowsItsLabelAndRoundedProgressThenCompletes) {
    // Mean of 1, 0.5, 0, 0 = 0.375.
    observer->_updateStateWithSyncSession(withProgress({1, 0.5, 0, 0}));
    EXPECT_EQ(stored(XTYWatchSyncStateKey),
              (KQDictionary{{"version", uint64_t(1)}, {"syncProgressState", uint64_t(2)},
                            {"globalProgress", int64_t(38)}, {"activityLabel", "b"}}));
    EXPECT_EQ(stored(XTYWatchSyncClientStateKey),
              (KQDictionary{{"version", uint64_t(1)}, {"syncProgressState", uint64_t(2)},
                            {"syncSessionType", uint64_t(0)}, {"migrationSync", false},
                            {"activeActivityLabels", KQArray{"b"}}, {"completedActivityLabels", KQArray{"a"}}}));
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys, (std::vector<std::string>{XTYWatchSyncClientStateKey, XTYWatchSyncStateKey}));

    observer->_updateStateWithSyncSession(withProgress({1, 1, 1, 1}, XTYSyncSessionType::Migration, XTYSyncSessionState::Complete));
    EXPECT_EQ(stored(XTYWatchSyncStateKey), (KQDictionary{{"version", uint64_t(1)}, {"syncProgressState", uint64_t(3)},
                                                          {"globalProgress", int64_t(100)}}));
    // A completed client state has no label keys.
    EXPECT_EQ(stored(XTYWatchSyncClientStateKey),
              (KQDictionary{{"version", uint64_t(1)}, {"syncProgressState", uint64_t(3)},
                            {"syncSessionType", uint64_t(0)}, {"migrationSync", true}}));
}

TEST_F(XTDWatchSyncStateObserverTests, OnlyChangedRecordsAreWrittenAndPushed) {
    observer->_updateStateWithSyncSession(withProgress({0.5, 0}));
    QEJManager::clearJournal();
    // 0.251 rounds to the same 25 % as 0.25: nothing changes.
    observer->_updateStateWithSyncSession(withProgress({0.502, 0}));
    EXPECT_TRUE(QEJManager::journal().empty());
    observer->_updateStateWithSyncSession(withProgress({0.6, 0}));
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys, (std::vector<std::string>{XTYWatchSyncStateKey}));
    EXPECT_EQ(QEJManager::journal()[0].values.get(XTYWatchSyncStateKey).dictionaryValue().get("globalProgress"),
              KQValue(int64_t(30)));
}

TEST_F(XTDWatchSyncStateObserverTests, AReunionShowsCompleteFromItsFirstUpdate) {
    observer->_updateStateWithSyncSession(withProgress({0, 0}, XTYSyncSessionType::Reunion, XTYSyncSessionState::Running));
    EXPECT_EQ(stored(XTYWatchSyncStateKey), (KQDictionary{{"version", uint64_t(1)}, {"syncProgressState", uint64_t(3)},
                                                          {"globalProgress", int64_t(100)}}));
    EXPECT_EQ(stored(XTYWatchSyncClientStateKey).get("syncSessionType"), KQValue(uint64_t(1)));
}

TEST(XTYWatchSyncStateValues, PlistFormsRoundTripAndMissingKeysReadAsNothing) {
    auto state = XTYWatchSyncState::initWithPlistRepresentation({{"syncProgressState", uint64_t(2)}});
    EXPECT_EQ(state->version(), 0u);
    EXPECT_EQ(state->globalProgress(), 0);
    EXPECT_FALSE(state->activityLabel());
    auto client = XTYWatchSyncClientState::initWithSyncSessionStateSyncSessionTypeMigrationSyncActivitiesCompletedActivities(
        2, 0, false, std::vector<std::string>{"a"}, std::vector<std::string>{});
    auto back = XTYWatchSyncClientState::initWithPlistRepresentation(client->plistRepresentation());
    EXPECT_EQ(back->version(), 1u);
    EXPECT_EQ(*back->activeActivityLabelsSet(), (std::set<std::string>{"a"}));
    // An empty array leaves no key, so it reads back as none.
    EXPECT_FALSE(back->completedActivityLabels());
    EXPECT_FALSE(back->isEqual(*client));
    EXPECT_TRUE(XTYWatchSyncClientState::initWithPlistRepresentation(back->plistRepresentation())->isEqual(*back));
    EXPECT_NE(state->description().find("syncProgressState=Active"), std::string::npos);
}

}  // namespace
