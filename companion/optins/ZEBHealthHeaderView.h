#pragma once

// The header both activity set-up tables show above their rows: a title and
// a detail text, centred, laid out on the main screen's width.

#include <memory>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class UXButton;

// A button's fitting height for a width: its title's or its image's, the taller
// (this toolkit's buttons answer their bounds).
double ZEBHealthButtonFittingHeight(const UXButton& button, double width);

class ZEBHealthHeaderView : public UXView {
    KQ_CLASS(ZEBHealthHeaderView, UXView)

public:
    static std::shared_ptr<ZEBHealthHeaderView> initWithFrame(GRRect frame);

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    void layoutSubviews() override;
    // Laid out first: the title's fitting width, and the height down to below the detail.
    GRSize sizeThatFits(GRSize size) const override;

protected:
    ZEBHealthHeaderView() = default;

private:
    std::shared_ptr<UXLabel> titleLabel_, detailLabel_;
};
