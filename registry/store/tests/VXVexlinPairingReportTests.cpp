#include "registry/store/VXVexlinPairingReport.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQTrustTesting.h"
#include "platform/testing/KQTestCertificates.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "registry/store/OWDVeskaRegistryRequestReport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <optional>
#include <string>

namespace {

constexpr const char* kDomain = "com.orvane.VeskaRegistry";

class VXVexlinPairingReportTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        certs.installTrustConfiguration();
        certs.installDeviceIdentity();
        KQDeviceTesting::setSystemVersion(KQDictionary{{"ProductVersion", "18.2"}, {"MarketingVersion", "18.2"}});
        KQDeviceTesting::setAnswer("UniqueDeviceID", "phone-duid");
        KQDeviceTesting::setAnswer("SerialNumber", "PHONESERIAL");
        KQDeviceTesting::setAnswer("InternationalMobileEquipmentIdentity", "35 111111 222222 3");
        registry = VXTestRegistry::init();
        VXTestRegistryDevice device;
        device.properties = KQDictionary{{VXDevicePropertySystemVersion, "11.2"}};
        device.secureProperties = KQDictionary{{VXDevicePropertyDUID, "watch-duid"},
                                               {VXDevicePropertySerialNumber, "WATCHSERIAL"},
                                               {VXDevicePropertyIMEI, "Unknown"},
                                               {VXDevicePropertyMEID, "A1000049E0C3F2"},
                                               {VXDevicePropertyIMEI2, "35 999999 888888 7"}};
        watch = registry->addDevice(device);
    }

    std::shared_ptr<const VXDevice> watchDevice() { return registry->collection()->objectForKeyedSubscript(watch); }

    std::shared_ptr<VXVexlinPairingReportData> record(std::shared_ptr<const VXDevice> device) {
        return VXVexlinPairingReportData::initWithDeviceAndSecurePropertyStore(device, registry->secureProperties());
    }

    // The server answers with the EV chain and `reply`'s status or kind.
    void serve(std::function<void(KQURLTestReply&)> adjust = {}) {
        KQURLSessionTesting::addHandler("POST", VXVexlinPairingReporter::submissionURL(), [this, adjust](const KQURLTestRequest&) {
            KQURLTestReply reply;
            reply.serverChain = {certs.evLeafDER, certs.caDER};
            if (adjust) adjust(reply);
            return reply;
        });
    }

    void submit() {
        VXVexlinPairingReporter::init()->submitPairingReportWithRegistryDeviceID(registry, watch);
        runUntilIdle();
    }

    std::vector<std::shared_ptr<OWDVeskaRegistryRequestReport>> requestReports() {
        std::vector<std::shared_ptr<OWDVeskaRegistryRequestReport>> out;
        for (const auto& metric : KQDiagnosticsTesting::submittedMetrics(OWDVeskaRegistryRequestReport::kMetricIdentifier))
            out.push_back(std::dynamic_pointer_cast<OWDVeskaRegistryRequestReport>(metric.record));
        return out;
    }

    const KQTestCertificates& certs = KQTestCertificates::shared();
    std::shared_ptr<VXTestRegistry> registry;
    KQUUID watch;
};

TEST_F(VXVexlinPairingReportTest, RecordHoldsBothDevicesResolvedWithUnknownWatchIdentitiesLeftOut) {
    EXPECT_EQ(record(watchDevice())->xmlDictionary(),
              (KQDictionary{{"UniqueDeviceID", "watch-duid"},
                            {"SerialNumber", "WATCHSERIAL"},
                            {"SystemVersion", "11.2"},
                            {"MobileEquipmentIdentifier", "A1000049E0C3F2"},
                            {"InternationalMobileEquipmentIdentity2", "35 999999 888888 7"},
                            {"CompanionUniqueDeviceID", "phone-duid"},
                            {"CompanionSerialNumber", "PHONESERIAL"},
                            {"CompanionInternationalMobileEquipmentIdentity", "35 111111 222222 3"},
                            // The phone's placeholders are sent as the monitor gives them.
                            {"CompanionMobileEquipmentIdentifier", "Unknown"},
                            {"CompanionInternationalMobileEquipmentIdentity2", "Unknown"},
                            {"CompanionSystemVersion", "18.2"}}));

    // An unknown device: the phone's fields only.
    KQDictionary phoneOnly = record(nullptr)->xmlDictionary();
    EXPECT_EQ(phoneOnly.count(), 6u);
    EXPECT_FALSE(phoneOnly.contains("UniqueDeviceID"));
    EXPECT_EQ(phoneOnly.get("CompanionUniqueDeviceID"), KQValue("phone-duid"));
}

