/*
 * Builds the banners of a voicemail list (a title over a message, and two variants of it) and the
 * row that leads to a sub-list. A banner makes its labels in loadView, sets their fonts, and pins
 * the texts by their baselines in loadConstraints; the distances come from methods that the
 * offline banner overrides, so the base code picks up its values. That banner also moves its lower
 * edge between title and button by swapping two priorities. The sub-list row works differently:
 * its stack view holds margins and spacing, and layoutSubviews computes the two frames from them.
 */
#include "phone/Voicemail/XNVoicemailTableHeaderView.h"

#include <algorithm>

#include <cmath>

#include "platform/core/KQException.h"
#include "phone/voicemail-views/VMLayoutSupport.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(XNVoicemailTableHeaderView)
KQ_REGISTER_CLASS(XNVoicemailConnectionUnavailableView)
KQ_REGISTER_CLASS(XNVoicemailTranscriptionUnavailableView)
KQ_REGISTER_CLASS(XNVoicemailMailboxTableViewCell)

namespace {
// Axis numbers for the priority calls, which take a plain int. The stack view further down takes
// its axis as an enum value instead.
constexpr int kHorizontal = 0;
constexpr int kVertical = 1;

// Rounds up so that a scaled distance never comes out smaller than the font asks for: a scaled
// value of 30.2 becomes 31. Without a font the value is used unscaled, so 27 stays 27.
double scaledUp(const UXFontRef& font, double value) {
    return std::ceil(font ? font->_scaledValueForValue(value) : value);
}



std::shared_ptr<UXLabel> centredLabel() {
    auto label = UXLabel::initWithFrame({});
    label->setTextAlignment(UXTextAlignment::Center);
    // Otherwise the label's autoresizing mask would be turned into constraints of its own, and
    // these would clash with the ones made in loadConstraints.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Resistance is 1000 on both axes, above the 999 of the side margins set in loadConstraints.
    // When room is short, the margins give way before the text is squeezed.
    label->setContentCompressionResistancePriorityForAxis(1000, kHorizontal);
    label->setContentCompressionResistancePriorityForAxis(1000, kVertical);
    label->setContentHuggingPriorityForAxis(750, kHorizontal);
    // Vertical hugging is required, so a label does not grow taller than its text. Horizontally
    // 750 leaves it able to stretch.
    label->setContentHuggingPriorityForAxis(1000, kVertical);
    return label;
}


// The null test matters for the base banner: its updateConstraintsConstants also refreshes
// titleLabelLastBaselineLayoutConstraint, which only the offline banner creates. It also makes a
// refresh harmless before the constraints are loaded.
void setConstant(const UXLayoutConstraintRef& constraint, double constant) {
    if (constraint) constraint->setConstant(constant);
}
}  // namespace

// The base header.

std::shared_ptr<XNVoicemailTableHeaderView> XNVoicemailTableHeaderView::init() {
    auto view = std::shared_ptr<XNVoicemailTableHeaderView>(new XNVoicemailTableHeaderView());
    // Setup runs after construction and not in the constructor, because a virtual call made from a
    // constructor would not reach a derived banner's overrides. The frame starts empty; the real
    // width comes with layout.
    view->_initWithFrame({});
    return view;
}

std::shared_ptr<XNVoicemailTableHeaderView> XNVoicemailTableHeaderView::initWithCoder() {
    // There is no return after this call although the function has a result type, so the call must
    // not come back: creating the banner from an archive is refused.
    KQDoesNotRecognizeSelector("XNVoicemailTableHeaderView", "initWithCoder:");
}

// The order counts. loadView creates the labels and updateFonts dereferences them without a test.
// Both are virtual, so a derived banner has its own subviews before its fonts are set.
void XNVoicemailTableHeaderView::commonInit() {
    KJView::commonInit();
    loadView();
    updateFonts();
}

