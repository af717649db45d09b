#pragma once

// The phone app's preference functions and objects, its voicemail
// visibility answer and its one log handle. Shared by the app and its
// notification extension.
//
// The store is addressed in the current-user, current-host scope. No
// domain means the main bundle's identifier; an empty key or an empty
// domain reads none and writes nothing. Writes are synchronised before
// they return; nothing is cached.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/log/KQLog.h"

inline constexpr const char XNPreferencesDidChangeNotification[] = "XNPreferencesDidChangeNotification";
inline constexpr const char PHPhoneAppPreferencesDomain[] = "com.orvane.callwright";
inline constexpr const char PHPlinthorPreferencesDomain[] = "com.orvane.plinthor";

KQValue PHPreferencesGetValueInDomain(const std::string& key, const std::optional<std::string>& domain);
KQValue PHPreferencesGetValue(const std::string& key);
// A nil value removes the key.
void PHPreferencesSetValueInDomain(const std::string& key, const KQValue& value, const std::optional<std::string>& domain);

// True unless the shared application is a phone app that shows phone
// voicemail; then the telephony interface kit's answer.
bool PHShouldHideVoicemailUI();
// Subsystem "com.orvane.calls.callwright", category "Default"; one per process.
const KQLogHandle& PHDefaultLog();

// What a phone-style application answers about voicemail; the shared
// application adopts it when it is a phone app.
class PHVoicemailShowing {
public:
    virtual ~PHVoicemailShowing() = default;
    virtual bool showsPhoneVoicemail() const = 0;
};

class PHPreferences : public KQObject {
    KQ_CLASS(PHPreferences, KQObject)

public:
    static std::shared_ptr<PHPreferences> init();

    // When unset: the identifier of the bundle holding the object's class, then kept.
    virtual std::string domain();
    void setDomain(std::string domain) { domain_ = std::move(domain); }

    KQValue preferencesValueForKey(const std::string& key) { return preferencesValueForKeyDomain(key, domain()); }
    KQValue preferencesValueForKeyDomain(const std::string& key, const std::string& domain);
    // Every typed write ends here, so a subclass sees them all.
    virtual void setPreferencesValueForKey(const KQValue& value, const std::string& key);
    void setPreferencesValueForKeyDomain(const KQValue& value, const std::string& key, const std::string& domain);

    // The stored value when it is of the asked kind, else the default.
    KQValue numberForKeyDefaultValue(const std::string& key, const KQValue& defaultValue);
    bool boolForKeyDefaultValue(const std::string& key, bool defaultValue);
    int64_t integerForKeyDefaultValue(const std::string& key, int64_t defaultValue);
    uint64_t unsignedIntegerForKeyDefaultValue(const std::string& key, uint64_t defaultValue);
    std::string stringForKeyDefaultValue(const std::string& key, const std::string& defaultValue);

    void setNumberForKey(const KQValue& number, const std::string& key) { setPreferencesValueForKey(number, key); }
    void setStringForKey(const std::string& value, const std::string& key) { setPreferencesValueForKey(value, key); }
    void setBoolForKey(bool value, const std::string& key) { setNumberForKey(KQValue(value), key); }
    void setIntegerForKey(int64_t value, const std::string& key) { setNumberForKey(KQValue(value), key); }
    void setUnsignedIntegerForKey(uint64_t value, const std::string& key) { setNumberForKey(KQValue(value), key); }

protected:
    PHPreferences() = default;
    std::optional<std::string> domain_;
};

class XNPreferences : public PHPreferences {
    KQ_CLASS(XNPreferences, PHPreferences)

public:
    static std::shared_ptr<XNPreferences> sharedPreferences();
    // "com.orvane.callwright" when unset.
    std::string domain() override;
    // The base write, then XNPreferencesDidChangeNotification with the pair
    // key → value; a nil value is written without the notification, which
    // cannot carry it.
    void setPreferencesValueForKey(const KQValue& value, const std::string& key) override;

protected:
    XNPreferences() = default;
};

class PHPlinthorPreferences : public PHPreferences {
    KQ_CLASS(PHPlinthorPreferences, PHPreferences)

public:
    static std::shared_ptr<PHPlinthorPreferences> sharedPreferences();
    std::string domain() override { return PHPlinthorPreferencesDomain; }
    // Unless "PNDisableProximity" is true.
    bool isProximitySensorAvailable() { return !boolForKeyDefaultValue("PNDisableProximity", false); }

protected:
    PHPlinthorPreferences() = default;
};
