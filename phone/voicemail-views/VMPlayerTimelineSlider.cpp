/*
 * Shows playback time as a slider above two text labels. The slider holds the duration and elapsed
 * time; this view stores neither and derives both label texts from the slider after a setter has
 * changed it. Subviews are made once in loadView, while constraints come in two shapes, with or
 * without labels, that setLabelsEnabled switches between by dropping the old set and asking for a
 * new pass. Slider callbacks travel the other way, to a weakly held delegate.
 */
#include "phone/voicemail-views/VMPlayerTimelineSlider.h"

#include <cmath>

#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "phone/voicemail-views/VMLayoutSupport.h"
#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/ui/UXLayoutFitting.h"

KQ_REGISTER_CLASS(VMPlayerTimelineSlider)

namespace {
// The phone app's bundle, whichever process shows the view.
constexpr const char* kPhoneAppBundlePath = "/Applications/Callwright.app";

}  // namespace

// The object must belong to a shared_ptr before set-up runs, because loadView calls
// shared_from_this to make this view the slider's delegate. That is why the building cannot move
// into the constructor.
std::shared_ptr<VMPlayerTimelineSlider> VMPlayerTimelineSlider::init()
{
    auto view = std::shared_ptr<VMPlayerTimelineSlider>(new VMPlayerTimelineSlider());
    view->_initWithFrame({});
    view->tintObserver_.observe(view);
    return view;
}

std::string VMPlayerTimelineSlider::unknownDurationText()
{
    // The installed app's tables, else the running app's own (an app run from its build is not installed).
    auto bundle = KQBundle::bundleWithPath(KQRoot::resolve(kPhoneAppBundlePath));
    if (!bundle) bundle = KQBundle::mainBundle();
    // With neither bundle at hand the key itself becomes the text, so a label still shows
    // something.
    return bundle ? bundle->localizedStringForKey("UNKNOWN_DURATION", {}, "Voicemail") : std::string("UNKNOWN_DURATION");
}

// Setting a null formatter makes the next call create a fresh one. The result refers to the member
// itself, so a caller that keeps the reference sees a later replacement.
const std::shared_ptr<MDTimeFormatter>& VMPlayerTimelineSlider::timeFormatter()
{
    if (!timeFormatter_) timeFormatter_ = MDTimeFormatter::init();
    return timeFormatter_;
}

void VMPlayerTimelineSlider::commonInit()
{
    KJView::commonInit();
    labelsEnabled_ = true;
    loadView();
}

