#include "platform/security/KQCertificate.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQTrust.h"
#include "platform/security/KQTrustTesting.h"
#include "platform/security/OPVConnection.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/testing/KQTestCertificates.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>

namespace {

class KQCertificateTrustTest : public KQTestEnvironment {
protected:
    const KQTestCertificates& certs = KQTestCertificates::shared();
};

TEST_F(KQCertificateTrustTest, CertificatesParseFromPEMAndDER) {
    auto fromPEM = KQCertificate::certificatesFromPEM(certs.evLeafPEM);
    ASSERT_EQ(fromPEM.size(), 1u);
    EXPECT_EQ(fromPEM[0]->copyData(), certs.evLeafDER);
    auto fromDER = KQCertificate::createWithData(certs.evLeafDER);
    ASSERT_NE(fromDER, nullptr);
    EXPECT_TRUE(fromDER->isEqual(*fromPEM[0]));
    EXPECT_EQ(fromDER->subjectSummary(), KQTestCertificates::kServerHost);

    KQData truncated(certs.evLeafDER.begin(), certs.evLeafDER.end() - 1);
    KQData trailing = certs.evLeafDER;
    trailing.push_back(0);
    EXPECT_EQ(KQCertificate::createWithData(truncated), nullptr);
    EXPECT_EQ(KQCertificate::createWithData(trailing), nullptr);
    EXPECT_EQ(KQCertificate::createWithData({}), nullptr);
    EXPECT_TRUE(KQCertificate::certificatesFromPEM(KQData{'x'}).empty());
}

TEST_F(KQCertificateTrustTest, RSAKeysSignDigestsAndOtherKeysRefuse) {
    auto key = KQPrivateKey::createWithPEM(certs.identityKeyPEM);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->blockSize(), 128u);  // 1024-bit test key
    KQData digest = KQCrypto::sha256(std::string_view("pairing"));
    KQData signature(key->blockSize());
    size_t length = signature.size();
    ASSERT_TRUE(key->rawSign(KQPadding::PKCS1SHA256, digest, signature.data(), &length));
    EXPECT_EQ(length, 128u);
    // PKCS #1 v1.5 is deterministic: the same digest signs the same.
    KQData again(key->blockSize());
    size_t againLength = again.size();
    ASSERT_TRUE(key->rawSign(KQPadding::PKCS1SHA256, digest, again.data(), &againLength));
    EXPECT_EQ(again, signature);

    size_t small = 16;
    EXPECT_FALSE(key->rawSign(KQPadding::PKCS1SHA256, digest, signature.data(), &small));
    length = signature.size();
    EXPECT_FALSE(key->rawSign(KQPadding::PKCS1SHA256, KQData(20), signature.data(), &length));
    auto ec = KQPrivateKey::createWithPEM(certs.ecKeyPEM);
    ASSERT_NE(ec, nullptr);
    length = signature.size();
    EXPECT_FALSE(ec->rawSign(KQPadding::PKCS1SHA256, digest, signature.data(), &length));
    EXPECT_EQ(KQPrivateKey::createWithPEM(certs.caPEM), nullptr);
    EXPECT_EQ(key->description(), "<KQPrivateKey>");
}

