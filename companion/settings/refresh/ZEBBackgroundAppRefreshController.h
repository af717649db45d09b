#pragma once

// The Background App Refresh pane: one switch per app on the watch (from the
// watch app registry), whose "off" choices are one array of the watch's
// home-screen domain "com.orvane.Loopra", written whole and pushed by key.
// While the domain's global switch is off, the app switches are hidden.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQCache.h"
#include "platform/kits/appregistry/QIWApplicationWorkspace.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTTableCell.h"

inline constexpr const char ZEBLoopraDomain[] = "com.orvane.Loopra";
inline constexpr const char ZEBDisabledBackgroundAppUpdateBundleIDsKey[] = "DisabledBackgroundAppUpdateBundleIDs";
inline constexpr const char ZEBDisableBackgroundAppUpdatesKey[] = "DisableBackgroundAppUpdates";
inline constexpr const char ZEBBackgroundAppRefreshStateChangedNotification[] = "BackgroundAppRefreshStateChangedNotification";
inline constexpr const char ZEBQIWApplicationKey[] = "QIWApplicationKey";
inline constexpr const char ZEBGlobalBARStateKey[] = "GlobalBARStateKey";

class ZEBBackgroundAppRefreshController : public XTListController {
    KQ_CLASS(ZEBBackgroundAppRefreshController, XTListController)

public:
    static constexpr size_t kIconCacheCountLimit = 50;
    static std::shared_ptr<ZEBBackgroundAppRefreshController> init();
    ~ZEBBackgroundAppRefreshController() override;

    std::vector<XTSpecifierRef> specifiers() override;
    void refreshAppList();
    KQValue backgroundAppRefreshState(const XTSpecifierRef& specifier);
    void setBackgroundAppRefreshStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier);

    const std::optional<std::vector<QIWApplicationRef>>& applicationList() const { return applicationList_; }
    const std::vector<std::string>& disabledAppList() const { return disabledAppList_; }
    KQCache<std::string, UXImageRef>& iconCache() { return iconCache_; }
    const std::shared_ptr<QEJDomainAccessor>& backgroundAppRefreshDomainAccessor();

protected:
    ZEBBackgroundAppRefreshController() : iconCache_(kIconCacheCountLimit) {}
    // What `init` does once the pane is made (a pane of a subclass is made the same way).
    void _initPane();
    std::shared_ptr<XTTableCell> cellForSpecifier(const XTSpecifierRef& specifier) override;

private:
    std::shared_ptr<QIWApplicationWorkspace> applicationWorkspace_;
    std::optional<std::vector<QIWApplicationRef>> applicationList_;
    std::vector<std::string> disabledAppList_;
    std::shared_ptr<QEJManager> syncManager_;
    std::shared_ptr<QEJDomainAccessor> accessor_;
    KQCache<std::string, UXImageRef> iconCache_;
    std::vector<int> tokens_;
};

// An app's switch row: the switch hides while the global switch is off; its icon comes from the pane's cache or the
// icon service.
class ZEBBackgroundAppRefreshRow : public XTControlTableCell {
    KQ_CLASS(ZEBBackgroundAppRefreshRow, XTControlTableCell)

public:
    static std::shared_ptr<ZEBBackgroundAppRefreshRow> initWithSpecifierWriterPane(const XTSpecifierRef& specifier, Writer writer,
                                                                                  std::weak_ptr<ZEBBackgroundAppRefreshController> pane);
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    UXImageRef lazyIconPlaceholder() override;
    // Waits at most the icon request's time-out plus one second, then answers no icon.
    UXImageRef getLazyIcon() override;

protected:
    ZEBBackgroundAppRefreshRow() = default;

private:
    std::weak_ptr<ZEBBackgroundAppRefreshController> pane_;
};
