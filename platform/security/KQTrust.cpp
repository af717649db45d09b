/*
 * Judges a certificate chain with OpenSSL against the PEM anchors in the platform's anchors
 * folder. An evaluation copies the policy, runs a fresh verification, checks a trusted leaf for an
 * extended-validation policy and stores the details for later reading; the asynchronous form does
 * the same on a queue. The mutex guards the policy, the fetch flag and the stored result, and is
 * not held while verifying, so setters need not wait for a slow chain.
 */
#include "platform/security/KQTrust.h"
#include "platform/security/KQTrustTesting.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cctype>
#include <ctime>

#include "platform/core/KQDate.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQOpenSSL.h"


namespace kq::detail {
namespace {

// Atomic because evaluations on queue threads read it without a lock. It only turns Unspecified
// into Proceed for a chain that verified; a refused chain stays refused.
std::atomic<bool> gUserDecisionTrusts{false};

[[maybe_unused]] const bool registeredReset = [] {
    addTestResetHook([] { gUserDecisionTrusts = false; });
    return true;
}();


// Read on every evaluation: anchors change rarely and evaluations are few.
bool addAnchors(X509_STORE* store) {
    auto manager = KQFileManager::defaultManager();
    const std::string folder = KQRoot::resolve(KQTrustAnchorsFolder);
    auto names = manager->contentsOfDirectoryAtPath(folder);
    if (!names) return false;
    bool any = false;
    for (const auto& name : *names) {
        // The length test comes first because size() - 4 would wrap round for a shorter name.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pem") != 0) continue;
        auto pem = manager->contentsAtPath(folder + "/" + name);
        if (!pem) continue;
        for (const auto& anchor : KQCertificate::certificatesFromPEM(*pem)) {
            auto cert = parseCertificate(anchor->copyData());
            // The store takes its own reference, so the local handle may free its own. One usable
            // anchor is enough for success; with none, verifyChain refuses the chain.
            if (cert && X509_STORE_add_cert(store, cert.get()) == 1) any = true;
        }
    }
    return any;
}

KQSet evPolicyOIDs() {
    const std::string path = KQRoot::resolve(KQTrustEVPoliciesPath);
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return {};
    KQSet oids;
    for (const auto& oid : KQPlist::read(path).arrayValue())
        if (oid.isString()) oids.add(oid);
    return oids;
}

bool leafAssertsEVPolicy(X509* leaf) {
    KQSet allowed = evPolicyOIDs();
    if (allowed.empty()) return false;
    auto* policies = static_cast<CERTIFICATEPOLICIES*>(X509_get_ext_d2i(leaf, NID_certificate_policies, nullptr, nullptr));
    if (!policies) return false;
    bool found = false;
    for (int i = 0; i < sk_POLICYINFO_num(policies) && !found; ++i) {
        // The last argument asks for the dotted number instead of a name, so the entries in the
        // policies file must be dotted strings too.
        char text[128] = {};
        OBJ_obj2txt(text, sizeof text, sk_POLICYINFO_value(policies, i)->policyid, 1);
        found = allowed.contains(KQValue(text));
    }
    CERTIFICATEPOLICIES_free(policies);
    return found;
}

// Whether the chain verifies; `leafOut` keeps the parsed leaf.
bool verifyChain(const std::vector<std::shared_ptr<KQCertificate>>& chain, const KQPolicy* policy, X509Ptr& leafOut) {
    // The first certificate is the leaf; createWithCertificates refuses an empty chain, so front()
    // is valid here.
    leafOut = parseCertificate(chain.front()->copyData());
    if (!leafOut) return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
        sk_X509_new_null(), [](STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); });
    // Declared after the store and the untrusted stack so that it is destroyed before them, since
    // it points into both.
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!store || !untrusted || !context || !addAnchors(store.get())) return false;
    // The rest of the chain only helps to build a path. A root sent along with it gains no trust
    // unless it is also among the anchors.
    for (size_t i = 1; i < chain.size(); ++i) {
        auto cert = parseCertificate(chain[i]->copyData());
        if (!cert || !sk_X509_push(untrusted.get(), cert.get())) return false;
        // The stack owns the certificate once the push has succeeded; releasing it earlier would
        // leak it on failure, and not releasing it would free it twice.
        cert.release();
    }
    if (X509_STORE_CTX_init(context.get(), store.get(), leafOut.get(), untrusted.get()) != 1) return false;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // Validity is judged at the platform's wall clock, as every other date.
    X509_VERIFY_PARAM_set_time(param, time_t(KQClock::now(KQClockKind::Wall) + kKQTimeIntervalSince1970));
    // Without a policy neither purpose nor host name is checked. OpenSSL takes an empty host as no
    // name check, so createSSL's refusal of empty names matters here.
    if (policy) {
        X509_VERIFY_PARAM_set_purpose(param, policy->isServer() ? X509_PURPOSE_SSL_SERVER : X509_PURPOSE_SSL_CLIENT);
        if (X509_VERIFY_PARAM_set1_host(param, policy->hostname().c_str(), policy->hostname().size()) != 1) return false;
    }
    return X509_verify_cert(context.get()) == 1;
}

}  // namespace
}  // namespace kq::detail

