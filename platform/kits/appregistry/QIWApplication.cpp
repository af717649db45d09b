/*
 * Builds, archives, compares and prints the registry's records. They nest: a workspace info holds
 * apps and each app holds one state, so encoding the outer record reaches the inner ones through
 * the coder, and decoding rebuilds them through the same static init functions that callers use.
 * An app's identity, parent and names are read out of its info plist on demand, not kept in fields
 * of their own. Optional fields are written only when set, so a missing key comes back as unset.
 * The key strings in each encode and decode pair must stay the same.
 */
#include "platform/kits/appregistry/QIWApplication.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"

KQ_REGISTER_SECURE_CODING(QIWApplicationState)
KQ_REGISTER_SECURE_CODING(QIWApplication)
KQ_REGISTER_SECURE_CODING(QIWWorkspaceInfo)

std::shared_ptr<QIWApplicationState> QIWApplicationState::initWithRestrictedRemovedSystemApp(bool restricted,
                                                                                            bool removedSystemApp) {
    // Uses new because the default constructor is protected, which std::make_shared could not
    // reach.
    auto state = std::shared_ptr<QIWApplicationState>(new QIWApplicationState());
    state->restricted_ = restricted;
    state->removedSystemApp_ = removedSystemApp;
    return state;
}

std::shared_ptr<QIWApplicationState> QIWApplicationState::initWithCoder(KQCoder& coder) {
    return initWithRestrictedRemovedSystemApp(coder.decodeBoolForKey("isRestricted"),
                                              coder.decodeBoolForKey("isRemovedSystemApp"));
}

void QIWApplicationState::encodeWithCoder(KQCoder& coder) const {
    coder.encodeBoolForKey(restricted_, "isRestricted");
    coder.encodeBoolForKey(removedSystemApp_, "isRemovedSystemApp");
}

bool QIWApplicationState::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const QIWApplicationState*>(&other);
    // The pointer form of dynamic_cast gives null for an object of another class, so a mismatch
    // compares unequal instead of throwing.
    return o && o->restricted_ == restricted_ && o->removedSystemApp_ == removedSystemApp_;
}

std::string QIWApplicationState::description() const {
    return KQFormat("<QIWApplicationState restricted=%s removedSystemApp=%s>", restricted_ ? "YES" : "NO",
                    removedSystemApp_ ? "YES" : "NO");
}

// Starts with a real state object because encoding and isEqual() use appState_ without a null
// check.
QIWApplication::QIWApplication() : appState_(QIWApplicationState::initWithRestrictedRemovedSystemApp(false, false)) {}

std::shared_ptr<QIWApplication> QIWApplication::init() { return std::shared_ptr<QIWApplication>(new QIWApplication()); }

std::shared_ptr<QIWApplication> QIWApplication::initWithApplicationIdentifier(const std::string& identifier) {
    auto app = init();
    // The plist gets this one entry, so applicationIdentifier() returns the identifier while the
    // parent, display name and bundle name are none.
    app->setInfoPlist(KQDictionary{{KQBundleIdentifierKey, identifier}});
    return app;
}

