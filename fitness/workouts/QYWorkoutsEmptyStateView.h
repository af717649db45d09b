#pragma once

// What the workouts list shows when there is no workout: the gradient
// icon, a title placed at a fixed share of the screen height and an
// explanation under it. Also the two-colour gradient that fills the icon.

#include <memory>

#include "platform/ui/UXGradientLayer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXView.h"

class QYWorkoutColorsGradientView : public UXView {
    KQ_CLASS(QYWorkoutColorsGradientView, UXView)

public:
    static std::shared_ptr<QYWorkoutColorsGradientView> initWithFrame(GRRect frame);
    // The toolkit's views keep a plain layer: the gradient is the layer's one
    // sublayer, kept at the view's bounds.
    const std::shared_ptr<UXGradientLayer>& gradientLayer() const { return gradient_; }
    void layoutSubviews() override;

protected:
    QYWorkoutColorsGradientView() = default;

private:
    std::shared_ptr<UXGradientLayer> gradient_;
};

class QYWorkoutsEmptyStateView : public UXView {
    KQ_CLASS(QYWorkoutsEmptyStateView, UXView)

public:
    static constexpr const char* kIconImageName = "WorkoutListEmptyStateIcon";
    static std::shared_ptr<QYWorkoutsEmptyStateView> initWithFrame(GRRect frame);
    // The title's last baseline below the view's top; its owner may move it.
    const UXLayoutConstraintRef& titleBaselineConstraint() const { return emptyStateTitleBaselineConstraint_; }

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<QYWorkoutColorsGradientView>& gradientView() const { return gradientView_; }
    const std::shared_ptr<UXImageView>& iconView() const { return iconView_; }

protected:
    QYWorkoutsEmptyStateView() = default;

private:
    UXLayoutConstraintRef emptyStateTitleBaselineConstraint_;
    std::shared_ptr<UXLabel> titleLabel_, detailLabel_;
    std::shared_ptr<QYWorkoutColorsGradientView> gradientView_;
    std::shared_ptr<UXImageView> iconView_;
};
