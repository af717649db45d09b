#pragma once

// The watch apps the shown watch no longer runs: a list of them (kept by the
// settings list, rebuilt when it announces a change) and the page of one,
// whose only action removes the app from the watch.

#include <memory>
#include <optional>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTListController.h"

inline constexpr const char ZEBUnavailableApplicationBundleID[] = "ZEBUnavailableApplicationBundleID";
inline constexpr const char ZEBUnavailableApplicationInfoID[] = "ZEBUnavailableApplicationInfoID";

class ZEBUnavailableAppsViewController : public XTListController {
    KQ_CLASS(ZEBUnavailableAppsViewController, XTListController)

public:
    static std::shared_ptr<ZEBUnavailableAppsViewController> init();
    ~ZEBUnavailableAppsViewController() override;
    std::vector<XTSpecifierRef> specifiers() override;
    void reloadForAppChange(const KQNotification& notification);

protected:
    ZEBUnavailableAppsViewController() = default;

private:
    std::optional<KQObserverToken> observer_;
};

class ZEBUnavailableAppDetailViewController : public XTListController {
    KQ_CLASS(ZEBUnavailableAppDetailViewController, XTListController)

public:
    static std::shared_ptr<ZEBUnavailableAppDetailViewController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void removeRow(const XTSpecifierRef& row);
    bool disabled() const { return disabled_; }
    void setDisabled(bool disabled) { disabled_ = disabled; }

protected:
    ZEBUnavailableAppDetailViewController() = default;

private:
    bool disabled_ = false;
};
