/*
 * Implements the switch, the slider and the text field: their state, their event sending and their
 * own drawing. Actions are kept with an event mask and run when a sent event shares a bit with it.
 * Slider geometry comes from a few rect methods used by both layout and drawing, so the thumb and
 * the track agree. The text field keeps UTF-8 text with a selection counted in bytes, and its
 * edits keep that selection and the clear button in step.
 */
#include "platform/ui/UXControls.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXGlyphs.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXKeyboard.h"

KQ_REGISTER_CLASS(UXSwitch)
KQ_REGISTER_CLASS(UXSlider)
KQ_REGISTER_CLASS(UXTextField)

void UXControl::addActionForControlEvents(Action action, UXControlEvents events) {
    // Empty functions are dropped here, so sending can call each entry without testing it.
    if (action) actions_.emplace_back(events, std::move(action));
}

void UXControl::sendActionsForControlEvents(UXControlEvents events) {
    auto actions = actions_;  // an action may add or remove others
    // Because of the copy, an action removed by an earlier one still runs in this round, and one
    // added during it waits for the next. An action registered for several events runs once per
    // send, even if more than one bit matches.
    for (auto& [mask, action] : actions)
        if (static_cast<uint64_t>(mask) & static_cast<uint64_t>(events)) action(*this);
}

std::shared_ptr<UXSwitch> UXSwitch::init() {
    auto s = std::shared_ptr<UXSwitch>(new UXSwitch());
    s->setFrame(GRRect(0, 0, 51, 31));
    return s;
}

// Changes the state at once, whatever the animation flag says, and sends no control event.
void UXSwitch::setOnAnimated(bool on, bool) { on_ = on; }

std::shared_ptr<UXSlider> UXSlider::init() {
    auto s = std::shared_ptr<UXSlider>(new UXSlider());
    s->setFrame(GRRect(0, 0, 200, 31));
    return s;
}

void UXSlider::setValueAnimated(double value, bool)
{
    // NaN is caught first, because std::clamp would pass it through. The inner max keeps the upper
    // bound from falling below the lower, which std::clamp requires. No control event is sent.
    value_ = std::isnan(value) ? minimum_ : std::clamp(value, minimum_, std::max(minimum_, maximum_));
    setNeedsLayout();
}

// The hooks the touch methods below call. Their answer says whether tracking goes on; after a
// false, later moves and the end of that touch are ignored.
bool UXSlider::beginTrackingWithTouch(const UXTouch&, const UXEvent*) { return true; }
bool UXSlider::continueTrackingWithTouch(const UXTouch&, const UXEvent*) { return true; }
void UXSlider::endTrackingWithTouch(const UXTouch*, const UXEvent*) {}
void UXSlider::cancelTrackingWithEvent(const UXEvent*) {}

// Only the first touch of the set is followed. A disabled slider starts no tracking, so the moves
// and the end that follow do nothing either.
void UXSlider::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    if (!isEnabled() || touches.empty()) return;
    tracking_ = beginTrackingWithTouch(*touches.front(), event);
}

void UXSlider::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    if (!tracking_ || touches.empty()) return;
    tracking_ = continueTrackingWithTouch(*touches.front(), event);
}

void UXSlider::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    if (!tracking_) return;
    tracking_ = false;
    // The hook takes a pointer because the set may be empty, in which case it gets null.
    endTrackingWithTouch(touches.empty() ? nullptr : touches.front().get(), event);
}

void UXSlider::touchesCancelledWithEvent(const UXTouchSet&, const UXEvent* event)
{
    // Ending and cancelling both clear the flag before their hook, so one tracking run reaches
    // only one of the two hooks.
    if (!tracking_) return;
    tracking_ = false;
    cancelTrackingWithEvent(event);
}