TEST_F(KQCertificateTrustTest, TrustChecksAnchorsHostAndExtendedValidation) {
    certs.installTrustConfiguration();
    auto leaf = [&](const KQData& der) { return KQCertificate::createWithData(der); };
    const struct {
        const char* what;
        KQData leafDER;
        std::string host;
        bool userDecision;
        KQTrustResultType result;
        bool ev;
    } rows[] = {
        {"EV leaf for its host", certs.evLeafDER, KQTestCertificates::kServerHost, false, KQTrustResultType::Unspecified, true},
        {"plain leaf", certs.plainLeafDER, KQTestCertificates::kServerHost, false, KQTrustResultType::Unspecified, false},
        {"other host", certs.evLeafDER, "elsewhere.example", false, KQTrustResultType::RecoverableTrustFailure, false},
        {"user decision", certs.evLeafDER, KQTestCertificates::kServerHost, true, KQTrustResultType::Proceed, true},
        {"root as a server", certs.caDER, KQTestCertificates::kServerHost, false, KQTrustResultType::RecoverableTrustFailure, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KQTrustTesting::setUserDecisionTrusts(row.userDecision);
        auto trust = KQTrust::createWithCertificates({leaf(row.leafDER)}, KQPolicy::createSSL(true, row.host));
        ASSERT_NE(trust, nullptr);
        EXPECT_FALSE(trust->copyResult().has_value());
        EXPECT_EQ(trust->evaluate(), row.result);
        auto details = trust->copyResult();
        ASSERT_TRUE(details.has_value());
        EXPECT_EQ(details->get(kKCTrustExtendedValidation).boolValue(), row.ev);
        EXPECT_EQ(details->get(kKCTrustResultValue), KQValue(uint32_t(row.result)));
    }
    KQTrustTesting::setUserDecisionTrusts(false);

    // Without anchors nothing is trusted, EV or not.
    std::remove(pathUnderRoot(std::string(KQTrustAnchorsFolder) + "/test-root.pem").c_str());
    auto trust = KQTrust::createWithCertificates({leaf(certs.evLeafDER)}, KQPolicy::createSSL(true, KQTestCertificates::kServerHost));
    EXPECT_EQ(trust->evaluate(), KQTrustResultType::RecoverableTrustFailure);
    EXPECT_FALSE(trust->copyResult()->get(kKCTrustExtendedValidation).boolValue());

    EXPECT_EQ(KQTrust::createWithCertificates({}, nullptr), nullptr);
    for (const char* host : {"", "two words", "a..b", ".lead", "semi;colon"}) EXPECT_EQ(KQPolicy::createSSL(true, host), nullptr) << host;
}

TEST_F(KQCertificateTrustTest, AsyncEvaluationAnswersOnTheQueueAndRecordsNetworkFetch) {
    certs.installTrustConfiguration();
    auto trust = KQTrust::createWithCertificates({KQCertificate::createWithData(certs.evLeafDER)}, nullptr);
    trust->setNetworkFetchAllowed(true);
    EXPECT_TRUE(trust->networkFetchAllowed());
    trust->setPolicies(KQPolicy::createSSL(true, KQTestCertificates::kServerHost));
    auto queue = KQQueue::serial("trust.test");
    std::optional<KQTrustResultType> result;
    bool onQueue = false;
    trust->evaluateAsync(queue, [&](const std::shared_ptr<KQTrust>&, KQTrustResultType r) {
        result = r;
        onQueue = queue->isCurrent();
    });
    runUntilIdle();
    EXPECT_EQ(result, KQTrustResultType::Unspecified);
    EXPECT_TRUE(onQueue);
}

TEST_F(KQCertificateTrustTest, DeviceIdentityComesFromPrivateFilesUnderTheRoot) {
    EXPECT_EQ(OPVConnection::copyIdentity(), nullptr);
    certs.installDeviceIdentity();
    auto identity = OPVConnection::copyIdentity();
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(identity->copyCertificate(), nullptr);
    EXPECT_EQ(identity->copyCertificate()->subjectSummary(), "Test Phone");
    EXPECT_NE(identity->copyPrivateKey(), nullptr);
    // Each call reads again: a new identity object.
    EXPECT_NE(OPVConnection::copyIdentity(), identity);

    // A key others may read is not used.
    ::chmod(pathUnderRoot(kOPVDeviceIdentityKeyPath).c_str(), 0644);
    identity = OPVConnection::copyIdentity();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->copyPrivateKey(), nullptr);
    EXPECT_NE(identity->copyCertificate(), nullptr);
}

}  // namespace
