#pragma once

// Views kept as data: a scroll view (content size and offset, content and
// indicator insets, indicator style; its pan scrolls the offset, see
// UXScrollDragging.h), a navigation bar and a progress bar.
//
// Bars and insets: a scroll view under bars (a navigation or tab bar, the
// status bar: its safe area, UXView::safeAreaInsets) takes the part of its
// safe area its adjustment behaviour says into its adjusted content inset,
// and its content lies that far in from its edges at content offset 0, so
// the first row starts below a navigation bar and the last can scroll above
// a tab bar. The bounds' origin is where the visible area lies in the
// content: the content offset less that automatic inset. The content inset
// an app sets itself works as on the platform: it moves nothing at offset
// 0, and an offset of minus its top shows the room it makes.

#include "platform/core/KQProgress.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXScrollDragging.h"
#include "platform/ui/UXView.h"

enum class UXScrollViewIndicatorStyle : int64_t { Default = 0, Black = 1, White = 2 };

// Which edges of the safe area a scroll view's content is inset by. Automatic:
// the vertical edges of a table, a vertical collection, a scroll view whose
// content is taller than it or that always bounces vertically, or a
// controller's root view that does not scroll sideways only; the sideways
// edges of one that scrolls sideways. Scrollable axes: the same without the
// root-view rule. Always: every edge. Never: none.
enum class UXScrollViewContentInsetAdjustmentBehavior : int64_t { Automatic = 0, ScrollableAxes = 1, Never = 2, Always = 3 };

inline UXEdgeInsets UXEdgeInsetsSum(const UXEdgeInsets& a, const UXEdgeInsets& b)
{
    return {a.top + b.top, a.left + b.left, a.bottom + b.bottom, a.right + b.right};
}

// The part of `view`'s safe area a scroll view with `behavior` takes as its
// automatic content inset, given the axes its content scrolls along.
UXEdgeInsets UXAutomaticContentInset(const UXView& view, UXScrollViewContentInsetAdjustmentBehavior behavior,
                                     bool scrollsVertically, bool scrollsHorizontally);

class UXScrollView : public UXView, protected UXScrollDragging::Host {
    KQ_CLASS(UXScrollView, UXView)

public:
    static std::shared_ptr<UXScrollView> initWithFrame(GRRect frame);

    GRSize contentSize() const { return contentSize_; }
    void setContentSize(GRSize size);
    GRPoint contentOffset() const { return contentOffset_; }
    // Moves the visible area (the bounds' origin) with it.
    void setContentOffset(GRPoint offset);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    // A drag may pull the content past its ends (along an axis it scrolls on).
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    // Scrolls, and bounces, along that axis even when the content fits.
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounces) { alwaysBounceVertical_ = bounces; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounces) { alwaysBounceHorizontal_ = bounces; }
    UXScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(UXScrollViewIndicatorStyle style) { indicatorStyle_ = style; }
    // The indicators show for a moment; here only counted (the scroller draws no indicators).
    void flashScrollIndicators() { ++scrollIndicatorFlashes_; }
    int scrollIndicatorFlashes() const { return scrollIndicatorFlashes_; }
    UXEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UXEdgeInsets insets);
    UXScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustmentBehavior_; }
    void setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior behavior);
    // The content inset with the safe area's part its behaviour takes added. The delegate hears
    // each change of it (UXScrollViewDelegate.h).
    UXEdgeInsets adjustedContentInset() const;
    // That part alone: how far in the content lies at offset 0.
    UXEdgeInsets _automaticContentInset() const;
    // The offsets that show the content's start and its end with its adjusted insets.
    GRPoint _minimumContentOffset() const;
    GRPoint _maximumContentOffset() const;
    // Whether the content scrolls along each axis, for the adjustment (a table: always vertically).
    virtual bool _scrollsVertically() const;
    bool _scrollsHorizontally() const;
    // The bounds' origin follows the offset and the automatic inset (whose safe area may have moved).
    void _safeAreaMayHaveChanged() override;
    UXEdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(UXEdgeInsets insets) { indicatorInsets_ = insets; }
    // Whether a finger is dragging the content: the pan's, from its Began to its Ended or
    // Cancelled, or one a driver feeds by hand (which sets only the flag; a table also tells its
    // delegate that dragging began).
    bool isDragging() const { return drag_.isDragging(); }
    bool isTracking() const { return drag_.isDragging(); }
    virtual void _setDragging(bool dragging) { drag_.setDragging(dragging); }
    // Whether the content moves on to where a drag landed it.
    bool isDecelerating() const { return drag_.isDecelerating(); }
    void _setDecelerating(bool decelerating) { drag_.setDecelerating(decelerating); }
    // Ends a drag and halts a deceleration where the content is, telling nobody: an offset set
    // next is not overwritten by the motion's later frames.
    void _stopScrollAnimations()
    {
        drag_.stopDeceleration();
        drag_.setDecelerating(false);
        _setDragging(false);
    }
    // The pan that drags the content (UXScrollDragging.h), along the axes whose content (with its
    // insets) is larger than the view, or that always bounce, while scrolling is enabled; the
    // delegate hears the drag. Made on first use and added to this view; it may be moved to
    // another view.
    const std::shared_ptr<UXPanGestureRecognizer>& panGestureRecognizer();
    // A drag lands on whole pages (the view's size).
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    std::shared_ptr<class UXScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<class UXScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The guides of the view's own frame and of its scrollable content, made on first use: the
    // layout places the scroll view by its frame guide's constraints, starts the content guide at the
    // content's (0, 0), and gives the content the size the constraints inside it make.
    const std::shared_ptr<UXLayoutGuide>& frameLayoutGuide();
    const std::shared_ptr<UXLayoutGuide>& contentLayoutGuide();
    const std::shared_ptr<UXLayoutGuide>& _contentGuideIfMade() const { return contentGuide_; }

