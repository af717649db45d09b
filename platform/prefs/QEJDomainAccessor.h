#pragma once

// Synced per-watch preference domains. Each pairing keeps its own copy of
// a domain inside its pairing data store, at
// "<pairing data store>/SyncedPreferences/<domain>.plist", with the same
// file format, locking and caching as the phone's own domains.
//
// The one-argument form binds to the active watch, which the registry
// client kit names through setActivePairingResolver (prefs cannot reach the
// registry itself); without a resolver or an active watch with a data store
// it gives nil, as does an invalid domain name or an empty data store path.
//
// initWithDomainOrNoWatch is the form for callers that keep one accessor
// whatever the registry says (the panes): with no active watch it answers an
// unbound accessor that reads as empty and drops writes. Either form stays
// bound to the watch that was active when it was made.
//
// Writes land on disk at once; synchronize drops the cached copy so a read
// sees other writers. Absent keys read as nil, NO, 0 and 0.0; a key of
// another kind reads as if absent.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class KQPreferences;
class VXDevice;

// The watch's global preference domain (its locale and other system-wide values).
inline constexpr const char QEJGlobalDomain[] = ".GlobalDomain";

class QEJDomainAccessor : public KQObject {
    KQ_CLASS(QEJDomainAccessor, KQObject)

public:
    struct Pairing {
        KQUUID pairingID;
        std::string pairingDataStore;
    };
    using ActivePairingResolver = std::function<std::optional<Pairing>()>;

    static std::shared_ptr<QEJDomainAccessor> initWithDomain(const std::string& domain);
    static std::shared_ptr<QEJDomainAccessor> initWithDomainPairingIDPairingDataStore(const std::string& domain,
                                                                                    const KQUUID& pairingID,
                                                                                    const std::string& pairingDataStore);

    // One watch's copy, from its pairing ID and data store; nil when the watch
    // lacks either. Defined by the registry client kit, which callers of this
    // form link for the device record anyway.
    static std::shared_ptr<QEJDomainAccessor> initWithDomainPairedDevice(const std::string& domain,
                                                                        const std::shared_ptr<const VXDevice>& device);

    // nil only for an invalid domain name.
    static std::shared_ptr<QEJDomainAccessor> initWithDomainOrNoWatch(const std::string& domain);

    static void setActivePairingResolver(ActivePairingResolver resolver);
    // What the resolver names now; none without a resolver or active watch.
    static std::optional<Pairing> activePairing();
    // Where a pairing's synced domains live.
    static std::string syncedPreferencesFolder(const std::string& pairingDataStore);
    // The names of the domains that pairing keeps (strings; empty when none).
    static KQSet copyDomainListForPairingIDPairingDataStore(const KQUUID& pairingID, const std::string& pairingDataStore);

    const std::string& domain() const { return domain_; }
    const KQUUID& pairingID() const { return pairingID_; }
    const std::string& pairingDataStore() const { return pairingDataStore_; }
    // False for an accessor made while no watch was active.
    bool isBound() const { return store_ != nullptr; }

    KQValue objectForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    // `keyExistsAndHasValidFormat` tells whether the key holds a boolean
    // or number (for integers and doubles: a number).
    bool boolForKeyKeyExistsAndHasValidFormat(const std::string& key, bool* keyExistsAndHasValidFormat) const;
    int64_t integerForKey(const std::string& key, bool* keyExistsAndHasValidFormat = nullptr) const;
    double doubleForKey(const std::string& key, bool* keyExistsAndHasValidFormat = nullptr) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    KQDictionary dictionaryForKey(const std::string& key) const;
    KQArray arrayForKey(const std::string& key) const;
    KQArray copyKeyList() const;

    // A nil value removes the key. False when the write failed.
    bool setObjectForKey(const KQValue& value, const std::string& key);
    bool setBoolForKey(bool value, const std::string& key) { return setObjectForKey(value, key); }
    bool setIntegerForKey(int64_t value, const std::string& key) { return setObjectForKey(value, key); }
    bool removeObjectForKey(const std::string& key) { return setObjectForKey(KQValue(), key); }
    bool synchronize();
    // The same with its error: nil when it worked.
    KQErrorRef synchronizeWithError();

    std::string description() const override;

protected:
    QEJDomainAccessor() = default;

private:
    std::string domain_;
    KQUUID pairingID_;
    std::string pairingDataStore_;
    std::shared_ptr<KQPreferences> store_;
};
