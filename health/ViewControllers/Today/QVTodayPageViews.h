#pragma once

// The small views of a Today day page: the no-content view (with the cloud
// restore's progress while the store reports one), the section header, and a
// table cell class that adds nothing. Main thread; the store's handlers hop to
// the main operation queue first.

#include <memory>
#include <optional>
#include <string>

#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTableView.h"

// The gap from a font's baseline to the next line's baseline, used in place of
// fixed distances at accessibility text sizes.
double QVFontBodyLeading(const UXFont& font);

class QVTodayDayNoContentView : public UXScrollView {
    KQ_CLASS(QVTodayDayNoContentView, UXScrollView)

public:
    static std::shared_ptr<QVTodayDayNoContentView> initWithFrameHealthStore(GRRect frame, std::shared_ptr<XJHealthStore> healthStore);
    static bool requiresConstraintBasedLayout() { return true; }

    double titleBaselineOffset() const { return titleVerticalPositioningConstraint_->constant(); }
    void setTitleBaselineOffset(double offset) { titleVerticalPositioningConstraint_->setConstant(offset); }
    bool shouldcheckCloudStatus() const { return shouldcheckCloudStatus_; }
    void setShouldcheckCloudStatus(bool check) { shouldcheckCloudStatus_ = check; }
    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    const std::shared_ptr<UXProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<UXView>& contentView() const { return contentView_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& explanationLabel() const { return explanationLabel_; }
    const UXLayoutConstraintRef& distanceBetweenBaselinesConstraint() const { return distanceBetweenBaselinesConstraint_; }

    void beginListeningForCloudStatusUpdates();
    void showCloudStatusWithProgress(const std::shared_ptr<KQProgress>& progress);
    void completeCloudRestore();
    void updateConstraints() override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    double _distanceBetweenBaselines() const;

protected:
    QVTodayDayNoContentView() = default;

private:
    void _updateFont();
    void _setUpConstraints();

    std::shared_ptr<UXView> contentView_;
    std::shared_ptr<UXLabel> titleLabel_, explanationLabel_;
    UXLayoutConstraintRef titleVerticalPositioningConstraint_, distanceBetweenBaselinesConstraint_;
    bool shouldcheckCloudStatus_ = false;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<UXProgressView> progressView_;
};

class QVTodayDaySectionHeaderView : public UXTableViewHeaderFooterView {
    KQ_CLASS(QVTodayDaySectionHeaderView, UXTableViewHeaderFooterView)

public:
    static std::shared_ptr<QVTodayDaySectionHeaderView> initWithReuseIdentifier(std::string reuseIdentifier);
    static double preferredHeight() { return 37; }

    std::optional<std::string> title() const { return titleLabel_->text(); }
    void setTitle(std::optional<std::string> title);
    // As tall as the title's baselines need at the offered width: the table sizes its headers so.
    GRSize sizeThatFits(GRSize size) const override;
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const UXLayoutConstraintRef& contentViewTopAnchorToBaselineConstraint() const { return topToBaseline_; }
    const UXLayoutConstraintRef& contentViewBottomAnchorToBaselineConstraint() const { return bottomToBaseline_; }
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    // The one font of every header, dropped and made again on a text-size change.
    static UXFontRef _fontForLabel();

protected:
    QVTodayDaySectionHeaderView() = default;

private:
    void _updateForCurrentSizeCategory();
    void _updateFont();

    std::shared_ptr<UXLabel> titleLabel_;
    UXLayoutConstraintRef topToBaseline_, bottomToBaseline_;
};

class QVMedicalRecordTodayWidgetCell : public UXTableViewCell {
    KQ_CLASS(QVMedicalRecordTodayWidgetCell, UXTableViewCell)

protected:
    QVMedicalRecordTodayWidgetCell() = default;
};
