/*
 * Builds a voicemail table row out of an unread dot, a metadata view, player controls, a toolbar
 * and a transcript, all inside one scroll view, and opens or closes it as the row expands.
 * loadContentView creates the views, which loadConstraints then ties together, so it has to run
 * first. Expanding and collapsing swap priorities on constraints that are already in place, and
 * expanded_ is the shared state that both a reload and a toggle work from. Taps on the metadata,
 * the buttons and the toolbar are turned into an index path and passed to the cell's delegate or
 * the table's delegate; without an index path the button taps are dropped.
 */
#include "phone/Voicemail/XNVoicemailMessageTableViewCell.h"

#include "phone/voicemail-views/VMLayoutSupport.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(XNVoicemailMessageTableViewCellScrollView)
KQ_REGISTER_CLASS(XNVoicemailMessageTableViewCell)

namespace {
constexpr int kHorizontal = 0;
constexpr int kVertical = 1;

// Read afresh on each call, so a constant worked out after a text size change uses the new
// category.
const std::string& currentCategory() { return UXApplication::sharedApplication()->preferredContentSizeCategory(); }

}  // namespace

std::shared_ptr<XNVoicemailMessageTableViewCellScrollView> XNVoicemailMessageTableViewCellScrollView::initWithFrame(
    GRRect frame) {
    auto view = std::shared_ptr<XNVoicemailMessageTableViewCellScrollView>(new XNVoicemailMessageTableViewCellScrollView());
    view->_initCellContentScrollView(frame);
    return view;
}

// Gives no size until the content has a positive height; the width is not looked at. A content
// size of 320 by 0 gives nullopt, 320 by 80 is returned as it is. The negated comparison also
// turns away a NaN height.
std::optional<GRSize> XNVoicemailMessageTableViewCellScrollView::_layoutContentSize() const {
    const GRSize content = contentSize();
    if (!(content.height > 0)) return std::nullopt;
    return content;
}

std::shared_ptr<XNVoicemailMessageTableViewCell> XNVoicemailMessageTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    // The shared pointer has to own the cell before loadContentView runs, because that method
    // calls shared_from_this, which fails on an object without an owner. Set-up therefore lives in
    // an init step and not in the constructor.
    auto cell = std::shared_ptr<XNVoicemailMessageTableViewCell>(new XNVoicemailMessageTableViewCell());
    cell->_initKJTableViewCell(style, std::move(reuseIdentifier));
    return cell;
}

// Adds up the same three distances that place the metadata view, so the separator starts at that
// view's leading edge. With a leading gap of 8, a dot 10 wide and a gap of 6, the left inset would
// be 24. Change the horizontal chain in loadConstraints and this sum has to change with it.
UXEdgeInsets XNVoicemailMessageTableViewCell::separatorInsetForContentSizeCategory(const std::string& category) {
    double left = unreadIndicatorImageViewLeadingLayoutConstraintConstantForContentSizeCategory(category) +
                  unreadIndicatorImageViewWidthLayoutConstraintConstantForContentSizeCategory(category) +
                  metadataViewLeadingLayoutConstraintConstantForContentSizeCategory(category);
    return {0, left, 0, 0};
}

// This getter and the next two put the current category into the by-category functions that the
// separator inset also uses, which keeps the inset and the constraints in step.
double XNVoicemailMessageTableViewCell::unreadIndicatorImageViewLeadingLayoutConstraintConstant() const {
    return unreadIndicatorImageViewLeadingLayoutConstraintConstantForContentSizeCategory(currentCategory());
}

double XNVoicemailMessageTableViewCell::unreadIndicatorImageViewWidthLayoutConstraintConstant() const {
    return unreadIndicatorImageViewWidthLayoutConstraintConstantForContentSizeCategory(currentCategory());
}

double XNVoicemailMessageTableViewCell::metadataViewLeadingLayoutConstraintConstant() const {
    return metadataViewLeadingLayoutConstraintConstantForContentSizeCategory(currentCategory());
}

// The distance from the top of the dot down to the title's first baseline. Using the cap height
// lines the dot's top up with the top of the title's capitals; without a font the distance is 0
// and the dot starts at the baseline.
double XNVoicemailMessageTableViewCell::unreadIndicatorImageViewTopLayoutConstraintConstant() const {
    const auto& font = metadataView_->titleLabel->font();
    return font ? font->capHeight() : 0;
}

