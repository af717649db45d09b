/*
 * Converts notification sections to and from dictionaries and keeps a list of them behind a mutex.
 * The dictionary form is the base for the rest: copy writes a section out and reads it back, and
 * isEqual compares two written forms. The store copies on the way in and on the way out, so no
 * caller shares an object with it, and an edit takes effect only through setSectionInfo.
 */
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(KQBulletinSectionInfo)
KQ_REGISTER_CLASS(KQBulletinStore)

std::shared_ptr<KQBulletinSectionInfo> KQBulletinSectionInfo::initWithSectionID(std::string sectionID) {
    auto info = std::shared_ptr<KQBulletinSectionInfo>(new KQBulletinSectionInfo());
    info->sectionID = std::move(sectionID);
    return info;
}

std::shared_ptr<KQBulletinSectionInfo> KQBulletinSectionInfo::defaultSectionInfoForType(int64_t sectionType) {
    auto info = initWithSectionID("");
    info->sectionType = sectionType;
    return info;
}

std::shared_ptr<KQBulletinSectionInfo> KQBulletinSectionInfo::initWithDictionary(const KQDictionary& d) {
    // An empty string passes this test, which lets a section from defaultSectionInfoForType be
    // copied before it has an identifier.
    if (!d.get("sectionID").isString()) return nullptr;
    auto info = initWithSectionID(d.get("sectionID").stringValue());
    info->subsectionID = d.get("subsectionID").stringValue();
    info->displayName = d.get("displayName").stringValue();
    // An absent or non-numeric key takes the fallback, so a dictionary holding just a sectionID
    // yields a section that allows notifications and shows in both places.
    auto flag = [&](const char* key, bool fallback) { return d.get(key).isNumber() ? d.get(key).boolValue() : fallback; };
    info->allowsNotifications = flag("allowsNotifications", true);
    info->showsInLockScreen = flag("showsInLockScreen", true);
    info->showsInNotificationCenter = flag("showsInNotificationCenter", true);
    int64_t type = d.get("alertType").isNumber() ? d.get("alertType").integerValue() : 1;
    // Checked before the cast so that the enum only holds its named values: 2 gives Alert, while 7
    // or -1 gives Banner, the same as a missing key.
    info->alertType = type >= 0 && type <= 2 ? static_cast<KQBulletinAlertType>(type) : KQBulletinAlertType::Banner;
    // A negative number leaves the behaviour unchosen; converted to unsigned, -1 would turn into
    // the largest 64-bit value.
    if (KQValue coalescing = d.get("veskaBulletinCoalescingBehavior"); coalescing.isNumber() && coalescing.integerValue() >= 0)
        info->coalescingBehavior = uint64_t(coalescing.integerValue());
    // Subsections go through this same function at any depth. One without a sectionID string of
    // its own is dropped and its siblings are kept.
    for (const auto& s : d.get("subsections").arrayValue())
        if (auto sub = initWithDictionary(s.dictionaryValue())) info->subsections.push_back(sub);
    info->sectionType = d.get("sectionType").integerValue();
    info->suppressFromSettings = d.get("suppressFromSettings").boolValue();
    if (d.get("iconData").isData()) info->iconData = d.get("iconData").dataValue();
    for (const auto& v : d.get("icon").arrayValue()) {
        const KQDictionary variant = v.dictionaryValue();
        info->icon.push_back({variant.get("format").integerValue(), variant.get("hasImageData").boolValue(),
                              variant.get("bundlePath").stringValue(), variant.get("imageName").stringValue(),
                              variant.get("precomposed").boolValue()});
    }
    return info;
}

std::optional<KQBulletinSectionIconVariant> KQBulletinSectionInfo::bestIconVariantForFormat(int64_t format) const {
    // With variants of formats 0 and 2, asking for 2 gives the second, and asking for 5 gives the
    // first in the list, whatever its format.
    for (const auto& variant : icon)
        if (variant.format == format) return variant;
    if (icon.empty()) return std::nullopt;
    return icon.front();
}

