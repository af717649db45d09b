#include <sys/stat.h>

#include "pass-agent/remoteadmin/tests/RemoteAdminTestFixture.h"
#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/passes/QKPeerPaymentWebService.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/plist/KQJSON.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJDomainAccessor.h"

namespace {

using namespace remoteadmin_test;

const KQDate kRegistered = KQDate(700000000);

// Posts of the three web-service notifications, in order.
class Posts {
public:
    Posts() {
        for (const char* name : {QAFSharedPaymentWebServiceChangedKelpraNotification,
                                 QAFSharedPeerPaymentWebServiceChangedKelpraNotification,
                                 QAFPeerPaymentAccountChangedKelpraNotification})
            tokens_.push_back(KQKelpra::registerDispatch(name, KQQueue::main(), [this, n = std::string(name)](int) {
                names.push_back(n);
            }));
    }
    ~Posts() {
        for (int t : tokens_) KQKelpra::cancel(t);
    }
    std::vector<std::string> names;

private:
    std::vector<int> tokens_;
};

class WebServiceTest : public RemoteAdminTest {
protected:
    std::vector<std::string> serviceCalls() const { return agent->webService()->journal(); }
    static KQDictionary registeredContext(KQDictionary extra = {}) {
        extra.set(QKPaymentWebServiceContextRegistrationDateKey, kRegistered);
        return extra;
    }
    static KQDictionary storedContext() { return QKPaymentWebServiceContextWithArchive(QAFPaymentWebServiceContextPath()); }
    static mode_t mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
    static bool exists(const std::string& path) { return KQFileManager::defaultManager()->fileExistsAtPath(path); }
    // A payment pass read from a bundle of its own, as downloads hand them over.
    std::shared_ptr<QKPaymentPass> bundledPass(const std::string& id, bool assetsDownloaded = true) {
        auto pass = QKPaymentPass::init();
        pass->uniqueID = id;
        const std::string folder = root() + "/downloads/" + id;
        KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
        auto accessor = QKFileDataAccessor::initWithFileURL(KQURL::fileURLWithPath(*QKPassWriteBundle(*pass, folder)));
        accessor->setRemoteAssetsDownloaded(assetsDownloaded);
        pass->setDataAccessor(accessor);
        return pass;
    }
};

// MARK: - Registration and contexts

TEST_F(WebServiceTest, APushTokenIsStoredAtOnceUnregisteredAndAfterReregisteringRegisteredNeverLogged) {
    const std::string token = "tok-5ecret-A";
    // Nil and unchanged tokens do nothing.
    agent->handlePushToken("");
    agent->webService()->setContext(KQDictionary{{QKPaymentWebServiceContextPushTokenKey, token}});
    agent->handlePushToken(token);
    runUntilIdle();
    EXPECT_TRUE(serviceCalls().empty());
    EXPECT_FALSE(exists(QAFPaymentWebServiceContextPath()));

    // Unregistered: saved at once, nobody contacted.
    agent->handlePushToken(token + "2");
    EXPECT_EQ(storedContext()[QKPaymentWebServiceContextPushTokenKey], KQValue(token + "2"));
    EXPECT_TRUE(serviceCalls().empty());

    // Registered: saved only once the server answered, also after a failure.
    QKPaymentWebService::_setResult("register", {0, KQError::make("Server", 500)});
    agent->webService()->setContext(registeredContext());
    agent->handlePushToken(token + "3");
    EXPECT_EQ(storedContext()[QKPaymentWebServiceContextPushTokenKey], KQValue(token + "2"));
    runUntilIdle();
    EXPECT_EQ(serviceCalls(), std::vector<std::string>{"register"});
    EXPECT_EQ(storedContext()[QKPaymentWebServiceContextPushTokenKey], KQValue(token + "3"));
    for (const auto& line : log().texts()) EXPECT_EQ(line.find("5ecret"), std::string::npos) << line;
    EXPECT_TRUE(log().contains("Notice: Saving web service context {"));
}

TEST_F(WebServiceTest, TheWebServiceFilesAreOwnerOnlyAndTheConstructionReadsTheContextBack) {
    agent->handleUpdatedSharedPaymentWebServiceContext(registeredContext({{QKPaymentWebServiceContextPushTokenKey, "t"}}));
    agent->handleUpdatedPeerPaymentWebServiceContextAccount(KQDictionary{{"registrationDate", kRegistered}},
                                                            KQDictionary{{"accountIdentifier", "acct-1"}});
    agent->_savePaymentWebServiceBackgroundContext();
    for (const auto& path : {QAFPaymentWebServiceContextPath(), QAFPaymentWebServiceBackgroundContextPath(),
                             QAFPeerPaymentWebServiceContextPath(), QAFPeerPaymentAccountPath()}) {
        EXPECT_EQ(mode(path), 0600u) << path;
        EXPECT_EQ(mode(path.substr(0, path.rfind('/'))), 0700u) << path;
    }
    EXPECT_EQ(QKPeerPaymentWebServiceContextWithArchive(QAFPeerPaymentWebServiceContextPath())["registrationDate"],
              KQValue(kRegistered));
    auto second = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(database);
    EXPECT_FALSE(second->webService()->needsRegistration());
    EXPECT_EQ(second->webService()->context()[QKPaymentWebServiceContextPushTokenKey], KQValue("t"));
}

TEST_F(WebServiceTest, AWatchContextIsAdoptedUnlessThePhoneIsRegisteredAndTheWatchIsNot) {
    struct Case {
        const char* name;
        KQDictionary current;
        KQDictionary incoming;
        bool adopted;
    };
    const std::vector<Case> cases = {
        {"both unregistered", {}, KQDictionary{{"primaryRegion", "A"}}, true},
        {"watch registered", registeredContext(), registeredContext({{"primaryRegion", "B"}}), true},
        {"phone registered only", registeredContext(), KQDictionary{{"primaryRegion", "C"}}, false},
    };
    for (const auto& c : cases) {
        Posts posts;
        agent->webService()->setContext(c.current);
        agent->handlePaymentWebServiceContextFromWatch(c.incoming);
        runUntilIdle();
        EXPECT_EQ(agent->webService()->context() == c.incoming, c.adopted) << c.name;
        EXPECT_EQ(posts.names.size(), c.adopted ? 1u : 0u) << c.name;
        if (c.adopted) { EXPECT_EQ(storedContext(), c.incoming) << c.name; }
    }
    EXPECT_EQ(log().count("Notice: Ignoring web service from watch because we are already registered and it is not"), 1u);

    // A client's context is adopted silently; an empty one is ignored.
    Posts posts;
    agent->handleUpdatedSharedPaymentWebServiceContext(KQDictionary{{"primaryRegion", "D"}});
    agent->handleUpdatedSharedPaymentWebServiceContext({});
    runUntilIdle();
    EXPECT_EQ(agent->sharedPaymentWebServiceContext(), (KQDictionary{{"primaryRegion", "D"}}));
    EXPECT_EQ(storedContext(), (KQDictionary{{"primaryRegion", "D"}}));
    EXPECT_TRUE(posts.names.empty());
}

TEST_F(WebServiceTest, APreconditionNamingEveryPassRemovesThemAndUnregistersNamingSomeDoesNothing) {
    ASSERT_TRUE(savePaymentPass("P1"));
    ASSERT_TRUE(savePaymentPass("P2"));
    agent->webService()->setContext(registeredContext());
    agent->handlePreconditionNotMetWithUniqueIDsPreconditionDescriptionShouldUnregister({"P1"}, "no PIN", true);
    runUntilIdle();
    EXPECT_EQ(database->uniqueIDs().size(), 2u);
    EXPECT_TRUE(serviceCalls().empty());

    agent->handlePreconditionNotMetWithUniqueIDsPreconditionDescriptionShouldUnregister({"P1", "P2", "P3"}, "no PIN", false);
    runUntilIdle();
    EXPECT_TRUE(database->uniqueIDs().empty());
    EXPECT_TRUE(serviceCalls().empty());

    ASSERT_TRUE(savePaymentPass("P4"));
    auto old = agent->webService();
    agent->handlePreconditionNotMetWithUniqueIDsPreconditionDescriptionShouldUnregister({"P4"}, "no PIN", true);
    runUntilIdle();
    EXPECT_TRUE(database->uniqueIDs().empty());
    EXPECT_NE(agent->webService(), old);
    const auto calls = old->journal();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "diagnosticSession Precondition not met: no PIN"), calls.end());
}

