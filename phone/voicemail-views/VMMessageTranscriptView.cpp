/*
 * Shows a voicemail transcript under a title, with a spinner while transcription runs and a
 * feedback line whose links report an opinion. setViewModel copies the model's texts into the
 * views and picks the state; the apply methods then express that state by swapping constraint
 * priorities between 1 and 999, so no constraint is added or removed. The subviews from commonInit
 * must exist before a model is set, whereas the constraints may load before or after it. Taps on
 * feedback links, whether found by the tap recognizer or reported by the text view, both end in
 * openFeedbackURL.
 */
#include "phone/voicemail-views/VMMessageTranscriptView.h"

#include <cmath>

#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "phone/voicemail-views/VMLayoutSupport.h"
#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"

KQ_REGISTER_CLASS(VMMessageTranscriptView)

namespace {
// Looks the key up in the VoicemailUI table, and gives an empty string when there is no main
// bundle.
std::string voicemailUIString(const char* key)
{
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "VoicemailUI") : std::string();
}

}  // namespace

std::shared_ptr<VMMessageTranscriptView> VMMessageTranscriptView::init()
{
    // commonInit calls shared_from_this, so a shared_ptr must own the view before _initWithFrame.
    // The tint observer takes that same pointer.
    auto view = std::shared_ptr<VMMessageTranscriptView>(new VMMessageTranscriptView());
    view->_initWithFrame({});
    view->tintObserver_.observe(view);
    return view;
}

void VMMessageTranscriptView::commonInit()
{
    KJView::commonInit();
    auto self = std::static_pointer_cast<VMMessageTranscriptView>(shared_from_this());
    // The recognizer closures below capture this weak pointer. The view holds its recognizers, so
    // a strong capture would be a cycle and the view would never be freed.
    std::weak_ptr<VMMessageTranscriptView> weak = self;
    setClipsToBounds(true);

    titleLabel = UXLabel::initWithFrame({});
    titleLabel->setAdjustsFontSizeToFitWidth(false);
    titleLabel->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    titleLabel->setTextAlignment(UXTextAlignment::Natural);
    titleLabel->setText(voicemailUIString("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_TITLE"));
    titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel->setUserInteractionEnabled(false);
    addSubview(titleLabel);

    textView = UXTextView::initWithFrame({});
    textView->setContentInset({});
    textView->setDataDetectorTypes(UXDataDetectorTypes::All);
    textView->setDelaysContentTouches(false);
    textView->setEditable(false);
    textView->setLineHeight(textViewLineHeight());
    // Scrolling is off and the line limit of 0 means unlimited, so the transcript takes the height
    // its text needs and does not scroll inside itself.
    textView->setScrollEnabled(false);
    textView->textContainer().lineBreakMode = UXLineBreakMode::ByTruncatingTail;
    // Together with the zero insets this puts the text flush with the text view's edge, and so in
    // line with the title, which shares the same leading anchor.
    textView->textContainer().lineFragmentPadding = 0;
    textView->textContainer().maximumNumberOfLines = 0;
    textView->setTextContainerInset({});
    textView->setTranslatesAutoresizingMaskIntoConstraints(false);
    textView->setUserInteractionEnabled(true);
    addSubview(textView);

    // On other installs twoFingerTapRecognizer stays null, so code that uses it has to check
    // first.
    if (KQDeviceAnswers::isInternalInstall()) {
        twoFingerTapRecognizer = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
            if (auto view = weak.lock()) view->handleTextViewTapGesture(static_cast<UXTapGestureRecognizer&>(recognizer));
        });
        twoFingerTapRecognizer->setNumberOfTouchesRequired(2);
        addGestureRecognizer(twoFingerTapRecognizer);
    }

    feedbackTextView = UXTextView::initWithFrame({});
    feedbackTextView->setContentInset({});
    feedbackTextView->setDataDetectorTypes(UXDataDetectorTypes::Link);
    feedbackTextView->setDelaysContentTouches(false);
    feedbackTextView->setEditable(false);
    UXTextAttributes linkAttributes;
    linkAttributes.foregroundColor = UXColor::systemBlueColor();
    feedbackTextView->setLinkTextAttributes(linkAttributes);
    feedbackTextView->setScrollEnabled(false);
    // The line cannot be selected, so link taps are resolved by the recognizer added below, which
    // looks up the link under the finger itself.
    feedbackTextView->setSelectable(false);
    feedbackTextView->textContainer().lineFragmentPadding = 0;
    feedbackTextView->textContainer().maximumNumberOfLines = 0;
    feedbackTextView->setTextContainerInset({});
    feedbackTextView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Only the feedback line's links are feedback; the transcript's own links are not.
    feedbackTextView->setDelegate(std::static_pointer_cast<UXTextViewDelegate>(self));
    addSubview(feedbackTextView);
    feedbackTextView->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto view = weak.lock()) view->handleFeedbackTextViewTapGesture(static_cast<UXTapGestureRecognizer&>(recognizer));
    }));
    // Switches off the long-press recognizers the text view has at this moment; one added later
    // would stay enabled. The tap recognizer just added is of another kind and keeps working.
    for (const auto& recognizer : feedbackTextView->gestureRecognizers())
        if (kq::as<UXLongPressGestureRecognizer>(recognizer)) recognizer->setEnabled(false);

    indicatorView = UXActivityIndicatorView::initWithFrame({});
    indicatorView->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::Gray);
    indicatorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    indicatorView->setUserInteractionEnabled(false);
    addSubview(indicatorView);
}

