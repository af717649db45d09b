#pragma once

// The city picker as the container presents it: the picker in a navigation
// controller of its own that does not autorotate, its bar black with a white
// tint, the picker's delegate calls handed to the container. In a header of
// its own, since the picker's table view and the container's collection
// views name different index paths.

#include <functional>
#include <memory>
#include <string>

#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXNavigationController.h"

class YBCityPickerViewController;
class KQLocation;

// A location as the picker's debug lines write it (YBCityPicker.cpp).
std::string YBWeatherDescription(const KQLocation& location);

class YBCityPickerPresenter {
public:
    virtual ~YBCityPickerPresenter() = default;
    virtual void cityPickerViewControllerDidPickLocation(const std::shared_ptr<WeatherLocation>& location) = 0;
    virtual void cityPickerViewControllerHideLocationPickerAnimatedCompletion(bool animated, std::function<void()> completion) = 0;
};

struct YBCityPickerPresentation {
    std::shared_ptr<YBCityPickerViewController> picker;
    std::shared_ptr<UXNavigationController> navigationController;
    // Holds the picker's delegate, which hands its calls to the presenter (held weakly).
    std::shared_ptr<void> delegate;

    static YBCityPickerPresentation make(const std::shared_ptr<YBCityPickerPresenter>& presenter);
    static void didShow(YBCityPickerViewController& picker);
    static void willHide(YBCityPickerViewController& picker);
};

// {"step": "pickCity", "row": 0}: the user picks that row of the shown picker's list.
void YBRegisterCityPickerSessionSteps();
