/*
 * Shows a selected chart value in two columns: a date column with two stacked labels, and a range
 * column that prints the low and high bounds and colours them by whether the value lies inside.
 * The views are built once in init and then reused. Each setValueInRange call rewrites their text
 * in place and passes the same value on to the range view, so a column handed out earlier shows
 * the new value too.
 */
#include "health/Views/Clinical/QVMedicalRecordAnnotationViewDataSource.h"

#include "platform/kits/healthinterface/XJHealthUIFormatters.h"

KQ_REGISTER_CLASS(QVMedicalRecordReferenceRangeView)
KQ_REGISTER_CLASS(QVMedicalRecordAnnotationViewDataSource)

namespace {
constexpr double kColumnWidth = 96;
constexpr double kColumnHeight = 56;
}  // namespace

std::shared_ptr<QVMedicalRecordReferenceRangeView> QVMedicalRecordReferenceRangeView::init() {
    auto view = std::shared_ptr<QVMedicalRecordReferenceRangeView>(new QVMedicalRecordReferenceRangeView());
    view->_initWithFrame({0, 0, kColumnWidth, kColumnHeight});
    view->rangeLabel_ = UXLabel::initWithFrame({0, 0, kColumnWidth, kColumnHeight});
    view->addSubview(view->rangeLabel_);
    return view;
}

void QVMedicalRecordReferenceRangeView::setValueInRange(XJValueInRangeRef value) {
    valueInRange_ = std::move(value);
    if (!valueInRange_) {
        // Only the text is cleared here. The colour of the last value stays on the label until the
        // next non-null value sets it again.
        rangeLabel_->setText(std::nullopt);
        return;
    }
    // An open end prints as nothing, so a range with only a high bound starts with the dash and
    // one with only a low bound ends with it.
    auto bound = [](const std::optional<double>& end) { return end ? XJFormattedNumber(*end, 2) : std::string(); };
    rangeLabel_->setText(bound(valueInRange_->low()) + "–" + bound(valueInRange_->high()));
    rangeLabel_->setTextColor(valueInRange_->isInRange() ? UXColor::blackColor() : UXColor::systemRedColor());
}

std::shared_ptr<QVMedicalRecordAnnotationViewDataSource> QVMedicalRecordAnnotationViewDataSource::init() {
    auto source = std::shared_ptr<QVMedicalRecordAnnotationViewDataSource>(new QVMedicalRecordAnnotationViewDataSource());
    source->dateColumn_ = UXView::initWithFrame({0, 0, kColumnWidth, kColumnHeight});
    source->upperDateLabel_ = UXLabel::initWithFrame({0, 0, kColumnWidth, kColumnHeight / 2});
    // The two labels split the column's 56 points: the upper one covers 0 to 28 and this one 28 to
    // 56.
    source->lowerDateLabel_ = UXLabel::initWithFrame({0, kColumnHeight / 2, kColumnWidth, kColumnHeight / 2});
    source->dateColumn_->addSubview(source->upperDateLabel_);
    source->dateColumn_->addSubview(source->lowerDateLabel_);
    source->referenceRangeView_ = QVMedicalRecordReferenceRangeView::init();
    return source;
}

void QVMedicalRecordAnnotationViewDataSource::setValueInRange(XJValueInRangeRef value) {
    valueInRange_ = std::move(value);
    if (valueInRange_) {
        upperDateLabel_->setText(XJDateStringWithTemplate(valueInRange_->date(), "yMMMd"));
        lowerDateLabel_->setText(XJDateStringWithTemplate(valueInRange_->date(), "jmm"));
    } else {
        upperDateLabel_->setText(std::nullopt);
        lowerDateLabel_->setText(std::nullopt);
    }
    referenceRangeView_->setValueInRange(valueInRange_);
}

std::shared_ptr<UXView> QVMedicalRecordAnnotationViewDataSource::viewForColumnAtIndex(int64_t index) {
    if (index == 0) return dateColumn_;
    return referenceRangeView_;
}
