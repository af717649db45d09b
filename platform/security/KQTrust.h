#pragma once

// Server-trust evaluation over OpenSSL. A trust is a certificate chain (leaf
// first) and a policy. Evaluation checks the chain against the anchors
// configured under the state root ("/etc/security/anchors/*.pem"), at the
// wall clock's time, for TLS server use and, with an SSL policy naming a
// host, for that host. The details' extended-validation flag is set when the
// chain is trusted and the leaf asserts one of the policy OIDs listed in
// "/etc/security/ev-policies.plist" (an array of dotted OID strings).

#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/security/KQCertificate.h"

inline constexpr const char* KQTrustAnchorsFolder = "/etc/security/anchors";
inline constexpr const char* KQTrustEVPoliciesPath = "/etc/security/ev-policies.plist";

enum class KQTrustResultType : uint32_t {
    Invalid = 0,
    // Trusted because the user decided so.
    Proceed = 1,
    Deny = 3,
    // Trusted through the anchors, with no user decision.
    Unspecified = 4,
    RecoverableTrustFailure = 5,
    FatalTrustFailure = 6,
    OtherError = 7,
};

// Keys of the evaluation details.
inline constexpr const char* kKCTrustExtendedValidation = "TrustExtendedValidation";
inline constexpr const char* kKCTrustResultValue = "TrustResultValue";
inline constexpr const char* kKCTrustEvaluationDate = "TrustEvaluationDate";

class KQPolicy : public KQObject {
    KQ_CLASS(KQPolicy, KQObject)

public:
    // nullptr for a host name that is not a DNS name.
    static std::shared_ptr<KQPolicy> createSSL(bool server, const std::string& hostname);
    const std::string& hostname() const { return hostname_; }
    bool isServer() const { return server_; }

protected:
    KQPolicy(bool server, std::string hostname) : server_(server), hostname_(std::move(hostname)) {}

private:
    bool server_;
    std::string hostname_;
};

class KQTrust : public KQObject {
    KQ_CLASS(KQTrust, KQObject)

public:
    // nullptr without certificates. A nil policy checks the chain only.
    static std::shared_ptr<KQTrust> createWithCertificates(std::vector<std::shared_ptr<KQCertificate>> chain,
                                                           std::shared_ptr<KQPolicy> policy);

    void setPolicies(std::shared_ptr<KQPolicy> policy);
    std::shared_ptr<KQPolicy> policy() const;
    // Recorded only: there is no network to fetch missing intermediates from.
    void setNetworkFetchAllowed(bool allowed);
    bool networkFetchAllowed() const;
    const std::vector<std::shared_ptr<KQCertificate>>& certificates() const { return chain_; }

    // Evaluates now.
    KQTrustResultType evaluate();
    // Evaluates on `queue` and answers there.
    void evaluateAsync(KQQueueRef queue, std::function<void(const std::shared_ptr<KQTrust>&, KQTrustResultType)> result);
    // The details of the last evaluation; nullopt before the first.
    std::optional<KQDictionary> copyResult() const;

protected:
    KQTrust(std::vector<std::shared_ptr<KQCertificate>> chain, std::shared_ptr<KQPolicy> policy)
        : chain_(std::move(chain)), policy_(std::move(policy)) {}

private:
    std::vector<std::shared_ptr<KQCertificate>> chain_;
    mutable std::mutex mutex_;  // short sections only
    std::shared_ptr<KQPolicy> policy_;
    bool networkFetchAllowed_ = false;
    std::optional<KQDictionary> result_;
};