TEST_F(WebServiceTest, UnregisteringReplacesTheServiceDeletesBothFilesAndCompletesAfterTheServerWhenRegistered) {
    KQDeviceTesting::setAnswer(KQDeviceAnswerSerialNumber, "SN-0042");
    for (bool registered : {true, false}) {
        Posts posts;
        auto global = QEJDomainAccessor::initWithDomain(QEJGlobalDomain);
        global->setBoolForKey(true, QKUserHasDisabledPeerPaymentKey);
        agent->webService()->setContext(registered ? registeredContext() : KQDictionary{});
        agent->_savePaymentWebServiceContext();
        agent->_savePaymentWebServiceBackgroundContext();
        auto old = agent->webService();
        bool completed = false;
        agent->handlePendingUnpairingWithCompletion([&] { completed = true; });
        // The new service stands at once; the server has not answered yet.
        EXPECT_NE(agent->webService(), old);
        EXPECT_TRUE(agent->webService()->context().empty());
        EXPECT_FALSE(exists(QAFPaymentWebServiceContextPath()));
        EXPECT_FALSE(exists(QAFPaymentWebServiceBackgroundContextPath()));
        EXPECT_EQ(completed, !registered) << registered;
        runUntilIdle();
        EXPECT_TRUE(completed);
        EXPECT_TRUE(old->isInvalidated());
        EXPECT_EQ(posts.names, std::vector<std::string>{QAFSharedPaymentWebServiceChangedKelpraNotification});
        global->synchronize();
        EXPECT_FALSE(global->boolForKey(QKUserHasDisabledPeerPaymentKey));
        const auto calls = old->journal();
        const bool contacted = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
                                   return c.rfind("unregister ", 0) == 0;
                               }) != calls.end();
        EXPECT_EQ(contacted, registered);
        EXPECT_EQ(agent->webService()->journal(), std::vector<std::string>{"configure"});
        // The serial number travels to the server but never into the log.
        for (const auto& line : log().texts()) EXPECT_EQ(line.find("SN-0042"), std::string::npos) << line;
    }
    EXPECT_EQ(log().count("Notice: Unregister of web service not needed."), 1u);
}