// The gap between a text baseline and the top of the timeline slider: 24 scaled by the short body
// font, so that it follows the text size.
double XNVoicemailMessageTableViewCell::playerControlsViewTimelineSliderTopLayoutConstraintConstant() const {
    return KJFont::shortBodyFont()->_scaledValueForValue(24);
}

void XNVoicemailMessageTableViewCell::commonInit() {
    KJTableViewCell::commonInit();
    setSeparatorInset(separatorInsetForContentSizeCategory(currentCategory()));
}

void XNVoicemailMessageTableViewCell::loadContentView() {
    KJTableViewCell::loadContentView();
    // When collapsed, the cell is only as tall as the metadata, while the player controls, toolbar
    // and transcript are still laid out below it. Clipping keeps them from drawing over the next
    // row.
    setClipsToBounds(true);
    std::shared_ptr<XNVoicemailMessageTableViewCell> self =
        std::static_pointer_cast<XNVoicemailMessageTableViewCell>(shared_from_this());
    std::weak_ptr<XNVoicemailMessageTableViewCell> weak = self;

    containerScrollView_ = XNVoicemailMessageTableViewCellScrollView::initWithFrame({});
    containerScrollView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(containerScrollView_);

    unreadIndicatorImageView_ = UXImageView::initWithImage(KJImage::unreadIndicatorGlyphImage());
    unreadIndicatorImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    unreadIndicatorImageView_->setTintColor(UXColor::systemBlueColor());
    containerScrollView_->addSubview(unreadIndicatorImageView_);

    metadataView_ = VMMessageMetadataView::init();
    metadataView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    metadataView_->activityButtonsView->setDelegate(self);
    metadataView_->setContentCompressionResistancePriorityForAxis(1000, kHorizontal);
    metadataView_->setContentHuggingPriorityForAxis(1000, kHorizontal);
    // The cell owns the recognizer and the recognizer owns this closure, so a strong capture would
    // form a cycle and the cell would never be freed.
    metadataTap_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto cell = weak.lock()) cell->handleMetadataViewTapGesture(recognizer);
    });
    metadataTap_->setDelegate(self);
    metadataView_->addGestureRecognizer(metadataTap_);
    containerScrollView_->addSubview(metadataView_);

    playerControlsView_ = VMPlayerControlsView::init();
    playerControlsView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    playerControlsView_->playPauseButton->setHidden(false);
    containerScrollView_->addSubview(playerControlsView_);

    toolbar_ = VMMessageToolbar::init();
    toolbar_->setTranslatesAutoresizingMaskIntoConstraints(false);
    toolbar_->setDelegate(self);
    containerScrollView_->addSubview(toolbar_);

    transcriptView_ = VMMessageTranscriptView::init();
    transcriptView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Required priority: the transcript keeps its full text height, and the switchable constraints
    // at 999 and 1 give way to it instead of squeezing the text.
    transcriptView_->setContentCompressionResistancePriorityForAxis(1000, kVertical);
    containerScrollView_->addSubview(transcriptView_);
}

