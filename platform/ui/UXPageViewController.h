#pragma once

// Paging between view controllers, a page indicator and stack views.
//
// The page view controller shows one page at a time; a horizontal swipe on
// its view asks the data source for the page after (swipe left) or before
// (swipe right) and turns to it, which, like every animation here, ends at
// once: the new page appears, the old one disappears and is removed, and the
// delegate hears didFinishAnimating on the same turn. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/ui/UXViewController.h"

class UXPageViewController;
class UXSwipeGestureRecognizer;

enum class UXPageViewControllerTransitionStyle : int64_t { PageCurl = 0, Scroll = 1 };
enum class UXPageViewControllerNavigationOrientation : int64_t { Horizontal = 0, Vertical = 1 };
// Undetermined: a page installed with no turn in either direction.
enum class UXPageViewControllerNavigationDirection : int64_t { Forward = 0, Reverse = 1, Undetermined = 2 };

class UXPageViewControllerDataSource {
public:
    virtual ~UXPageViewControllerDataSource() = default;
    virtual std::shared_ptr<UXViewController> pageViewControllerViewControllerBeforeViewController(
        UXPageViewController& pageViewController, const std::shared_ptr<UXViewController>& viewController) = 0;
    virtual std::shared_ptr<UXViewController> pageViewControllerViewControllerAfterViewController(
        UXPageViewController& pageViewController, const std::shared_ptr<UXViewController>& viewController) = 0;
};

class UXPageViewControllerDelegate {
public:
    virtual ~UXPageViewControllerDelegate() = default;
    virtual void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
        UXPageViewController& pageViewController, bool finished,
        const std::vector<std::shared_ptr<UXViewController>>& previousViewControllers, bool completed)
    {
        (void)pageViewController, (void)finished, (void)previousViewControllers, (void)completed;
    }
    // A swipe starts toward `pending`.
    virtual void pageViewControllerWillTransitionToViewControllers(UXPageViewController& pageViewController,
                                                                   const std::vector<std::shared_ptr<UXViewController>>& pending)
    {
        (void)pageViewController, (void)pending;
    }
    // Every transition under way has ended (after didFinishAnimating).
    virtual void _pageViewControllerDidFinishTransitions(UXPageViewController& pageViewController) { (void)pageViewController; }
};

class UXPageViewController : public UXViewController {
    KQ_CLASS(UXPageViewController, UXViewController)

public:
    static std::shared_ptr<UXPageViewController> initWithTransitionStyleNavigationOrientationOptions(
        UXPageViewControllerTransitionStyle style, UXPageViewControllerNavigationOrientation orientation,
        const KQDictionary& options = {});

    UXPageViewControllerTransitionStyle transitionStyle() const { return style_; }
    UXPageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }
    // Both held weakly.
    std::shared_ptr<UXPageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UXPageViewControllerDataSource>& source) { dataSource_ = source; }
    std::shared_ptr<UXPageViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UXPageViewControllerDelegate>& delegate) { delegate_ = delegate; }

    // The page shown (one).
    const std::vector<std::shared_ptr<UXViewController>>& viewControllers() const { return viewControllers_; }
    // Shows the first of `controllers`; the completion runs on the next main-queue turn with true.
    // The delegate is not told (only swipes tell it).
    void setViewControllersDirectionAnimatedCompletion(std::vector<std::shared_ptr<UXViewController>> controllers,
                                                       UXPageViewControllerNavigationDirection direction,
                                                       bool animated, std::function<void(bool)> completion = {});
    // The direction of the last turn, for tests.
    UXPageViewControllerNavigationDirection lastDirection() const { return lastDirection_; }
    // Swipes starting inside this region of the view do nothing; empty: none.
    GRRect _disabledScrollingRegion() const { return disabledRegion_; }
    void _setDisabledScrollingRegion(GRRect region) { disabledRegion_ = region; }
    // Test face of a swipe: one that turns the page, and one the finger abandons halfway
    // (the delegate hears will-transition, did-finish not completed, then the end report).
    void _swipe(bool forward) { swiped(forward); }
    void _abandonSwipe(bool forward);

    void loadView() override;
    void viewDidLayoutSubviews() override;
    // Appearance reaches the page shown only.
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    UXPageViewController() = default;

