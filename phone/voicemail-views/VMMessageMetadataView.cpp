/*
 * Lays out one voicemail row: title, subtitle with an optional badge, date, duration, a longer
 * date-time line and the activity buttons. Each constraint is made on first use by its accessor
 * and kept, so later code can switch it, reprioritise it or change its constant. updateConstraints
 * swaps a regular set for an accessibility set that stacks the labels, while a few shared
 * constraints stay active in both. Expanding fades labels and moves the row's bottom edge by
 * exchanging priorities. The accessors dereference the subviews, so loadView must come before any
 * constraint work, expansion or colour change.
 */
#include "phone/voicemail-views/VMMessageMetadataView.h"

#include "platform/core/KQUnavailable.h"

#include <cmath>

#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"

KQ_REGISTER_CLASS(VMMessageMetadataView)

namespace {
// Makes a view hug its content on both axes and never be squeezed vertically. Only the horizontal
// resistance differs: the date, duration and buttons pass 1000 and the title and subtitle 750, so
// in a narrow row the title and subtitle are shortened first.
void holdContent(UXView& view, float horizontalResistance)
{
    view.setContentCompressionResistancePriorityForAxis(horizontalResistance, 0);
    view.setContentCompressionResistancePriorityForAxis(1000, 1);
    view.setContentHuggingPriorityForAxis(1000, 0);
    view.setContentHuggingPriorityForAxis(1000, 1);
}

// Sets the priority while the constraint is still being made, so it is never activated at the
// default required priority.
UXLayoutConstraintRef withPriority(UXLayoutConstraintRef constraint, float priority)
{
    constraint->setPriority(priority);
    return constraint;
}
}  // namespace

std::shared_ptr<VMMessageMetadataView> VMMessageMetadataView::init()
{
    auto view = std::shared_ptr<VMMessageMetadataView>(new VMMessageMetadataView());
    view->_initWithFrame({});
    // Comes after construction because the observer needs a shared owner to hold weakly. Its
    // callback recolours the labels, so these must exist by the time a notification arrives.
    view->tintObserver_.observe(view);
    return view;
}

// Compares by content, so setting an equal text again does not touch the label.
void VMMessageMetadataView::setText(UXLabel& label, const Text& text)
{
    if (label.text() == text) return;
    label.setText(text);
}

void VMMessageMetadataView::commonInit()
{
    KJView::commonInit();
    // Set before loadView, which picks the labels' starting alphas from it.
    expanded_ = false;
    loadView();
    // The base applies fonts only on a text-size change; the row needs them from the start.
    updateFonts();
}

