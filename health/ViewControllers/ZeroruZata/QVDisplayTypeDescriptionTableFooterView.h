#pragma once

// A table footer holding a display type's description in the heading style,
// with its attribution, 16 points in from the left and right edges and
// touching top and bottom.

#include <memory>

#include "health/Views/TableView Cells/QVDisplayTypeDescriptionView.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class QVDisplayTypeDescriptionTableFooterView : public UXView {
    KQ_CLASS(QVDisplayTypeDescriptionTableFooterView, UXView)

public:
    static constexpr double kSideInset = 16;
    static std::shared_ptr<QVDisplayTypeDescriptionTableFooterView> initWithDisplayType(const XJDisplayTypeRef& displayType);
    // Raises: the footer needs its display type.
    static std::shared_ptr<QVDisplayTypeDescriptionTableFooterView> initWithFrame(GRRect frame);
    const std::shared_ptr<QVDisplayTypeDescriptionView>& descriptionView() const { return descriptionView_; }
    const std::shared_ptr<UXLabel>& descriptionLabel() const { return descriptionView_->descriptionLabel(); }
    // The width given; the heading and the description wrapped inside the insets, with the view's spaces.
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    QVDisplayTypeDescriptionTableFooterView() = default;

private:
    std::shared_ptr<QVDisplayTypeDescriptionView> descriptionView_;
};