// Pairs each name with the address of its field, so that callers can clear a field through the
// list as well as read it. A constraint missing from this list is neither activated by
// loadConstraints nor released by unloadConstraints; maximumHeightConstraint is left out and both
// handle it by hand. The pointers are good only while the cell lives.
std::vector<std::pair<std::string, UXLayoutConstraintRef*>> XNVoicemailMessageTableViewCell::layoutConstraintSlots() {
    return {
        {"containerTopLayoutConstraint", &containerTopLayoutConstraint},
        {"containerBottomLayoutConstraint", &containerBottomLayoutConstraint},
        {"containerLeadingLayoutConstraint", &containerLeadingLayoutConstraint},
        {"containerTrailingLayoutConstraint", &containerTrailingLayoutConstraint},
        {"containerHeightLayoutConstraint", &containerHeightLayoutConstraint},
        {"metadataViewBottomLayoutConstraint", &metadataViewBottomLayoutConstraint},
        {"metadataViewLeadingLayoutConstraint", &metadataViewLeadingLayoutConstraint},
        {"metadataViewTopLayoutConstraint", &metadataViewTopLayoutConstraint},
        {"metadataViewTrailingLayoutConstraint", &metadataViewTrailingLayoutConstraint},
        {"playerControlsViewLeftLayoutConstraint", &playerControlsViewLeftLayoutConstraint},
        {"playerControlsViewTopLayoutConstraint", &playerControlsViewTopLayoutConstraint},
        {"playerControlsViewRightLayoutConstraint", &playerControlsViewRightLayoutConstraint},
        {"playerControlsViewTimelineSliderTopLayoutConstraint", &playerControlsViewTimelineSliderTopLayoutConstraint},
        {"toolbarBottomLayoutConstraint", &toolbarBottomLayoutConstraint},
        {"toolbarLeadingLayoutConstraint", &toolbarLeadingLayoutConstraint},
        {"toolbarTopLayoutConstraint", &toolbarTopLayoutConstraint},
        {"toolbarTrailingLayoutConstraint", &toolbarTrailingLayoutConstraint},
        {"transcriptViewBottomLayoutConstraint", &transcriptViewBottomLayoutConstraint},
        {"transcriptViewLeadingLayoutConstraint", &transcriptViewLeadingLayoutConstraint},
        {"transcriptViewTopLayoutConstraint", &transcriptViewTopLayoutConstraint},
        {"transcriptViewTrailingLayoutConstraint", &transcriptViewTrailingLayoutConstraint},
        {"unreadIndicatorImageViewHeightLayoutConstraint", &unreadIndicatorImageViewHeightLayoutConstraint},
        {"unreadIndicatorImageViewLeadingLayoutConstraint", &unreadIndicatorImageViewLeadingLayoutConstraint},
        {"unreadIndicatorImageViewTopLayoutConstraint", &unreadIndicatorImageViewTopLayoutConstraint},
        {"unreadIndicatorImageViewWidthLayoutConstraint", &unreadIndicatorImageViewWidthLayoutConstraint},
    };
}

