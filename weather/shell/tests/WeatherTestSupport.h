#pragma once

// The weather app on a fresh root: saved cities seeded in the preference
// domain, the provider scripted, and the app launched as its program does.

#include <gtest/gtest.h>

#include "platform/kits/weather/WeatherServicesTesting.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "weather/shell/Application.h"

class WeatherTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::Denied);
    }

    // The card list's clock ticks every second until the list disappears: stopped here so the
    // tear-down's quiet run does not tick through a virtual day.
    void TearDown() override
    {
        if (app_ && app_->containerViewController()) container().cardController()->endClockUpdates();
        KQTestEnvironment::TearDown();
    }

    static KQValue record(const std::string& name, const std::string& identifier, double latitude = 10, double longitude = 20)
    {
        return KQDictionary{{KQValue("name"), KQValue(name)},
                            {KQValue("latitude"), KQValue(latitude)},
                            {KQValue("longitude"), KQValue(longitude)},
                            {KQValue("locationID"), KQValue(identifier)}};
    }

    // Cities "A", "B", … with identifiers "1", "2", …, each answered by the provider.
    void seed(int count, int64_t active = 0)
    {
        KQArray cities;
        for (int i = 0; i < count; ++i) {
            std::string name(1, static_cast<char>('A' + i));
            cities.add(record(name, std::to_string(i + 1), 10 + i, 20 + i));
            WeatherServicesTesting::setAnswer(std::to_string(i + 1), {10.0 + i, 30, true});
        }
        auto prefs = KQPreferences::sharedInstance();
        prefs->setValueForKey(kWeatherPreferencesDomain, "Cities", cities);
        prefs->setValueForKey(kWeatherPreferencesDomain, "ActiveCity", KQValue(active));
    }

    void launch()
    {
        UXApplication::_setPrincipalClass(Application::kqClass());
        app_ = kq::as<Application>(UXApplication::sharedApplication());
        ASSERT_NE(app_, nullptr);
        ASSERT_TRUE(UXTestDriver::launch(app_));
        layOut();
        runUntilIdle();
    }

    // The layout pass a screen makes on the next turn.
    void layOut()
    {
        if (auto window = UXApplication::sharedApplication()->keyWindow()) UXTestDriver::layout(*window);
    }

    YBContainerViewController& container() { return *app_->containerViewController(); }
    YBPageCollectionViewController& pages() { return *container().pageController(); }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const auto& c : container().cities()) out.push_back(c->name());
        return out;
    }
    int cityListPosts()
    {
        int count = 0;
        for (const auto& name : KQKelpraTesting::postedNames())
            count += name == "com.orvane.weather.WeatherCityListPrefsChangedNotification" ? 1 : 0;
        return count;
    }
    CityList saved() { return WeatherPreferences::sharedPreferences()->loadSavedCities(); }

    std::shared_ptr<Application> app_;
};
