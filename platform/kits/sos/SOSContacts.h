#pragma once

// The emergency library's contacts side: whether emergency messages may go
// to the emergency contacts, whether this phone can call for help, and the
// contacts kept from before they moved into the Medical ID. Callers look the
// classes up by name (SOSLibraryClassNamed), since the library may be absent.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <functional>
#include <optional>

#include "platform/core/KQObject.h"
#include "platform/kits/sos/SOSFallDetection.h"

// Where the choice is kept: SOSPreferencesDomain, the library's own domain.
inline constexpr const char SOSAllowedToMessageContactsKey[] = "SOSAllowedToMessageContacts";

struct SOSContact {
    std::string name, phoneNumber;
    friend bool operator==(const SOSContact&, const SOSContact&) = default;
};

class SOSLegacyContactsManager : public KQObject {
    KQ_CLASS(SOSLegacyContactsManager, KQObject)
public:
    static std::shared_ptr<SOSLegacyContactsManager> init() { return std::shared_ptr<SOSLegacyContactsManager>(new SOSLegacyContactsManager()); }
    std::vector<SOSContact> SOSLegacyContacts() const;

protected:
    SOSLegacyContactsManager() = default;
};

// The in-process notification posted when the emergency contacts changed.
inline constexpr const char SOSContactsChangedNotification[] = "SOSContactsChangedNotification";

class SOSContactsManager : public KQObject {
    KQ_CLASS(SOSContactsManager, KQObject)
public:
    static std::shared_ptr<SOSContactsManager> init() { return std::shared_ptr<SOSContactsManager>(new SOSContactsManager()); }
    std::shared_ptr<SOSLegacyContactsManager> legacyContactsManager() const { return SOSLegacyContactsManager::init(); }
    bool SOSLegacyContactsExist() const { return !legacyContactsManager()->SOSLegacyContacts().empty(); }
    // The Medical ID's emergency contacts, on another queue; none when they
    // could not be read within `timeout` seconds.
    void SOSContactsWithTimeoutAndCompletion(double timeout, std::function<void(std::optional<std::vector<SOSContact>>)> completion);

protected:
    SOSContactsManager() = default;
};

class SOSManager : public KQObject {
    KQ_CLASS(SOSManager, KQObject)
public:
    static std::shared_ptr<SOSManager> sharedInstance();
    bool isAllowedToMessageSOSContacts() const;
    void setAllowedToMessageSOSContacts(bool allowed);
};

// The library's class of that name; none while the library is absent.
const KQClass* SOSLibraryClassNamed(std::string_view name);
