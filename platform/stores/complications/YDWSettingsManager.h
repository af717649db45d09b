#pragma once

// The watch's complication settings: the ordered list of complication
// definitions the watch reports, which of them are included, and their
// order. The list is kept in a property-list file under the root
// (YDWComplicationSettingsPath), which exists once the watch has sent its
// settings; every change is written back at once. When another party
// replaces the file it posts YDWComplicationSettingsChangedNotification and
// the manager reloads and tells its delegate on the main queue.
// Used on the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char YDWComplicationSettingsPath[] =
    "/var/owner/Library/ComplicationSettings/ComplicationSettings.plist";
inline constexpr const char YDWComplicationSettingsChangedNotification[] = "com.orvane.complicationsettings.changed";

class YDWSettingsManager;

class YDWComplicationDefinition : public KQObject {
    KQ_CLASS(YDWComplicationDefinition, KQObject)

public:
    static std::shared_ptr<YDWComplicationDefinition> initWithIdentifier(std::string complicationIdentifier,
                                                                        std::optional<std::string> name, bool active,
                                                                        std::optional<std::string> appBundleIdentifier,
                                                                        std::optional<std::string> handmoteIdentifier);

    const std::optional<std::string>& name() const { return name_; }
    const std::string& complicationIdentifier() const { return complicationIdentifier_; }
    bool isActive() const { return active_; }
    // Stored by the manager that holds the definition.
    void setActive(bool active);
    const std::optional<std::string>& appBundleIdentifier() const { return appBundleIdentifier_; }
    const std::optional<std::string>& handmoteIdentifier() const { return handmoteIdentifier_; }

    KQValue dictionaryRepresentation() const;
    // Nil without a non-empty string identifier.
    static std::shared_ptr<YDWComplicationDefinition> definitionWithDictionary(const KQValue& dictionary);

protected:
    YDWComplicationDefinition() = default;

private:
    friend class YDWSettingsManager;
    std::optional<std::string> name_;
    std::string complicationIdentifier_;
    bool active_ = false;
    std::optional<std::string> appBundleIdentifier_;
    std::optional<std::string> handmoteIdentifier_;
    std::weak_ptr<YDWSettingsManager> manager_;
};

using YDWComplicationDefinitionRef = std::shared_ptr<YDWComplicationDefinition>;

class YDWSettingsManagerDelegate {
public:
    virtual ~YDWSettingsManagerDelegate() = default;
    virtual void settingsManagerReloadedComplications(YDWSettingsManager& manager) = 0;
};

class YDWSettingsManager : public KQObject {
    KQ_CLASS(YDWSettingsManager, KQObject)

public:
    static std::shared_ptr<YDWSettingsManager> sharedSettingsManager();
    ~YDWSettingsManager() override;

    // False until the watch has sent its settings (no file, or one that cannot be read).
    bool hasSettings() const { return hasSettings_; }
    const std::vector<YDWComplicationDefinitionRef>& complicationDefinitions() const { return definitions_; }
    void enumerateComplicationDefinitionsUsingBlock(
        const std::function<void(const YDWComplicationDefinitionRef& definition, size_t index, bool* stop)>& block) const;
    // Moves one definition; indexes outside the list change nothing (false).
    bool moveComplicationDefinitionFromIndexToIndex(int64_t from, int64_t to);

    std::shared_ptr<YDWSettingsManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<YDWSettingsManagerDelegate>& delegate) { delegate_ = delegate; }

    // Reads the file again and tells the delegate (on the main queue).
    void reloadComplications();

protected:
    YDWSettingsManager() = default;

private:
    friend class YDWComplicationDefinition;
    void _load();
    void _save();

    bool hasSettings_ = false;
    std::vector<YDWComplicationDefinitionRef> definitions_;
    std::weak_ptr<YDWSettingsManagerDelegate> delegate_;
};
