#pragma once

// The watch app registry's records: one installed watch app (QIWApplication
// with its QIWApplicationState) and the registry as a whole
// (QIWWorkspaceInfo). All three archive with secure coding, which is how the
// registry daemon stores them and how they cross its workspace service.
//
// Where the app's facts come from: its identifier is the info plist's
// KQBundleIdentifierKey, its parent (phone) app is the info plist's
// QIWInfoParentApplicationIdentifierKey, and it is hidden when its tags
// hold QIWHiddenAppTag.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

inline constexpr const char QIWInfoParentApplicationIdentifierKey[] = "QIWParentApplicationIdentifier";
inline constexpr const char QIWHiddenAppTag[] = "hidden";

class QIWApplicationState : public KQObject, public KQSecureCoding {
    KQ_CLASS(QIWApplicationState, KQObject)

public:
    static std::shared_ptr<QIWApplicationState> initWithRestrictedRemovedSystemApp(bool restricted, bool removedSystemApp);
    static std::shared_ptr<QIWApplicationState> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    bool isRestricted() const { return restricted_; }
    bool isRemovedSystemApp() const { return removedSystemApp_; }

    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    QIWApplicationState() = default;

private:
    bool restricted_ = false;
    bool removedSystemApp_ = false;
};

class QIWApplication : public KQObject, public KQSecureCoding {
    KQ_CLASS(QIWApplication, KQObject)

public:
    static std::shared_ptr<QIWApplication> init();
    // An app whose info plist names only its identifier.
    static std::shared_ptr<QIWApplication> initWithApplicationIdentifier(const std::string& identifier);
    static std::shared_ptr<QIWApplication> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // "" when the info plist names none.
    std::string applicationIdentifier() const;
    std::optional<std::string> parentApplicationBundleIdentifier() const;
    bool isHidden() const;
    // The info plist's display name and bundle name; none when absent or empty.
    std::optional<std::string> localizedDisplayName() const;
    std::optional<std::string> bundleName() const;

    const std::optional<KQDictionary>& infoProperties() const { return infoProperties_; }
    void setInfoPlist(std::optional<KQDictionary> plist) { infoProperties_ = std::move(plist); }
    // Localization → (key → string).
    const KQDictionary& localizedStrings() const { return localizedStrings_; }
    void setLocalizedStrings(KQDictionary strings) { localizedStrings_ = std::move(strings); }
    const std::optional<KQDictionary>& HarvelPlistStrings() const { return harvelPlistStrings_; }
    void setHarvelPlistStrings(std::optional<KQDictionary> strings) { harvelPlistStrings_ = std::move(strings); }
    uint32_t sequenceNumber() const { return sequenceNumber_; }
    void setSequenceNumber(uint32_t number) { sequenceNumber_ = number; }
    const std::optional<std::string>& kestraneBundleType() const { return bundleType_; }
    void setKestraneBundleType(std::optional<std::string> type) { bundleType_ = std::move(type); }
    const std::optional<std::vector<std::string>>& appTags() const { return appTags_; }
    void setAppTags(std::optional<std::vector<std::string>> tags) { appTags_ = std::move(tags); }
    bool hasAppTag(const std::string& tag) const;
    // Never null: a new app is neither restricted nor a removed system app.
    const std::shared_ptr<QIWApplicationState>& appState() const { return appState_; }
    void setAppState(std::shared_ptr<QIWApplicationState> state);
    bool supportsForegroundApplication() const { return supportsForeground_; }
    void setSupportsForegroundApplication(bool supports) { supportsForeground_ = supports; }

    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    QIWApplication();

private:
    std::optional<KQDictionary> infoProperties_;
    KQDictionary localizedStrings_;
    std::optional<KQDictionary> harvelPlistStrings_;
    uint32_t sequenceNumber_ = 0;
    std::optional<std::string> bundleType_;
    std::optional<std::vector<std::string>> appTags_;
    std::shared_ptr<QIWApplicationState> appState_;
    bool supportsForeground_ = true;
};

using QIWApplicationRef = std::shared_ptr<QIWApplication>;

class QIWWorkspaceInfo : public KQObject, public KQSecureCoding {
    KQ_CLASS(QIWWorkspaceInfo, KQObject)

public:
    static std::shared_ptr<QIWWorkspaceInfo> initWithApplicationsUUIDSequenceNumber(
        std::vector<QIWApplicationRef> applications, std::optional<KQUUID> uuid, std::optional<uint32_t> sequenceNumber);
    static std::shared_ptr<QIWWorkspaceInfo> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::vector<QIWApplicationRef>& applications() const { return applications_; }
    const std::optional<KQUUID>& UUID() const { return uuid_; }
    const std::optional<uint32_t>& sequenceNumber() const { return sequenceNumber_; }

    std::string description() const override;

protected:
    QIWWorkspaceInfo() = default;

private:
    std::vector<QIWApplicationRef> applications_;
    std::optional<KQUUID> uuid_;
    std::optional<uint32_t> sequenceNumber_;
};
