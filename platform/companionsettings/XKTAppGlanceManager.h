#pragma once

// The companion settings' glance-settings manager: the glance rows of the
// watch apps that have one, for a list page that shows them. Glances are
// not modelled here: `loadSettings` finds none and every lookup answers nil.
// The capability of the new glance model is a watch capability UUID (ours)
// for XKTDeviceHasCapabilityForString.

#include <memory>
#include <string>

#include "platform/settingskit/XTSpecifier.h"

class XTListController;

inline constexpr const char XKTNewGlanceModelCapabilityKey[] = "2F1B1C5E-6A3D-4C7B-9E0A-5D8F3B2A4C61";

class XKTAppGlanceManager : public KQObject {
    KQ_CLASS(XKTAppGlanceManager, KQObject)

public:
    static std::shared_ptr<XKTAppGlanceManager> init();
    void setListControllerDelegate(const std::weak_ptr<XTListController>& delegate) { delegate_ = delegate; }
    std::shared_ptr<XTListController> listControllerDelegate() const { return delegate_.lock(); }
    void loadSettings() { ++loads_; }
    int loadCount() const { return loads_; }
    XTSpecifierRef glanceSpecifierForIdentifier(const std::string& identifier) const;

protected:
    XKTAppGlanceManager() = default;

private:
    std::weak_ptr<XTListController> delegate_;
    int loads_ = 0;
};