void XNVoicemailTableHeaderView::loadView() {
    auto grey = UXColor::systemMidGrayColor();
    // The grey is rebuilt from its components to get an alpha of 0.6, which lets whatever lies
    // behind the banner show through.
    setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(grey->red(), grey->green(), grey->blue(), 0.6));
    // Keeps the texts from being drawn outside the banner while it is shorter than they need.
    setClipsToBounds(true);
    titleLabel = centredLabel();
    addSubview(titleLabel);
    messageLabel = centredLabel();
    messageLabel->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    // Zero means no limit on lines, so the message wraps to whatever height it needs. The title
    // gets no such setting here; the offline banner adds it for its longer text.
    messageLabel->setNumberOfLines(0);
    addSubview(messageLabel);
}

// Scaled by the font that updateFonts gives the title. If that font changes, change it here too,
// or the distance will no longer grow in step with the text.
double XNVoicemailTableHeaderView::titleLabelFirstBaselineLayoutConstraintConstant() const {
    return scaledUp(KJFonts::shortEmphasizedBodyFont(), 27);
}

double XNVoicemailTableHeaderView::messageLabelFirstBaselineLayoutConstraintConstant() const {
    return scaledUp(KJFonts::shortSubheadlineFont(), 20);
}

// Equal to the gap between title and message. The base banner makes no constraint from it, as its
// lower edge hangs on the message; the offline banner overrides the value and uses it.
double XNVoicemailTableHeaderView::titleLabelLastBaselineLayoutConstraintConstant() const {
    return messageLabelFirstBaselineLayoutConstraintConstant();
}

double XNVoicemailTableHeaderView::messageLabelLastBaselineLayoutConstraintConstant() const {
    return scaledUp(KJFonts::shortBodyFont(), 13);
}

// The vertical constraints form a chain of equalities from the top edge through both texts to the
// bottom edge, and so decide the banner's height. Unscaled, with one line each, that is 27 to the
// title's baseline, 20 to the message's and 13 to the bottom: 60 in all. Each further line of text
// adds its own height.
void XNVoicemailTableHeaderView::loadConstraints() {
    titleLabelCenterXAnchorLayoutConstraint =
        VMNamedConstraint(titleLabel->centerXAnchor().constraintEqualToAnchor(centerXAnchor()), "titleLabelCenterXAnchorLayoutConstraint");
    // The side margins are one step below required. A banner with an empty frame cannot satisfy
    // them, and at 999 they can be broken without conflicting with the required constraints.
    titleLabelLeadingLayoutConstraint = VMNamedConstraint(titleLabel->leadingAnchor().constraintGreaterThanOrEqualToAnchor(
                                                  leadingAnchor(), titleLabelLeadingLayoutConstraintConstant()),
                                              "titleLabelLeadingLayoutConstraint", 999);
    // The banner's edge comes first so that the constant stays a positive margin: the edge must
    // lie at least that far beyond the label's.
    titleLabelTrailingLayoutConstraint = VMNamedConstraint(trailingAnchor().constraintGreaterThanOrEqualToAnchor(
                                                   titleLabel->trailingAnchor(), titleLabelTrailingLayoutConstraintConstant()),
                                               "titleLabelTrailingLayoutConstraint", 999);
    titleLabelFirstBaselineLayoutConstraint =
        VMNamedConstraint(titleLabel->firstBaselineAnchor().constraintEqualToAnchor(topAnchor(),
                                                                        titleLabelFirstBaselineLayoutConstraintConstant()),
              "titleLabelFirstBaselineLayoutConstraint");
    // Centred on the title and not on the banner, so the two texts stay aligned if the title's
    // position is ever changed.
    messageLabelCenterXAnchorLayoutConstraint =
        VMNamedConstraint(messageLabel->centerXAnchor().constraintEqualToAnchor(titleLabel->centerXAnchor()),
              "messageLabelCenterXAnchorLayoutConstraint");
    messageLabelLeadingLayoutConstraint = VMNamedConstraint(messageLabel->leadingAnchor().constraintGreaterThanOrEqualToAnchor(
                                                    leadingAnchor(), messageLabelLeadingLayoutConstraintConstant()),
                                                "messageLabelLeadingLayoutConstraint", 999);
    messageLabelTrailingLayoutConstraint =
        VMNamedConstraint(trailingAnchor().constraintGreaterThanOrEqualToAnchor(messageLabel->trailingAnchor(),
                                                                   messageLabelTrailingLayoutConstraintConstant()),
              "messageLabelTrailingLayoutConstraint", 999);
    // Measured from the title's last baseline, not its first, so a title of several lines pushes
    // the message down.
    messageLabelFirstBaselineLayoutConstraint =
        VMNamedConstraint(messageLabel->firstBaselineAnchor().constraintEqualToAnchor(titleLabel->lastBaselineAnchor(),
                                                                          messageLabelFirstBaselineLayoutConstraintConstant()),
              "messageLabelFirstBaselineLayoutConstraint");
    messageLabelLastBaselineLayoutConstraint =
        VMNamedConstraint(bottomAnchor().constraintEqualToAnchor(messageLabel->lastBaselineAnchor(),
                                                     messageLabelLastBaselineLayoutConstraintConstant()),
              "messageLabelLastBaselineLayoutConstraint");
    UXLayoutConstraint::activateConstraints(
        {titleLabelCenterXAnchorLayoutConstraint, titleLabelLeadingLayoutConstraint, titleLabelTrailingLayoutConstraint,
         titleLabelFirstBaselineLayoutConstraint, messageLabelCenterXAnchorLayoutConstraint,
         messageLabelLeadingLayoutConstraint, messageLabelTrailingLayoutConstraint,
         messageLabelFirstBaselineLayoutConstraint, messageLabelLastBaselineLayoutConstraint});
    // Gives the labels a wrapping width from the current bounds before the base class goes on.
    // layoutSubviews corrects it once the final width is known.
    updateLabels();
    KJView::loadConstraints();
}