TEST_F(VXVexlinPairingReportTest, EnvelopeSignsExactlyThePairingInfoBytes) {
    auto data = record(watchDevice());
    auto wrapper = VXVexlinPairingReportWrapper::initWithVexlinPairingReportData(data);
    ASSERT_NE(wrapper, nullptr);
    ASSERT_TRUE(wrapper->pairingInfoXML() && wrapper->phoneCertificate() && wrapper->phoneSignature());
    EXPECT_EQ(KQPlist::valueFromData(*wrapper->pairingInfoXML()), KQValue(data->xmlDictionary()));
    EXPECT_EQ(wrapper->xmlDictionary(), (KQDictionary{{"PairingInfoXML", *wrapper->pairingInfoXML()},
                                                      {"CompanionDeviceCertificate", *wrapper->phoneCertificate()},
                                                      {"CompanionDeviceSignature", *wrapper->phoneSignature()}}));
    EXPECT_EQ(wrapper->phoneSignature()->size(), 128u);

    // An independent check with OpenSSL: the certificate's key verifies the
    // signature over the XML bytes.
    const KQData& der = *wrapper->phoneCertificate();
    const uint8_t* cursor = der.data();
    X509* certificate = d2i_X509(nullptr, &cursor, long(der.size()));
    ASSERT_NE(certificate, nullptr);
    EVP_PKEY* key = X509_get_pubkey(certificate);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key), 1);
    const KQData& xml = *wrapper->pairingInfoXML();
    const KQData& signature = *wrapper->phoneSignature();
    EXPECT_EQ(EVP_DigestVerify(context, signature.data(), signature.size(), xml.data(), xml.size()), 1);
    KQData altered = xml;
    altered.back() ^= 1;
    EXPECT_NE(EVP_DigestVerify(context, signature.data(), signature.size(), altered.data(), altered.size()), 1);
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    X509_free(certificate);
}

TEST_F(VXVexlinPairingReportTest, EachSigningFailureLogsItsLineAndPostsNothing) {
    const struct {
        const char* what;
        bool certificate;
        bool rsaKey;
        bool ecKey;
        std::vector<const char*> lines;
    } rows[] = {
        {"no identity", false, false, false,
         {"Could not retrieve device certificate", "Can't create device certificate data", "Could not retrieve device identity"}},
        {"no certificate", false, true, false, {"Could not retrieve device certificate", "Can't create device certificate data"}},
        {"no key", true, false, false, {"Could not copy private key"}},
        {"key that cannot sign", true, false, true, {"Could not sign message hash"}},
    };
    serve();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KQTestEnvironment::TearDown();
        KQTestEnvironment::SetUp();
        KQTestCertificates::installDeviceIdentity(row.certificate ? certs.identityCertificatePEM : KQData(),
                                                  row.rsaKey ? certs.identityKeyPEM : row.ecKey ? certs.ecKeyPEM : KQData());
        registry = VXTestRegistry::init();
        watch = registry->addDevice("Watch");
        serve();
        submit();
        for (const char* line : row.lines) EXPECT_TRUE(log().containsLine(line)) << line;
        EXPECT_TRUE(log().containsLine("Vexlin pairing report is not properly signed- failing to init"));
        EXPECT_TRUE(log().containsLine("Created Vexlin pairing report data"));
        EXPECT_TRUE(log().containsLine("Failed to create Vexlin pairing report"));
        EXPECT_FALSE(log().contains("Sending Vexlin pairing report"));
        EXPECT_TRUE(KQURLSessionTesting::requests().empty());
    }
}

TEST_F(VXVexlinPairingReportTest, ARecordThatCannotBeSerialisedPostsNothing) {
    auto data = record(nullptr);
    data->watchVersion = std::string("11.2\xff");  // not UTF-8: no property list holds it
    EXPECT_EQ(VXVexlinPairingReportWrapper::initWithVexlinPairingReportData(data), nullptr);
    EXPECT_TRUE(log().containsLine("Could not serialize Vexlin pairing report"));
    EXPECT_FALSE(log().contains("not properly signed"));
}

