#pragma once

// The compact video row of the data tab: its text beside a small circular
// play symbol, centred. State 1 turns the spinner in place of the symbol;
// state 0 shows the symbol; other states are only kept. The text column is
// 73 points narrower than the row.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXTableView.h"

class QVZeroruZataVideoTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVZeroruZataVideoTableViewCell, UXTableViewCell)

public:
    static constexpr double kTextColumnInset = 73;
    static constexpr double kSpacing = 18;

    static std::shared_ptr<QVZeroruZataVideoTableViewCell> initWithText(std::string text);
    // Raises: the row needs its text.
    static std::shared_ptr<QVZeroruZataVideoTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle, std::string);

    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    int64_t state() const { return state_; }
    void setState(int64_t state);
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    const std::shared_ptr<UXLabel>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<UXImageView>& smallPlayButtonImageView() const { return smallPlayButtonImageView_; }
    const std::shared_ptr<UXActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const UXLayoutConstraintRef& smallPlayButtonImageHeightConstraint() const { return smallPlayButtonImageHeightConstraint_; }
    const UXLayoutConstraintRef& smallPlayButtonImageWidthConstraint() const { return smallPlayButtonImageWidthConstraint_; }

protected:
    QVZeroruZataVideoTableViewCell() = default;
    void setupUI();
    void _updateFont();
    void _updateForCurrentSizeCategory() override;

private:
    std::shared_ptr<UXStackView> cellStackView_;
    std::string descriptionText_;
    std::shared_ptr<UXLabel> descriptionLabel_;
    std::shared_ptr<UXImageView> smallPlayButtonImageView_;
    std::shared_ptr<UXActivityIndicatorView> activityIndicator_;
    UXLayoutConstraintRef descriptionLabelWidthConstraint_;
    UXLayoutConstraintRef smallPlayButtonImageHeightConstraint_;
    UXLayoutConstraintRef smallPlayButtonImageWidthConstraint_;
    int64_t state_ = 0;
};