// Changes constants on the existing constraints and builds none anew, so their priorities and
// active state are kept. The values come from the virtual methods, so a derived banner's distances
// are applied by this same code.
void XNVoicemailTableHeaderView::updateConstraintsConstants() {
    KJView::updateConstraintsConstants();
    setConstant(messageLabelFirstBaselineLayoutConstraint, messageLabelFirstBaselineLayoutConstraintConstant());
    setConstant(messageLabelLastBaselineLayoutConstraint, messageLabelLastBaselineLayoutConstraintConstant());
    setConstant(messageLabelLeadingLayoutConstraint, messageLabelLeadingLayoutConstraintConstant());
    setConstant(messageLabelTrailingLayoutConstraint, messageLabelTrailingLayoutConstraintConstant());
    setConstant(titleLabelFirstBaselineLayoutConstraint, titleLabelFirstBaselineLayoutConstraintConstant());
    setConstant(titleLabelLastBaselineLayoutConstraint, titleLabelLastBaselineLayoutConstraintConstant());
    setConstant(titleLabelLeadingLayoutConstraint, titleLabelLeadingLayoutConstraintConstant());
    setConstant(titleLabelTrailingLayoutConstraint, titleLabelTrailingLayoutConstraintConstant());
    updateLabels();
}

// In the offline banner most distances are scaled by the title label's current font. After a
// change of text size, the fonts therefore have to be set before the constants are refreshed.
void XNVoicemailTableHeaderView::updateFonts() {
    KJView::updateFonts();
    titleLabel->setFont(KJFonts::shortEmphasizedBodyFont());
    messageLabel->setFont(KJFonts::shortSubheadlineFont());
}

// The preferred width tells a multi-line label where to wrap, and with that how tall it is. With
// margins of 16 on both sides, a banner 320 wide gives 288.
void XNVoicemailTableHeaderView::updateLabels() {
    double width = bounds().size.width;
    titleLabel->setPreferredMaxLayoutWidth(width - titleLabelLeadingLayoutConstraintConstant() -
                                           titleLabelTrailingLayoutConstraintConstant());
    messageLabel->setPreferredMaxLayoutWidth(width - messageLabelLeadingLayoutConstraintConstant() -
                                             messageLabelTrailingLayoutConstraintConstant());
}