// A new label reads as unknown duration until updateLabels first runs, so it does not show a
// made-up zero time.
std::shared_ptr<UXLabel> VMPlayerTimelineSlider::makeLabel(UXTextAlignment alignment) const
{
    auto label = UXLabel::initWithFrame({});
    label->setBackgroundColor(nullptr);
    label->setLineBreakMode(UXLineBreakMode::ByClipping);
    label->setOpaque(false);
    label->setText(unknownDurationText());
    label->setTextAlignment(alignment);
    // Constraints derived from the autoresizing mask would pin the empty starting frame and
    // conflict with those from loadLabelConstraints.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

void VMPlayerTimelineSlider::loadView()
{
    // Playback content keeps its left-to-right direction in right-to-left languages, so elapsed
    // time stays on the left. The slider gets the same attribute below, to run the same way as its
    // labels.
    setSemanticContentAttribute(UXSemanticContentAttribute::Playback);
    slider_ = VMDetailSlider::init();
    slider_->setDelegate(std::static_pointer_cast<VMPlayerTimelineSlider>(shared_from_this()));
    slider_->setSemanticContentAttribute(UXSemanticContentAttribute::Playback);
    slider_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(slider_);
    elapsedTimeLabel_ = makeLabel(UXTextAlignment::Right);
    addSubview(elapsedTimeLabel_);
    remainingTimeLabel_ = makeLabel(UXTextAlignment::Left);
    addSubview(remainingTimeLabel_);
    // Colours and fonts are applied last because both methods dereference the two labels.
    _updateTextColor();
    updateFonts();
}

// Gives the minimum distance from the slider's baseline to the label's: a base of 16 put through
// the footnote font's metrics. It is read while constraints are built, so a new text size reaches
// the layout when they are built again.
double VMPlayerTimelineSlider::elapsedTimeLabelFirstBaselineAnchorLayoutConstraintConstant() const
{
    return VMVoicemailFonts::metricsScaledValue(KJFonts::shortFootnoteFont(), 16);
}

double VMPlayerTimelineSlider::remainingTimeLabelFirstBaselineAnchorLayoutConstraintConstant() const
{
    return VMVoicemailFonts::metricsScaledValue(KJFonts::shortFootnoteFont(), 16);
}

// The slider's top and sides are pinned in both shapes; what closes the bottom differs. With
// labels, the labels hold the view's bottom edge down; without them, the slider's own bottom is
// tied to it, otherwise nothing here would relate the view's height to its content.
void VMPlayerTimelineSlider::loadConstraints()
{
    KJView::loadConstraints();
    sliderLeadingAnchorLayoutConstraint =
        VMNamedConstraint(slider_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()), "sliderLeadingAnchorLayoutConstraint");
    sliderTrailingAnchorLayoutConstraint =
        VMNamedConstraint(trailingAnchor().constraintEqualToAnchor(slider_->trailingAnchor()), "sliderTrailingAnchorLayoutConstraint");
    sliderTopAnchorLayoutConstraint =
        VMNamedConstraint(slider_->topAnchor().constraintEqualToAnchor(topAnchor()), "sliderTopAnchorLayoutConstraint");
    UXLayoutConstraint::activateConstraints(
        {sliderLeadingAnchorLayoutConstraint, sliderTrailingAnchorLayoutConstraint, sliderTopAnchorLayoutConstraint});
    if (labelsEnabled_) {
        loadLabelConstraints();
    } else {
        sliderBottomAnchorLayoutConstraint =
            VMNamedConstraint(bottomAnchor().constraintEqualToAnchor(slider_->bottomAnchor()), "sliderBottomAnchorLayoutConstraint");
        sliderBottomAnchorLayoutConstraint->setActive(true);
    }
    if (isAccessiblityConstraintsEnabled()) loadAccessibilityConstraints();
}

// Both labels must already be subviews when these are activated, since a constraint needs a common
// ancestor; setLabelsEnabled therefore adds them back before requesting the pass.
void VMPlayerTimelineSlider::loadLabelConstraints()
{
    UXLabel& elapsed = *elapsedTimeLabel_;
    UXLabel& remaining = *remainingTimeLabel_;
    elapsedTimeLabelLeadingAnchorLayoutConstraint = VMNamedConstraint(elapsed.leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
                                                          "elapsedTimeLabelLeadingAnchorLayoutConstraint");
    // A minimum, not a fixed distance. With a constant of 16 and the slider's baseline at 30, the
    // label's baseline lies at 46 or lower.
    elapsedTimeLabelFirstBaselineAnchorLayoutConstraint =
        VMNamedConstraint(elapsed.firstBaselineAnchor().constraintGreaterThanOrEqualToAnchor(
                  slider_->lastBaselineAnchor(), elapsedTimeLabelFirstBaselineAnchorLayoutConstraintConstant()),
              "elapsedTimeLabelFirstBaselineAnchorLayoutConstraint");
    elapsedTimeLabelBottomAnchorLayoutConstraint = VMNamedConstraint(
        bottomAnchor().constraintGreaterThanOrEqualToAnchor(elapsed.bottomAnchor()), "elapsedTimeLabelBottomAnchorLayoutConstraint");
    // The labels may touch but not overlap; the inequality leaves any spare width between them.
    remainingTimeLabelLeadingAnchorLayoutConstraint =
        VMNamedConstraint(remaining.leadingAnchor().constraintGreaterThanOrEqualToAnchor(elapsed.trailingAnchor()),
              "remainingTimeLabelLeadingAnchorLayoutConstraint");
    remainingTimeLabelTrailingAnchorLayoutConstraint = VMNamedConstraint(
        trailingAnchor().constraintEqualToAnchor(remaining.trailingAnchor()), "remainingTimeLabelTrailingAnchorLayoutConstraint");
    remainingTimeLabelFirstBaselineAnchorLayoutConstraint =
        VMNamedConstraint(remaining.firstBaselineAnchor().constraintGreaterThanOrEqualToAnchor(
                  slider_->lastBaselineAnchor(), remainingTimeLabelFirstBaselineAnchorLayoutConstraintConstant()),
              "remainingTimeLabelFirstBaselineAnchorLayoutConstraint");
    remainingTimeLabelBottomAnchorLayoutConstraint =
        VMNamedConstraint(bottomAnchor().constraintGreaterThanOrEqualToAnchor(remaining.bottomAnchor()),
              "remainingTimeLabelBottomAnchorLayoutConstraint");
    // Ties the two baselines together, so if one label is pushed lower the other follows and the
    // times stay on one line.
    labelBaselinesConstraint_ = remaining.firstBaselineAnchor().constraintEqualToAnchor(elapsed.firstBaselineAnchor());
    UXLayoutConstraint::activateConstraints(
        {elapsedTimeLabelLeadingAnchorLayoutConstraint, elapsedTimeLabelFirstBaselineAnchorLayoutConstraint,
         elapsedTimeLabelBottomAnchorLayoutConstraint, remainingTimeLabelLeadingAnchorLayoutConstraint,
         remainingTimeLabelTrailingAnchorLayoutConstraint, remainingTimeLabelFirstBaselineAnchorLayoutConstraint,
         remainingTimeLabelBottomAnchorLayoutConstraint, labelBaselinesConstraint_});
}

