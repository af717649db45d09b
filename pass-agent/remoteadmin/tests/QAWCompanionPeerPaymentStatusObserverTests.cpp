#include "pass-agent/remoteadmin/QAWCompanionPeerPaymentStatusObserver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pass-agent/remoteadmin/QAFRemoteAdminConnectionServiceAgent.h"
#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPaymentWebService.h"
#include "platform/kits/passes/QKPeerPaymentWebService.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

class PeerPaymentObserverTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        KQLocale::setCurrentLocaleIdentifier("en_US");
        agent = QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(
            QAWCompanionPaymentPassDatabase::init());
        observer = QAWCompanionPeerPaymentStatusObserver::initWithRemoteAdminConnectionServiceAgent(agent);
    }
    void TearDown() override {
        QKPeerPaymentWebService::_setSharedService(nullptr);
        observer.reset();
        agent.reset();
        VXPairedWatchTest::TearDown();
    }
    static KQDictionary registered() {
        return KQDictionary{{QKPeerPaymentWebServiceContextRegistrationDateKey, KQDate::dateWithTimeIntervalSinceReferenceDate(1)}};
    }
    static void setPhone(std::optional<KQDictionary> context) {
        QKPeerPaymentWebService::_setSharedService(
            context ? QKPeerPaymentWebService::initWithContextTargetDevice(*context, nullptr) : nullptr);
    }
    static void setWatch(std::optional<KQDictionary> context) {
        const std::string path = QAFPeerPaymentWebServiceContextPath();
        if (context)
            ASSERT_TRUE(QKPaymentWebServiceContextArchiveAtPath(*context, path));
        else
            KQFileManager::defaultManager()->removeItemAtPath(path);
    }
    size_t registrationsSent() {
        auto journal = agent->targetDevice()->journal();
        return size_t(std::count(journal.begin(), journal.end(), "handleCompanionPeerPaymentRegistration"));
    }

    std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> agent;
    std::shared_ptr<QAWCompanionPeerPaymentStatusObserver> observer;
};

TEST_F(PeerPaymentObserverTest, TheWatchIsToldOnlyWhenThePhoneIsRegisteredAndTheWatchIsNot) {
    struct Case {
        const char* name;
        bool disabled;
        std::optional<KQDictionary> phone;
        std::optional<KQDictionary> watch;
        size_t sent;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"disabled", true, registered(), KQDictionary{}, 0, "Notice: Not checking companion peer payment registration state"},
        {"no phone service", false, std::nullopt, KQDictionary{}, 0,
         "Notice: Companion peer payment web service is not registered"},
        {"phone unregistered", false, KQDictionary{}, KQDictionary{}, 0,
         "Notice: Companion peer payment web service is not registered"},
        {"both registered", false, registered(), registered(), 0, "Notice: Companion and watch are both registered."},
        {"watch needs registration", false, registered(), KQDictionary{}, 1,
         "Notice: Watch peer payment web service needs registration. Informing watch that companion is registered."},
        {"watch context missing", false, registered(), std::nullopt, 1,
         "Notice: Watch peer payment web service needs registration."},
    };
    for (const auto& c : cases) {
        log().clear();
        const size_t before = registrationsSent();
        observer->globalDomainAccessor()->setBoolForKey(c.disabled, QKUserHasDisabledPeerPaymentKey);
        setPhone(c.phone);
        setWatch(c.watch);
        observer->handleCompanionPeerPaymentWebServiceContextChanged();
        EXPECT_EQ(registrationsSent() - before, c.sent) << c.name;
        EXPECT_TRUE(log().contains(c.line)) << c.name;
        EXPECT_TRUE(log().contains(std::string("Notice: Should allow peer payment registration: 1; peer payment disabled: ") +
                                   (c.disabled ? "1" : "0")))
            << c.name;
    }
}

TEST_F(PeerPaymentObserverTest, AnUnsupportedRegionComparesNothingAndAWatchRequestComparesToo) {
    setPhone(registered());
    setWatch(KQDictionary{});
    KQLocale::setCurrentLocaleIdentifier("fr_FR");
    observer->handleWatchRequestForCompanionPeerPaymentRegistrationState();
    EXPECT_EQ(registrationsSent(), 0u);
    EXPECT_TRUE(log().contains("Notice: Should allow peer payment registration: 0; peer payment disabled: 0"));
    KQLocale::setCurrentLocaleIdentifier("en_US");
    observer->handleWatchRequestForCompanionPeerPaymentRegistrationState();
    EXPECT_TRUE(log().contains("Notice: Handling watch request for companion peer payment registration state"));
    EXPECT_EQ(registrationsSent(), 1u);
}

}  // namespace