// The width is settled only by layout, and a rotation or resize changes it. The wrapping widths
// are therefore computed again after the base class has finished.
void XNVoicemailTableHeaderView::layoutSubviews() {
    KJView::layoutSubviews();
    updateLabels();
}

// The offline header.

std::shared_ptr<XNVoicemailConnectionUnavailableView> XNVoicemailConnectionUnavailableView::init() {
    auto view = std::shared_ptr<XNVoicemailConnectionUnavailableView>(new XNVoicemailConnectionUnavailableView());
    view->_initWithFrame({});
    return view;
}

// Uses the font the title label has now, not a fixed one. If the label has none, the value is
// returned rounded up but unscaled.
double XNVoicemailConnectionUnavailableView::scaledByTitleFont(double value) const {
    return scaledUp(titleLabel->font(), value);
}

// Without the button the title sits lower, to fill the space. Unscaled, with a one-line title, the
// smallest height is 36 + 24 = 60 with the button hidden and 27 + 24 + 13 = 64 with it shown.
double XNVoicemailConnectionUnavailableView::titleLabelFirstBaselineLayoutConstraintConstant() const {
    return isButtonHidden() ? scaledByTitleFont(36) : XNVoicemailTableHeaderView::titleLabelFirstBaselineLayoutConstraintConstant();
}

double XNVoicemailConnectionUnavailableView::titleLabelLastBaselineLayoutConstraintConstant() const {
    return scaledByTitleFont(24);
}

// The same 24 that separates the title from the bottom edge when there is no button; here it
// separates the title from the button's text.
double XNVoicemailConnectionUnavailableView::buttonTitleLabelFirstBaselineLayoutConstraintConstant() const {
    return scaledByTitleFont(24);
}

double XNVoicemailConnectionUnavailableView::buttonTitleLabelLastBaselineLayoutConstraintConstant() const {
    return scaledByTitleFont(13);
}

void XNVoicemailConnectionUnavailableView::loadView() {
    XNVoicemailTableHeaderView::loadView();
    // Hidden but not removed, because the base class goes on using the label: updateFonts and
    // updateLabels dereference it.
    messageLabel->setHidden(true);
    titleLabel->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    // The title is the only text of this banner, so it may take as many lines as it needs.
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextAlignment(UXTextAlignment::Center);
    titleLabel->setText(VMVoicemailText("VOICEMAIL_UNAVAILABLE"));
    button = UXButton::initWithFrame({});
    button->_setButtonType(UXButtonType::System);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setTitleForState(VMVoicemailText("CALL_VOICEMAIL"), UXControlState::Normal);
    button->setContentCompressionResistancePriorityForAxis(1000, kHorizontal);
    button->setContentCompressionResistancePriorityForAxis(1000, kVertical);
    addSubview(button);
}

