#pragma once

// A vertical stack for the health-records cells: arranged views pinned edge
// to edge, each after a custom spacing, by their tops or baselines; hidden
// views keep their place and spacing but take no space. Main thread.

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXView.h"

class QVHISpecContainerView : public UXView {
    KQ_CLASS(QVHISpecContainerView, UXView)

public:
    static std::shared_ptr<QVHISpecContainerView> init();
    // The frame is ignored.
    static std::shared_ptr<QVHISpecContainerView> initWithFrame(GRRect frame);
    static std::shared_ptr<QVHISpecContainerView> initWithArrangedSubviews(const std::vector<std::shared_ptr<UXView>>& views);
    static bool requiresConstraintBasedLayout() { return true; }

    // Ignored for a view already arranged.
    void addArrangedSubview(const std::shared_ptr<UXView>& view);
    // The view leaves the list first; an index outside 0…count raises
    // KQInternalInconsistencyException "stackIndex out of bounds".
    void insertArrangedSubviewAtIndex(const std::shared_ptr<UXView>& view, int64_t index);
    // Only a view of this container.
    void removeArrangedSubview(const std::shared_ptr<UXView>& view);
    void willRemoveSubview(const std::shared_ptr<UXView>& subview) override;

    // Only for an arranged view; the gap before it.
    void setCustomSpacingBeforeView(double spacing, const std::shared_ptr<UXView>& view);
    double customSpacingBeforeView(const std::shared_ptr<UXView>& view) const;
    std::vector<std::shared_ptr<UXView>> arrangedSubviews() const { return arrangedSubviews_; }
    bool isBaselineRelativeArrangement() const { return baselineRelativeArrangement_; }
    // Takes effect at the next constraint update.
    void setBaselineRelativeArrangement(bool baseline) { baselineRelativeArrangement_ = baseline; }

    void updateConstraints() override;
    const std::vector<UXLayoutConstraintRef>& _subviewConstraints() const { return subviewConstraints_; }
    void _setSubviewConstraints(const std::vector<UXLayoutConstraintRef>& constraints) { subviewConstraints_ = constraints; }

protected:
    QVHISpecContainerView() = default;

private:
    bool _isArranged(const UXView* view) const;

    bool baselineRelativeArrangement_ = false;
    std::vector<std::shared_ptr<UXView>> arrangedSubviews_;
    // Weak keys: a view that is gone takes its spacing with it.
    std::map<const UXView*, std::pair<std::weak_ptr<UXView>, double>> subviewsToBeforeSpaces_;
    std::vector<UXLayoutConstraintRef> subviewConstraints_;
};
