// The client kit's manager against the relay started in process: what it
// sends reaches the scripted watch, and what the watch sends comes back as
// delegate callbacks on the kit's queue.

#include <gtest/gtest.h>

#include "platform/kits/softwareupdate/QWZManager.h"
#include "swrelay/tests/QWZRelayTest.h"

namespace {

struct Recorder : QWZManagerDelegate {
    std::vector<std::string> calls;
    bool offKitQueue = false;
    KQQueueRef kitQueue;

    void note(std::string call) {
        if (kitQueue && !kitQueue->isCurrent()) offKitQueue = true;
        calls.push_back(std::move(call));
    }
    static std::string v(const QWZDescriptorRef& d) { return d ? d->productVersion().value_or("?") : "nil"; }
    static std::string e(const KQErrorRef& error) { return error ? std::to_string(error->code()) : "nil"; }
    static std::string v(const QWZDownloadRef& w) { return w ? v(w->descriptor()) : "nil"; }

    void managerUserInstallRequestTypeDidChange(QWZManager&, const QWZDescriptorRef& d) override {
        note("requestType " + v(d));
    }
    void managerUserDidAcceptTermsAndConditionsForUpdate(QWZManager&, const QWZDescriptorRef& d) override {
        note("terms " + v(d));
    }
    void managerScanRequestDidLocateUpdate(QWZManager&, const QWZDescriptorRef& d, const KQErrorRef& error) override {
        note("scan " + v(d) + " " + e(error));
    }
    void managerDidChangeProgressOnDownload(QWZManager&, const QWZDownloadRef& w) override { note("progress " + v(w)); }
    void managerDidFailDownload(QWZManager&, const QWZDownloadRef& w, const KQErrorRef& error) override {
        note("downloadFailed " + v(w) + " " + e(error));
    }
    void managerDidFinishDownload(QWZManager&, const QWZDownloadRef& w, bool proceed, bool waiting) override {
        note("downloaded " + v(w) + " " + std::to_string(proceed) + std::to_string(waiting));
    }
    void managerWillProceedWithInstallation(QWZManager&, const QWZDescriptorRef& d) override { note("willInstall " + v(d)); }
    void managerInstallationOfUpdateCanProceed(QWZManager&, const QWZDescriptorRef& d, bool canProceed) override {
        note("canProceed " + v(d) + " " + std::to_string(canProceed));
    }
    void managerDidFailInstallation(QWZManager&, const QWZDescriptorRef& d, const KQErrorRef& error) override {
        note("installFailed " + v(d) + " " + e(error));
    }
    void managerDidFinishInstallation(QWZManager&, const QWZDescriptorRef& d) override { note("installed " + v(d)); }
};

class QWZManagerTests : public QWZRelayTest {
protected:
    void SetUp() override {
        QWZRelayTest::SetUp();
        KQQIPCTesting::setCurrentProcessIdentity(
            KQPeerIdentity::withBundleIdentifier("com.orvane.Zizazi", {{QWZClientEntitlement, true}}));
        recorder = std::make_shared<Recorder>();
        manager = QWZManager::initWithDelegate(recorder);
        recorder->kitQueue = manager->queue();
        runUntilIdle();
    }
    void TearDown() override {
        manager.reset();
        runUntilIdle();
        KQQIPCTesting::resetCurrentProcessIdentity();
        QWZRelayTest::TearDown();
    }
    static KQValue archived(const std::shared_ptr<KQObject>& object) { return QWZArchivedDataForObject(KQValue(object)); }
    static KQValue error(int64_t code) {
        return QWZArchivedDataForObject(KQValue(QWZCreateError(QWZErrorDomain, code, nullptr)));
    }
    // Documented already, so the relay fetches nothing for it.
    static std::shared_ptr<QWZDescriptor> documented(const std::string& version) {
        auto d = descriptor(version);
        d->setDocumentation(QWZDocumentation::initWithDocumentationBundleURL(KQURL::URLWithString("file:///doc")));
        return d;
    }
    static std::shared_ptr<QWZDownload> download(bool done) {
        auto progress = QWZProgress::init();
        progress->setPortionComplete(done ? 1 : 0.5f);
        progress->setIsDone(done);
        return QWZDownload::downloadWithDescriptorAndProgress(documented("6.0"), progress);
    }

    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<QWZManager> manager;
};

TEST_F(QWZManagerTests, RequestsReachTheWatchAndItsAnswersComeBack) {
    peer->onData([](QLXScriptedPeer& p, const QLXPeerMessage& m) {
        const auto message = decode(m);
        const auto type = message.get(QWZMessageTypeKey).stringValue();
        if (type == QWZMessageTypeQueryManagerState)
            p.replyData(m, encode({{QWZManagerStateKey, int64_t{3}}, {QWZDescriptorKey, archived(documented("6.0"))}}));
        if (type == QWZMessageTypeSetUserInstallRequestType)
            p.replyData(m, encode(message.get(QWZUserInstallRequestTypeKey).intValue() == 0
                                      ? KQDictionary{}
                                      : KQDictionary{{QWZErrorKey, error(QWZErrorInstallationDenied)}}));
    });
    auto update = descriptor("6.0");
    manager->scanForUpdates();
    manager->startDownload(update);
    manager->installUpdate(update);
    manager->userDidAcceptTermsAndConditionsForUpdate(update);
    runUntilIdle();
    EXPECT_EQ(watchReceived(), (std::vector<std::string>{"AddClient", "ScanForUpdates", "StartDownload", "InstallUpdate",
                                                         "UserDidAcceptTermsAndConditions"}));
    const auto install = decode(peer->received()[3]);
    auto sent = QWZUnarchivedObjectForKey<QWZDescriptor>(install, QWZDescriptorKey);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->productBuildVersion(), "21A6.0");

