#pragma once

// Views: a headless model of frames, bounds, transforms, visibility and the
// view tree, with layout and drawing on request.
//
// Animations apply their end state at once. Every animatable change made
// inside an animation block is recorded (view, property, from, to); the
// completion runs on the next main-queue turn, with finished false when the
// animation was interrupted before that: by a later animation of the same
// property of the same view, or by removeAllAnimations() on the view.
// Animatable properties are "alpha", "frame" (frame, bounds and center
// changes), "transform" and "backgroundColor". Everything runs on the main
// thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXAppearanceKeys.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXResponder.h"

class UXWindow;
class UXViewController;
class UXGestureRecognizer;
class UXLayer;

// How a view resizes with its superview: kept as data, never applied.
enum class UXViewAutoresizing : uint64_t {
    None = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

enum class UXViewAnimationOptions : uint64_t {
    None = 0,
    LayoutSubviews = 1 << 0,
    AllowUserInteraction = 1 << 1,
    BeginFromCurrentState = 1 << 2,
    Repeat = 1 << 3,
    Autoreverse = 1 << 4,
    CurveEaseIn = 1 << 16,
    CurveEaseOut = 2 << 16,
    CurveLinear = 3 << 16,
    TransitionCrossDissolve = 5 << 20,
};

constexpr UXViewAnimationOptions operator|(UXViewAnimationOptions a, UXViewAnimationOptions b)
{
    return static_cast<UXViewAnimationOptions>(static_cast<uint64_t>(a) | static_cast<uint64_t>(b));
}
constexpr bool UXHasOption(UXViewAnimationOptions set, UXViewAnimationOptions option)
{
    return (static_cast<uint64_t>(set) & static_cast<uint64_t>(option)) == static_cast<uint64_t>(option);
}

// How a view's content follows the layout direction; data only. Playback
// controls keep their left-to-right order in right-to-left languages.
enum class UXSemanticContentAttribute : int64_t { Unspecified = 0, Playback = 1, Spatial = 2, ForceLeftToRight = 3, ForceRightToLeft = 4 };

// How a view's content fits its bounds; image views draw by it
// (kq::detail::contentModeRect). Top is unscaled, against the top edge.
enum class UXViewContentMode : int64_t { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Redraw = 3, Center = 4, Top = 5 };

class UXView : public UXResponder {
    KQ_CLASS(UXView, UXResponder)

public:
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    static std::shared_ptr<UXView> initWithFrame(GRRect frame);
    ~UXView() override;

