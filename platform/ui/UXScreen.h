#pragma once

// The main screen and the device's orientation. Both are shared instances:
// the test environment puts them back to their defaults between tests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/ui/GRGeometry.h"

enum class UXDeviceOrientation : int64_t {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

inline bool UXDeviceOrientationIsLandscape(UXDeviceOrientation o)
{
    return o == UXDeviceOrientation::LandscapeLeft || o == UXDeviceOrientation::LandscapeRight;
}

// Posted on the default notification centre when the device turns.
inline constexpr const char* UXDeviceOrientationDidChangeNotification = "UXDeviceOrientationDidChangeNotification";

class UXScreen : public KQObject {
    KQ_CLASS(UXScreen, KQObject)

public:
    // Defaults: 375 x 667 points in portrait at scale 2.
    static constexpr GRSize kDefaultPortraitSize{375, 667};
    static constexpr double kDefaultScale = 2;

    static std::shared_ptr<UXScreen> mainScreen();

    // Device pixels per point.
    double scale() const;
    // The screen in points in the current interface orientation.
    GRRect bounds() const;
    // The screen in points in its fixed portrait orientation (width the shorter side).
    GRRect referenceBounds() const;
    // The current display mode's size in pixels, in the fixed portrait orientation.
    GRSize currentModeSize() const;
    // Where the app's main scene lies on the screen (the whole screen unless it shares it side by side).
    GRRect _mainSceneFrame() const;

    // Screens beside the main one: a car screen while a car is attached (nil otherwise).
    static std::shared_ptr<UXScreen> _carScreen();
    // 0 phone, 1 tablet (the main screen: the device's), 3 a car screen.
    int64_t _userInterfaceIdiom() const;
    // A capability of the screen, as an integer (nil value when the screen has none).
    KQValue _capabilityForKey(const std::string& key) const;

protected:
    UXScreen() = default;

private:
    friend class UXScreenTesting;
    friend class UXTestDriver;
    GRSize portrait_ = kDefaultPortraitSize;
    double scale_ = kDefaultScale;
    bool landscape_ = false;
    std::optional<GRRect> sceneFrame_;
    int64_t idiom_ = -1;  // -1: the device's
    KQDictionary capabilities_;
};

// Posted on the default notification centre with the screen as object.
inline constexpr const char UXScreenDidConnectNotification[] = "UXScreenDidConnectNotification";
inline constexpr const char UXScreenDidDisconnectNotification[] = "UXScreenDidDisconnectNotification";
// A bit set: 1 touch, 2 and 4 hardware controls (a knob, a touch pad).
inline constexpr const char _UXScreenCapabilityInteractionModelsKey[] = "_UXScreenCapabilityInteractionModelsKey";
inline constexpr const char _UXScreenCapabilityTouchLevelsKey[] = "_UXScreenCapabilityTouchLevelsKey";
inline constexpr int64_t UXUserInterfaceIdiomCarScreen = 3;

enum class UXUserInterfaceIdiom : int64_t { Phone = 0, Pad = 1 };

// The device answer saying the screen senses how hard it is pressed.
inline constexpr const char* UXDeviceAnswerPressureSensitiveScreen = "DeviceSupportsPressureSensitiveScreen";
// The device answer of its graphics class (an integer; 10 the low class, 100 without an answer).
inline constexpr const char* UXDeviceAnswerGraphicsQuality = "GraphicsQuality";

// Posted on the default centre, with the device as object, when the proximity state changes.
inline constexpr const char* UXDeviceProximityStateDidChangeNotification = "UXDeviceProximityStateDidChangeNotification";

class UXDevice : public KQObject {
    KQ_CLASS(UXDevice, KQObject)

public:
    static std::shared_ptr<UXDevice> currentDevice();
    UXDeviceOrientation orientation() const;
    // A phone while the main screen's shorter side is under 768 points, else a tablet.
    UXUserInterfaceIdiom userInterfaceIdiom() const;
    // The boolean device answer UXDeviceAnswerPressureSensitiveScreen (absent: no).
    bool hasPressureSensitiveScreen() const;
    int64_t _graphicsQuality() const;
    // The app asks the device to turn the interface (the internal "setOrientation:" request); the screen follows.
    void setOrientation(UXDeviceOrientation orientation);
    // The proximity sensor reports only while monitoring is on; switching it off makes the state far.
    bool isProximityMonitoringEnabled() const;
    void setProximityMonitoringEnabled(bool enabled);
    // True while something is near the screen (the phone at the ear).
    bool proximityState() const;

protected:
    UXDevice() = default;

private:
    friend class UXTestDriver;
    friend class UXDeviceTesting;
    UXDeviceOrientation orientation_ = UXDeviceOrientation::Portrait;
    bool proximityMonitoring_ = false;
    bool proximityState_ = false;
};

// One device pixel of the main screen, in points.
double UXOnePixelLength();
// `value` rounded to the nearest device pixel of the main screen.
double UXRoundToMainScreenScale(double value);