TEST_F(VXVexlinPairingReportTest, ServerTrustAcceptsOnlyAValidExtendedValidationChain) {
    auto challenge = [&](const char* method, std::optional<KQData> leaf) {
        KQURLProtectionSpace space;
        space.host = KQTestCertificates::kServerHost;
        space.authenticationMethod = method;
        if (leaf) space.serverTrust = KQTrust::createWithCertificates({KQCertificate::createWithData(*leaf)}, nullptr);
        return KQURLAuthenticationChallenge::initWithProtectionSpace(space);
    };
    const struct {
        const char* what;
        std::shared_ptr<KQURLAuthenticationChallenge> challenge;
        bool userDecision;
        const char* line;
        bool accepted;
    } rows[] = {
        {"other method", challenge(KQURLAuthenticationMethodDefault, certs.evLeafDER), false,
         "Authentication method is not server trust, it is KQURLAuthenticationMethodDefault", false},
        {"no trust", challenge(KQURLAuthenticationMethodServerTrust, std::nullopt), false, "Missing server trust", false},
        {"user decision", challenge(KQURLAuthenticationMethodServerTrust, certs.evLeafDER), true,
         "SSL validation failed, trust result was 1", false},
        {"untrusted", challenge(KQURLAuthenticationMethodServerTrust, certs.caDER), false,
         "SSL validation failed, trust result was 5", false},
        {"not EV", challenge(KQURLAuthenticationMethodServerTrust, certs.plainLeafDER), false,
         "Not an Extended Validation certificate", false},
        {"EV", challenge(KQURLAuthenticationMethodServerTrust, certs.evLeafDER), false,
         "Extended Validation certificate confirmed", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KQTrustTesting::setUserDecisionTrusts(row.userDecision);
        auto reporter = VXVexlinPairingReporter::init();
        std::optional<KQURLSessionAuthChallengeDisposition> answer;
        reporter->URLSessionDidReceiveChallengeCompletionHandler(
            nullptr, row.challenge,
            [&](KQURLSessionAuthChallengeDisposition disposition, std::shared_ptr<KQURLCredential>) { answer = disposition; });
        runUntilIdle();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, row.accepted ? KQURLSessionAuthChallengeDisposition::UseCredential
                                        : KQURLSessionAuthChallengeDisposition::CancelAuthenticationChallenge);
        EXPECT_TRUE(log().containsLine(row.line));
        EXPECT_EQ(log().containsLine("Accepting server connection"), row.accepted);
        EXPECT_EQ(log().containsLine("Refusing suspicious server connection to activation.orvane.com"), !row.accepted);
        if (auto trust = row.challenge->protectionSpace().serverTrust;
            trust && row.challenge->protectionSpace().authenticationMethod == KQURLAuthenticationMethodServerTrust) {
            EXPECT_TRUE(trust->networkFetchAllowed());
            EXPECT_EQ(trust->policy()->hostname(), KQTestCertificates::kServerHost);
        }
        log().clear();
    }
}

TEST_F(VXVexlinPairingReportTest, AHostThatIsNoDNSNameFailsThePolicy) {
    KQPreferences::sharedInstance()->setValueForKey(kDomain, "vexlinHost", "not a host");
    KQURLProtectionSpace space;
    space.serverTrust = KQTrust::createWithCertificates({KQCertificate::createWithData(certs.evLeafDER)}, nullptr);
    std::optional<KQURLSessionAuthChallengeDisposition> answer;
    VXVexlinPairingReporter::init()->URLSessionDidReceiveChallengeCompletionHandler(
        nullptr, KQURLAuthenticationChallenge::initWithProtectionSpace(space),
        [&](KQURLSessionAuthChallengeDisposition disposition, std::shared_ptr<KQURLCredential>) { answer = disposition; });
    EXPECT_EQ(answer, KQURLSessionAuthChallengeDisposition::CancelAuthenticationChallenge);
    EXPECT_TRUE(log().containsLine("Failed to create hostname policy"));
}