// Builds one of two vertical orders. Ordinarily it is metadata, transcript, player controls,
// toolbar; with accessibility constraints it is metadata, player controls, toolbar, transcript.
// Horizontal edges are tied to the scroll view's frame and the vertical ends to its content guide,
// so the content sets the height but not the width. Where constraints compete, the one in force
// gets 999 and the idle one 1; 999 is just below the required 1000, so it can still yield in a
// clash.
void XNVoicemailMessageTableViewCell::loadConstraints() {
    bool accessibility = isAccessiblityConstraintsEnabled();
    bool showsTranscript = shouldShowTranscriptView();
    auto content = contentView();
    const auto& frame = containerScrollView_->frameLayoutGuide();
    const auto& guide = containerScrollView_->contentLayoutGuide();
    auto& dot = unreadIndicatorImageView_;
    auto& metadata = metadataView_;
    auto& slider = playerControlsView_->timelineSlider;
    double sliderGap = playerControlsViewTimelineSliderTopLayoutConstraintConstant();

    maximumHeightConstraint = VMNamedConstraint(UXLayoutConstraint::constraintWithAnchors(
                                        content->heightAnchor(), UXLayoutRelation::LessThanOrEqual, std::nullopt, 1, 10000),
                                    "maximumHeightConstraint");

    containerTopLayoutConstraint =
        VMNamedConstraint(frame->topAnchor().constraintEqualToAnchor(content->topAnchor()), "containerTopLayoutConstraint");
    containerBottomLayoutConstraint =
        VMNamedConstraint(frame->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor()), "containerBottomLayoutConstraint");
    containerLeadingLayoutConstraint = VMNamedConstraint(frame->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor()),
                                             "containerLeadingLayoutConstraint");
    containerTrailingLayoutConstraint = VMNamedConstraint(frame->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor()),
                                              "containerTrailingLayoutConstraint");
    // Makes the frame as tall as the content, which is how the content's height reaches the cell.
    // At 250 it is weak, so a height imposed by the table wins during a change of state and the
    // content is clipped for that time.
    containerHeightLayoutConstraint = VMNamedConstraint(frame->heightAnchor().constraintEqualToAnchor(guide->heightAnchor()),
                                            "containerHeightLayoutConstraint", 250);

    unreadIndicatorImageViewLeadingLayoutConstraint =
        VMNamedConstraint(dot->leadingAnchor().constraintEqualToAnchor(frame->leadingAnchor(),
                                                           unreadIndicatorImageViewLeadingLayoutConstraintConstant()),
              "unreadIndicatorImageViewLeadingLayoutConstraint");
    unreadIndicatorImageViewWidthLayoutConstraint =
        VMNamedConstraint(dot->widthAnchor().constraintEqualToConstant(unreadIndicatorImageViewWidthLayoutConstraintConstant()),
              "unreadIndicatorImageViewWidthLayoutConstraint");
    // Written from the baseline to the dot: with the baseline at 30 and a cap height of 12, the
    // dot's top is at 18.
    unreadIndicatorImageViewTopLayoutConstraint =
        VMNamedConstraint(metadata->titleLabel->firstBaselineAnchor().constraintEqualToAnchor(
                  dot->topAnchor(), unreadIndicatorImageViewTopLayoutConstraintConstant()),
              "unreadIndicatorImageViewTopLayoutConstraint");
    unreadIndicatorImageViewHeightLayoutConstraint = VMNamedConstraint(dot->heightAnchor().constraintEqualToAnchorMultiplier(
                                                               dot->widthAnchor(), 1),
                                                           "unreadIndicatorImageViewHeightLayoutConstraint");

    metadataViewLeadingLayoutConstraint = VMNamedConstraint(
        metadata->leadingAnchor().constraintEqualToAnchor(dot->trailingAnchor(), metadataViewLeadingLayoutConstraintConstant()),
        "metadataViewLeadingLayoutConstraint");
    // The frame stands first, so a positive constant is an inset: with a frame edge at 320 and a
    // constant of 16, the metadata ends at 304. The right edge of the player controls is written
    // the same way.
    metadataViewTrailingLayoutConstraint =
        VMNamedConstraint(frame->trailingAnchor().constraintEqualToAnchor(metadata->trailingAnchor(),
                                                              metadataViewTrailingLayoutConstraintConstant()),
              "metadataViewTrailingLayoutConstraint");
    metadataViewTopLayoutConstraint =
        VMNamedConstraint(metadata->topAnchor().constraintEqualToAnchor(guide->topAnchor()), "metadataViewTopLayoutConstraint");
    // Ends the content at the metadata, which is the collapsed height. It competes with
    // toolbarBottomLayoutConstraint, which ends the content at the last view when expanded;
    // exactly one of the two is at 999.
    metadataViewBottomLayoutConstraint = VMNamedConstraint(guide->bottomAnchor().constraintEqualToAnchor(metadata->bottomAnchor()),
                                               "metadataViewBottomLayoutConstraint", expanded_ ? 1 : 999);

    transcriptViewLeadingLayoutConstraint =
        VMNamedConstraint(transcriptView_->leadingAnchor().constraintEqualToAnchor(metadata->leadingAnchor()),
              "transcriptViewLeadingLayoutConstraint");
    transcriptViewTrailingLayoutConstraint =
        VMNamedConstraint(transcriptView_->trailingAnchor().constraintEqualToAnchor(metadata->trailingAnchor()),
              "transcriptViewTrailingLayoutConstraint");
    transcriptViewTopLayoutConstraint = VMNamedConstraint(transcriptView_->topAnchor().constraintEqualToAnchor(
                                                  accessibility ? toolbar_->bottomAnchor() : metadata->bottomAnchor()),
                                              "transcriptViewTopLayoutConstraint");
    // Needed only where the transcript sits above the player. The slider hangs from the last
    // baseline of the feedback text: a baseline at 200 and a gap of 24 put the slider's top at
    // 224. With accessibility constraints the field stays null, and the transcript's bottom closes
    // the content instead.
    if (!accessibility)
        transcriptViewBottomLayoutConstraint =
            VMNamedConstraint(slider->topAnchor().constraintEqualToAnchor(transcriptView_->feedbackTextView->lastBaselineAnchor(),
                                                              sliderGap),
                  "transcriptViewBottomLayoutConstraint", expanded_ && showsTranscript ? 999 : 1);

    playerControlsViewLeftLayoutConstraint =
        VMNamedConstraint(playerControlsView_->leftAnchor().constraintEqualToAnchor(frame->leftAnchor()),
              "playerControlsViewLeftLayoutConstraint");
    playerControlsViewRightLayoutConstraint =
        VMNamedConstraint(frame->rightAnchor().constraintEqualToAnchor(playerControlsView_->rightAnchor(),
                                                           playerControlsViewRightLayoutConstraintConstant()),
              "playerControlsViewRightLayoutConstraint");
    // Puts the player directly under the metadata. In the ordinary expanded layout it drops to 1,
    // because there the slider's position, measured from the transcript or from the metadata,
    // places the player instead.
    playerControlsViewTopLayoutConstraint =
        VMNamedConstraint(playerControlsView_->topAnchor().constraintEqualToAnchor(metadata->bottomAnchor()),
              "playerControlsViewTopLayoutConstraint", expanded_ ? (accessibility ? 999 : 1) : 999);
    // The counterpart of transcriptViewBottomLayoutConstraint for a message without a transcript:
    // the slider is then measured from the metadata's last baseline. It too stays null with
    // accessibility constraints.
    if (!accessibility)
        playerControlsViewTimelineSliderTopLayoutConstraint =
            VMNamedConstraint(slider->topAnchor().constraintEqualToAnchor(metadata->lastBaselineAnchor(), sliderGap),
                  "playerControlsViewTimelineSliderTopLayoutConstraint", showsTranscript ? 1 : 999);

    toolbarLeadingLayoutConstraint =
        VMNamedConstraint(accessibility ? toolbar_->leadingAnchor().constraintEqualToAnchor(metadata->leadingAnchor())
                            : toolbar_->leadingAnchor().constraintEqualToAnchor(frame->leadingAnchor(),
                                                                                toolbarLeadingLayoutConstraintConstant()),
              "toolbarLeadingLayoutConstraint");
    toolbarTrailingLayoutConstraint = VMNamedConstraint(toolbar_->trailingAnchor().constraintEqualToAnchor(metadata->trailingAnchor()),
                                            "toolbarTrailingLayoutConstraint");
    // The content ends at whichever view is last in the chosen order, the transcript with
    // accessibility constraints and the toolbar otherwise.
    toolbarBottomLayoutConstraint = VMNamedConstraint(guide->bottomAnchor().constraintEqualToAnchor(
                                              accessibility ? transcriptView_->bottomAnchor() : toolbar_->bottomAnchor()),
                                          "toolbarBottomLayoutConstraint", expanded_ ? 999 : 1);
    toolbarTopLayoutConstraint = VMNamedConstraint(toolbar_->topAnchor().constraintEqualToAnchor(playerControlsView_->bottomAnchor()),
                                       "toolbarTopLayoutConstraint");

    std::vector<UXLayoutConstraintRef> all{maximumHeightConstraint};
    // Null slots are skipped, since the accessibility layout leaves two of them unset.
    for (auto& [name, slot] : layoutConstraintSlots())
        if (*slot) all.push_back(*slot);
    UXLayoutConstraint::activateConstraints(all);
    KJTableViewCell::loadConstraints();
}

