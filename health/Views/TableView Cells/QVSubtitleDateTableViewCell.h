#pragma once

// Two stacked texts on the left and a date on the right, in the fonts of the
// cell's built-in labels, following the text size. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTableView.h"

class QVSubtitleDateTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVSubtitleDateTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QVSubtitleDateTableViewCell> initWithReuseIdentifier(std::string reuseIdentifier);

    void _updateForCurrentSizeCategory() override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    const std::shared_ptr<UXLabel>& mainTextLabel() const { return mainTextLabel_; }
    const std::shared_ptr<UXLabel>& subtitleTextLabel() const { return subtitleTextLabel_; }
    const std::shared_ptr<UXLabel>& dateTextLabel() const { return dateTextLabel_; }
    // The main text's first baseline below the subtitle's last one.
    const UXLayoutConstraintRef& baselineConstraint() const { return baselineConstraint_; }

protected:
    QVSubtitleDateTableViewCell() = default;
    void setupSubviews();
    void setupConstraints();

private:
    std::shared_ptr<UXLabel> mainTextLabel_;
    std::shared_ptr<UXLabel> subtitleTextLabel_;
    std::shared_ptr<UXLabel> dateTextLabel_;
    UXLayoutConstraintRef baselineConstraint_;
};