namespace {
using StateImages = std::vector<std::pair<UXControlState, UXImageRef>>;
// Keeps one entry per state by replacing an existing one. A null image is stored too and reads
// back just like a missing entry, which brings back the default look.
void store(StateImages& images, UXImageRef image, UXControlState state)
{
    for (auto& [kept, held] : images)
        if (kept == state) {
            held = std::move(image);
            return;
        }
    images.emplace_back(state, std::move(image));
}
UXImageRef find(const StateImages& images, UXControlState state)
{
    for (const auto& [kept, held] : images)
        if (kept == state) return held;
    return nullptr;
}
}  // namespace

void UXSlider::setThumbImageForState(UXImageRef image, UXControlState state)
{
    // Stored before the thumb view is made, since createThumbView reads the current image.
    store(thumbImages_, std::move(image), state);
    if (!thumbView_) {
        thumbView_ = createThumbView();
        // createThumbView may return null or a view that already has a parent, so neither is
        // assumed.
        if (thumbView_ && !thumbView_->superview()) addSubview(thumbView_);
    }
    // Shows the Normal image whichever state was just set. Once this view exists,
    // _drawAppearanceInContext leaves the thumb to it.
    if (thumbView_) thumbView_->setImage(currentThumbImage());
    setNeedsLayout();
}

UXImageRef UXSlider::thumbImageForState(UXControlState state) const { return find(thumbImages_, state); }
void UXSlider::setMinimumTrackImageForState(UXImageRef image, UXControlState state)
{
    store(minimumTrackImages_, std::move(image), state);
    setNeedsLayout();
}
UXImageRef UXSlider::minimumTrackImageForState(UXControlState state) const { return find(minimumTrackImages_, state); }
void UXSlider::setMaximumTrackImageForState(UXImageRef image, UXControlState state)
{
    store(maximumTrackImages_, std::move(image), state);
    setNeedsLayout();
}
UXImageRef UXSlider::maximumTrackImageForState(UXControlState state) const { return find(maximumTrackImages_, state); }
UXImageRef UXSlider::currentThumbImage() const { return thumbImageForState(UXControlState::Normal); }

std::optional<GRSize> UXSlider::_layoutContentSize() const {
    auto thumb = currentThumbImage();
    // Height follows the thumb image, so one 20 high gives 20; without an image it is 31, the
    // height of the default thumb.
    return GRSize(-1, thumb ? thumb->size().height : 31);
}

void UXSlider::setMinimumValueImage(UXImageRef image)
{
    minimumValueImage_ = std::move(image);
    setNeedsLayout();
}

void UXSlider::setMaximumValueImage(UXImageRef image)
{
    maximumValueImage_ = std::move(image);
    setNeedsLayout();
}

namespace {
// Between an end image and the track.
constexpr double kValueImageGap = 8;
}  // namespace

// Centred vertically at the leading edge. Without an image it is an empty rect at that edge.
GRRect UXSlider::minimumValueImageRectForBounds(GRRect bounds) const
{
    if (!minimumValueImage_) return GRRect(bounds.origin.x, bounds.midY(), 0, 0);
    const GRSize size = minimumValueImage_->size();
    return GRRect(bounds.origin.x, bounds.midY() - size.height / 2, size.width, size.height);
}

GRRect UXSlider::maximumValueImageRectForBounds(GRRect bounds) const
{
    if (!maximumValueImage_) return GRRect(bounds.maxX(), bounds.midY(), 0, 0);
    const GRSize size = maximumValueImage_->size();
    return GRRect(bounds.maxX() - size.width, bounds.midY() - size.height / 2, size.width, size.height);
}

// The track fills what the end images leave. In bounds of 200 by 31 with a minimum image 20 wide
// and nothing else set, it starts at 28, is 172 wide and 2 high, and sits at y 14.5. The width
// stops at 0 when the images leave no room.
GRRect UXSlider::trackRectForBounds(GRRect bounds) const
{
    auto image = minimumTrackImageForState(UXControlState::Normal);
    GRFloat height = image ? image->size().height : 2;
    const double start = minimumValueImage_ ? minimumValueImageRectForBounds(bounds).maxX() + kValueImageGap : bounds.minX();
    const double end = maximumValueImage_ ? maximumValueImageRectForBounds(bounds).minX() - kValueImageGap : bounds.maxX();
    return GRRect(start, bounds.origin.y + (bounds.size.height - height) / 2, std::max(0.0, end - start), height);
}

