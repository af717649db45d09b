/*
 * Gives the string-table check its input: a list of owners, each with its source folders, its
 * tables and the keys its code does not show whole. The list is written out in StringTableOwners
 * and passed through withKeysShownIndirectly, which adds the keys that keysShownIndirectly holds
 * under the same owner name. That name is the only link between the two, so renaming an owner
 * means renaming it in both places. Both tables are built on first use and do not change
 * afterwards, so callers share one list.
 */
#include "platform/testing/strings/tests/StringTableOwners.h"

#include <map>
#include <string>

namespace {

// Keys numbered from 0: "<prefix>0" to "<prefix><count - 1>".
std::vector<KQStringOwner::ExpectedKey> numbered(const std::string& table, const std::string& prefix, int count) {
    // The list starts empty, so a count of 0 or less gives no keys and no error. This suits only
    // keys that run from 0 without gaps and end in their number: "MEAL_TIME_0" to "MEAL_TIME_2"
    // would fit with a count of 3. "INSULIN_DELIVERY_REASON_1" starts at 1, and the
    // "ALERT_..._TIMES" keys skip from 3 to 5 and carry a word after the number, so keys like
    // these have to be listed one by one.
    std::vector<KQStringOwner::ExpectedKey> keys;
    // For the prefix "WEATHER_CONDITION_" and a count of 48, i runs from 0 to 47 and the last key
    // is "WEATHER_CONDITION_47". No leading zeros are added: 7 gives "WEATHER_CONDITION_7". The
    // count is a plain number at the call and is not read from the weather code, so a further
    // condition line needs a higher count there too; otherwise its key is not asked for. The
    // braces fill ExpectedKey in field order (table, key, arguments), and the empty last field
    // means that no argument count is stated.
    for (int i = 0; i < count; ++i) keys.push_back({table, prefix + std::to_string(i), std::nullopt});
    // The caller assigns this as the owner's whole `expected` list. An owner that needs numbered
    // keys as well as single ones has to join the two itself, or put the single ones in
    // keysShownIndirectly, whose keys are appended to whatever list is already there.
    return keys;
}


// Keys each owner's code shows through tables of its own that the check does
// not read (error codes to texts, alert rows, app names, row files of data)
// or builds from parts (a number, a unit, a network word), by table: so that
// removing any table's entry fails the check.
const std::map<std::string, std::map<std::string, std::vector<std::string>>>& keysShownIndirectly() {
    // The levels are owner name, table name, then keys. The first must equal a `.name` in
    // StringTableOwners letter for letter, "pane" or "library" included: an entry under another
    // spelling is picked up by no owner, and nothing here reports it. A map keeps one entry per
    // name, so a second block for the same owner or table would not be merged with the first; add
    // new keys to the list already there. A key is its exact text, so the bullets and line breaks
    // of the "Defaults Favorites List" key belong to it.
    static const std::map<std::string, std::map<std::string, std::vector<std::string>>> keys{
        {"companion app", {
            {"About", {"ABOUT_TITLE"}},
            {"Localizable", {"ORVANEID_WHY_SIGN_IN", "ORVANEID_WHY_SIGN_IN_NO_ORVANE_PAY", "• Defaults Favorites List\n• Display Order: Default\n• Alerts: Yes"}},
            {"Pairing", {"394H_VARIANT_ACTIVE_DEVICE", "448H_VARIANT_ACTIVE_DEVICE"}},
            {"Privacy", {"HEART_RATE_ENABLED_FOOTER_CALORIES", "HEART_RATE_ENABLED_FOOTER_KJ", "FITNESS_TRACKING_ENABLED_FOOTER_CALORIES", "FITNESS_TRACKING_ENABLED_FOOTER_KJ"}},
            {"RidgelyLocalizable-q2p6", {"HIGH_HEART_TITLE"}},
            {"Settings", {"Settings", "FaceGallery"}},
            {"Software Update", {"INSTALLING_FOOTER", "INSTALL_BUTTON_FOOTER_WIFI", "INSTALL_BUTTON_FOOTER_WLAN", "RESUME_DOWNLOADING_FOOTER_WIFI", "RESUME_DOWNLOADING_FOOTER_WLAN"}},
            {"TabBar", {"MY_WATCH", "FACE_GALLERY"}},
            {"Tidora", {"TIDORA_MESSAGE_SET_UP_TRIAL_FREE"}},
        }},
        {"phone app", {
            {"Voicemail", {"VOICEMAIL_ERROR_TITLE_PASSWORD", "VOICEMAIL_ERROR_TITLE_PASSWORD_INVALID", "VOICEMAIL_ERROR_MSG_PARSE_FAIL", "VOICEMAIL_ERROR_MSG_PASSWORD_INVALID_OLD", "VOICEMAIL_ERROR_MSG_NO_SERVICE", "VOICEMAIL_ERROR_MSG_FILE_WRITE_ERROR", "VOICEMAIL_ERROR_MSG_PLAYBACK_FAIL", "VOICEMAIL_ERROR_MSG_TRANSCODE_ERROR", "VOICEMAIL_ERROR_MSG_SERVICE_BUSY", "VOICEMAIL_ERROR_MSG_CONNECT_FAIL", "VOICEMAIL_ERROR_MSG_COULD_NOT_AUTHORIZE", "VOICEMAIL_ERROR_MSG_MAILBOX_NOT_AVAILABLE", "VOICEMAIL_ERROR_MSG_MAILBOX_LOCKED", "VOICEMAIL_ERROR_MAILBOX_USAGE", "VOICEMAIL_ERROR_MAILBOX_FULL", "VOICEMAIL_ERROR_MSG_PASSWORD_INVALID", "VOICEMAIL_ERROR_MSG_PASSWORD_SHORT", "VOICEMAIL_ERROR_MSG_PASSWORD_LONG", "VOICEMAIL_ERROR_MSG_PASSWORD_AGE", "VOICEMAIL_ERROR_MSG_PASSWORD_TRIVIAL", "VOICEMAIL_ERROR_MSG_PASSWORD_CHANGE_FAIL", "VOICEMAIL_ERROR_MSG_PASSWORD_SAME", "VOICEMAIL_ERROR_MSG_INVALID_GREETING", "VOICEMAIL_ERROR_MSG_NO_CUSTOM_GRETING", "GREETING_FETCH_FAILED", "GREETING_FETCH_FAILED_DETAIL", "GREETING_SAVE_FAILED", "GREETING_SAVE_FAILED_DETAIL", "VOICEMAIL_ERROR_MSG_GREETING_FAIL", "DELETED", "CLEAR_ALL", "CLEAR", "UNDELETE", "BLOCKED"}},
        }},
        {"registry library", {
            {"Localizable", {"PAIRED_WATCH_WAS_UPDATED_ALERT_HEADER", "PAIRED_WATCH_WAS_UPDATED_ALERT_MESSAGE", "PAIRED_WATCH_WAS_UPDATED_ALERT_DISMISS_BUTTOM", "PAIRED_WATCH_WAS_UPDATED_VISIT_GALLERY_ALERT_HEADER", "PAIRED_WATCH_WAS_UPDATED_VISIT_GALLERY_ALERT_MESSAGE", "PAIRED_WATCH_WAS_UPDATED_VISIT_GALLERY_ALERT_VISIT_BUTTON", "PAIRED_WATCH_WAS_UPDATED_VISIT_GALLERY_ALERT_DISMISS_BUTTON", "WATCH_DID_NOT_UNPAIR_HEADER", "WATCH_DID_NOT_UNPAIR_MESSAGE", "WATCH_DID_NOT_UNPAIR_BUTTON", "MIGRATION_FAILED_HEADER", "MIGRATION_FAILED_MESSAGE", "MIGRATION_FAILED_RETRY_BUTTON", "MIGRATION_FAILED_OK_BUTTON", "MIGRATION_FAILED_PERMANENTLY_HEADER", "MIGRATION_FAILED_PERMANENTLY_MESSAGE", "MIGRATION_FAILED_PERMANENTLY_RUN_ZIZAZI_BUTTON", "MIGRATION_FAILED_PERMANENTLY_OK_BUTTON", "SAME_PHONE_MIGRATION_ALERT_HEADER", "SAME_PHONE_MIGRATION_ALERT_MESSAGE", "SAME_PHONE_MIGRATION_ALERT_OK_BUTTON", "STAND_ALONE_MODE_ALERT_HEADER", "STAND_ALONE_MODE_ALERT_MESSAGE", "STAND_ALONE_MODE_THANKS_BUTTON"}},
        }},
        {"fitness interface library", {
            {"Localizable-Wispel", {"STROKE_STYLE_0", "STROKE_STYLE_1", "STROKE_STYLE_2", "STROKE_STYLE_3", "STROKE_STYLE_4", "STROKE_STYLE_5", "STROKE_STYLE_6"}},
            {"Localizable", {"ACTIVITY_13", "ACTIVITY_13_INDOOR", "ACTIVITY_16_INDOOR", "ACTIVITY_24", "ACTIVITY_35_INDOOR", "ACTIVITY_37", "ACTIVITY_37_INDOOR", "ACTIVITY_44_INDOOR", "ACTIVITY_46_POOL", "ACTIVITY_46_OPEN_WATER", "ACTIVITY_52", "ACTIVITY_52_INDOOR", "ACTIVITY_57", "ACTIVITY_63", "ACTIVITY_70", "ACTIVITY_70_INDOOR", "ACTIVITY_71", "ACTIVITY_71_INDOOR", "ACTIVITY_3000", "ACTIVITY_AGNOSTIC_16", "ACTIVITY_AGNOSTIC_35", "ACTIVITY_AGNOSTIC_37", "ACTIVITY_AGNOSTIC_44", "ACTIVITY_AGNOSTIC_52", "ACTIVITY_AGNOSTIC_63", "ACTIVITY_AGNOSTIC_3000"}},
        }},
        {"health interface library", {
            {"HealthInterface-Localizable-Clinical", {"CLINICAL_NOTES", "ALLERGIES", "MEDICATIONS"}},
            {"HealthInterface-Localizable", {"SHOW_ALL_DATA", "ADD_DATA", "UNIT", "XJWasUserEntered", "WATCH_DESCRIPTION_PHONE", "WATCH_DESCRIPTION_WATCH"}},
        }},
        {"messages library", {
            {"Localizable", {"CANNED_REPLY_1_1", "CANNED_REPLY_1_2", "CANNED_REPLY_1_3", "CANNED_REPLY_1_4"}},
        }},
        {"ChatZizaziSettings pane", {
            {"MessagesNotificationsSpecifiers", {"ALERT_0_TIMES", "ALERT_1_TIME", "ALERT_2_TIMES", "ALERT_3_TIMES", "ALERT_5_TIMES", "ALERT_10_TIMES"}},
        }},
        {"DialZizaziSettings pane", {
            {"Localizable", {"RINGROVE_CALLING_ALLOWED_WIFI", "RINGROVE_CALLING_ALLOWED_WLAN", "RINGROVE_CALLING_PHONE_SETTINGS_WIFI", "RINGROVE_CALLING_PHONE_SETTINGS_WLAN", "RINGROVE_CALLING_NEED_ACCOUNTS_SUPPORT_WIFI", "RINGROVE_CALLING_NEED_ACCOUNTS_SUPPORT_WLAN"}},
        }},
        {"DockPaneSettings pane", {
            {"DockPaneSettings", {"ACTIVITY_MONITOR_APP_NAME", "CALM_BREATH_APP_NAME", "HEART_RATE_APP_NAME", "MESSAGES_APP_NAME", "ALARM_APP_NAME", "CALENDAR_APP_NAME", "CAMERA_APP_NAME", "HOME_APP_NAME", "MAIL_APP_NAME", "MAPS_APP_NAME", "MUSIC_APP_NAME", "NOW_PLAYING_APP_NAME", "LEDGRA_APP_NAME", "PHONE_APP_NAME", "PHOTOS_APP_NAME", "REMINDERS_APP_NAME", "REMOTE_APP_NAME", "SETTINGS_APP_NAME", "STOPWATCH_APP_NAME", "WORLD_CLOCK_APP_NAME", "EXERTION_APP_NAME", "SEEKWELL_PALS_APP_NAME", "TIMER_APP_NAME", "STOCKS_APP_NAME", "TAP_TO_SNAGBOOK_APP_NAME", "WEATHER_APP_NAME", "PODCASTS_APP_NAME", "RADIO_APP_NAME", "NEWS_APP_NAME", "WALKIE_TALKIE_APP_NAME", "ECG_APP_NAME"}},
        }},
        {"ExertionSettings pane", {
            {"ExertionSettings", {"DELETE_BUTTON_TITLE", "METRIC_ACTIVE_ENERGY_KCAL", "METRIC_ACTIVE_ENERGY_KJ", "METRIC_TOTAL_ENERGY_KCAL", "METRIC_TOTAL_ENERGY_KJ"}},
        }},
        {"skyzizazisettings pane", {
            {"WeatherExtensionZizaziSettings", {"APP_PANE_TITLE"}},
        }},
    };
    // Handing out a reference to the one static map matters to the caller, which calls this
    // function twice in one condition and compares an iterator from the first call with the end()
    // of the second. Both must come from the same map for that comparison to be valid. Returning
    // by value would give two separate maps, and the iterator kept for the loops would point into
    // one already destroyed.
    return keys;
}

// Appends to each owner the keys listed for it in keysShownIndirectly, behind the ones in its own
// `expected`. The list is taken by value, so the function can change it freely and hand it back.
// "health interface library", for example, comes in with 7 expected keys and gains 3 from one
// table and 6 from another, which makes 16. "messages library" comes in with none and leaves with
// 4. Owners are not added, removed or put in another order.
std::vector<KQStringOwner> withKeysShownIndirectly(std::vector<KQStringOwner> owners) {
    // The owner has to be taken by reference: with a plain `auto` the keys would be added to a
    // copy that is thrown away at the end of each turn, and the check would then quietly ask for
    // fewer keys.
    for (auto& owner : owners)
        if (auto found = keysShownIndirectly().find(owner.name); found != keysShownIndirectly().end())
            for (const auto& [table, keys] : found->second)
                for (const auto& key : keys) owner.expected.push_back({table, key, std::nullopt});
    // A parameter returned by name is moved out, so the long list with all its strings is not
    // copied again on the way to the static in StringTableOwners.
    return owners;
}

}  // namespace