std::shared_ptr<QIWApplication> QIWApplication::initWithCoder(KQCoder& coder) {
    const KQClassSet plist = KQValueClasses::propertyListClasses();
    auto app = init();
    KQValue info = coder.decodeObjectOfClassesForKey(plist, "infoProperties");
    // The type check leaves the field unset when the value is not a dictionary, which keeps "no
    // plist" distinct from an empty plist.
    if (info.isDictionary()) app->infoProperties_ = info.dictionaryValue();
    app->localizedStrings_ = coder.decodeObjectOfClassesForKey(plist, "localizedStrings").dictionaryValue();
    KQValue store = coder.decodeObjectOfClassesForKey(plist, "HarvelPlistStrings");
    if (store.isDictionary()) app->harvelPlistStrings_ = store.dictionaryValue();
    // Archived as 64 bits and narrowed to 32 here. Numbers written by encodeWithCoder() come from
    // a uint32_t and lose nothing; a larger one would keep its low 32 bits.
    app->sequenceNumber_ = static_cast<uint32_t>(coder.decodeUInt64ForKey("sequenceNumber"));
    KQValue type = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "kestraneBundleType");
    if (type.isString()) app->bundleType_ = type.stringValue();
    KQValue tags = coder.decodeObjectOfClassesForKey(plist, "appTags");
    if (tags.isArray()) {
        std::vector<std::string> list;
        // Entries that are not strings are dropped one by one: an array of "hidden" and the number
        // 7 gives just "hidden". An empty array still gives a set, empty list, not an unset one.
        for (const auto& tag : tags.arrayValue())
            if (tag.isString()) list.push_back(tag.stringValue());
        app->appTags_ = std::move(list);
    }
    // Without a state in the archive the app keeps the default one from init(), so appState_ stays
    // non-null.
    if (auto state = coder.decodeObjectOfClassForKey<QIWApplicationState>("appState")) app->appState_ = state;
    // The key is looked for first because a missing one means true, the field's own default, and
    // must not be confused with an archived false.
    app->supportsForeground_ =
        coder.containsValueForKey("supportsForegroundApplication") ? coder.decodeBoolForKey("supportsForegroundApplication")
                                                                    : true;
    return app;
}

void QIWApplication::encodeWithCoder(KQCoder& coder) const {
    if (infoProperties_) coder.encodeObjectForKey(*infoProperties_, "infoProperties");
    coder.encodeObjectForKey(localizedStrings_, "localizedStrings");
    if (harvelPlistStrings_) coder.encodeObjectForKey(*harvelPlistStrings_, "HarvelPlistStrings");
    coder.encodeUInt64ForKey(sequenceNumber_, "sequenceNumber");
    if (bundleType_) coder.encodeObjectForKey(*bundleType_, "kestraneBundleType");
    // A set but empty tag list is still written as an empty array, since isEqual() tells it apart
    // from unset tags.
    if (appTags_) {
        KQArray tags;
        for (const auto& tag : *appTags_) tags.add(tag);
        coder.encodeObjectForKey(tags, "appTags");
    }
    // Written without a check, which relies on the constructor, the setter and the decoder all
    // keeping appState_ non-null.
    coder.encodeObjectForKey(KQValue(appState_), "appState");
    coder.encodeBoolForKey(supportsForeground_, "supportsForegroundApplication");
}

std::string QIWApplication::applicationIdentifier() const {
    if (!infoProperties_) return {};
    KQValue identifier = infoProperties_->get(KQBundleIdentifierKey);
    return identifier.isString() ? identifier.stringValue() : std::string();
}

std::optional<std::string> QIWApplication::parentApplicationBundleIdentifier() const {
    if (!infoProperties_) return std::nullopt;
    KQValue parent = infoProperties_->get(QIWInfoParentApplicationIdentifierKey);
    // An empty string counts as no parent, so a returned value has at least one character.
    if (!parent.isString() || parent.stringValue().empty()) return std::nullopt;
    return parent.stringValue();
}

bool QIWApplication::hasAppTag(const std::string& tag) const {
    // Unset tags end the test before the list is touched. The match is exact, so "Hidden" does not
    // match a "hidden" tag.
    return appTags_ && std::find(appTags_->begin(), appTags_->end(), tag) != appTags_->end();
}

bool QIWApplication::isHidden() const { return hasAppTag(QIWHiddenAppTag); }

namespace {
// Shared by the two name getters: gives the text under the key, or none when the plist is unset or
// the value is not a string or is empty.
std::optional<std::string> infoText(const std::optional<KQDictionary>& info, const char* key) {
    if (!info) return std::nullopt;
    const KQValue value = info->get(key);
    if (!value.isString() || value.stringValue().empty()) return std::nullopt;
    return value.stringValue();
}
}  // namespace

std::optional<std::string> QIWApplication::localizedDisplayName() const { return infoText(infoProperties_, KQBundleDisplayNameKey); }

