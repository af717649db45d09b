/*
 * Keeps the weather pane's default city in a preferences domain and shows it on two list pages.
 * WeatherPrefsMonitor reads the saved cities and the stored identifier, works out which city
 * counts as selected, and handles a new choice by storing, pushing and then announcing it. The
 * pane and the chooser each create their own monitor on first use, so they share the stored value,
 * not an object. A tap in the chooser goes through setSelectedCity and ends in a reload; posts
 * from other processes reload the list through weatherPrefsDidGetUpdated.
 */
#include "settings-panes/skyzizazisettings/WeatherCompanionZizaziSettingsController.h"

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpra.h"
#include "platform/ui/UXNavigationController.h"

// The pane's city row names its getter by the string "defaultCity:", so the method registration
// below must keep exactly that name, colon included.
KQ_REGISTER_CLASS(WeatherPrefsMonitor)
KQ_REGISTER_CLASS(ZizaziSettingsCityChooserController)
KQ_REGISTER_CLASS(WeatherCompanionZizaziSettingsController)
KQ_REGISTER_METHOD(WeatherCompanionZizaziSettingsController, "defaultCity:",
                   [](WeatherCompanionZizaziSettingsController& self, const KQArray& args) {
                       return self.defaultCity(args.get(0).objectAs<XTSpecifier>());
                   })

std::string WeatherPaneLocalizedString(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(WeatherCompanionZizaziSettingsController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "WeatherExtensionZizaziSettings") : key;
}

std::shared_ptr<City> City_currentLocationCity() {
    auto city = City::init();
    city->setIsLocalWeatherCity(true);
    city->setName(WeatherPaneLocalizedString("CURRENT_LOCATION"));
    city->setLocationID(kLocalWeatherCityID);
    return city;
}

bool WeatherPaneCitiesEqual(const std::shared_ptr<City>& a, const std::shared_ptr<City>& b) {
    // Records are compared by value because City_currentLocationCity builds a new object on each
    // call. One null and one city are unequal, so the chooser marks no row when nothing is
    // selected.
    if (!a || !b) return !a && !b;
    return a->name() == b->name() && a->locationID() == b->locationID() && a->isLocalWeatherCity() == b->isLocalWeatherCity();
}

// ---- the monitor

std::shared_ptr<WeatherPrefsMonitor> WeatherPrefsMonitor::init() {
    auto monitor = std::shared_ptr<WeatherPrefsMonitor>(new WeatherPrefsMonitor());
    monitor->trovikDefaults_ = QEJDomainAccessor::initWithDomainOrNoWatch(WeatherZizaziDomain);
    monitor->trovikDefaults_->synchronize();
    monitor->trovikDefaultsManager_ = QEJManager::init();
    return monitor;
}

// Drops the saved entries flagged as local, so cities() can add the pane's own current-location
// entry without showing two. Saved Oslo, Here (local), Lima becomes Oslo, Lima, with the order
// kept.
CityList WeatherPrefsMonitor::sanitizedCities() {
    auto preferences = WeatherPreferences::sharedPreferences();
    preferences->synchronizeStateToDisk();
    CityList kept;
    for (const auto& city : preferences->loadSavedCities())
        if (!city->isLocalWeatherCity()) kept.push_back(city);
    return kept;
}

CityList WeatherPrefsMonitor::cities() {
    CityList all = sanitizedCities();
    if (areLocationServicesAuthorized()) all.insert(all.begin(), City_currentLocationCity());
    return all;
}

std::vector<std::string> WeatherPrefsMonitor::cityNames() {
    std::vector<std::string> names;
    for (const auto& city : cities()) names.push_back(city->name());
    return names;
}

bool WeatherPrefsMonitor::areLocationServicesAuthorized() {
    // Asked for again on each call, with nothing cached here. Statuses up to 2 count as not
    // authorized; the tests rely on Denied landing there and AuthorizedWhenInUse above it.
    return static_cast<int32_t>(WeatherLocationManager::sharedWeatherLocationManager()->forceLoadingAuthorizationStatus()) > 2;
}

std::optional<std::string> WeatherPrefsMonitor::selectedCityLocationID() {
    trovikDefaults_->synchronize();
    return trovikDefaults_->stringForKey(WeatherUserSelectedKey);
}