// Deactivates each constraint before letting go of it, because dropping the pointer alone would
// leave it active in the view. Clearing the slots matters as well: loadConstraints does not reset
// the two that accessibility leaves out, so an old one would be activated again in the wrong
// layout.
void XNVoicemailMessageTableViewCell::unloadConstraints() {
    KJTableViewCell::unloadConstraints();
    if (maximumHeightConstraint) maximumHeightConstraint->setActive(false);
    maximumHeightConstraint = nullptr;
    for (auto& [name, slot] : layoutConstraintSlots()) {
        if (*slot) (*slot)->setActive(false);
        *slot = nullptr;
    }
}

void XNVoicemailMessageTableViewCell::updateConstraintsConstants() {
    KJTableViewCell::updateConstraintsConstants();
    // Null while the constraints are unloaded. The slider constraint below is also null in the
    // accessibility layout.
    if (unreadIndicatorImageViewTopLayoutConstraint)
        unreadIndicatorImageViewTopLayoutConstraint->setConstant(unreadIndicatorImageViewTopLayoutConstraintConstant());
    if (playerControlsViewTimelineSliderTopLayoutConstraint)
        playerControlsViewTimelineSliderTopLayoutConstraint->setConstant(
            playerControlsViewTimelineSliderTopLayoutConstraintConstant());
}

