/*
 * Reads and writes preferences through free functions, with objects on top that supply a domain
 * and typed access. A typed getter asks the virtual domain() where to look, reads through
 * PHPreferencesGetValueInDomain() and falls back to the default if the kind is wrong. Writes go
 * down the matching path to PHPreferencesSetValueInDomain(). Subclasses pick another domain, and
 * XNPreferences also announces its writes. The voicemail and log functions are independent of all
 * this.
 */
#include "phone/shared/PHPreferences.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQHostPreferences.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(PHPreferences)
KQ_REGISTER_CLASS(XNPreferences)
KQ_REGISTER_CLASS(PHPlinthorPreferences)

namespace {

// The domain to use, or none when nothing may be read or written.
std::optional<std::string> usableDomain(const std::string& key, const std::optional<std::string>& domain) {
    // Only a missing domain falls back to the main bundle; one that is given but empty is kept,
    // and so yields none below.
    std::string d = domain ? *domain : KQBundle::mainBundle()->bundleIdentifier();
    if (key.empty() || d.empty()) return std::nullopt;
    return d;
}

}  // namespace

KQValue PHPreferencesGetValueInDomain(const std::string& key, const std::optional<std::string>& domain) {
    auto d = usableDomain(key, domain);
    if (!d) return {};
    return KQHostPreferencesCopyValue(key, *d);
}

KQValue PHPreferencesGetValue(const std::string& key) {
    return PHPreferencesGetValueInDomain(key, std::nullopt);
}

// Takes the key before the value, while the member setters take the value first. A string converts
// to KQValue, so swapping two strings still compiles.
void PHPreferencesSetValueInDomain(const std::string& key, const KQValue& value, const std::optional<std::string>& domain) {
    auto d = usableDomain(key, domain);
    if (!d) return;
    KQHostPreferencesSetValue(key, value, *d);
    KQHostPreferencesSynchronize(*d);
}

bool PHShouldHideVoicemailUI() {
    auto app = UXApplication::sharedApplication();
    // The cast gives null both when there is no application and when it is of another kind, so
    // either case hides the voicemail UI.
    auto* phone = dynamic_cast<const PHVoicemailShowing*>(app.get());
    if (!phone || !phone->showsPhoneVoicemail()) return true;
    return KJShouldHideVoicemailUI();
}

const KQLogHandle& PHDefaultLog() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.calls.callwright", "Default");
    return handle;
}

std::shared_ptr<PHPreferences> PHPreferences::init() {
    return std::shared_ptr<PHPreferences>(new PHPreferences());
}

// Looked up on first use and kept; a later setDomain() still replaces it.
std::string PHPreferences::domain() {
    if (!domain_) domain_ = KQBundle::bundleForClass(objectClass())->bundleIdentifier();
    return *domain_;
}

KQValue PHPreferences::preferencesValueForKeyDomain(const std::string& key, const std::string& domain) {
    return PHPreferencesGetValueInDomain(key, domain);
}

void PHPreferences::setPreferencesValueForKey(const KQValue& value, const std::string& key) {
    setPreferencesValueForKeyDomain(value, key, domain());
}

// Not virtual, and it goes straight to the free function, so a write made here skips a subclass's
// setPreferencesValueForKey() and its notification.
void PHPreferences::setPreferencesValueForKeyDomain(const KQValue& value, const std::string& key,
                                                    const std::string& domain) {
    PHPreferencesSetValueInDomain(key, value, domain);
}

// Nothing is converted: a stored string gives the default even if it holds digits.
KQValue PHPreferences::numberForKeyDefaultValue(const std::string& key, const KQValue& defaultValue) {
    KQValue v = preferencesValueForKey(key);
    return v.isNumber() ? v : defaultValue;
}

// Passing nil as the inner default separates "no number stored" from a stored false. With a
// default of true, a stored false returns false, and a missing key returns true.
bool PHPreferences::boolForKeyDefaultValue(const std::string& key, bool defaultValue) {
    KQValue v = numberForKeyDefaultValue(key, {});
    return v.isNil() ? defaultValue : v.boolValue();
}

// A stored 0 with a default of 5 returns 0; only a missing or non-number value returns 5.
int64_t PHPreferences::integerForKeyDefaultValue(const std::string& key, int64_t defaultValue) {
    KQValue v = numberForKeyDefaultValue(key, {});
    return v.isNil() ? defaultValue : v.integerValue();
}

uint64_t PHPreferences::unsignedIntegerForKeyDefaultValue(const std::string& key, uint64_t defaultValue) {
    KQValue v = numberForKeyDefaultValue(key, {});
    return v.isNil() ? defaultValue : v.unsignedValue();
}

// A stored empty string is still a string, so it is returned rather than the default.
std::string PHPreferences::stringForKeyDefaultValue(const std::string& key, const std::string& defaultValue) {
    KQValue v = preferencesValueForKey(key);
    return v.isString() ? v.stringValue() : defaultValue;
}

// The constructor is protected, so the object is made in this lambda, which has the class's
// access.
std::shared_ptr<XNPreferences> XNPreferences::sharedPreferences() {
    return KQShared<XNPreferences>::get([] { return std::shared_ptr<XNPreferences>(new XNPreferences()); });
}

std::string XNPreferences::domain() {
    if (!domain_) domain_ = PHPhoneAppPreferencesDomain;
    return *domain_;
}

// The write comes first, so an observer that reads the key gets the new value. The old value is
// not compared, so writing the same value twice posts twice.
void XNPreferences::setPreferencesValueForKey(const KQValue& value, const std::string& key) {
    PHPreferences::setPreferencesValueForKey(value, key);
    if (value.isNil()) return;
    KQNotificationCenter::defaultCenter().postNotification(KQNotification{
        XNPreferencesDidChangeNotification, this, std::static_pointer_cast<const KQObject>(shared_from_this()),
        KQDictionary{{key, value}}});
}

// This class's domain() ignores the stored domain_, so setDomain() does not redirect the object,
// and its writes post no notification.
std::shared_ptr<PHPlinthorPreferences> PHPlinthorPreferences::sharedPreferences() {
    return KQShared<PHPlinthorPreferences>::get(
        [] { return std::shared_ptr<PHPlinthorPreferences>(new PHPlinthorPreferences()); });
}
