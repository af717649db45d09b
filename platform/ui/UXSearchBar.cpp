/*
 * Keeps the search text in an inner text field while the bar itself is the first responder and
 * draws everything. Typed edits go through insertText or deleteBackward, which rewrite the field's
 * text and then call textChanged to tell listeners. The field is made in initWithFrame, and the
 * other methods use it unchecked.
 */
#include "platform/ui/UXSearchBar.h"

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"

KQ_REGISTER_CLASS(UXSearchBar)

namespace {
constexpr double kFieldInset = 8;
constexpr double kLeadingTextInset = 28;
}  // namespace

std::shared_ptr<UXSearchBar> UXSearchBar::initWithFrame(GRRect frame)
{
    auto bar = std::shared_ptr<UXSearchBar>(new UXSearchBar());
    bar->_initWithFrame(frame);
    bar->field_ = UXTextField::init();
    bar->addSubview(bar->field_);
    // Must follow the field's creation, because layoutSubviews dereferences it.
    bar->layoutSubviews();
    return bar;
}

GRRect UXSearchBar::editingRectForBounds(GRRect bounds) const
{
    // With a 300 point box and padding 8 the text is 264 wide, starting at x 28, or at 8 in
    // right-to-left layout. The clamp keeps a narrow box from giving a negative width.
    double width = std::max(0.0, bounds.width() - kLeadingTextInset - trailingTextInset_);
    double x = UXIsRightToLeft() ? bounds.x() + trailingTextInset_ : bounds.x() + kLeadingTextInset;
    return GRRect(x, bounds.y(), width, bounds.height());
}

void UXSearchBar::layoutSubviews()
{
    GRRect b = bounds();
    field_->setFrame(GRRect(kFieldInset, 0, std::max(0.0, b.width() - 2 * kFieldInset), b.height()));
}

bool UXSearchBar::becomeFirstResponder()
{
    // A repeated call neither asks the delegate nor posts the notification again.
    if (isFirstResponder()) return true;
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldBeginEditing(*this)) return false;
    if (!UXView::becomeFirstResponder()) return false;
    KQNotificationCenter::defaultCenter().postNotificationName(UXKeyboardWillShowNotification, this);
    return true;
}

bool UXSearchBar::resignFirstResponder()
{
    // Read before the base call, which may end the responder state, so that the notification goes
    // out only if the bar held it.
    bool was = isFirstResponder();
    if (!UXView::resignFirstResponder()) return false;
    if (was) KQNotificationCenter::defaultCenter().postNotificationName(UXKeyboardDidHideNotification, this);
    return true;
}

void UXSearchBar::insertText(const std::string& text)
{
    field_->setText(field_->text() + text);
    textChanged();
}

void UXSearchBar::deleteBackward()
{
    std::string text = field_->text();
    // Without this, size() - 1 would wrap around; nothing is reported either, as nothing changed.
    if (text.empty()) return;
    // Back over one whole UTF-8 character.
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // For "aé", three bytes, end steps from 2 back to 1, so both bytes of "é" go and "a" stays.
    text.erase(end);
    field_->setText(std::move(text));
    textChanged();
}

void UXSearchBar::_clickSearchButton()
{
    if (auto delegate = delegate_.lock()) delegate->searchBarSearchButtonClicked(*this);
}

void UXSearchBar::textChanged()
{
    field_->sendActionsForControlEvents(UXControlEvents::EditingChanged);
    KQNotificationCenter::defaultCenter().postNotificationName(UXTextFieldTextDidChangeNotification, field_.get());
}

void UXSearchBar::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    // In a navigation bar the bar's own backdrop is the search bar's, and its field is the minimal one.
    const bool minimal = traits_.style == UXSearchBarStyle::Minimal || inNavigationBar_;
    // A background colour suppresses this fill, even when a bar tint is set.
    if (!minimal && !backgroundColor())
        kq::detail::fillRoundedRect(context, {{0, 0}, size}, 0, barTintColor_ ? barTintColor_ : UXColor::colorWithRedGreenBlueAlpha(0.79, 0.79, 0.81, 1));
    if (field_->isHidden()) return;
    // The field's box is 36 points tall at most, centred in the bar.
    const GRRect f = field_->frame();
    const double height = std::min(f.height(), 36.0);
    // A field 44 high gets a box 36 high, starting 4 points down.
    const GRRect box{f.x(), f.y() + (f.height() - height) / 2, f.width(), height};
    kq::detail::fillRoundedRect(context, box, 10, minimal ? UXColor::colorWithRedGreenBlueAlpha(0.56, 0.56, 0.58, 0.12) : UXColor::whiteColor());
    const auto grey = UXColor::colorWithRedGreenBlueAlpha(0.56, 0.56, 0.58, 1);
    // Left edge of the 28 point magnifier strip, which lies at the right end in right-to-left
    // layout; the lens is centred 14 points into it.
    const double leading = UXIsRightToLeft() ? box.maxX() - kLeadingTextInset : box.x();
    const GRPoint lens{leading + 14, box.midY() - 1};
    kq::detail::strokeCircle(context, lens, 5, grey, 1.5);
    kq::detail::strokeLine(context, {lens.x + 3.5, lens.y + 3.5}, {lens.x + 7, lens.y + 7}, grey, 1.5);
    // Measured from the box's own origin, so the context is moved there before the text is drawn.
    const GRRect text = editingRectForBounds({0, 0, box.width(), box.height()});
    context.saveGState();
    context.translateBy(box.x(), box.y());
    // A field with neither text nor placeholder shows the platform's own word.
    if (field_->text().empty() && field_->placeholder().empty())
        kq::detail::drawTextInRect(context, "Search", field_->_drawnFont(), grey, text,
                                   UXIsRightToLeft() ? UXTextAlignment::Right : UXTextAlignment::Left);
    else field_->_drawTextInRect(context, text);
    context.restoreGState();
}
