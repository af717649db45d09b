#pragma once

// The companion settings kit's picker of watches to move to this phone, the
// test for offering that choice, and its reading of watch system versions.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/kits/registry/VXDevice.h"
#include "platform/ui/UXView.h"

// Whether to offer a choice: more than one watch requires migration (XKTMigrationDevices).
bool XKTTestMultipleMigrationChoice();
// Whether the watch runs a system version of at least `minimum` and below `maximum`
// ("major[.minor[.patch]]"; an empty bound does not limit; a watch without a version is not).
bool XKTIsDeviceCompatibleWithVersions(const std::shared_ptr<const VXDevice>& device, const std::string& minimum,
                                       const std::string& maximum = "");
bool XKTIsVersionCompatibleWithVersions(const std::string& systemVersion, const std::string& minimum,
                                        const std::string& maximum = "");

class XKTMultipleWatchMigrationView : public UXView {
    KQ_CLASS(XKTMultipleWatchMigrationView, UXView)

public:
    using Devices = std::vector<std::shared_ptr<const VXDevice>>;
    static constexpr double kRowHeight = 60;
    static std::shared_ptr<XKTMultipleWatchMigrationView> initWithFrameAndStyle(GRRect frame, int64_t style);
    int64_t style() const { return style_; }
    const Devices& migratableDevices() const { return devices_; }
    // A new list clears the ticks.
    void setMigratableDevices(Devices devices);
    // Ticks or unticks the watch of that row; rows outside the list are ignored.
    void toggleDeviceAtIndex(int64_t index);
    // The ticked watches, in list order.
    Devices selectedMigrationDevices() const;
    GRSize sizeThatFits(GRSize size) const override;

protected:
    XKTMultipleWatchMigrationView() = default;

private:
    int64_t style_ = 0;
    Devices devices_;
    std::set<int64_t> selected_;
};
