#pragma once

// The contact store: one SQLite file under the state root that every process
// opens, so a daemon and a seeding or test process share it. Calls are
// synchronous on the caller's thread; a store object is used by one thread
// at a time.
//
// Unification: raw records that share a link identifier form one unified
// contact, identified by that link identifier, whose values are those of its
// preferred-for-name record (else its first) and whose linked contacts are
// the raw records in store order. A record without a link is its own unified
// contact and has no linked contacts.
//
// Saves post "__KDDataBaseChangedByOtherProcessNotification" system-wide and
// PCContactStoreDidChangeNotification in process; a save of several records
// is bracketed by "KDSyncClientBeginningMultiSave" and
// "KDSyncClientFinishedMultiSave".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/stores/contacts/PCContact.h"

inline constexpr const char PCContactStoreDidChangeNotification[] = "PCContactStoreDidChangeNotification";
inline constexpr const char PCDatabaseChangedByOtherProcessNotification[] =
    "__KDDataBaseChangedByOtherProcessNotification";
inline constexpr const char PCSyncClientBeginningMultiSaveNotification[] = "KDSyncClientBeginningMultiSave";
inline constexpr const char PCSyncClientFinishedMultiSaveNotification[] = "KDSyncClientFinishedMultiSave";
inline constexpr const char PCFavoritesListChangedExternallyNotification[] =
    "KDFavoritesListChangedExternallyNotification";
inline constexpr const char PCContactStoreErrorDomain[] = "PCContactStoreErrorDomain";
inline constexpr int64_t PCContactStoreErrorDatabase = 1;
inline constexpr int64_t PCContactStoreErrorRecordDoesNotExist = 200;
// The store file, resolved under the state root.
inline constexpr const char PCContactStorePath[] = "/var/owner/Library/Contacts/Contacts.db";

// Which contacts a fetch selects.
struct PCContactPredicate {
    enum class Kind { All, Identifiers, LegacyIdentifier, Range, EmailAddress, PhoneNumber, SocialProfile };
    Kind kind = Kind::All;
    std::vector<std::string> identifiers;
    int64_t legacyIdentifier = 0;
    int64_t location = 0;
    int64_t length = 0;
    std::string emailAddress;
    PCPhoneNumber phoneNumber;
    PCSocialProfile socialProfile;

    // Contacts with an entry equal to the address; with a number alike
    // across national and international forms; with a profile of the same
    // user name (and service, when the profile names one).
    static PCContactPredicate predicateForContactsMatchingEmailAddress(std::string address);
    static PCContactPredicate predicateForContactsMatchingPhoneNumber(PCPhoneNumber number);
    static PCContactPredicate predicateForContactsMatchingSocialProfile(PCSocialProfile profile);

    static PCContactPredicate predicateForContactsWithIdentifiers(std::vector<std::string> identifiers);
    static PCContactPredicate predicateForContactsWithLegacyIdentifier(int64_t legacyIdentifier);
    // Places location … location + length - 1 of the preferred-name order.
    static PCContactPredicate predicateForContactsInRange(int64_t location, int64_t length);
    std::string description() const;
};

enum class PCContactSortOrder : int { None = 0, UserDefault = 1, GivenName = 2, FamilyName = 3 };

class PCContactFetchRequest : public KQObject {
    KQ_CLASS(PCContactFetchRequest, KQObject)

public:
    static std::shared_ptr<PCContactFetchRequest> initWithKeysToFetch(std::vector<std::string> keys);

    const std::vector<std::string>& keysToFetch() const { return keysToFetch_; }
    const std::optional<PCContactPredicate>& predicate() const { return predicate_; }
    void setPredicate(std::optional<PCContactPredicate> p) { predicate_ = std::move(p); }
    PCContactSortOrder sortOrder() const { return sortOrder_; }
    void setSortOrder(PCContactSortOrder order) { sortOrder_ = order; }
    bool unifyResults() const { return unifyResults_; }
    void setUnifyResults(bool unify) { unifyResults_ = unify; }

protected:
    PCContactFetchRequest() = default;

private:
    std::vector<std::string> keysToFetch_;
    std::optional<PCContactPredicate> predicate_;
    PCContactSortOrder sortOrder_ = PCContactSortOrder::None;
    bool unifyResults_ = true;
};
using PCContactFetchRequestRef = std::shared_ptr<PCContactFetchRequest>;

class PCSaveRequest : public KQObject {
    KQ_CLASS(PCSaveRequest, KQObject)

public:
    static std::shared_ptr<PCSaveRequest> init() { return std::shared_ptr<PCSaveRequest>(new PCSaveRequest()); }
    void addContact(const PCMutableContactRef& contact) { added_.push_back(contact); }
    void updateContact(const PCMutableContactRef& contact) { updated_.push_back(contact); }
    void deleteContact(const PCMutableContactRef& contact) { deleted_.push_back(contact->identifier()); }
    size_t recordCount() const { return added_.size() + updated_.size() + deleted_.size(); }

private:
    friend class PCContactStore;
    PCSaveRequest() = default;
    std::vector<PCMutableContactRef> added_, updated_;
    std::vector<std::string> deleted_;
};

inline constexpr uint64_t PCContactStoreOptionIncludeSuggestions = 2;

class PCContactStore : public KQObject {
    KQ_CLASS(PCContactStore, KQObject)

public:
    // A handle on the shared file; none when it cannot be opened.
    static std::shared_ptr<PCContactStore> init();
    // The same with store options (bit set, kept as data: 1 and 4 the app's
    // usual ones, 2 to include contact suggestions: records marked suggested,
    // which every other store leaves out of its fetches and counts).
    static std::shared_ptr<PCContactStore> initWithOptions(uint64_t options);
    uint64_t options() const { return options_; }
    bool includesSuggestions() const { return (options_ & PCContactStoreOptionIncludeSuggestions) != 0; }
    ~PCContactStore() override;

    using Visitor = std::function<void(const PCContactRef& contact, bool* stop)>;
    // False with an error when the fetch fails (nothing is visited then).
    bool enumerateContactsWithFetchRequestError(const PCContactFetchRequestRef& request, KQErrorRef* error,
                                                const Visitor& visitor);
    // The unified contacts the predicate selects, with those keys; none with
    // an error when the fetch fails, or with PCContactStoreErrorRecordDoesNotExist
    // when nothing matches.
    std::optional<std::vector<PCContactRef>> unifiedContactsMatchingPredicateKeysToFetchError(
        const PCContactPredicate& predicate, const std::vector<std::string>& keys, KQErrorRef* error);
    std::optional<int64_t> unifiedContactCountWithError(KQErrorRef* error);
    std::optional<int64_t> contactCountForFetchRequestError(const PCContactFetchRequestRef& request, KQErrorRef* error);
    // The user's own card, as its raw record identifiers.
    std::optional<std::string> meContactIdentifier(KQErrorRef* error = nullptr);
    bool executeSaveRequestError(const std::shared_ptr<PCSaveRequest>& request, KQErrorRef* error);
    // The unified contact holding that identifier, with those keys; nil with an error
    // when the fetch fails or there is none (PCContactFormatter.cpp).
    PCContactRef unifiedContactWithIdentifierKeysToFetchError(const std::string& identifier, const std::vector<std::string>& keys,
                                                              KQErrorRef* error);

    struct Impl;

protected:
    PCContactStore() = default;
    friend struct PCContactStoreTesting;

private:
    std::unique_ptr<Impl> impl_;
    uint64_t options_ = 0;
};
using PCContactStoreRef = std::shared_ptr<PCContactStore>;