double VMMessageTranscriptView::titleLabelFirstBaselineLayoutConstraintConstant() const
{
    return VMVoicemailFonts::metricsScaledValue(UXFontVoicemailUI::voicemailCaptionRegularFont(), 24);
}

// The 24 points grow with the headline font and are rounded up to whole points: a scaled value of
// 28.3 gives 29. The result serves both as the distance from the title's last baseline and, with
// the accessory views hidden, from the view's top.
double VMMessageTranscriptView::textViewFirstBaselineLayoutConstraintConstant() const
{
    return std::ceil(UXFontVoicemailUI::voicemailHeadlineShortFont()->_scaledValueForValue(24));
}

// Least distance from the transcript's last baseline to the top of the feedback line, scaled with
// the body font.
double VMMessageTranscriptView::textViewLastBaselineLayoutConstraintConstant() const
{
    return std::ceil(KJFonts::shortBodyFont()->_scaledValueForValue(20));
}

// Scaled with the same body font as the gap below the transcript, so both grow together when the
// text size changes; a scaled value of 25.4 becomes 26.
double VMMessageTranscriptView::textViewLineHeight() const
{
    return std::ceil(KJFonts::shortBodyFont()->_scaledValueForValue(22));
}

// Builds the constraints once, including rival pairs for the title's and the transcript's
// baselines. Both rivals of a pair are active together: neither 1 nor 999 is the required
// priority, so the weaker one gives way without a conflict.
void VMMessageTranscriptView::loadConstraints()
{
    UXActivityIndicatorView& indicator = *indicatorView;
    UXLabel& title = *titleLabel;
    UXTextView& text = *textView;
    UXTextView& feedback = *feedbackTextView;
    indicatorViewTopLayoutConstraint = VMNamedConstraint(
        indicator.topAnchor().constraintEqualToAnchor(topAnchor(), indicatorViewTopLayoutConstraintConstant()),
        "indicatorViewTopLayoutConstraint");
    indicatorViewCenterXLayoutConstraint =
        VMNamedConstraint(indicator.centerXAnchor().constraintEqualToAnchor(centerXAnchor()), "indicatorViewCenterXLayoutConstraint");
    // Rival of the next constraint: it hangs the title from the spinner's bottom, and starts weak
    // because no transcription is assumed.
    titleLabelTopLayoutConstraint = VMNamedConstraint(title.firstBaselineAnchor().constraintEqualToAnchor(
                                              indicator.bottomAnchor(), titleLabelFirstBaselineLayoutConstraintConstant()),
                                          "titleLabelTopLayoutConstraint", 1);
    titleLabelFirstBaselineLayoutConstraint = VMNamedConstraint(
        title.firstBaselineAnchor().constraintEqualToAnchor(topAnchor(), titleLabelFirstBaselineLayoutConstraintConstant()),
        "titleLabelFirstBaselineLayoutConstraint", 999);
    titleLabelLeadingLayoutConstraint =
        VMNamedConstraint(title.leadingAnchor().constraintEqualToAnchor(leadingAnchor()), "titleLabelLeadingLayoutConstraint");
    titleLabelTrailingLayoutConstraint = VMNamedConstraint(trailingAnchor().constraintGreaterThanOrEqualToAnchor(title.trailingAnchor()),
                                               "titleLabelTrailingLayoutConstraint");
    textViewLeadingLayoutConstraint =
        VMNamedConstraint(text.leadingAnchor().constraintEqualToAnchor(leadingAnchor()), "textViewLeadingLayoutConstraint");
    textViewTrailingLayoutConstraint =
        VMNamedConstraint(trailingAnchor().constraintEqualToAnchor(text.trailingAnchor()), "textViewTrailingLayoutConstraint");
    textViewFirstBaselineLayoutConstraint =
        VMNamedConstraint(text.firstBaselineAnchor().constraintEqualToAnchor(title.lastBaselineAnchor(),
                                                                 textViewFirstBaselineLayoutConstraintConstant()),
              "textViewFirstBaselineLayoutConstraint", 999);
    // An inequality, so the feedback line may sit lower than the minimum gap but never closer to
    // the transcript.
    textViewLastBaselineLayoutConstraint =
        VMNamedConstraint(feedback.topAnchor().constraintGreaterThanOrEqualToAnchor(text.lastBaselineAnchor(),
                                                                        textViewLastBaselineLayoutConstraintConstant()),
              "textViewLastBaselineLayoutConstraint");
    // A second name for the same object: changing the constant or priority through either name
    // changes both. That is also why only one of the two names is in the activation list.
    feedbackTextViewTopLayoutConstraint = textViewLastBaselineLayoutConstraint;
    // Rival of textViewFirstBaselineLayoutConstraint: it measures from the view's top instead of
    // from the title, for when the title is hidden.
    textViewFirstBaselineWithoutAccessoryViewsLayoutConstraint =
        VMNamedConstraint(text.firstBaselineAnchor().constraintEqualToAnchor(topAnchor(), textViewFirstBaselineLayoutConstraintConstant()),
              "textViewFirstBaselineWithoutAccessoryViewsLayoutConstraint", 1);
    textViewBottomLayoutConstraint = VMNamedConstraint(text.bottomAnchor().constraintGreaterThanOrEqualToAnchor(bottomAnchor()),
                                           "textViewBottomLayoutConstraint", 1);
    feedbackTextViewCenterXLayoutConstraint = VMNamedConstraint(feedback.centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
                                                    "feedbackTextViewCenterXLayoutConstraint");
    feedbackTextViewLeadingLayoutConstraint = VMNamedConstraint(feedback.leadingAnchor().constraintGreaterThanOrEqualToAnchor(leadingAnchor()),
                                                    "feedbackTextViewLeadingLayoutConstraint");
    feedbackTextViewTrailingLayoutConstraint = VMNamedConstraint(
        trailingAnchor().constraintGreaterThanOrEqualToAnchor(feedback.trailingAnchor()), "feedbackTextViewTrailingLayoutConstraint");
    feedbackTextViewBottomLayoutConstraint = VMNamedConstraint(bottomAnchor().constraintGreaterThanOrEqualToAnchor(feedback.bottomAnchor()),
                                                   "feedbackTextViewBottomLayoutConstraint");
    // A model or the hide flag may have been set before the constraints existed, when the apply
    // methods returned early. Running them here replaces the starting priorities with those of the
    // current state.
    applyTitlePriorities();
    applyTextPriorities();
    UXLayoutConstraint::activateConstraints(
        {indicatorViewTopLayoutConstraint, indicatorViewCenterXLayoutConstraint, titleLabelTopLayoutConstraint,
         titleLabelFirstBaselineLayoutConstraint, titleLabelLeadingLayoutConstraint, titleLabelTrailingLayoutConstraint,
         textViewLeadingLayoutConstraint, textViewTrailingLayoutConstraint, textViewFirstBaselineLayoutConstraint,
         textViewLastBaselineLayoutConstraint, textViewFirstBaselineWithoutAccessoryViewsLayoutConstraint,
         textViewBottomLayoutConstraint, feedbackTextViewCenterXLayoutConstraint, feedbackTextViewLeadingLayoutConstraint,
         feedbackTextViewTrailingLayoutConstraint, feedbackTextViewBottomLayoutConstraint});
    KJView::loadConstraints();
}

