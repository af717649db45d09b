/*
 * Lays out the profile rows and the header by hand, computing frames from font metrics and the
 * available width. Cell setters store a value, update the subview and ask for layout only where
 * the geometry can change. Normal text sizes put name and value side by side, while accessibility
 * sizes stack them, so fonts, alignment, measuring and layout all depend on the same size check.
 * The editable cell adds typing by opening the text field and following its control events. The
 * header measures and places its name label through one shared frame calculation.
 */
#include "health/ViewControllers/Profile/QVProfileTableViewCell.h"

#include <algorithm>

#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"

KQ_REGISTER_CLASS(QVProfileTableViewCell)
KQ_REGISTER_CLASS(QVProfileEditableTableViewCell)
KQ_REGISTER_CLASS(QVProfileHeaderView)

namespace {

using Cell = QVProfileTableViewCell;

bool rightToLeft() { return UXApplicationLayoutDirection() == UXUserInterfaceLayoutDirection::RightToLeft; }

// Flips a left-to-right frame within the given width when the interface runs right to left. In a
// width of 320, a frame at x 20 and 100 wide moves to 320 - 20 - 100 = 200. Callers compute in
// left-to-right terms and mirror only at the end.
GRRect mirrored(GRRect frame, double width) {
    if (rightToLeft()) frame.origin.x = width - frame.origin.x - frame.size.width;
    return frame;
}

}  // namespace

// ---- the cell

UXColorRef Cell::normalDisplayValueColor() { return UXColor::colorWithRedGreenBlueAlpha(0.557, 0.557, 0.576, 1); }
UXColorRef Cell::selectedDisplayValueColor() { return UXColor::colorWithRedGreenBlueAlpha(0.988, 0.192, 0.349, 1); }

std::shared_ptr<Cell> Cell::initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier) {
    std::shared_ptr<Cell> cell(new Cell());
    cell->_initProfileCell(style, std::move(reuseIdentifier));
    return cell;
}

// Shared setup for both cell kinds. It calls `shared_from_this`, so the object must already be
// held by a shared pointer and this can't move into the constructor.
void Cell::_initProfileCell(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    displayNameLabel_ = UXLabel::initWithFrame({});
    displayValueTextField_ = UXTextField::init();
    // As delegate, the cell decides through `textFieldShouldBeginEditing` whether the field may
    // start editing.
    displayValueTextField_->setDelegate(std::static_pointer_cast<Cell>(shared_from_this()));
    // Touches pass by the field until the editable cell opens it in `becomeFirstResponder`.
    displayValueTextField_->setUserInteractionEnabled(false);
    displayValueTextField_->setTextColor(normalDisplayValueColor());
    clearButton_ = UXButton::initWithFrame({0, 0, 22, 22});
    if (auto image = XJHealthInterfaceImageNamed("remove_button_minus")) clearButton_->setImageForState(image, UXControlState::Normal);
    clearButton_->setTintColor(UXColor::colorWithRedGreenBlueAlpha(1, 59.0 / 255, 48.0 / 255, 1));
    clearButton_->setHidden(true);
    for (const auto& view : std::initializer_list<std::shared_ptr<UXView>>{displayNameLabel_, displayValueTextField_, clearButton_})
        contentView()->addSubview(view);
    // Comes last because it sets fonts and alignment on the labels created above.
    _updateForCurrentSizeCategory();
}

void Cell::setDisplayName(std::string name) {
    if (name == displayNameLabel_->text()) return;
    displayName_ = name;
    displayNameLabel_->setText(std::move(name));
    setNeedsLayout();
}

void Cell::setDisplayValue(std::string value) {
    // Stored before the early return, so `displayValue` is right even when the field already shows
    // this text.
    displayValue_ = value;
    if (value == displayValueTextField_->text()) return;
    displayValueTextField_->setText(std::move(value));
    setNeedsLayout();
}

void Cell::setShouldUseSelectedColorForDisplayValue(bool selected) {
    useSelectedColor_ = selected;
    displayValueTextField_->setTextColor(selected ? selectedDisplayValueColor() : normalDisplayValueColor());
}

