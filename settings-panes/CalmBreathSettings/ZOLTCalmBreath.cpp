/*
 * Builds a settings pane and three chooser pages for breath rate, haptic level and reminders. The
 * pane's rows come from property lists, and its registered getters return the choosers' summaries.
 * The choosers share a base that makes a radio group from choices() and currentIdentifier(); when
 * a row is picked it stores the value, pushes the key and refreshes both pages. Current values are
 * read from the defaults on each call and fall back to a constant when no number is stored.
 * _initChooser() has to run before a row can be picked, because it creates the sync manager.
 */
#include "settings-panes/CalmBreathSettings/ZOLTCalmBreath.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XTNotificationMuteSettingsManager.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/ui/UXNavigationController.h"

namespace {

constexpr int64_t kDefaultBreathRate = 7;
constexpr int64_t kDefaultHapticLevel = 2;
// In seconds: reminderText divides by 3600, so this is shown as 5 hours.
constexpr int64_t kDefaultReminderFrequency = 18000;
constexpr int64_t kDefaultRemindersPerDay = 2;

std::shared_ptr<KQBundle> paneBundle() { return KQBundle::bundleForClass(ZOLTCalmBreathSettingsController::kqClass()); }

std::string text(const std::string& key, const std::string& table) {
    auto bundle = paneBundle();
    // Without a bundle the key itself is returned, so a row still has some text.
    return bundle ? bundle->localizedStringForKey(key, {}, table) : key;
}

std::shared_ptr<KQUserDefaults> breatheDefaults() { return KQUserDefaults::initWithSuiteName(KVUICalmBreathPreferencesDomain); }

// Gives nothing both for a missing key and for a value that is not a number, such as the string
// "7", so callers handle the two alike with their default.
std::optional<int64_t> stored(const std::string& key) {
    auto defaults = breatheDefaults();
    KQValue value = defaults ? defaults->objectForKey(key) : KQValue();
    if (!value.isNumber()) return std::nullopt;
    return value.integerValue();
}

// Any level other than 1 and 3 counts as prominent. hapticText uses the same rule, so a row's
// identifier and its text always agree.
std::string hapticIdentifier(int64_t level) {
    if (level == 1) return "NONE_ID";
    if (level == 3) return "MINIMAL_ID";
    return "PROMINENT_ID";
}

std::string hapticText(int64_t level) {
    if (level == 1) return text("CALM_BREATH_HAPTIC_LEVEL_NONE", "CalmBreathHapticLevel");
    if (level == 3) return text("CALM_BREATH_HAPTIC_LEVEL_MINIMAL", "CalmBreathHapticLevel");
    return text("CALM_BREATH_HAPTIC_LEVEL_PROMINENT", "CalmBreathHapticLevel");
}

// The prefix picks the wording: "SELECTED_" for the summary on the pane, empty for a row in the
// chooser. An interval is divided as a whole number, so 18000 gives 5 and a part of an hour is
// dropped.
std::string reminderText(const std::string& prefix, int64_t value, bool perDay) {
    if (perDay) return KQFormat(text(prefix + "CALM_BREATH_REMINDERS_PER_DAY", "CalmBreathReminderFrequency"), value);
    return KQFormat(text(prefix + "CALM_BREATH_REMINDER_FREQUENCY", "CalmBreathReminderFrequency"), value / 3600);
}

std::vector<XTSpecifierRef> loadRows(const std::string& name, const std::shared_ptr<KQObject>& target) {
    return XTSpecifierDataSource::loadSpecifiersFromPlistInBundleTargetStringsTable(name, paneBundle(), target, "CalmBreathSettings");
}

}  // namespace

std::shared_ptr<ZOLTCalmBreathSettingsController> ZOLTCalmBreathSettingsController::init() {
    // Setup runs after the shared pointer owns the object and not in the constructor, because
    // shared_from_this(), which the row loaders here use, works only from then on.
    auto pane = std::shared_ptr<ZOLTCalmBreathSettingsController>(new ZOLTCalmBreathSettingsController());
    pane->_initNotificationAppController();
    pane->navigationItem()->setTitle(pane->localizedPaneTitle());
    return pane;
}

std::string ZOLTCalmBreathSettingsController::localizedPaneTitle() { return text("PANE_TITLE", "CalmBreathSettings"); }

