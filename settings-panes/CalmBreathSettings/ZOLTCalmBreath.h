#pragma once

// The breathe app's pane: the base's notification rows from the bundle's
// row files, the value summaries, mute for today, and three radio choosers
// (breath rate, haptic level, reminders) that write the phone's breathe
// defaults and mirror the one key picked.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"

inline constexpr const char ZOLTCalmBreathSectionIdentifier[] = "com.orvane.CalmBreath";

class ZOLTCalmBreathSettingsController : public XKTNotificationAppController {
    KQ_CLASS(ZOLTCalmBreathSettingsController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZOLTCalmBreathSettingsController> init();
    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() override { return ZOLTCalmBreathSectionIdentifier; }
    bool suppressMirrorOption() override { return true; }
    bool suppressSendToNotificationCenterOption() override { return false; }
    std::optional<std::vector<XTSpecifierRef>> notificationApplicationSpecifiers() override;
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override;
    KQValue getMuteForToday(const XTSpecifierRef& row);
    void setMuteForToday(const KQValue& value, const XTSpecifierRef& row);

protected:
    ZOLTCalmBreathSettingsController() = default;
};

// What a chooser differs in: its key, rows and texts.
struct ZOLTCalmBreathChoice {
    std::string identifier;
    int64_t value;
    std::string text;
};

class ZOLTCalmBreathChooserController : public XKTNotificationAppController {
    KQ_CLASS(ZOLTCalmBreathChooserController, XKTNotificationAppController)

public:
    std::string applicationBundleIdentifier() override;
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    const std::shared_ptr<QEJManager>& syncManager() const { return syncManager_; }

protected:
    ZOLTCalmBreathChooserController() = default;
    void _initChooser();
    virtual std::string groupIdentifier() const = 0;
    // The key written now, and the rows in order.
    virtual std::string key() const = 0;
    virtual std::vector<ZOLTCalmBreathChoice> choices() const = 0;
    // The identifier of the current value's row.
    virtual std::string currentIdentifier() const = 0;

private:
    std::shared_ptr<QEJManager> syncManager_;
};

class ZOLTCalmBreathBreathRateController : public ZOLTCalmBreathChooserController {
    KQ_CLASS(ZOLTCalmBreathBreathRateController, ZOLTCalmBreathChooserController)

public:
    static std::shared_ptr<ZOLTCalmBreathBreathRateController> init();
    std::string localizedPaneTitle() override;
    static int64_t currentBreathRate();
    // The summary of the current value.
    static std::string calmBreathBreathRate();

protected:
    ZOLTCalmBreathBreathRateController() = default;
    std::string groupIdentifier() const override { return "CALM_BREATH_BREATH_RATE_GROUP_ID"; }
    std::string key() const override { return "BreathRate"; }
    std::vector<ZOLTCalmBreathChoice> choices() const override;
    std::string currentIdentifier() const override;
};

class ZOLTCalmBreathHapticLevelController : public ZOLTCalmBreathChooserController {
    KQ_CLASS(ZOLTCalmBreathHapticLevelController, ZOLTCalmBreathChooserController)

public:
    static std::shared_ptr<ZOLTCalmBreathHapticLevelController> init();
    std::string localizedPaneTitle() override;
    // 1 none, 3 minimal, 2 prominent (also for any other stored value).
    static int64_t currentHapticLevel();
    static std::string calmBreathHapticLevel();

protected:
    ZOLTCalmBreathHapticLevelController() = default;
    std::string groupIdentifier() const override { return "CALM_BREATH_HAPTIC_LEVEL_GROUP_ID"; }
    std::string key() const override { return "HapticLevel"; }
    std::vector<ZOLTCalmBreathChoice> choices() const override;
    std::string currentIdentifier() const override;
};

class ZOLTCalmBreathReminderFrequencyController : public ZOLTCalmBreathChooserController {
    KQ_CLASS(ZOLTCalmBreathReminderFrequencyController, ZOLTCalmBreathChooserController)

public:
    static std::shared_ptr<ZOLTCalmBreathReminderFrequencyController> init();
    std::string localizedPaneTitle() override;
    // Reminders a day on a coaching watch, else seconds between reminders.
    static bool perDayMode();
    static int64_t currentReminderValue();
    static std::string calmBreathReminderFrequency();

protected:
    ZOLTCalmBreathReminderFrequencyController() = default;
    std::string groupIdentifier() const override { return "CALM_BREATH_REMINDER_GROUP_ID"; }
    std::string key() const override { return perDayMode() ? "RemindersPerDay" : "ReminderFrequency"; }
    std::vector<ZOLTCalmBreathChoice> choices() const override;
    std::string currentIdentifier() const override { return std::to_string(currentReminderValue()); }
};
