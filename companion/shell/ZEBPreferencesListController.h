#pragma once

// The base of the companion app's settings lists: rows from the class's row
// file, one link row per settings-pane bundle installed in the watch-pane
// folder (sorted with the subclass's hard-coded rows), the internal carrier
// row, then the subclass's additional rows. Also the General selection of
// the split view, and the link cell whose icons come from a memory cache, a
// disk cache, the app's resources or the icon service.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/shell/ZEBListController.h"
#include "platform/core/KQCache.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char ZEBWatchPaneFolder[] = "/System/Share/VeskaPreferenceBundles/Applications/";
// The row-file items of the pane bundles in the pane folder: a link item per
// bundle (its display name, else `localize` of its file name), with its
// data-source class and, when asked, its watch-capability keys; `skip` drops
// bundles by identifier.
KQArray ZEBPaneBundleItems(const std::function<std::optional<std::string>(const std::string&)>& localize, bool capabilityKeys,
                           const std::function<bool(const std::string&)>& skip);
inline constexpr const char ZEBAppGroupID[] = "ORVANE_APP_GROUP_ID";
inline constexpr const char ZEBPreferencesWillBecomeActiveNotification[] = "com.orvane.PreferencesApp.willBecomeActive";
// The internal carrier-settings pane, under the internal-install root.
inline constexpr const char ZEBInternalCarrierSettingsPane[] =
    "/OrvaneInternal/Library/VeskaPreferenceBundles/General/Carrier Settings.bundle";
inline constexpr const char ZEBSquareIconNameKey[] = "squareIconName";

class XTSplitViewController;

class ZEBPreferencesListController : public ZEBListController {
    KQ_CLASS(ZEBPreferencesListController, ZEBListController)

public:
    static std::shared_ptr<ZEBPreferencesListController> init();
    ~ZEBPreferencesListController() override;

    void suppressControllerAnimationForExpiry() { suppressControllerAnimationForExpiry_ = true; }
    bool didFirstLoad() const { return didFirstLoad_; }
    void setDidFirstLoad(bool loaded) { didFirstLoad_ = loaded; }

    // Hooks.
    virtual std::optional<std::string> title();
    virtual std::string settingsFileName() { return {}; }
    virtual bool reloadsWhenBecomingActive() { return false; }
    virtual std::vector<XTSpecifierRef> additionalSpecifiers() { return {}; }
    virtual std::vector<XTSpecifierRef> hardcodedSpecifiers() { return {}; }
    virtual void reindexIfNeeded() {}
    virtual std::optional<std::string> localizedPrefsStringForString(const std::string&) { return std::nullopt; }
    virtual int64_t indexOfGeneralController();
    virtual std::shared_ptr<UXViewController> generalViewController() { return nullptr; }

    // URL opening: roots with a page of their own (the fixed table of the
    // watch settings list) and roots whose row opens the page itself.
    virtual bool wantsCustomControllerForRootSpecifierID(const std::string&) { return false; }
    virtual std::shared_ptr<UXViewController> customControllerForRootSpecifierID(const std::string&) { return nullptr; }
    virtual bool shouldDeferPushForSpecifierID(const std::string&) { return false; }

    void becomeActive() { reloadSpecifiers(); }
    // The first row whose XTAppSettingsBundleIDKey's last path component is exactly `name`.
    XTSpecifierRef specifierForBundle(const std::string& name);
    int64_t navigationItemLargeTitleDisplayMode() const { return 0; }
    std::vector<XTSpecifierRef> specifiers() override;
    bool reloadingSpecifiersUpdatesSearchModel() override { return true; }

    std::shared_ptr<UXViewController> categoryController();
    void launchZizaziSetup();
    void selectGeneralCategory() { selectGeneralCategoryForcedShowController(false, true); }
    void selectGeneralCategoryForced(bool forced) { selectGeneralCategoryForcedShowController(forced, true); }
    void selectGeneralCategoryForcedShowController(bool forced, bool showController);
    void _showControllerFromSpecifier(const XTSpecifierRef& specifier);

    // The navigation controller whose transitions and presentations refuse
    // selections (the settings root); the list's own when none is set.
    void setRootNavigationController(std::weak_ptr<UXNavigationController> root) { rootNavigation_ = std::move(root); }
    // The settings split view (the app's when none is set).
    void setSplitViewController(std::weak_ptr<XTSplitViewController> split) { split_ = std::move(split); }
    std::shared_ptr<XTSplitViewController> settingsSplitViewController() const;

    void viewDidAppear(bool animated) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    ZEBPreferencesListController() = default;
    // Subclasses' initialisers call this after construction.
    void _initPreferencesList();
    std::shared_ptr<XTTableCell> cellForSpecifier(const XTSpecifierRef& specifier) override;

private:
    std::vector<XTSpecifierRef> paneSpecifiers();
    std::vector<XTSpecifierRef> carrierSpecifiers();
    bool didFirstLoad_ = false;
    bool suppressControllerAnimationForExpiry_ = false;
    bool built_ = false;
    std::optional<KQObserverToken> becomeActiveObserver_;
    std::weak_ptr<UXNavigationController> rootNavigation_;
    std::weak_ptr<XTSplitViewController> split_;
};

// The link cell of pane and app rows.
class ZEBLinkCell : public ZEBBadgedTableCell {
    KQ_CLASS(ZEBLinkCell, ZEBBadgedTableCell)

public:
    static constexpr size_t kIconCacheCountLimit = 50;
    static constexpr double kIconServiceTimeout = 60;
    static std::shared_ptr<ZEBLinkCell> init();
    void forceSynchronousIconLoadOnNextIconLoad() {}
    static KQCache<std::string, UXImageRef>& _iconCache();
    static double scale();
    // "squareIconName", else the lazy icon identifier.
    std::string iconKey() const;
    UXImageRef blankIcon();
    UXImageRef lazyIconPlaceholder() override { return blankIcon(); }
    // On the icon-loading queue only: it waits on the main thread and the icon service.
    UXImageRef getLazyIcon() override;

protected:
    ZEBLinkCell() = default;
    bool loadsLazyIconsAsynchronously() const override { return true; }
};

// An app-icon rendering of `image` for the display's scale (variant 48 above
// scale 2, else 47), upright, flipped for right-to-left when the source is.
UXImageRef ZEBIconImageForDisplay(const UXImageRef& image);