private:
    void swiped(bool forward);
    void show(const std::shared_ptr<UXViewController>& page, bool animated);

    UXPageViewControllerTransitionStyle style_ = UXPageViewControllerTransitionStyle::Scroll;
    UXPageViewControllerNavigationOrientation orientation_ = UXPageViewControllerNavigationOrientation::Horizontal;
    std::weak_ptr<UXPageViewControllerDataSource> dataSource_;
    std::weak_ptr<UXPageViewControllerDelegate> delegate_;
    std::vector<std::shared_ptr<UXViewController>> viewControllers_;
    UXPageViewControllerNavigationDirection lastDirection_ = UXPageViewControllerNavigationDirection::Forward;
    std::vector<std::shared_ptr<UXSwipeGestureRecognizer>> swipes_;
    GRRect disabledRegion_;
};

// A row of page dots. A tap on the right half goes one page on, on the left
// half one back, and sends the value-changed action. With deferred display
// the dots keep showing the old page until updateCurrentPageDisplay.
class UXPageControl : public UXView {
    KQ_CLASS(UXPageControl, UXView)

public:
    static std::shared_ptr<UXPageControl> initWithFrame(GRRect frame);
    int64_t numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int64_t pages);
    // Clamped to 0 … pages − 1.
    int64_t currentPage() const { return currentPage_; }
    void setCurrentPage(int64_t page);
    bool defersCurrentPageDisplay() const { return defers_; }
    void setDefersCurrentPageDisplay(bool defers) { defers_ = defers; }
    void updateCurrentPageDisplay() { displayedPage_ = currentPage_; }
    // The dot drawn as current.
    int64_t displayedPage() const { return displayedPage_; }
    void addValueChangedAction(std::function<void(UXPageControl&)> action) { actions_.push_back(std::move(action)); }
    // Hidden while there is one page or none.
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    // The current dot's colour (none: the default white); data only.
    UXColorRef currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(UXColorRef color) { currentTint_ = std::move(color); }
    // The glyph hooks: images of a page and of the current page (none: the plain dot), the glyph bounds
    // and the gap between glyphs.
    virtual UXImageRef _pageIndicatorImageForPage(int64_t page) const { (void)page; return nullptr; }
    virtual UXImageRef _pageIndicatorCurrentImageForPage(int64_t page) const { (void)page; return nullptr; }
    virtual GRRect _modernBounds() const { return {0, 0, 7, 7}; }
    virtual double _indicatorSpacing() const { return 9; }
    // 16 points a dot, 37 high.
    GRSize sizeThatFits(GRSize size) const override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override { (void)touches, (void)event; }
    // Pictures: a dot (or glyph) a page, the displayed one in its tint.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXPageControl() = default;

private:
    int64_t numberOfPages_ = 0;
    int64_t currentPage_ = 0;
    UXColorRef currentTint_;
    int64_t displayedPage_ = 0;
    bool defers_ = false;
    bool hidesForSinglePage_ = false;
    std::vector<std::function<void(UXPageControl&)>> actions_;
};

enum class UXLayoutConstraintAxis : int64_t { Horizontal = 0, Vertical = 1 };
enum class UXStackViewDistribution : int64_t { Fill = 0, FillEqually = 1, FillProportionally = 2, EqualSpacing = 3, EqualCentering = 4 };
enum class UXStackViewAlignment : int64_t { Fill = 0, Leading = 1, FirstBaseline = 2, Center = 3 };

