#pragma once

// The health interface's activity rings as configuration records: ring
// groups (one controller per set of concentric rings, with the icons drawn
// at the rings' ends) and the view that holds them. Renderers read these
// records; nothing here draws.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXView.h"

// The percentage of a ring that shows no ring at all (not even the empty track).
inline constexpr double XJRingPercentageValueNoRing = -1;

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

protected:
    XJRingGroupController() = default;

private:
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

protected:
    XJRingsView() = default;

private:
    std::vector<XJRingGroupControllerRef> groups_;
    int64_t ringsPerGroup_ = 0;
    bool paused_ = false;
    UXImageRef sprite_;
    int64_t columns_ = 0, rows_ = 0;
};
using XJRingsViewRef = std::shared_ptr<XJRingsView>;
