/*
 * Declares the cell and the interface through which it reports taps. The cell shares ownership of
 * its views and constraints but holds its delegate weakly, and the getters expose the live
 * objects, so a change made through them shows on the card. Instances come from
 * initWithStyleReuseIdentifier, which completes the set-up that the plain constructor leaves
 * undone.
 */
#pragma once

// The card the Rivora Records page shows while there is no provider account:
// a picture, a title, a text, a learn-more link and a set-up button whose
// taps go to the delegate. The baseline gaps follow the text size. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

// Declared early because the delegate interface below takes references to the cell.
class QVMedicalRecordPathmateCell;

// Both tap methods are pure virtual, so an implementer has to define the two of them. Each
// receives the cell that was tapped, which lets one delegate serve several cells.
class QVMedicalRecordPathmateCellDelegate {
public:
    virtual ~QVMedicalRecordPathmateCellDelegate() = default;
    virtual void medicalRecordPathmateCellDidTapGetStartedButton(QVMedicalRecordPathmateCell& cell) = 0;
    virtual void medicalRecordPathmateCellDidTapLearnMoreButton(QVMedicalRecordPathmateCell& cell) = 0;
};

class QVMedicalRecordPathmateCell : public UXTableViewCell {
    KQ_CLASS(QVMedicalRecordPathmateCell, UXTableViewCell)

public:
    static std::shared_ptr<QVMedicalRecordPathmateCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                     std::string reuseIdentifier);
    void _updateForCurrentSizeCategory() override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    void getStartButtonTapped(UXControl& sender);
    void learnMoreButtonTapped(UXControl& sender);

    // Returns null when no delegate was set or when it has since been destroyed.
    std::shared_ptr<QVMedicalRecordPathmateCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVMedicalRecordPathmateCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<UXView>& roundedContentView() const { return card_; }
    const std::shared_ptr<UXImageView>& logoView() const { return logoView_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& bodyLabel() const { return bodyLabel_; }
    const std::shared_ptr<XJDynamicButton>& learnMoreButton() const { return learnMoreButton_; }
    const std::shared_ptr<XJDynamicButton>& getStartedButton() const { return getStartedButton_; }
    const UXLayoutConstraintRef& logoBottomToTitleFirstBaselineConstraint() const { return logoToTitle_; }
    const UXLayoutConstraintRef& titleLastBaselineToBodyFirstBaselineConstraint() const { return titleToBody_; }
    const UXLayoutConstraintRef& bodyLastBaselineToLearnMoreFirstBaselineConstraint() const { return bodyToLearnMore_; }
    // Every constraint set-up made, in the order made.
    const std::vector<UXLayoutConstraintRef>& _setupConstraintsList() const { return constraints_; }

protected:
    // Leaves the view pointers null, so it is kept from outside callers.
    QVMedicalRecordPathmateCell() = default;

private:
    void _setupSubviews();
    void _setupConstraints();

    // Weak, so a delegate that owns the cell, directly or through a table, does not form a cycle
    // with it.
    std::weak_ptr<QVMedicalRecordPathmateCellDelegate> delegate_;
    std::shared_ptr<UXView> card_;
    std::shared_ptr<UXImageView> logoView_;
    std::shared_ptr<UXLabel> titleLabel_, bodyLabel_;
    std::shared_ptr<XJDynamicButton> learnMoreButton_, getStartedButton_;
    // Null until _setupConstraints has run; _updateForCurrentSizeCategory writes their constants
    // and so must come later.
    UXLayoutConstraintRef logoToTitle_, titleToBody_, bodyToLearnMore_;
    std::vector<UXLayoutConstraintRef> constraints_;
};
