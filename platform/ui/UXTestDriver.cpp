#include "platform/ui/UXTestDriver.h"

#include <mutex>

#include "platform/notify/KQNotificationCenter.h"

namespace kq::detail {
std::mutex& screenMutex();
}

bool UXTestDriver::launch(const std::shared_ptr<UXApplicationDelegate>& delegate, const KQDictionary& options)
{
    auto app = UXApplication::sharedApplication();
    app->setDelegate(delegate);
    bool launched = app->_finishLaunching(options);
    app->_becomeActive();
    return launched;
}

void UXTestDriver::enterBackground() { UXApplication::sharedApplication()->_enterBackground(); }

void UXTestDriver::enterForeground()
{
    auto app = UXApplication::sharedApplication();
    app->_enterForeground();
    app->_becomeActive();
}

void UXTestDriver::rotate(UXDeviceOrientation orientation)
{
    auto screen = UXScreen::mainScreen();
    auto device = UXDevice::currentDevice();
    {
        std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
        device->orientation_ = orientation;
        if (orientation == UXDeviceOrientation::Portrait || orientation == UXDeviceOrientation::PortraitUpsideDown)
            screen->landscape_ = false;
        else if (UXDeviceOrientationIsLandscape(orientation))
            screen->landscape_ = true;
    }
    GRRect bounds = screen->bounds();
    for (auto& window : UXApplication::sharedApplication()->windows()) {
        window->setFrame(bounds);
        window->layoutIfNeeded();
    }
    KQNotificationCenter::defaultCenter().postNotificationName(UXDeviceOrientationDidChangeNotification);
}

void UXTestDriver::layout(UXView& view) { view.layoutIfNeeded(); }

namespace {
void displayTree(UXView& view)
{
    view.displayIfNeeded();
    auto subviews = view.subviews();
    for (auto& sub : subviews) displayTree(*sub);
}
}  // namespace

void UXTestDriver::display(UXView& view)
{
    view.layoutIfNeeded();
    displayTree(view);
}
