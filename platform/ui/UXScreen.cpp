/*
 * Answers questions about the main screen, the attached screens and the device, and lets tests set
 * those answers. Screen fields, the list of attached screens and the device's orientation share
 * the one mutex from screenMutex. It is not recursive, so a method releases it before calling
 * another that takes it and before posting a notification. The device's idiom follows from the
 * main screen's width, and a screen without an idiom of its own takes the device's.
 */
#include "platform/ui/UXScreen.h"
#include <cmath>

#include "platform/device/KQDeviceAnswers.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXScreenTesting.h"

namespace kq::detail {
// Screen and device are read from any thread (scale under a once guard), written by tests only.
std::mutex& screenMutex()
{
    // Allocated once and never destroyed, so code that runs during static destruction can still
    // lock it.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
}  // namespace kq::detail

std::shared_ptr<UXScreen> UXScreen::mainScreen()
{
    return KQShared<UXScreen>::get([] { return std::shared_ptr<UXScreen>(new UXScreen()); });
}

double UXScreen::scale() const
{
    std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
    return scale_;
}

GRRect UXScreen::bounds() const
{
    std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
    // Only the answer swaps the sides: portrait_ stays as stored, so 375 x 667 reads as 667 x 375
    // in landscape.
    if (landscape_) return {0, 0, portrait_.height, portrait_.width};
    return {0, 0, portrait_.width, portrait_.height};
}

GRRect UXScreen::referenceBounds() const
{
    std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
    return {0, 0, portrait_.width, portrait_.height};
}

GRSize UXScreen::currentModeSize() const
{
    std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
    // 375 x 667 points at scale 2 give 750 x 1334 pixels, whichever way the interface is turned.
    return {portrait_.width * scale_, portrait_.height * scale_};
}

GRRect UXScreen::_mainSceneFrame() const
{
    {
        std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
        if (sceneFrame_) return *sceneFrame_;
    }
    // Called after the inner scope has released the mutex, because bounds() locks it again and
    // would otherwise deadlock.
    return bounds();
}

void UXScreenTesting::setMainSceneFrame(GRRect frame)
{
    auto screen = UXScreen::mainScreen();
    std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
    screen->sceneFrame_ = frame;
}

void UXScreenTesting::configureMainScreen(GRSize portraitSize, double scale)
{
    auto screen = UXScreen::mainScreen();
    std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
    // 1024 x 768 is stored as 768 x 1024. The idiom test reads the width as the shorter side and
    // depends on this order.
    screen->portrait_ = {std::min(portraitSize.width, portraitSize.height),
                         std::max(portraitSize.width, portraitSize.height)};
    screen->scale_ = scale;
}

std::shared_ptr<UXDevice> UXDevice::currentDevice()
{
    return KQShared<UXDevice>::get([] { return std::shared_ptr<UXDevice>(new UXDevice()); });
}

UXUserInterfaceIdiom UXDevice::userInterfaceIdiom() const
{
    // Reads referenceBounds rather than bounds, so turning the interface cannot change the idiom.
    // A width of exactly 768 already counts as Pad.
    return UXScreen::mainScreen()->referenceBounds().width() < 768 ? UXUserInterfaceIdiom::Phone : UXUserInterfaceIdiom::Pad;
}

bool UXDevice::hasPressureSensitiveScreen() const { return KQDeviceAnswers::boolAnswer(UXDeviceAnswerPressureSensitiveScreen); }

int64_t UXDevice::_graphicsQuality() const
{
    KQValue answer = KQDeviceAnswers::copyAnswer(UXDeviceAnswerGraphicsQuality);
    return answer.isNumber() ? answer.integerValue() : 100;
}

UXDeviceOrientation UXDevice::orientation() const
{
    std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
    return orientation_;
}

double UXOnePixelLength() {
    const double scale = UXScreen::mainScreen()->scale();
    // 0.5 at scale 2; a scale of zero or less gives one whole point instead of a division by it.
    return scale > 0 ? 1 / scale : 1;
}

double UXRoundToMainScreenScale(double value) {
    const double scale = UXScreen::mainScreen()->scale();
    // At scale 2, 10.3 becomes 20.6 pixels, rounds to 21 and comes back as 10.5. Halves round away
    // from zero, so -0.25 becomes -0.5.
    return scale > 0 ? std::round(value * scale) / scale : value;
}

namespace {
// The screens attached beside the main one, in connection order.
struct AttachedScreens {
    std::vector<std::shared_ptr<UXScreen>> screens;
};
AttachedScreens& attachedScreens()
{
    return *KQShared<AttachedScreens>::get([] { return std::make_shared<AttachedScreens>(); });
}
}  // namespace

std::shared_ptr<UXScreen> UXScreen::_carScreen()
{
    auto& attached = attachedScreens();
    std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
    // With several car screens attached, the one connected first wins.
    for (const auto& screen : attached.screens)
        if (screen->idiom_ == UXUserInterfaceIdiomCarScreen) return screen;
    return nullptr;
}

int64_t UXScreen::_userInterfaceIdiom() const
{
    {
        std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
        // Zero is a real idiom, so only a negative value falls through to the device. That path
        // reads the main screen under the same mutex, hence the inner scope.
        if (idiom_ >= 0) return idiom_;
    }
    return static_cast<int64_t>(UXDevice::currentDevice()->userInterfaceIdiom());
}

KQValue UXScreen::_capabilityForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
    return capabilities_.get(key);
}

std::shared_ptr<UXScreen> UXScreenTesting::connectScreen(int64_t idiom, GRSize size, int64_t interactionModels,
                                                         int64_t touchLevel)
{
    auto screen = std::shared_ptr<UXScreen>(new UXScreen());
    {
        std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
        // Stored as given, without the side swap of configureMainScreen, so an 800 x 480 screen
        // keeps its wide shape in bounds().
        screen->portrait_ = size;
        screen->scale_ = 2;
        screen->idiom_ = idiom;
        screen->capabilities_ = KQDictionary{{KQValue(_UXScreenCapabilityInteractionModelsKey), KQValue(interactionModels)},
                                             {KQValue(_UXScreenCapabilityTouchLevelsKey), KQValue(touchLevel)}};
    }
    auto& attached = attachedScreens();
    {
        std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
        attached.screens.push_back(screen);
    }
    // Posted once the screen is in the list and the mutex is free, so an observer on this thread
    // can call _carScreen() and read the screen.
    KQNotificationCenter::defaultCenter().postNotificationName(UXScreenDidConnectNotification, screen.get());
    return screen;
}

void UXScreenTesting::disconnectScreen(const std::shared_ptr<UXScreen>& screen)
{
    if (!screen) return;
    auto& attached = attachedScreens();
    {
        std::lock_guard<std::mutex> lock(kq::detail::screenMutex());
        // Taken out before the post, so observers no longer find it through _carScreen(), while
        // the caller's pointer keeps the object alive for them.
        std::erase(attached.screens, screen);
    }
    KQNotificationCenter::defaultCenter().postNotificationName(UXScreenDidDisconnectNotification, screen.get());
}
