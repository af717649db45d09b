#pragma once

#include <functional>

// Layers as data: a tree with position, anchor point, bounds, a 4 x 4
// transform, opacity, visibility, colours and a compositing filter. Nothing
// is composited; the headless model keeps what a view's drawing would use.
// Changes are never animated implicitly here (animations end at once), so a
// layer has no presentation copy; transactions record whether actions were
// switched off. Main thread only.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXColor.h"

// Row-major m11 … m44 with row vectors, as the toolkit's: a point p maps to p × M.
struct UXTransform3D {
    std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    static UXTransform3D identity() { return {}; }
    // Turns by `angle` radians about the axis (x, y, z), counter-clockwise looking down the axis.
    static UXTransform3D makeRotation(double angle, double x, double y, double z);
    static UXTransform3D makeTranslation(double tx, double ty, double tz);
    static UXTransform3D makeScale(double sx, double sy, double sz)
    {
        UXTransform3D t;
        t.m[0][0] = sx, t.m[1][1] = sy, t.m[2][2] = sz;
        return t;
    }
    // this, then `other`.
    UXTransform3D concat(const UXTransform3D& other) const;
    UXTransform3D translate(double tx, double ty, double tz) const { return concat(makeTranslation(tx, ty, tz)); }
    // The z rotation, for a transform that turns only about z.
    double zRotation() const;
    bool isIdentity() const { return *this == identity(); }
    friend bool operator==(const UXTransform3D&, const UXTransform3D&) = default;
};

// The compositing filter that multiplies a layer into what lies below.
inline constexpr const char UXCompositingFilterMultiplyBlendMode[] = "multiplyBlendMode";
// Adds the layer's light to what lies below ("plusL"), dodges it by the layer's colour, or overlays it.
inline constexpr const char UXCompositingFilterPlusL[] = "plusL";
inline constexpr const char UXCompositingFilterColorDodgeBlendMode[] = "colorDodgeBlendMode";
inline constexpr const char UXCompositingFilterOverlayBlendMode[] = "overlayBlendMode";
// Keeps the layer only where nothing lies below it and what lies below only where the layer is not, among
// its siblings: a shape over an opaque one cuts it out, so the view beneath shows through.
inline constexpr const char UXCompositingFilterXor[] = "xor";
// How a layer's contents fill its bounds: by aspect, cropping.
inline constexpr const char UXLayerContentsGravityResizeAspectFill[] = "resizeAspectFill";

class UXImage;
using UXImageRef = std::shared_ptr<const UXImage>;

class UXLayer : public KQObject {
    KQ_CLASS(UXLayer, KQObject)

public:
    static std::shared_ptr<UXLayer> layer();

    std::shared_ptr<UXLayer> superlayer() const { return superlayer_.lock(); }
    const std::vector<std::shared_ptr<UXLayer>>& sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<UXLayer>& layer);
    void removeFromSuperlayer();

    GRPoint position() const { return position_; }
    void setPosition(GRPoint position) { position_ = position; }
    // In the unit square; (0.5, 0.5) at first.
    GRPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(GRPoint anchor) { anchorPoint_ = anchor; }
    GRRect bounds() const { return bounds_; }
    void setBounds(GRRect bounds) { bounds_ = bounds; }
    // The untransformed frame: bounds placed so the anchor sits at the position.
    GRRect frame() const;
    void setFrame(GRRect frame);
    const UXTransform3D& transform() const { return transform_; }
    void setTransform(const UXTransform3D& transform) { transform_ = transform; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }
    UXColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UXColorRef color) { backgroundColor_ = std::move(color); }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    // Which corners the radius rounds: 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right (UXRectCorner's bits);
    // a picture draws the others square, for the background, the border and the clip alike.
    uint64_t maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(uint64_t corners) { maskedCorners_ = corners; }
    // The outline along the bounds, inside them.
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    UXColorRef borderColor() const { return borderColor_; }
    void setBorderColor(UXColorRef color) { borderColor_ = std::move(color); }
    // Whether sublayers (and a view's subviews) are cut at the rounded bounds.
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    // The blend with what lies below, by name ("xor"); data only.
    const std::optional<std::string>& compositingFilter() const { return compositingFilter_; }
    void setCompositingFilter(std::optional<std::string> filter) { compositingFilter_ = std::move(filter); }

    // The picture the layer shows, and how it fills the bounds (data only).
    const UXImageRef& contents() const { return contents_; }
    void setContents(UXImageRef image) { contents_ = std::move(image); }
    const std::string& contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(std::string gravity) { contentsGravity_ = std::move(gravity); }
    // Whether the layer's sublayers blend among themselves before the result blends below (data only).
    bool allowsGroupBlending() const { return groupBlending_; }
    void setAllowsGroupBlending(bool allows) { groupBlending_ = allows; }
    // Insertion below a sublayer already there (at the top when it is not one).
    void insertSublayerBelow(const std::shared_ptr<UXLayer>& layer, const std::shared_ptr<UXLayer>& sibling);
    // Whether the layer's alpha is applied to its tree as one picture (data only).
    bool allowsGroupOpacity() const { return groupOpacity_; }
    void setAllowsGroupOpacity(bool allows) { groupOpacity_ = allows; }
    // The layer's own coordinates run bottom up (data only).
    bool isGeometryFlipped() const { return geometryFlipped_; }
    void setGeometryFlipped(bool flipped) { geometryFlipped_ = flipped; }
    // A name a package publishes the layer under (data only).
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // What the layer shows that a picture cannot draw (a video frame): pictures
    // draw a box of its bounds labelled with this; none for a layer that draws.
    virtual std::optional<std::string> _undrawnContentLabel() const { return std::nullopt; }
    // A view's own layer is painted with its view; pictures paint the other layers under it.
    bool _isViewLayer() const { return viewLayer_; }
    void _setViewLayer() { viewLayer_ = true; }

    // Always nullptr: no animation is ever in flight here.
    std::shared_ptr<UXLayer> presentationLayer() const { return nullptr; }

    // A transition added under a key (data only: nothing animates); a later one under the same key replaces it.
    struct Transition {
        std::string type;  // "fade"
        double duration = 0;
        std::string timingFunction;  // "easeInEaseOut"
        friend bool operator==(const Transition&, const Transition&) = default;
    };
    void addTransitionForKey(Transition transition, const std::string& key)
    {
        transitions_[key] = std::move(transition);
        ++addedTransitions_;
    }
    std::optional<Transition> transitionForKey(const std::string& key) const
    {
        auto found = transitions_.find(key);
        return found == transitions_.end() ? std::nullopt : std::optional<Transition>(found->second);
    }
    // A property animation added under a key (data only: its end value is set by the caller).
    struct Animation {
        std::string keyPath;  // "opacity"
        double toValue = 0;
        double duration = 0;
        std::string timingFunction = "default";
        std::string fillMode = "removed";  // "forwards" holds the end value
        bool removedOnCompletion = true;
        friend bool operator==(const Animation&, const Animation&) = default;
    };
    void addAnimationForKey(Animation animation, const std::string& key) { animations_[key] = std::move(animation); }
    std::optional<Animation> animationForKey(const std::string& key) const
    {
        auto found = animations_.find(key);
        return found == animations_.end() ? std::nullopt : std::optional<Animation>(found->second);
    }
    // How many transitions were added, whatever their keys.
    int64_t _addedTransitions() const { return addedTransitions_; }