void XNVoicemailConnectionUnavailableView::loadConstraints() {
    XNVoicemailTableHeaderView::loadConstraints();
    // A hidden view still takes part in layout. Left active, the message's constraints would go on
    // tying the bottom edge to an invisible text and fix the banner's height by it. They must
    // first exist, hence the base call above.
    UXLayoutConstraint::deactivateConstraints({messageLabelCenterXAnchorLayoutConstraint, messageLabelLeadingLayoutConstraint,
                                               messageLabelTrailingLayoutConstraint, messageLabelFirstBaselineLayoutConstraint,
                                               messageLabelLastBaselineLayoutConstraint});
    // Read here because the button may have been hidden before the constraints were loaded; the
    // priorities below have to start out matching that state.
    bool hidden = isButtonHidden();
    auto buttonTitle = button->titleLabel();
    // One of the two bottom constraints holds at 999 while the other drops to 1, and
    // setButtonHiddenAnimatedCompletion swaps them. Both stay active, so a switch needs only new
    // priorities.
    titleLabelLastBaselineLayoutConstraint =
        VMNamedConstraint(bottomAnchor().constraintGreaterThanOrEqualToAnchor(titleLabel->lastBaselineAnchor(),
                                                                 titleLabelLastBaselineLayoutConstraintConstant()),
              "titleLabelLastBaselineLayoutConstraint", hidden ? 999 : 1);
    buttonCenterXLayoutConstraint =
        VMNamedConstraint(button->centerXAnchor().constraintEqualToAnchor(titleLabel->centerXAnchor()), "buttonCenterXLayoutConstraint");
    // No margin is given, so the button may reach the banner's edges but is kept from crossing
    // them.
    buttonLeadingLayoutConstraint = VMNamedConstraint(button->leadingAnchor().constraintGreaterThanOrEqualToAnchor(leadingAnchor()),
                                          "buttonLeadingLayoutConstraint", 999);
    buttonTrailingLayoutConstraint = VMNamedConstraint(trailingAnchor().constraintGreaterThanOrEqualToAnchor(button->trailingAnchor()),
                                           "buttonTrailingLayoutConstraint", 999);
    // Measured to the text inside the button and not to the button's frame, so the button's own
    // padding does not change the visible gap.
    buttonTitleLabelFirstBaselineLayoutConstraint =
        VMNamedConstraint(buttonTitle->firstBaselineAnchor().constraintEqualToAnchor(
                  titleLabel->lastBaselineAnchor(), buttonTitleLabelFirstBaselineLayoutConstraintConstant()),
              "buttonTitleLabelFirstBaselineLayoutConstraint");
    // With the button shown, this asks for 24 + 13 = 37 unscaled below the title's last baseline,
    // more than the title's own 24. It has to fall to 1 when the button is hidden, or the banner
    // would keep the button's empty space.
    buttonTitleLabelLastBaselineLayoutConstraint =
        VMNamedConstraint(bottomAnchor().constraintGreaterThanOrEqualToAnchor(buttonTitle->lastBaselineAnchor(),
                                                                 buttonTitleLabelLastBaselineLayoutConstraintConstant()),
              "buttonTitleLabelLastBaselineLayoutConstraint", hidden ? 1 : 999);
    UXLayoutConstraint::activateConstraints({titleLabelLastBaselineLayoutConstraint, buttonCenterXLayoutConstraint,
                                             buttonLeadingLayoutConstraint, buttonTrailingLayoutConstraint,
                                             buttonTitleLabelFirstBaselineLayoutConstraint,
                                             buttonTitleLabelLastBaselineLayoutConstraint});
}

// The base call already renews the title's distances through the overrides above, which leaves
// just the button's two to do.
void XNVoicemailConnectionUnavailableView::updateConstraintsConstants() {
    XNVoicemailTableHeaderView::updateConstraintsConstants();
    setConstant(buttonTitleLabelFirstBaselineLayoutConstraint, buttonTitleLabelFirstBaselineLayoutConstraintConstant());
    setConstant(buttonTitleLabelLastBaselineLayoutConstraint, buttonTitleLabelLastBaselineLayoutConstraintConstant());
}

void XNVoicemailConnectionUnavailableView::updateFonts() {
    XNVoicemailTableHeaderView::updateFonts();
    // The same font as the title's, which is why the distances around the button's text can be
    // scaled by the title's font. The test covers a font update that comes before the button is
    // made.
    if (button) button->titleLabel()->setFont(KJFonts::shortEmphasizedBodyFont());
}

