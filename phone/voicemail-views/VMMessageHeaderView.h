#pragma once

// The top of a voicemail message: headline, subheadline and date, stacked
// by their first baselines. Constraints are made at the first constraints
// pass; later passes only rewrite their constants, which follow the text
// size. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class VMMessageHeaderView : public UXView {
    KQ_CLASS(VMMessageHeaderView, UXView)

public:
    using Text = std::shared_ptr<const std::string>;

    static std::shared_ptr<VMMessageHeaderView> init() { return initWithFrame({}); }
    static std::shared_ptr<VMMessageHeaderView> initWithFrame(GRRect frame);
    // Not offered: reports its selector and gives nothing.
    static std::shared_ptr<VMMessageHeaderView> initWithCoder();
    static bool requiresConstraintBasedLayout() { return true; }

    // A setter writes the label unless handed the very object it shows now
    // (an equal but distinct string is written).
    std::optional<std::string> localizedHeadline() const { return headlineLabel->text(); }
    void setLocalizedHeadline(const Text& text) { setText(*headlineLabel, headline_, text); }
    std::optional<std::string> localizedSubheadline() const { return subheadlineLabel->text(); }
    void setLocalizedSubheadline(const Text& text) { setText(*subheadlineLabel, subheadline_, text); }
    std::optional<std::string> localizedDate() const { return dateLabel->text(); }
    void setLocalizedDate(const Text& text) { setText(*dateLabel, date_, text); }

    void commonInit();
    void loadSubviews();
    void loadSubviewsLayoutConstraints();
    void updateConstraints() override;
    void updateConstraintsConstants();

    double headlineLabelFirstBaselineAnchorLayoutConstraintConstant() const;
    double subheadlineLabelFirstBaselineAnchorLayoutConstraintConstant() const;
    double dateLabelFirstBaselineAnchorLayoutConstraintConstant() const;

    std::shared_ptr<UXLabel> headlineLabel, subheadlineLabel, dateLabel;
    UXLayoutConstraintRef headlineLabelFirstBaselineAnchorLayoutConstraint,
        subheadlineLabelFirstBaselineAnchorLayoutConstraint, dateLabelFirstBaselineAnchorLayoutConstraint;
    bool subviewsLoaded = false;
    bool subviewsLayoutConstraintsLoaded = false;

protected:
    VMMessageHeaderView() = default;

private:
    static void setText(UXLabel& label, Text& shown, const Text& text);
    Text headline_, subheadline_, date_;
};