    int64_t state = -1;
    std::string version;
    manager->managerState([&](int64_t s, const QWZDescriptorRef& d, const KQErrorRef& e) {
        EXPECT_TRUE(manager->queue()->isCurrent());
        EXPECT_FALSE(e);
        state = s;
        version = d ? d->productVersion().value_or("?") : "nil";
    });
    std::vector<std::string> outcomes;
    for (int64_t type : {int64_t{0}, int64_t{2}})
        manager->setUserInstallRequestTypeForUpdate(update, type, [&](const KQErrorRef& e) {
            outcomes.push_back(e ? std::to_string(e->code()) : "ok");
        });
    runUntilIdle();
    EXPECT_EQ(state, 3);
    EXPECT_EQ(version, "6.0");
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "18"}));
}

TEST_F(QWZManagerTests, RelayEventsBecomeTheTenCallbacksOnTheKitQueue) {
    const auto d = archived(documented("6.0"));
    const struct {
        KQDictionary message;
        std::string call;
    } cases[] = {
        {{{QWZMessageTypeKey, QWZMessageTypeScanResult}, {QWZDescriptorKey, d}}, "scan 6.0 nil"},
        {{{QWZMessageTypeKey, QWZMessageTypeScanResult}, {QWZErrorKey, error(QWZErrorNoUpdateFound)}}, "scan nil 4"},
        {{{QWZMessageTypeKey, QWZMessageTypeDownloadProgress}, {QWZDownloadKey, archived(download(false))}}, "progress 6.0"},
        {{{QWZMessageTypeKey, QWZMessageTypeDownloadProgress},
          {QWZDownloadKey, archived(download(true))},
          {QWZWillProceedWithInstallationKey, int64_t{1}}},
         "downloaded 6.0 10"},
        {{{QWZMessageTypeKey, QWZMessageTypeDownloadProgress},
          {QWZDownloadKey, archived(download(true))},
          {QWZWaitingForAdmissionControlKey, int64_t{1}}},
         "downloaded 6.0 01"},
        {{{QWZMessageTypeKey, QWZMessageTypeDownloadProgress},
          {QWZDownloadKey, archived(download(true))},
          {QWZErrorKey, error(QWZErrorNetworkUnavailable)}},
         "downloadFailed 6.0 3"},
        {{{QWZMessageTypeKey, QWZMessageTypeInstallationWillProceed}, {QWZDescriptorKey, d}}, "willInstall 6.0"},
        {{{QWZMessageTypeKey, QWZMessageTypeInstallationCanProceed},
          {QWZDescriptorKey, d},
          {QWZCanProceedWithInstallationKey, int64_t{1}}},
         "canProceed 6.0 1"},
        {{{QWZMessageTypeKey, QWZMessageTypeInstallationCanProceed}, {QWZDescriptorKey, d}}, "canProceed 6.0 0"},
        {{{QWZMessageTypeKey, QWZMessageTypeInstallResult}, {QWZDescriptorKey, d}}, "installed 6.0"},
        {{{QWZMessageTypeKey, QWZMessageTypeInstallResult}, {QWZDescriptorKey, d}, {QWZErrorKey, error(18)}},
         "installFailed 6.0 18"},
        {{{QWZMessageTypeKey, QWZMessageTypeUserInstallRequestTypeChanged}, {QWZDescriptorKey, d}}, "requestType 6.0"},
        {{{QWZMessageTypeKey, QWZMessageTypeUserDidAcceptTermsAndConditionsChanged}, {QWZDescriptorKey, d}},
         "terms 6.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        recorder->calls.clear();
        watchSends(c.message);
        EXPECT_EQ(recorder->calls, std::vector<std::string>{c.call});
    }
    EXPECT_FALSE(recorder->offKitQueue);

    // A dropped delegate hears nothing; a new one does.
    manager->setDelegate({});
    recorder->calls.clear();
    watchSends(cases[0].message);
    EXPECT_TRUE(recorder->calls.empty());
    manager->setDelegate(recorder);
    watchSends(cases[0].message);
    EXPECT_EQ(recorder->calls.size(), 1u);
}

TEST_F(QWZManagerTests, ARelayThatWentAwayIsJoinedAgainAndAStateQueryItNeverAnsweredFails) {
    peer->setSilent(true);
    KQErrorRef failure;
    bool answered = false;
    manager->managerState([&](int64_t, const QWZDescriptorRef&, const KQErrorRef& e) {
        answered = true;
        failure = e;
    });
    runUntilIdle();
    EXPECT_FALSE(answered && !failure);
    peer->setSilent(false);
    KQQIPCTesting::interruptService(QWZServiceName);
    runUntilIdle();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(failure);
    // Registered again: the watch hears a second AddClient and the client hears broadcasts.
    const auto received = watchReceived();
    EXPECT_EQ(std::count(received.begin(), received.end(), "AddClient"), 2);
    recorder->calls.clear();
    watchSends({{QWZMessageTypeKey, QWZMessageTypeScanResult}});
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"scan nil nil"});
}

}  // namespace