protected:
    UXScrollView() = default;

    // What the drag asks and tells: the scroll delegate hears it; a table also lays out its rows.
    UXView& _dragView() override { return *this; }
    GRPoint _dragContentOffset() override { return contentOffset_; }
    void _dragSetContentOffset(GRPoint offset) override;
    GRSize _dragContentSize() override { return _dragExtentOfContent(contentSize_); }
    // Offset 0 already rests the content below the bars over the view, so a drag's far end lies the bars'
    // height further on: the drag scrolls the content lengthened by the bars' insets.
    GRSize _dragExtentOfContent(GRSize content) const;
    UXEdgeInsets _dragContentInset() override { return contentInset_; }
    bool _dragScrollsAlong(int axis) override;
    bool _dragBouncesAlong(int axis) override { return bounces_ && _dragScrollsAlong(axis); }
    bool _dragPages() override { return pagingEnabled_; }
    void _dragWillBegin() override;
    void _dragWillEnd(GRPoint velocity, GRPoint& target) override;
    void _dragDidEnd(bool willDecelerate) override;
    void _dragWillBeginDecelerating() override;
    void _dragDidEndDecelerating() override;

private:
    std::shared_ptr<UXLayoutGuide> frameGuide_, contentGuide_;
    bool bounces_ = true;
    bool alwaysBounceHorizontal_ = false;
    bool alwaysBounceVertical_ = false;
    bool pagingEnabled_ = false;
    std::weak_ptr<class UXScrollViewDelegate> delegate_;
    GRSize contentSize_;
    GRPoint contentOffset_;
    bool scrollEnabled_ = true;
    UXScrollViewIndicatorStyle indicatorStyle_ = UXScrollViewIndicatorStyle::Default;
    int scrollIndicatorFlashes_ = 0;
    UXScrollViewContentInsetAdjustmentBehavior adjustmentBehavior_ = UXScrollViewContentInsetAdjustmentBehavior::Automatic;
    UXEdgeInsets contentInset_;
    UXEdgeInsets toldAdjustedInset_;
    UXEdgeInsets indicatorInsets_;
    std::shared_ptr<UXPanGestureRecognizer> pan_;
    UXScrollDragging drag_{*this};
};

// A scroll view inside a row: while it drags, it keeps the touches (they
// scroll its content); otherwise it hands them on to its superview, so a
// tap reaches the row.
class UXCellContentScrollView : public UXScrollView {
    KQ_CLASS(UXCellContentScrollView, UXScrollView)

public:
    static std::shared_ptr<UXCellContentScrollView> initWithFrame(GRRect frame);
    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    // How many touch callbacks it kept for scrolling.
    int64_t _touchCallbacksKept() const { return kept_; }

protected:
    UXCellContentScrollView() = default;
    void _initCellContentScrollView(GRRect frame) { _initWithFrame(frame); }

private:
    using Handler = void (UXResponder::*)(const UXTouchSet&, const UXEvent*);
    void route(Handler handler, const UXTouchSet& touches, const UXEvent* event);
    int64_t kept_ = 0;
};

