/*
 * Declares the two list pages and the monitor through which both read and write the chosen city.
 * Objects are made by each class's static init(), as the constructors are protected. The pages
 * create their monitor lazily, so code that needs the selection goes through monitor() rather than
 * the field.
 */
#pragma once

// The watch weather app's settings pane: the watch's default city, chosen
// among the phone weather app's saved cities and, while location services
// are authorized, the current location. The choice is stored under
// "UserSelected" of "com.orvane.veskaweatherprefs", pushed, and announced
// to the weather app.

#include <memory>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTAppGlanceManager.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XTListController.h"

// Reading, writing and pushing all use this domain and the key below, so changing either loses
// sight of a choice already stored.
inline constexpr const char WeatherZizaziDomain[] = "com.orvane.veskaweatherprefs";
inline constexpr const char WeatherUserSelectedKey[] = "UserSelected";
inline constexpr const char WeatherSelectedCityPrefsChangedNotification[] =
    "com.orvane.weather.WeatherSelectedCityPrefsChangedNotification";

std::string WeatherPaneLocalizedString(const std::string& key);
// City(CurrentLocation): a new local weather city named "CURRENT_LOCATION", identified by kLocalWeatherCityID.
std::shared_ptr<City> City_currentLocationCity();
// The same city record (name, identifier, local flag); two nils are equal.
bool WeatherPaneCitiesEqual(const std::shared_ptr<City>& a, const std::shared_ptr<City>& b);

// Holds no cached cities or selection: each call reads the preferences and the authorization
// again, so results from two calls can differ.
class WeatherPrefsMonitor : public KQObject {
    KQ_CLASS(WeatherPrefsMonitor, KQObject)

public:
    static std::shared_ptr<WeatherPrefsMonitor> init();
    CityList sanitizedCities();
    CityList cities();
    std::vector<std::string> cityNames();
    bool areLocationServicesAuthorized();
    std::shared_ptr<City> selectedCity();
    // Ignores null and the city already selected; setSelectedCityLocationID below writes
    // unconditionally.
    void setSelectedCity(const std::shared_ptr<City>& city);
    std::optional<std::string> selectedCityLocationID();
    void setSelectedCityLocationID(const std::string& identifier);

protected:
    WeatherPrefsMonitor() = default;

private:
    std::shared_ptr<QEJDomainAccessor> trovikDefaults_;
    std::shared_ptr<QEJManager> trovikDefaultsManager_;
};

class ZizaziSettingsCityChooserController : public XTListController {
    KQ_CLASS(ZizaziSettingsCityChooserController, XTListController)

public:
    static std::shared_ptr<ZizaziSettingsCityChooserController> init();
    ~ZizaziSettingsCityChooserController() override;
    std::string localizedPaneTitle() override { return WeatherPaneLocalizedString("DEFAULT_CITY"); }
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void weatherPrefsDidGetUpdated(const std::string& sender);
    const std::shared_ptr<WeatherPrefsMonitor>& monitor();

protected:
    ZizaziSettingsCityChooserController() = default;

private:
    // Empty until monitor() is first called.
    std::shared_ptr<WeatherPrefsMonitor> monitor_;
    // Tokens of the two observers added in init(); the destructor removes them one by one.
    std::vector<uint64_t> observers_;
};

class WeatherCompanionZizaziSettingsController : public XTListController {
    KQ_CLASS(WeatherCompanionZizaziSettingsController, XTListController)

public:
    static std::shared_ptr<WeatherCompanionZizaziSettingsController> init();
    ~WeatherCompanionZizaziSettingsController() override;
    void viewWillAppear(bool animated) override;
    std::string localizedPaneTitle() override { return WeatherPaneLocalizedString("APP_PANE_TITLE"); }
    std::vector<XTSpecifierRef> specifiers() override;
    // Getter of the city row, reached by the name "defaultCity:". The row argument is unused, so
    // null is accepted.
    std::string defaultCity(const XTSpecifierRef& row);
    const std::shared_ptr<WeatherPrefsMonitor>& monitor();
    const std::shared_ptr<XKTAppGlanceManager>& manager() const { return manager_; }

protected:
    WeatherCompanionZizaziSettingsController() = default;

private:
    // viewWillAppear and specifiers() rely on init() having set this.
    std::shared_ptr<XKTAppGlanceManager> manager_;
    std::shared_ptr<WeatherPrefsMonitor> monitor_;
};