TEST_F(VXVexlinPairingReportTest, AnyAnswerIsTimedWithItsCode) {
    const struct {
        const char* what;
        std::function<void(KQURLTestReply&)> adjust;
        uint32_t code;
    } rows[] = {
        {"server error", [](KQURLTestReply& reply) { reply.statusCode = 500; }, 500},
        {"not HTTP", [](KQURLTestReply& reply) { reply.kind = KQURLTestReply::Kind::NonHTTP; }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KQDiagnosticsTesting::reset();
        KQURLSessionTesting::reset();
        serve(row.adjust);
        submit();
        auto reports = requestReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0]->requestType(), "vexlinPairingReport");
        EXPECT_EQ(reports[0]->requestResponseCode(), row.code);
        EXPECT_TRUE(log().containsLine("Vexlin pairing report successfully sent with response code " + std::to_string(row.code)));
    }
    EXPECT_TRUE(log().containsLine("Sending Vexlin pairing report"));
    EXPECT_TRUE(log().containsLine("Extended Validation certificate confirmed"));

    // What went out: a POST of the envelope, without cookies, to the built-in endpoint.
    auto requests = KQURLSessionTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request.URL, "https://activation.orvane.com/deviceservices/activity/pairing");
    EXPECT_EQ(requests[0].request.HTTPMethod, "POST");
    EXPECT_EQ(requests[0].configuration.HTTPCookieAcceptPolicy(), KQHTTPCookieAcceptPolicy::Never);
    EXPECT_FALSE(requests[0].configuration.hasHTTPCookieStorage());
    KQDictionary body = KQPlist::valueFromData(requests[0].body).dictionaryValue();
    EXPECT_EQ(body.count(), 3u);
    EXPECT_EQ(KQPlist::valueFromData(body.get("PairingInfoXML").dataValue()).dictionaryValue().get("SerialNumber"),
              KQValue("WATCHSERIAL"));
}

TEST_F(VXVexlinPairingReportTest, FailuresOfTheAnswerAreLoggedWithoutARequestReport) {
    // The device vanishes while the post is out.
    serve([this](KQURLTestReply&) { registry->removeDevice(watch); });
    submit();
    EXPECT_TRUE(log().containsLine("Vexlin pairing report failed because the device disappeared"));
    EXPECT_TRUE(requestReports().empty());

    // A server whose certificate is not EV is refused, as a transport error.
    KQURLSessionTesting::reset();
    KQURLSessionTesting::addHandler("POST", VXVexlinPairingReporter::submissionURL(), [&](const KQURLTestRequest&) {
        KQURLTestReply reply;
        reply.serverChain = {certs.plainLeafDER, certs.caDER};
        return reply;
    });
    watch = registry->addDevice("Watch");
    submit();
    EXPECT_TRUE(log().containsLine("Could not send Vexlin pairing report error Error Domain=KQURLErrorDomain Code=-999"));
    EXPECT_TRUE(requestReports().empty());

    VXVexlinPairingReporter::init()->submitPairingReportWithRegistryDeviceID(registry, std::nullopt);
    EXPECT_TRUE(log().containsLine("Pairing reporter asked to submit with a nil device"));
}

TEST_F(VXVexlinPairingReportTest, OnlyAnHTTPSOverrideReplacesTheEndpoint) {
    const struct {
        const char* setting;
        const char* url;
        bool refused;
    } rows[] = {
        {"", "https://activation.orvane.com/deviceservices/activity/pairing", false},
        {"http://activation.orvane.com/deviceservices/activity/pairing", "https://activation.orvane.com/deviceservices/activity/pairing", true},
        {"https://staging.orvane.com/pairing", "https://staging.orvane.com/pairing", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        KQTestEnvironment::TearDown();
        KQTestEnvironment::SetUp();
        KQPreferences::sharedInstance()->setValueForKey(kDomain, "vexlinURL", row.setting);
        EXPECT_EQ(VXVexlinPairingReporter::submissionURL(), row.url);
        EXPECT_EQ(VXVexlinPairingReporter::activationHost(), "activation.orvane.com");
        EXPECT_EQ(log().contains("only an https URL is accepted"), row.refused);
    }
}

TEST_F(VXVexlinPairingReportTest, NeitherRecordDecodesFromAnArchive) {
    auto data = record(watchDevice());
    auto wrapper = VXVexlinPairingReportWrapper::initWithVexlinPairingReportData(data);
    ASSERT_NE(wrapper, nullptr);
    for (const auto& [object, cls] : {std::pair<std::shared_ptr<KQObject>, const KQClass*>{data, VXVexlinPairingReportData::kqClass()},
                                      {wrapper, VXVexlinPairingReportWrapper::kqClass()}}) {
        auto archive = KQKeyedArchiver::archivedDataWithRootObject(KQValue(object));
        ASSERT_TRUE(archive.has_value());
        EXPECT_TRUE(KQKeyedUnarchiver::unarchivedObjectOfClass(cls, *archive).isNil());
    }
}

}  // namespace