void XNVoicemailConnectionUnavailableView::setButtonHiddenAnimatedCompletion(bool hidden, bool animated,
                                                                             Completion completion) {
    // Nothing changes, so nothing is animated, and the completion is not called. A caller must not
    // wait for it in this case.
    if (button->isHidden() == hidden) return;
    // Finishes any pending layout first. Otherwise those older changes would be carried along in
    // the animation below.
    layoutIfNeeded();
    // Must come before the title's constant is set again, since that value depends on
    // isButtonHidden(): unscaled, showing the button takes it from 36 to 27.
    button->setHidden(hidden);
    // The constraints may not be loaded yet. In that case the hidden flag alone is enough, as
    // loadConstraints chooses the priorities from it.
    if (titleLabelLastBaselineLayoutConstraint) titleLabelLastBaselineLayoutConstraint->setPriority(hidden ? 999 : 1);
    if (buttonTitleLabelLastBaselineLayoutConstraint)
        buttonTitleLabelLastBaselineLayoutConstraint->setPriority(hidden ? 1 : 999);
    // The title's first baseline depends on the button.
    setConstant(titleLabelFirstBaselineLayoutConstraint, titleLabelFirstBaselineLayoutConstraintConstant());
    setNeedsUpdateConstraints();
    // The animation block holds the view weakly, so it does not keep a discarded banner alive; if
    // the view has gone, the block does nothing.
    std::weak_ptr<XNVoicemailConnectionUnavailableView> weak =
        std::static_pointer_cast<XNVoicemailConnectionUnavailableView>(shared_from_this());
    // A change without animation takes the same path with a duration of 0, so the completion is
    // handed on in both cases.
    UXView::animateWithDuration(
        animated ? kAnimationDuration : 0,
        [weak] {
            // Changing priorities and constants moves nothing by itself. The frames move in this
            // layout pass, and running it inside the block is what animates them.
            if (auto view = weak.lock()) view->layoutIfNeeded();
        },
        std::move(completion));
}

// The transcription header.

std::shared_ptr<XNVoicemailTranscriptionUnavailableView> XNVoicemailTranscriptionUnavailableView::init() {
    auto view = std::shared_ptr<XNVoicemailTranscriptionUnavailableView>(new XNVoicemailTranscriptionUnavailableView());
    view->_initWithFrame({});
    return view;
}

void XNVoicemailTranscriptionUnavailableView::loadView() {
    // Has to run first: the labels do not exist until the base class has made them. Layout, fonts
    // and distances stay those of the base banner.
    XNVoicemailTableHeaderView::loadView();
    titleLabel->setText(VMVoicemailUIText("VOICEMAILUI_TRANSCRIPTION_UNAVAILABLE_VIEW_TITLE"));
    messageLabel->setText(VMVoicemailUIText("VOICEMAILUI_TRANSCRIPTION_UNAVAILABLE_VIEW_MESSAGE"));
}

// The sub-list row.

std::shared_ptr<XNVoicemailMailboxTableViewCell> XNVoicemailMailboxTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<XNVoicemailMailboxTableViewCell>(new XNVoicemailMailboxTableViewCell());
    cell->_initPHTableViewCell(style, std::move(reuseIdentifier));
    // Called once the base initializer is done, so the accessory and separator are set on a
    // complete cell.
    cell->commonInit();
    return cell;
}

UXEdgeInsets XNVoicemailMailboxTableViewCell::separatorInsetForContentSizeCategory(const std::string& category) {
    // Only the left inset is set, to the title's leading distance, so the separator starts in line
    // with the text.
    return {0, titleLabelLeadingAnchorLayoutConstraintConstantForContentCategorySize(category), 0, 0};
}

double XNVoicemailMailboxTableViewCell::titleLabelLeadingAnchorLayoutConstraintConstantForCategory(
    const std::string& category) const {
    // Passes on to the static form, so the value asked of a row and the one asked of the class
    // cannot differ.
    return titleLabelLeadingAnchorLayoutConstraintConstantForContentCategorySize(category);
}

UXEdgeInsets XNVoicemailMailboxTableViewCell::separatorInsetForCategory(const std::string& category) const {
    return separatorInsetForContentSizeCategory(category);
}

void XNVoicemailMailboxTableViewCell::commonInit() {
    // Also affects the layout: with an accessory present, layoutSubviews keeps extra room at the
    // trailing side.
    setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    setSeparatorInset(separatorInsetForContentSizeCategory(
        UXApplication::sharedApplication()->preferredContentSizeCategory()));
}

