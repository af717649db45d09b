/*
 * Builds the rows and texts of a messages settings pane and hands changed keys to the sync
 * manager. The row methods load their lists from plists when first needed and keep them in
 * members, while the footer reads the preferences afresh on each call, so a specifier reload is
 * enough to show new values. Such a reload follows a dictation change or the app's return to the
 * foreground, which init starts observing. Stored alert counts are normalised before they select a
 * text. Instances must come from init, because the row loaders call shared_from_this.
 */
#include "settings-panes/ChatZizaziSettings/QCBSSettingsAppController.h"

#include <cstdlib>
#include <map>

#include "platform/core/KQFormat.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(QCBSSettingsAppController)
KQ_REGISTER_CLASS(QCBSDefaultRepliesViewController)
KQ_REGISTER_METHOD(QCBSSettingsAppController, "dictationMode", [](QCBSSettingsAppController& self, const KQArray&) {
    return self.dictationMode();
})
KQ_REGISTER_METHOD(QCBSSettingsAppController, "setDictationMode:specifier:",
                   [](QCBSSettingsAppController& self, const KQArray& args) {
                       self.setDictationModeSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })

const int64_t kDefaultNumberOfSMSAlerts = 2;
const char kIncomingMessageAlertCount[] = "IncomingMessageAlertCount";
const char kIncomingMessageAlertFiltration[] = "IncomingMessageAlertFiltration";
const char kIncomingMessageAlertFiltrationGroup[] = "SENDER_ALERT";

namespace {

// The title, footer and alert texts all come from this one string table. Without a bundle the
// result is an empty string, not an error.
std::string localized(const std::string& key) {
    auto bundle = QCBSFrameworkBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "MessagesNotificationsSpecifiers") : std::string();
}

}  // namespace

std::shared_ptr<KQBundle> QCBSFrameworkBundle() {
    // Once per process, by identifier; the class's bundle stands in when none is registered under it.
    static const std::shared_ptr<KQBundle> bundle = [] {
        auto found = KQBundle::bundleWithIdentifier("com.orvane.ChatZizaziSettings");
        return found ? found : KQBundle::bundleForClass(QCBSSettingsAppController::kqClass());
    }();
    return bundle;
}

std::shared_ptr<QCBSSettingsAppController> QCBSSettingsAppController::init() {
    // The constructor is protected, so std::make_shared cannot reach it. The shared_ptr has to
    // exist before the observer is added, because the pane itself is passed to addObserver.
    auto pane = std::shared_ptr<QCBSSettingsAppController>(new QCBSSettingsAppController());
    pane->_initNotificationAppController();
    pane->foregroundObserver_ = KQNotificationCenter::defaultCenter().addObserver<QCBSSettingsAppController>(
        pane, UXApplicationWillEnterForegroundNotification, nullptr, KQQueue::main(),
        [](QCBSSettingsAppController& self, const KQNotification&) { self.reloadSpecifiers(); });
    return pane;
}

QCBSSettingsAppController::~QCBSSettingsAppController() { KQNotificationCenter::defaultCenter().removeObserver(foregroundObserver_); }

std::string QCBSSettingsAppController::localizedPaneTitle() { return localized("VESKA_APP_TITLE"); }

std::optional<std::vector<XTSpecifierRef>> QCBSSettingsAppController::applicationGroupSpecifiers() {
    // Mode 1 answers nullopt, which is distinct from an empty list, and leaves a list loaded
    // earlier in its member.
    if (settingsMode() == 1) return std::nullopt;
    if (!veskaSpecifiers_)
        veskaSpecifiers_ = loadSpecifiersFromPlistNameTargetBundle("MessagesVeskaSpecifiers", shared_from_this(), QCBSFrameworkBundle());
    return veskaSpecifiers_;
}

std::optional<std::vector<XTSpecifierRef>> QCBSSettingsAppController::mirroredApplicationGroupSpecifiers() {
    if (settingsMode() == 1) return std::nullopt;
    if (!mirroredSpecifiers_)
        mirroredSpecifiers_ =
            loadSpecifiersFromPlistNameTargetBundle("MessagesMirroredSpecifiers", shared_from_this(), QCBSFrameworkBundle());
    return mirroredSpecifiers_;
}

std::optional<std::vector<XTSpecifierRef>> QCBSSettingsAppController::notificationApplicationSpecifiers() {
    // The kept list is checked before the mirroring flag, so once loaded it is returned even after
    // mirroring is switched back on. The nullopt below is not kept, and a later call with
    // mirroring off still loads the rows.
    if (alertSpecifiers_) return alertSpecifiers_;
    if (mirrorSettings()) return std::nullopt;
    auto rows = loadSpecifiersFromPlistNameTargetBundle("MessagesNotificationsSpecifiers", shared_from_this(), QCBSFrameworkBundle());
    for (const auto& row : rows) {
        if (row->identifier() != "PLAY_ALERT_TONE") continue;
        KQArray values = row->values();
        KQArray titles;
        // Titles are added in the order of the values, so both arrays pair up by index. A value of
        // 5 is normalised to 6 and gets the text for 5 repeats.
        for (const auto& value : values) titles.add(_alertStringFromAlertCount(value.integerValue()));
        row->setValuesTitles(values, titles);
        break;
    }
    alertSpecifiers_ = rows;
    return alertSpecifiers_;
}