// The thumb travels the track's width less its own, so it stays inside at both ends. Halfway along
// a track of 200 from x 0, a thumb of 31 starts at 84.5, with its centre at 100. The bounds are
// not used.
GRRect UXSlider::thumbRectForBoundsTrackRectValue(GRRect, GRRect rect, double value) const
{
    auto image = currentThumbImage();
    GRSize size = image ? image->size() : GRSize(31, 31);
    double span = maximum_ - minimum_;
    // An empty range has no fraction to compute and puts the thumb at the start. A NaN value
    // survives the clamp and is caught on the next line.
    double fraction = span > 0 ? std::clamp((value - minimum_) / span, 0.0, 1.0) : 0;
    if (std::isnan(fraction)) fraction = 0;
    return GRRect(rect.origin.x + fraction * (rect.size.width - size.width),
                  rect.origin.y + (rect.size.height - size.height) / 2, size.width, size.height);
}

std::shared_ptr<UXImageView> UXSlider::createThumbView() { return UXImageView::initWithImage(currentThumbImage()); }

void UXSlider::layoutSubviews()
{
    UXControl::layoutSubviews();
    // The frame is worked out from value_ on each pass, which is why the setters need only ask for
    // layout.
    if (thumbView_) thumbView_->setFrame(thumbRectForBoundsTrackRectValue(bounds(), trackRectForBounds(bounds()), value_));
}

// A minimum above the maximum pulls the maximum up with it, keeping the range valid. With a range
// of 0 to 1 and value 0.5, a minimum of 2 makes the range 2 to 2 and the value 2.
void UXSlider::setMinimumValue(double value) {
    minimum_ = value;
    if (maximum_ < minimum_) maximum_ = minimum_;
    setValueAnimated(value_, false);
}

void UXSlider::setMaximumValue(double value) {
    maximum_ = value;
    if (minimum_ > maximum_) minimum_ = maximum_;
    // Clamps the kept value to the new range and asks for layout.
    setValueAnimated(value_, false);
}

std::shared_ptr<UXTextField> UXTextField::init() {
    auto f = std::shared_ptr<UXTextField>(new UXTextField());
    f->setFrame(GRRect(0, 0, 200, 31));
    return f;
}

bool UXTextField::canBecomeFirstResponder() const {
    if (!isUserInteractionEnabled()) return false;
    auto d = delegate();
    // The delegate takes a non-const field, hence the cast. becomeFirstResponder passes through
    // here, so a refusal stops editing before any state changes.
    return !d || d->textFieldShouldBeginEditing(const_cast<UXTextField&>(*this));
}

namespace kq::detail {
namespace {
// A table keeps its cells outside the view tree, so a field in a cell edits without a window.
struct WindowlessEditing {
    // Weak, so remembering the field does not keep it alive.
    std::weak_ptr<UXTextField> field;
};
std::shared_ptr<WindowlessEditing> windowlessEditing() {
    return KQShared<WindowlessEditing>::get([] { return std::make_shared<WindowlessEditing>(); });
}
}  // namespace

// The field that began editing last without a window and still edits, for the test driver's keys.
std::shared_ptr<UXTextField> windowlessEditingTextField() {
    // A remembered field that has been freed or has stopped editing reads as none.
    auto field = windowlessEditing()->field.lock();
    return field && field->isEditing() ? field : nullptr;
}
}  // namespace kq::detail

