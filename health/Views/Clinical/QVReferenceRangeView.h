#pragma once

// One measured value against its reference range: a rounded bar with the
// normal range as a band (limits written under its ends), a dot for the value
// and the value with its unit above it. Positions are not to scale: the low
// limit sits at a quarter and the high limit at three quarters of the usable
// width. A value outside the range moves the band aside, hides the dot and
// writes the out-of-range text in the bar. Without limits only the value
// text shows. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/charts/XJLollipopController.h"
#include "platform/stores/health/XJInspectableValue.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class QVReferenceRangeViewConfiguration : public KQObject {
    KQ_CLASS(QVReferenceRangeViewConfiguration, KQObject)

public:
    using LabelClass = std::function<std::shared_ptr<UXLabel>()>;
    // Zero, NO and nil everywhere.
    static std::shared_ptr<QVReferenceRangeViewConfiguration> init();
    static std::shared_ptr<QVReferenceRangeViewConfiguration> defaultConfiguration();
    static std::shared_ptr<QVReferenceRangeViewConfiguration> annotationEmbeddedConfiguration();

    bool useAccessiblePreferredFont = false;
    int64_t currentValueLabelTextAlignment = 0;
    double currentValueDotDiameter = 0;
    double horizontalPadding = 0;
    double referenceRangeViewHeight = 0;
    UXColorRef currentValueTextColor;
    UXColorRef referenceValueTextColor;
    double referenceValueYOffset = 0;
    std::string currentValueTextStyle;
    LabelClass labelClass;

protected:
    QVReferenceRangeViewConfiguration() = default;
};
using QVReferenceRangeViewConfigurationRef = std::shared_ptr<QVReferenceRangeViewConfiguration>;

class QVReferenceRangeView : public UXView {
    KQ_CLASS(QVReferenceRangeView, UXView)

public:
    static std::shared_ptr<QVReferenceRangeView> initWithFrameReferenceRangeConfiguration(
        GRRect frame, XJInspectableValueInRangeRef range, QVReferenceRangeViewConfigurationRef configuration);
    static std::shared_ptr<QVReferenceRangeView> initWithFrameReferenceRange(GRRect frame, XJInspectableValueInRangeRef range);

    GRSize intrinsicContentSize() const { return {160, intrinsicHeight_}; }
    // The toolkit's content size is the intrinsic one, so that a self-sizing row holds the whole bar.
    std::optional<GRSize> _layoutContentSize() const override { return intrinsicContentSize(); }
    void layoutSubviews() override;

    const QVReferenceRangeViewConfigurationRef& configuration() const { return configuration_; }
    const XJInspectableValueInRangeRef& referenceRange() const { return referenceRange_; }
    void setReferenceRange(XJInspectableValueInRangeRef range);
    const std::string& multiValueSeparator() const { return multiValueSeparator_; }
    void setMultiValueSeparator(std::string separator);

    double lowValueXPosition() const { return lowX_; }
    double highValueXPosition() const { return highX_; }
    double currentValueXPosition() const { return currentX_; }
    GRRect boundsCacheForNormalization() const { return boundsCache_; }
    // 0 below the range, 1 inside, 2 above.
    int64_t valueDirection() const { return valueDirection_; }
    double intrinsicHeight() const { return intrinsicHeight_; }
    bool showOutOfRangeIndicator() const { return showOutOfRange_; }

    const std::shared_ptr<UXView>& referenceRangeView() const { return band_; }
    const std::shared_ptr<UXView>& referenceRangeContainerView() const { return bar_; }
    const std::shared_ptr<UXView>& currentValueView() const { return dot_; }
    const std::shared_ptr<UXLabel>& lowValueLabel() const { return lowLabel_; }
    const std::shared_ptr<UXLabel>& highValueLabel() const { return highLabel_; }
    const std::shared_ptr<UXLabel>& currentValueLabel() const { return valueLabel_; }
    const std::shared_ptr<UXLabel>& outOfRangeLabel() const { return outOfRangeLabel_; }
    const UXFontRef& dynamicTypeAnchorFont();
    const UXFontRef& unitLabelFont();

    // Nil without a range or a current value; limits closer than the machine
    // epsilon are dropped, so only the value shows.
    static XJInspectableValueInRangeRef _validatedReferenceRange(const XJInspectableValueInRangeRef& range);
    bool _hasReferenceRange() const;
    UXAttributedStringRef _generateAttributedValueStringWithColor(const UXColorRef& color);

protected:
    QVReferenceRangeView() = default;

private:
    void _setupSubviews();
    void _configureValues();
    void _normalizeValues();
    void _applyNormalizedValuesToView();
    void _layoutFullReferenceRange();
    void _layoutCurrentValueOnly();
    void _assureLabelFrameWithinBounds(UXLabel& label);
    UXFontRef _configuredPreferredFontForTextStyleSymbolicTraits(const std::string& style, uint32_t traits) const;

    QVReferenceRangeViewConfigurationRef configuration_;
    XJInspectableValueInRangeRef referenceRange_;
    std::string multiValueSeparator_ = " ";
    double lowX_ = 0, highX_ = 0, currentX_ = 0;
    GRRect boundsCache_;
    int64_t valueDirection_ = 0;
    double intrinsicHeight_ = 0;
    bool showOutOfRange_ = false;
    std::shared_ptr<UXView> band_, bar_, dot_;
    std::shared_ptr<UXLabel> lowLabel_, highLabel_, valueLabel_, outOfRangeLabel_;
    UXFontRef anchorFont_, unitFont_;
};

// The chart annotation of a medical-record value: a date column and the range view.
class QVMedicalRecordAnnotationViewDataSource : public KQObject, public XJAnnotationViewDataSource {
    KQ_CLASS(QVMedicalRecordAnnotationViewDataSource, KQObject)

public:
    static std::shared_ptr<QVMedicalRecordAnnotationViewDataSource> init();
    const XJInspectableValueInRangeRef& valueInRange() const { return valueInRange_; }
    void setValueInRange(XJInspectableValueInRangeRef value);
    int64_t numberOfColumns() const override { return 2; }
    std::shared_ptr<UXView> viewForColumnAtIndex(int64_t index) override;

    const std::shared_ptr<class QVHISpecContainerView>& dateColumn() const { return dateColumn_; }
    const std::shared_ptr<UXLabel>& upperDateLabel() const { return upperDateLabel_; }
    const std::shared_ptr<UXLabel>& lowerDateLabel() const { return lowerDateLabel_; }
    const std::shared_ptr<QVReferenceRangeView>& referenceRangeView() const { return referenceRangeView_; }

protected:
    QVMedicalRecordAnnotationViewDataSource() = default;

private:
    XJInspectableValueInRangeRef valueInRange_;
    std::shared_ptr<class QVHISpecContainerView> dateColumn_;
    std::shared_ptr<UXLabel> upperDateLabel_, lowerDateLabel_;
    std::shared_ptr<QVReferenceRangeView> referenceRangeView_;
};
