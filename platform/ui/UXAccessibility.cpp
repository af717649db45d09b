/*
 * Keeps four accessibility flags in one shared state object, and creates the shared keyboard
 * object. The getters load one flag each; the testing setters swap in the new value and post the
 * matching notification only on a change. The store comes before the post, so an observer that
 * reads the flag back finds the new setting already there.
 */
#include "platform/ui/UXAccessibility.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAccessibilityTesting.h"

namespace kq::detail {
namespace {

// Each flag is atomic by itself and no lock spans them, so two reads in a row may see a change
// made between them.
struct ScreenReaderState {
    std::atomic<bool> running{false};
    std::atomic<bool> reduceMotion{false};
    std::atomic<bool> darkerColors{false};
    std::atomic<bool> reduceTransparency{false};
};

std::shared_ptr<ScreenReaderState> screenReaderState()
{
    return KQShared<ScreenReaderState>::get([] { return std::make_shared<ScreenReaderState>(); });
}

}  // namespace
}  // namespace kq::detail

bool UXAccessibility::isScreenReaderRunning() { return kq::detail::screenReaderState()->running.load(); }
bool UXAccessibility::isReduceMotionEnabled() { return kq::detail::screenReaderState()->reduceMotion.load(); }

bool UXAccessibility::isDarkerSystemColorsEnabled() { return kq::detail::screenReaderState()->darkerColors.load(); }

void UXAccessibilityTesting::setDarkerSystemColorsEnabled(bool enabled)
{
    // The exchange stores and returns the old value in one step, so two threads switching the flag
    // on together cause one post. Going from false to true posts; setting true again compares true
    // with true and returns.
    if (kq::detail::screenReaderState()->darkerColors.exchange(enabled) == enabled) return;
    KQNotificationCenter::defaultCenter().postNotificationName(UXAccessibilityDarkerSystemColorsStatusDidChangeNotification);
}

bool UXAccessibility::isReduceTransparencyEnabled() { return kq::detail::screenReaderState()->reduceTransparency.load(); }

void UXAccessibilityTesting::setReduceTransparencyEnabled(bool enabled)
{
    if (kq::detail::screenReaderState()->reduceTransparency.exchange(enabled) == enabled) return;
    KQNotificationCenter::defaultCenter().postNotificationName(UXAccessibilityReduceTransparencyStatusDidChangeNotification);
}

void UXAccessibilityTesting::setReduceMotionEnabled(bool enabled)
{
    if (kq::detail::screenReaderState()->reduceMotion.exchange(enabled) == enabled) return;
    KQNotificationCenter::defaultCenter().postNotificationName(UXAccessibilityReduceMotionStatusDidChangeNotification);
}

void UXAccessibilityTesting::setScreenReaderRunning(bool running)
{
    if (kq::detail::screenReaderState()->running.exchange(running) == running) return;
    KQNotificationCenter::defaultCenter().postNotificationName(UXAccessibilityScreenReaderStatusDidChangeNotification);
}

std::shared_ptr<UXKeyboardImplementation> UXKeyboardImplementation::sharedInstance()
{
    // Plain new is used because the constructor is protected: this lambda may call it,
    // std::make_shared could not.
    return KQShared<UXKeyboardImplementation>::get(
        [] { return std::shared_ptr<UXKeyboardImplementation>(new UXKeyboardImplementation()); });
}
