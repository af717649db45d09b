#include "swrelay/Daemon/QWZInstallationMonitor.h"

#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQInstallAuthorizationTesting.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/testing/XQTestUnlockManager.h"
#include "swrelay/Daemon/QWZInternalSSO.h"
#include "swrelay/Daemon/QWZTwinUnlockManager.h"
#include "platform/kits/softwareupdate/QWZDefines.h"

namespace {

class QWZInstallationMonitorTests : public VXPairedWatchTest {
protected:
    static std::shared_ptr<QWZDescriptor> descriptor(const std::string& version) {
        auto d = QWZDescriptor::init();
        d->setProductVersion(version);
        d->setProductBuildVersion("21A" + version);
        return d;
    }
    std::string markerPath() const { return storePath() + "/trovik-is-installing"; }
    static std::optional<std::string> installing(const std::shared_ptr<QWZInstallationMonitor>& monitor) {
        auto d = monitor->descriptorBeingInstalled();
        return d ? d->productVersion() : std::nullopt;
    }
};

TEST_F(QWZInstallationMonitorTests, TheMarkerOutlivesARestartAndExpiresAfterTheInstallTimeout) {
    auto monitor = QWZInstallationMonitor::init();
    EXPECT_EQ(monitor->installTimeout(), 5400);
    EXPECT_FALSE(installing(monitor));
    monitor->trovikDidBeginInstallingDescriptor(descriptor("4.1"));
    ASSERT_TRUE(fileExists(markerPath()));
    EXPECT_EQ(KQFileManager::defaultManager()->protectionClassOfItemAtPath(markerPath()), "none");
    KQPlistFormat format;
    const KQValue marker = KQPlist::read(markerPath(), nullptr, &format);
    EXPECT_EQ(format, KQPlistFormat::Binary);
    EXPECT_TRUE(marker.dictionaryValue().get("Descriptor").isData());
    EXPECT_EQ(marker.dictionaryValue().get("Date").dateValue().timeIntervalSinceReferenceDate(), kStartWallTime);

    auto restarted = QWZInstallationMonitor::init();
    advance(5399);
    EXPECT_EQ(installing(restarted), "4.1");
    EXPECT_TRUE(fileExists(markerPath()));
    advance(1);
    EXPECT_FALSE(installing(restarted));
    EXPECT_FALSE(fileExists(markerPath()));
    EXPECT_FALSE(installing(monitor));  // the first monitor's own copy expired as well
}

TEST_F(QWZInstallationMonitorTests, ASecondBeginKeepsTheFirstUnlessTheFirstHasExpired) {
    auto monitor = QWZInstallationMonitor::init();
    monitor->trovikDidBeginInstallingDescriptor(descriptor("4.1"));
    advance(60);
    monitor->trovikDidBeginInstallingDescriptor(descriptor("4.2"));
    EXPECT_TRUE(log().contains("received trovik did begin installing message but install marker already exists"));
    auto restarted = QWZInstallationMonitor::init();
    EXPECT_EQ(installing(restarted), "4.1");
    EXPECT_EQ(KQPlist::read(markerPath()).dictionaryValue().get("Date").dateValue().timeIntervalSinceReferenceDate(),
              kStartWallTime);

    // A marker from an install that never reported back does not block the next one.
    advance(5400);
    monitor->trovikDidBeginInstallingDescriptor(descriptor("4.3"));
    EXPECT_EQ(installing(QWZInstallationMonitor::init()), "4.3");
    EXPECT_EQ(installing(monitor), "4.3");
}

TEST_F(QWZInstallationMonitorTests, CompletionRemovesTheMarker) {
    auto monitor = QWZInstallationMonitor::init();
    monitor->trovikDidBeginInstallingDescriptor(descriptor("4.1"));
    monitor->trovikUpdateCompleted();
    EXPECT_FALSE(fileExists(markerPath()));
    EXPECT_FALSE(installing(monitor));
    EXPECT_FALSE(installing(QWZInstallationMonitor::init()));
    monitor->trovikUpdateCompleted();
    EXPECT_TRUE(log().contains("received trovik OS version change message but install marker does not exist"));

    // A nil descriptor has nothing to archive: no marker.
    monitor->trovikDidBeginInstallingDescriptor(nullptr);
    EXPECT_TRUE(log().contains("failed to serialize install marker: "));
    EXPECT_FALSE(fileExists(markerPath()));
}

TEST_F(QWZInstallationMonitorTests, ACorruptMarkerAnswersNilAndIsRemovedByTheNextQuery) {
    writeFile(markerPath(), "not a property list");
    auto monitor = QWZInstallationMonitor::init();
    EXPECT_FALSE(installing(monitor));
    EXPECT_TRUE(log().contains("failed to deserialize install marker: "));
    EXPECT_TRUE(fileExists(markerPath()));
    EXPECT_FALSE(installing(monitor));
    EXPECT_FALSE(fileExists(markerPath()));
}

TEST_F(QWZInstallationMonitorTests, WithoutAnActiveWatchNothingIsTracked) {
    registry->setActiveDevice(std::nullopt);
    auto monitor = QWZInstallationMonitor::init();
    monitor->trovikDidBeginInstallingDescriptor(descriptor("4.1"));
    monitor->trovikUpdateCompleted();
    EXPECT_FALSE(installing(monitor));
    EXPECT_EQ(log().count("no active device exists"), 3u);
    EXPECT_EQ(log().count("no install marker path"), 3u);
    EXPECT_FALSE(fileExists(markerPath()));
}

class QWZTwinUnlockManagerTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        service = XQTestUnlockManager::init();
        service->startListening();
        manager = QWZTwinUnlockManager::init();
    }
    void TearDown() override {
        service->invalidate();
        service.reset();
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<XQTestUnlockManager> service;
    std::shared_ptr<QWZTwinUnlockManager> manager;
};