void Cell::setShouldDisplayClearButtonDuringEditing(bool display) {
    displayClearButton_ = display;
    updateClearButton();
}

// The button shows only when it is both requested and the cell is editing. Nothing is laid out
// again if its visibility stays the same.
void Cell::updateClearButton() {
    const bool shown = displayClearButton_ && isEditing();
    if (shown == !clearButton_->isHidden()) return;
    clearButton_->setHidden(!shown);
    setNeedsLayout();
}

// The action is copied into the button, which the cell owns, so an action that holds the cell
// strongly would keep it alive in a cycle. It must not be empty, since calling an empty function
// throws.
void Cell::addClearButtonAction(std::function<void()> action) {
    clearButton_->addActionForControlEvents([action](UXControl&) { action(); }, UXControlEvents::TouchUpInside);
}

void Cell::removeClearButtonActions() { clearButton_->removeActionsForControlEvents(UXControlEvents::TouchUpInside); }

bool Cell::becomeFirstResponder() {
    if (inputView_) return UXTableViewCell::becomeFirstResponder();
    return displayValueTextField_->becomeFirstResponder();
}

bool Cell::resignFirstResponder() {
    // Focus may sit in the field or, with an input view, in the cell itself, so both are asked to
    // give it up.
    if (displayValueTextField_->isFirstResponder()) displayValueTextField_->resignFirstResponder();
    return UXTableViewCell::resignFirstResponder();
}

void Cell::setEditingAnimated(bool editing, bool animated) {
    UXTableViewCell::setEditingAnimated(editing, animated);
    // Runs after the base call, because `updateClearButton` reads the new editing state.
    updateClearButton();
    // Needed even if the clear button doesn't change, since the value's inset depends on editing:
    // 15 while editing, otherwise 5.
    setNeedsLayout();
}

bool Cell::isAccessibilitySize() const {
    return UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory());
}

void Cell::_updateForCurrentSizeCategory() {
    UXTableViewCell::_updateForCurrentSizeCategory();
    auto body = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    displayNameLabel_->setFont(body);
    displayValueTextField_->setFont(body);
    textLabel()->setFont(body);
    // Stacked names may wrap over any number of lines; side by side, the name keeps to one line
    // and shrinks its font to fit.
    const bool stacked = isAccessibilitySize();
    displayNameLabel_->setNumberOfLines(stacked ? 0 : 1);
    displayNameLabel_->setAdjustsFontSizeToFitWidth(!stacked);
    const auto alignment = stacked ? UXTextAlignment::Natural : UXTextAlignment::Right;
    displayNameLabel_->setTextAlignment(alignment);
    displayValueTextField_->setTextAlignment(alignment);
    setNeedsLayout();
}

void Cell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

// The stacked height must follow the same sums as `layoutSubviews`. With margins of 11 above and
// below, a name 60 high and a value line of 40, it is 11 + 60 + 5 + 40 + 11 = 127.
GRSize Cell::sizeThatFits(GRSize size) const {
    if (!isAccessibilitySize()) return UXTableViewCell::sizeThatFits(size);
    const auto margins = directionalLayoutMargins();
    const double labelWidth = std::max(0.0, size.width - margins.leading - margins.trailing - kNameLeading);
    const double label = displayNameLabel_->sizeThatFits({labelWidth, 0}).height;
    const double value = displayValueTextField_->font() ? displayValueTextField_->font()->lineHeight() : 0;
    return {size.width, margins.top + label + kSpacing + value + margins.bottom};
}

