/*
 * Builds a banner that shows a transcribing title above a progress bar, both inside a foreground
 * view that fills the whole view. Setup creates the subviews, and the constraint methods then
 * create, adjust and drop the layout that places them. The subviews must exist before constraints
 * are loaded or updated, because both steps dereference them unchecked. The title's baseline
 * offset follows the font metrics, while the other insets are fixed.
 */
#include "phone/voicemail-views/VMMessageTranscriptionProgressView.h"

#include "phone/voicemail-views/VMLayoutSupport.h"
#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXLayer.h"

KQ_REGISTER_CLASS(VMMessageTranscriptionProgressView)

std::shared_ptr<VMMessageTranscriptionProgressView> VMMessageTranscriptionProgressView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<VMMessageTranscriptionProgressView>(new VMMessageTranscriptionProgressView());
    view->_initWithFrame(frame);
    return view;
}

void VMMessageTranscriptionProgressView::commonInit()
{
    KJView::commonInit();
    // Cuts off whatever reaches past the edges when the view is laid out shorter than its content.
    setClipsToBounds(true);
    setBackgroundColor(UXColor::whiteColor());

    foregroundView_ = UXView::initWithFrame(bounds());
    // Turned off here and on both subviews, because constraints derived from the autoresizing mask
    // would clash with those made in loadConstraints.
    foregroundView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(foregroundView_);
    foregroundView_->setBackgroundColor(UXColor::groupTableViewBackgroundColor());

    titleLabel = UXLabel::initWithFrame({});
    // A title too long for its width keeps its font size and loses its end to an ellipsis.
    titleLabel->setAdjustsFontSizeToFitWidth(false);
    titleLabel->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    titleLabel->setTextAlignment(UXTextAlignment::Natural);
    titleLabel->setTextColor(UXColor::blackColor());
    titleLabel->setFont(UXFontVoicemailUI::voicemailCaptionRegularFont());
    auto bundle = KQBundle::mainBundle();
    // Set once at setup, with the same key that the view model uses for its transcribing line;
    // empty without a main bundle.
    titleLabel->setText(
        bundle ? bundle->localizedStringForKey("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_TRANSCRIBING", {}, "VoicemailUI")
               : std::string());
    titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel->setUserInteractionEnabled(false);
    foregroundView_->addSubview(titleLabel);

    progressView = UXProgressView::initWithFrame({});
    progressView->setProgressViewStyle(1);
    progressView->setUserInteractionEnabled(false);
    progressView->setProgressTintColor(UXColor::systemBlueColor());
    progressView->setTrackTintColor(UXColor::systemMidGrayColor());
    progressView->layer()->setCornerRadius(2);
    // The corner radius alone doesn't clip what the bar draws inside; masking makes the ends of
    // the track and fill round.
    progressView->layer()->setMasksToBounds(true);
    progressView->setClipsToBounds(true);
    progressView->setTranslatesAutoresizingMaskIntoConstraints(false);
    foregroundView_->addSubview(progressView);
}

// Scales the 20 point offset with the caption font, the same one the title uses, so the gap above
// the text grows with it. Shared by loadConstraints and updateConstraintsConstants so that both
// give the same value.
double VMMessageTranscriptionProgressView::titleLabelFirstBaselineLayoutConstraintConstant() const
{
    return VMVoicemailFonts::metricsScaledValue(UXFontVoicemailUI::voicemailCaptionRegularFont(), 20);
}

