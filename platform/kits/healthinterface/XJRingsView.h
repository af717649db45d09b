#pragma once

// The health interface's activity rings as configuration records: ring
// groups (one controller per set of concentric rings, with the icons drawn
// at the rings' ends) and the view that holds them. Renderers read these
// records; nothing here draws.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXView.h"

// The percentage of a ring that shows no ring at all (not even the empty track).
inline constexpr double XJRingPercentageValueNoRing = -1;

// Animatable properties of a ring group.
enum class XJRingGroupProperty : int64_t { Center = 0, Scale = 1, Opacity = 2 };
enum class XJTimingCurve : int64_t { Default = 0, EaseInEaseOut = 1, Linear = 2 };

// An animation of one group property: the value is set at once, the completion
// runs on the main queue once the duration has passed (finished true).
class XJPropertyAnimation : public KQObject {
    KQ_CLASS(XJPropertyAnimation, KQObject)

public:
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    XJTimingCurve timingCurve() const { return curve_; }
    void setTimingCurve(XJTimingCurve curve) { curve_ = curve; }
    const std::function<void(bool)>& completion() const { return completion_; }
    void setCompletion(std::function<void(bool)> completion) { completion_ = std::move(completion); }

protected:
    XJPropertyAnimation() = default;

private:
    double duration_ = 0;
    XJTimingCurve curve_ = XJTimingCurve::Default;
    std::function<void(bool)> completion_;
};

class XJGRPointPropertyAnimation : public XJPropertyAnimation {
    KQ_CLASS(XJGRPointPropertyAnimation, XJPropertyAnimation)

public:
    static std::shared_ptr<XJGRPointPropertyAnimation> init() {
        return std::shared_ptr<XJGRPointPropertyAnimation>(new XJGRPointPropertyAnimation());
    }
    GRPoint toValue() const { return to_; }
    void setToValue(GRPoint to) { to_ = to; }

protected:
    XJGRPointPropertyAnimation() = default;

private:
    GRPoint to_;
};

class XJFloatPropertyAnimation : public XJPropertyAnimation {
    KQ_CLASS(XJFloatPropertyAnimation, XJPropertyAnimation)

public:
    static std::shared_ptr<XJFloatPropertyAnimation> init() {
        return std::shared_ptr<XJFloatPropertyAnimation>(new XJFloatPropertyAnimation());
    }
    double toValue() const { return to_; }
    void setToValue(double to) { to_ = to; }

protected:
    XJFloatPropertyAnimation() = default;

private:
    double to_ = 0;
};

class XJRingGroupController : public KQObject {
    KQ_CLASS(XJRingGroupController, KQObject)

public:
    static std::shared_ptr<XJRingGroupController> initWithNumberOfRings(int64_t rings);
    int64_t numberOfRings() const { return rings_; }
    GRSize ringIconSize() const { return iconSize_; }
    void setRingIconSize(GRSize size) { iconSize_ = size; }
    // Where the icon of one ring lies in the sprite, in the sprite's unit square.
    struct IconFrames {
        GRPoint origin;
        GRSize frameSize;
        int64_t frameCount = 0, columns = 0;
    };
    // An index outside the rings is ignored.
    void setIconFirstFrameOriginFrameSizeFrameCountColumnsOfRingAtIndex(GRPoint origin, GRSize frameSize, int64_t frameCount,
                                                                       int64_t columns, int64_t index);
    const std::vector<IconFrames>& iconFrames() const { return frames_; }

    double groupDiameter() const { return diameter_; }
    void setGroupDiameter(double diameter) { diameter_ = diameter; }
    double thickness() const { return thickness_; }
    void setThickness(double thickness) { thickness_ = thickness; }
    // Per ring; an index outside the rings is ignored and reads as the no-ring value.
    struct Ring {
        double percentage = XJRingPercentageValueNoRing;
        bool lastSetAnimated = false;
        UXColorRef topColor, bottomColor;
    };
    void setPercentageOfRingAtIndexAnimated(double percentage, int64_t index, bool animated);
    double percentageOfRingAtIndex(int64_t index) const;
    void setTopColorBottomColorOfRingAtIndex(UXColorRef top, UXColorRef bottom, int64_t index);
    const std::vector<Ring>& rings() const { return ringStates_; }

