#pragma once

// The row describing one voicemail message in the voicemail list: caller
// title with the relative date beside it, the subtitle (led by a
// sender-identity badge when there is one) with the duration beside it,
// and the activity buttons at the trailing edge. Expanded, the date and
// duration fade out, the full date-and-time line fades in under the
// subtitle and the action button where the date was. At the accessibility
// text sizes everything stacks under the title. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/voicemail-views/VMActivityButtonsView.h"
#include "phone/voicemail-views/VMLayoutSupport.h"
#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/ui/UXDateLabel.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"

class VMMessageMetadataView : public KJView {
    KQ_CLASS(VMMessageMetadataView, KJView)

public:
    using Text = std::optional<std::string>;
    using Completion = std::function<void(bool finished)>;

    static std::shared_ptr<VMMessageMetadataView> init();
    // Not offered: reports its selector and gives nothing.
    static std::shared_ptr<VMMessageMetadataView> initWithCoder();
    static constexpr double kExpansionDuration = 0.3;

    // Each setter writes its label only when the text differs (string equality).
    Text localizedTitle() const { return titleLabel->text(); }
    void setLocalizedTitle(const Text& text) { setText(*titleLabel, text); }
    Text localizedSubtitle() const { return subtitleLabel->text(); }
    void setLocalizedSubtitle(const Text& text) { setText(*subtitleLabel, text); }
    Text localizedDuration() const { return durationLabel->text(); }
    void setLocalizedDuration(const Text& text) { setText(*durationLabel, text); }
    // The full date-and-time line, not the relative date label.
    Text localizedDate() const { return dateTimeLabel->text(); }
    void setLocalizedDate(const Text& text) { setText(*dateTimeLabel, text); }
    // Non-empty: the badge leads the subtitle; empty or absent: no badge.
    const Text& localizedSenderIdentityTitle() const { return localizedSenderIdentityTitle_; }
    void setLocalizedSenderIdentityTitle(const Text& title);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded) { setExpandedAnimated(expanded, false); }
    void setExpandedAnimated(bool expanded, bool animated) { setExpandedAnimatedCompletion(expanded, animated, {}); }
    // The same state does nothing and never completes.
    void setExpandedAnimatedCompletion(bool expanded, bool animated, Completion completion);

    std::shared_ptr<VMActivityButtonsView> activityButtonsView;
    std::shared_ptr<UXDateLabel> dateLabel;
    std::shared_ptr<UXLabel> dateTimeLabel, durationLabel, subtitleLabel, titleLabel;
    std::shared_ptr<UXStackView> subtitleStackView;
    std::shared_ptr<KJBadgeView> badgeView;

    // The switchable sets, built on first use, 12 each in their order.
    const std::vector<UXLayoutConstraintRef>& regularConstraints();
    const std::vector<UXLayoutConstraintRef>& accessibilityConstraints();

    // Named constraints, each built on first use and then kept.
    const UXLayoutConstraintRef& titleLabelFirstBaselineLayoutConstraint();
    const UXLayoutConstraintRef& titleLabelLeadingLayoutConstraint();
    const UXLayoutConstraintRef& titleLabelTrailingLayoutConstraint() { return dateLabelLeadingLayoutConstraint(); }
    const UXLayoutConstraintRef& dateLabelFirstBaselineLayoutConstraint();
    const UXLayoutConstraintRef& dateLabelLeadingLayoutConstraint();
    const UXLayoutConstraintRef& dateLabelTrailingLayoutConstraint();
    const UXLayoutConstraintRef& durationLabelFirstBaselineLayoutConstraint();
    const UXLayoutConstraintRef& durationLabelLeadingLayoutConstraint();
    const UXLayoutConstraintRef& durationLabelTrailingLayoutConstraint();
    const UXLayoutConstraintRef& subtitleLabelFirstBaselineLayoutConstraint();
    const UXLayoutConstraintRef& subtitleLabelLastBaselineLayoutConstraint();
    const UXLayoutConstraintRef& subtitleLabelLeadingLayoutConstraint();
    const UXLayoutConstraintRef& subtitleLabelTrailingLayoutConstraint() { return durationLabelLeadingLayoutConstraint(); }
    const UXLayoutConstraintRef& dateTimeLabelFirstBaselineLayoutConstraint();
    const UXLayoutConstraintRef& dateTimeLabelLastBaselineLayoutConstraint();
    const UXLayoutConstraintRef& dateTimeLabelLeadingLayoutConstraint();
    const UXLayoutConstraintRef& dateTimeLabelTrailingLayoutConstraint();
    const UXLayoutConstraintRef& activityButtonsViewCenterYLayoutConstraint();
    const UXLayoutConstraintRef& activityButtonsViewLeadingLayoutConstraint() { return dateLabelTrailingLayoutConstraint(); }
    const UXLayoutConstraintRef& activityButtonsViewTrailingLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityTitleLabelTrailingLayoutConstraint();
    const UXLayoutConstraintRef& accessibilitySubtitleLabelFirstBaselineLayoutConstraint();
    const UXLayoutConstraintRef& accessibilitySubtitleLabelTrailingLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityDateLabelFirstBaselineLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityDateLabelLeadingLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityDateLabelTrailingLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityDateTimeLabelFirstBaselineLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityDateTimeLabelLeadingLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityDurationLabelFirstBaselineLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityDurationLabelLeadingLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityDurationLabelTrailingLayoutConstraint();
    const UXLayoutConstraintRef& accessibilityDurationLabelLastBaselineLayoutConstraint();

    // Constants, read each time they are applied (points).
    double titleLabelFirstBaselineLayoutConstraintConstant() const;
    double subtitleLabelFirstBaselineLayoutConstraintConstant() const;
    double subtitleLabelLastBaselineLayoutConstraintConstant() const;
    double dateTimeLabelFirstBaselineLayoutConstraintConstant() const { return subtitleLabelFirstBaselineLayoutConstraintConstant(); }
    double dateTimeLabelLastBaselineLayoutConstraintConstant() const { return subtitleLabelLastBaselineLayoutConstraintConstant(); }
    double activityButtonsViewCenterYLayoutConstraintConstant() const;
    double dateLabelTrailingLayoutConstraintConstant() const { return 8; }
    double activityButtonsViewLeadingLayoutConstraintConstant() const { return 0; }
    double activityButtonsViewTrailingLayoutConstraintConstant() const { return 0; }
    double dateLabelLeadingLayoutConstraintConstant() const { return 0; }
    double durationLabelLeadingLayoutConstraintConstant() const { return 0; }
    double durationLabelTrailingLayoutConstraintConstant() const { return 0; }
    double subtitleLabelLeadingLayoutConstraintConstant() const { return 0; }
    double subtitleLabelTrailingLayoutConstraintConstant() const { return 0; }
    double titleLabelLeadingLayoutConstraintConstant() const { return 0; }
    double titleLabelTrailingLayoutConstraintConstant() const { return 0; }

    void commonInit() override;
    void loadView();
    void loadConstraints() override;
    void updateConstraints() override;
    void updateConstraintsConstants() override;
    void updateFonts() override;
    void updateLabels();
    void tintColorDidChange();
    void _updateTextColor();