TEST_F(QWZTwinUnlockManagerTests, SupportAndStashAnswerOnTheCallbackQueue) {
    const auto failure = KQError::make("Unlock", 4);
    struct Case {
        bool enabled;
        KQErrorRef error;
        bool supported;
        int64_t code;  // 0: no error
    };
    for (const auto& c : {Case{true, nullptr, true, 0}, Case{false, nullptr, false, 0}, Case{true, failure, false, 17}}) {
        service->setUnlockEnabled(c.enabled, c.error);
        std::optional<std::pair<bool, KQErrorRef>> answer;
        bool onQueue = false;
        manager->supportsTwinUnlock([&](bool supported, KQErrorRef error) {
            answer.emplace(supported, error);
            onQueue = KQQueue::current() == manager->callbackQueue();
        });
        runUntilIdle();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(onQueue);
        EXPECT_EQ(answer->first, c.supported);
        EXPECT_EQ(answer->second ? answer->second->code() : 0, c.code);
        if (c.code) {
            EXPECT_EQ(answer->second->localizedDescription(), "Could not determine if paired unlock is supported");
            EXPECT_EQ(answer->second->underlyingError()->code(), 4);  // across the connection
        }
    }
    EXPECT_EQ(service->requests().back(), "unlockEnabled qlx:default-paired-device");
    manager->supportsTwinUnlock(nullptr);  // asks nothing
    runUntilIdle();
    EXPECT_EQ(service->requests().size(), 3u);

    struct StashCase {
        bool success;
        KQErrorRef error;
        bool fails;
    };
    for (const auto& c : {StashCase{true, nullptr, false}, StashCase{false, nullptr, true}, StashCase{true, failure, true}}) {
        service->setStashResult(c.success, c.error);
        std::optional<KQErrorRef> answer;
        bool onQueue = false;
        manager->stageUnlockStash([&](KQErrorRef error) {
            answer = error;
            onQueue = KQQueue::current() == manager->callbackQueue();
        });
        runUntilIdle();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(onQueue);
        EXPECT_EQ(*answer != nullptr, c.fails);
        if (c.fails) {
            EXPECT_EQ((*answer)->localizedDescription(), "Failed to stage unlock stash on trovik");
        }
    }
    manager->stageUnlockStash(nullptr);  // still staged
    runUntilIdle();
    EXPECT_EQ(service->requests().back(), "establishUnlockStash");
    EXPECT_EQ(service->requests().size(), 7u);
}

TEST_F(QWZTwinUnlockManagerTests, LockStateIsAlwaysZero) {
    EXPECT_EQ(QWZTwinUnlockManager::lockState(), 0);
    KQDeviceTesting::setDeviceLockState(1);
    EXPECT_EQ(QWZTwinUnlockManager::lockState(), 0);
}

class QWZInternalSSOTests : public KQTestEnvironment {};

TEST_F(QWZInternalSSOTests, TheTicketAnswersOnTheGlobalQueueAndIsNeverLogged) {
    const KQData ticket{'s', 'e', 'c', 'r', 'e', 't'};
    KQInstallAuthorizationTesting::setTicket(ticket);
    std::optional<std::pair<std::optional<KQData>, KQErrorRef>> answer;
    bool onGlobal = false;
    auto sso = QWZInternalSSO::init();
    sso->retrieveSSOToken([&](std::optional<KQData> t, KQErrorRef e) {
        answer.emplace(t, e);
        onGlobal = KQQueue::current() == KQQueue::global();
    });
    runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(onGlobal);
    EXPECT_EQ(answer->first, ticket);
    EXPECT_FALSE(answer->second);
    EXPECT_FALSE(log().contains("secret"));
    EXPECT_FALSE(log().contains("73 65 63"));

    KQInstallAuthorizationTesting::failNextRequest(-25293, KQError::make("Auth", -25293));
    answer.reset();
    sso->retrieveSSOToken([&](std::optional<KQData> t, KQErrorRef e) { answer.emplace(t, e); });
    runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->first);
    ASSERT_TRUE(answer->second);
    EXPECT_EQ(answer->second->code(), 14);
    EXPECT_EQ(answer->second->underlyingError()->code(), -25293);
    EXPECT_TRUE(answer->second->localizedDescription().starts_with("Failed to get SSO token: -25293; error: "));
    EXPECT_TRUE(log().contains("failed to get SSO token: -25293; error: "));
}

}  // namespace
