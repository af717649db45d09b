#pragma once

// Navigation: a stack of controllers with push and pop (completions on the
// next main-queue turn), each controller's navigation item with its bar
// buttons and back-button state; bar button items with actions.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXViewControllerTransitioning.h"

enum class UXBarButtonItemStyle : int64_t { Plain = 0, Done = 2 };
// Action: the share item.
enum class UXBarButtonSystemItem : int64_t { Done = 0, Cancel = 1, Edit = 2, Save = 3, Add = 4, Action = 9 };

class UXBarButtonItem : public KQObject {
    KQ_CLASS(UXBarButtonItem, KQObject)

public:
    using Action = std::function<void(UXBarButtonItem& sender)>;
    static std::shared_ptr<UXBarButtonItem> initWithTitleStyleAction(std::string title, UXBarButtonItemStyle style,
                                                                     Action action);
    static std::shared_ptr<UXBarButtonItem> initWithBarButtonSystemItemAction(UXBarButtonSystemItem item, Action action);
    // An item that shows a view of its own (an activity indicator).
    static std::shared_ptr<UXBarButtonItem> initWithCustomView(std::shared_ptr<UXView> view);
    const std::shared_ptr<UXView>& customView() const { return customView_; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // An image shown in place of the title (data only).
    const UXImageRef& image() const { return image_; }
    void setImage(UXImageRef image) { image_ = std::move(image); }
    UXBarButtonItemStyle style() const { return style_; }
    void setStyle(UXBarButtonItemStyle style) { style_ = style; }
    std::optional<UXBarButtonSystemItem> systemItem() const { return systemItem_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setAction(Action action) { action_ = std::move(action); }
    UXColorRef tintColor() const { return tintColor_; }
    void setTintColor(UXColorRef color) { tintColor_ = std::move(color); }
    // The title's font in the normal state (the one text attribute kept); none: the bar's own.
    const std::shared_ptr<const class UXFont>& normalTitleFont() const { return normalTitleFont_; }
    void setNormalTitleFont(std::shared_ptr<const class UXFont> font) { normalTitleFont_ = std::move(font); }
    // A tap: runs the action unless disabled. False when nothing ran.
    bool _tap();

protected:
    UXBarButtonItem() = default;

private:
    std::string title_;
    UXBarButtonItemStyle style_ = UXBarButtonItemStyle::Plain;
    std::optional<UXBarButtonSystemItem> systemItem_;
    UXImageRef image_;
    bool enabled_ = true;
    Action action_;
    UXColorRef tintColor_;
    std::shared_ptr<UXView> customView_;
    std::shared_ptr<const class UXFont> normalTitleFont_;
};

class UXNavigationItem : public KQObject {
    KQ_CLASS(UXNavigationItem, KQObject)

public:
    static std::shared_ptr<UXNavigationItem> init();
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<UXBarButtonItem>& leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItemAnimated(std::shared_ptr<UXBarButtonItem> item, bool) { left_ = std::move(item); }
    const std::shared_ptr<UXBarButtonItem>& rightBarButtonItem() const { return right_; }
    void setRightBarButtonItemAnimated(std::shared_ptr<UXBarButtonItem> item, bool) {
        right_ = std::move(item);
        rightItems_ = right_ ? std::vector<std::shared_ptr<UXBarButtonItem>>{right_} : std::vector<std::shared_ptr<UXBarButtonItem>>{};
    }
    // Several items on the right, the first rightmost; the first is also `rightBarButtonItem`.
    const std::vector<std::shared_ptr<UXBarButtonItem>>& rightBarButtonItems() const { return rightItems_; }
    void setRightBarButtonItemsAnimated(std::vector<std::shared_ptr<UXBarButtonItem>> items, bool) {
        rightItems_ = std::move(items);
        right_ = rightItems_.empty() ? nullptr : rightItems_.front();
    }
    // 0 automatic, 1 always, 2 never; data only.
    int64_t largeTitleDisplayMode() const { return largeTitleDisplayMode_; }
    void setLargeTitleDisplayMode(int64_t mode) { largeTitleDisplayMode_ = mode; }
    // Whether a large title may wrap onto a second line; data only.
    bool allowsTwoLineLargeTitles() const { return allowsTwoLineLargeTitles_; }
    void setAllowsTwoLineLargeTitles(bool allows) { allowsTwoLineLargeTitles_ = allows; }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButtonAnimated(bool hides, bool) { hidesBackButton_ = hides; }
    // A line of text above the title, and a view shown in the title's place (a search bar).
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }
    const std::shared_ptr<UXView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UXView> view) { titleView_ = std::move(view); }
    // What the back button shows while this item is below the top one.
    const std::shared_ptr<UXBarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<UXBarButtonItem> item) { back_ = std::move(item); }
    const std::optional<std::string>& backButtonTitle() const { return backButtonTitle_; }
    void setBackButtonTitle(std::optional<std::string> title) { backButtonTitle_ = std::move(title); }

protected:
    UXNavigationItem() = default;

