#include "platform/ui/UXAccessibility.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAccessibilityTesting.h"

namespace kq::detail {
namespace {

struct ScreenReaderState {
    std::atomic<bool> running{false};
};

std::shared_ptr<ScreenReaderState> screenReaderState()
{
    return KQShared<ScreenReaderState>::get([] { return std::make_shared<ScreenReaderState>(); });
}

}  // namespace
}  // namespace kq::detail

bool UXAccessibility::isScreenReaderRunning() { return kq::detail::screenReaderState()->running.load(); }

void UXAccessibilityTesting::setScreenReaderRunning(bool running)
{
    if (kq::detail::screenReaderState()->running.exchange(running) == running) return;
    KQNotificationCenter::defaultCenter().postNotificationName(UXAccessibilityScreenReaderStatusDidChangeNotification);
}

std::shared_ptr<UXKeyboardImplementation> UXKeyboardImplementation::sharedInstance()
{
    return KQShared<UXKeyboardImplementation>::get(
        [] { return std::shared_ptr<UXKeyboardImplementation>(new UXKeyboardImplementation()); });
}
