/*
 * Holds the watches offered for migration together with the ticked rows, and compares dotted
 * system versions for the compatibility tests. Ticks are kept as row indexes into the device list
 * rather than as devices, so the two members are valid only together. The view's height follows
 * from the length of that list.
 */
#include "platform/companionsettings/XKTMultipleWatchMigrationView.h"

#include <sstream>

#include "platform/companionsettings/XKTMigration.h"
#include "platform/kits/registry/VXDeviceProperties.h"

KQ_REGISTER_CLASS(XKTMultipleWatchMigrationView)

namespace {

// Yields exactly three numbers, so that vector comparison ranks versions part by part: "10.2"
// becomes {10, 2, 0} and sorts after {9, 6, 3}, where a text comparison would put it first.
std::vector<int64_t> versionParts(const std::string& text) {
    std::vector<int64_t> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '.')) {
        try {
            parts.push_back(std::stoll(part));
        } catch (...) {
            // A part that does not start with a number, or is too large for 64 bits, counts as 0
            // instead of failing the comparison. Trailing text is no error: "3b" reads as 3.
            parts.push_back(0);
        }
    }
    parts.resize(3, 0);
    return parts;
}

}  // namespace

bool XKTTestMultipleMigrationChoice() { return XKTMigrationDevices().size() > 1; }

bool XKTIsVersionCompatibleWithVersions(const std::string& systemVersion, const std::string& minimum,
                                        const std::string& maximum) {
    if (systemVersion.empty()) return false;
    const auto version = versionParts(systemVersion);
    if (!minimum.empty() && version < versionParts(minimum)) return false;
    // The upper bound is exclusive: with a maximum of "10", 9.9.9 passes and 10.0 does not, since
    // both sides become {10, 0, 0}.
    if (!maximum.empty() && !(version < versionParts(maximum))) return false;
    return true;
}

bool XKTIsDeviceCompatibleWithVersions(const std::shared_ptr<const VXDevice>& device, const std::string& minimum,
                                       const std::string& maximum) {
    // A null device leaves the value nil, which then fails the string test below.
    const KQValue version = device ? device->valueForProperty(VXDevicePropertySystemVersion) : KQValue();
    return version.isString() && XKTIsVersionCompatibleWithVersions(version.stringValue(), minimum, maximum);
}

std::shared_ptr<XKTMultipleWatchMigrationView> XKTMultipleWatchMigrationView::initWithFrameAndStyle(GRRect frame,
                                                                                                   int64_t style) {
    auto view = std::shared_ptr<XKTMultipleWatchMigrationView>(new XKTMultipleWatchMigrationView());
    view->_initWithFrame(frame);
    view->style_ = style;
    return view;
}

void XKTMultipleWatchMigrationView::setMigratableDevices(Devices devices) {
    devices_ = std::move(devices);
    // Old indexes would point at different watches, or past the end of a shorter list.
    selected_.clear();
    setNeedsLayout();
}

void XKTMultipleWatchMigrationView::toggleDeviceAtIndex(int64_t index) {
    if (index < 0 || index >= int64_t(devices_.size())) return;
    // erase returns how many entries it removed, so 0 means the row was not ticked and has to be
    // added.
    if (!selected_.erase(index)) selected_.insert(index);
}

XKTMultipleWatchMigrationView::Devices XKTMultipleWatchMigrationView::selectedMigrationDevices() const {
    Devices selected;
    // The set iterates in ascending order, which gives list order whatever the order of ticking.
    // Indexes need no check here because toggleDeviceAtIndex admits valid ones only and a new list
    // empties the set.
    for (int64_t index : selected_) selected.push_back(devices_[size_t(index)]);
    return selected;
}

GRSize XKTMultipleWatchMigrationView::sizeThatFits(GRSize size) const {
    // Takes the proposed width and ignores the proposed height: three watches need 180.
    return {size.width, kRowHeight * double(devices_.size())};
}