std::shared_ptr<KQBulletinSectionInfo> KQBulletinSectionInfo::subsectionWithID(const std::string& identifier) const {
    // Searches direct subsections only, not those nested deeper, and the first match wins.
    for (const auto& s : subsections)
        if (s->subsectionID == identifier) return s;
    return nullptr;
}

KQDictionary KQBulletinSectionInfo::dictionaryRepresentation() const {
    KQArray subs;
    for (const auto& s : subsections) subs.add(s->dictionaryRepresentation());
    KQDictionary d{{"sectionID", sectionID},
                   {"displayName", displayName},
                   {"allowsNotifications", allowsNotifications},
                   {"alertType", static_cast<int64_t>(alertType)},
                   {"showsInLockScreen", showsInLockScreen},
                   {"showsInNotificationCenter", showsInNotificationCenter},
                   {"subsections", subs}};
    // The keys from here on are written only when they differ from the member's default, and
    // initWithDictionary restores that default when the key is absent.
    if (!subsectionID.empty()) d.set("subsectionID", subsectionID);
    // This tests whether a behaviour was chosen, not its value, so a chosen 0 is written, whereas
    // a sectionType of 0 is left out.
    if (coalescingBehavior) d.set("veskaBulletinCoalescingBehavior", *coalescingBehavior);
    if (sectionType) d.set("sectionType", sectionType);
    if (suppressFromSettings) d.set("suppressFromSettings", true);
    if (!iconData.empty()) d.set("iconData", iconData);
    if (!icon.empty()) {
        KQArray variants;
        for (const auto& v : icon)
            variants.add(KQDictionary{{"format", v.format}, {"hasImageData", v.hasImageData}, {"bundlePath", v.bundlePath},
                                      {"imageName", v.imageName}, {"precomposed", v.precomposed}});
        d.set("icon", variants);
    }
    return d;
}

// The copy is deep, as subsections are rebuilt as new objects. A field is carried over only if
// dictionaryRepresentation writes it and initWithDictionary reads it, so a new field needs both.
// The sectionID is written even when empty, so the read does not refuse it.
std::shared_ptr<KQObject> KQBulletinSectionInfo::copy() const { return initWithDictionary(dictionaryRepresentation()); }

bool KQBulletinSectionInfo::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const KQBulletinSectionInfo*>(&other);
    // Equality covers just what the dictionary holds, subsections included; an object of another
    // class is unequal.
    return o && o->dictionaryRepresentation() == dictionaryRepresentation();
}

std::shared_ptr<KQBulletinStore> KQBulletinStore::sharedInstance() {
    return KQShared<KQBulletinStore>::get([] { return std::shared_ptr<KQBulletinStore>(new KQBulletinStore()); });
}

std::shared_ptr<KQBulletinSectionInfo> KQBulletinStore::sectionInfoForSectionID(const std::string& sectionID) const {
    std::lock_guard lock(mutex_);
    for (const auto& s : sections_)
        if (s->sectionID == sectionID) return kq::as<KQBulletinSectionInfo>(s->copy());
    return nullptr;
}

void KQBulletinStore::setSectionInfo(const std::shared_ptr<KQBulletinSectionInfo>& info) {
    if (!info) return;
    // Copied before taking the lock, which keeps the locked part short and cuts the stored section
    // off from later edits by the caller.
    auto stored = kq::as<KQBulletinSectionInfo>(info->copy());
    std::lock_guard lock(mutex_);
    for (auto& s : sections_)
        if (s->sectionID == info->sectionID) {
            // The whole section is replaced, not merged, and keeps its place in the list. New
            // sections go to the end, so sectionIDs answers in the order sections were first set.
            s = stored;
            return;
        }
    sections_.push_back(stored);
}

std::vector<std::string> KQBulletinStore::sectionIDs() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& s : sections_) ids.push_back(s->sectionID);
    return ids;
}
