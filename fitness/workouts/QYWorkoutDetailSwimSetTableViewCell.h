/*
 * Declares a cell whose views and constraints are made once by its static factory and then only
 * updated. Configuring sets the texts and the outer spacing for a position in the table, and the
 * pace text can be rewritten on its own afterwards. Both update methods dereference members that
 * the factory creates, so they need a cell that came from it.
 */
#pragma once

// One automatically found set of a pool swim: number, dominant stroke,
// distance and pace on the first line, swimming time and rest time below,
// in three columns. The first row has more room above, the last below.

#include <memory>
#include <string>
#include <vector>

#include "fitness/workout-model/QYWorkoutSwimming.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTableView.h"

class QYWorkoutDetailSwimSetTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYWorkoutDetailSwimSetTableViewCell, UXTableViewCell)

public:
    // The returned cell already has its labels, guides and active constraints; its value labels
    // get their texts only when it is configured.
    static std::shared_ptr<QYWorkoutDetailSwimSetTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                             std::string reuseIdentifier);
    // Estimated height of the row at `row` of `numberOfRows`.
    static double preferredHeightForWorkoutIndexPathNumberOfRows(const XJWorkout* workout, UXIndexPath indexPath,
                                                                 int64_t numberOfRows);

    // Has to be called each time the cell is given a row, because the texts and spacing of the
    // previous use stay until overwritten. It keeps neither the set nor the manager, which is why
    // the pace update takes them again.
    void configureCellWithSetPaceFormatForIndexPathTotalCellCountFormattingManager(const QYWorkoutSwimmingSet& set,
                                                                                  int64_t paceFormat,
                                                                                  UXIndexPath indexPath,
                                                                                  int64_t totalCellCount,
                                                                                  const KVUIFormattingManager& manager);
    // Rewrites the pace line only.
    void updateCellWithSetPaceFormatFormattingManager(const QYWorkoutSwimmingSet& set, int64_t paceFormat,
                                                      const KVUIFormattingManager& manager);

    // The accessors hand out the live objects. A constant changed through this constraint moves
    // the row only until the next configuring sets it again.
    const UXLayoutConstraintRef& topBaselineConstraint() const { return topBaselineConstraint_; }
    const UXLayoutConstraintRef& bottomBaselineConstraint() const { return bottomBaselineConstraint_; }
    const std::vector<UXLayoutConstraintRef>& allVerticalConstraints() const { return allVerticalConstraints_; }
    const std::shared_ptr<UXLabel>& setIndexLabel() const { return setIndexLabel_; }
    const std::shared_ptr<UXLabel>& strokeStyleLabel() const { return strokeStyleLabel_; }
    const std::shared_ptr<UXLabel>& activeTitlelabel() const { return activeTitlelabel_; }
    const std::shared_ptr<UXLabel>& activeTimeLabel() const { return activeTimeLabel_; }
    const std::shared_ptr<UXLabel>& restTitleLabel() const { return restTitleLabel_; }
    const std::shared_ptr<UXLabel>& restTimeLabel() const { return restTimeLabel_; }
    const std::shared_ptr<UXLabel>& distanceLabel() const { return distanceLabel_; }
    const std::shared_ptr<UXLabel>& paceLabel() const { return paceLabel_; }
    const std::shared_ptr<UXView>& bottomDiv() const { return bottomDiv_; }
    const std::shared_ptr<UXLayoutGuide>& leadingGuide() const { return leadingGuide_; }
    const std::shared_ptr<UXLayoutGuide>& centralGuide() const { return centralGuide_; }
    const std::shared_ptr<UXLayoutGuide>& trailingGuide() const { return trailingGuide_; }
    static std::shared_ptr<KQNumberFormatter> _segmentIndexFormatter();

protected:
    // Leaves the pointers null; the factory fills them.
    QYWorkoutDetailSwimSetTableViewCell() = default;

private:
    // The factory runs the first two in this order, and the second calls the third once the labels
    // exist.
    void _createAndConstrainLayoutGuides();
    void _createAndConstrainSubviews();
    void _constrainAllViewsVertically();

    // Also held in allVerticalConstraints_; kept by name because their constants depend on the
    // row's position.
    UXLayoutConstraintRef topBaselineConstraint_, bottomBaselineConstraint_;
    // Deactivated and replaced as a whole when the baselines are rebuilt.
    std::vector<UXLayoutConstraintRef> allVerticalConstraints_;
    std::shared_ptr<UXLabel> setIndexLabel_, strokeStyleLabel_, activeTitlelabel_, activeTimeLabel_, restTitleLabel_,
        restTimeLabel_, distanceLabel_, paceLabel_;
    std::shared_ptr<UXView> bottomDiv_;
    // Invisible column bounds. Labels are pinned to these and not to each other, so the length of
    // one text does not shift the next column.
    std::shared_ptr<UXLayoutGuide> leadingGuide_, centralGuide_, trailingGuide_;
};
