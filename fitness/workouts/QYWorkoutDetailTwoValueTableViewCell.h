#pragma once

// A row of two metrics of the workout detail: a title over a large value,
// at the leading margin and at the second column. Constraints are added
// once, when the row is made. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QYWorkoutDetailTwoValueTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYWorkoutDetailTwoValueTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QYWorkoutDetailTwoValueTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                             std::string reuseIdentifier);
    static double preferredHeightForWorkout(const XJWorkout* workout);

    // Nil clears a label.
    void configureWithTitle1Value1(std::optional<std::string> title, UXAttributedStringRef value);
    void configureWithTitle2Value2(std::optional<std::string> title, UXAttributedStringRef value);
    void setHidesSeparator(bool hides);
    bool hidesSeparator() const { return hidesSeparator_; }

    const std::shared_ptr<UXLabel>& titleLabel1() const { return titleLabel1_; }
    const std::shared_ptr<UXLabel>& titleLabel2() const { return titleLabel2_; }
    const std::shared_ptr<UXLabel>& valueLabel1() const { return valueLabel1_; }
    const std::shared_ptr<UXLabel>& valueLabel2() const { return valueLabel2_; }
    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }
    const std::vector<UXLayoutConstraintRef>& _constraints() const { return constraints_; }

protected:
    QYWorkoutDetailTwoValueTableViewCell() = default;

private:
    void _constrainViews();

    std::shared_ptr<UXLabel> titleLabel1_, titleLabel2_, valueLabel1_, valueLabel2_;
    std::shared_ptr<UXView> separatorView_;
    bool didAddConstraints_ = false;
    bool hidesSeparator_ = false;
    std::vector<UXLayoutConstraintRef> constraints_;
};