// Covers both shapes, so some entries may be null: the slider's bottom constraint, for one, does
// not exist until the labels have been off. The members keep their inactive constraints until
// loadConstraints or loadLabelConstraints assigns new ones.
void VMPlayerTimelineSlider::unloadConstraints()
{
    KJView::unloadConstraints();
    for (const auto* constraint :
         {&sliderBottomAnchorLayoutConstraint, &sliderLeadingAnchorLayoutConstraint, &sliderTopAnchorLayoutConstraint,
          &sliderTrailingAnchorLayoutConstraint, &elapsedTimeLabelBottomAnchorLayoutConstraint,
          &elapsedTimeLabelLeadingAnchorLayoutConstraint, &elapsedTimeLabelFirstBaselineAnchorLayoutConstraint,
          &remainingTimeLabelBottomAnchorLayoutConstraint, &remainingTimeLabelLeadingAnchorLayoutConstraint,
          &remainingTimeLabelFirstBaselineAnchorLayoutConstraint, &remainingTimeLabelTrailingAnchorLayoutConstraint,
          &labelBaselinesConstraint_})
        if (*constraint) (*constraint)->setActive(false);
}

// Works out where the elapsed label would sit if this view had the given height, then shifts the
// label's own baselines by that position: a label placed at y 40 with its first baseline at 12
// gives 52. The base answer is used when labels are off, the label is not in this view, no frame
// is found, or the call comes from inside the placing itself.
UXView::Baselines VMPlayerTimelineSlider::_baselinesBelowTopAtHeight(double height) const
{
    const auto& label = viewForFirstBaselineLayout();
    if (!labelsEnabled_ || placingBaselineLabel_ || label->superview().get() != this)
        return KJView::_baselinesBelowTopAtHeight(height);
    // Clears the flag on every way out, including the early return below and an exception; a flag
    // left set would send later queries to the base answer.
    struct Placing {
        bool& flag;
        explicit Placing(bool& placing) : flag(placing) { flag = true; }
        ~Placing() { flag = false; }
    } placing(placingBaselineLabel_);
    const auto frame =
        kq::detail::placedFrameOfSubview(const_cast<VMPlayerTimelineSlider&>(*this), {bounds().width(), height}, *label);
    if (!frame) return KJView::_baselinesBelowTopAtHeight(height);
    // The label is asked with its own placed height, not the height of this view.
    const auto inside = label->_baselinesBelowTopAtHeight(frame->height());
    return {frame->y() + inside.first, frame->y() + inside.last};
}

// The slider's maximum is the stored value, so a repeated duration costs nothing. NaN is not equal
// to itself, so a NaN duration passes the test and turns the remaining time into the unknown text.
void VMPlayerTimelineSlider::setDuration(double duration)
{
    if (duration == slider_->maximumTime()) return;
    slider_->setMaximumTime(duration);
    updateLabels();
}