void KQTrustTesting::setUserDecisionTrusts(bool enabled) { kq::detail::gUserDecisionTrusts = enabled; }

std::shared_ptr<KQPolicy> KQPolicy::createSSL(bool server, const std::string& hostname) {
    // A DNS name: letters, digits, hyphens and dots, no empty label.
    if (hostname.empty() || hostname.size() > 253 || hostname.front() == '.' || hostname.find("..") != std::string::npos)
        return nullptr;
    // The cast keeps bytes above 127 from reaching isalnum as negative values, which is undefined
    // behaviour.
    for (char c : hostname)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return nullptr;
    return std::shared_ptr<KQPolicy>(new KQPolicy(server, hostname));
}

std::shared_ptr<KQTrust> KQTrust::createWithCertificates(std::vector<std::shared_ptr<KQCertificate>> chain,
                                                         std::shared_ptr<KQPolicy> policy) {
    if (chain.empty()) return nullptr;
    for (const auto& cert : chain)
        if (!cert) return nullptr;
    return std::shared_ptr<KQTrust>(new KQTrust(std::move(chain), std::move(policy)));
}

// Leaves the stored result alone: copyResult keeps giving the previous evaluation until the next
// one ends.
void KQTrust::setPolicies(std::shared_ptr<KQPolicy> policy) {
    std::lock_guard lock(mutex_);
    policy_ = std::move(policy);
}

std::shared_ptr<KQPolicy> KQTrust::policy() const {
    std::lock_guard lock(mutex_);
    return policy_;
}

void KQTrust::setNetworkFetchAllowed(bool allowed) {
    std::lock_guard lock(mutex_);
    networkFetchAllowed_ = allowed;
}

bool KQTrust::networkFetchAllowed() const {
    std::lock_guard lock(mutex_);
    return networkFetchAllowed_;
}

KQTrustResultType KQTrust::evaluate() {
    auto currentPolicy = policy();
    kq::detail::X509Ptr leaf;
    bool trusted = kq::detail::verifyChain(chain_, currentPolicy.get(), leaf);
    // A refused chain leaves errors in this thread's OpenSSL state. Dispatch
    // workers live as long as the process, so drop that state now rather
    // than keep it per thread.
    ERR_clear_error();
    OPENSSL_thread_stop();
    // Stands for each kind of refusal, from an unparseable certificate or missing anchors to a
    // wrong host.
    KQTrustResultType result = KQTrustResultType::RecoverableTrustFailure;
    if (trusted)
        result = kq::detail::gUserDecisionTrusts ? KQTrustResultType::Proceed : KQTrustResultType::Unspecified;
    KQDictionary details;
    details.set(kKCTrustResultValue, uint32_t(result));
    details.set(kKCTrustEvaluationDate, KQDate(KQClock::now(KQClockKind::Wall)));
    // Set only when true, so readers must take a missing key as no.
    if (trusted && kq::detail::leafAssertsEVPolicy(leaf.get())) details.set(kKCTrustExtendedValidation, true);
    std::lock_guard lock(mutex_);
    result_ = details;
    return result;
}

void KQTrust::evaluateAsync(KQQueueRef queue,
                            std::function<void(const std::shared_ptr<KQTrust>&, KQTrustResultType)> result) {
    // The captured pointer keeps this object alive until the queued work has run. The result is
    // stored before the callback starts, so the callback can already read it through copyResult.
    auto self = std::static_pointer_cast<KQTrust>(shared_from_this());
    queue->async([self, result = std::move(result)] { result(self, self->evaluate()); });
}

// Empty until a first evaluation has finished.
std::optional<KQDictionary> KQTrust::copyResult() const {
    std::lock_guard lock(mutex_);
    return result_;
}