std::optional<std::string> QIWApplication::bundleName() const { return infoText(infoProperties_, "KQBundleName"); }

void QIWApplication::setAppState(std::shared_ptr<QIWApplicationState> state) {
    // A null state is replaced by the default one, which keeps the pointer fit to dereference
    // elsewhere.
    appState_ = state ? std::move(state) : QIWApplicationState::initWithRestrictedRemovedSystemApp(false, false);
}

bool QIWApplication::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const QIWApplication*>(&other);
    // Optionals are equal when both are unset, and unset differs from set but empty. The states
    // are compared by content, since two separately decoded copies of one app hold different state
    // objects.
    return o && o->infoProperties_ == infoProperties_ && o->localizedStrings_ == localizedStrings_ &&
           o->harvelPlistStrings_ == harvelPlistStrings_ && o->sequenceNumber_ == sequenceNumber_ &&
           o->bundleType_ == bundleType_ && o->appTags_ == appTags_ && o->appState_->isEqual(*appState_) &&
           o->supportsForeground_ == supportsForeground_;
}

std::string QIWApplication::description() const {
    return KQFormat("<QIWApplication %p; identifier=%@; hidden=%s>", this, applicationIdentifier(),
                    isHidden() ? "YES" : "NO");
}

std::shared_ptr<QIWWorkspaceInfo> QIWWorkspaceInfo::initWithApplicationsUUIDSequenceNumber(
    std::vector<QIWApplicationRef> applications, std::optional<KQUUID> uuid, std::optional<uint32_t> sequenceNumber) {
    auto info = std::shared_ptr<QIWWorkspaceInfo>(new QIWWorkspaceInfo());
    info->applications_ = std::move(applications);
    info->uuid_ = uuid;
    info->sequenceNumber_ = sequenceNumber;
    return info;
}

std::shared_ptr<QIWWorkspaceInfo> QIWWorkspaceInfo::initWithCoder(KQCoder& coder) {
    std::vector<QIWApplicationRef> applications;
    // The allowed classes name the state as well as the app, because each app in the array carries
    // a state object inside it.
    KQValue list = coder.decodeObjectOfClassesForKey(
        {KQValueClasses::array(), QIWApplication::kqClass(), QIWApplicationState::kqClass()}, "applications");
    // An entry that does not come back as an app is skipped, so the list can be shorter than the
    // archived one but gains no null pointers here.
    for (const auto& entry : list.arrayValue())
        if (auto app = entry.objectAs<QIWApplication>()) applications.push_back(app);
    std::optional<KQUUID> uuid;
    KQValue u = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "UUID");
    if (u.isUUID()) uuid = u.uuidValue();
    std::optional<uint32_t> sequence;
    // Checking for the key keeps an archived 0 apart from no number at all.
    if (coder.containsValueForKey("sequenceNumber"))
        sequence = static_cast<uint32_t>(coder.decodeUInt64ForKey("sequenceNumber"));
    return initWithApplicationsUUIDSequenceNumber(std::move(applications), uuid, sequence);
}

void QIWWorkspaceInfo::encodeWithCoder(KQCoder& coder) const {
    KQArray list;
    for (const auto& app : applications_) list.add(KQValue(app));
    coder.encodeObjectForKey(list, "applications");
    // An unset UUID or sequence number leaves its key out, which initWithCoder() reads back as
    // unset.
    if (uuid_) coder.encodeObjectForKey(*uuid_, "UUID");
    if (sequenceNumber_) coder.encodeUInt64ForKey(*sequenceNumber_, "sequenceNumber");
}

std::string QIWWorkspaceInfo::description() const {
    return KQFormat("<QIWWorkspaceInfo %p; UUID=%@; sequenceNumber=%@; applicationCount=%llu>", this,
                    uuid_ ? uuid_->UUIDString() : std::string("(null)"),
                    sequenceNumber_ ? std::to_string(*sequenceNumber_) : std::string("(null)"),
                    static_cast<unsigned long long>(applications_.size()));
}
