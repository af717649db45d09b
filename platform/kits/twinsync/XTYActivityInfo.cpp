/*
 * Turns a client's registration dictionary into an XTYActivityInfo and back. activityWithPlist
 * checks the values and hands them to initWithLabel, which stores what it is given without checks.
 * Archiving reuses the same dictionary form, so decoding passes through the same validation as
 * reading a registration, and equality compares those dictionaries.
 */
#include "platform/kits/twinsync/XTYActivityInfo.h"

#include <functional>

#include "platform/core/KQFormat.h"

KQ_REGISTER_SECURE_CODING(XTYActivityInfo)

namespace {
constexpr const char* kLabel = "Label";
constexpr const char* kService = "ConnectionServiceName";
constexpr const char* kSessionTypes = "SessionTypes";
constexpr const char* kTimeout = "TimeoutSeconds";
constexpr const char* kPrelaunch = "CoralithPrelaunchBundleIdentifier";

// Treats a value of another type and an empty string alike, as nothing; callers that must tell
// them apart check the type first.
std::optional<std::string> nonEmptyString(const KQValue& v) {
    if (!v.isString() || v.stringValue().empty()) return std::nullopt;
    return v.stringValue();
}
}  // namespace

std::shared_ptr<XTYActivityInfo> XTYActivityInfo::activityWithPlist(const KQValue& plist) {
    if (!plist.isDictionary()) return nullptr;
    KQDictionary d = plist.dictionaryValue();
    auto label = nonEmptyString(d.get(kLabel));
    auto service = nonEmptyString(d.get(kService));
    if (!label || !service) return nullptr;
    // Stays empty when the key is absent. A present but empty array is kept as an empty array, so
    // the two cases remain distinct.
    std::optional<KQArray> types;
    KQValue typesValue = d.get(kSessionTypes);
    if (!typesValue.isNil()) {
        if (!typesValue.isArray()) return nullptr;
        for (const auto& t : typesValue.arrayValue()) {
            // One entry of another type rejects the whole registration rather than being skipped.
            if (!t.isNumber()) return nullptr;
        }
        types = typesValue.arrayValue();
    }
    KQValue timeout = d.get(kTimeout);
    if (!timeout.isNil() && !timeout.isNumber()) return nullptr;
    KQValue prelaunch = d.get(kPrelaunch);
    if (!prelaunch.isNil() && !prelaunch.isString()) return nullptr;
    // A prelaunch value of another type was refused above, while an empty string gets this far and
    // becomes nothing, as if the key were absent.
    return initWithLabel(*label, *service, types, timeout.doubleValue(), nonEmptyString(prelaunch));
}

std::shared_ptr<XTYActivityInfo> XTYActivityInfo::initWithLabel(std::string label, std::string connServiceName,
                                                                 std::optional<KQArray> sessionTypes,
                                                                 double timeoutSeconds,
                                                                 std::optional<std::string> prelaunchBundleIdentifier) {
    auto info = std::shared_ptr<XTYActivityInfo>(new XTYActivityInfo());
    info->label_ = std::move(label);
    info->connServiceName_ = std::move(connServiceName);
    info->sessionTypes_ = std::move(sessionTypes);
    info->timeoutSeconds_ = timeoutSeconds;
    info->prelaunch_ = std::move(prelaunchBundleIdentifier);
    return info;
}

KQDictionary XTYActivityInfo::plist() const {
    // The timeout is written even when the registration had none, whereas the two optional values
    // are written when present.
    KQDictionary d{{kLabel, label_}, {kService, connServiceName_}, {kTimeout, timeoutSeconds_}};
    if (sessionTypes_) d.set(kSessionTypes, *sessionTypes_);
    if (prelaunch_) d.set(kPrelaunch, *prelaunch_);
    return d;
}

std::shared_ptr<XTYActivityInfo> XTYActivityInfo::initWithCoder(KQCoder& coder) {
    KQValue plist = coder.decodeObjectOfClassesForKey(KQValueClasses::propertyListClasses(), "plist");
    // An archive whose dictionary fails validation, for example one without a label, decodes to
    // nullptr.
    return activityWithPlist(plist);
}

void XTYActivityInfo::encodeWithCoder(KQCoder& coder) const { coder.encodeObjectForKey(plist(), "plist"); }

std::string XTYActivityInfo::description() const {
    return KQFormat("<XTYActivityInfo %p; label=%@, service=%@, timeout=%.0f>", this, label_, connServiceName_,
                    timeoutSeconds_);
}

bool XTYActivityInfo::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const XTYActivityInfo*>(&other);
    return o && plist() == o->plist();
}

// Equal objects have equal labels and so equal hashes. Two registrations that share a label but
// differ elsewhere collide here and are told apart by isEqual.
uint64_t XTYActivityInfo::hash() const { return std::hash<std::string>()(label_); }

std::shared_ptr<KQObject> XTYActivityInfo::copy() const {
    // The object has no setters, so sharing it serves as a copy. The cast is there because the
    // return type is not const.
    return std::const_pointer_cast<KQObject>(shared_from_this());
}