TEST_F(WebServiceTest, ACloudSignOutRemovesEveryPassAndCompletesAfterTheUnregistration) {
    ASSERT_TRUE(savePaymentPass("P1"));
    bool completed = false;
    agent->handlePendingNimbrelSignoutWithCompletion([&] { completed = true; });
    runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(database->uniqueIDs().empty());
    EXPECT_EQ(targetCalls().front(), "handleCompanionNimbrelSignout");
}

TEST_F(WebServiceTest, DeprovisioningDropsTheVerificationRecordAtOnceWhateverTheServerSays) {
    QKPaymentWebService::_setResult("deprovision", {0, KQError::make("Server", 1)});
    agent->webService()->setContext(KQDictionary{{QKPaymentWebServiceContextVerificationRecordsKey,
                                                  KQDictionary{{"P1", KQDictionary{{"code", "123456"}}},
                                                               {"P2", KQDictionary{{"code", "654321"}}}}}});
    auto pass = QKPaymentPass::init();
    pass->uniqueID = "P1";
    agent->deprovisionPass(pass);
    const KQDictionary records = storedContext()[QKPaymentWebServiceContextVerificationRecordsKey].dictionaryValue();
    EXPECT_EQ(records.count(), 1u);
    EXPECT_TRUE(records.contains("P2"));
    runUntilIdle();
    EXPECT_EQ(serviceCalls(), std::vector<std::string>{"deprovision P1"});
    EXPECT_TRUE(log().contains("Notice: unique ID P1 result 0 error "));
    for (const auto& line : log().texts()) EXPECT_EQ(line.find("654321"), std::string::npos) << line;
}

TEST_F(WebServiceTest, ThePeerPaymentContextAndAccountAreStoredThenAnnouncedInOrder) {
    Posts posts;
    const KQDictionary account{{"accountIdentifier", "acct-secret-1"}};
    agent->handleUpdatedPeerPaymentWebServiceContextAccount(KQDictionary{{"registrationDate", kRegistered}}, account);
    runUntilIdle();
    EXPECT_EQ(posts.names, (std::vector<std::string>{QAFSharedPeerPaymentWebServiceChangedKelpraNotification,
                                                     QAFPeerPaymentAccountChangedKelpraNotification}));
    auto data = KQFileManager::defaultManager()->contentsAtPath(QAFPeerPaymentAccountPath());
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, *QAFSecureArchiveObject(account));
}

// MARK: - Background downloads