void VMPlayerTimelineSlider::setElapsedTimeAnimated(double elapsedTime, bool animated)
{
    slider_->setElapsedTimeAnimated(elapsedTime, animated);
    // Must follow the slider's change, since the texts are read back from it: with 15 elapsed of
    // 60, the labels are given 15 and 45.
    updateLabels();
}

void VMPlayerTimelineSlider::setLabelsEnabled(bool enabled)
{
    if (enabled == labelsEnabled_) return;
    // Set before the new constraint pass is requested, because loadConstraints picks its shape
    // from this flag. The old set is taken down before the labels join or leave.
    labelsEnabled_ = enabled;
    unloadConstraints();
    if (enabled) {
        addSubview(elapsedTimeLabel_);
        addSubview(remainingTimeLabel_);
    } else {
        // The members still own the removed labels, so updateLabels keeps their text current and
        // they return showing the right times.
        elapsedTimeLabel_->removeFromSuperview();
        remainingTimeLabel_->removeFromSuperview();
    }
    setNeedsUpdateConstraints();
}

// The remaining time is a subtraction, so NaN in either duration or elapsed time ends up here.
// Infinity is not NaN and goes to the formatter.
std::string VMPlayerTimelineSlider::localizedStringForTimeIntervalTimeFormatter(double interval,
                                                                               MDTimeFormatter& formatter) const
{
    if (std::isnan(interval)) return unknownDurationText();
    return formatter.stringFromSeconds(interval);
}

// One formatter serves both labels, so the style has to be set before each string. It is left in
// the remaining style, which anyone sharing it through timeFormatter() will find.
void VMPlayerTimelineSlider::updateLabels()
{
    auto& formatter = *timeFormatter();
    formatter.setStyle(MDTimeFormatterStyleElapsed);
    elapsedTimeLabel_->setText(localizedStringForTimeIntervalTimeFormatter(elapsedTime(), formatter));
    formatter.setStyle(MDTimeFormatterStyleRemaining);
    remainingTimeLabel_->setText(localizedStringForTimeIntervalTimeFormatter(remainingTime(), formatter));
}

void VMPlayerTimelineSlider::updateFonts()
{
    KJView::updateFonts();
    // Digits of equal width keep the text from shifting sideways as the seconds change.
    elapsedTimeLabel_->setFont(
        UXFontCallwrightAdditions::monospacedDigitSystemFontOfSize(KJFonts::shortFootnoteFont()->pointSize()));
    remainingTimeLabel_->setFont(elapsedTimeLabel_->font());
}

// Works the grey out again, as its contrast-adjusted form may differ. Both labels must exist by
// then.
void VMPlayerTimelineSlider::tintColorDidChange() { _updateTextColor(); }

void VMPlayerTimelineSlider::_updateTextColor()
{
    UXColorRef grey = accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor());
    elapsedTimeLabel_->setTextColor(grey);
    remainingTimeLabel_->setTextColor(grey);
}

// Locking keeps the delegate alive for the length of the call; if it has gone, the event is
// dropped. The other slider callbacks do the same.
void VMPlayerTimelineSlider::detailSliderTrackingDidBegin(VMDetailSlider&)
{
    if (auto delegate = delegate_.lock()) delegate->playerTimelineSliderScrubbingDidBegin(*this);
}

void VMPlayerTimelineSlider::detailSliderTrackingDidCancel(VMDetailSlider&)
{
    if (auto delegate = delegate_.lock()) delegate->playerTimelineSliderScrubbingDidCancel(*this);
}

void VMPlayerTimelineSlider::detailSliderTrackingDidEnd(VMDetailSlider&)
{
    if (auto delegate = delegate_.lock()) delegate->playerTimelineSliderScrubbingDidEnd(*this);
}

// Passes the time on without touching the labels, which change through setDuration or
// setElapsedTimeAnimated.
void VMPlayerTimelineSlider::detailSliderDidChangeElapsedTime(VMDetailSlider&, double elapsedTime)
{
    if (auto delegate = delegate_.lock()) delegate->playerTimelineSliderDidChangeElapsedTime(*this, elapsedTime);
}
