#pragma once

// The contacts store's favourites, authorisation and dual-SIM pieces.
//
// Favourites: an ordered list of entries, each a contact with one way of
// reaching it, kept in "/var/owner/Library/Contacts/Favorites.plist" under
// the state root; a saved change posts PCFavoritesListChangedExternallyNotification
// (system-wide).
//
// Authorisation: entity 0 is contacts; 3 means authorised (the default).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char PCActionTypeAudioCall[] = "AudioCall";
inline constexpr const char PCActionTypeVideoCall[] = "VideoCall";
inline constexpr const char PCActionTypeMessage[] = "Message";
inline constexpr const char PCActionTypeMail[] = "Mail";
inline constexpr const char PCActionTypeTTYCall[] = "TTYCall";
inline constexpr const char PCActionTypeTTYRelayCall[] = "TTYRelayCall";

enum class PCAuthorizationStatus : int64_t { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
enum class PCEntityType : int64_t { Contacts = 0 };

PCAuthorizationStatus PCContactStoreAuthorizationStatusForEntityType(PCEntityType type);
// Whether contact suggestions are included in suggested-contacts stores (default yes).
bool PCContactStoreContactSuggestionsEnabled();

// The contact property an entry reaches.
struct PCContactProperty {
    std::string contactIdentifier{};
    std::string key{};         // e.g. PCContactPhoneNumbersKey
    std::string identifier{};  // the labelled value's identifier
    std::string value{};       // the number or address
    std::optional<std::string> label{};
    bool operator==(const PCContactProperty&) const = default;
};

class PCFavoritesEntry : public KQObject {
    KQ_CLASS(PCFavoritesEntry, KQObject)

public:
    static std::shared_ptr<PCFavoritesEntry> initWithNameProperty(std::string name, PCContactProperty property,
                                                                   std::string actionType, std::string bundleIdentifier);
    // None for a dictionary of another shape.
    static std::shared_ptr<PCFavoritesEntry> entryWithDictionaryRepresentation(const KQDictionary& d);

    const std::string& name() const { return name_; }
    const std::string& actionType() const { return actionType_; }
    const PCContactProperty& contactProperty() const { return property_; }
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    std::string localizedContactPropertyLabel() const { return property_.label.value_or(""); }
    KQDictionary dictionaryRepresentation() const;

    // Starts the action (journalled); the completion runs on a background
    // queue with whether it started.
    void performActionWithCompletion(std::function<void(bool)> completion) const;

    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    PCFavoritesEntry() = default;

private:
    std::string name_, actionType_, bundleIdentifier_;
    PCContactProperty property_;
};
using PCFavoritesEntryRef = std::shared_ptr<PCFavoritesEntry>;

// Who places the calls of favourites (the telephony store, once loaded):
// answers whether the call started. Without one an action is only journalled.
using PCFavoritesCallPerformer = std::function<bool(const PCFavoritesEntry& entry)>;
void PCFavoritesSetCallPerformer(PCFavoritesCallPerformer performer);

// The stored list, in order.
std::vector<PCFavoritesEntryRef> PCFavoritesCopyEntries();
bool PCFavoritesSaveEntries(const std::vector<PCFavoritesEntryRef>& entries, KQErrorRef* error = nullptr);

class WXCallProviderManager;

// The contacts' dual-SIM manager: the preferred line of a contact.
class PCDyadixManager : public KQObject {
    KQ_CLASS(PCDyadixManager, KQObject)

public:
    static std::shared_ptr<PCDyadixManager> initWithCallProviderManager(std::shared_ptr<WXCallProviderManager> manager);
    const std::shared_ptr<WXCallProviderManager>& callProviderManager() const { return manager_; }
    // The account UUID string of the line preferred for the contact; none without a preference.
    std::optional<std::string> preferredLineForContactIdentifier(const std::string& contactIdentifier) const;

protected:
    PCDyadixManager() = default;

private:
    std::shared_ptr<WXCallProviderManager> manager_;
};

struct PCFavoritesTesting {
    static void setAuthorizationStatus(PCAuthorizationStatus status);
    static void setContactSuggestionsEnabled(bool enabled);
    // Each performed action as "<actionType> <value>".
    static std::vector<std::string> performedActions();
    static void setPreferredLine(const std::string& contactIdentifier, std::optional<std::string> accountUUID);
    static size_t dyadixManagersMade();
};