std::shared_ptr<UXView> XNVoicemailMailboxTableViewCell::loadRootViewAndContentViews() {
    // Run for its effect, which is to create the labels. Its result is dropped because the stack
    // view made below becomes the root view.
    PHSingleLineTableViewCell::loadRootViewAndContentViews();
    // Lower than the count's 1000, so in a narrow row the name is cut first and the count stays
    // whole.
    titleLabel()->setContentCompressionResistancePriorityForAxis(750, kHorizontal);
    // Called directly to give the count its first colour, without waiting for a change of tint. It
    // uses the subtitle label, so it has to follow the base call.
    tintColorDidChange();
    subtitleLabel()->setContentCompressionResistancePriorityForAxis(1000, kHorizontal);
    stackView_ = LYContainerStackView::initWithArrangedSubviews({titleLabel(), subtitleLabel()});
    stackView_->setAxis(UXLayoutConstraintAxis::Horizontal);
    stackView_->setLayoutMarginsRelativeArrangement(true);
    return stackView_;
}

// The margins and spacing set here are the input of layoutSubviews. stackView_ is used without a
// test, so the root view must be loaded first.
void XNVoicemailMailboxTableViewCell::updateFontsAndLayoutMetrics() {
    PHSingleLineTableViewCell::updateFontsAndLayoutMetrics();
    stackView_->setDirectionalLayoutMargins(rootViewLayoutMargins());
    stackView_->setSpacing(subtitleLabelLeadingLayoutConstraintConstant());
}

// The stack keeps its arrangement as data: the row places its two texts as the stack arranges them,
// inside its margins, the count at its own width against the trailing margin and the folder's name in
// the room before it (the one cut first, as it resists compression less), both centred on the row.
void XNVoicemailMailboxTableViewCell::layoutSubviews() {
    PHSingleLineTableViewCell::layoutSubviews();
    // Layout may be asked for before the root view is loaded; then there is nothing to place.
    if (!stackView_) return;
    // Bounds and not the frame, because the labels are placed inside the stack view and their
    // positions count from its own corner.
    const GRRect box = stackView_->bounds();
    const UXDirectionalEdgeInsets margins =
        stackView_->isLayoutMarginsRelativeArrangement() ? stackView_->directionalLayoutMargins() : UXDirectionalEdgeInsets{};
    // The texts keep the room before the chevron that every row's own texts keep before an accessory.
    const double trailing = accessoryType() == UXTableViewCellAccessoryType::None
                                ? margins.trailing
                                : std::max(margins.trailing, kTextToAccessorySpacing);
    // The end is never before the start, so a row too narrow for its margins gives a span of 0 and
    // not a negative one: width 20 with margins of 16 puts both at 16.
    const double start = margins.leading, end = std::max(start, box.width() - trailing);
    // A missing text and an empty one are treated alike: no width for the count and no spacing
    // before it, so the name gets the whole span.
    const bool counted = !subtitleLabel()->text().value_or("").empty();
    const GRSize count = counted ? subtitleLabel()->sizeThatFits({end - start, box.height()}) : GRSize{0, 0};
    // The count is measured first and the name gets the rest. With a span from 16 to 304, a count
    // 20 wide and a spacing of 8, the name is 260 wide and ends at 276; the count runs from 284 to
    // 304. If the count fills the span, the name's width stops at 0.
    const double titleWidth = std::max(0.0, end - start - count.width - (counted ? stackView_->spacing() : 0));
    // Capped at the row's height, so a text that measures taller does not spill over and its top
    // never becomes negative. In a row 44 high, a text 20 high starts at 12.
    const double titleHeight = std::min(box.height(), titleLabel()->sizeThatFits({titleWidth, box.height()}).height);
    const double countHeight = std::min(box.height(), count.height);
    titleLabel()->setFrame({start, (box.height() - titleHeight) / 2, titleWidth, titleHeight});
    // Placed back from the end by its own width, so the counts of different rows line up at the
    // trailing side however wide they are.
    subtitleLabel()->setFrame({end - count.width, (box.height() - countHeight) / 2, count.width, countHeight});
}

// The contrast-adjusted grey is worked out anew at each tint change, so the count's colour does
// not go stale.
void XNVoicemailMailboxTableViewCell::tintColorDidChange() {
    PHSingleLineTableViewCell::tintColorDidChange();
    subtitleLabel()->setTextColor(accessibilityHigherContrastTintColorForColor(UXColor::systemGrayColor()));
}
