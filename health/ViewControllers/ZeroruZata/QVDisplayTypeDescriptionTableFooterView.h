#pragma once

// A table footer holding a display type's description, 16 points in from the
// left and right edges and touching top and bottom.

#include <memory>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class QVDisplayTypeDescriptionTableFooterView : public UXView {
    KQ_CLASS(QVDisplayTypeDescriptionTableFooterView, UXView)

public:
    static constexpr double kSideInset = 16;
    static std::shared_ptr<QVDisplayTypeDescriptionTableFooterView> initWithDisplayType(const XJDisplayTypeRef& displayType);
    const std::shared_ptr<UXLabel>& descriptionLabel() const { return descriptionLabel_; }
    // The width given; the description wrapped inside the insets.
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    QVDisplayTypeDescriptionTableFooterView() = default;

private:
    std::shared_ptr<UXLabel> descriptionLabel_;
};