// Creates the subviews and adds them to the row, without any constraints. The date and duration
// begin visible and the date-time line hidden, or the reverse if the row is already marked
// expanded. Hidden labels stay in the hierarchy at alpha 0 and still take part in layout.
void VMMessageMetadataView::loadView()
{
    activityButtonsView = VMActivityButtonsView::init();
    // The action button belongs to the expanded row; setExpandedAnimatedCompletion switches it on
    // and off from here on.
    activityButtonsView->setButtonTypeEnabled(VMActivityButtonTypeAction, false);
    holdContent(*activityButtonsView, 1000);

    dateLabel = UXDateLabel::initWithFrame({});
    dateLabel->setAlpha(expanded_ ? 0 : 1);
    dateLabel->setTextAlignment(UXTextAlignment::Right);
    dateLabel->setTextColor(UXColor::blackColor());
    holdContent(*dateLabel, 1000);

    durationLabel = UXLabel::initWithFrame({});
    durationLabel->setAlpha(expanded_ ? 0 : 1);
    durationLabel->setTextAlignment(UXTextAlignment::Right);
    holdContent(*durationLabel, 1000);

    dateTimeLabel = UXLabel::initWithFrame({});
    dateTimeLabel->setAlpha(expanded_ ? 1 : 0);
    // At 750 this label gives way vertically before the 999 priority pins that set the row's
    // height.
    dateTimeLabel->setContentCompressionResistancePriorityForAxis(750, 1);
    dateTimeLabel->setContentHuggingPriorityForAxis(1000, 1);

    titleLabel = UXLabel::initWithFrame({});
    // Lower than the date's 1000, so a long title is cut short rather than pushing the date out.
    holdContent(*titleLabel, 750);

    subtitleLabel = UXLabel::initWithFrame({});
    holdContent(*subtitleLabel, 750);
    subtitleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The subtitle sits in a stack so that a badge can be put before it without new constraints.
    // With the subtitle alone, the spacing of 8 has no effect.
    subtitleStackView = UXStackView::initWithArrangedSubviews({subtitleLabel});
    subtitleStackView->setAxis(UXLayoutConstraintAxis::Horizontal);
    subtitleStackView->setDistribution(UXStackViewDistribution::FillProportionally);
    subtitleStackView->setAlignment(UXStackViewAlignment::Center);
    subtitleStackView->setSpacing(8);

    // The subtitle label is not listed because the stack already holds it. Autoresizing is turned
    // off for each view, or the constraints it generates would compete with the ones made here.
    for (const std::shared_ptr<UXView>& view :
         {std::static_pointer_cast<UXView>(activityButtonsView), std::static_pointer_cast<UXView>(dateLabel),
          std::static_pointer_cast<UXView>(durationLabel), std::static_pointer_cast<UXView>(dateTimeLabel),
          std::static_pointer_cast<UXView>(titleLabel), std::static_pointer_cast<UXView>(subtitleStackView)}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    // Last, as it writes to three labels that must exist.
    _updateTextColor();
}

// Keeps a badge only while there is a title to show. Going from none to "Work" creates it, "Home"
// then retitles the same view, and an empty or null title removes it.
void VMMessageMetadataView::setLocalizedSenderIdentityTitle(const Text& title)
{
    if (title == localizedSenderIdentityTitle_) return;
    localizedSenderIdentityTitle_ = title;
    if (title && !title->empty()) {
        if (badgeView) {
            badgeView->setTitle(*title);
        } else {
            badgeView = KJBadgeView::initWithTitle(*title);
            // Index 0 places the badge ahead of the subtitle.
            subtitleStackView->insertArrangedSubviewAtIndex(badgeView, 0);
        }
    } else if (badgeView) {
        badgeView->removeFromSuperview();
        // Cleared along with the removal, so the next title builds a new badge instead of writing
        // to one that is no longer on screen.
        badgeView = nullptr;
    }
}

// Switches between the collapsed and expanded row. If the row is already in the requested state
// nothing happens and the completion is not called, so callers must not count on it in that case.
void VMMessageMetadataView::setExpandedAnimatedCompletion(bool expanded, bool animated, Completion completion)
{
    if (expanded == expanded_) return;
    expanded_ = expanded;
    activityButtonsView->setButtonTypeEnabled(VMActivityButtonTypeAction, expanded);
    // The row's bottom is pinned by several constraints at once, and the one at 999 beats those at
    // 1. Expanded, the date-time line sets the height; collapsed, it is the subtitle in the
    // regular layout or the duration in the accessibility one. Both collapsed pins are updated
    // even though only one layout is active, so a later layout change finds the right priority.
    accessibilityDurationLabelLastBaselineLayoutConstraint()->setPriority(expanded ? 1 : 999);
    dateTimeLabelLastBaselineLayoutConstraint()->setPriority(expanded ? 999 : 1);
    subtitleLabelLastBaselineLayoutConstraint()->setPriority(expanded ? 1 : 999);
    setNeedsUpdateConstraints();
    // The animation block holds the row weakly and does nothing if the row is gone when it runs.
    std::weak_ptr<VMMessageMetadataView> weak = std::static_pointer_cast<VMMessageMetadataView>(shared_from_this());
    // Without animation the same block is used with a duration of 0, so both cases end with the
    // same alphas and layout.
    UXView::animateWithDuration(
        animated ? kExpansionDuration : 0,
        [weak, expanded] {
            auto self = weak.lock();
            if (!self) return;
            self->dateLabel->setAlpha(expanded ? 0 : 1);
            self->durationLabel->setAlpha(expanded ? 0 : 1);
            self->dateTimeLabel->setAlpha(expanded ? 1 : 0);
            // Layout is forced inside the block so that the frame changes caused by the new
            // priorities are animated together with the fades.
            self->layoutIfNeeded();
        },
        std::move(completion));
}

// MARK: - Constraints

// Each constraint carries the name of the accessor that made it, so a layout dump names it.
const UXLayoutConstraintRef& VMMessageMetadataView::lazy(UXLayoutConstraintRef& slot, const char* name, const Maker& make)
{
    // The constraint is made once and the same object is returned afterwards. This matters because
    // deactivating or changing a constraint only works on the very object that was activated.
    // Accessors pass __func__ from outside their lambda, as inside it the name would be that of
    // the lambda's call operator.
    if (!slot) {
        slot = make();
        slot->setIdentifier(name);
    }
    return slot;
}

const UXLayoutConstraintRef& VMMessageMetadataView::titleLabelFirstBaselineLayoutConstraint()
{
    // Everything below hangs from this baseline: the subtitle follows the title, and the remaining
    // lines follow those two.
    return lazy(titleFirstBaseline_, __func__, [&] {
        return titleLabel->firstBaselineAnchor().constraintEqualToAnchor(topAnchor(),
                                                                         titleLabelFirstBaselineLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::titleLabelLeadingLayoutConstraint()
{
    return lazy(titleLeading_, __func__, [&] {
        return titleLabel->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), titleLabelLeadingLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::subtitleLabelLeadingLayoutConstraint()
{
    return lazy(subtitleLeading_, __func__, [&] {
        return subtitleStackView->leadingAnchor().constraintEqualToAnchor(leadingAnchor(),
                                                                          subtitleLabelLeadingLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::activityButtonsViewTrailingLayoutConstraint()
{
    return lazy(activityTrailing_, __func__, [&] {
        // Written from the row's edge to the buttons, so a positive constant moves the buttons
        // inwards.
        return trailingAnchor().constraintEqualToAnchor(activityButtonsView->trailingAnchor(),
                                                        activityButtonsViewTrailingLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::activityButtonsViewCenterYLayoutConstraint()
{
    return lazy(activityCenterY_, __func__, [&] {
        // Measured from the row's top and not its centre, so the buttons stay level with the title
        // and subtitle when the row grows on expansion.
        return activityButtonsView->centerYAnchor().constraintEqualToAnchor(
            topAnchor(), activityButtonsViewCenterYLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::dateTimeLabelTrailingLayoutConstraint()
{
    // In neither of the two switched sets, so it limits the date-time line to the row's edge in
    // both layouts.
    return lazy(dateTimeTrailing_, __func__,
                [&] { return dateTimeLabel->trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor()); });
}

const UXLayoutConstraintRef& VMMessageMetadataView::dateTimeLabelLastBaselineLayoutConstraint()
{
    return lazy(dateTimeLastBaseline_, __func__, [&] {
        // The bottom pin of the expanded row, shared by the regular and accessibility layouts. It
        // stays active while collapsed, at a priority of 1, and loses to the pin of the layout in
        // use.
        return withPriority(bottomAnchor().constraintEqualToAnchor(dateTimeLabel->lastBaselineAnchor(),
                                                                   dateTimeLabelLastBaselineLayoutConstraintConstant()),
                            priorityFor(true));
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::dateLabelFirstBaselineLayoutConstraint()
{
    // Puts the date on the same line as the title.
    return lazy(dateFirstBaseline_, __func__,
                [&] { return dateLabel->firstBaselineAnchor().constraintEqualToAnchor(titleLabel->firstBaselineAnchor()); });
}

const UXLayoutConstraintRef& VMMessageMetadataView::dateLabelLeadingLayoutConstraint()
{
    return lazy(dateLeading_, __func__, [&] {
        // A minimum gap: the date is held from its trailing side, and the title may end anywhere
        // before it.
        return dateLabel->leadingAnchor().constraintGreaterThanOrEqualToAnchor(titleLabel->trailingAnchor(),
                                                                               dateLabelLeadingLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::dateLabelTrailingLayoutConstraint()
{
    return lazy(dateTrailing_, __func__, [&] {
        // Runs to the info button itself and not to the edge of the view around it.
        return activityButtonsView->infoButton()->leadingAnchor().constraintEqualToAnchor(
            dateLabel->trailingAnchor(), dateLabelTrailingLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::dateTimeLabelFirstBaselineLayoutConstraint()
{
    return lazy(dateTimeFirstBaseline_, __func__, [&] {
        // Starts from the subtitle's last baseline, so the line moves down if the subtitle takes
        // more than one line.
        return dateTimeLabel->firstBaselineAnchor().constraintEqualToAnchor(
            subtitleLabel->lastBaselineAnchor(), dateTimeLabelFirstBaselineLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::dateTimeLabelLeadingLayoutConstraint()
{
    return lazy(dateTimeLeading_, __func__, [&] { return dateTimeLabel->leadingAnchor().constraintEqualToAnchor(leadingAnchor()); });
}

const UXLayoutConstraintRef& VMMessageMetadataView::durationLabelFirstBaselineLayoutConstraint()
{
    return lazy(durationFirstBaseline_, __func__, [&] {
        // Uses the label inside the stack, so the duration lines up with the subtitle's text
        // whether or not a badge stands beside it.
        return durationLabel->firstBaselineAnchor().constraintEqualToAnchor(subtitleLabel->firstBaselineAnchor());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::durationLabelLeadingLayoutConstraint()
{
    return lazy(durationLeading_, __func__, [&] {
        // Measured from the stack, whose trailing edge takes in both the badge and the subtitle.
        return durationLabel->leadingAnchor().constraintGreaterThanOrEqualToAnchor(
            subtitleStackView->trailingAnchor(), durationLabelLeadingLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::durationLabelTrailingLayoutConstraint()
{
    return lazy(durationTrailing_, __func__, [&] {
        // Follows the date and not the buttons, so the two right-hand labels move as one column.
        return durationLabel->trailingAnchor().constraintEqualToAnchor(dateLabel->trailingAnchor(),
                                                                       durationLabelTrailingLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::subtitleLabelFirstBaselineLayoutConstraint()
{
    return lazy(subtitleFirstBaseline_, __func__, [&] {
        // Starts at the title's last baseline, which is also its first while the title has a
        // single line.
        return subtitleStackView->firstBaselineAnchor().constraintEqualToAnchor(
            titleLabel->lastBaselineAnchor(), subtitleLabelFirstBaselineLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::subtitleLabelLastBaselineLayoutConstraint()
{
    return lazy(subtitleLastBaseline_, __func__, [&] {
        // The bottom pin of the collapsed regular row. Its starting priority comes from the
        // current state, and setExpandedAnimatedCompletion changes it afterwards.
        return withPriority(bottomAnchor().constraintEqualToAnchor(subtitleStackView->lastBaselineAnchor(),
                                                                   subtitleLabelLastBaselineLayoutConstraintConstant()),
                            priorityFor(false));
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityTitleLabelTrailingLayoutConstraint()
{
    return lazy(accTitleTrailing_, __func__, [&] {
        // Keeps the title clear of the buttons. The stacked subtitle, date and duration are
        // limited to the title's trailing edge, so this one constraint keeps them clear as well.
        return activityButtonsView->leadingAnchor().constraintGreaterThanOrEqualToAnchor(
            titleLabel->trailingAnchor(), dateLabelTrailingLayoutConstraintConstant());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilitySubtitleLabelFirstBaselineLayoutConstraint()
{
    return lazy(accSubtitleFirstBaseline_, __func__, [&] {
        // The toolkit works out system spacing itself, so this constraint has no constant for
        // updateConstraintsConstants to rewrite.
        return subtitleStackView->firstBaselineAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(
            titleLabel->lastBaselineAnchor(), 1);
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilitySubtitleLabelTrailingLayoutConstraint()
{
    return lazy(accSubtitleTrailing_, __func__, [&] {
        return subtitleStackView->trailingAnchor().constraintLessThanOrEqualToAnchor(titleLabel->trailingAnchor());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityDateLabelFirstBaselineLayoutConstraint()
{
    return lazy(accDateFirstBaseline_, __func__, [&] {
        // The date leaves the title's line and goes under the subtitle, the first step of the
        // stacked order title, subtitle, date, duration.
        return dateLabel->firstBaselineAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(
            subtitleStackView->lastBaselineAnchor(), 1);
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityDateLabelLeadingLayoutConstraint()
{
    return lazy(accDateLeading_, __func__,
                [&] { return dateLabel->leadingAnchor().constraintEqualToAnchor(titleLabel->leadingAnchor()); });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityDateLabelTrailingLayoutConstraint()
{
    // An upper limit, so a short date keeps its own width next to the leading edge it shares with
    // the title.
    return lazy(accDateTrailing_, __func__,
                [&] { return dateLabel->trailingAnchor().constraintLessThanOrEqualToAnchor(titleLabel->trailingAnchor()); });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityDateTimeLabelFirstBaselineLayoutConstraint()
{
    return lazy(accDateTimeFirstBaseline_, __func__, [&] {
        // Hangs from the same baseline as the stacked date. The two lines occupy the same place,
        // which works because their alphas are always opposite.
        return dateTimeLabel->firstBaselineAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(
            subtitleStackView->lastBaselineAnchor(), 1);
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityDateTimeLabelLeadingLayoutConstraint()
{
    return lazy(accDateTimeLeading_, __func__,
                [&] { return dateTimeLabel->leadingAnchor().constraintEqualToAnchor(titleLabel->leadingAnchor()); });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityDurationLabelFirstBaselineLayoutConstraint()
{
    return lazy(accDurationFirstBaseline_, __func__, [&] {
        // Placed under the date, making the duration the lowest line of the collapsed stack.
        return durationLabel->firstBaselineAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(
            dateLabel->lastBaselineAnchor(), 1);
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityDurationLabelLeadingLayoutConstraint()
{
    return lazy(accDurationLeading_, __func__,
                [&] { return durationLabel->leadingAnchor().constraintEqualToAnchor(titleLabel->leadingAnchor()); });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityDurationLabelTrailingLayoutConstraint()
{
    return lazy(accDurationTrailing_, __func__, [&] {
        return durationLabel->trailingAnchor().constraintLessThanOrEqualToAnchor(titleLabel->trailingAnchor());
    });
}

const UXLayoutConstraintRef& VMMessageMetadataView::accessibilityDurationLabelLastBaselineLayoutConstraint()
{
    return lazy(accDurationLastBaseline_, __func__, [&] {
        // The counterpart of the subtitle's bottom pin: when the labels are stacked, the duration
        // is the lowest visible line of a collapsed row and sets its height.
        return withPriority(
            bottomAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(durationLabel->lastBaselineAnchor(), 1),
            priorityFor(false));
    });
}

// Lists the constraints that must be off in the accessibility layout, built once and reused. A new
// constraint that suits only the regular layout has to be added here as well as to
// loadConstraints, or it would stay active beside the stacked ones.
const std::vector<UXLayoutConstraintRef>& VMMessageMetadataView::regularConstraints()
{
    if (regular_.empty())
        regular_ = {dateLabelFirstBaselineLayoutConstraint(),     dateLabelLeadingLayoutConstraint(),
                    dateLabelTrailingLayoutConstraint(),          dateTimeLabelFirstBaselineLayoutConstraint(),
                    dateTimeLabelLeadingLayoutConstraint(),       durationLabelFirstBaselineLayoutConstraint(),
                    durationLabelLeadingLayoutConstraint(),       durationLabelTrailingLayoutConstraint(),
                    subtitleLabelFirstBaselineLayoutConstraint(), subtitleLabelTrailingLayoutConstraint(),
                    subtitleLabelLastBaselineLayoutConstraint(),  titleLabelTrailingLayoutConstraint()};
    return regular_;
}

// Holds the stacked replacements. None of them is activated by loadConstraints; they first take
// effect when updateConstraints finds the accessibility flag on.
const std::vector<UXLayoutConstraintRef>& VMMessageMetadataView::accessibilityConstraints()
{
    if (accessibility_.empty())
        accessibility_ = {accessibilityDateLabelFirstBaselineLayoutConstraint(),
                          accessibilityDateLabelLeadingLayoutConstraint(),
                          accessibilityDateLabelTrailingLayoutConstraint(),
                          accessibilityDateTimeLabelFirstBaselineLayoutConstraint(),
                          accessibilityDateTimeLabelLeadingLayoutConstraint(),
                          accessibilityDurationLabelFirstBaselineLayoutConstraint(),
                          accessibilityDurationLabelLeadingLayoutConstraint(),
                          accessibilityDurationLabelTrailingLayoutConstraint(),
                          accessibilitySubtitleLabelFirstBaselineLayoutConstraint(),
                          accessibilitySubtitleLabelTrailingLayoutConstraint(),
                          accessibilityTitleLabelTrailingLayoutConstraint(),
                          accessibilityDurationLabelLastBaselineLayoutConstraint()};
    return accessibility_;
}

void VMMessageMetadataView::loadConstraints()
{
    // Activates the twelve regular constraints along with the eight shared by both layouts: the
    // three for the buttons, the title's leading edge and first baseline, the subtitle's leading
    // edge, and the date-time line's trailing edge and bottom pin. The shared ones are never
    // switched off afterwards.
    UXLayoutConstraint::activateConstraints(
        {activityButtonsViewLeadingLayoutConstraint(), activityButtonsViewTrailingLayoutConstraint(),
         activityButtonsViewCenterYLayoutConstraint(), dateLabelLeadingLayoutConstraint(),
         dateLabelTrailingLayoutConstraint(), dateLabelFirstBaselineLayoutConstraint(),
         durationLabelLeadingLayoutConstraint(), durationLabelTrailingLayoutConstraint(),
         durationLabelFirstBaselineLayoutConstraint(), dateTimeLabelLeadingLayoutConstraint(),
         dateTimeLabelTrailingLayoutConstraint(), dateTimeLabelFirstBaselineLayoutConstraint(),
         dateTimeLabelLastBaselineLayoutConstraint(), titleLabelLeadingLayoutConstraint(),
         titleLabelTrailingLayoutConstraint(), titleLabelFirstBaselineLayoutConstraint(),
         subtitleLabelLeadingLayoutConstraint(), subtitleLabelTrailingLayoutConstraint(),
         subtitleLabelFirstBaselineLayoutConstraint(), subtitleLabelLastBaselineLayoutConstraint()});
    KJView::loadConstraints();
}

// Chooses the layout on each pass from the current flag, so no record of the previous layout is
// needed.
void VMMessageMetadataView::updateConstraints()
{
    KJView::updateConstraints();
    if (isAccessiblityConstraintsEnabled()) {
        // The old set goes off before the new one comes on. With both active, the date's baseline
        // would be required to match the title's and also to lie below the subtitle.
        UXLayoutConstraint::deactivateConstraints(regularConstraints());
        UXLayoutConstraint::activateConstraints(accessibilityConstraints());
    } else {
        UXLayoutConstraint::deactivateConstraints(accessibilityConstraints());
        UXLayoutConstraint::activateConstraints(regularConstraints());
    }
}

// Rewrites the distances, several of which follow the text size. Going through the accessors
// creates any constraint not made yet, and constraints that are switched off are updated too, so
// they are right when they come back.
void VMMessageMetadataView::updateConstraintsConstants()
{
    KJView::updateConstraintsConstants();
    activityButtonsViewCenterYLayoutConstraint()->setConstant(activityButtonsViewCenterYLayoutConstraintConstant());
    activityButtonsViewLeadingLayoutConstraint()->setConstant(activityButtonsViewLeadingLayoutConstraintConstant());
    activityButtonsViewTrailingLayoutConstraint()->setConstant(activityButtonsViewTrailingLayoutConstraintConstant());
    dateLabelLeadingLayoutConstraint()->setConstant(dateLabelLeadingLayoutConstraintConstant());
    dateLabelTrailingLayoutConstraint()->setConstant(dateLabelTrailingLayoutConstraintConstant());
    dateTimeLabelFirstBaselineLayoutConstraint()->setConstant(dateTimeLabelFirstBaselineLayoutConstraintConstant());
    dateTimeLabelLastBaselineLayoutConstraint()->setConstant(dateTimeLabelLastBaselineLayoutConstraintConstant());
    durationLabelLeadingLayoutConstraint()->setConstant(durationLabelLeadingLayoutConstraintConstant());
    durationLabelTrailingLayoutConstraint()->setConstant(durationLabelTrailingLayoutConstraintConstant());
    subtitleLabelLeadingLayoutConstraint()->setConstant(subtitleLabelLeadingLayoutConstraintConstant());
    subtitleLabelTrailingLayoutConstraint()->setConstant(subtitleLabelTrailingLayoutConstraintConstant());
    subtitleLabelFirstBaselineLayoutConstraint()->setConstant(subtitleLabelFirstBaselineLayoutConstraintConstant());
    subtitleLabelLastBaselineLayoutConstraint()->setConstant(subtitleLabelLastBaselineLayoutConstraintConstant());
    titleLabelLeadingLayoutConstraint()->setConstant(titleLabelLeadingLayoutConstraintConstant());
    titleLabelTrailingLayoutConstraint()->setConstant(titleLabelTrailingLayoutConstraintConstant());
    titleLabelFirstBaselineLayoutConstraint()->setConstant(titleLabelFirstBaselineLayoutConstraintConstant());
}

double VMMessageMetadataView::titleLabelFirstBaselineLayoutConstraintConstant() const
{
    // Scaled by the title's own font, so distance and text grow together, and rounded up to whole
    // points.
    return std::ceil(KJFonts::shortEmphasizedBodyFont()->_scaledValueForValue(27));
}

double VMMessageMetadataView::subtitleLabelFirstBaselineLayoutConstraintConstant() const
{
    return std::ceil(KJFonts::shortSubheadlineFont()->_scaledValueForValue(20));
}

double VMMessageMetadataView::subtitleLabelLastBaselineLayoutConstraintConstant() const
{
    // The space left between the subtitle's last baseline and the bottom of the collapsed row.
    return std::ceil(KJFonts::shortSubheadlineFont()->_scaledValueForValue(13));
}

double VMMessageMetadataView::activityButtonsViewCenterYLayoutConstraintConstant() const
{
    // Half the height of a collapsed row with single-line labels. Unscaled this is (27 + 20 + 13)
    // * 0.5 = 30, which centres the buttons in a row of 60 points.
    return std::ceil((titleLabelFirstBaselineLayoutConstraintConstant() + subtitleLabelFirstBaselineLayoutConstraintConstant() +
                      subtitleLabelLastBaselineLayoutConstraintConstant()) *
                     0.5);
}

void VMMessageMetadataView::updateFonts()
{
    KJView::updateFonts();
    // Refreshes alignment and line limits along with the fonts, since a change of text size can
    // also change the layout in use.
    updateLabels();
    // The cast gives the list a single element type, as the date label has a class of its own.
    for (UXLabel* label : {static_cast<UXLabel*>(dateLabel.get()), dateTimeLabel.get(), durationLabel.get(), subtitleLabel.get()})
        label->setFont(KJFonts::shortSubheadlineFont());
    titleLabel->setFont(KJFonts::shortEmphasizedBodyFont());
}

void VMMessageMetadataView::updateLabels()
{
    bool accessibility = isAccessiblityConstraintsEnabled();
    // Stacked labels begin at the title's leading edge and read from the left; in the regular row
    // the date and duration sit against the right side.
    UXTextAlignment alignment = accessibility ? UXTextAlignment::Left : UXTextAlignment::Right;
    dateLabel->setTextAlignment(alignment);
    durationLabel->setTextAlignment(alignment);
    for (UXLabel* label : {static_cast<UXLabel*>(dateLabel.get()), durationLabel.get(), dateTimeLabel.get(), titleLabel.get(),
                           subtitleLabel.get()})
        label->setNumberOfLines(accessibility ? 0 : 1);
}

// Called by the tint observer when the darker-colours setting changes.
void VMMessageMetadataView::tintColorDidChange() { _updateTextColor(); }

void VMMessageMetadataView::_updateTextColor()
{
    // Asked for again on each call, so the grey matches the contrast setting of the moment. The
    // date is left out and keeps the black given in loadView.
    UXColorRef grey = accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor());
    durationLabel->setTextColor(grey);
    dateTimeLabel->setTextColor(grey);
    subtitleLabel->setTextColor(grey);
}

std::shared_ptr<VMMessageMetadataView> VMMessageMetadataView::initWithCoder()
{
    return KQSelectors::unavailableInitializer<VMMessageMetadataView>("initWithCoder:");
}
