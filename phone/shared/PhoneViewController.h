#pragma once

// The base screens of the phone app's tabs: a view controller that gives
// its tab an item, title and first badge and keeps list offsets in the
// preferences, and the navigation stack of the Favorites and Recents tabs.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "phone/PHBadge.h"
#include "phone/PhoneApplication.h"
#include "phone/PhoneBaseViewController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableView.h"

inline constexpr const char PHSizingCellReuseIdentifier[] = "PHSizingCell";

// What a tab screen's class answers for its tab item. An operation the
// class does not answer stays none.
class PhoneTabItemSource {
public:
    virtual ~PhoneTabItemSource() = default;
    virtual std::optional<int64_t> tabBarSystemItem() const { return std::nullopt; }
    virtual std::optional<UXImageRef> tabBarIconImage() const { return std::nullopt; }
    virtual std::optional<std::string> tabBarIconName() const { return std::nullopt; }
    // The class's badge, when the class has one.
    virtual std::optional<PHBadge> classBadgeForTabItem() const { return std::nullopt; }
};

class PhoneViewController : public UXViewController, public PhoneTabItemSource, public PhoneBadgeable, public PhoneSnapshotting {
    KQ_CLASS(PhoneViewController, UXViewController)

public:
    static std::shared_ptr<PhoneViewController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                      std::shared_ptr<KQObject> bundle);
    ~PhoneViewController() override;

    // The tab item (system item, image, title), the title, then the first badge read off the main queue.
    static void initializeIconAndTitle(UXViewController& controller);
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    // 30 (every orientation) when the application's content rotates, else 2 (portrait).
    int64_t supportedInterfaceOrientations() const;
    bool shouldSnapshot() const override { return true; }
    void prepareForSnapshot() override {}
    // Subclasses save their state; run when the application deactivates.
    virtual void savePreferences() {}
    virtual int64_t tabViewType() const { return PhoneTabViewTypeNone; }
    std::string defaultPNGName() const override { return "Default"; }
    PHBadge badge() const override { return PHBadgeZero; }
    std::optional<PHBadge> classBadgeForTabItem() const override { return badge(); }
    // Whether the edges extend under the bars (none with interface style 2).
    bool extendsEdgesUnderBars() const { return extendsEdgesUnderBars_; }

    // A list's vertical position: y plus the top inset, in the main bundle's domain.
    void _saveOffsetDefaultForKey(const std::optional<std::string>& key, UXScrollView* scrollView);
    void _loadOffsetDefaultForKey(const std::optional<std::string>& key, UXScrollView* scrollView);

    // One measured height for lists of uniform rows, from a sizing cell of the maker's class.
    using CellMaker = std::function<std::shared_ptr<UXTableViewCell>(int64_t style, const std::string& reuseIdentifier)>;
    void setCellClassForCachedCellHeight(const std::string& className, CellMaker maker);
    const std::string& cellClassForCachedCellHeight() const { return cellClassName_; }
    double cachedCellHeight() const { return cachedCellHeight_; }
    void setCachedCellHeight(double height) { cachedCellHeight_ = height; }
    void _updateCachedCellHeight();
    virtual void contentSizeCategoryDidChange() { _updateCachedCellHeight(); }

    static bool tabBarIconImageFinished(const UXImageRef* image) { return image && *image; }

protected:
    PhoneViewController() = default;
    void _initPhoneViewController(std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle);

private:
    bool checkOffsetCall(const char* operation, const std::optional<std::string>& key, const UXScrollView* scrollView);

    std::string title_;
    double cachedCellHeight_ = 0;
    std::string cellClassName_;
    CellMaker cellMaker_;
    bool extendsEdgesUnderBars_ = true;
    KQObserverToken deactivatedObserver_, contentSizeObserver_;
};

class PhoneNavigationController : public UXNavigationController, public PhoneTabViewController, public PhoneSnapshotting {
    KQ_CLASS(PhoneNavigationController, UXNavigationController)

public:
    static std::shared_ptr<PhoneNavigationController> initWithRootViewController(
        const std::shared_ptr<UXViewController>& root);
    // The tab bar's form: no bar styling, the stack set afterwards.
    static std::shared_ptr<PhoneNavigationController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                            std::shared_ptr<KQObject> bundle);

    // The first controller of the stack when it is a tab screen, else none.
    std::shared_ptr<UXViewController> rootController() const { return rootController_; }
    void _updateRootViewController();
    void setViewControllers(const std::vector<std::shared_ptr<UXViewController>>& controllers);
    void pushViewControllerAnimated(const std::shared_ptr<UXViewController>& controller, bool animated);
    // The root's answer while the root is shown, else no; the preparation goes to the root.
    bool shouldSnapshot() const override;
    void prepareForSnapshot() override;
    int64_t tabViewType() const override;
    bool respondsToHandleURL() const override;
    void handleURL(const KQURL& url) override;
    std::shared_ptr<UXScrollView> scrollViewForTesting() const override;
    bool definesPresentationContext() const { return false; }
    bool clipsUnderlapWhileTransitioning() const { return clipsUnderlap_; }

protected:
    PhoneNavigationController() = default;

private:
    PhoneTabViewController* rootTab() const { return dynamic_cast<PhoneTabViewController*>(rootController_.get()); }
    std::shared_ptr<UXViewController> rootController_;
    bool clipsUnderlap_ = false;
};
