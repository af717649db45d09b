#pragma once

// Layout constraints, kept as data: anchors of views and layout guides,
// relation, multiplier, constant, priority and the active flag.
//
// One resolver applies a small subset at layout: when a view lays out, the
// frames of its subviews that do not translate their autoresizing mask are
// worked out from the active constraints between them, the view itself, the
// views above it (laid out already) and its safe-area guide that are equalities with multiplier 1 of edges
// (left/leading, right/trailing, top, bottom), baselines (first, last) and
// sizes (width, height; to a constant or to another size). Values flow until
// nothing changes: an edge known from the parent or a resolved sibling fixes
// the other side of an equality, and any two of start, end and size on an
// axis give the third. A baseline lies below the top by the view's own
// offset at its height (UXView::_baselinesBelowTopAtHeight: a label's lines
// are centred, the first baseline one ascender below them; a view without
// text has its baselines at its bottom), so a baseline and the height give
// the top. Required (1000) equalities go first; each lower priority then
// fills only what the higher ones left unknown. Then a view with content (a
// label, UXView::_layoutContentSize) takes that size on each axis still
// without one, one view at a time in the subviews' order, and the values flow
// again. The first value found wins. A size an equality or the content gives
// is kept within the required at-most / at-least bounds of that size (a
// constant, or a multiple of another known size). An axis left unknown keeps
// the frame it had. Every other constraint stays data.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"

class UXView;
class UXLayoutConstraint;
using UXLayoutConstraintRef = std::shared_ptr<UXLayoutConstraint>;

enum class UXLayoutAttribute : int64_t {
    NotAnAttribute = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
    CenterY = 10,
    LastBaseline = 11,
    FirstBaseline = 12,
};

enum class UXLayoutRelation : int64_t { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

inline constexpr float UXLayoutPriorityRequired = 1000;

struct UXEdgeInsets {
    GRFloat top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const UXEdgeInsets&, const UXEdgeInsets&) = default;
};

// One attribute of a view or a guide (held weakly).
class UXLayoutAnchor {
public:
    UXLayoutAnchor(std::weak_ptr<KQObject> item, UXLayoutAttribute attribute)
        : item_(std::move(item)), attribute_(attribute) {}

    std::shared_ptr<KQObject> item() const { return item_.lock(); }
    UXLayoutAttribute attribute() const { return attribute_; }

    UXLayoutConstraintRef constraintEqualToAnchor(const UXLayoutAnchor& other, GRFloat constant = 0) const;
    UXLayoutConstraintRef constraintGreaterThanOrEqualToAnchor(const UXLayoutAnchor& other, GRFloat constant = 0) const;
    UXLayoutConstraintRef constraintLessThanOrEqualToAnchor(const UXLayoutAnchor& other, GRFloat constant = 0) const;
    // Size anchors only.
    UXLayoutConstraintRef constraintEqualToConstant(GRFloat constant) const;
    UXLayoutConstraintRef constraintGreaterThanOrEqualToConstant(GRFloat constant) const;
    UXLayoutConstraintRef constraintEqualToAnchorMultiplier(const UXLayoutAnchor& other, GRFloat multiplier) const;
    // Vertical anchors: this one the system spacing (8 points) times `multiplier` below `other`.
    static constexpr GRFloat kSystemSpacing = 8;
    UXLayoutConstraintRef constraintEqualToSystemSpacingBelowAnchorMultiplier(const UXLayoutAnchor& other,
                                                                             GRFloat multiplier) const;

private:
    std::weak_ptr<KQObject> item_;
    UXLayoutAttribute attribute_;
};

// A rectangle of a view that constraints can refer to; the safe-area guide
// is the view's bounds less its safe-area insets.
class UXLayoutGuide : public KQObject {
    KQ_CLASS(UXLayoutGuide, KQObject)

public:
    // A plain guide for UXView::addLayoutGuide: its frame stays zero (constraints to it are data).
    static std::shared_ptr<UXLayoutGuide> init();
    std::shared_ptr<UXView> owningView() const { return owningView_.lock(); }
    // In the owning view's coordinates.
    GRRect layoutFrame() const;
    UXLayoutAnchor leadingAnchor() const { return anchor(UXLayoutAttribute::Leading); }
    UXLayoutAnchor trailingAnchor() const { return anchor(UXLayoutAttribute::Trailing); }
    UXLayoutAnchor leftAnchor() const { return anchor(UXLayoutAttribute::Left); }
    UXLayoutAnchor rightAnchor() const { return anchor(UXLayoutAttribute::Right); }
    UXLayoutAnchor topAnchor() const { return anchor(UXLayoutAttribute::Top); }
    UXLayoutAnchor bottomAnchor() const { return anchor(UXLayoutAttribute::Bottom); }
    UXLayoutAnchor widthAnchor() const { return anchor(UXLayoutAttribute::Width); }
    UXLayoutAnchor heightAnchor() const { return anchor(UXLayoutAttribute::Height); }
    UXLayoutAnchor centerXAnchor() const { return anchor(UXLayoutAttribute::CenterX); }
    UXLayoutAnchor centerYAnchor() const { return anchor(UXLayoutAttribute::CenterY); }

protected:
    UXLayoutGuide() = default;

private:
    enum class Kind { SafeArea, Margins, Plain };
    UXLayoutAnchor anchor(UXLayoutAttribute attribute) const;
    friend class UXView;
    std::weak_ptr<UXView> owningView_;
    Kind kind_ = Kind::SafeArea;
};