namespace {
// The clear button follows the text and the editing state at once, not only at the next layout.
void showClearButtonAsAsked(UXTextField& field) {
    // _clearButton() creates the button on first use, so the mode is tested first and a field that
    // never shows one does not build it.
    if (field.clearButtonMode() != UXTextField::ViewMode::Never) field._clearButton()->setHidden(!field._showsClearButton());
}
}  // namespace

// Outside a window a field still edits: there is no keyboard to route, only the state.
bool UXTextField::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    // A refusal by the base class does not stop editing; the field is remembered for
    // windowlessEditingTextField instead.
    if (!UXControl::becomeFirstResponder()) kq::detail::windowlessEditing()->field = kq::weakSelf(this);
    const bool was = editing_;
    editing_ = true;
    showClearButtonAsAsked(*this);
    // Posted only on the change into editing, so a repeated call does not announce the keyboard
    // again.
    if (!was) UXKeyboardPostDidShow(this);
    return true;
}

bool UXTextField::resignFirstResponder() {
    const bool was = editing_;
    editing_ = false;
    // Clears the record only if it is this field's; another field may have begun editing since.
    if (kq::detail::windowlessEditing()->field.lock().get() == this) kq::detail::windowlessEditing()->field.reset();
    UXControl::resignFirstResponder();
    showClearButtonAsAsked(*this);
    // Resigning a field that was not editing sends nothing, yet still returns true. The state is
    // already updated when listeners run.
    if (was) {
        UXKeyboardPostWillHide(this);
        sendActionsForControlEvents(UXControlEvents::EditingDidEnd);
    }
    return true;
}

namespace {
// In UTF-8 every byte after the first of a character has the form 10xxxxxx. An index at or past
// the end gives false, which also stops the forward loop in setSelectedRange.
bool isContinuationByte(const std::string& text, size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
}
}  // namespace

// Setting text from code puts the caret at the end and sends neither an action nor a notification.
void UXTextField::setText(std::string text) {
    text_ = std::move(text);
    selection_ = {text_.size(), 0};
    showClearButtonAsAsked(*this);
}

// Positions are bytes. The range is cut to the text and then widened to whole characters: in "é",
// two bytes long, {1, 1} becomes {0, 2}. Without the widening an edit could leave half a character
// behind.
void UXTextField::setSelectedRange(UXTextRange range) {
    size_t start = std::min(range.location, text_.size());
    // The length is limited to what remains before it is added, so a huge length cannot overflow
    // the sum.
    size_t end = std::min(text_.size(), start + std::min(range.length, text_.size() - start));
    while (start > 0 && isContinuationByte(text_, start)) --start;
    while (isContinuationByte(text_, end)) ++end;
    selection_ = {start, end - start};
}

void UXTextField::replaceRangeWithText(UXTextRange range, const std::string& replacement) {
    // Uses setSelectedRange to trim and align the range, then edits by the resulting selection_,
    // so replace gets a valid position. The caret ends after the inserted text.
    setSelectedRange(range);
    text_.replace(selection_.location, selection_.length, replacement);
    selection_ = {selection_.location + replacement.size(), 0};
    showClearButtonAsAsked(*this);
    // Posted last, so observers see the new text, caret and clear button. The delegate is not
    // asked on this path.
    KQNotificationCenter::defaultCenter().postNotificationName(UXTextFieldTextDidChangeNotification, this);
}

void UXTextField::deleteBackward() {
    if (selection_.length > 0) {
        replaceRangeWithText(selection_, "");
        return;
    }
    size_t start = std::min(selection_.location, text_.size());
    if (start == 0) return;
    // Steps back one whole code point: in "aé" with the caret at 3, start goes to 2 and then 1,
    // and two bytes are removed. A caret at 0 deletes nothing.
    --start;
    while (start > 0 && isContinuationByte(text_, start)) --start;
    replaceRangeWithText({start, selection_.location - start}, "");
}