// Nothing here fixes a height or ties the title to the bar: the title hangs from the top and the
// bar sits on the bottom, so the height has to come from outside. Each constraint is kept in a
// member so that it can be changed or removed later.
void VMMessageTranscriptionProgressView::loadConstraints()
{
    UXView& foreground = *foregroundView_;
    UXLabel& title = *titleLabel;
    UXProgressView& bar = *progressView;
    foregroundViewLeadingAnchorLayoutConstraint = VMNamedConstraint(foreground.leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
                                                        "foregroundViewLeadingAnchorLayoutConstraint");
    foregroundViewTrailingAnchorLayoutConstraint = VMNamedConstraint(
        foreground.trailingAnchor().constraintEqualToAnchor(trailingAnchor()), "foregroundViewTrailingAnchorLayoutConstraint");
    foregroundViewTopAnchorLayoutConstraint =
        VMNamedConstraint(foreground.topAnchor().constraintEqualToAnchor(topAnchor()), "foregroundViewTopAnchorLayoutConstraint");
    foregroundViewBottomAnchorLayoutConstraint = VMNamedConstraint(foreground.bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
                                                       "foregroundViewBottomAnchorLayoutConstraint");
    titleLabelCenterXLayoutConstraint =
        VMNamedConstraint(title.centerXAnchor().constraintEqualToAnchor(foreground.centerXAnchor()), "titleLabelCenterXLayoutConstraint");
    // Written from the foreground's edge to the title's, which makes the positive 30 an inset.
    // Together with the centring it caps the title's width: in a 320 point view, at 260 points.
    titleLabelTrailingLayoutConstraint = VMNamedConstraint(
        foreground.trailingAnchor().constraintGreaterThanOrEqualToAnchor(title.trailingAnchor(), 30),
        "titleLabelTrailingLayoutConstraint");
    // Never binds: the title is centred and kept 30 points inside the trailing edge already.
    titleLabelLeadingLayoutConstraint = VMNamedConstraint(
        title.leadingAnchor().constraintGreaterThanOrEqualToAnchor(foreground.leadingAnchor(), 30),
        "titleLabelLeadingLayoutConstraint");
    titleLabelFirstBaselineLayoutConstraint =
        VMNamedConstraint(title.firstBaselineAnchor().constraintEqualToAnchor(foreground.topAnchor(),
                                                                  titleLabelFirstBaselineLayoutConstraintConstant()),
              "titleLabelFirstBaselineLayoutConstraint");
    // Agrees with the leading and trailing constraints below only while their insets are equal. At
    // 320 points wide the bar runs from 30 to 290, centred on 160; changing one inset to 40 would
    // move that centre by 5 and conflict with this.
    progressViewCenterXLayoutConstraint =
        VMNamedConstraint(bar.centerXAnchor().constraintEqualToAnchor(foreground.centerXAnchor()), "progressViewCenterXLayoutConstraint");
    progressViewLeadingLayoutConstraint = VMNamedConstraint(bar.leadingAnchor().constraintEqualToAnchor(foreground.leadingAnchor(), 30),
                                                "progressViewLeadingLayoutConstraint");
    progressViewTrailingLayoutConstraint = VMNamedConstraint(
        foreground.trailingAnchor().constraintEqualToAnchor(bar.trailingAnchor(), 30), "progressViewTrailingLayoutConstraint");
    progressViewBottomLayoutConstraint = VMNamedConstraint(foreground.bottomAnchor().constraintEqualToAnchor(bar.bottomAnchor(), 10),
                                               "progressViewBottomLayoutConstraint");
    // A constraint has no effect until activated, so a new one must be added to this list and also
    // to the one in unloadConstraints.
    UXLayoutConstraint::activateConstraints(
        {foregroundViewLeadingAnchorLayoutConstraint, foregroundViewTrailingAnchorLayoutConstraint,
         foregroundViewTopAnchorLayoutConstraint, foregroundViewBottomAnchorLayoutConstraint, titleLabelCenterXLayoutConstraint,
         titleLabelTrailingLayoutConstraint, titleLabelLeadingLayoutConstraint, titleLabelFirstBaselineLayoutConstraint,
         progressViewCenterXLayoutConstraint, progressViewLeadingLayoutConstraint, progressViewTrailingLayoutConstraint,
         progressViewBottomLayoutConstraint});
    KJView::loadConstraints();
}

// Undoes loadConstraints in reverse order, base class first. The null test lets it run before any
// load, or twice in a row.
void VMMessageTranscriptionProgressView::unloadConstraints()
{
    KJView::unloadConstraints();
    // Holds the addresses of the members, so the loop can clear the members themselves and not
    // copies of them.
    for (UXLayoutConstraintRef* constraint :
         {&titleLabelCenterXLayoutConstraint, &titleLabelTrailingLayoutConstraint, &titleLabelLeadingLayoutConstraint,
          &titleLabelFirstBaselineLayoutConstraint, &progressViewCenterXLayoutConstraint, &progressViewLeadingLayoutConstraint,
          &progressViewTrailingLayoutConstraint, &progressViewBottomLayoutConstraint,
          &foregroundViewLeadingAnchorLayoutConstraint, &foregroundViewTrailingAnchorLayoutConstraint,
          &foregroundViewTopAnchorLayoutConstraint, &foregroundViewBottomAnchorLayoutConstraint}) {
        // Deactivating comes before the reset because the layout would otherwise keep applying a
        // constraint that this view can no longer reach. The null left behind is what
        // updateConstraintsConstants tests for.
        if (*constraint) (*constraint)->setActive(false);
        *constraint = nullptr;
    }
}

void VMMessageTranscriptionProgressView::updateConstraintsConstants()
{
    KJView::updateConstraintsConstants();
    // Null before the constraints are loaded and after they are unloaded. This is the only
    // constant that depends on the font, so the fixed insets need no refresh.
    if (titleLabelFirstBaselineLayoutConstraint)
        titleLabelFirstBaselineLayoutConstraint->setConstant(titleLabelFirstBaselineLayoutConstraintConstant());
    // Runs even when no constraints are loaded, so the label must already exist.
    titleLabel->sizeToFit();
}