// The bar of a navigation controller, as data: style, tint, background
// image per bar metrics (0 default) and shadow image.
class UXNavigationBar : public UXView {
    KQ_CLASS(UXNavigationBar, UXView)

public:
    static std::shared_ptr<UXNavigationBar> init();

    // 1 is the black style, a dark bar with white titles; 2, the older black translucent one, draws as 1.
    int64_t barStyle() const { return barStyle_; }
    void setBarStyle(int64_t style) {
        _noteAppearanceKeySet(UXAppearanceKey::BarStyle);
        barStyle_ = style;
    }
    UXColorRef barTintColor() const { return barTintColor_; }
    void setBarTintColor(UXColorRef color) {
        _noteAppearanceKeySet(UXAppearanceKey::BarTintColor);
        barTintColor_ = std::move(color);
    }
    UXImageRef backgroundImageForBarMetrics(int64_t metrics) const { return metrics == 0 ? background_ : nullptr; }
    void setBackgroundImageForBarMetrics(UXImageRef image, int64_t metrics) {
        if (metrics != 0) return;
        _noteAppearanceKeySet(UXAppearanceKey::BackgroundImage);
        background_ = std::move(image);
    }
    UXImageRef shadowImage() const { return shadow_; }
    void setShadowImage(UXImageRef image) {
        _noteAppearanceKeySet(UXAppearanceKey::ShadowImage);
        shadow_ = std::move(image);
    }
    // The title's font and colour where set (semibold 17, black or white by the style, where not).
    struct TitleTextAttributes {
        UXFontRef font;
        UXColorRef foregroundColor;
    };
    const TitleTextAttributes& titleTextAttributes() const { return titleAttributes_; }
    void setTitleTextAttributes(TitleTextAttributes attributes) {
        _noteAppearanceKeySet(UXAppearanceKey::TitleTextAttributes);
        titleAttributes_ = std::move(attributes);
    }
    // A translucent bar (the default) lies over the content, which scrolls under it; under an
    // opaque one the shown controller's view starts below the bar.
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) {
        _noteAppearanceKeySet(UXAppearanceKey::Translucent);
        translucent_ = translucent;
    }
    // For every bar: the back button runs its back item's action instead of popping.
    static void _setUseCustomBackButtonAction(bool use);
    static bool _useCustomBackButtonAction();

protected:
    UXNavigationBar() = default;

private:
    int64_t barStyle_ = 0;
    UXColorRef barTintColor_;
    UXImageRef background_;
    UXImageRef shadow_;
    TitleTextAttributes titleAttributes_;
    bool translucent_ = true;
};

// A progress bar: a fraction clamped to 0…1 and its two colours. Given an
// observed progress, the bar follows its fraction completed (on the main
// queue, at each change of its counts) until another one or none is set.
class UXProgressView : public UXView {
    KQ_CLASS(UXProgressView, UXView)

public:
    static std::shared_ptr<UXProgressView> initWithFrame(GRRect frame);
    ~UXProgressView() override;
    const std::shared_ptr<KQProgress>& observedProgress() const { return observed_; }
    void setObservedProgress(std::shared_ptr<KQProgress> progress);
    // The platform's bar style (1) or the default (0); data only.
    int64_t progressViewStyle() const { return style_; }
    void setProgressViewStyle(int64_t style) { style_ = style; }
    float progress() const { return progress_; }
    void setProgress(float progress) { progress_ = progress > 1 ? 1 : (progress > 0 ? progress : 0); }
    UXColorRef progressTintColor() const { return tint_; }
    void setProgressTintColor(UXColorRef color) {
        _noteAppearanceKeySet(UXAppearanceKey::ProgressTintColor);
        tint_ = std::move(color);
    }
    UXColorRef trackTintColor() const { return track_; }
    void setTrackTintColor(UXColorRef color) {
        _noteAppearanceKeySet(UXAppearanceKey::TrackTintColor);
        track_ = std::move(color);
    }
    // Pictures: the track, filled in the tint up to the progress.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXProgressView() = default;

private:
    float progress_ = 0;
    UXColorRef tint_;
    UXColorRef track_;
    std::shared_ptr<KQProgress> observed_;
    uint64_t observedToken_ = 0;
    int64_t style_ = 0;
};
