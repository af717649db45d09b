/*
 * Holds one process-wide table of icons by manufacturer and hands them out scaled to a square of
 * the wanted width. The testing functions fill that table and read back the widths asked for, all
 * under one mutex.
 */
#include "platform/kits/healthinterface/XJUIConnectedGymIconUtilties.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/ui/UXScreen.h"

namespace {
struct GymIcons {
    std::mutex mutex;
    std::map<std::string, UXImageRef> byManufacturer;
    std::vector<double> widths;
};
GymIcons& gymIcons() {
    // The object is never deleted, so it stays usable while other statics are destroyed at exit.
    // The reset hook is added once, with the object, and empties it in place, so references to it
    // stay valid.
    static GymIcons* icons = [] {
        auto* made = new GymIcons();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->byManufacturer.clear();
            made->widths.clear();
        });
        return made;
    }();
    return *icons;
}
}  // namespace

UXImageRef XJUIConnectedGymIconUtilties::iconForConnectedGymDevicePreferredIconWidth(const std::shared_ptr<const XJDevice>& device,
                                                                                     double preferredIconWidth) {
    UXImageRef icon;
    {
        std::lock_guard lock(gymIcons().mutex);
        // The width is noted before the checks, so refused requests are listed too.
        gymIcons().widths.push_back(preferredIconWidth);
        // Written as a negation, the test also turns away NaN.
        if (!device || !(preferredIconWidth > 0)) return nullptr;
        auto found = gymIcons().byManufacturer.find(device->manufacturer());
        if (found == gymIcons().byManufacturer.end()) return nullptr;
        icon = found->second;
    }
    // Scaling runs after the lock is released, so other callers need not wait for it.
    return UXImage::imageScaledToSizeScale(icon, {preferredIconWidth, preferredIconWidth}, UXScreen::mainScreen()->scale());
}

void XJHealthInterfaceTesting::setConnectedGymIcon(const std::string& manufacturer, std::shared_ptr<const UXImage> icon) {
    std::lock_guard lock(gymIcons().mutex);
    if (icon) gymIcons().byManufacturer[manufacturer] = std::move(icon);
    else gymIcons().byManufacturer.erase(manufacturer);
}

std::vector<double> XJHealthInterfaceTesting::connectedGymIconWidths() {
    std::lock_guard lock(gymIcons().mutex);
    return gymIcons().widths;
}
