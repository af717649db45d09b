#pragma once

// Copies named keys of a synced domain to the active watch: each request
// carries the domain, exactly the named keys and their current values (an
// absent key travels as removed). Veska domains are read from the active
// watch's copy (QEJDomainAccessor), user-defaults domains from the phone's
// own preferences.
//
// The request goes to whatever the device link installs (setTransport):
// over the device-link service QEJSyncedPreferencesServiceName as a binary
// property list {"domain", "kind" ("veska" or "userDefaults"), "values":
// {key: value}, "removed": [key]}. Without a transport the request is only
// journalled. The journal (every request, in order) is the test face.
// With no active watch nothing is sent or journalled.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

inline constexpr const char QEJSyncedPreferencesServiceName[] = "com.kq.syncedpreferences";

struct QEJSyncRequest {
    std::string domain;
    bool userDefaults = false;
    std::vector<std::string> keys;  // sorted
    KQDictionary values;            // the keys that have a value
    KQUUID pairingID;               // the watch it went to (not part of the plist)
    // The device-link device of that watch when it is not the active one.
    std::optional<KQUUID> linkDevice;
    KQDictionary plist() const;
};

class QEJManager : public KQObject {
    KQ_CLASS(QEJManager, KQObject)

public:
    using Transport = std::function<void(const QEJSyncRequest&)>;

    static std::shared_ptr<QEJManager> init();

    // `keys` holds strings; nothing is sent for an empty set.
    void synchronizeVeskaDomainKeys(const std::string& domain, const KQSet& keys);
    void synchronizeUserDefaultsDomainKeys(const std::string& domain, const KQSet& keys);
    // To a given watch, active or not: the values are that pairing's, and the
    // request goes to `linkDevice` (the watch's device-link identifier).
    void synchronizeVeskaDomainKeysForPairing(const std::string& domain, const KQSet& keys, const KQUUID& pairingID,
                                              const std::string& pairingDataStore, const KQUUID& linkDevice);

    static void setTransport(Transport transport);
    static std::vector<QEJSyncRequest> journal();
    static void clearJournal();

protected:
    QEJManager() = default;

private:
    void send(QEJSyncRequest request);
    // Journals the request and hands it to the transport.
    static void deliver(const QEJSyncRequest& request);
};
