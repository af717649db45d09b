#pragma once

// Tabs: one child controller shown at a time, an item per tab (title, an
// internal title for automation, image, badge). The delegate hears only the
// user's taps, never a selection made in code.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXViewController.h"

enum class UXControlState : uint64_t;

class UXTabBarItem : public KQObject {
    KQ_CLASS(UXTabBarItem, KQObject)

public:
    static std::shared_ptr<UXTabBarItem> initWithTitleImage(std::string title, UXImageRef image);
    static std::shared_ptr<UXTabBarItem> initWithTitleImageSelectedImage(std::string title, UXImageRef image,
                                                                         UXImageRef selectedImage);
    // One of the toolkit's own items (its number kept as data), with a tag.
    static std::shared_ptr<UXTabBarItem> initWithTabBarSystemItemTag(int64_t systemItem, int64_t tag);
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    void setImage(UXImageRef image) { image_ = std::move(image); }
    const UXImageRef& selectedImage() const { return selectedImage_; }
    void setSelectedImage(UXImageRef image) { selectedImage_ = std::move(image); }
    const std::optional<int64_t>& systemItem() const { return systemItem_; }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    const std::string& internalTitle() const { return internalTitle_; }
    void setInternalTitle(std::string title) { internalTitle_ = std::move(title); }
    const UXImageRef& image() const { return image_; }
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> badge) { badge_ = std::move(badge); }
    // The badge's fill; none is the toolkit's red.
    const UXColorRef& badgeColor() const { return badgeColor_; }
    void setBadgeColor(UXColorRef color) { badgeColor_ = std::move(color); }
    // What the badge's text is drawn with in a state (pictures use the normal state's colour, else white).
    std::optional<UXTextAttributes> badgeTextAttributesForState(UXControlState state) const;
    void setBadgeTextAttributesForState(UXTextAttributes attributes, UXControlState state) { badgeTextAttributes_[state] = std::move(attributes); }

protected:
    UXTabBarItem() = default;

private:
    std::string title_;
    std::string internalTitle_;
    UXImageRef image_;
    UXImageRef selectedImage_;
    std::optional<int64_t> systemItem_;
    int64_t tag_ = 0;
    std::optional<std::string> badge_;
    UXColorRef badgeColor_;
    std::map<UXControlState, UXTextAttributes> badgeTextAttributes_;
};

class UXTabBarController;

// The bar under the tabs, as data: style (0 default, 1 black),
// translucency (both taken from the global appearance, "barStyle" and
// "translucent", when it is made), tint, background image and hairline.
class UXTabBar : public UXView {
    KQ_CLASS(UXTabBar, UXView)

public:
    static std::shared_ptr<UXTabBar> initWithFrame(GRRect frame);
    // 1 is the black style.
    int64_t barStyle() const { return barStyle_; }
    void setBarStyle(int64_t style)
    {
        _noteAppearanceKeySet(UXAppearanceKey::BarStyle);
        barStyle_ = style;
    }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent)
    {
        _noteAppearanceKeySet(UXAppearanceKey::Translucent);
        translucent_ = translucent;
    }
    // The bar's colour in place of its style's.
    const UXColorRef& barTintColor() const { return barTintColor_; }
    void setBarTintColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::BarTintColor);
        barTintColor_ = std::move(color);
    }
    // An image in place of the bar's fill, stretched over it (an empty image leaves the bar see-through).
    const UXImageRef& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(UXImageRef image)
    {
        _noteAppearanceKeySet(UXAppearanceKey::BackgroundImage);
        backgroundImage_ = std::move(image);
    }
    // Without the hairline along the bar's top.
    bool _hidesShadow() const { return hidesShadow_; }
    void _setHidesShadow(bool hides) { hidesShadow_ = hides; }
    // Pictures: the bar and the items of its controller, each with its image,
    // title and badge, the selected one in the tint (the controller draws it
    // over its tab's content; a bar of no controller draws itself).
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    void _drawBarInContext(UXGraphicsContext& context);
    void _setTabBarController(const std::shared_ptr<UXTabBarController>& controller) { controller_ = controller; }

protected:
    UXTabBar() = default;

private:
    std::weak_ptr<UXTabBarController> controller_;
    int64_t barStyle_ = 0;
    bool translucent_ = true;
    UXColorRef barTintColor_;
    UXImageRef backgroundImage_;
    bool hidesShadow_ = false;
};

class UXTabBarControllerDelegate {
public:
    virtual ~UXTabBarControllerDelegate() = default;
    // Asked before a tap selects a tab; no keeps the selection as it is.
    virtual bool tabBarControllerShouldSelectViewController(UXTabBarController& tabBarController,
                                                            const std::shared_ptr<UXViewController>& controller) {
        (void)tabBarController, (void)controller;
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(UXTabBarController& tabBarController,
                                                         const std::shared_ptr<UXViewController>& selected) {
        (void)tabBarController, (void)selected;
    }
};

class UXTabBarController : public UXViewController {
    KQ_CLASS(UXTabBarController, UXViewController)

public:
    static std::shared_ptr<UXTabBarController> init();

    const std::vector<std::shared_ptr<UXViewController>>& viewControllers() const { return childViewControllers(); }
    // Replaces the tabs (an item each, the controller's own tab item when none is given); the first is selected.
    void setViewControllers(const std::vector<std::shared_ptr<UXViewController>>& controllers,
                            std::vector<std::shared_ptr<UXTabBarItem>> items = {});
    std::shared_ptr<UXTabBarItem> tabBarItemForViewController(const std::shared_ptr<UXViewController>& controller) const;
    std::shared_ptr<UXViewController> selectedViewController() const { return selected_.lock(); }
    // A selection in code: the delegate is not told.
    void setSelectedViewController(const std::shared_ptr<UXViewController>& controller);
    void setDelegate(std::weak_ptr<UXTabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The user's tap on a tab: asks the delegate, selects it and tells the
    // delegate. False for no such tab and for a tab the delegate refuses.
    bool _tapTabAtIndex(size_t index);
    // Pictures: the tab bar over the shown tab's content, which lies above it in the tree.
    void _drawOverViewInContext(UXGraphicsContext& context) override;
    std::vector<PictureBar> _barsForPicture() override;
    // The bar the items sit in, made on first use: 49 points tall along the
    // bottom of the controller's view (and the safe area's bottom below it once
    // laid out), a subview of it once the view is loaded.
    const std::shared_ptr<UXTabBar>& tabBar();
    // What the shown bar covers of the shown tab's view: from the bar's top down.
    UXEdgeInsets _barInsetsOverContent() override;
    // The shown tab fills the view (above an opaque bar); the bar keeps to the bottom.
    void viewDidLayoutSubviews() override;

protected:
    UXTabBarController() = default;
    void _initTabBarController();

private:
    std::optional<std::pair<GRRect, std::shared_ptr<UXTabBar>>> shownBar();
    std::vector<std::shared_ptr<UXTabBarItem>> items_;
    std::weak_ptr<UXViewController> selected_;
    std::weak_ptr<UXTabBarControllerDelegate> delegate_;
    std::shared_ptr<UXTabBar> tabBar_;
    double barHeight() const;
    GRRect frameForSelectedView();
};

// The tab bar of the tab bar controller holding `controller` (through its
// parents), in the coordinates of `controller`'s view; none outside a tab bar controller.
std::optional<GRRect> UXTabBarFrameSeenFromController(UXViewController& controller);