TEST_F(WebServiceTest, EveryDownloadRunsInsideASessionStartWithTheBackgroundContext) {
    QKPaymentWebServiceContextArchiveAtPath(KQDictionary{{"session", "bg-1"}}, QAFPaymentWebServiceBackgroundContextPath());
    auto deletions = QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore();
    deletions->noteDeletionSentForUniqueIDMessageID("P9", "M1");
    bool redownloaded = false;
    agent->handleDownloadAllPaymentPasses();
    runUntilIdle();
    agent->handleUpdatePaymentPassWithTypeIdentifier("pass.type.a");
    runUntilIdle();
    agent->redownloadAllPaymentPassesWithCompletion([&] { redownloaded = true; });
    EXPECT_FALSE(deletions->isDeletionPendingForUniqueID("P9"));
    runUntilIdle();
    EXPECT_TRUE(redownloaded);
    const std::string start = std::string("startBackgroundURLSession ") + QAFBackgroundSessionIdentifier;
    EXPECT_EQ(serviceCalls(), (std::vector<std::string>{start, "backgroundDownloadPasses NO", start,
                                                        "backgroundDownloadPasses YES", start, "backgroundDownloadPasses NO"}));
    EXPECT_EQ(agent->webService()->backgroundContext(), (KQDictionary{{"session", "bg-1"}}));
    EXPECT_EQ(agent->webService()->backgroundDelegate().get(),
              static_cast<QKPaymentWebServiceBackgroundDelegate*>(agent.get()));
    EXPECT_TRUE(log().contains("Notice: Update pass with type identifier pass.type.a"));
}

TEST_F(WebServiceTest, ALaunchForTheBackgroundSessionStartsItWithoutDownloading) {
    KQLaunchTesting::deliverEvent(QKBackgroundURLSessionLaunchStream, KQDictionary{{"session", QAFBackgroundSessionIdentifier}});
    runUntilIdle();
    EXPECT_EQ(serviceCalls(), std::vector<std::string>{std::string("startBackgroundURLSession ") + QAFBackgroundSessionIdentifier});
    EXPECT_FALSE(log().contains("Notice: Setting up background web service"));
}

TEST_F(WebServiceTest, TheBackgroundSessionDownloadsThePassesAndTheirAssetsIntoTheWatchsDatabase) {
    agent->webService()->setContext(KQDictionary{{QKPaymentWebServiceContextDeviceIdentifierKey, "dev 1"},
                                                 {QKPaymentWebServiceContextServiceURLKey, "http://payments.test"}});
    auto pass = QKPaymentPass::init();
    pass->uniqueID = "W1";
    pass->passTypeIdentifier = "pass.w";
    pass->serialNumber = "s/1";
    const KQData archive = pass->archiveData();
    KQURLSessionTesting::addHandler("GET", "http://payments.test/devices/dev%201/passes", [](const KQURLTestRequest&) {
        KQURLTestReply reply;
        reply.body = *KQJSON::dataWithValue(KQDictionary{
            {"passes", KQArray{KQDictionary{{"passTypeIdentifier", "pass.w"}, {"serialNumber", "s/1"}}}},
            {"serialNumbers", KQArray{"s/1"}}, {"region", "US"}, {"lastUpdatedTag", "tag-7"}});
        return reply;
    });
    KQURLSessionTesting::addHandler("GET", "http://payments.test/passes/pass.w/s%2F1", [archive](const KQURLTestRequest&) {
        KQURLTestReply reply;
        reply.body = archive;
        return reply;
    });
    KQURLSessionTesting::addHandler("GET", "http://payments.test/passes/pass.w/s%2F1/assets", [](const KQURLTestRequest&) {
        KQURLTestReply reply;
        reply.body = *KQPlist::dataFromValue(KQDictionary{{"logo-watch.png", KQData{1, 2, 3}}, {"../escape.png", KQData{4}}},
                                             KQPlistFormat::Binary);
        return reply;
    });
    agent->handleDownloadAllPaymentPasses();
    runUntilIdle();
    auto stored = database->paymentPassWithUniqueID("W1");
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->dataAccessor());
    EXPECT_EQ(stored->dataAccessor()->dataForFileNamed("logo-watch.png"), (KQData{1, 2, 3}));
    EXPECT_TRUE(log().contains("Error: Payment web service: dropping a remote asset with a bad name"));
    EXPECT_FALSE(exists(root() + "/tmp/escape.png"));
    EXPECT_EQ(QKPaymentWebServiceContextWithArchive(QAFPaymentWebServiceBackgroundContextPath())["lastUpdatedTag"],
              KQValue("tag-7"));

    // An update asks only for what changed since the stored tag.
    agent->handleUpdatePaymentPassWithTypeIdentifier("pass.w");
    runUntilIdle();
    std::vector<std::string> lists;
    for (const auto& r : KQURLSessionTesting::requests())
        if (r.request.URL.find("/devices/") != std::string::npos) lists.push_back(r.request.URL);
    EXPECT_EQ(lists, (std::vector<std::string>{"http://payments.test/devices/dev%201/passes",
                                               "http://payments.test/devices/dev%201/passes?passesUpdatedSince=tag-7"}));
}