protected:
    UXLayer() = default;

private:
    std::map<std::string, Transition> transitions_;
    std::map<std::string, Animation> animations_;
    int64_t addedTransitions_ = 0;
    std::weak_ptr<UXLayer> superlayer_;
    std::vector<std::shared_ptr<UXLayer>> sublayers_;
    bool geometryFlipped_ = false;
    bool viewLayer_ = false;
    bool groupOpacity_ = true, groupBlending_ = true;
    UXImageRef contents_;
    std::string contentsGravity_ = "resize";
    std::string name_;
    GRPoint position_;
    GRPoint anchorPoint_{0.5, 0.5};
    GRRect bounds_;
    UXTransform3D transform_;
    bool hidden_ = false;
    double opacity_ = 1;
    UXColorRef backgroundColor_;
    double cornerRadius_ = 0;
    uint64_t maskedCorners_ = 15;
    double borderWidth_ = 0;
    UXColorRef borderColor_;
    bool masksToBounds_ = false;
    std::optional<std::string> compositingFilter_;
};

// A path as data: the segments a shape layer would fill.
class UXShapePath {
public:
    struct Segment {
        enum class Kind { Move, Line, Arc, Close } kind = Kind::Move;
        GRPoint point;                  // Move, Line: the point; Arc: the centre
        double radius = 0;              // Arc
        double startAngle = 0, endAngle = 0;
        bool clockwise = false;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    void moveToPoint(GRPoint point) { segments_.push_back({Segment::Kind::Move, point}); }
    void addLineToPoint(GRPoint point) { segments_.push_back({Segment::Kind::Line, point}); }
    void addArc(GRPoint center, double radius, double startAngle, double endAngle, bool clockwise)
    {
        segments_.push_back({Segment::Kind::Arc, center, radius, startAngle, endAngle, clockwise});
    }
    void closePath() { segments_.push_back({Segment::Kind::Close, {}}); }
    const std::vector<Segment>& segments() const { return segments_; }
    bool isEmpty() const { return segments_.empty(); }
    friend bool operator==(const UXShapePath&, const UXShapePath&) = default;

private:
    std::vector<Segment> segments_;
};

class UXShapeLayer : public UXLayer {
    KQ_CLASS(UXShapeLayer, UXLayer)

public:
    static std::shared_ptr<UXShapeLayer> layer();
    const std::optional<UXShapePath>& path() const { return path_; }
    void setPath(std::optional<UXShapePath> path) { path_ = std::move(path); }
    UXColorRef fillColor() const { return fillColor_; }
    void setFillColor(UXColorRef color) { fillColor_ = std::move(color); }
    UXColorRef strokeColor() const { return strokeColor_; }
    void setStrokeColor(UXColorRef color) { strokeColor_ = std::move(color); }

protected:
    UXShapeLayer() = default;

private:
    std::optional<UXShapePath> path_;
    UXColorRef fillColor_;
    UXColorRef strokeColor_;
};

// Groups layer changes; nesting counts. Nothing animates implicitly anyway:
// the switch is kept so callers and tests can see it.
class UXTransaction {
public:
    static void begin();
    static void commit();
    static bool disableActions();
    static void setDisableActions(bool disable);
    static void setAnimationDuration(double seconds);
    // Run when the innermost open transaction commits (nothing animates, so at once then).
    static void setCompletionBlock(std::function<void()> block);
    // Open transactions, and those committed since the last reset.
    static int depth();
    static int committedCount();
    // The animation duration of each transaction committed since the last reset (0.25 unless set), in order.
    static std::vector<double> _committedAnimationDurations();
};

// A cubic timing curve from (0, 0) to (1, 1).
class UXMediaTimingFunction {
public:
    // Control points (0.42, 0) … (1, 1) ease in; (0, 0) … (0.58, 1) ease out.
    static UXMediaTimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static UXMediaTimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    UXMediaTimingFunction(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    // The curve's y at x, x clamped to 0…1.
    double evaluate(double x) const;

private:
    double x1_, y1_, x2_, y2_;
};
