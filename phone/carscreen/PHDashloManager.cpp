/*
 * Connect and disconnect notifications drive this code: a car screen gets a window, a root
 * controller and a button broadcaster, and the loss of that same screen clears all three. Startup
 * subscribes first and then attaches to a car screen that is already there, so both routes end in
 * attachDashloToScreen. The three objects sit behind one mutex and are reached through small
 * getters and setters that hand out shared references. The screenshot path works from the current
 * window and replaces the previous picture by writing a temporary file and renaming it.
 */
#include "phone/carscreen/PHDashloManager.h"
#include "phone/carscreen/PHDashloVoicemailAudio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "phone/PhoneApplication.h"
#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloUtilities.h"
#include "phone/shared/PHPreferences.h"
#include "platform/fs/KQRoot.h"
#include "platform/media/MDExternalDevice.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXPNGWriter.h"

KQ_REGISTER_CLASS(PHDashloManager)


std::shared_ptr<PHDashloManager> PHDashloManager::sharedDashloManager() {
    // The application makes the one manager by class name at launch; asking first makes it the same way.
    return kq::as<PHDashloManager>(CallwrightApplication::dashloManager());
}

// The observers get only a weak pointer, so subscribing does not make the notification center an
// owner of the manager.
std::shared_ptr<PHDashloManager> PHDashloManager::init() {
    auto self = std::shared_ptr<PHDashloManager>(new PHDashloManager());
    auto& center = KQNotificationCenter::defaultCenter();
    std::weak_ptr<PHDashloManager> weak = self;
    self->connectObserver_ = center.addObserver<PHDashloManager>(
        weak, UXScreenDidConnectNotification, nullptr, nullptr,
        [](PHDashloManager& me, const KQNotification& n) { me.screenDidConnectNotification(n); });
    self->disconnectObserver_ = center.addObserver<PHDashloManager>(
        weak, UXScreenDidDisconnectNotification, nullptr, nullptr,
        [](PHDashloManager& me, const KQNotification& n) { me.screenDidDisconnectNotification(n); });
    PHDashloInstallSharedVoicemailAudio();
    // A screen that connected before the observers were added will not be announced to them, so it
    // is looked up here. Looking only after subscribing leaves no gap in which a new screen could
    // be missed.
    if (auto car = UXScreen::_carScreen()) self->attachDashloToScreen(car);
    return self;
}

PHDashloManager::~PHDashloManager() {
    KQNotificationCenter::defaultCenter().removeObserver(connectObserver_);
    KQNotificationCenter::defaultCenter().removeObserver(disconnectObserver_);
}

// Two conditions must hold: the car reports a limited UI, and its list of limited elements names
// the soft phone keypad. A car that limits only other elements gives false, as does having no car
// device at all.
bool PHDashloManager::shouldLimitKeypadAccess() {
    auto device = MDExternalDevice::currentDashloExternalDevice();
    if (!device || !device->limitedUI()) return false;
    auto elements = device->limitedUIElements();
    return std::find(elements.begin(), elements.end(), MDExternalDeviceLimitedUIElementSoftPhoneKeypad) != elements.end();
}

void PHDashloManager::screenDidConnectNotification(const KQNotification& notification) {
    auto object = notification.strongObject();
    // The notification hands its object out as const, while attaching needs a mutable screen. A
    // null object or one of another type casts to null and is ignored.
    auto screen = std::const_pointer_cast<UXScreen>(std::dynamic_pointer_cast<const UXScreen>(object));
    if (screen) attachDashloToScreen(screen);
}

void PHDashloManager::screenDidDisconnectNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "Screen did disconnect notification");
    auto window = dashloWindow();
    // This raw pointer serves only as an identity to compare with the notification's object; it is
    // not dereferenced.
    const KQObject* windowScreen = window ? window->screen().get() : nullptr;
    // Another screen's disconnect must leave the car window alone. Without a window, windowScreen
    // is null and no non-null object can match it.
    if (!notification.object || notification.object != windowScreen) return;
    KQLogDefault(PHDefaultLog(), "The disconnected screen was the Dashlo window screen, setting our Dashlo window (%@) to nil",
                 window->description());
    // The local reference taken above keeps the window alive until this function returns, after
    // the broadcaster and root have been cleared too.
    setDashloWindow(nullptr);
    setHardwareControlsBroadcaster(nullptr);
    setRootContainerViewController(nullptr);
}

void PHDashloManager::attachDashloToScreen(const std::shared_ptr<UXScreen>& screen) {
    // Connect notifications can come from screens of other kinds, so the idiom is checked before
    // anything is built.
    if (!screen || screen->_userInterfaceIdiom() != UXUserInterfaceIdiomCarScreen) return;
    auto window = UXWindow::initWithFrame(screen->bounds());
    window->setScreen(screen);
    auto root = PHDashloRootContainerViewController::init();
    // The root is stored before the window becomes visible, so code that runs while its views load
    // can already reach it and its navigation controller. dashloWindow() still gives the earlier
    // value until the setter below.
    setRootContainerViewController(root);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->setFrame({0, 0, window->bounds().width(), window->bounds().height()});
    setDashloWindow(window);
    setHardwareControlsBroadcaster(PHDashloHardwareControlsBroadcaster::init());
}

