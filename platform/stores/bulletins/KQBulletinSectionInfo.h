#pragma once

// The phone apps' notification sections, as the notification settings keep
// them: a scriptable in-memory store (tests and the pane host seed it).
// A section has subsections with an identifier and display name, whether it
// allows notifications, its alert type and whether it shows in the lock
// screen and in the notification centre.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

enum class KQBulletinAlertType : int64_t { None = 0, Banner = 1, Alert = 2 };

// One form of a section's icon: image data of its own (the section's
// iconData), or a named image of a bundle; precomposed icons get no gloss.
struct KQBulletinSectionIconVariant {
    int64_t format = 0;
    bool hasImageData = false;
    std::string bundlePath;
    std::string imageName;
    bool precomposed = false;
    friend bool operator==(const KQBulletinSectionIconVariant&, const KQBulletinSectionIconVariant&) = default;
};

class KQBulletinSectionInfo : public KQObject {
    KQ_CLASS(KQBulletinSectionInfo, KQObject)

public:
    static std::shared_ptr<KQBulletinSectionInfo> initWithSectionID(std::string sectionID);
    // nil when the dictionary has no "sectionID".
    static std::shared_ptr<KQBulletinSectionInfo> initWithDictionary(const KQDictionary& dictionary);

    std::string sectionID;
    std::string subsectionID;  // empty for a top-level section
    std::string displayName;
    bool allowsNotifications = true;
    KQBulletinAlertType alertType = KQBulletinAlertType::Banner;
    bool showsInLockScreen = true;
    bool showsInNotificationCenter = true;
    std::vector<std::shared_ptr<KQBulletinSectionInfo>> subsections;
    // How the watch groups the app's notifications; none until chosen.
    std::optional<uint64_t> coalescingBehavior;
    // What a data provider's own section says of itself.
    int64_t sectionType = 0;
    uint64_t pushSettings = 0;
    // Kept out of the notification settings lists.
    bool suppressFromSettings = false;
    std::vector<KQBulletinSectionIconVariant> icon;
    KQData iconData;
    // The variant of that format, else the first; none without variants.
    std::optional<KQBulletinSectionIconVariant> bestIconVariantForFormat(int64_t format) const;

    // A data provider's starting point: a section of that type, no identifier yet.
    static std::shared_ptr<KQBulletinSectionInfo> defaultSectionInfoForType(int64_t sectionType);
    std::shared_ptr<KQBulletinSectionInfo> subsectionWithID(const std::string& identifier) const;
    // Keys "sectionID", "subsectionID", "displayName", "allowsNotifications",
    // "alertType", "showsInLockScreen", "showsInNotificationCenter", "subsections",
    // and "veskaBulletinCoalescingBehavior" once chosen; "sectionType",
    // "suppressFromSettings", "icon" and "iconData" when set.
    KQDictionary dictionaryRepresentation() const;
    std::shared_ptr<KQObject> copy() const override;
    bool isEqual(const KQObject& other) const override;

protected:
    KQBulletinSectionInfo() = default;
};

class KQBulletinStore : public KQObject {
    KQ_CLASS(KQBulletinStore, KQObject)

public:
    static std::shared_ptr<KQBulletinStore> sharedInstance();
    // A copy, or nil for an unknown section.
    std::shared_ptr<KQBulletinSectionInfo> sectionInfoForSectionID(const std::string& sectionID) const;
    void setSectionInfo(const std::shared_ptr<KQBulletinSectionInfo>& info);
    std::vector<std::string> sectionIDs() const;

protected:
    KQBulletinStore() = default;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<KQBulletinSectionInfo>> sections_;
};