std::optional<std::string> QCBSSettingsAppController::localizedMirroringDetailFooter() {
    std::string bullet = localized("REPEAT_ALERT_SUMMARY_BULLET");
    if (settingsMode() == 0)
        return KQFormat("%@%@\n%@%@", bullet, _mirroringRepeatAlertsString(), bullet, _mirroringReadReceiptsString());
    return KQFormat("%@%@", bullet, _mirroringRepeatAlertsString());
}

void QCBSSettingsAppController::mirrorSettingsChanged(bool mirror) {
    // The two keys live in different domains and a sync call takes one domain, hence one request
    // per pair. The flag selects which side's values are synchronised: user defaults when
    // mirroring, the Veska domain otherwise.
    const std::pair<const char*, const char*> keys[] = {{QCMessagesApplicationBundleIdentifier, kIncomingMessageAlertCount},
                                                        {QCMessagesUserDomain, QCBSReadReceiptsEnabledKey}};
    for (const auto& [domain, key] : keys) {
        KQSet set{KQValue(key)};
        if (mirror) syncManager()->synchronizeUserDefaultsDomainKeys(domain, set);
        else syncManager()->synchronizeVeskaDomainKeys(domain, set);
    }
}

KQValue QCBSSettingsAppController::dictationMode() {
    domainAccessor()->synchronize();
    KQValue stored = domainAccessor()->objectForKey(QCBSDictationModeKey);
    if (!stored.isNil()) return stored;
    // With nothing stored, the default comes from the framework's localized text. atoll yields 0
    // when that text does not start with a number.
    return static_cast<int64_t>(std::atoll(QCFrameworkLocalizedString("DEFAULT_DICTATION_MODE").c_str()));
}

void QCBSSettingsAppController::setDictationModeSpecifier(const KQValue& mode, const XTSpecifierRef&) {
    // The new mode is stored and synchronised before its key is pushed, so the request does not
    // run ahead of the value. The reload comes last so that the rows read the new mode.
    domainAccessor()->setObjectForKey(mode, QCBSDictationModeKey);
    domainAccessor()->synchronize();
    syncManager()->synchronizeVeskaDomainKeys(QCMessagesApplicationBundleIdentifier, KQSet{KQValue(QCBSDictationModeKey)});
    reloadSpecifiers();
}

std::string QCBSSettingsAppController::_mirroringReadReceiptsString() {
    auto preferences = KQPreferences::sharedInstance();
    preferences->synchronize(QCMessagesUserDomain);
    bool valid = false;
    bool enabled = preferences->boolForKeyKeyExistsAndHasValidFormat(QCMessagesUserDomain, QCBSReadReceiptsEnabledKey, &valid);
    // A missing value or one of the wrong format reads as receipts off, whatever the returned flag
    // says.
    return localized(valid && enabled ? "SEND_READ_RECEIPTS" : "DONT_SEND_READ_RECEIPTS");
}

std::string QCBSSettingsAppController::_mirroringRepeatAlertsString() {
    auto preferences = KQPreferences::sharedInstance();
    preferences->synchronize(QCMessagesApplicationBundleIdentifier);
    KQValue stored = preferences->valueForKey(QCMessagesApplicationBundleIdentifier, kIncomingMessageAlertCount);
    // A flag or a text stored under the key is not taken as a count. The fallback of 2 produces
    // the text for one repeat.
    int64_t count = stored.isNumber() && !stored.isBool() ? stored.integerValue() : kDefaultNumberOfSMSAlerts;
    return _mirroredAlertStringFromAlertCount(count);
}

std::string QCBSSettingsAppController::_alertStringFromAlertCount(int64_t count) {
    // Keys are normalised counts and include the first alert, so the number shown is one less: 6
    // gives 5 repeats. The keys must match the set of results of _validateMirroredAlertCount, or
    // at() throws.
    static const std::map<int64_t, std::pair<const char*, int64_t>> texts{{1, {"ALERT_0_TIMES", 0}}, {2, {"ALERT_1_TIME", 1}},
                                                                       {3, {"ALERT_2_TIMES", 2}}, {4, {"ALERT_3_TIMES", 3}},
                                                                       {6, {"ALERT_5_TIMES", 5}}, {11, {"ALERT_10_TIMES", 10}}};
    const auto& [key, repeats] = texts.at(_validateMirroredAlertCount(count));
    return KQFormat(localized(key), static_cast<long>(repeats));
}

std::string QCBSSettingsAppController::_mirroredAlertStringFromAlertCount(int64_t count) {
    return KQFormat("%@%@%@", localized("REPEAT_ALERT"), localized("REPEAT_ALERT_SUMMARY_COLON"), _alertStringFromAlertCount(count));
}

int64_t QCBSSettingsAppController::_validateMirroredAlertCount(int64_t count) {
    // Indexed by the stored count. Counts between the offered steps are moved to one of them: 0
    // becomes 1, 5 becomes 6, 7 to 9 become 2, and 10 becomes 11. Anything outside 0 to 11 becomes
    // 2.
    static const int64_t table[] = {1, 1, 2, 3, 4, 6, 6, 2, 2, 2, 11, 11};
    if (count < 0 || count > 11) return 2;
    return table[count];
}

std::shared_ptr<QCBSDefaultRepliesViewController> QCBSDefaultRepliesViewController::init() {
    auto page = std::shared_ptr<QCBSDefaultRepliesViewController>(new QCBSDefaultRepliesViewController());
    page->_initCannedRepliesViewController();
    return page;
}