// Replaces the whole text as a user's input: it works only while editing, and the delegate may
// refuse the change, offered as a range over all the bytes. False means nothing was changed or
// sent.
bool UXTextField::_userReplaceText(const std::string& text) {
    if (!editing_) return false;
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRangeReplacementString(*this, 0, text_.size(), text)) return false;
    text_ = text;
    selection_ = {text_.size(), 0};
    showClearButtonAsAsked(*this);
    sendActionsForControlEvents(UXControlEvents::EditingChanged);
    return true;
}

void UXControl::removeActionsForControlEvents(UXControlEvents events)
{
    // Only the given bits are cleared, so an action registered for two events keeps the other one.
    // Entries left with no event are erased afterwards.
    for (auto& entry : actions_)
        entry.first = static_cast<UXControlEvents>(static_cast<uint64_t>(entry.first) & ~static_cast<uint64_t>(events));
    std::erase_if(actions_, [](const auto& entry) { return static_cast<uint64_t>(entry.first) == 0; });
}

// Pictures of the controls.

void UXSwitch::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    // At 51 by 31 the track radius is 15.5 and the knob radius 13.5, with the knob centred at x
    // 35.5 when on and 15.5 when off. Disabled, everything is drawn at half opacity.
    const double fade = isEnabled() ? 1 : 0.5, radius = size.height / 2;
    const GRRect track{0, 0, size.width, size.height};
    if (on_) {
        kq::detail::fillRoundedRect(context, track, radius, kq::detail::withAlpha(onTint_ ? onTint_ : UXColor::systemGreenColor(), fade));
    } else {
        // Off, the track is its border; a tinted one (a dark palette's) lets the row show through it.
        if (!tintColor()) kq::detail::fillRoundedRect(context, track, radius, kq::detail::withAlpha(UXColor::whiteColor(), fade));
        // Half of a stroke of 2 falls on each side of its path, so the path is set in by 1 to keep
        // the border within the bounds; the radius shrinks to match.
        kq::detail::strokeRoundedRect(context, {1, 1, size.width - 2, size.height - 2}, radius - 1,
                                      kq::detail::withAlpha(tintColor() ? tintColor() : UXColor::colorWithWhiteAlpha(0.85, 1), fade), 2);
    }
    const double knob = radius - 2;
    const GRPoint centre{on_ ? size.width - radius : radius, radius};
    kq::detail::fillCircle(context, centre, knob, kq::detail::withAlpha(thumbTint_ ? thumbTint_ : UXColor::whiteColor(), fade));
    kq::detail::strokeCircle(context, centre, knob, kq::detail::withAlpha(UXColor::colorWithWhiteAlpha(0.8, 1), fade), 0.5);
}

void UXSlider::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRRect box{{0, 0}, bounds().size};
    if (box.width() <= 0 || box.height() <= 0) return;
    const double fade = isEnabled() ? 1 : 0.5;
    for (const auto& [image, rect] : {std::pair{minimumValueImage_, minimumValueImageRectForBounds(box)},
                                      std::pair{maximumValueImage_, maximumValueImageRectForBounds(box)}}) {
        if (!image) continue;
        // The saved state keeps the image's opacity from reaching what is drawn afterwards.
        context.saveGState();
        context.setAlpha(fade);
        kq::detail::drawImage(context, image, rect, nullptr);
        context.restoreGState();
    }
    const GRRect track = trackRectForBounds(box);
    const GRRect thumb = thumbRectForBoundsTrackRectValue(box, track, value_);
    // The two track parts meet under the thumb's centre. Clamping keeps both widths from going
    // negative when the thumb is wider than the track.
    const double split = std::clamp(thumb.midX(), track.minX(), track.maxX());
    const GRRect low{track.x(), track.y(), split - track.x(), track.height()};
    const GRRect high{split, track.y(), track.maxX() - split, track.height()};
    if (auto image = minimumTrackImageForState(UXControlState::Normal)) kq::detail::drawImage(context, image, low, nullptr);
    else kq::detail::fillRoundedRect(context, low, track.height() / 2,
                                     kq::detail::withAlpha(minimumTrackTint_ ? minimumTrackTint_ : kq::detail::effectiveTintColor(*this), fade));
    if (auto image = maximumTrackImageForState(UXControlState::Normal)) kq::detail::drawImage(context, image, high, nullptr);
    else kq::detail::fillRoundedRect(context, high, track.height() / 2,
                                     kq::detail::withAlpha(maximumTrackTint_ ? maximumTrackTint_ : UXColor::colorWithWhiteAlpha(0.72, 1), fade));
    // A thumb view is a subview placed by layoutSubviews; drawing a circle as well would show two
    // thumbs.
    if (thumbView_) return;
    const GRPoint centre{thumb.midX(), thumb.midY()};
    const double radius = std::min(thumb.width(), thumb.height()) / 2;
    kq::detail::fillCircle(context, centre, radius, thumbTint_ ? thumbTint_ : UXColor::whiteColor());
    kq::detail::strokeCircle(context, centre, radius, UXColor::colorWithWhiteAlpha(0.75, 1), 0.5);
}