std::optional<std::vector<XTSpecifierRef>> ZOLTCalmBreathSettingsController::notificationApplicationSpecifiers() {
    return loadRows("CalmBreathSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
}

std::optional<std::vector<XTSpecifierRef>> ZOLTCalmBreathSettingsController::applicationGroupSpecifiers() {
    return loadRows("CalmBreathGroupSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
}

KQValue ZOLTCalmBreathSettingsController::getMuteForToday(const XTSpecifierRef&) {
    return KQValue(XTNotificationMuteSettingsManager::sharedNotificationMuteSettingsManager().isMutedForTodaySectionIdentifier(
        ZOLTCalmBreathSectionIdentifier));
}

void ZOLTCalmBreathSettingsController::setMuteForToday(const KQValue& value, const XTSpecifierRef&) {
    auto& mute = XTNotificationMuteSettingsManager::sharedNotificationMuteSettingsManager();
    // Being muted means that this section is in the manager's list, so switching off removes the
    // identifier and does not store a false.
    if (value.boolValue()) mute.addSectionIdentifiers({ZOLTCalmBreathSectionIdentifier});
    else mute.removeSectionIdentifiers({ZOLTCalmBreathSectionIdentifier});
}

// The strings below are the names by which these methods are found, so the compiler does not
// notice when one no longer matches its caller. The three summary getters ignore the pane and the
// arguments, because the choosers' functions are static.
KQ_REGISTER_CLASS(ZOLTCalmBreathSettingsController)
KQ_REGISTER_METHOD(ZOLTCalmBreathSettingsController, "getCalmBreathBreathRate:",
                   [](ZOLTCalmBreathSettingsController&, const KQArray&) { return ZOLTCalmBreathBreathRateController::calmBreathBreathRate(); })
KQ_REGISTER_METHOD(ZOLTCalmBreathSettingsController, "getCalmBreathHapticLevel:",
                   [](ZOLTCalmBreathSettingsController&, const KQArray&) { return ZOLTCalmBreathHapticLevelController::calmBreathHapticLevel(); })
KQ_REGISTER_METHOD(ZOLTCalmBreathSettingsController, "getCalmBreathReminderFrequency:",
                   [](ZOLTCalmBreathSettingsController&, const KQArray&) {
                       return ZOLTCalmBreathReminderFrequencyController::calmBreathReminderFrequency();
                   })
KQ_REGISTER_METHOD(ZOLTCalmBreathSettingsController, "getMuteForToday:",
                   [](ZOLTCalmBreathSettingsController& self, const KQArray& args) {
                       return self.getMuteForToday(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZOLTCalmBreathSettingsController, "setMuteForToday:",
                   [](ZOLTCalmBreathSettingsController& self, const KQArray& args) {
                       // A setter gets the value first and the row second, while a getter has the
                       // row as its only argument.
                       self.setMuteForToday(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })

void ZOLTCalmBreathChooserController::_initChooser() {
    _initNotificationAppController();
    // The selection handler uses this without a null check, so each chooser's init() has to call
    // _initChooser().
    syncManager_ = QEJManager::init();
}

std::string ZOLTCalmBreathChooserController::applicationBundleIdentifier() {
    auto bundle = paneBundle();
    return bundle ? bundle->bundleIdentifier() : std::string();
}

std::vector<XTSpecifierRef> ZOLTCalmBreathChooserController::specifiers() {
    // The rows are built once and kept, so a new choice shows its check mark only after
    // reloadSpecifiers().
    if (hasSpecifiers()) return mutableSpecifiers();
    auto group = XTSpecifier::groupSpecifierWithID(groupIdentifier());
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    std::vector<XTSpecifierRef> rows{group};
    std::string current = currentIdentifier();
    for (const auto& choice : choices()) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(choice.text, nullptr, {}, {}, nullptr,
                                                                                  XTCellType::ListItem, nullptr);
        row->setIdentifier(choice.identifier);
        // The check mark is found by comparing identifiers, so currentIdentifier() must spell them
        // exactly as choices() does.
        if (choice.identifier == current) group->setPropertyForKey(KQValue(row), XTRadioGroupCheckedSpecifierKey);
        rows.push_back(row);
    }
    navigationItem()->setTitle(localizedPaneTitle());
    mutableSpecifiers() = rows;
    return mutableSpecifiers();
}

void ZOLTCalmBreathChooserController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    auto defaults = breatheDefaults();
    for (const auto& choice : choices()) {
        // A path without a row, or defaults that could not be opened, matches no choice. Nothing
        // is written then, but the reloads below still run.
        if (!row || !defaults || row->identifier() != choice.identifier) continue;
        // The key is taken once, so the write and the push are sure to name the same one.
        std::string written = key();
        defaults->setObjectForKey(KQValue(choice.value), written);
        // The push names only the domain and the key, not the value, so the new value has to be in
        // the defaults before it is sent.
        defaults->synchronize();
        syncManager_->synchronizeUserDefaultsDomainKeys(KVUICalmBreathPreferencesDomain, KQSet{written});
        break;
    }
    // Building the rows again moves the check mark, and reloading this page's row in the parent
    // updates the summary there. A parent that is not a list is skipped.
    reloadSpecifiers();
    if (auto parent = std::dynamic_pointer_cast<XTListController>(parentController())) parent->reloadSpecifier(specifier());
    XKTNotificationAppController::tableViewDidSelectRowAtIndexPath(table, path);
}

std::shared_ptr<ZOLTCalmBreathBreathRateController> ZOLTCalmBreathBreathRateController::init() {
    auto page = std::shared_ptr<ZOLTCalmBreathBreathRateController>(new ZOLTCalmBreathBreathRateController());
    page->_initChooser();
    return page;
}

std::string ZOLTCalmBreathBreathRateController::localizedPaneTitle() { return text("PANE_TITLE", "CalmBreathBreathRate"); }

int64_t ZOLTCalmBreathBreathRateController::currentBreathRate() { return stored("BreathRate").value_or(kDefaultBreathRate); }

std::string ZOLTCalmBreathBreathRateController::calmBreathBreathRate() {
    return KQFormat(text("SELECTED_CALM_BREATH_BREATH_RATE", "CalmBreathBreathRate"), currentBreathRate());
}

std::vector<ZOLTCalmBreathChoice> ZOLTCalmBreathBreathRateController::choices() const {
    std::vector<ZOLTCalmBreathChoice> out;
    // Seven rows, from ID_BPM_4 to ID_BPM_10.
    for (int64_t rate = 4; rate <= 10; ++rate)
        out.push_back({"ID_BPM_" + std::to_string(rate), rate, KQFormat(text("CALM_BREATH_BREATH_RATE", "CalmBreathBreathRate"), rate)});
    return out;
}

std::string ZOLTCalmBreathBreathRateController::currentIdentifier() const { return "ID_BPM_" + std::to_string(currentBreathRate()); }

KQ_REGISTER_CLASS(ZOLTCalmBreathBreathRateController)

std::shared_ptr<ZOLTCalmBreathHapticLevelController> ZOLTCalmBreathHapticLevelController::init() {
    auto page = std::shared_ptr<ZOLTCalmBreathHapticLevelController>(new ZOLTCalmBreathHapticLevelController());
    page->_initChooser();
    return page;
}

std::string ZOLTCalmBreathHapticLevelController::localizedPaneTitle() { return text("PANE_TITLE", "CalmBreathHapticLevel"); }

int64_t ZOLTCalmBreathHapticLevelController::currentHapticLevel() {
    int64_t level = stored("HapticLevel").value_or(kDefaultHapticLevel);
    // Every other number becomes 2, so a stored 0 or 9 still selects the prominent row.
    return level == 1 || level == 3 ? level : 2;
}

std::string ZOLTCalmBreathHapticLevelController::calmBreathHapticLevel() { return hapticText(currentHapticLevel()); }

std::vector<ZOLTCalmBreathChoice> ZOLTCalmBreathHapticLevelController::choices() const {
    std::vector<ZOLTCalmBreathChoice> out;
    // The rows run from none through minimal to prominent, and the stored numbers do not follow
    // that order.
    for (int64_t level : {1, 3, 2}) out.push_back({hapticIdentifier(level), level, hapticText(level)});
    return out;
}

std::string ZOLTCalmBreathHapticLevelController::currentIdentifier() const { return hapticIdentifier(currentHapticLevel()); }

KQ_REGISTER_CLASS(ZOLTCalmBreathHapticLevelController)

std::shared_ptr<ZOLTCalmBreathReminderFrequencyController> ZOLTCalmBreathReminderFrequencyController::init() {
    auto page = std::shared_ptr<ZOLTCalmBreathReminderFrequencyController>(new ZOLTCalmBreathReminderFrequencyController());
    page->_initChooser();
    return page;
}

std::string ZOLTCalmBreathReminderFrequencyController::localizedPaneTitle() {
    return text("CALM_BREATH_REMINDER_PANE_TITLE", "CalmBreathReminderFrequency");
}

// Decides between two separate settings, a number of reminders per day and an interval in seconds.
// Each has its own key, options and default.
bool ZOLTCalmBreathReminderFrequencyController::perDayMode() { return XJBehavior::activePairedWatchHasSmartFitnessCoaching(); }

int64_t ZOLTCalmBreathReminderFrequencyController::currentReminderValue() {
    // The mode is read once, so the options, the key and the default used below belong together.
    bool perDay = perDayMode();
    auto options = perDay ? KVUICalmBreathRemindersPerDayOptions() : KVUICalmBreathReminderFrequencyOptions();
    auto value = stored(perDay ? "RemindersPerDay" : "ReminderFrequency");
    // A stored number counts only if it is among the options offered. One that is not would match
    // no row, so the default is used instead.
    if (value && std::find(options.begin(), options.end(), *value) != options.end()) return *value;
    return perDay ? kDefaultRemindersPerDay : kDefaultReminderFrequency;
}

std::string ZOLTCalmBreathReminderFrequencyController::calmBreathReminderFrequency() {
    return reminderText("SELECTED_", currentReminderValue(), perDayMode());
}

std::vector<ZOLTCalmBreathChoice> ZOLTCalmBreathReminderFrequencyController::choices() const {
    bool perDay = perDayMode();
    std::vector<ZOLTCalmBreathChoice> out;
    // The identifier is the bare number as text, so a value of 2 gives "2", without a prefix like
    // the one on the breath rates.
    for (int64_t value : perDay ? KVUICalmBreathRemindersPerDayOptions() : KVUICalmBreathReminderFrequencyOptions())
        out.push_back({std::to_string(value), value, reminderText("", value, perDay)});
    return out;
}

KQ_REGISTER_CLASS(ZOLTCalmBreathReminderFrequencyController)