    // Geometry. The frame is the bounding box of the bounds, transformed about the center.
    GRRect frame() const;
    virtual void setFrame(GRRect frame);
    GRRect bounds() const { return bounds_; }
    void setBounds(GRRect bounds);
    GRPoint center() const { return center_; }
    void setCenter(GRPoint center);
    GRAffineTransform transform() const { return transform_; }
    void setTransform(GRAffineTransform transform);

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    UXColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UXColorRef color);
    // Data only: the colour controls inside take for their tint.
    UXColorRef tintColor() const { return tintColor_; }
    // The tint it draws in: its own, else the nearest of what holds it (`_appearanceContainer`, up to the
    // window), else the system blue.
    UXColorRef _effectiveTintColor() const;
    void setTintColor(UXColorRef color)
    {
        _noteAppearanceKeySet(UXAppearanceKey::TintColor);
        tintColor_ = std::move(color);
    }
    // Appearance values (UXAppearanceApplying.h) leave alone what was set on the view itself.
    bool _isAppearanceKeySetDirectly(UXAppearanceKey key) const { return (directAppearanceKeys_ >> unsigned(key)) & 1u; }
    void _noteAppearanceKeySet(UXAppearanceKey key)
    {
        if (!UXAppearanceIsApplying()) directAppearanceKeys_ |= uint32_t(1) << unsigned(key);
    }
    // Whether subviews are cut at the bounds: data only, kept for drawing.
    bool clipsToBounds() const { return clipsToBounds_; }
    UXViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UXViewContentMode mode) { contentMode_ = mode; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    // Off: the view is sent one touch at a time.
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

    // No constraint is made from the mask and nothing resizes by it; a view
    // that does not translate it is placed by the constraint resolver.
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) { translatesAutoresizingMask_ = translates; }
    UXViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(UXViewAutoresizing mask) { autoresizingMask_ = mask; }
    // The accessibility layer's interface-style hint (2 is dark); data only.
    void _accessibilitySetInterfaceStyleIntent(int64_t style) { interfaceStyleIntent_ = style; }
    int64_t _accessibilityInterfaceStyleIntent() const { return interfaceStyleIntent_; }
    // Corner rounding of the view's layer: data only, drawn by the PNG writer.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    bool hasContinuousCorners() const { return continuousCorners_; }
    void _setContinuousCorners(bool continuous) { continuousCorners_ = continuous; }

    // Insets that keep content clear of bars and screen edges: a window
    // takes them from its screen (UXWindow), other views from their window's
    // safe area less the bars of the containers above them (a navigation
    // controller's bar and toolbar, a tab bar: UXViewController::_barInsetsOverContent),
    // clipped to their bounds.
    virtual UXEdgeInsets safeAreaInsets() const;
    const std::shared_ptr<UXLayoutGuide>& safeAreaLayoutGuide();
    UXLayoutAnchor leadingAnchor() { return anchor(UXLayoutAttribute::Leading); }
    UXLayoutAnchor trailingAnchor() { return anchor(UXLayoutAttribute::Trailing); }
    UXLayoutAnchor leftAnchor() { return anchor(UXLayoutAttribute::Left); }
    UXLayoutAnchor rightAnchor() { return anchor(UXLayoutAttribute::Right); }
    UXLayoutAnchor topAnchor() { return anchor(UXLayoutAttribute::Top); }
    UXLayoutAnchor bottomAnchor() { return anchor(UXLayoutAttribute::Bottom); }
    UXLayoutAnchor widthAnchor() { return anchor(UXLayoutAttribute::Width); }
    UXLayoutAnchor heightAnchor() { return anchor(UXLayoutAttribute::Height); }
    UXLayoutAnchor centerXAnchor() { return anchor(UXLayoutAttribute::CenterX); }
    UXLayoutAnchor centerYAnchor() { return anchor(UXLayoutAttribute::CenterY); }
    UXLayoutAnchor firstBaselineAnchor() { return anchor(UXLayoutAttribute::FirstBaseline); }
    UXLayoutAnchor lastBaselineAnchor() { return anchor(UXLayoutAttribute::LastBaseline); }
    // The margins guide (8 points in from the bounds); constraints to it stay data.
    const std::shared_ptr<UXLayoutGuide>& layoutMarginsGuide();
    // The margins as data (top, leading, bottom, trailing); the guide keeps its 8 points.
    struct DirectionalEdgeInsets {
        GRFloat top = 8, leading = 8, bottom = 8, trailing = 8;
        friend bool operator==(const DirectionalEdgeInsets&, const DirectionalEdgeInsets&) = default;
    };
    const DirectionalEdgeInsets& directionalLayoutMargins() const { return directionalLayoutMargins_; }
    void setDirectionalLayoutMargins(DirectionalEdgeInsets margins) { directionalLayoutMargins_ = margins; }
    bool insetsLayoutMarginsFromSafeArea() const { return insetsLayoutMarginsFromSafeArea_; }
    void setInsetsLayoutMarginsFromSafeArea(bool insets) { insetsLayoutMarginsFromSafeArea_ = insets; }
    bool preservesSuperviewLayoutMargins() const { return preservesSuperviewLayoutMargins_; }
    void setPreservesSuperviewLayoutMargins(bool preserves) { preservesSuperviewLayoutMargins_ = preserves; }
    // Guides the view owns, for constraints between its subviews (data only).
    void addLayoutGuide(const std::shared_ptr<UXLayoutGuide>& guide);
    const std::vector<std::shared_ptr<UXLayoutGuide>>& layoutGuides() const { return layoutGuides_; }
    // How strongly the view keeps its content size, per axis (0 horizontal, 1 vertical); data only.
    float contentCompressionResistancePriorityForAxis(int axis) const { return compressionResistance_[axis ? 1 : 0]; }
    void setContentCompressionResistancePriorityForAxis(float priority, int axis)
    {
        compressionResistance_[axis ? 1 : 0] = priority;
    }
    // How strongly the view keeps from growing past its content size, per axis; data only.
    float contentHuggingPriorityForAxis(int axis) const { return hugging_[axis ? 1 : 0]; }
    void setContentHuggingPriorityForAxis(float priority, int axis) { hugging_[axis ? 1 : 0] = priority; }
    // The name tests and assistive tools find the view by.
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
    // The colour darkened by a third while darker system colours are on, else the colour itself.
    UXColorRef accessibilityHigherContrastTintColorForColor(const UXColorRef& color) const;
    // The view's layer, made on first use (UXLayer.h).
    const std::shared_ptr<UXLayer>& layer();
    // The active constraints that name this view or one of its guides.
    const std::vector<UXLayoutConstraintRef>& constraints() const { return constraints_; }
    void _addConstraint(const UXLayoutConstraintRef& constraint);
    void _removeConstraint(const UXLayoutConstraint* constraint);

    // Recognisers watch the view's touches through its touch observers.
    void addGestureRecognizer(const std::shared_ptr<UXGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UXGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UXGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // Hit testing, in this view's coordinates. Hidden, transparent (alpha
    // below 0.01) and non-interactive views, and points outside
    // pointInsideWithEvent, are skipped; subviews are tried front to back.
    virtual std::shared_ptr<UXView> hitTestWithEvent(GRPoint point, const UXEvent* event);
    // The bounds, left and top edges included, right and bottom excluded.
    virtual bool pointInsideWithEvent(GRPoint point, const UXEvent* event) const;

    // Observers see the touches of this view and its subviews before the view does.
    void addTouchObserver(const std::shared_ptr<UXTouchObserver>& observer);
    void removeTouchObserver(const UXTouchObserver* observer);
    const std::vector<std::shared_ptr<UXTouchObserver>>& touchObservers() const { return touchObservers_; }
    // Off: the touches of this view and its subviews stay from the
    // observers (and recognisers) of its ancestors.
    UXSemanticContentAttribute semanticContentAttribute() const { return semanticContentAttribute_; }
    void setSemanticContentAttribute(UXSemanticContentAttribute attribute) { semanticContentAttribute_ = attribute; }
    bool deliversTouchesForGesturesToSuperview() const { return deliversTouchesToSuperview_; }
    void setDeliversTouchesForGesturesToSuperview(bool delivers) { deliversTouchesToSuperview_ = delivers; }

    // The view controller whose root view this is, then the superview.
    std::shared_ptr<UXResponder> nextResponder() const override;
    std::shared_ptr<UXWindow> _responderWindow() const override { return window(); }
    std::shared_ptr<UXViewController> _viewDelegate() const { return viewDelegate_.lock(); }
    void _setViewDelegate(const std::shared_ptr<UXViewController>& controller) { viewDelegate_ = controller; }

    // The tree. Views are owned by their superview.
    std::shared_ptr<UXView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<UXView>>& subviews() const { return subviews_; }
    std::shared_ptr<UXWindow> window() const;
    void addSubview(const std::shared_ptr<UXView>& view);
    void insertSubviewAtIndex(const std::shared_ptr<UXView>& view, size_t index);
    // A sibling that is not a subview: the view goes on top.
    void insertSubviewBelowSubview(const std::shared_ptr<UXView>& view, const std::shared_ptr<UXView>& sibling);
    void insertSubviewAboveSubview(const std::shared_ptr<UXView>& view, const std::shared_ptr<UXView>& sibling);
    void bringSubviewToFront(const std::shared_ptr<UXView>& view);
    void removeFromSuperview();
    bool isDescendantOfView(const UXView& view) const;
    std::shared_ptr<UXView> viewWithTag(int64_t tag);

    // Traits: those of the controller whose view holds this one, else of its window (a view held
    // outside the tree, a table's row, goes up through what holds it); outside a window the main
    // screen's size and the application's text size.
    UXTraitCollection traitCollection() const;
    // Told, in a window, when the traits changed (a text-size change, a rotation): after the
    // controller that holds the view heard its own, and before the views below it (see
    // `_tellTraitChangeDownTree`). Views made later are configured with the traits as they are.
    virtual void traitCollectionDidChange(const UXTraitCollection& previous) { (void)previous; }
    // Tells this view, then every view it shows: its subviews and what it holds outside its tree
    // (`_forEachDetachedSubviewForAppearance`); a view that is a controller's own is left to that
    // controller, which hears the change first and then tells its view's tree.
    void _tellTraitChangeDownTree(const UXTraitCollection& previous);

    virtual void willMoveToWindow(const std::shared_ptr<UXWindow>& window) { (void)window; }
    virtual void didMoveToWindow() {}
    virtual void didMoveToSuperview() {}
    // Sent to the superview just before `subview` leaves it, however it leaves.
    virtual void willRemoveSubview(const std::shared_ptr<UXView>& subview) { (void)subview; }

    // Coordinates between views of one tree (transforms other than translation ignored).
    GRPoint convertPointToView(GRPoint point, const UXView* view) const;
    GRRect convertRectToView(GRRect rect, const UXView* view) const;

    // The constraints pass: a view that asked for it gets updateConstraints
    // (its subviews first) at the start of the next layoutIfNeeded that reaches it.
    void setNeedsUpdateConstraints();
    bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
    void updateConstraintsIfNeeded();
    virtual void updateConstraints() {}

    // The view's content size changed (a label's text or font): the layout that placed it runs again
    // (its superview's, for a view the constraint resolver places), as the platform's invalidation does.
    void _invalidateContentSize();
    // Told at the start of every layoutIfNeeded that reaches the view, its superviews laid out
    // already: a scroll view brings its visible area in line with its safe area there.
    virtual void _safeAreaMayHaveChanged() {}
    // Layout runs when asked: layoutIfNeeded, or the test driver.
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual GRSize sizeThatFits(GRSize size) const { (void)size; return bounds_.size; }
    void sizeToFit();
    // What the constraint resolver asks of a view: the size its content
    // needs (none when its size comes only from outside), and its first and
    // last baselines below its top at a height (a view without text: its bottom).
    virtual std::optional<GRSize> _layoutContentSize() const { return std::nullopt; }
    // The content's height once the view's width is known, where it depends on it (wrapped text).
    virtual std::optional<double> _layoutContentHeightAtWidth(double width) const { (void)width; return std::nullopt; }
    struct Baselines {
        double first = 0, last = 0;
    };
    virtual Baselines _baselinesBelowTopAtHeight(double height) const { return {height, height}; }

    // Drawing. setNeedsDisplay marks the view; displayIfNeeded draws it into
    // a fresh image, kept as `contents()`.
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    void displayIfNeeded();
    // Draws into the current graphics context.
    virtual void drawRect(GRRect rect) { (void)rect; }
    UXImageRef contents() const { return contents_; }

    // Pictures of the window (UXPNGWriter.h) draw every view in its own
    // coordinates, (0, 0) its top-left corner: its background, its drawRect
    // record, then its kind's look, its subviews and what the kind draws over
    // them. A plain view's kind draws nothing.
    virtual void _drawAppearanceInContext(UXGraphicsContext& context) { (void)context; }
    virtual void _drawOverSubviewsInContext(UXGraphicsContext& context) { (void)context; }
    // A subview the kind draws in its own look (a button's title), left out of the picture's tree.
    virtual bool _drawsSubviewItself(const UXView& subview) const { (void)subview; return false; }
    // Views the kind shows outside its tree (a table's rows), each with the point of this view's
    // coordinates that the shown view's frame is measured from.
    using DetachedSubviewVisitor = std::function<void(UXView& view, GRPoint origin)>;
    virtual void _forEachDetachedSubviewForPicture(const DetachedSubviewVisitor& visit) { (void)visit; }
    // The views the kind holds outside its tree now (made rows, a row's accessory), which appearance
    // values and trait changes reach as they reach subviews; nothing is made for it.
    virtual void _forEachDetachedSubviewForAppearance(const std::function<void(UXView&)>& visit) { (void)visit; }
    // What holds the view for appearance values and the tint it inherits: its superview, else the view
    // that shows it outside its tree (a row's table, a table's header view's table, a row's accessory's row).
    virtual std::shared_ptr<UXView> _appearanceContainer() const
    {
        if (auto up = superview()) return up;
        return holder_.lock();
    }
    // The view that shows this one outside its tree (held weakly); see `_appearanceContainer`.
    void _setHolder(const std::shared_ptr<UXView>& holder) { holder_ = holder; }
    // The title a section header or footer view stands for (the table's title of its section, or the
    // view's own text), which its picture should show; the tree gives it and the layout check reads it.
    virtual std::optional<std::string> _pictureTitle() const { return pictureTitle_; }
    // Whether the kind draws content of its own that a person reads (a rings view), which the picture's
    // tree marks kind=drawing so that the layout check asks for room to show it.
    virtual bool _drawsContentForPicture() const { return false; }
    void _setPictureTitle(std::optional<std::string> title) { pictureTitle_ = std::move(title); }
    // The layer when one was made (pictures read it without making one).
    const std::shared_ptr<UXLayer>& _layerIfMade() const { return layer_; }

    // A still copy of the view's look now: the view and its visible subviews
    // drawn into an image. nullptr when the view has no area.
    std::shared_ptr<UXView> snapshotViewAfterScreenUpdates(bool afterUpdates);
    // Draws the view and its visible subviews into the current context, in this view's bounds.
    void drawHierarchyInCurrentContext();

    static void animateWithDurationDelayOptions(double duration, double delay, UXViewAnimationOptions options,
                                                Animations animations, Completion completion = {});
    static void animateWithDuration(double duration, Animations animations, Completion completion = {});
    // Timed like the others; the spring's damping ratio and initial velocity are recorded.
    static void animateWithDurationDelayUsingSpringWithDampingInitialSpringVelocityOptions(
        double duration, double delay, double dampingRatio, double velocity, UXViewAnimationOptions options,
        Animations animations, Completion completion = {});
    // Key frames: each addKeyframe… inside the block is recorded with its
    // start and duration relative to the whole animation (0…1).
    static void animateKeyframesWithDurationDelayOptions(double duration, double delay, UXViewAnimationOptions options,
                                                         Animations animations, Completion completion = {});
    static void addKeyframeWithRelativeStartTimeRelativeDuration(double relativeStartTime, double relativeDuration,
                                                                 const Animations& animations);
    static void performWithoutAnimation(const std::function<void()>& changes);
    static bool areAnimationsEnabled();
    // The global switch: off, every animation applies at once (as inside performWithoutAnimation).
    static void setAnimationsEnabled(bool enabled);
    // Interrupts every running animation of this view (not of its subviews).
    void removeAllAnimations();
    bool hasRunningAnimations() const;

protected:
    UXView() = default;
    // Initialiser body that subclass factories chain to.
    void _initWithFrame(GRRect frame);

private:
    void insertSubview(const std::shared_ptr<UXView>& view, size_t index);
    UXLayoutAnchor anchor(UXLayoutAttribute attribute);
    void moveToWindow(const std::shared_ptr<UXWindow>& from, const std::shared_ptr<UXWindow>& to);

    GRRect bounds_;
    GRPoint center_;
    GRAffineTransform transform_;
    bool hidden_ = false;
    double alpha_ = 1;
    bool opaque_ = true;
    UXColorRef backgroundColor_;
    UXColorRef tintColor_;
    uint32_t directAppearanceKeys_ = 0;
    bool userInteractionEnabled_ = true;
    bool clipsToBounds_ = false;
    UXViewContentMode contentMode_ = UXViewContentMode::ScaleToFill;
    int64_t tag_ = 0;
    bool multipleTouchEnabled_ = false;
    bool deliversTouchesToSuperview_ = true;
    UXSemanticContentAttribute semanticContentAttribute_ = UXSemanticContentAttribute::Unspecified;
    bool translatesAutoresizingMask_ = true;
    UXViewAutoresizing autoresizingMask_ = UXViewAutoresizing::None;
    int64_t interfaceStyleIntent_ = 0;
    double cornerRadius_ = 0;
    DirectionalEdgeInsets directionalLayoutMargins_;
    bool insetsLayoutMarginsFromSafeArea_ = true;
    bool preservesSuperviewLayoutMargins_ = false;
    bool continuousCorners_ = false;
    std::shared_ptr<UXLayoutGuide> safeAreaGuide_;
    std::shared_ptr<UXLayoutGuide> marginsGuide_;
    std::vector<std::shared_ptr<UXLayoutGuide>> layoutGuides_;
    float compressionResistance_[2] = {750, 750};
    float hugging_[2] = {250, 250};
    std::string accessibilityIdentifier_;
    std::shared_ptr<UXLayer> layer_;
    std::vector<UXLayoutConstraintRef> constraints_;
    std::vector<std::shared_ptr<UXGestureRecognizer>> gestureRecognizers_;
    std::vector<std::shared_ptr<UXTouchObserver>> touchObservers_;
    std::weak_ptr<UXViewController> viewDelegate_;
    std::weak_ptr<UXView> superview_;
    std::weak_ptr<UXView> holder_;
    std::optional<std::string> pictureTitle_;
    std::vector<std::shared_ptr<UXView>> subviews_;
    bool needsLayout_ = true;
    bool needsUpdateConstraints_ = false;
    bool needsDisplay_ = true;
    UXImageRef contents_;
};