// Every program, bundle and library whose code asks for texts, where its
// tables are, and the keys its code builds at run time.
const std::vector<KQStringOwner>& StringTableOwners() {
    // Built once, on the first call, even if several threads make that call together. Fields must
    // be named in the order KQStringOwner declares them, so `.bundles` comes before `.rowFiles`
    // and `.expected` after both; a field left out is empty. Folders may overlap, since the
    // longest match wins: "platform/settingskit" belongs to "settings kit", which has no tables,
    // but its XTSettingsKitStrings.cpp belongs to "settings kit library", which has. Moving or
    // renaming such a file without changing its path here would hand it back to the folder's
    // owner.
    static const std::vector<KQStringOwner> owners = withKeysShownIndirectly({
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
            // The device-locating page's about page: its title per variant and its two paragraphs.
            {"OptinDescriptions", "ABOUT_LOCT_TITLE", std::nullopt},
            {"OptinDescriptions", "ABOUT_LOCT_TITLE_WATCH", std::nullopt},
            {"OptinDescriptions", "ABOUT_LOCT_FINDING_HEADER", std::nullopt},
            {"OptinDescriptions", "ABOUT_LOCT_FINDING_TEXT", std::nullopt},
            {"OptinDescriptions", "ABOUT_LOCT_LOCK_HEADER", std::nullopt},
            {"OptinDescriptions", "ABOUT_LOCT_LOCK_TEXT", std::nullopt},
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
            // The location page's learn-more header on a phone that says WLAN.
            {"OptinDescriptions", "ABOUT_LOCATION_SERVICES_TEXT_WLAN", std::nullopt},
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
        .name = "wallet notice extension",
        .sources = {"wallet"},
        .tables = "wallet/LedgraNoticeExtension/Resources",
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
        .bundles = {"XJHealthInterfaceBundle", "XJHealthInterfaceBundlePath"},
        .expected = {
            {"HealthInterface-Localizable", "STAND_CHART_TITLE", std::nullopt},
            {"HealthInterface-Localizable", "STAND_CHART_TITLE_WHEELCHAIR", std::nullopt},
            {"HealthInterface-Localizable", "MEAL_TIME_0", std::nullopt},
            {"HealthInterface-Localizable", "MEAL_TIME_1", std::nullopt},
            {"HealthInterface-Localizable", "MEAL_TIME_2", std::nullopt},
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
        .sources = {"platform/kits/telephonyviews"},
        .tables = "platform/kits/telephonyviews/TelephonyViews.library",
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
        .name = "companion settings library",
        .sources = {"platform/companionsettings/XKTCompanionSettingsStrings.cpp", "platform/companionsettings/XKTNotificationAppController.cpp"},
        .tables = "platform/companionsettings/CompanionSettings.library",
        .bundles = {"XKTCompanionSettingsBundle"},
    },
    {
        .name = "settings kit library",
        .sources = {"platform/settingskit/XTSettingsKitStrings.cpp", "platform/settingskit/XTStorageReporting.cpp"},
        .tables = "platform/settingskit/SettingsKit.library",
        .bundles = {"XTSettingsKitBundle"},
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
    });
    // The caller gets a reference to the static list, valid until the program ends, and cannot
    // change it through that reference. Code that wants to try other settings, such as a further
    // entry in `callersTexts`, has to copy the list first. The keys from keysShownIndirectly are
    // already in it at this point, so a caller has no second step to run and must not append them
    // again.
    return owners;
}