// Resolves the stored identifier to a city that can be shown now. With Oslo and Lima saved, a
// stored "lima" gives Lima; a stored "rome" matches nothing and gives the current location when
// authorized, else Oslo, the first saved city. With nothing stored, or with kLocalWeatherCityID
// stored, it gives the current location when authorized and null otherwise.
std::shared_ptr<City> WeatherPrefsMonitor::selectedCity() {
    auto stored = selectedCityLocationID();
    bool authorized = areLocationServicesAuthorized();
    if (stored && *stored != kLocalWeatherCityID) {
        CityList all = cities();
        for (const auto& city : all)
            if (city->locationID() == *stored) return city;
        if (authorized) return City_currentLocationCity();
        return all.empty() ? nullptr : all.front();
    }
    return authorized ? City_currentLocationCity() : nullptr;
}

void WeatherPrefsMonitor::setSelectedCity(const std::shared_ptr<City>& city) {
    // The comparison is with the resolved selection, not the raw stored string. Picking the
    // current location while it is already the default therefore writes nothing and posts nothing.
    if (!city || WeatherPaneCitiesEqual(city, selectedCity())) return;
    setSelectedCityLocationID(city->locationID());
}

// The order matters: the value is stored and synchronized before it is pushed, and all of that
// comes before the two posts, so a listener that reads on notification finds the new identifier.
// The distributed post carries this process's name, the same value weatherPrefsDidGetUpdated
// compares senders with.
void WeatherPrefsMonitor::setSelectedCityLocationID(const std::string& identifier) {
    trovikDefaults_->setObjectForKey(identifier, WeatherUserSelectedKey);
    trovikDefaults_->synchronize();
    trovikDefaultsManager_->synchronizeVeskaDomainKeys(WeatherZizaziDomain, KQSet{WeatherUserSelectedKey});
    KQKelpra::post(WeatherSelectedCityPrefsChangedNotification);
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(
        kWeatherPrefPrefsToAppDidUpdate, KQDistributedNotificationCenter::processName(), {}, true);
}

// ---- the chooser

std::shared_ptr<ZizaziSettingsCityChooserController> ZizaziSettingsCityChooserController::init() {
    auto chooser = std::shared_ptr<ZizaziSettingsCityChooserController>(new ZizaziSettingsCityChooserController());
    chooser->_initListController();
    chooser->navigationItem()->setTitle(chooser->localizedPaneTitle());
    // The observer blocks hold the chooser weakly; a strong reference would keep it alive through
    // its own observers, and the destructor that removes them would not run.
    std::weak_ptr<ZizaziSettingsCityChooserController> weak = chooser;
    for (const char* name : {kWeatherPrefAppToPrefsDidUpdate, kWeatherPrefGroupPrefsDidUpdate})
        chooser->observers_.push_back(KQDistributedNotificationCenter::defaultCenter().addObserver(
            name, std::nullopt, KQNotificationSuspensionBehavior::Coalesce, KQQueue::main(),
            [weak](const KQDistributedNotification& notification) {
                if (auto self = weak.lock()) self->weatherPrefsDidGetUpdated(notification.object);
            }));
    return chooser;
}

ZizaziSettingsCityChooserController::~ZizaziSettingsCityChooserController() {
    for (uint64_t token : observers_) KQDistributedNotificationCenter::defaultCenter().removeObserver(token);
}

const std::shared_ptr<WeatherPrefsMonitor>& ZizaziSettingsCityChooserController::monitor() {
    if (!monitor_) monitor_ = WeatherPrefsMonitor::init();
    return monitor_;
}

// Rows are built once and kept until a reload. An empty city list returns without filling
// mutableSpecifiers, so the next call looks at the cities again.
std::vector<XTSpecifierRef> ZizaziSettingsCityChooserController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    CityList all = monitor()->cities();
    if (all.empty()) return {};
    auto group = XTSpecifier::groupSpecifierWithName(WeatherPaneLocalizedString("DEFAULT_CITY"));
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    group->setPropertyForKey(WeatherPaneLocalizedString(XKTDeviceHasCapabilityForString(XKTNewGlanceModelCapabilityKey)
                                                            ? "DEFAULT_CITY_HELP_COMPLICATION"
                                                            : "DEFAULT_CITY_HELP"),
                             XTFooterTextGroupKey);
    std::vector<XTSpecifierRef> rows{group};
    auto selected = monitor()->selectedCity();
    for (const auto& city : all) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(city->name(), nullptr, {}, {}, nullptr,
                                                                                 XTCellType::ListItem, nullptr);
        row->setPropertyForKey(KQValue(city), XTValueKey);
        if (WeatherPaneCitiesEqual(city, selected)) group->setPropertyForKey(KQValue(row), XTRadioGroupCheckedSpecifierKey);
        rows.push_back(row);
    }
    mutableSpecifiers() = rows;
    return rows;
}

