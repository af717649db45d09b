#pragma once

// Screen-reader status. Tests switch it through UXAccessibilityTesting.

#include <memory>

#include "platform/core/KQObject.h"

// Posted on the default notification centre when the screen reader starts or stops.
inline constexpr const char* UXAccessibilityScreenReaderStatusDidChangeNotification =
    "UXAccessibilityScreenReaderStatusDidChangeNotification";

// Posted on the default notification centre when the reduce-motion setting changes.
inline constexpr const char* UXAccessibilityReduceMotionStatusDidChangeNotification =
    "UXAccessibilityReduceMotionStatusDidChangeNotification";

// Posted on the default notification centre when the reduce-transparency setting changes.
inline constexpr const char* UXAccessibilityReduceTransparencyStatusDidChangeNotification =
    "UXAccessibilityReduceTransparencyStatusDidChangeNotification";

// Posted on the default notification centre when the darker-system-colours setting changes.
inline constexpr const char* UXAccessibilityDarkerSystemColorsStatusDidChangeNotification =
    "UXAccessibilityDarkerSystemColorsStatusDidChangeNotification";

class UXAccessibility {
public:
    static bool isScreenReaderRunning();
    static bool isReduceMotionEnabled();
    static bool isDarkerSystemColorsEnabled();
    static bool isReduceTransparencyEnabled();
};

// The toolkit's one keyboard implementation object. While the screen reader
// runs, a view that handles key input becomes its delegate.
class UXKeyboardImplementation : public KQObject {
    KQ_CLASS(UXKeyboardImplementation, KQObject)

public:
    static std::shared_ptr<UXKeyboardImplementation> sharedInstance();

    bool suppressesUpdateLayout() const { return suppressUpdateLayout_; }
    void setSuppressUpdateLayout(bool suppress) { suppressUpdateLayout_ = suppress; }

    // Held weakly, like every delegate.
    std::shared_ptr<KQObject> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KQObject>& delegate) { delegate_ = delegate; }

protected:
    UXKeyboardImplementation() = default;

private:
    bool suppressUpdateLayout_ = false;
    std::weak_ptr<KQObject> delegate_;
};