private:
    std::string title_;
    std::shared_ptr<UXBarButtonItem> left_;
    std::shared_ptr<UXBarButtonItem> right_;
    std::vector<std::shared_ptr<UXBarButtonItem>> rightItems_;
    bool hidesBackButton_ = false;
    int64_t largeTitleDisplayMode_ = 0;
    bool allowsTwoLineLargeTitles_ = false;
    std::string prompt_;
    std::shared_ptr<UXView> titleView_;
    std::shared_ptr<UXBarButtonItem> back_;
    std::optional<std::string> backButtonTitle_;
};

class UXNavigationBar;
class UXNavigationController;

// The navigation bar's and the toolbar's height, under the status bar and above the safe area's bottom.
inline constexpr double UXNavigationBarHeight = 44;

// A strip attached to the navigation bar (edge 2: under it) that a
// navigation controller hands out per edge and attaches or detaches; as
// data: its edge, height, whether attached and whether pinned (staying
// while the content scrolls).
class UXNavigationBarPalette : public UXView {
    KQ_CLASS(UXNavigationBarPalette, UXView)

public:
    int64_t boundaryEdge() const { return edge_; }
    bool isAttached() const { return attached_; }
    bool isPinned() const { return pinned_; }
    GRFloat preferredHeight() const { return bounds().size.height; }
    void setPreferredHeight(GRFloat height);

protected:
    UXNavigationBarPalette() = default;

private:
    friend class UXNavigationController;
    int64_t edge_ = 0;
    bool attached_ = false;
    bool pinned_ = false;
};

// Told once a pushed or popped-to controller is shown: after the transition
// of an animated change, at once for one without animation (never after a
// cancelled custom transition). Asked, for an animated push or pop, for an
// animation controller that runs it in place of the toolkit's own, and then
// for an interaction controller that drives it.
class UXNavigationControllerDelegate {
public:
    virtual ~UXNavigationControllerDelegate() = default;
    virtual std::shared_ptr<UXViewControllerAnimatedTransitioning>
    navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController& navigationController, UXNavigationControllerOperation operation,
        const std::shared_ptr<UXViewController>& from, const std::shared_ptr<UXViewController>& to) {
        (void)navigationController, (void)operation, (void)from, (void)to;
        return nullptr;
    }
    virtual std::shared_ptr<UXViewControllerInteractiveTransitioning> navigationControllerInteractionControllerForAnimationController(
        UXNavigationController& navigationController,
        const std::shared_ptr<UXViewControllerAnimatedTransitioning>& animationController) {
        (void)navigationController, (void)animationController;
        return nullptr;
    }
    // Before a push or pop starts, with the controller that comes on top.
    virtual void navigationControllerWillShowViewControllerAnimated(UXNavigationController& navigationController,
                                                                    const std::shared_ptr<UXViewController>& shown,
                                                                    bool animated) {
        (void)navigationController, (void)shown, (void)animated;
    }
    virtual void navigationControllerDidShowViewControllerAnimated(UXNavigationController& navigationController,
                                                                   const std::shared_ptr<UXViewController>& shown,
                                                                   bool animated) {
        (void)navigationController, (void)shown, (void)animated;
    }
    // Whether the toolkit's own interactive pop (the edge swipe) may run now.
    virtual bool _navigationControllerShouldUseBuiltinInteractionController(UXNavigationController& navigationController) {
        (void)navigationController;
        return true;
    }
};

class UXNavigationController : public UXViewController {
    KQ_CLASS(UXNavigationController, UXViewController)

public:
    static std::shared_ptr<UXNavigationController> initWithRootViewController(const std::shared_ptr<UXViewController>& root);