// first (relation) second * multiplier + constant; without a second item, first (relation) constant.
class UXLayoutConstraint : public KQObject {
    KQ_CLASS(UXLayoutConstraint, KQObject)

public:
    static UXLayoutConstraintRef constraintWithAnchors(UXLayoutAnchor first, UXLayoutRelation relation,
                                                       std::optional<UXLayoutAnchor> second, GRFloat multiplier,
                                                       GRFloat constant);

    const UXLayoutAnchor& firstAnchor() const { return first_; }
    const std::optional<UXLayoutAnchor>& secondAnchor() const { return second_; }
    UXLayoutRelation relation() const { return relation_; }
    GRFloat multiplier() const { return multiplier_; }
    GRFloat constant() const { return constant_; }
    void setConstant(GRFloat constant);
    float priority() const { return priority_; }
    void setPriority(float priority) { priority_ = priority; }
    // A name for tests and descriptions; data only.
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    // The horizontal ("H:" or none) or vertical ("V:") visual format's
    // constraints, inactive: "[A]-gap-[B]" between named views and "|" for
    // the superview, a gap being nothing (0), "-" alone (8) or a relation
    // ("==", ">=", "<="), a number or metric name and an optional
    // "@priority". A format it cannot read, or a name it does not know,
    // gives no constraints at all.
    static std::vector<UXLayoutConstraintRef> constraintsWithVisualFormat(
        const std::string& format, const std::map<std::string, double>& metrics,
        const std::map<std::string, std::shared_ptr<UXView>>& views);

    bool isActive() const { return active_; }
    // An active constraint is held by every view it names; changing it asks their superviews for layout.
    void setActive(bool active);
    static void activateConstraints(const std::vector<UXLayoutConstraintRef>& constraints);
    static void deactivateConstraints(const std::vector<UXLayoutConstraintRef>& constraints);

    // Whether the resolver applies it.
    bool _isResolvable() const;

protected:
    UXLayoutConstraint(UXLayoutAnchor first, UXLayoutRelation relation, std::optional<UXLayoutAnchor> second,
                       GRFloat multiplier, GRFloat constant)
        : first_(std::move(first)), second_(std::move(second)), relation_(relation), multiplier_(multiplier),
          constant_(constant) {}

private:
    void touchLayout() const;

    UXLayoutAnchor first_;
    std::optional<UXLayoutAnchor> second_;
    UXLayoutRelation relation_;
    GRFloat multiplier_;
    GRFloat constant_;
    float priority_ = UXLayoutPriorityRequired;
    bool active_ = false;
    std::string identifier_;
};

// Size classes, from the shape of a window: a window wider than tall has a
// compact vertical class (a phone held sideways), every other shape a
// regular one; the horizontal class is regular only for a window wider
// than tall and at least 736 points wide (a large phone sideways).
enum class UXUserInterfaceSizeClass : int64_t { Unspecified = 0, Compact = 1, Regular = 2 };

struct UXTraitCollection {
    UXUserInterfaceSizeClass horizontalSizeClass = UXUserInterfaceSizeClass::Unspecified;
    UXUserInterfaceSizeClass verticalSizeClass = UXUserInterfaceSizeClass::Unspecified;
    // Press touch: 0 unknown, 1 unavailable, 2 available; the device's unless set.
    int64_t pressTouchCapability = _devicePressTouchCapability();

    static UXTraitCollection forWindowSize(GRSize size);
    // The device's press-touch capability that every window's traits carry (test face).
    static void _setDevicePressTouchCapability(int64_t capability);
    static int64_t _devicePressTouchCapability();
    friend bool operator==(const UXTraitCollection&, const UXTraitCollection&) = default;
};

namespace kq::detail {
// Sets the frames of `parent`'s constrained subviews (the rule above).
void resolveConstraintsOfSubviews(UXView& parent);
}  // namespace kq::detail