std::string UXTextField::_shownText() const
{
    // The placeholder is shown as plain text even in a secure field.
    if (text_.empty()) return placeholder_;
    if (!secure_) return text_;
    std::string dots;
    // One bullet per code point, not per byte, so a two-byte "é" gives a single bullet.
    for (unsigned char c : text_)
        if ((c & 0xC0) != 0x80) dots += "\u2022";
    return dots;
}

UXFontRef UXTextField::_drawnFont() const
{
    const UXFontRef font = font_ ? font_ : UXFont::systemFontOfSize(UXFont::kDefaultLabelFontSize);
    const std::string shown = _shownText();
    const double available = bounds().width();
    if (!adjustsFontSize_ || shown.empty() || available <= 0) return font;
    const double natural = UXAttributedString::initWithString(shown, UXTextAttributes::withFont(font))->size().width;
    if (natural <= available) return font;
    // Scales the size by how far the text overflows: 17 points with text 200 wide in 100 gives
    // 8.5, raised to 10 if that is the minimum. A minimum above the font's own size is lowered to
    // it, so text is never enlarged to fit.
    const double size = std::max(font->pointSize() * available / natural, std::min(minimumFontSize_, font->pointSize()));
    return font->fontWithSize(size);
}

void UXTextField::_drawTextInRect(UXGraphicsContext& context, GRRect rect) const
{
    const std::string shown = _shownText();
    if (shown.empty()) return;
    // An empty text means the placeholder is being drawn, so its colour is used instead of the
    // text colour.
    const UXColorRef color = text_.empty() ? (placeholderColor_ ? placeholderColor_ : UXColor::colorWithWhiteAlpha(0.7, 1))
                             : textColor_  ? textColor_
                                           : UXColor::blackColor();
    kq::detail::drawTextInRect(context, shown, _drawnFont(), kq::detail::withAlpha(color, isEnabled() ? 1 : 0.5), rect,
                               alignment_ == UXTextAlignment::Natural ? UXTextAlignment::Left : alignment_,
                               editing_ ? UXLineBreakMode::ByTruncatingTail : nonEditingLineBreakMode_);
}

void UXTextField::setClearButtonMode(ViewMode mode)
{
    clearButtonMode_ = mode;
    // Needed when the mode becomes Never: the helper below skips that mode and would leave an
    // existing button visible.
    if (clearButton_) clearButton_->setHidden(!_showsClearButton());
    showClearButtonAsAsked(*this);
    setNeedsLayout();
}

