#pragma once

// Layout constraints: anchors of views and layout guides, relation,
// multiplier, constant, priority and the active flag.
//
// One resolver applies them at layout: when a view lays out, the frames of
// its subviews that do not translate their autoresizing mask are worked out
// from the active constraints between them, the view, the views above it
// (laid out already) and its safe-area guide: relations of edges, centres,
// baselines and sizes (to a constant or another size) with multiplier 1 (a
// size, or a bound on one, may be a multiple of another, and an edge or a
// centre a multiple of another on its axis, in the view's coordinates: a
// centre at a fraction of its width). Values flow until nothing
// changes; any two of start, end, centre and size on an axis give the rest,
// a baseline and the height the top (UXView::_baselinesBelowTopAtHeight).
// Equalities and content sizes go by priority, highest first, each filling
// only what stronger ones left unknown (the first value found wins); a
// view's content size (UXView::_layoutContentSize, a slider's height, an
// indicator's side, a still text view's text; else the height its own
// constrained subviews need) counts at its compression resistance. An
// inequality bounds a value: what an equality or a content size gives stays
// within the bounds at least as strong as it (a bound that leaves no value
// yields to stronger ones). Then a slot still open takes its bound: the least
// an at-least bound allows, else the most an at-most one allows, slots whose
// bounds are all known first. An axis left unknown keeps its frame; ties of a
// subview to views inside it are its own layout's. Multiplied baselines stay
// data. The rule in full: docs/platform-ui.md.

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
    // In the owning view's coordinates; a plain guide's is where its owning view's layout last placed it.
    GRRect layoutFrame() const;
    void _setLayoutFrame(GRRect frame) { frame_ = frame; }
    // The owning view's layout margins guide: its bounds inset by its directional layout margins.
    bool _isMarginsGuide() const { return kind_ == Kind::Margins; }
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

    // A scroll view's frame guide stands for the scroll view's own edges; its content guide for its
    // content's, which start at the content's (0, 0) and whose size the layout gives the content.
    bool _isScrollFrameGuide() const { return kind_ == Kind::ScrollFrame; }
    bool _isScrollContentGuide() const { return kind_ == Kind::ScrollContent; }
    static std::shared_ptr<UXLayoutGuide> _initScrollGuide(const std::shared_ptr<UXView>& scrollView, bool content);

protected:
    UXLayoutGuide() = default;

private:
    enum class Kind { SafeArea, Margins, Plain, ScrollFrame, ScrollContent };
    UXLayoutAnchor anchor(UXLayoutAttribute attribute) const;
    friend class UXView;
    std::weak_ptr<UXView> owningView_;
    Kind kind_ = Kind::SafeArea;
    GRRect frame_;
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
    // The user's text size (a UXContentSizeCategory… name). Windows, views and controllers carry the
    // application's; a collection made from a size alone has none (empty).
    std::string preferredContentSizeCategory{};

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