// The base class must run first: the choice is read from the group's checked row after it, not
// from the tapped path. The path only serves to find the group, so a tap outside a radio group
// stores nothing. The reload then rebuilds the rows and takes the mark from the resolved
// selection.
void ZizaziSettingsCityChooserController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
    auto group = groupSpecifierForSpecifier(specifierAtIndex(indexForIndexPath(path)));
    if (group && group->propertyForKey(XTIsRadioGroupKey).boolValue()) {
        auto marked = group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>();
        auto chosen = marked ? marked->propertyForKey(XTValueKey).objectAs<City>() : nullptr;
        if (chosen) monitor()->setSelectedCity(chosen);
        // The framework's own write needs a key; these rows have none, so it is not asked.
    }
    reloadSpecifiers();
}

void ZizaziSettingsCityChooserController::weatherPrefsDidGetUpdated(const std::string& sender) {
    const std::string own = KQDistributedNotificationCenter::processName();
    // A post that carries this process's name is skipped. One from "Weather" reloads, and the
    // rebuilt rows pick up added or removed cities.
    if (sender == own) return;
    KQLogDefault(YBLogForCategory(6),
                 "ZizaziSettingsCityChooserController weatherPrefsDidGetUpdated from [%@] -- doing a reload in [%@]\n",
                 sender, own);
    reloadSpecifiers();
}

// ---- the pane

std::shared_ptr<WeatherCompanionZizaziSettingsController> WeatherCompanionZizaziSettingsController::init() {
    auto pane = std::shared_ptr<WeatherCompanionZizaziSettingsController>(new WeatherCompanionZizaziSettingsController());
    pane->_initListController();
    pane->manager_ = XKTAppGlanceManager::init();
    pane->manager_->setListControllerDelegate(pane);
    return pane;
}

WeatherCompanionZizaziSettingsController::~WeatherCompanionZizaziSettingsController() {
    // manager() hands out shared ownership, so the manager can outlive the pane; clearing the
    // delegate keeps it from referring to a pane that is gone.
    if (manager_) manager_->setListControllerDelegate({});
}

const std::shared_ptr<WeatherPrefsMonitor>& WeatherCompanionZizaziSettingsController::monitor() {
    if (!monitor_) monitor_ = WeatherPrefsMonitor::init();
    return monitor_;
}

void WeatherCompanionZizaziSettingsController::viewWillAppear(bool animated) {
    XTListController::viewWillAppear(animated);
    // Settings are loaded before the reload because specifiers() asks the manager for the glance
    // row.
    manager_->loadSettings();
    reloadSpecifiers();
}

std::vector<XTSpecifierRef> WeatherCompanionZizaziSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto self = std::static_pointer_cast<WeatherCompanionZizaziSettingsController>(shared_from_this());
    std::vector<XTSpecifierRef> rows;
    if (auto glance = manager_->glanceSpecifierForIdentifier("com.orvane.weather.watchapp")) rows.push_back(glance);
    auto limit = XTSpecifier::emptyGroupSpecifier();
    limit->setPropertyForKey(KQFormat(WeatherPaneLocalizedString("WEATHER_LIMIT_TEXT"), 20), XTFooterTextGroupKey);
    auto note = XTSpecifier::emptyGroupSpecifier();
    note->setPropertyForKey(WeatherPaneLocalizedString(XKTDeviceHasCapabilityForString(XKTNewGlanceModelCapabilityKey)
                                                           ? "DEFAULT_CITY_NOTE_COMPLICATION"
                                                           : "DEFAULT_CITY_NOTE"),
                            XTFooterTextGroupKey);
    auto city = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        WeatherPaneLocalizedString("DEFAULT_CITY"), self, {}, "defaultCity:", ZizaziSettingsCityChooserController::kqClass(),
        XTCellType::LinkList, nullptr);
    rows.insert(rows.end(), {limit, note, city});
    mutableSpecifiers() = rows;
    return rows;
}

std::string WeatherCompanionZizaziSettingsController::defaultCity(const XTSpecifierRef&) {
    // A null selection arises while location services are not authorized, for example with nothing
    // stored. The first saved city, such as Oslo, is then named without being stored; with no
    // cities the text is empty.
    if (auto city = monitor()->selectedCity()) return city->name();
    auto all = monitor()->cities();
    if (!monitor()->areLocationServicesAuthorized() && !all.empty()) return all.front()->name();
    return "";
}