TEST_F(WebServiceTest, ADownloadedPassFetchesItsAssetsInBothSizesUnlessItsDeletionIsStillPending) {
    auto deletions = QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore();
    ASSERT_TRUE(savePaymentPass("P1"));
    deletions->noteDeletionSentForUniqueIDMessageID("P1", "M1");
    deletions->noteDeletionSentForUniqueIDMessageID("P2", "M2");
    auto make = [](const std::string& id) {
        auto pass = QKPaymentPass::init();
        pass->uniqueID = id;
        return pass;
    };
    auto service = agent->webService();
    // P2 is pending deletion and gone from the database; P1 is pending but still held.
    agent->paymentWebServiceDidDownloadPass(service, make("P2"));
    agent->handleTrovikAddedPaymentPass(make("P1"));
    runUntilIdle();
    EXPECT_TRUE(log().contains("Warning: Pass with unique ID P2 is still pending deletion; not re-downloading"));
    const KQDictionary sizes{{"", QKScreenScale()}, {QAFWatchSpecificAssetSuffix, QAFTrovikScreenScale()}};
    EXPECT_EQ(QAFRemoteAdminConnectionServiceAgent::remoteAssetSizes(), sizes);
    EXPECT_EQ(sizes.count(), 2u);
    EXPECT_EQ(serviceCalls(), (std::vector<std::string>{std::string("startBackgroundURLSession ") + QAFBackgroundSessionIdentifier,
                                                        "backgroundDownloadRemotePassAssets P1 " + KQValue(sizes).description()}));

    // Arrived assets save the pass and then complete.
    bool completed = false;
    agent->paymentWebServiceDidDownloadPassRemoteAssetsCompletion(service, bundledPass("P5"), [&] { completed = true; });
    runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_TRUE(database->paymentPassWithUniqueID("P5"));
}

TEST_F(WebServiceTest, ThePassesTheServerDoesNotListAreDownloadedAgainInWalkOrder) {
    auto db = QAFTrovikDatabase::sharedDatabase();
    auto add = [&](const std::string& id, int64_t type, const std::string& serial) {
        auto pass = type == 1 ? std::shared_ptr<QKPass>(QKPaymentPass::init()) : QKPass::init();
        pass->uniqueID = id;
        pass->passType = type;
        pass->passTypeIdentifier = "pass.t";
        pass->serialNumber = serial;
        ASSERT_TRUE(db->savePassIsLocalPass(pass, false));
    };
    add("A", 1, "s-a");
    add("B", 1, "s-b");
    add("C", 0, "s-c");
    add("D", 1, "s-d");
    QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore()->noteDeletionSentForUniqueIDMessageID("D", "M");
    auto service = agent->webService();
    agent->paymentWebServiceDidDownloadSerialNumbersForInstalledPassesInRegion(service, {"s-a", "s-b"}, "US");
    runUntilIdle();
    EXPECT_TRUE(serviceCalls().empty());

    agent->paymentWebServiceDidDownloadSerialNumbersForInstalledPassesInRegion(service, {}, "US");
    runUntilIdle();
    EXPECT_EQ(serviceCalls(), (std::vector<std::string>{std::string("startBackgroundURLSession ") + QAFBackgroundSessionIdentifier,
                                                        "backgroundDownload pass.t:s-a", "backgroundDownload pass.t:s-b"}));
    EXPECT_TRUE(log().contains("Notice: pass.t:s-a not found in list of passes server expects to be on device. Redownloading…"));
}