// Arranged subviews with their settings: visible arranged views one after another along the axis at their
// fitting lengths and gaps; a vertical stack makes them its width (fill) or their own, at the leading
// edge or centred; a horizontal one its height (fill) or their own at the top, centre, bottom or with
// their first baselines on one line, equal widths (fill equally), shrunk to fit, or the least hugging
// one stretched (fill); a vertical one that fills stretches its least hugging view into the room left
// down it. A stack among the views hugs as hard as the loosest of its own, unless its own hugging is higher. An arranged view's fitting size is what its own width or height constraint
// fixes, else its content's, else what its constrained subviews need. The stack's own fitting size
// (its content size for the layout resolver) is the sum of theirs along its axis with the gaps, and
// the largest across it.
class UXStackView : public UXView {
    KQ_CLASS(UXStackView, UXView)

public:
    static std::shared_ptr<UXStackView> initWithArrangedSubviews(std::vector<std::shared_ptr<UXView>> views);
    const std::vector<std::shared_ptr<UXView>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(const std::shared_ptr<UXView>& view);
    // At `index` of the arranged views (the end when beyond it); an arranged view moves there.
    void insertArrangedSubviewAtIndex(const std::shared_ptr<UXView>& view, size_t index);
    // A view removed from the stack is no longer arranged.
    void willRemoveSubview(const std::shared_ptr<UXView>& subview) override;
    UXLayoutConstraintAxis axis() const { return axis_; }
    void setAxis(UXLayoutConstraintAxis axis) { axis_ = axis; }
    UXStackViewDistribution distribution() const { return distribution_; }
    void setDistribution(UXStackViewDistribution distribution) { distribution_ = distribution; }
    UXStackViewAlignment alignment() const { return alignment_; }
    void setAlignment(UXStackViewAlignment alignment) { alignment_ = alignment; }
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    // The gap after one arranged view, in place of the spacing; the spacing when none is set.
    void setCustomSpacingAfterView(double spacing, const std::shared_ptr<UXView>& view) { customSpacing_[view.get()] = spacing; }
    double customSpacingAfterView(const std::shared_ptr<UXView>& view) const
    {
        auto found = customSpacing_.find(view.get());
        return found == customSpacing_.end() ? spacing_ : found->second;
    }
    bool isBaselineRelativeArrangement() const { return baselineRelative_; }
    void setBaselineRelativeArrangement(bool relative) { baselineRelative_ = relative; }
    // Data only: arranged views sit inside the layout margins.
    bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
    void setLayoutMarginsRelativeArrangement(bool relative) { marginsRelative_ = relative; }
    void layoutSubviews() override;
    GRSize sizeThatFits(GRSize size) const override;
    std::optional<GRSize> _layoutContentSize() const override;
    std::optional<double> _layoutContentHeightAtWidth(double width) const override;
    // Down, its first view's first baseline and its last view's last; across, the lowest of its views'.
    Baselines _baselinesBelowTopAtHeight(double height) const override;

protected:
    UXStackView() = default;

private:
    std::vector<std::shared_ptr<UXView>> shownArrangedSubviews() const;
    // Down a vertical stack, each view's top: the gap after a view runs from its bottom to the next one's
    // top, or, baseline-relative, from its last baseline to the next one's first (the top of a view without
    // text, whose baselines lie at its bottom).
    std::vector<double> verticalOrigins(const std::vector<std::shared_ptr<UXView>>& shown, const std::vector<GRSize>& fits) const;
    // The shown views' sizes in a stack of `size` (a width of 0: their own).
    std::vector<GRSize> arrangedSizes(const std::vector<std::shared_ptr<UXView>>& shown, GRSize size) const;
    // The same as laid out at `size`: down a vertical stack that fills, the room left over goes to the view
    // that hugs least (`laying`: the stack lays them out so, and remembers what it gave).
    std::vector<GRSize> arrangedSizesDown(const std::vector<std::shared_ptr<UXView>>& shown, GRSize size,
                                          bool laying = false) const;
    std::vector<std::shared_ptr<UXView>> arranged_;
    UXLayoutConstraintAxis axis_ = UXLayoutConstraintAxis::Horizontal;
    UXStackViewDistribution distribution_ = UXStackViewDistribution::Fill;
    UXStackViewAlignment alignment_ = UXStackViewAlignment::Fill;
    double spacing_ = 0;
    std::map<const UXView*, double> customSpacing_;
    // The view the last layout stretched down the stack: its own height and the one it was given.
    mutable std::map<const UXView*, std::pair<double, double>> stretched_;
    bool baselineRelative_ = false;
    bool marginsRelative_ = false;
};