// Needs the flag, a view model and a confidence that does not cast to 0; a model with confidence 0
// counts as having no transcript. Both loadConstraints and the expansion ask here, so they agree
// on the slider's anchor.
bool XNVoicemailMessageTableViewCell::shouldShowTranscriptView() const {
    const auto& model = transcriptView_->viewModel();
    return showsTranscriptionView_ && model && static_cast<uint64_t>(model->confidence()) != 0;
}

void XNVoicemailMessageTableViewCell::setLocalizedSenderIdentityTitle(const Text& title) {
    // An equal title stops here, so setting the same text again on a reused cell does not touch
    // the metadata view. loadContentView must have run before a new title is set.
    if (title == localizedSenderIdentityTitle_) return;
    localizedSenderIdentityTitle_ = title;
    metadataView_->setLocalizedSenderIdentityTitle(title);
}

// Switches between the two heights by changing priorities, without rebuilding constraints. If the
// cell is already in the requested state it returns at once and the completion is not called.
void XNVoicemailMessageTableViewCell::setExpandedAnimatedCompletion(bool expanded, bool animated, Completion completion) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    metadataView_->setExpandedAnimatedCompletion(expanded, animated, {});
    // The constraints may be unloaded, or left out for accessibility. Nothing is lost by skipping
    // them, as loadConstraints works out its priorities from expanded_, which is already set.
    auto prioritise = [](const UXLayoutConstraintRef& constraint, float priority) {
        if (constraint) constraint->setPriority(priority);
    };
    if (expanded) {
        prioritise(metadataViewBottomLayoutConstraint, 1);
        prioritise(playerControlsViewTopLayoutConstraint, isAccessiblityConstraintsEnabled() ? 999 : 1);
        prioritise(toolbarBottomLayoutConstraint, 999);
        // Visibility is settled first, because the next two priorities follow from it. In the
        // ordinary layout a shown transcript gives slider to metadata 1 and slider to transcript
        // 999; a hidden one gives 999 and 1. In both cases the metadata bottom is at 1 and the
        // toolbar bottom at 999.
        transcriptView_->setHidden(!shouldShowTranscriptView());
        bool hidden = transcriptView_->isHidden();
        prioritise(playerControlsViewTimelineSliderTopLayoutConstraint, hidden ? 999 : 1);
        prioritise(transcriptViewBottomLayoutConstraint, hidden ? 1 : 999);
    } else {
        // The content ends at the metadata again and the player returns to its place directly
        // under it. The slider and transcript priorities stay as they were last set; the next
        // expansion works them out anew.
        prioritise(metadataViewBottomLayoutConstraint, 999);
        prioritise(playerControlsViewTopLayoutConstraint, 999);
        prioritise(toolbarBottomLayoutConstraint, 1);
    }
    transcriptView_->setNeedsUpdateConstraints();
    setNeedsUpdateConstraints();
    std::weak_ptr<XNVoicemailMessageTableViewCell> weak =
        std::static_pointer_cast<XNVoicemailMessageTableViewCell>(shared_from_this());
    // The layout is forced inside the animation block so that the frame changes take on its
    // timing; left to the next layout pass they would jump. Without animation the same path runs
    // with a duration of 0, so the completion is handed over either way.
    UXView::animateWithDuration(
        animated ? kAnimationDuration : 0,
        [weak] {
            if (auto cell = weak.lock()) {
                cell->transcriptView_->layoutIfNeeded();
                cell->layoutIfNeeded();
            }
        },
        std::move(completion));
}

// Entering edit mode collapses the row; leaving it does not expand the row again. The comparison
// comes before the base call, while isEditing still tells the old state.
void XNVoicemailMessageTableViewCell::setEditingAnimated(bool editing, bool animated) {
    if (editing == isEditing()) return;
    KJTableViewCell::setEditingAnimated(editing, animated);
    if (editing) setExpandedAnimated(false, animated);
}