void Cell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const GRRect content = contentView()->bounds();
    const double width = content.width(), height = content.height();
    const double inset = isEditing() ? kValueInsetEditing : kValueInset;
    const bool clear = !clearButton_->isHidden();
    const GRSize clearSize = clearButton_->bounds().size;
    const auto font = displayValueTextField_->font();
    const double valueHeight = font ? font->lineHeight() : 0;
    if (isAccessibilitySize()) {
        const auto margins = directionalLayoutMargins();
        // The lower bound of zero keeps a very narrow cell from getting a negative width. At width
        // 320 with side margins of 16, the name gets 320 - 16 - 16 - 20 = 268.
        const double labelWidth = std::max(0.0, width - margins.leading - margins.trailing - kNameLeading);
        const double labelHeight = displayNameLabel_->sizeThatFits({labelWidth, 0}).height;
        displayNameLabel_->setFrame(mirrored({kNameLeading, margins.top, labelWidth, labelHeight}, width));
        const double rowY = margins.top + labelHeight + kSpacing;
        double x = kNameLeading;
        if (clear) {
            // The button is centred on the value's line: with a line of 40 and a button 22 high,
            // it starts 9 below the top of the line.
            clearButton_->setFrame(mirrored({x, rowY + (valueHeight - clearSize.height) / 2, clearSize.width, clearSize.height}, width));
            x += clearSize.width;
        }
        x += inset;
        // The field ends where the name ends. Continuing the example with the button shown while
        // editing, x is 20 + 22 + 15 = 57 and the width is 20 + 268 - 57 = 231.
        displayValueTextField_->setFrame(mirrored({x, rowY, std::max(0.0, kNameLeading + labelWidth - x), valueHeight}, width));
        return;
    }
    const double natural = font ? font->widthOfText(displayValueTextField_->text()) : 0;
    // The value takes between 30 and 50 percent of the width, so a long value can't push the name
    // out. At width 320, a text 60 wide gets 96 and one 200 wide gets 160.
    const double valueWidth = std::clamp(natural, 0.3 * width, 0.5 * width);
    const GRRect value{width - inset - valueWidth, (height - valueHeight) / 2, valueWidth, valueHeight};
    displayValueTextField_->setFrame(mirrored(value, width));
    // `end` is the right limit for the name. At width 320, not editing, a value 96 wide starts at
    // 320 - 5 - 96 = 219, so the name must end by 214. It is taken from the unmirrored frame, as
    // mirroring would swap the sides.
    double end = value.origin.x - kSpacing;
    if (clear) {
        const GRRect button{value.origin.x - kSpacing - clearSize.width, value.origin.y + (valueHeight - clearSize.height) / 2,
                            clearSize.width, clearSize.height};
        clearButton_->setFrame(mirrored(button, width));
        // A visible button moves the limit further left, by its own width and one more gap.
        end = button.origin.x - kSpacing;
    }
    const GRSize label = displayNameLabel_->sizeThatFits({0, 0});
    const double labelWidth = std::max(0.0, std::min(label.width, end - kNameLeading));
    displayNameLabel_->setFrame(mirrored({kNameLeading, (height - label.height) / 2, labelWidth, label.height}, width));
}

// ---- the editable cell

std::shared_ptr<QVProfileEditableTableViewCell> QVProfileEditableTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                           std::string reuseIdentifier) {
    std::shared_ptr<QVProfileEditableTableViewCell> cell(new QVProfileEditableTableViewCell());
    cell->_initProfileCell(style, std::move(reuseIdentifier));
    // The field belongs to the cell and keeps these actions, so strong captures would form a cycle
    // and the cell would never be freed.
    std::weak_ptr<QVProfileEditableTableViewCell> weak = cell;
    cell->displayValueTextField_->addActionForControlEvents(
        [weak](UXControl&) {
            // Typed text goes straight into `displayValue_`; the field already shows it, so the
            // setter isn't needed.
            if (auto self = weak.lock()) self->displayValue_ = self->displayValueTextField_->text();
        },
        UXControlEvents::EditingChanged);
    cell->displayValueTextField_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->textFieldDidEndEditing();
        },
        UXControlEvents::EditingDidEnd);
    return cell;
}

bool QVProfileEditableTableViewCell::becomeFirstResponder() {
    // Must come before the focus request, because the common setup left the field closed to
    // touches.
    displayValueTextField_->setUserInteractionEnabled(true);
    return displayValueTextField_->becomeFirstResponder();
}

// Overrides the base cell's refusal, and marks the value with the selected color until
// `textFieldDidEndEditing` restores the normal one.
bool QVProfileEditableTableViewCell::textFieldShouldBeginEditing(UXTextField&) {
    setShouldUseSelectedColorForDisplayValue(true);
    return true;
}

void QVProfileEditableTableViewCell::textFieldDidEndEditing() { setShouldUseSelectedColorForDisplayValue(false); }