TEST_F(WebServiceTest, AnInvalidSessionOfAReplacedServiceRestartsTheCurrentOne) {
    auto old = agent->webService();
    agent->paymentWebServiceBackgroundSessionDidBecomeInvalid(old);
    runUntilIdle();
    EXPECT_TRUE(serviceCalls().empty());
    // Unregistering invalidates the old session, which reports it.
    agent->handleDownloadAllPaymentPasses();
    runUntilIdle();
    agent->handlePendingUnpairingWithCompletion(nullptr);
    runUntilIdle();
    const auto calls = agent->webService()->journal();
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        std::string("startBackgroundURLSession ") + QAFBackgroundSessionIdentifier),
              calls.end());
}

TEST_F(WebServiceTest, ACheckerDownloadSavesThePassOnlyWhenItsAssetsFinished) {
    // From the checker's own queue, and from the main queue, which must not wait for itself.
    for (auto caller : {KQQueue::serial("checker"), KQQueue::main()})
        for (bool finished : {false, true}) {
            SCOPED_TRACE(caller->label());
            auto pass = bundledPass(caller->label() + (finished ? "-F1" : "-F0"), finished);
            caller->async([&, pass] { agent->didDownloadPaymentPass(pass); });
            runUntilIdle();
            EXPECT_EQ(pass->preferredImageScale(), QAFTrovikScreenScale());
            EXPECT_EQ(pass->preferredImageSuffix(), QAFWatchSpecificAssetSuffix);
            EXPECT_EQ(bool(database->paymentPassWithUniqueID(pass->uniqueID)), finished);
        }
    EXPECT_TRUE(log().contains("Notice: Pass accessor download remote assets: finished 0 progress "));
}

// MARK: - Re-registration

std::optional<QAFRemoteAdminTask> task(const std::string& identifier) {
    return QAFRemoteAdminTaskFacility::shared()->copyTask(QAFRemoteAdminTaskClientName, identifier);
}

TEST_F(WebServiceTest, TheBrennockReregistrationRunsOnceForARegisteredWatch) {
    // The fixture's agent had no registration: marked done without the server.
    EXPECT_TRUE(agent->domainAccessor()->boolForKey(QAFPerformedBrennockRegistrationIfNeededKey));
    EXPECT_TRUE(serviceCalls().empty());
    EXPECT_FALSE(task(QAFBrennockReregisterTaskIdentifier));

    // Done: a leftover task goes, nothing is scheduled.
    QAFRemoteAdminTaskFacility::shared()->addTask(QAFRemoteAdminTaskClientName, QAFBrennockReregisterTaskIdentifier, {});
    QKPaymentWebServiceContextArchiveAtPath(registeredContext(), QAFPaymentWebServiceContextPath());
    auto second = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(database);
    runUntilIdle();
    EXPECT_FALSE(task(QAFBrennockReregisterTaskIdentifier));

    // Pending with a registered watch: scheduled now on the charger; result 2 retries a day later, 1 completes.
    agent->domainAccessor()->setBoolForKey(false, QAFPerformedBrennockRegistrationIfNeededKey);
    const KQDate start = KQDate::now();
    auto third = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(database);
    runUntilIdle();
    ASSERT_TRUE(task(QAFBrennockReregisterTaskIdentifier));
    EXPECT_DOUBLE_EQ(task(QAFBrennockReregisterTaskIdentifier)->startDate.timeIntervalSinceDate(start), 0);
    EXPECT_EQ(task(QAFBrennockReregisterTaskIdentifier)->requiredPluggedInSeconds, 5);
    second.reset();
    agent.reset();
    QKPaymentWebService::_setResult("register", {2, nullptr});
    ASSERT_TRUE(QAFRemoteAdminTaskFacility::shared()->deliver(QAFRemoteAdminTaskClientName, QAFBrennockReregisterTaskIdentifier));
    runUntilIdle();
    EXPECT_EQ(third->webService()->journal(), std::vector<std::string>{"register"});
    ASSERT_TRUE(task(QAFBrennockReregisterTaskIdentifier));
    EXPECT_DOUBLE_EQ(task(QAFBrennockReregisterTaskIdentifier)->startDate.timeIntervalSinceDate(start), 86400);
    EXPECT_FALSE(third->domainAccessor()->boolForKey(QAFPerformedBrennockRegistrationIfNeededKey));
    QKPaymentWebService::_setResult("register", {1, nullptr});
    ASSERT_TRUE(QAFRemoteAdminTaskFacility::shared()->deliver(QAFRemoteAdminTaskClientName, QAFBrennockReregisterTaskIdentifier));
    runUntilIdle();
    EXPECT_TRUE(third->domainAccessor()->boolForKey(QAFPerformedBrennockRegistrationIfNeededKey));
    EXPECT_FALSE(task(QAFBrennockReregisterTaskIdentifier));
    EXPECT_TRUE(log().contains("Notice: Brennock reregister complete. Result 1, error (null)"));
}

