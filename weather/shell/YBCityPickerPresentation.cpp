/*
 * Wraps a new city picker in its own navigation controller and carries the picker's delegate calls
 * to a presenter. A call goes from the picker to the delegate object, which drops the picker
 * argument and forwards the rest while the presenter still exists. Both links are weak, so whoever
 * receives the presentation must keep the whole struct for as long as the picker is in use. A
 * session step also finds the picker on screen and selects one of its rows by number.
 */
#include "weather/shell/YBCityPickerPresentation.h"

#include "platform/core/KQSessionSteps.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTestDriver.h"
#include "weather/shell/YBCityPicker.h"

namespace {

class PickerDelegate : public YBCityPickerViewDelegate {
public:
    explicit PickerDelegate(std::weak_ptr<YBCityPickerPresenter> presenter) : presenter_(std::move(presenter)) {}
    void cityPickerViewControllerDidPickLocation(YBCityPickerViewController&, const std::shared_ptr<WeatherLocation>& location) override
    {
        if (auto presenter = presenter_.lock()) presenter->cityPickerViewControllerDidPickLocation(location);
    }
    // The completion travels with the hide request. When the presenter is gone, neither the hide
    // nor the completion runs.
    void cityPickerViewControllerHideLocationPickerAnimatedCompletion(YBCityPickerViewController&, bool animated,
                                                                      std::function<void()> completion) override
    {
        if (auto presenter = presenter_.lock())
            presenter->cityPickerViewControllerHideLocationPickerAnimatedCompletion(animated, std::move(completion));
    }

private:
    // Weak, so a presentation stored by its presenter forms no ownership cycle.
    std::weak_ptr<YBCityPickerPresenter> presenter_;
};

class NonRotatingNavigationController : public UXNavigationController {
public:
    static std::shared_ptr<NonRotatingNavigationController> make(const std::shared_ptr<UXViewController>& root)
    {
        auto made = std::shared_ptr<NonRotatingNavigationController>(new NonRotatingNavigationController());
        made->_initWithRootViewController(root);
        return made;
    }
    bool shouldAutorotate() const { return false; }
};

}  // namespace

YBCityPickerPresentation YBCityPickerPresentation::make(const std::shared_ptr<YBCityPickerPresenter>& presenter)
{
    YBCityPickerPresentation made;
    auto delegate = std::make_shared<PickerDelegate>(presenter);
    made.picker = YBCityPickerViewController::init();
    made.picker->setDelegate(delegate);
    // The picker stores its delegate weakly, so this is the reference that keeps the object alive
    // once make returns. Without it the picker's calls would reach nobody.
    made.delegate = delegate;
    made.navigationController = NonRotatingNavigationController::make(made.picker);
    made.navigationController->setDelegate(made.picker);
    const auto& bar = made.navigationController->navigationBar();
    bar->setBarStyle(1);
    bar->setTintColor(UXColor::whiteColor());
    return made;
}

void YBCityPickerPresentation::didShow(YBCityPickerViewController& picker) { picker.didShow(); }

void YBCityPickerPresentation::willHide(YBCityPickerViewController& picker) { picker.willHide(); }

namespace {

// The picker the key window's root presents, if any.
std::shared_ptr<YBCityPickerViewController> shownPicker()
{
    auto window = UXApplication::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto navigation = kq::as<UXNavigationController>(root ? root->presentedViewController() : nullptr);
    // The picker is the navigation controller's root, so it is looked up at index 0 and is found
    // even with another controller pushed above it. Any other presented controller gives null.
    return navigation && !navigation->viewControllers().empty() ? kq::as<YBCityPickerViewController>(navigation->viewControllers()[0])
                                                                : nullptr;
}

}  // namespace

void YBRegisterCityPickerSessionSteps()
{
    // A returned string is the step's error message, and nullopt means the row was picked. The
    // arguments are checked before the screen, so a malformed step reports its own mistake even
    // when no picker is shown.
    KQSessionSteps::registerStep("pickCity", "picks row \"row\" of the city picker's results", [](const KQDictionary& arguments) -> std::optional<std::string> {
        if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"row"})) return unknown;
        KQValue row = arguments.get(KQValue("row"));
        // Comparing the integer with the double turns fractions away: 2.0 passes as row 2, while
        // 1.5 equals no whole number and fails. Booleans have a test of their own, so true cannot
        // pass for row 1.
        if (!row.isNumber() || row.isBool() || row.integerValue() < 0 || double(row.integerValue()) != row.doubleValue())
            return std::string("\"row\" must be a whole number from 0");
        auto picker = shownPicker();
        if (!picker) return std::string("no city picker is shown");
        if (!UXTestDriver::selectRow(*picker->completionTable(), {0, row.integerValue()}))
            return "the picker shows no row " + std::to_string(row.integerValue());
        return std::nullopt;
    });
}