protected:
    VMMessageMetadataView() = default;

private:
    VMTintChangeObserver tintObserver_;
    static void setText(UXLabel& label, const Text& text);
    using Maker = std::function<UXLayoutConstraintRef()>;
    const UXLayoutConstraintRef& lazy(UXLayoutConstraintRef& slot, const char* name, const Maker& make);
    // Collapsed and expanded priorities of the three bottom constraints.
    float priorityFor(bool whenExpanded) const { return expanded_ == whenExpanded ? 999 : 1; }

    bool expanded_ = false;
    Text localizedSenderIdentityTitle_;
    std::vector<UXLayoutConstraintRef> regular_, accessibility_;
    UXLayoutConstraintRef titleFirstBaseline_, titleLeading_, dateFirstBaseline_, dateLeading_, dateTrailing_,
        durationFirstBaseline_, durationLeading_, durationTrailing_, subtitleFirstBaseline_, subtitleLastBaseline_,
        subtitleLeading_, dateTimeFirstBaseline_, dateTimeLastBaseline_, dateTimeLeading_, dateTimeTrailing_,
        activityCenterY_, activityTrailing_, accTitleTrailing_, accSubtitleFirstBaseline_, accSubtitleTrailing_,
        accDateFirstBaseline_, accDateLeading_, accDateTrailing_, accDateTimeFirstBaseline_, accDateTimeLeading_,
        accDurationFirstBaseline_, accDurationLeading_, accDurationTrailing_, accDurationLastBaseline_;
};