// ---- the header

UXFontRef QVProfileHeaderNameFont() {
    const std::string& category = UXApplication::sharedApplication()->preferredContentSizeCategory();
    const auto& all = UXContentSizeCategories();
    const auto at = std::find(all.begin(), all.end(), category);
    const auto limit = std::find(all.begin(), all.end(), UXContentSizeCategoryAccessibilityExtraLarge);
    // Comparing positions works because the category list runs from small to large. The limit
    // itself still uses title 1, and so does a category that isn't in the list.
    if (at != all.end() && limit != all.end() && at > limit) {
        const auto body = UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleBody,
                                                                                           UXContentSizeCategoryAccessibilityExtraLarge);
        return UXFont::systemFontOfSize(body->_scaledValueForValue(28));
    }
    return UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1);
}

std::shared_ptr<QVProfileHeaderView> QVProfileHeaderView::initWithFrame(GRRect frame) {
    std::shared_ptr<QVProfileHeaderView> header(new QVProfileHeaderView());
    header->_initWithFrame(frame);
    header->nameLabel_ = UXLabel::initWithFrame({});
    header->nameLabel_->setNumberOfLines(0);
    header->nameLabel_->setTextAlignment(UXTextAlignment::Center);
    header->nameLabel_->setAllowsDefaultTighteningForTruncation(true);
    header->nameLabel_->setFont(QVProfileHeaderNameFont());
    header->addSubview(header->nameLabel_);
    return header;
}

void QVProfileHeaderView::setAvatarView(std::shared_ptr<UXView> view) {
    // The old picture leaves the view tree before the new one is stored; passing null just removes
    // it.
    if (avatarView_) avatarView_->removeFromSuperview();
    avatarView_ = std::move(view);
    if (avatarView_) addSubview(avatarView_);
    setNeedsLayout();
}

void QVProfileHeaderView::setFirstNameLastName(const std::string& first, const std::string& last) {
    nameLabel_->setText(KQPersonNameComponentsFormatter::localizedStringFromGivenNameFamilyName(first, last));
    setNeedsLayout();
}

void QVProfileHeaderView::setNameHidden(bool hidden) {
    nameLabel_->setHidden(hidden);
    // Hiding the name also changes the height `sizeThatFits` gives, so whoever sized the header
    // from it needs to measure again.
    setNeedsLayout();
}

void QVProfileHeaderView::_updateForCurrentSizeCategory() {
    nameLabel_->setFont(QVProfileHeaderNameFont());
    setNeedsLayout();
}

void QVProfileHeaderView::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXView::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

// Used for both measuring and layout, so the two can't disagree. With a picture, the name's
// baseline aims at 34 below it: an ascender of 27 gives y = 86 + 7 = 93, and an ascender above 34
// puts the label directly under the picture. Without a picture, y is 10.
GRRect QVProfileHeaderView::labelFrameForWidth(double width) const {
    const double labelWidth = std::max(0.0, width - 2 * kLabelInset);
    const double y = avatarView_ ? kAvatarSize + std::max(0.0, kBaselineGap - nameLabel_->font()->ascender()) : kLabelInset;
    return {kLabelInset, y, labelWidth, nameLabel_->sizeThatFits({labelWidth, 0}).height};
}

GRSize QVProfileHeaderView::sizeThatFits(GRSize size) const {
    // A hidden name takes no room: the height is 86 + 56 = 142 with a picture and 56 without. With
    // a name 34 high at y 93, the sum below gives 183.
    if (isNameHidden()) return {size.width, (avatarView_ ? kAvatarSize : 0) + kBottom};
    const GRRect label = labelFrameForWidth(size.width);
    return {size.width, label.origin.y + label.size.height + kBottom};
}

void QVProfileHeaderView::layoutSubviews() {
    UXView::layoutSubviews();
    const double width = bounds().width();
    // Centred at the top edge: at width 320, x is (320 - 86) / 2 = 117.
    if (avatarView_) avatarView_->setFrame({(width - kAvatarSize) / 2, 0, kAvatarSize, kAvatarSize});
    nameLabel_->setFrame(labelFrameForWidth(width));
}