void XNVoicemailMessageTableViewCell::willTransitionToState(uint64_t state) {
    KJTableViewCell::willTransitionToState(state);
    auto buttons = metadataView_->activityButtonsView;
    // The info button is switched off only when the state equals the edit control mask exactly; a
    // state that combines it with another bit leaves the button on. The closure holds the buttons
    // view and not the cell, so it does not depend on the cell's lifetime.
    UXView::animateWithDuration(kAnimationDuration, [buttons, state] {
        buttons->setButtonTypeEnabled(VMActivityButtonTypeInfo, state != UXTableViewCellStateShowingEditControlMask);
    });
}

// Looked up in the table at each call and not stored, since a row's position shifts as others are
// inserted or removed. Empty when the cell is in no table or the table does not know it.
std::optional<UXIndexPath> XNVoicemailMessageTableViewCell::indexPath() const {
    auto table = _tableView();
    return table ? table->indexPathForCell(*this) : std::nullopt;
}

// Accepts touches only for the cell's own tap recognizer and only while expanded, so on a
// collapsed row the tap is left to the table. The point is compared with the origin of the buttons
// view and nothing else: (0, 0) is refused, (0, 5) is accepted.
bool XNVoicemailMessageTableViewCell::gestureRecognizerShouldReceiveTouch(const UXGestureRecognizer& recognizer,
                                                                         const UXTouch& touch) const {
    if (!expanded_ || &recognizer != metadataTap_.get()) return false;
    GRPoint point = touch.locationInView(metadataView_->activityButtonsView.get());
    return !(point.x == 0 && point.y == 0);
}

void XNVoicemailMessageTableViewCell::handleMetadataViewTapGesture(UXGestureRecognizer& recognizer) {
    if (&recognizer != metadataTap_.get()) return;
    auto table = _tableView();
    if (!table) return;
    auto delegate = std::dynamic_pointer_cast<XNVoicemailMessageTableViewDelegate>(table->delegate());
    if (!delegate) return;
    // A delegate that handles collapsing is given the row and the cell leaves its own state alone,
    // so the table side can change its record and the row height together. Even if no index path
    // is found, the cell does not collapse itself. Only a delegate that declines gets the direct
    // collapse below.
    if (delegate->answersCollapseRowAtIndexPath()) {
        if (auto path = table->indexPathForCell(*this)) delegate->tableViewCollapseRowAtIndexPathAnimated(*table, *path, true);
        return;
    }
    setExpandedAnimated(false, true);
}

// The two buttons report to different receivers: the action button to the cell's own delegate, the
// info button to the table's delegate as an accessory tap, as if the table's standard accessory
// had been pressed. Other button types are ignored.
void XNVoicemailMessageTableViewCell::activityButtonsViewHandleActionForButtonTypeEvent(VMActivityButtonsView&,
                                                                                      uint64_t buttonType,
                                                                                      const UXEvent*) {
    auto path = indexPath();
    if (!path) return;
    if (buttonType == VMActivityButtonTypeAction) {
        if (auto delegate = delegate_.lock()) delegate->tableViewCellActionButtonTappedForRowWithIndexPath(*this, *path);
    } else if (buttonType == VMActivityButtonTypeInfo) {
        auto table = _tableView();
        if (auto tableDelegate = table ? table->delegate() : nullptr)
            tableDelegate->tableViewAccessoryButtonTappedForRowWithIndexPath(*table, *path);
    }
}

void XNVoicemailMessageTableViewCell::messageToolbarHandleActionForButtonType(VMMessageToolbar&, uint64_t buttonType) {
    auto path = indexPath();
    // Locking the weak delegate once keeps it alive through the call below.
    auto delegate = delegate_.lock();
    if (!path || !delegate) return;
    switch (buttonType) {
        case VMMessageToolbarButtonTypeSpeaker:
            delegate->tableViewCellAudioRouteButtonTappedForRowWithIndexPath(*this, *path);
            break;
        case VMMessageToolbarButtonTypeCallBack:
            delegate->tableViewCellDialRequestButtonTappedForRowWithIndexPath(*this, *path);
            break;
        // The trash button is reported as a move; what happens to the message is up to the
        // delegate.
        case VMMessageToolbarButtonTypeTrash:
            delegate->tableViewCellMoveButtonTappedForRowWithIndexPath(*this, *path);
            break;
        default: break;
    }
}