const std::shared_ptr<UXButton>& UXTextField::_clearButton()
{
    if (!clearButton_) {
        clearButton_ = UXButton::buttonWithType(UXButtonType::Custom);
        if (auto glyph = UXGlyphNamed("CrossInDisc"))
            clearButton_->setImageForState(UXImageFlatImageWithColor(glyph, UXColor::colorWithWhiteAlpha(0.7, 1)),
                                           UXControlState::Normal);
        // The field owns the button and the button owns this action; the weak reference avoids a
        // cycle.
        std::weak_ptr<UXTextField> weak = kq::weakSelf(this);
        clearButton_->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto self = weak.lock()) self->_clearButtonTapped();
            },
            UXControlEvents::TouchUpInside);
        // Starts hidden; callers then set visibility from _showsClearButton().
        clearButton_->setHidden(true);
        addSubview(clearButton_);
        setNeedsLayout();
    }
    return clearButton_;
}

bool UXTextField::_showsClearButton() const
{
    // There is nothing to clear in an empty field, so even the Always mode hides the button.
    if (text_.empty()) return false;
    switch (clearButtonMode_) {
    case ViewMode::Never: return false;
    case ViewMode::WhileEditing: return editing_;
    case ViewMode::UnlessEditing: return !editing_;
    case ViewMode::Always: return true;
    }
    return false;
}

// Treated as an edit by the user: the delegate may refuse, and otherwise the action and then the
// notification go out after the text is already empty.
void UXTextField::_clearButtonTapped()
{
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    text_.clear();
    selection_ = {};
    showClearButtonAsAsked(*this);
    sendActionsForControlEvents(UXControlEvents::EditingChanged);
    KQNotificationCenter::defaultCenter().postNotificationName(UXTextFieldTextDidChangeNotification, this);
    setNeedsLayout();
}

namespace {
constexpr double kClearButtonSide = 19, kClearButtonMargin = 6;
}  // namespace

void UXTextField::layoutSubviews()
{
    UXControl::layoutSubviews();
    // Makes the button if the mode wants one and none exists yet. A button made earlier is still
    // placed after the mode turns to Never, but hidden.
    if (clearButtonMode_ != ViewMode::Never) _clearButton();
    if (!clearButton_) return;
    const GRSize size = bounds().size;
    clearButton_->setHidden(!_showsClearButton());
    // In a field of 200 by 31 this gives x 175 and y 6. A field narrower than 25 puts the button
    // at 0 instead of a negative x.
    clearButton_->setFrame({std::max(0.0, size.width - kClearButtonMargin - kClearButtonSide),
                            std::round((size.height - kClearButtonSide) / 2), kClearButtonSide, kClearButtonSide});
}

void UXTextField::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRRect box{{0, 0}, bounds().size};
    switch (borderStyle_) {
    case BorderStyle::Line:
    case BorderStyle::Bezel:
        // Set in by half the line width, so the whole line lies inside the bounds; the rounded
        // border does the same with 0.25 for a line of 0.5.
        kq::detail::strokeRoundedRect(context, {0.5, 0.5, box.width() - 1, box.height() - 1}, 0, UXColor::colorWithWhiteAlpha(0.2, 1), 1);
        break;
    case BorderStyle::RoundedRect:
        // The white fill is only a default; a background colour set on the field is left to show.
        if (!backgroundColor()) kq::detail::fillRoundedRect(context, box, 5, UXColor::whiteColor());
        kq::detail::strokeRoundedRect(context, {0.25, 0.25, box.width() - 0.5, box.height() - 0.5}, 5, UXColor::colorWithWhiteAlpha(0.8, 1), 0.5);
        break;
    case BorderStyle::None: break;
    }
    // A bordered field keeps its text clear of the border.
    const double inset = borderStyle_ == BorderStyle::None ? 0 : 7;
    const double button = _showsClearButton() ? kClearButtonSide + kClearButtonMargin : 0;
    // The text gives up both insets and the button's space: a bordered field 200 wide with the
    // button showing leaves 200 - 14 - 25 = 161.
    _drawTextInRect(context, {inset, 0, std::max(0.0, box.width() - 2 * inset - button), box.height()});
}