void VMMessageTranscriptView::applyTitlePriorities()
{
    // loadConstraints assigns both title constraints before it calls this, so testing one stands
    // for both.
    if (!titleLabelFirstBaselineLayoutConstraint) return;
    bool transcribing = viewModel_ && viewModel_->isTranscribing();
    // While transcribing, the title's baseline follows the spinner's bottom (999) and its tie to
    // the view's top drops to 1; otherwise the two values trade places. A missing model counts as
    // not transcribing.
    titleLabelFirstBaselineLayoutConstraint->setPriority(transcribing ? 1 : 999);
    titleLabelTopLayoutConstraint->setPriority(transcribing ? 999 : 1);
}

void VMMessageTranscriptView::applyTextPriorities()
{
    if (!textViewFirstBaselineLayoutConstraint) return;
    // With hide set, the transcript's baseline is measured from the view's top and its bottom is
    // asked to reach the view's bottom, both at 999, while the tie to the title falls to 1.
    // Without hide, the first two are 1 and the tie is 999.
    textViewFirstBaselineWithoutAccessoryViewsLayoutConstraint->setPriority(hideAccessoryViews_ ? 999 : 1);
    textViewBottomLayoutConstraint->setPriority(hideAccessoryViews_ ? 999 : 1);
    textViewFirstBaselineLayoutConstraint->setPriority(hideAccessoryViews_ ? 1 : 999);
}

