#pragma once

// Stand-in, replaced by the record cells: the selection annotation of a
// health-record chart value. Two columns: the value's date (upper and lower
// date lines) and a reference-range view that marks whether the value lies
// inside its range.

#include <memory>

#include "platform/kits/healthinterface/charts/XJLollipopController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

// The range bar with the value's place on it; a stand-in of the record cells' view.
class QVMedicalRecordReferenceRangeView : public UXView {
    KQ_CLASS(QVMedicalRecordReferenceRangeView, UXView)

public:
    static std::shared_ptr<QVMedicalRecordReferenceRangeView> init();
    const XJValueInRangeRef& valueInRange() const { return valueInRange_; }
    void setValueInRange(XJValueInRangeRef value);
    const std::shared_ptr<UXLabel>& rangeLabel() const { return rangeLabel_; }

protected:
    QVMedicalRecordReferenceRangeView() = default;

private:
    XJValueInRangeRef valueInRange_;
    std::shared_ptr<UXLabel> rangeLabel_;
};

class QVMedicalRecordAnnotationViewDataSource : public KQObject, public XJAnnotationViewDataSource {
    KQ_CLASS(QVMedicalRecordAnnotationViewDataSource, KQObject)

public:
    static std::shared_ptr<QVMedicalRecordAnnotationViewDataSource> init();

    const XJValueInRangeRef& valueInRange() const { return valueInRange_; }
    // Keeps the value, shows its date and hands it to the range view.
    void setValueInRange(XJValueInRangeRef value);
    const std::shared_ptr<UXView>& dateColumn() const { return dateColumn_; }
    const std::shared_ptr<UXLabel>& upperDateLabel() const { return upperDateLabel_; }
    const std::shared_ptr<UXLabel>& lowerDateLabel() const { return lowerDateLabel_; }
    const std::shared_ptr<QVMedicalRecordReferenceRangeView>& referenceRangeView() const { return referenceRangeView_; }

    int64_t numberOfColumns() const override { return 2; }
    // 0 the date column; any other index the reference-range view.
    std::shared_ptr<UXView> viewForColumnAtIndex(int64_t index) override;

protected:
    QVMedicalRecordAnnotationViewDataSource() = default;

private:
    XJValueInRangeRef valueInRange_;
    std::shared_ptr<UXView> dateColumn_;
    std::shared_ptr<UXLabel> upperDateLabel_, lowerDateLabel_;
    std::shared_ptr<QVMedicalRecordReferenceRangeView> referenceRangeView_;
};