    // Bottom first.
    const std::vector<std::shared_ptr<UXViewController>>& viewControllers() const { return childViewControllers(); }
    std::shared_ptr<UXViewController> topViewController() const;
    // The completion runs on the next main-queue turn.
    void pushViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool animated,
                                              std::function<void()> completion = {});
    void pushViewControllerAnimated(const std::shared_ptr<UXViewController>& controller, bool animated) {
        pushViewControllerAnimatedCompletion(controller, animated);
    }
    // The popped controller; nil at the root (the root stays).
    virtual std::shared_ptr<UXViewController> popViewControllerAnimatedCompletion(bool animated,
                                                                                  std::function<void()> completion = {});
    std::shared_ptr<UXViewController> popViewControllerAnimated(bool animated) {
        return popViewControllerAnimatedCompletion(animated);
    }
    std::vector<std::shared_ptr<UXViewController>> popToRootViewControllerAnimated(bool animated);
    // Pops until `controller` is on top; false (nothing popped) when it is not on the stack.
    bool popToViewControllerAnimated(const std::shared_ptr<UXViewController>& controller, bool animated);
    // Below the top only: the stack changes, nothing appears or disappears.
    void insertViewControllerAtIndex(const std::shared_ptr<UXViewController>& controller, size_t index);
    void removeViewController(const std::shared_ptr<UXViewController>& controller);
    // The whole stack replaced: the new top comes by a push (or a pop when it is on
    // the stack already), then the rest is rebuilt below it, bottom first.
    void setViewControllersAnimated(const std::vector<std::shared_ptr<UXViewController>>& controllers, bool animated);

    void setDelegate(std::weak_ptr<UXNavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<UXNavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    // The running push or pop transition (an animated one, until its completion); none when idle.
    UXTransitionCoordinatorRef transitionCoordinator() const override {
        return coordinator_ ? coordinator_ : UXViewController::transitionCoordinator();
    }
    bool _isTransitioning() const { return coordinator_ != nullptr || context_ != nullptr; }
    // The context of the running custom push or pop; none when idle.
    const UXTransitionContextRef& _transitionContext() const { return context_; }
    // A tap on the back button: with custom back-button actions, the action of
    // the back item below the top one when it has one; else a pop. False when nothing happened.
    bool _tapBackButton();
    // Made on first use (UXScrollView.h).
    const std::shared_ptr<UXNavigationBar>& navigationBar();
    // Pictures draw the bar over the top of the content while it shows.
    bool isNavigationBarHidden() const { return barHidden_; }
    // Whether this one's bar shows: not hidden, and not pushed onto another navigation controller (a
    // collapsed split view's detail), whose bar shows this one's top item instead.
    bool _showsItsBar() const;
    void setNavigationBarHidden(bool hidden) { setNavigationBarHiddenAnimated(hidden, false); }
    void setNavigationBarHiddenAnimated(bool hidden, bool animated) {
        barHidden_ = hidden;
        barChangeAnimated_ = animated;
        if (auto root = viewIfLoaded()) root->setNeedsLayout();
    }
    // The bar's bottom edge in the root view (status bar, bar and the palettes attached under it), 0
    // while no bar shows.
    double _navigationBarBottom();
    // What the bar and the toolbar cover of the shown controller's view.
    UXEdgeInsets _barInsetsOverContent() override;
    // Where the top controller's view goes: the whole view, or below an opaque bar (and above an
    // opaque toolbar).
    GRRect _frameForTopView();
    // Whether the last setNavigationBarHiddenAnimated asked for an animation.
    bool _lastBarChangeAnimated() const { return barChangeAnimated_; }
    // The edge swipe back; switched off, no interactive pop starts. Made on first use.
    const std::shared_ptr<UXGestureRecognizer>& interactivePopGestureRecognizer();
    // The top controller's view fills the navigation controller's view (below an opaque bar).
    void viewDidLayoutSubviews() override;
    // Pictures: the bar under the status bar (the top item's title or title
    // view, its bar buttons, the back button with the item below's title) and
    // the toolbar with the top controller's items while it shows.
    void _drawOverViewInContext(UXGraphicsContext& context) override;
    void _forEachViewOverViewForPicture(const UXView::DetachedSubviewVisitor& visit) override;
    // Its bar takes appearance values as a subview of its view.
    void _forEachViewForAppearance(const std::function<void(UXView&)>& visit) override;
    std::vector<PictureBar> _barsForPicture() override;
    // Whether pushes and pops run through the custom transition machinery.
    virtual bool _usesTransitionController() const { return true; }
    // The delegate's answer (yes without a delegate).
    bool _shouldUseBuiltinInteractionController();

    // The palette of an edge, made on first ask at `size` and kept; a later
    // ask gets the same one (resized to `size` while not attached).
    std::shared_ptr<UXNavigationBarPalette> paletteForEdgeSize(int64_t edge, GRSize size);
    // Shows the palette (pinned or not) in its edge's place; one per edge.
    void attachPaletteIsPinned(const std::shared_ptr<UXNavigationBarPalette>& palette, bool pinned);
    void detachPalette(const std::shared_ptr<UXNavigationBarPalette>& palette);
    std::shared_ptr<UXNavigationBarPalette> existingPaletteForEdge(int64_t edge) const;

protected:
    UXNavigationController() = default;
    // For subclasses' initialisers.
    void _initWithRootViewController(const std::shared_ptr<UXViewController>& root);

private:
    // `now`: the transition is over already (a custom one); else an animated change tells after its own.
    void _didShow(const std::shared_ptr<UXViewController>& shown, bool animated, bool now);
    void _willShow(const std::shared_ptr<UXViewController>& shown, bool animated);
    std::shared_ptr<UXViewControllerAnimatedTransitioning> animationControllerFor(
        UXNavigationControllerOperation operation, const std::shared_ptr<UXViewController>& from,
        const std::shared_ptr<UXViewController>& to, bool animated);
    // Hands the change to the animation controller; `end` runs once the context is completed.
    void runCustomTransition(const std::shared_ptr<UXViewControllerAnimatedTransitioning>& animator,
                             const std::shared_ptr<UXViewController>& from, const std::shared_ptr<UXViewController>& to,
                             std::function<void(bool didComplete)> end);
    void placePalettes();
    UXTransitionContextRef context_;
    std::shared_ptr<UXNavigationBar> bar_;
    bool barHidden_ = false;
    bool barChangeAnimated_ = false;
    std::shared_ptr<UXGestureRecognizer> popGesture_;
    std::weak_ptr<UXNavigationControllerDelegate> delegate_;
    UXTransitionCoordinatorRef coordinator_;
    std::vector<std::shared_ptr<UXNavigationBarPalette>> palettes_;
};