void VMMessageTranscriptView::setViewModel(const std::shared_ptr<VMMessageTranscriptViewModel>& viewModel)
{
    // Compares pointers, not content: setting the same model again does nothing, even if its
    // transcribing state has changed since.
    if (viewModel == viewModel_) return;
    viewModel_ = viewModel;
    if (viewModel_)
        viewModel_->setTintColorDelegate(
            std::static_pointer_cast<VMTranscriptTintColorDelegate>(
                std::static_pointer_cast<VMMessageTranscriptView>(shared_from_this())));
    // A null model leaves the earlier texts in place, but the lines below still stop and hide the
    // spinner.
    _refreshAttributedText();
    bool transcribing = viewModel_ && viewModel_->isTranscribing();
    indicatorView->setHidden(!transcribing);
    // Feedback is withheld until there is a finished transcript, even when the accessory views are
    // allowed.
    feedbackTextView->setHidden(transcribing || hideAccessoryViews_);
    if (transcribing) indicatorView->startAnimating();
    else indicatorView->stopAnimating();
    applyTitlePriorities();
    setNeedsUpdateConstraints();
}

void VMMessageTranscriptView::setHideAccessoryViews(bool hide)
{
    // An unchanged value returns before visibility and priorities are touched, so repeated calls
    // cost nothing.
    if (hide == hideAccessoryViews_) return;
    hideAccessoryViews_ = hide;
    titleLabel->setHidden(hide);
    feedbackTextView->setHidden(hide);
    applyTextPriorities();
}

bool VMMessageTranscriptView::shouldShowFeedbackTextView() const
{
    auto text = feedbackTextView->attributedText();
    // Needs reporting to be available, a non-empty feedback text in the view itself, and a model
    // that is not marked donated. A missing model does not block it.
    return PHVoicemailFeedbackReportingAvailable() && text && text->length() > 0 && !(viewModel_ && viewModel_->donated());
}

// Runs for a new model, a tint change and each pass over the constraint constants, so the strings
// are asked of the model again each time rather than kept from an earlier look.
void VMMessageTranscriptView::_refreshAttributedText()
{
    // Without a model the view keeps its first title rather than going blank.
    if (!viewModel_) return;
    feedbackTextView->setAttributedText(viewModel_->localizedAttributedFeedbackText());
    textView->setAttributedText(viewModel_->localizedAttributedText());
    titleLabel->setAttributedText(viewModel_->localizedAttributedTitle());
}

void VMMessageTranscriptView::tintColorDidChange() { _refreshAttributedText(); }

void VMMessageTranscriptView::updateConstraintsConstants()
{
    KJView::updateConstraintsConstants();
    // The texts have to be current before the sizing at the end of this method, which measures
    // them.
    _refreshAttributedText();
    // Constants can be updated before loadConstraints has run, when these pointers are still null.
    if (titleLabelFirstBaselineLayoutConstraint) {
        titleLabelFirstBaselineLayoutConstraint->setConstant(titleLabelFirstBaselineLayoutConstraintConstant());
        indicatorViewTopLayoutConstraint->setConstant(indicatorViewTopLayoutConstraintConstant());
        textViewFirstBaselineLayoutConstraint->setConstant(textViewFirstBaselineLayoutConstraintConstant());
        textViewLastBaselineLayoutConstraint->setConstant(textViewLastBaselineLayoutConstraintConstant());
    }
    textView->setLineHeight(textViewLineHeight());
    // The width is set on all three views before sizeToFit, so that their heights are measured
    // with lines wrapped at the view's present width.
    double width = bounds().width();
    feedbackTextView->setPreferredMaxLayoutWidth(width);
    textView->setPreferredMaxLayoutWidth(width);
    titleLabel->setPreferredMaxLayoutWidth(width);
    // 0 lifts the line limit, so at the accessibility sizes a long title wraps. Otherwise it keeps
    // to one line and is cut at the tail.
    titleLabel->setNumberOfLines(isAccessiblityConstraintsEnabled() ? 0 : 1);
    feedbackTextView->sizeToFit();
    textView->sizeToFit();
    titleLabel->sizeToFit();
}