TEST_F(WebServiceTest, AMigrationTaskWithinADayIsKeptOthersAreReplacedByOneDueNow) {
    struct Case {
        const char* name;
        std::optional<double> due;  // seconds from now; none: no task
        bool kept;
    };
    const std::vector<Case> cases = {
        {"12 hours", 43200, true}, {"2 days", 172800, false}, {"past", -60, false}, {"none", std::nullopt, false}};
    QAFSetCompanionMigrationNeeded(true);
    for (const auto& c : cases) {
        auto facility = QAFRemoteAdminTaskFacility::shared();
        facility->removeTask(QAFRemoteAdminTaskClientName, QAFMigrationReregisterTaskIdentifier);
        const KQDate now = KQDate::now();
        if (c.due) {
            QAFRemoteAdminTask t;
            t.startDate = now.dateByAddingTimeInterval(*c.due);
            facility->addTask(QAFRemoteAdminTaskClientName, QAFMigrationReregisterTaskIdentifier, t);
        }
        auto other = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(database);
        runUntilIdle();
        ASSERT_TRUE(task(QAFMigrationReregisterTaskIdentifier)) << c.name;
        EXPECT_DOUBLE_EQ(task(QAFMigrationReregisterTaskIdentifier)->startDate.timeIntervalSinceDate(now),
                         c.kept ? *c.due : 0)
            << c.name;
    }
    // Not needed: a leftover task goes.
    QAFSetCompanionMigrationNeeded(false);
    auto other = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(database);
    EXPECT_FALSE(task(QAFMigrationReregisterTaskIdentifier));
}

TEST_F(WebServiceTest, AMigrationStoresWhatCameAndDownloadsAllOnSuccessAndRetriesADayLaterOnFailure) {
    const KQDate start = KQDate::now();
    agent->targetDevice()->_setAnswer(
        "handleCompanionMigration",
        {false, KQError::make("Watch", 2), KQDictionary{{"context", registeredContext({{"primaryRegion", "F"}})}}});
    agent->handleCompanionMigration();
    runUntilIdle();
    EXPECT_TRUE(QAFIsCompanionMigrationNeeded());
    ASSERT_TRUE(QAFRemoteAdminTaskFacility::shared()->deliver(QAFRemoteAdminTaskClientName, QAFMigrationReregisterTaskIdentifier));
    runUntilIdle();
    EXPECT_TRUE(QAFIsCompanionMigrationNeeded());
    ASSERT_TRUE(task(QAFMigrationReregisterTaskIdentifier));
    EXPECT_DOUBLE_EQ(task(QAFMigrationReregisterTaskIdentifier)->startDate.timeIntervalSinceDate(start), 86400);
    EXPECT_EQ(storedContext()["primaryRegion"], KQValue("F"));

    Posts posts;
    agent->targetDevice()->_setAnswer(
        "handleCompanionMigration",
        {true, nullptr, KQDictionary{{"context", registeredContext({{"primaryRegion", "S"}})},
                                     {"peerPaymentContext", KQDictionary{{"registrationDate", kRegistered}}}}});
    ASSERT_TRUE(QAFRemoteAdminTaskFacility::shared()->deliver(QAFRemoteAdminTaskClientName, QAFMigrationReregisterTaskIdentifier));
    runUntilIdle();
    EXPECT_FALSE(QAFIsCompanionMigrationNeeded());
    EXPECT_EQ(storedContext()["primaryRegion"], KQValue("S"));
    EXPECT_TRUE(exists(QAFPeerPaymentWebServiceContextPath()));
    EXPECT_FALSE(exists(QAFPeerPaymentAccountPath()));
    EXPECT_EQ(posts.names, (std::vector<std::string>{QAFSharedPaymentWebServiceChangedKelpraNotification,
                                                     QAFSharedPeerPaymentWebServiceChangedKelpraNotification,
                                                     QAFPeerPaymentAccountChangedKelpraNotification}));
    const auto calls = serviceCalls();
    EXPECT_EQ(calls.back(), "backgroundDownloadPasses NO");
}

}  // namespace