// The mkdir results are not looked at, since a folder that already exists also makes mkdir fail. A
// caller must therefore check the folder before using it, as screenshotDashloScreen does.
std::string PHDashloManager::privateTemporaryDirectory() {
    const std::string tmp = KQRoot::resolve("/tmp");
    // mkdir makes one level at a time, so the parent has to be made before this folder.
    const std::string folder = tmp + "/com.orvane.callwright";
    ::mkdir(tmp.c_str(), 0755);
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

void PHDashloManager::screenshotDashloScreen() {
    auto window = dashloWindow();
    if (!window) return;
    // The car window's views as they are laid out now.
    auto image = UXViewPictureImage(*window);
    auto png = UXImagePNGRepresentation(image);
    // Released before the PNG is tested, so the failure path gives the caches back as well.
    UXReleasePictureCaches();
    if (!png) {
        KQLogError(PHDefaultLog(), "Could not make the Dashlo screenshot (%{public}@ image)", std::string(image ? "a blank" : "no"));
        return;
    }
    // The picture shows callers' names and numbers: a private folder, a file
    // only the app can read, made new and renamed over the old one, no link followed.
    const std::string folder = privateTemporaryDirectory();
    // lstat describes a symbolic link itself and not its target, so a link at this path fails the
    // directory test.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        KQLogError(PHDefaultLog(), "Could not write the Dashlo screenshot: its folder is not a directory");
        return;
    }
    // mkstemp writes the chosen name over the six X's in place, so the string must be mutable.
    // Being in the destination folder keeps the later rename within one file system.
    std::string temporary = folder + "/.dravel_screenshot.XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        KQLogError(PHDefaultLog(), "Could not write the Dashlo screenshot: %{public}@", std::string(std::strerror(errno)));
        return;
    }
    ::fchmod(fd, 0600);
    size_t written = 0;
    // write may take fewer bytes than asked. For 10,000 bytes, a first write of 4,096 makes the
    // next one start at offset 4,096 with 5,904 left.
    while (written < png->size()) {
        const ssize_t n = ::write(fd, png->data() + written, png->size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // A loop that stopped early shows up here as a short count. The fsync comes before the rename
    // so that the final name is not given to contents still waiting to reach the disk.
    const bool ok = written == png->size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), (folder + "/" + PHDashloScreenshotFileName).c_str()) != 0) {
        KQLogError(PHDefaultLog(), "Could not write the Dashlo screenshot: %{public}@", std::string(std::strerror(errno)));
        ::unlink(temporary.c_str());
    }
}

// Null while no car screen is attached, so callers must check the result.
std::shared_ptr<UXNavigationController> PHDashloManager::dashloNavigationController() const {
    auto root = rootContainerViewController();
    return root ? root->wrapperNavigationController() : nullptr;
}

bool PHDashloManager::activeInterfaceMechanismIsHardware() const { return PHDashloUtilities::activeInterfaceMechanismIsHardware(); }

// Returns a shared reference copied under the lock, so the caller's window stays valid even if it
// is replaced right afterwards.
std::shared_ptr<UXWindow> PHDashloManager::dashloWindow() const {
    std::lock_guard lock(mutex_);
    return window_;
}

void PHDashloManager::setDashloWindow(std::shared_ptr<UXWindow> window) {
    // Declared outside the locked block so that the previous window is released after the mutex is
    // free. Its destruction could run code that calls back into these accessors, and std::mutex
    // cannot be locked twice by one thread. The other two setters follow the same pattern.
    std::shared_ptr<UXWindow> old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(window_, std::move(window));
    }
}

std::shared_ptr<PHDashloHardwareControlsBroadcaster> PHDashloManager::hardwareControlsBroadcaster() const {
    std::lock_guard lock(mutex_);
    return broadcaster_;
}

void PHDashloManager::setHardwareControlsBroadcaster(std::shared_ptr<PHDashloHardwareControlsBroadcaster> broadcaster) {
    std::shared_ptr<PHDashloHardwareControlsBroadcaster> old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(broadcaster_, std::move(broadcaster));
    }
}

std::shared_ptr<PHDashloRootContainerViewController> PHDashloManager::rootContainerViewController() const {
    std::lock_guard lock(mutex_);
    return root_;
}

// Passing null clears the root; a controller still held elsewhere lives on until that reference
// goes.
void PHDashloManager::setRootContainerViewController(std::shared_ptr<PHDashloRootContainerViewController> controller) {
    std::shared_ptr<PHDashloRootContainerViewController> old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(root_, std::move(controller));
    }
}