void VMMessageTranscriptView::handleFeedbackTextViewTapGesture(UXTapGestureRecognizer& recognizer)
{
    // A tap counts only once it has ended, so the other recognizer states cannot report feedback.
    if (recognizer.state() != UXGestureRecognizerState::Ended) return;
    // Takes the text position nearest the finger, so a tap slightly beside a link can still
    // resolve to it. Where the styling there has no link, the tap is ignored.
    size_t position = feedbackTextView->closestPositionToPoint(recognizer.locationInView(feedbackTextView.get()));
    auto attributes = feedbackTextView->textStylingAtPositionInDirection(position, true);
    if (!attributes || !attributes->link) return;
    if (auto url = KQURL::URLWithString(*attributes->link)) openFeedbackURL(*url);
}

void VMMessageTranscriptView::openFeedbackURL(const KQURL& url)
{
    // The address is never opened: it is a marker, compared as a string with the model's three
    // feedback URLs. One that matches none of them is reported as Neutral.
    const std::string& link = url.absoluteString();
    auto kind = link == VMMessageTranscriptViewModel::neutralFeedbackURL().absoluteString()    ? VMMessageTranscriptFeedback::Neutral
                : link == VMMessageTranscriptViewModel::negativeFeedbackURL().absoluteString() ? VMMessageTranscriptFeedback::Negative
                : link == VMMessageTranscriptViewModel::positiveFeedbackURL().absoluteString() ? VMMessageTranscriptFeedback::Positive
                                                                                               : VMMessageTranscriptFeedback::Neutral;
    // The delegate hears of the feedback before the line changes. If it is already gone, the line
    // is still replaced below.
    if (auto delegate = delegate_.lock()) delegate->messageTranscriptViewDidReportFeedback(*this, static_cast<uint64_t>(kind));

    auto line = feedbackTextView->attributedText();
    // The text is replaced inside a copy of the current line, so the new words can take on its
    // styling; an absent line starts from an empty string.
    auto reported = line ? UXMutableAttributedString::mutableCopyOf(*line) : UXMutableAttributedString::initWithString("");
    reported->replaceCharactersInRangeWithString({0, reported->length()},
                                                 voicemailUIString("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_REPORTED"));
    for (const auto& run : reported->runs()) {
        if (!run.attributes.link) continue;
        UXTextAttributes plain = run.attributes;
        // The replaced text can inherit the link as well. Left in, it would make the confirmation
        // tappable and let the same feedback be reported again.
        plain.link.reset();
        reported->setAttributesRange(plain, run.range);
    }
    feedbackTextView->setAttributedText(reported->immutableCopy());
    // The confirmation may differ in length from the old line, so the view is measured again.
    feedbackTextView->sizeToFit();
}

void VMMessageTranscriptView::handleTextViewTapGesture(UXTapGestureRecognizer& recognizer)
{
    // Passed on whatever the recognizer's state, unlike the feedback handler, so the delegate has
    // to look at the state if it matters.
    if (auto delegate = delegate_.lock()) delegate->messageTranscriptViewDidReceiveTapGesture(*this, recognizer);
}

// Called for the feedback line only, as that is the one text view given this object as its
// delegate.
bool VMMessageTranscriptView::textViewShouldInteractWithURLInRangeInteraction(UXTextView&, const KQURL& url, UXRange,
                                                                             UXTextItemInteraction)
{
    openFeedbackURL(url);
    // False tells the text view not to carry out its own action for the link, which
    // openFeedbackURL has already dealt with.
    return false;
}

UXColorRef VMMessageTranscriptView::_accessibilityHigherContrastTintColorForColor(const UXColorRef& color)
{
    return accessibilityHigherContrastTintColorForColor(color);
}
