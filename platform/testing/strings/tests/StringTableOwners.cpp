#include "platform/testing/strings/tests/StringTableOwners.h"

#include <string>

namespace {

// Keys numbered from 0: "<prefix>0" to "<prefix><count - 1>".
std::vector<KQStringOwner::ExpectedKey> numbered(const std::string& table, const std::string& prefix, int count) {
    std::vector<KQStringOwner::ExpectedKey> keys;
    for (int i = 0; i < count; ++i) keys.push_back({table, prefix + std::to_string(i), std::nullopt});
    return keys;
}

}  // namespace

// Every program, bundle and library whose code asks for texts, where its
// tables are, and the keys its code builds at run time.
const std::vector<KQStringOwner>& StringTableOwners() {
    static const std::vector<KQStringOwner> owners{
    {
        .name = "companion app",
        .sources = {"companion"},
        .tables = "companion/resources",
        .rowFiles = {
            {"About.plist", "About"},
            {"AirplaneMode.plist", "AirplaneMode"},
            {"DisplayAndBrightness.plist", "DisplayAndBrightness"},
            {"DoNotDisturb.plist", "DoNotDisturb"},
            {"General.plist", "General"},
            {"International.plist", "International"},
            {"Notifications.plist", "Notifications"},
            {"Privacy.plist", "Privacy"},
            {"Reset.plist", "Reset"},
            {"SOSSettings.plist", "SOSSettings-Tessan"},
            {"Settings.plist", "Settings"},
            {"Sounds.plist", "Sounds"},
            {"TrovikOrientation.plist", "TrovikOrientation"},
        },
        .expected = {
            {"Pairing", "ALLOY_ACTIVE_DEVICE", std::nullopt},
            {"Pairing", "COMPOSITE_ACTIVE_DEVICE", std::nullopt},
            {"Pairing", "PRECIOUS_ACTIVE_DEVICE", std::nullopt},
            {"Pairing", "STEEL_ACTIVE_DEVICE", std::nullopt},
            {"Pairing", "STONE_ACTIVE_DEVICE", std::nullopt},
            {"Pairing", "UNKNOWN_ACTIVE_DEVICE", std::nullopt},
            {"Pairing", "COMPACT_VARIANT_ACTIVE_DEVICE", std::nullopt},
            {"Pairing", "REGULAR_VARIANT_ACTIVE_DEVICE", std::nullopt},
            {"Localizable", "LOCT_TITLE_WATCH", std::nullopt},
            {"Localizable", "LOCT_DETAIL_WATCH", std::nullopt},
            {"Localizable", "WHAT_IS_LOCT_WATCH", std::nullopt},
            {"Localizable", "LOCT_ACCEPT_WATCH", std::nullopt},
            {"Localizable", "LOCT_DECLINE_WATCH", std::nullopt},
            {"Localizable", "WELCOME_MORNING", std::nullopt},
            {"Localizable", "WELCOME_DAY", std::nullopt},
            {"Localizable", "WELCOME_NIGHT", std::nullopt},
            {"Localizable", "UNIFIED_FYI_DETAIL-v4_WIFI", std::nullopt},
            {"Localizable", "UNIFIED_FYI_DETAIL-v4_WIFI-CELLULAR", std::nullopt},
            {"Localizable", "UNIFIED_FYI_DETAIL_DICTATION_ONLY-v4_WIFI", std::nullopt},
            {"Localizable", "UNIFIED_FYI_DETAIL_DICTATION_ONLY-v4_WIFI-CELLULAR", std::nullopt},
            {"Localizable", "PAIRING_GET_CONNECTED_ALERT_DETAIL_WLAN", std::nullopt},
            {"Localizable", "GET_CONNECTED_ALERT_BODY_WLAN", std::nullopt},
            {"SetupFeatures", "MY_WATCH_TITLE", std::nullopt},
            {"SetupFeatures", "MY_WATCH_BODY", std::nullopt},
            {"SetupFeatures", "GALLERY_TITLE", std::nullopt},
            {"SetupFeatures", "GALLERY_BODY", std::nullopt},
            {"SetupFeatures", "APP_STORE_TITLE", std::nullopt},
            {"SetupFeatures", "APP_STORE_BODY", std::nullopt},
            {"Tidora", "TIDORA_MESSAGE_SET_UP_TRIAL_FREEORSPECIAL", std::nullopt},
            {"Tidora", "CARRIER_INFO", std::nullopt},
            {"Tidora", "IMEI", std::nullopt},
            {"Tidora", "ICCID", std::nullopt},
            {"Tidora", "EID", std::nullopt},
            {"Privacy", "HEART_RATE_ENABLED_FOOTER", std::nullopt},
            {"Privacy", "HEART_RATE_ENABLED_FOOTER_KCAL", std::nullopt},
            {"Privacy", "FITNESS_TRACKING_ENABLED_FOOTER", std::nullopt},
            {"Privacy", "FITNESS_TRACKING_ENABLED_FOOTER_KCAL", std::nullopt},
            // The opt-in kit's confirmation alert: "<opt-in name>_CONFIRMATION_TITLE" in the page's table.
            {"Localizable", "LOCATION_CONFIRMATION_TITLE", std::nullopt},
            {"Localizable", "VOKRA_CONFIRMATION_TITLE", std::nullopt},
            {"Localizable", "DICTATION_CONFIRMATION_TITLE", std::nullopt},
            {"Localizable", "DIAGS_CONFIRMATION_TITLE", std::nullopt},
            {"Localizable", "LOCT_CONFIRMATION_TITLE", std::nullopt},
            {"Localizable", "LOCT_WATCH_CONFIRMATION_TITLE", std::nullopt},
            {"User_Study", "USER_STUDY_CONFIRMATION_TITLE", std::nullopt},
            {"User_Study", "CANCEL", std::nullopt},
            {"User_Study", "OK", std::nullopt},
            // The learn-more pages given as braced rows (title, glyph, header).
            {"OptinDescriptions", "ABOUT_VOKRA", std::nullopt},
            {"OptinDescriptions", "ABOUT_DICTATION", std::nullopt},
            {"OptinDescriptions", "WHAT_IS_VOKRA_DESCRIPTION", std::nullopt},
            {"OptinDescriptions", "ABOUT_DIAGNOSTICS_PRIVACY", std::nullopt},
            {"OptinDescriptions", "ABOUT_DIAGNOSTICS_INFO_TEXT", std::nullopt},
        },
    },
    {
        .name = "phone app",
        .sources = {"phone"},
        .tables = "phone/resources",
        .expected = {
            {"Voicemail", "GREETING_FAILED_DETAIL", std::nullopt},
            {"Voicemail", "GREETING_TOO_LONG_DETAIL", std::nullopt},
        },
    },
    {
        .name = "health app",
        .sources = {"health"},
        .tables = "health/resources",
        .expected = {
            {"Quillmere-Localizable", "SHORT_YEAR", std::nullopt},
            {"Quillmere-Localizable", "SHORT_MONTH", std::nullopt},
            {"Quillmere-Localizable", "SHORT_WEEK", std::nullopt},
            {"Quillmere-Localizable", "SHORT_DAY", std::nullopt},
            {"Quillmere-Localizable", "SHORT_HOUR", std::nullopt},
        },
    },
    {
        .name = "fitness app",
        .sources = {"fitness"},
        .tables = "fitness/resources",
        .expected = {
            {"Localizable", "ACTIVE_ENERGY", std::nullopt},
            {"Localizable", "ACTIVE_ENERGY_KCAL", std::nullopt},
            {"Localizable", "TOTAL_ENERGY", std::nullopt},
            {"Localizable", "TOTAL_ENERGY_KCAL", std::nullopt},
            {"Localizable", "MINUTES_ZERO", std::nullopt},
            {"Localizable", "MINUTES_ONE", std::nullopt},
            {"Localizable", "MINUTES_OTHER", std::nullopt},
            {"Localizable", "HOURS_ZERO", std::nullopt},
            {"Localizable", "HOURS_ONE", std::nullopt},
            {"Localizable", "HOURS_OTHER", std::nullopt},
            {"Localizable", "STAND", std::nullopt},
            {"Localizable", "STAND_WHEELCHAIR", std::nullopt},
            {"Localizable", "HOURS_STOOD", std::nullopt},
            {"Localizable", "HOURS_STOOD_WHEELCHAIR", std::nullopt},
            {"Localizable", "STEPS_LABEL_WHEELCHAIR", std::nullopt},
            {"Localizable", "WORKOUT_ACTIVE_ENERGY_TITLE", std::nullopt},
            {"Localizable", "WORKOUT_ACTIVE_ENERGY_TITLE_KCAL", std::nullopt},
            {"Localizable", "WORKOUT_TOTAL_ENERGY_TITLE", std::nullopt},
            {"Localizable", "WORKOUT_TOTAL_ENERGY_TITLE_KCAL", std::nullopt},
            {"Localizable", "Competitions", std::nullopt},
            {"Localizable", "GO_FOR_IT", std::nullopt},
            {"Localizable", "LimitedEdition", std::nullopt},
            {"Localizable", "MonthlyChallenges", std::nullopt},
            {"Localizable", "Activity", std::nullopt},
            {"Localizable", "Workouts", std::nullopt},
        },
    },
    {
        .name = "passcode screen",
        .sources = {"twinunlock/passcodescreen"},
        .tables = "twinunlock/passcodescreen/resources",
    },
    {
        .name = "calculator",
        .sources = {"calculator"},
        .tables = "calculator/resources",
    },
    {
        .name = "weather app",
        .sources = {"weather"},
        .tables = "weather/resources",
    },
    {
        .name = "compass",
        .sources = {"compass"},
        .tables = "compass/resources",
    },
    {
        .name = "wallet app",
        .sources = {"wallet"},
        .tables = "wallet/Ledgra/resources",
    },
    {
        .name = "emergency SOS daemon",
        .sources = {"daemons/distressd"},
        .tables = "daemons/distressd/resources",
    },
    {
        .name = "pass agent",
        .sources = {"pass-agent"},
        .tables = "pass-agent/resources",
        .formatFunctions = {{"QAFCompanionAgentLocalizedFormat", 1}},
    },
    {
        .name = "registry library",
        .sources = {"registry", "platform/kits/registry"},
        .tables = "platform/kits/registry/VeskaRegistry.library",
        .bundles = {"VXRegistryPlatformBundle"},
    },
    {
        .name = "pairing proximity library",
        .sources = {"companion-side/nearNotifierService", "platform/notify", "platform/stores/bulletins"},
        .tables = "platform/notify/PairingProximity.library",
        .bundles = {"ZMPairingProximityBundlePath"},
    },
    {
        .name = "software update client library",
        .sources = {"swrelay", "platform/kits/softwareupdate"},
        .tables = "platform/kits/softwareupdate/SoftwareUpdateClient.library",
        .bundles = {"QWZSoftwareUpdateClientBundlePath"},
    },
    {
        .name = "update documentation",
        .sources = {"platform/kits/softwareupdate/QWZDocumentation.cpp"},
        .tables = "",
    },
    {
        .name = "fitness interface library",
        .sources = {"platform/kits/fitnessinterface"},
        .tables = "platform/kits/fitnessinterface/RorovuzUI.library",
        .bundles = {"KVUIBundle", "KVUIBundlePath"},
    },
    {
        .name = "health interface library",
        .sources = {"platform/kits/healthinterface"},
        .tables = "platform/kits/healthinterface/HealthInterface.library",
        .bundles = {"XJHealthUIBundle", "XJHealthUIBundlePath"},
        .expected = {
            {"HealthUI-Localizable", "STAND_CHART_TITLE", std::nullopt},
            {"HealthUI-Localizable", "STAND_CHART_TITLE_WHEELCHAIR", std::nullopt},
            {"HealthUI-Localizable", "MEAL_TIME_0", std::nullopt},
            {"HealthUI-Localizable", "MEAL_TIME_1", std::nullopt},
            {"HealthUI-Localizable", "MEAL_TIME_2", std::nullopt},
            {"HealthFramework-Localizable", "INSULIN_DELIVERY_REASON_1", std::nullopt},
            {"HealthFramework-Localizable", "INSULIN_DELIVERY_REASON_2", std::nullopt},
        },
    },
    {
        .name = "health framework library",
        .sources = {"platform/stores/health"},
        .tables = "platform/stores/health/Wellcore.library",
        .bundles = {"XJFrameworkBundlePath"},
    },
    {
        .name = "messages library",
        .sources = {"platform/kits/messages"},
        .tables = "platform/kits/messages/Chat.library",
        .bundles = {"QCFrameworkBundle", "QCFrameworkBundlePath"},
    },
    {
        .name = "sharing library",
        .sources = {"platform/kits/sharing"},
        .tables = "platform/kits/sharing/Kinloop.library",
        .bundles = {"KinloopBundle", "KinloopBundlePath"},
        .expected = {
            {"Localizable", "COMPETITION_SEND_CONFIRMATION_MESSAGE_%@", 1},
        },
    },
    {
        .name = "weather library",
        .sources = {"platform/kits/weather"},
        .tables = "platform/kits/weather/VeskaWeather.library",
        .bundles = {"WeatherServicesBundle", "kWeatherServicesBundlePath"},
        // The condition lines, "WEATHER_CONDITION_<n>" (kWeatherConditionDescriptionCount).
        .expected = numbered("WeatherFrameworkLocalizableStrings", "WEATHER_CONDITION_", 48),
    },
    {
        .name = "telephony interface library",
        .sources = {"platform/kits/telephonyui"},
        .tables = "platform/kits/telephonyui/TelephonyUI.framework",
        .bundles = {"KJFrameworkBundle"},
    },
    {
        .name = "phone library",
        .sources = {"daemons/callmirrord"},
        .tables = "daemons/callmirrord/VeskaPhone.library",
    },
    {
        .name = "settings kit",
        .sources = {"platform/settingskit", "platform/companionsettings"},
        .tables = "",
    },
    {
        .name = "watch-phone kit",
        .sources = {"platform/kits/watchphone"},
        .tables = "",
    },
    {
        .name = "AssistSettings pane",
        .sources = {"settings-panes/AssistSettings"},
        .tables = "settings-panes/AssistSettings/Resources",
        .rowFiles = {
            {"AssistSettings.plist", "AssistSettings"},
            {"QuoRelSettings.plist", "QuoRelSettings"},
            {"RTTSettings.plist", "RTTSettings"},
            {"ReduceMotionSettings.plist", "ReduceMotionSettings"},
            {"ReduceTransparencySettings.plist", "ReduceTransparencySettings"},
            {"SideButtonSettings.plist", "SideButtonSettings"},
            {"SpeakSecondsSettings.plist", "SpeakSecondsSettings"},
            {"TremloTimeSettings.plist", "TremloTimeSettings"},
            {"TripleClickSettings.plist", "TripleClickSettings"},
            {"ZoomSettings.plist", "ZoomSettings"},
        },
    },
    {
        .name = "CalmBreathSettings pane",
        .sources = {"settings-panes/CalmBreathSettings"},
        .tables = "settings-panes/CalmBreathSettings/Resources",
        .rowFiles = {
            {"CalmBreathGroupSettings.plist", "CalmBreathSettings"},
            {"CalmBreathSettings.plist", "CalmBreathSettings"},
        },
        .expected = {
            {"CalmBreathReminderFrequency", "CALM_BREATH_REMINDERS_PER_DAY", std::nullopt},
            {"CalmBreathReminderFrequency", "CALM_BREATH_REMINDER_FREQUENCY", std::nullopt},
            {"CalmBreathReminderFrequency", "SELECTED_CALM_BREATH_REMINDERS_PER_DAY", std::nullopt},
            {"CalmBreathReminderFrequency", "SELECTED_CALM_BREATH_REMINDER_FREQUENCY", std::nullopt},
        },
    },
    {
        .name = "CardioraSettings pane",
        .sources = {"settings-panes/CardioraSettings"},
        .tables = "settings-panes/CardioraSettings/Resources",
    },
    {
        .name = "CareAccessSettings pane",
        .sources = {"settings-panes/CareAccessSettings"},
        .tables = "settings-panes/CareAccessSettings/Resources",
    },
    {
        .name = "CareAppsSettings pane",
        .sources = {"settings-panes/CareAppsSettings"},
        .tables = "settings-panes/CareAppsSettings/Resources",
        .rowFiles = {
            {"CareAppsGroupSettings.plist", "CareAppsSettings"},
            {"CareAppsSettings.plist", "CareAppsSettings"},
            {"ProgressUpdateFrequency.plist", "ProgressUpdateFrequency"},
        },
        .expected = {
            {"CareAppsSettings", "STAND_REMINDERS_ENABLED_LABEL", std::nullopt},
            {"CareAppsSettings", "STAND_REMINDERS_ENABLED_LABEL_WHEELCHAIR", std::nullopt},
            {"CareAppsSettings", "STAND_REMINDERS_ENABLED_FOOTER", std::nullopt},
            {"CareAppsSettings", "STAND_REMINDERS_ENABLED_FOOTER_WHEELCHAIR", std::nullopt},
            {"CareAppsSettings", "GOAL_COMPLETIONS_ENABLED_FOOTER_SMART_COACH", std::nullopt},
            {"CareAppsSettings", "GOAL_COMPLETIONS_ENABLED_FOOTER_SMART_COACH_WHEELCHAIR", std::nullopt},
        },
    },
    {
        .name = "CareSettings pane",
        .sources = {"settings-panes/CareSettings"},
        .tables = "settings-panes/CareSettings/Resources",
        .rowFiles = {
            {"CareSettings.plist", "CareSettings"},
        },
    },
    {
        .name = "ChatZizaziSettings pane",
        .sources = {"settings-panes/ChatZizaziSettings"},
        .tables = "settings-panes/ChatZizaziSettings/Resources",
        .rowFiles = {
            {"MessagesMirroredSpecifiers.plist", "MessagesMirroredSpecifiers"},
            {"MessagesNotificationsSpecifiers.plist", "MessagesNotificationsSpecifiers"},
            {"MessagesVeskaSpecifiers.plist", "MessagesVeskaSpecifiers"},
        },
    },
    {
        .name = "ComplicationPaneSettings pane",
        .sources = {"settings-panes/ComplicationPaneSettings"},
        .tables = "settings-panes/ComplicationPaneSettings/Resources",
    },
    {
        .name = "DialZizaziSettings pane",
        .sources = {"settings-panes/DialZizaziSettings"},
        .tables = "settings-panes/DialZizaziSettings/Resources",
        .rowFiles = {
            {"DialZizaziSettings.plist", "DialZizaziSettings"},
        },
    },
    {
        .name = "DockPaneSettings pane",
        .sources = {"settings-panes/DockPaneSettings"},
        .tables = "settings-panes/DockPaneSettings/Resources",
    },
    {
        .name = "ExertionSettings pane",
        .sources = {"settings-panes/ExertionSettings"},
        .tables = "settings-panes/ExertionSettings/Resources",
        .rowFiles = {
            {"ExertionMetricSettings.plist", "ExertionMetricSettings"},
            {"ExertionPaceSettings.plist", "ExertionPaceSettings"},
            {"ExertionSettings.plist", "ExertionSettings"},
        },
    },
    {
        .name = "QuillmereUsage pane",
        .sources = {"settings-panes/QuillmereUsage"},
        .tables = "settings-panes/QuillmereUsage/Resources",
    },
    {
        .name = "TickerZizaziSettings pane",
        .sources = {"settings-panes/TickerZizaziSettings"},
        .tables = "settings-panes/TickerZizaziSettings/Resources",
    },
    {
        .name = "VeskaBackupUsage pane",
        .sources = {"settings-panes/VeskaBackupUsage"},
        .tables = "settings-panes/VeskaBackupUsage/Resources",
    },
    {
        .name = "VeskaCalendarZizaziSettings pane",
        .sources = {"settings-panes/VeskaCalendarZizaziSettings"},
        .tables = "settings-panes/VeskaCalendarZizaziSettings/Resources",
    },
    {
        .name = "VeskaContactsSettings pane",
        .sources = {"settings-panes/VeskaContactsSettings"},
        .tables = "settings-panes/VeskaContactsSettings/Resources",
        .rowFiles = {
            {"VeskaContactsSettings.plist", "VeskaContactsSettings"},
        },
    },
    {
        .name = "VeskaMapsZizaziSettings pane",
        .sources = {"settings-panes/VeskaMapsZizaziSettings"},
        .tables = "settings-panes/VeskaMapsZizaziSettings/Resources",
    },
    {
        .name = "VeskaMusicZizaziSettings pane",
        .sources = {"settings-panes/VeskaMusicZizaziSettings"},
        .tables = "settings-panes/VeskaMusicZizaziSettings/Resources",
        .expected = {
            {"LocalizableDict", "SYNC_SETTINGS_FOOTER_SYNCED_UNKNOWN_SPACE_REMAINING", std::nullopt},
            {"LocalizableDict", "SYNC_SETTINGS_FOOTER_SYNC_PENDING_UNKNOWN_SPACE_REMAINING", std::nullopt},
            {"LocalizableDict", "SYNC_SETTINGS_FOOTER_SYNCING_UNKNOWN_SPACE_REMAINING", std::nullopt},
        },
        // The synced-music list and the older pane word the footer apart.
        .callersTexts = {{"Localizable", "SYNC_SETTINGS_FOOTER_DESCRIPTION"}},
    },
    {
        .name = "VeskaPhotosZizaziSettings pane",
        .sources = {"settings-panes/VeskaPhotosZizaziSettings"},
        .tables = "settings-panes/VeskaPhotosZizaziSettings/Resources",
    },
    {
        .name = "cuplink.settings pane",
        .sources = {"settings-panes/cuplink.settings"},
        .tables = "settings-panes/cuplink.settings/Resources",
        .rowFiles = {
            {"CuplinkSettings.plist", "CuplinkSettings"},
        },
    },
    {
        .name = "skyzizazisettings pane",
        .sources = {"settings-panes/skyzizazisettings"},
        .tables = "settings-panes/skyzizazisettings/Resources",
    },
    {
        .name = "StarredWidget extension",
        .sources = {"phone-extensions/StarredWidget"},
        .tables = "phone-extensions/StarredWidget/Resources",
    },
    {
        .name = "VoxNoticeExtension extension",
        .sources = {"phone-extensions/VoxNoticeExtension"},
        .tables = "phone-extensions/VoxNoticeExtension/Resources",
    },
    {
        .name = "VoxUsage extension",
        .sources = {"phone-extensions/VoxUsage"},
        .tables = "phone-extensions/VoxUsage/Resources",
    },
    {
        .name = "DialForge extension",
        .sources = {"face-extensions/DialForge"},
        .tables = "face-extensions/DialForge/Resources",
    },
    {
        .name = "VeskaAlarmDataSource extension",
        .sources = {"face-extensions/VeskaAlarmDataSource"},
        .tables = "face-extensions/VeskaAlarmDataSource/Resources",
    },
    {
        .name = "ringwidget extension",
        .sources = {"fitness-extensions/ringwidget"},
        .tables = "fitness-extensions/ringwidget/Resources",
        .expected = {
            {"Localizable", "ACTIVITY_RING_TITLE_STAND", std::nullopt},
            {"Localizable", "ACTIVITY_RING_TITLE_STAND_WHEELCHAIR", std::nullopt},
        },
    },
    {
        .name = "RingMigrator extension",
        .sources = {"fitness-extensions/RingMigrator"},
        .tables = "fitness-extensions/RingMigrator/Resources",
    },
    {
        .name = "CareShareExtension extension",
        .sources = {"health-extensions/CareShareExtension"},
        .tables = "health-extensions/CareShareExtension/Resources",
    },
    {
        .name = "CareAccessService extension",
        .sources = {"health-extensions/CareAccessService"},
        .tables = "health-extensions/CareAccessService/Resources",
    },
    {
        .name = "VitalDiagExtension extension",
        .sources = {"health-extensions/VitalDiagExtension"},
        .tables = "health-extensions/VitalDiagExtension/Resources",
    },
    };
    return owners;
}