// Shows a still image; the snapshot of a view is one.
class UXImageView : public UXView {
    KQ_CLASS(UXImageView, UXView)

public:
    static std::shared_ptr<UXImageView> initWithImage(UXImageRef image);
    UXImageRef image() const { return image_; }
    void setImage(UXImageRef image);
    // Whether the image grows with the accessibility text sizes; data only.
    bool adjustsImageSizeForAccessibilityContentSizeCategory() const { return adjustsForAccessibility_; }
    void setAdjustsImageSizeForAccessibilityContentSizeCategory(bool adjusts) { adjustsForAccessibility_ = adjusts; }
    GRSize sizeThatFits(GRSize size) const override;
    void drawRect(GRRect rect) override;

protected:
    UXImageView() = default;

private:
    UXImageRef image_;
    bool adjustsForAccessibility_ = false;
};

class UXSnapshotView : public UXImageView {
    KQ_CLASS(UXSnapshotView, UXImageView)

public:
    // The view the picture was taken of, for tests; held weakly.
    std::shared_ptr<UXView> snapshottedView() const { return source_.lock(); }

protected:
    UXSnapshotView() = default;

private:
    friend class UXView;
    std::weak_ptr<UXView> source_;
};

class UXWindow : public UXView {
    KQ_CLASS(UXWindow, UXView)

public:
    static std::shared_ptr<UXWindow> initWithFrame(GRRect frame);
    // A window filling the main screen.
    static std::shared_ptr<UXWindow> init();