    // Placement inside a rings view: the centre from the view's centre, the
    // backing origin and additional spacing kept for the owner, and a scale.
    GRPoint center() const { return center_; }
    void setCenter(GRPoint center) { center_ = center; }
    double backingOrigin() const { return backingOrigin_; }
    void setBackingOrigin(double origin) { backingOrigin_ = origin; }
    double additionalSpacing() const { return additionalSpacing_; }
    void setAdditionalSpacing(double spacing) { additionalSpacing_ = spacing; }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    double interspacing() const { return interspacing_; }
    void setInterspacing(double spacing) { interspacing_ = spacing; }
    // 1 for an index outside the rings.
    double opacityOfRingAtIndex(int64_t index) const;
    void setOpacityOfRingAtIndex(double opacity, int64_t index);
    // Centre takes a point animation, scale a float one; opacity goes through the ring form.
    void addAnimationForPropertyType(const std::shared_ptr<XJPropertyAnimation>& animation, XJRingGroupProperty property);
    void addOpacityAnimationForRingAtIndex(const std::shared_ptr<XJFloatPropertyAnimation>& animation, int64_t index);
    // Every animation added, oldest first, with what it animated (ring index or -1).
    struct AddedAnimation {
        std::shared_ptr<XJPropertyAnimation> animation;
        XJRingGroupProperty property;
        int64_t ring = -1;
    };
    const std::vector<AddedAnimation>& addedAnimations() const { return added_; }
    void clearAddedAnimations() { added_.clear(); }

protected:
    XJRingGroupController() = default;

private:
    void scheduleCompletion(const std::shared_ptr<XJPropertyAnimation>& animation);
    GRPoint center_;
    double backingOrigin_ = 0, additionalSpacing_ = 0, scale_ = 1, interspacing_ = 0;
    std::vector<double> opacities_;
    std::vector<AddedAnimation> added_;
    double diameter_ = 0, thickness_ = 0;
    std::vector<Ring> ringStates_;
    int64_t rings_ = 0;
    GRSize iconSize_;
    std::vector<IconFrames> frames_;
};
using XJRingGroupControllerRef = std::shared_ptr<XJRingGroupController>;

// A view: it lays out like any other, and a redraw is asked with setNeedsDisplay.
class XJRingsView : public UXView {
    KQ_CLASS(XJRingsView, UXView)

public:
    static std::shared_ptr<XJRingsView> initWithRingGroupsNumberOfRingsPerGroup(std::vector<XJRingGroupControllerRef> groups,
                                                                                int64_t ringsPerGroup);
    // One group of three rings (move, exercise, stand) as the phone shows them.
    static std::shared_ptr<XJRingsView> ringsViewConfiguredForThreeRingsOnCompanion();
    const std::vector<XJRingGroupControllerRef>& ringGroups() const { return groups_; }
    int64_t numberOfRingsPerGroup() const { return ringsPerGroup_; }
    bool isPaused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    const UXImageRef& iconSpriteImage() const { return sprite_; }
    void setIconSpriteImage(UXImageRef sprite) { sprite_ = std::move(sprite); }
    int64_t iconTextureColumns() const { return columns_; }
    void setIconTextureColumns(int64_t columns) { columns_ = columns; }
    int64_t iconTextureRows() const { return rows_; }
    void setIconTextureRows(int64_t rows) { rows_ = rows; }
    // The move, exercise and stand rings of the first group (rings 0, 1 and 2).
    void setActiveEnergyPercentageAnimated(double percentage, bool animated);
    void setBriskPercentageAnimated(double percentage, bool animated);
    void setMovingHoursPercentageAnimated(double percentage, bool animated);
    // Row layout of the groups and whether drawing follows the animation layer.
    int64_t groupsPerRow() const { return groupsPerRow_; }
    void setGroupsPerRow(int64_t groups) { groupsPerRow_ = groups; }
    double ringSpacing() const { return ringSpacing_; }
    void setRingSpacing(double spacing) { ringSpacing_ = spacing; }
    bool synchronizesWithAnimationLayer() const { return synchronizes_; }
    void setSynchronizesWithAnimationLayer(bool on) { synchronizes_ = on; }
    // Marks the view like the base and counts the redraws asked.
    void setNeedsDisplay();
    // Each group about the view's centre moved by its centre: ring i (outermost
    // first) a dim whole track in its bottom colour under an arc from the top,
    // clockwise, for its share (at most one lap) in its top colour, round-capped;
    // a ring without a value draws its track only.
    void drawRect(GRRect rect) override;
    // Its rings are content a person reads: a picture's check asks for room to show them.
    bool _drawsContentForPicture() const override { return true; }
    int64_t displayRequests() const { return displayRequests_; }

protected:
    XJRingsView() = default;

private:
    std::vector<XJRingGroupControllerRef> groups_;
    int64_t ringsPerGroup_ = 0;
    bool paused_ = false;
    UXImageRef sprite_;
    int64_t columns_ = 0, rows_ = 0;
    int64_t groupsPerRow_ = 1;
    double ringSpacing_ = 0;
    bool synchronizes_ = false;
    int64_t displayRequests_ = 0;
};
using XJRingsViewRef = std::shared_ptr<XJRingsView>;
