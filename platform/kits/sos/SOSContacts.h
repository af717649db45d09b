#pragma once

// The emergency library's contacts side: whether emergency messages may go
// to the emergency contacts, whether this phone can call for help, and the
// contacts kept from before they moved into the Medical ID. Callers look the
// classes up by name (SOSLibraryClassNamed), since the library may be absent.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/KQObject.h"

// Where the choice is kept (a preference domain of the library's own).
inline constexpr const char SOSPreferencesDomain[] = "com.orvane.sos";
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

class SOSContactsManager : public KQObject {
    KQ_CLASS(SOSContactsManager, KQObject)
public:
    std::shared_ptr<SOSLegacyContactsManager> legacyContactsManager() const { return SOSLegacyContactsManager::init(); }
    bool SOSLegacyContactsExist() const { return !legacyContactsManager()->SOSLegacyContacts().empty(); }
};

class SOSUtilities : public KQObject {
    KQ_CLASS(SOSUtilities, KQObject)
public:
    // Whether this phone can call for help (the device's "telephony").
    static bool deviceSupportsSOS();
};

class SOSManager : public KQObject {
    KQ_CLASS(SOSManager, KQObject)
public:
    bool isAllowedToMessageSOSContacts() const;
    void setAllowedToMessageSOSContacts(bool allowed);
};

// The library's class of that name; none while the library is absent.
const KQClass* SOSLibraryClassNamed(std::string_view name);