    void makeKeyAndVisible();
    // The interface style the window asks for (0 unspecified, 1 light, 2 dark), kept as data.
    int64_t _accessibilityInterfaceStyleIntent() const { return interfaceStyleIntent_; }
    void _accessibilitySetInterfaceStyleIntent(int64_t intent) { interfaceStyleIntent_ = intent; }
    bool isKeyWindow() const;

    // Its view fills the window and follows its size.
    std::shared_ptr<UXViewController> rootViewController() const { return rootViewController_; }
    void setRootViewController(const std::shared_ptr<UXViewController>& controller);

    std::shared_ptr<UXResponder> firstResponder() const { return firstResponder_.lock(); }
    void _setFirstResponder(const std::shared_ptr<UXResponder>& responder) { firstResponder_ = responder; }

    // Delivers each touch to the view it went down on, after that view's and
    // its ancestors' touch observers (outermost first).
    virtual void sendEvent(const UXEvent& event);

    void layoutSubviews() override;

    // Screens taller than 736 points in portrait keep their corners and the
    // home indicator clear: 44 top and 34 bottom in portrait, 44 each side
    // and 21 bottom sideways. Other screens inset only the status bar.
    UXEdgeInsets safeAreaInsets() const override;
    // The class-level answer to whether the window's contents are secure; false here.
    virtual bool _isSecure() const { return false; }
    // The screen the window shows on; the main screen unless given another.
    std::shared_ptr<class UXScreen> screen() const;
    void setScreen(std::shared_ptr<class UXScreen> screen) { screen_ = std::move(screen); }

    // From the window's size (during a rotation the new size, from the start of the animation) and
    // the application's text size.
    UXTraitCollection traitCollection() const;
    // Tells the window and its tree (`_tellTraitChangeDownTree`) when its traits differ from those
    // it last told, then the root controller's controllers whose views are not in it.
    void _traitCollectionMayHaveChanged();

protected:
    UXWindow() = default;

private:
    std::shared_ptr<UXViewController> rootViewController_;
    int64_t interfaceStyleIntent_ = 0;
    std::weak_ptr<UXResponder> firstResponder_;
    // Made key and visible once: root controllers appear from then on.
    bool shown_ = false;
    std::shared_ptr<class UXScreen> screen_;
    std::optional<UXTraitCollection> lastTraits_;
};
