/*
 * Serves clinical accounts from one in-memory state guarded by a mutex: fetching, login sessions,
 * ingestion, deletion, replacement and pruning. The asynchronous methods settle their outcome
 * under the lock, release it, and answer through the store's queue, so a completion can call back
 * into the store. A login begins by storing a session under a random state and ends by consuming
 * that session; a credential offered at that end can later be used to replace the account. Errors
 * scripted by the testing functions are used up by the next call that takes them.
 */
#include "platform/stores/health/XJClinicalAccount.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/security/KQCrypto.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJMedicalRecordSources.h"
#include "platform/stores/health/XJMakeObject.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJClinicalBrand)
KQ_REGISTER_CLASS(XJClinicalGateway)
KQ_REGISTER_CLASS(XJAccountOwner)
KQ_REGISTER_CLASS(XJClinicalAccount)

namespace {

// A login that was begun and not yet ended. It is removed by the first end call that matches its
// state, by its expiry, or by pruning once its account is gone.
struct Session {
    std::string state;
    XJClinicalGatewayRef gateway;
    XJClinicalAccountRef account;  // relogin only
    KQDate expiry;
};

// The mutex guards all the fields. It is not recursive, so code that holds it must not call a
// function that takes it again, tellListeners included.
struct Accounts {
    std::mutex mutex;
    std::vector<XJClinicalAccountRef> accounts;
    std::vector<Session> sessions;
    // Taken from the front, one for each login end that matches an open session.
    std::vector<XJHealthRecordsStoreTesting::LoginEnd> loginEnds;
    // One-shot errors: the call that takes one puts null in its place.
    KQErrorRef nextFetchError, nextSessionError, nextIngestError;
    int64_t ingestionState = XJHealthRecordsIngestionStateIdle;
    // Weak, so being registered does not keep a listener alive; expired entries are swept when the
    // list is next told or a listener is removed.
    std::vector<std::weak_ptr<XJHealthRecordsIngestionStateListener>> listeners;
    std::vector<XJHealthRecordsStoreTesting::IngestedDocument> ingested;
    // Credentials a provider offered in place of an account's when its login ended; each replaces once.
    std::vector<std::pair<KQUUID, std::string>> offeredCredentials;
    KQErrorRef nextPruneError;
};

Accounts& accountsState() {
    static Accounts* s = [] {
        auto* made = new Accounts();
        // The hook comes back into accountsState through resetAccounts, so it must not run until
        // this initialiser has returned.
        kq::detail::addTestResetHook([] { XJHealthRecordsStoreTesting::resetAccounts(); });
        return made;
    }();
    return *s;
}

KQErrorRef recordsError(int64_t code, const std::string& description) {
    return KQError::make(XJHealthRecordsErrorDomain, code, {{KQLocalizedDescriptionKey, KQValue(description)}});
}

// Compares every byte whatever differs first, so the time taken tells nothing of a session's state.
bool constantTimeEqual(const std::string& a, const std::string& b) {
    // A missing byte counts as 0 in the loop, so "a" and "a" followed by a zero byte would look
    // equal there; starting from 1 on unequal lengths keeps them apart.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

// Makes the random text that ties a login's end to its beginning. Empty when no random bytes can
// be had, in which case no session may be opened.
std::optional<std::string> freshState() {
    auto bytes = KQCrypto::secureRandomBytes(32);
    if (!bytes) return std::nullopt;
    std::string text = KQCrypto::base64Encode(*bytes);
    // `+` and `/` have meanings of their own in an address, so they are swapped for characters
    // that need no escaping in a query.
    for (auto& c : text) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    // 32 bytes encode to 44 characters with one `=` at the end, which leaves 43.
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

// Walks the whole tree and adds a type before those nested inside it: a Bundle holding a Patient
// gives Bundle, then Patient. Repeated types are kept, and a resourceType that is not a string is
// passed over.
void collectResourceTypes(const nlohmann::json& json, std::vector<std::string>& types) {
    if (json.is_object()) {
        auto found = json.find("resourceType");
        if (found != json.end() && found->is_string()) types.push_back(found->get<std::string>());
        for (const auto& [key, value] : json.items()) {
            if (value.is_structured()) collectResourceTypes(value, types);
        }
    } else if (json.is_array()) {
        for (const auto& value : json) collectResourceTypes(value, types);
    }
}

// Sets the state and picks the live listeners under the lock, then calls them without it, so a
// listener may read the state or remove itself from inside the call. One removed on another thread
// after the list was made can still get this call.
void tellListeners(int64_t state) {
    std::vector<std::shared_ptr<XJHealthRecordsIngestionStateListener>> live;
    {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        s.ingestionState = state;
        std::erase_if(s.listeners, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : s.listeners) {
            // The strong reference keeps the listener alive until it has been told.
            if (auto listener = weak.lock()) live.push_back(std::move(listener));
        }
    }
    for (const auto& listener : live) listener->healthRecordsIngestionStateDidChange(state);
}

}  // namespace

// ---- the model

XJClinicalBrandRef XJClinicalBrand::brandWithExternalIDTitle(std::string externalID, std::string title) {
    // A brand made without a batch has an empty batch identifier.
    return brandWithExternalIDBatchIDTitle(std::move(externalID), {}, std::move(title));
}

XJClinicalBrandRef XJClinicalBrand::brandWithExternalIDBatchIDTitle(std::string externalID, std::string batchID, std::string title) {
    auto brand = XJMakeObject<XJClinicalBrand>();
    brand->externalID_ = std::move(externalID);
    brand->batchID_ = std::move(batchID);
    brand->title_ = std::move(title);
    return brand;
}

std::string XJClinicalBrand::description() const { return KQFormat("<XJClinicalBrand %@>", externalID_); }

XJClinicalGatewayRef XJClinicalGateway::gatewayWithFields(Fields fields) {
    auto gateway = XJMakeObject<XJClinicalGateway>();
    gateway->fields_ = std::move(fields);
    return gateway;
}

std::string XJClinicalGateway::description() const {
    return KQFormat("<XJClinicalGateway %@ status %lld>", fields_.externalID, static_cast<long long>(fields_.status));
}

XJAccountOwnerRef XJAccountOwner::ownerWithNameBirthDate(std::optional<std::string> name, XJMedicalDateRef birthDate) {
    auto owner = XJMakeObject<XJAccountOwner>();
    owner->name_ = std::move(name);
    owner->birthDate_ = std::move(birthDate);
    return owner;
}

XJAccountOwnerRef XJAccountOwner::ownerWithNameBirthDatePatientRecord(std::optional<std::string> name, XJMedicalDateRef birthDate,
                                                                      XJMedicalRecordRef patientRecord) {
    auto owner = XJMakeObject<XJAccountOwner>();
    owner->name_ = std::move(name);
    owner->birthDate_ = std::move(birthDate);
    owner->patientRecord_ = std::move(patientRecord);
    return owner;
}

XJClinicalAccountRef XJClinicalAccount::accountWithFields(Fields fields) {
    auto account = XJMakeObject<XJClinicalAccount>();
    account->fields_ = std::move(fields);
    return account;
}

// A new object with the same identifier; the gateway, owner and source are shared with the
// original, not duplicated.
std::shared_ptr<KQObject> XJClinicalAccount::copy() const {
    auto account = XJMakeObject<XJClinicalAccount>();
    account->fields_ = fields_;
    return account;
}

std::string XJClinicalAccount::description() const {
    return KQFormat("<XJClinicalAccount %@ state %lld>", fields_.identifier.UUIDString(), static_cast<long long>(fields_.state));
}

// ---- accounts

namespace {

// Matches accounts by their gateway's external identifier, not by gateway object, so a gateway
// made anew still finds its accounts. With `all` unset, an empty list finds nothing, and accounts
// without a gateway are left out.
void fetchAccounts(const KQQueueRef& queue, bool all, const std::vector<XJClinicalGatewayRef>& gateways,
                   XJHealthRecordsStore::AccountsCompletion completion) {
    std::vector<std::string> wanted;
    for (const auto& gateway : gateways) {
        if (gateway) wanted.push_back(gateway->externalID());
    }
    KQErrorRef failure;
    std::vector<XJClinicalAccountRef> found;
    {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        // Taken at the time of the call, so overlapping fetches cannot both get the same scripted
        // error.
        failure = std::exchange(s.nextFetchError, nullptr);
        for (const auto& account : s.accounts) {
            const auto& gateway = account->gateway();
            if (all || (gateway && std::ranges::find(wanted, gateway->externalID()) != wanted.end())) found.push_back(account);
        }
    }
    // The lambda is mutable so that the list can be moved to the completion; in a const lambda the
    // move would turn into a copy.
    queue->async([found = std::move(found), failure, completion = std::move(completion)]() mutable {
        if (!completion) return;
        if (failure) completion(std::nullopt, failure);
        else completion(std::move(found), nullptr);
    });
}

}  // namespace

void XJHealthRecordsStore::fetchAllAccountsWithCompletion(AccountsCompletion completion) const {
    fetchAccounts(queue_, true, {}, std::move(completion));
}

void XJHealthRecordsStore::fetchAccountsForGatewaysCompletion(const std::vector<XJClinicalGatewayRef>& gateways,
                                                              AccountsCompletion completion) const {
    fetchAccounts(queue_, false, gateways, std::move(completion));
}

void XJHealthRecordsStore::fetchAccountForSourceCompletion(const XJSourceRef& source, AccountCompletion completion) const {
    XJClinicalAccountRef found;
    KQErrorRef failure;
    {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        // The same one-shot error as the other fetches use, so whichever fetch comes first gets
        // it.
        failure = std::exchange(s.nextFetchError, nullptr);
        // An app that named its bundle like an account's source is not that source.
        if (!failure && source && source->_isClinicalSource()) {
            for (const auto& account : s.accounts) {
                if (account->clinicalSource() && account->clinicalSource()->isEqual(*source)) {
                    found = account;
                    break;
                }
            }
        }
    }
    // A null source, one that is not clinical and one that matches no account all end here with
    // the same error.
    if (!failure && !found) failure = recordsError(XJHealthRecordsErrorNotFound, "No account for the source");
    queue_->async([found, failure, completion = std::move(completion)] {
        if (!completion) return;
        if (failure) completion(nullptr, failure);
        else completion(found, nullptr);
    });
}

// ---- login sessions

namespace {

// Shared by first logins, where `account` is null, and relogins. The steps run in order and each
// is skipped once `failure` is set, so the completion gets either an address or an error.
void beginSession(const KQQueueRef& queue, const XJClinicalGatewayRef& gateway, const XJClinicalAccountRef& account,
                  XJHealthRecordsStore::LoginURLCompletion completion) {
    KQErrorRef failure;
    std::optional<KQURL> url;
    {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        // Taken before the gateway is looked at, so a call without a gateway uses up the scripted
        // error too.
        failure = std::exchange(s.nextSessionError, nullptr);
    }
    if (!failure && !gateway) failure = recordsError(XJHealthRecordsErrorLoginSession, "No gateway to log in to");
    std::optional<std::string> state;
    if (!failure) {
        state = freshState();
        if (!state) failure = recordsError(XJHealthRecordsErrorLoginSession, "No random state for the login session");
    }
    if (!failure) {
        const auto& base = gateway->loginURL();
        // The login address may already carry a query: one ending in `?client=x` goes on with
        // `&state=`, a bare one with `?state=`.
        const char* joiner = base.find('?') == std::string::npos ? "?" : "&";
        url = KQURL::URLWithString(base + joiner + "state=" + KQURL::percentEncodeQueryValue(*state));
        // Only https is accepted. The gateway of a static account has an empty login address, so a
        // relogin for such an account fails here.
        if (!url || url->scheme() != "https") {
            // Drops an address that was built but refused, so it is not handed out beside the
            // error.
            url.reset();
            failure = recordsError(XJHealthRecordsErrorLoginSession, "The gateway has no secure login address");
        }
    }
    if (!failure) {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        // Stored only once the address is built, so a failed start leaves no open state, and
        // before the completion is posted, so the login can be ended from inside it.
        s.sessions.push_back({*state, gateway, account, KQDate::now().dateByAddingTimeInterval(XJClinicalLoginSessionLifetime)});
    }
    queue->async([url, failure, completion = std::move(completion)] {
        if (completion) completion(url, failure);
    });
}

}  // namespace

void XJHealthRecordsStore::beginInitialLoginSessionForGatewayCompletion(const XJClinicalGatewayRef& gateway,
                                                                       LoginURLCompletion completion) const {
    beginSession(queue_, gateway, nullptr, std::move(completion));
}

void XJHealthRecordsStore::beginReloginSessionForAccountCompletion(const XJClinicalAccountRef& account,
                                                                  LoginURLCompletion completion) const {
    // A null account passes a null gateway on, which beginSession turns into an error.
    beginSession(queue_, account ? account->gateway() : nullptr, account, std::move(completion));
}

// The code is handed to the provider only; it is never logged or kept.
void XJHealthRecordsStore::endLoginSessionWithStateCodeCompletion(const std::string& state, const std::string&,
                                                                 LoginEndCompletion completion) const {
    // Copies of what is taken out of the shared state, so the rest can work after the lock is
    // released.
    std::optional<Session> session;
    std::optional<XJHealthRecordsStoreTesting::LoginEnd> scripted;
    {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        const KQDate now = KQDate::now();
        // A session is over at its expiry instant, not just after it. Sweeping before the search
        // makes an expired state fail just like an unknown one.
        std::erase_if(s.sessions, [&](const Session& open) { return !(now < open.expiry); });
        // Every open state is compared, so no early exit tells how close a guess came.
        std::optional<size_t> match;
        for (size_t i = 0; i < s.sessions.size(); ++i) {
            if (constantTimeEqual(s.sessions[i].state, state) && !match) match = i;
        }
        if (match) {
            session = s.sessions[*match];
            // The session is spent before the outcome is known, so a login that then fails cannot
            // be ended again with the same state.
            s.sessions.erase(s.sessions.begin() + static_cast<std::ptrdiff_t>(*match));
            // Read only after a match, so a wrong state does not use up a scripted end.
            if (!s.loginEnds.empty()) {
                scripted = s.loginEnds.front();
                s.loginEnds.erase(s.loginEnds.begin());
            }
        }
    }
    bool success = false;
    XJClinicalLoginResult result;
    KQErrorRef error;
    if (!session || state.empty()) {
        error = recordsError(XJHealthRecordsErrorLoginSession, "No open login session has this state");
    } else if (scripted) {
        // An end without an error counts as success for now; an offered credential takes that back
        // below.
        success = !scripted->error;
        result = {scripted->account, scripted->alternateCredentialPersistentID};
        error = scripted->error;
        // An offer means the login did not go through for this account, even when no error was
        // scripted. The caller gets an error together with the credential's identifier, which it
        // can then pass on to the replacing call.
        if (result.alternateCredentialPersistentID && !error) {
            success = false;
            error = recordsError(XJHealthRecordsErrorLoginSession, "The provider offered another credential");
        }
        if (result.alternateCredentialPersistentID) {
            // The account named by the result comes first, then the one being logged in to again.
            // A first login that names no account has nothing to attach the offer to, so none is
            // stored.
            const XJClinicalAccountRef& offeredFor = result.account ? result.account : session->account;
            auto& s = accountsState();
            std::lock_guard lock(s.mutex);
            if (offeredFor) s.offeredCredentials.emplace_back(offeredFor->identifier(), *result.alternateCredentialPersistentID);
        }
        if (success && result.account) {
            auto& s = accountsState();
            std::lock_guard lock(s.mutex);
            // Erasing before adding keeps one account per identifier; an updated account moves to
            // the end of the list.
            std::erase_if(s.accounts, [&](const auto& a) { return a->identifier() == result.account->identifier(); });
            s.accounts.push_back(result.account);
        }
    } else {
        // With nothing scripted the login succeeds. A first login then reports no account, while a
        // relogin updates the one it was begun for.
        success = true;
        if (session->account) {
            // Works on a copy of the fields and builds a new account, so references handed out
            // earlier keep showing the old state.
            auto fields = session->account->fields();
            fields.state = XJClinicalAccountStateGateway;
            fields.needsRelogin = false;
            result.account = XJClinicalAccount::accountWithFields(std::move(fields));
            auto& s = accountsState();
            std::lock_guard lock(s.mutex);
            for (auto& a : s.accounts) {
                // Swapped in place, which keeps the list's order. An account deleted while the
                // login was open has no entry here and is not put back.
                if (a->identifier() == result.account->identifier()) a = result.account;
            }
        }
    }
    queue_->async([success, result = std::move(result), error, completion = std::move(completion)] {
        if (completion) completion(success, result, error);
    });
}

// ---- ingestion and account changes

int64_t XJHealthRecordsStore::ingestionState() const {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    return s.ingestionState;
}

void XJHealthRecordsStore::addIngestionStateListener(const std::shared_ptr<XJHealthRecordsIngestionStateListener>& listener) const {
    if (!listener) return;
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    for (const auto& weak : s.listeners) {
        // Adding a listener twice has no effect, so it is told once per change.
        if (weak.lock() == listener) return;
    }
    s.listeners.push_back(listener);
}

void XJHealthRecordsStore::removeIngestionStateListener(const std::shared_ptr<XJHealthRecordsIngestionStateListener>& listener) const {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    // Expired entries are swept here as well, whichever listener is being removed.
    std::erase_if(s.listeners, [&](const auto& weak) { return weak.expired() || weak.lock() == listener; });
}

// The options have no effect here. Listeners hear of Ingesting and then Idle whether or not an
// error was scripted; only the completion tells the difference.
void XJHealthRecordsStore::ingestHealthRecordsWithOptionsCompletion(int64_t, SuccessCompletion completion) const {
    KQErrorRef failure;
    {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        failure = std::exchange(s.nextIngestError, nullptr);
    }
    queue_->async([queue = queue_, failure, completion = std::move(completion)]() mutable {
        tellListeners(XJHealthRecordsIngestionStateIngesting);
        // Posted from inside the first block, so Idle cannot be told before Ingesting, and the
        // completion runs after the listeners have heard Idle.
        queue->async([failure, completion = std::move(completion)] {
            tellListeners(XJHealthRecordsIngestionStateIdle);
            if (completion) completion(!failure, failure);
        });
    });
}

// Takes the account off the list first, then deletes its records type by type, and answers once
// every type has reported back.
void XJHealthRecordsStore::deleteAccountWithIdentifierCompletion(const KQUUID& identifier, SuccessCompletion completion) const {
    bool removed = false;
    {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        // The account is gone from fetches from here on, while its records may still be on their
        // way out.
        removed = std::erase_if(s.accounts, [&](const auto& a) { return a->identifier() == identifier; }) > 0;
    }
    if (!removed) {
        queue_->async([completion = std::move(completion)] {
            if (completion) completion(false, recordsError(XJHealthRecordsErrorNotFound, "No account has this identifier"));
        });
        return;
    }
    // The records go type by type through the health store, so their observers are told.
    auto types = XJClinicalType::allTypes();
    // `finish` is copied into a callback for each type, so the counter, the error and the mutex
    // are shared through pointers and live until the last callback is done.
    auto remaining = std::make_shared<size_t>(types.size());
    auto firstError = std::make_shared<KQErrorRef>();
    auto mutex = std::make_shared<std::mutex>();
    auto finish = [queue = queue_, completion = std::move(completion), remaining, firstError, mutex](KQErrorRef error) {
        // The callbacks may arrive on different threads; the lock makes counting down and testing
        // for zero one step.
        std::lock_guard lock(*mutex);
        if (error && !*firstError) *firstError = error;
        // With three types the count goes 2, 1, 0, and only the call that reaches 0 posts the
        // completion.
        if (--*remaining > 0) return;
        queue->async([completion, error = *firstError] {
            if (completion) completion(!error, error);
        });
    };
    for (const auto& type : types) {
        store_->deleteObjectsOfTypePredicateOptionsWithCompletion(
            type, XJQuery::predicateForRecordsFromClinicalAccountIdentifier(identifier), 0,
            [finish](bool, int64_t, KQErrorRef) { finish(nullptr); });
    }
}

// ---- account replacement and pruning

void XJHealthRecordsStore::pruneAuthenticationDataWithCompletion(SuccessCompletion completion) const {
    // Drops login sessions and offered credentials that can no longer be used. A scripted error
    // leaves both lists as they were.
    KQErrorRef failure;
    {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        failure = std::exchange(s.nextPruneError, nullptr);
        if (!failure) {
            // Runs with the lock already held, so it reads the list directly instead of going
            // through a function that locks.
            auto exists = [&s](const KQUUID& identifier) {
                return std::ranges::any_of(s.accounts, [&](const auto& a) { return a->identifier() == identifier; });
            };
            const KQDate now = KQDate::now();
            // A session from a first login has no account, so only its expiry can remove it.
            std::erase_if(s.sessions, [&](const Session& open) { return !(now < open.expiry) || (open.account && !exists(open.account->identifier())); });
            // An offer is tied to an account identifier, so it goes once that account was deleted
            // or replaced.
            std::erase_if(s.offeredCredentials, [&](const auto& offered) { return !exists(offered.first); });
        }
    }
    queue_->async([failure, completion = std::move(completion)] {
        if (completion) completion(!failure, failure);
    });
}

// Checks the account and the offer, then deletes the old account with its records and adds a fresh
// one for the same gateway.
void XJHealthRecordsStore::replaceAccountWithNewAccountForAccountWithIdentifierUsingCredentialWithPersistentIDCompletion(
    const KQUUID& identifier, const std::string& credentialPersistentID, SuccessCompletion completion) const {
    XJClinicalAccountRef replaced;
    KQErrorRef failure;
    {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        for (const auto& account : s.accounts)
            if (account->identifier() == identifier) replaced = account;
        // Every offer is compared, so no early exit tells how close a guessed credential came.
        std::optional<size_t> offer;
        for (size_t i = 0; i < s.offeredCredentials.size(); ++i)
            if (s.offeredCredentials[i].first == identifier && constantTimeEqual(s.offeredCredentials[i].second, credentialPersistentID) && !offer)
                offer = i;
        // A missing account is reported before a credential that was not offered. The offer is
        // erased only when both checks pass, so a mistaken call leaves it usable and a good one
        // spends it.
        if (!replaced) failure = recordsError(XJHealthRecordsErrorNotFound, "No account has this identifier");
        else if (!offer || credentialPersistentID.empty())
            failure = recordsError(XJHealthRecordsErrorValidation, "The credential was not offered for this account");
        else s.offeredCredentials.erase(s.offeredCredentials.begin() + static_cast<std::ptrdiff_t>(*offer));
    }
    if (failure) {
        queue_->async([failure, completion = std::move(completion)] {
            if (completion) completion(false, failure);
        });
        return;
    }
    // The new patient's account: the same gateway and provider, its own identifier and source, nothing fetched yet.
    auto fields = replaced->fields();
    // Must come before the source is made, because the source's bundle identifier is built from
    // it.
    fields.identifier = KQUUID::random();
    fields.state = XJClinicalAccountStateGateway;
    fields.needsRelogin = false;
    fields.lastFetchDate.reset();
    fields.lastFullFetchDate.reset();
    fields.owner = nullptr;
    fields.clinicalSource = XJSource::initWithNameBundleIdentifierIsApplication(
        fields.title, std::string(XJClinicalSourceBundlePrefix) + fields.identifier.UUIDString(), false);
    auto account = XJClinicalAccount::accountWithFields(std::move(fields));
    // The new account joins the list only after the old records are deleted; until then a fetch
    // shows neither account.
    deleteAccountWithIdentifierCompletion(identifier, [account, completion = std::move(completion)](bool success, KQErrorRef error) {
        if (success) {
            auto& s = accountsState();
            std::lock_guard lock(s.mutex);
            s.accounts.push_back(account);
        }
        if (completion) completion(success, error);
    });
}

// Gives back the account already kept for this gateway identifier, leaving its title, subtitle and
// description as they are, or makes a new one.
void XJHealthRecordsStore::createStaticAccountWithTitleSubtitleDescriptionOnlyIfNeededForSimulatedGatewayIDCompletion(
    const std::string& title, const std::string& subtitle, const std::string& description, const std::string& gatewayID,
    AccountCompletion completion) const {
    XJClinicalAccountRef account;
    KQErrorRef failure;
    if (gatewayID.empty()) {
        failure = recordsError(XJHealthRecordsErrorValidation, "A static account needs a gateway identifier");
    } else {
        auto& s = accountsState();
        // Held over both the search and the insertion, so two calls with the same gateway
        // identifier cannot both add an account.
        std::lock_guard lock(s.mutex);
        for (const auto& existing : s.accounts) {
            if (existing->gateway() && existing->gateway()->externalID() == gatewayID) account = existing;
        }
        if (!account) {
            XJClinicalAccount::Fields fields;
            fields.identifier = KQUUID::random();
            fields.title = title;
            fields.subtitle = subtitle;
            fields.gateway = XJClinicalGateway::gatewayWithFields(
                {gatewayID, title, subtitle, XJClinicalGatewayStatusActive, {}, nullptr, description, XJClinicalGatewayTypeStatic});
            fields.clinicalSource = XJSource::initWithNameBundleIdentifierIsApplication(
                title, std::string(XJClinicalSourceBundlePrefix) + fields.identifier.UUIDString(), false);
            account = XJClinicalAccount::accountWithFields(std::move(fields));
            s.accounts.push_back(account);
        }
    }
    queue_->async([account, failure, completion = std::move(completion)] {
        if (completion) completion(failure ? nullptr : account, failure);
    });
}

// Reads and parses the document, checks the account, records the ingestion and adds the records to
// the health store, all before the completion is posted. The options have no effect here.
void XJHealthRecordsStore::ingestHealthRecordsWithFHIRDocumentHandleAccountIdentifierOptionsCompletion(
    int fileDescriptor, const KQUUID& account, int64_t, SuccessCompletion completion) const {
    // Read to the end now: the caller may remove the file as soon as we answer.
    std::string bytes;
    KQErrorRef failure;
    if (fileDescriptor < 0) {
        failure = recordsError(XJHealthRecordsErrorInvalidDocument, "No document to read");
    } else {
        char buffer[8192];
        for (;;) {
            // Reads from the descriptor's current position and does not close it; that stays with
            // the caller.
            const ssize_t n = ::read(fileDescriptor, buffer, sizeof buffer);
            if (n > 0) {
                bytes.append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                // A read of zero bytes is the end of the document.
                break;
            } else if (errno != EINTR) {
                // A read interrupted by a signal is tried again; other failures end the loop, and
                // the bytes read so far are not used.
                failure = KQError::make(KQPOSIXErrorDomain, errno);
                break;
            }
        }
    }
    std::vector<std::string> types;
    nlohmann::json json;
    if (!failure) {
        // With exceptions turned off, bad input, an empty document included, gives a discarded
        // value instead of a throw.
        json = nlohmann::json::parse(bytes, nullptr, false);
        // The top level must be an object; an array of resources is refused even when it is valid
        // JSON.
        if (json.is_discarded() || !json.is_object()) {
            failure = recordsError(XJHealthRecordsErrorInvalidDocument, "The document is not one JSON batch");
        } else {
            collectResourceTypes(json, types);
        }
    }
    XJClinicalAccountRef owner;
    if (!failure) {
        auto& s = accountsState();
        std::lock_guard lock(s.mutex);
        for (const auto& a : s.accounts)
            if (a->identifier() == account) owner = a;
        // A scripted error is taken only once the document has parsed and the account was found,
        // so earlier failures leave it for the next ingestion. The document is recorded as
        // ingested only when none of these checks fails.
        if (!owner) failure = recordsError(XJHealthRecordsErrorNotFound, "No account has this identifier");
        else if (auto scripted = std::exchange(s.nextIngestError, nullptr)) failure = scripted;
        else s.ingested.push_back({account, std::move(types), bytes});
    }
    // The document's records join the health store, where the records pages and the search find them.
    if (!failure) {
        // Done without the lock; `owner` holds the account, so it stays valid even if it is
        // deleted from the list meanwhile.
        const auto records = XJMedicalRecordsFromFHIRDocument(json, *owner);
        XJHealthStoreTesting::addObjects(std::vector<XJObjectRef>(records.begin(), records.end()));
    }
    queue_->async([failure, completion = std::move(completion)] {
        if (completion) completion(!failure, failure);
    });
}

// ---- test face

namespace XJHealthRecordsStoreTesting {

void seedAccount(XJClinicalAccountRef account) {
    if (!account) return;
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    // Seeding an identifier that is already there replaces that account. The erase must come
    // before the move below, since it still reads `account`.
    std::erase_if(s.accounts, [&](const auto& a) { return a->identifier() == account->identifier(); });
    s.accounts.push_back(std::move(account));
}

std::vector<XJClinicalAccountRef> accounts() {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    return s.accounts;
}

// Hits the next fetch of any kind: all accounts, by gateway or by source. Null takes back an error
// not yet used.
void failNextAccountFetch(KQErrorRef error) {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    s.nextFetchError = std::move(error);
}

// Used by the next call that begins a login, first or again; ending a login does not look at it.
void failNextLoginSession(KQErrorRef error) {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    s.nextSessionError = std::move(error);
}

// Shared by plain ingestion and document ingestion; whichever takes it first uses it up.
void failNextIngestion(KQErrorRef error) {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    s.nextIngestError = std::move(error);
}

void scriptLoginEnd(LoginEnd end) {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    s.loginEnds.push_back(std::move(end));
}

// Includes sessions past their expiry, as these are swept only when a login ends or on pruning.
std::vector<std::string> openLoginStates() {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> states;
    for (const auto& session : s.sessions) states.push_back(session.state);
    return states;
}

std::vector<IngestedDocument> ingestedDocuments() {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    return s.ingested;
}

// Listeners are dropped without being told that the state went back to Idle.
void resetAccounts() {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    s.accounts.clear();
    s.sessions.clear();
    s.loginEnds.clear();
    s.nextFetchError = s.nextSessionError = s.nextIngestError = nullptr;
    s.ingestionState = XJHealthRecordsIngestionStateIdle;
    s.listeners.clear();
    s.ingested.clear();
    s.offeredCredentials.clear();
    s.nextPruneError = nullptr;
}

void failNextPrune(KQErrorRef error) {
    auto& s = accountsState();
    std::lock_guard lock(s.mutex);
    s.nextPruneError = std::move(error);
}

XJClinicalAccountRef account(const std::string& title, const std::string& subtitle, std::optional<KQDate> lastFetchDate,
                             int64_t state, XJClinicalGatewayRef gateway) {
    XJClinicalAccount::Fields fields;
    fields.identifier = KQUUID::random();
    fields.title = title;
    fields.subtitle = subtitle;
    fields.state = state;
    // Only an account made in the error state asks for a new login.
    fields.needsRelogin = state == XJClinicalAccountStateError;
    fields.lastFetchDate = lastFetchDate;
    // The full name is needed because the parameter `gateway` hides the function. Without a
    // gateway, the title "A" gives one with the identifier "gw-A".
    fields.gateway = gateway ? std::move(gateway) : XJHealthRecordsStoreTesting::gateway("gw-" + title);
    // Read from the gateway just set, so the account and its gateway share one brand.
    fields.brand = fields.gateway->brand();
    fields.clinicalSource = XJSource::initWithNameBundleIdentifierIsApplication(
        title, std::string(XJClinicalSourceBundlePrefix) + fields.identifier.UUIDString(), false);
    return XJClinicalAccount::accountWithFields(std::move(fields));
}

// The other names come from the identifier: "gw-A" gives the title "Gateway gw-A" and the brand
// identifier "brand-gw-A".
XJClinicalGatewayRef gateway(const std::string& externalID, int64_t status, std::string loginURL) {
    // The default address already has a query, so beginSession joins the state to it with `&`.
    if (loginURL.empty()) loginURL = "https://login.example.test/authorize?client=rivora";
    return XJClinicalGateway::gatewayWithFields({externalID, "Gateway " + externalID, "", status, std::move(loginURL),
                                                 XJClinicalBrand::brandWithExternalIDTitle("brand-" + externalID, externalID), "",
                                                 XJClinicalGatewayTypePortal});
}

}  // namespace XJHealthRecordsStoreTesting
