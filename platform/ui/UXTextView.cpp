/*
 * Implements the text view's measuring, hit testing, link handling and drawing over one attributed
 * string. Positions and ranges are UTF-16 units throughout. Sizing and drawing use the same insets
 * and line fragment padding, so text wrapped for a measured width is drawn in that width. Without
 * text, hit testing answers 0, style and link lookups answer none, and sizing still allows for one
 * line.
 */
#include "platform/ui/UXTextView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXGestureRecognizer.h"

KQ_REGISTER_CLASS(UXTextView)

std::shared_ptr<UXTextView> UXTextView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<UXTextView>(new UXTextView());
    view->_initWithFrame(frame);
    // The link menu's long press; it shows a menu that opens nothing here.
    view->addGestureRecognizer(UXLongPressGestureRecognizer::initWithAction([](UXGestureRecognizer&) {}));
    return view;
}

namespace {
// The UTF-16 ranges of the lines, split at explicit line breaks.
std::vector<UXRange> lineRanges(const UXAttributedString& text)
{
    // There is at least one range, even for empty text, so callers may index the last one. The
    // breaks belong to no range: "ab\ncd" gives {0, 2} and {3, 2}.
    std::vector<UXRange> lines;
    size_t start = 0;
    for (size_t unit = 0; unit < text.length(); ++unit)
        if (text.substringWithRange({unit, 1}) == "\n") {
            lines.push_back({start, unit - start});
            start = unit + 1;
        }
    lines.push_back({start, text.length() - start});
    return lines;
}
}  // namespace

// Adds up the part of each run that lies in the range, measured in that run's own font. It does
// not check for missing text, so callers must.
double UXTextView::widthOfRange(UXRange range) const
{
    double width = 0;
    for (const auto& run : attributedText_->runs()) {
        size_t from = std::max(run.range.location, range.location), to = std::min(run.range.end(), range.end());
        if (from >= to) continue;
        const UXFontRef& font = run.attributes.font ? run.attributes.font : UXAttributedString::defaultFont();
        width += font->widthOfText(attributedText_->substringWithRange({from, to - from}));
    }
    return width;
}

double UXTextView::effectiveLineHeight() const
{
    if (lineHeight_ > 0) return lineHeight_;
    return attributedText_ ? attributedText_->size().height : UXAttributedString::defaultFont()->lineHeight();
}

size_t UXTextView::closestPositionToPoint(GRPoint point) const
{
    if (!attributedText_ || attributedText_->length() == 0) return 0;
    auto lines = lineRanges(*attributedText_);
    double lineHeight = effectiveLineHeight();
    double y = point.y - textContainerInset_.top;
    double row = lineHeight > 0 ? std::floor(y / lineHeight) : 0;
    size_t index = !std::isfinite(row) || row <= 0 ? 0 : std::min(lines.size() - 1, static_cast<size_t>(std::min(row, 1e9)));
    const UXRange& line = lines[index];
    double x = point.x - textContainerInset_.left - textContainer_.lineFragmentPadding;
    size_t best = line.location;
    double bestDistance = std::numeric_limits<double>::infinity();
    // The line's end is included, so a point past the last character answers the position after
    // it.
    for (size_t unit = line.location; unit <= line.end(); ++unit) {
        if (!attributedText_->isCharacterBoundary(unit)) continue;
        double distance = std::fabs(widthOfRange({line.location, unit - line.location}) - x);
        // Strictly less, so a point midway between two positions takes the earlier one.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = unit;
        }
    }
    return best;
}

std::optional<UXTextAttributes> UXTextView::textStylingAtPositionInDirection(size_t position, bool forward) const
{
    if (!attributedText_) return std::nullopt;
    // Going backward from 0 wraps around to a huge index, which the next line rejects before it is
    // used.
    size_t index = forward ? position : position - 1;
    if ((!forward && position == 0) || index >= attributedText_->length()) return std::nullopt;
    return attributedText_->attributesAtIndex(index);
}

std::optional<std::pair<KQURL, UXRange>> UXTextView::linkAtIndex(size_t index) const
{
    if (!attributedText_ || index >= attributedText_->length()) return std::nullopt;
    UXRange range;
    auto attributes = attributedText_->attributesAtIndex(index, &range);
    if (!attributes.link) return std::nullopt;
    auto url = KQURL::URLWithString(*attributes.link);
    if (!url) return std::nullopt;
    return std::make_pair(*url, range);
}

// The checks run from view to link to delegate, and the first refusal ends the action. With no
// delegate set, the view goes ahead. Only the default action opens the URL; the other kinds just
// answer true.
bool UXTextView::_interactWithLinkAtIndex(size_t index, UXTextItemInteraction interaction)
{
    if (!isUserInteractionEnabled()) return false;
    auto link = linkAtIndex(index);
    if (!link) return false;
    if (auto d = delegate())
        if (!d->textViewShouldInteractWithURLInRangeInteraction(*this, link->first, link->second, interaction))
            return false;
    if (interaction == UXTextItemInteraction::InvokeDefaultAction)
        UXApplication::sharedApplication()->openURLOptionsCompletionHandler(link->first, {});
    return true;
}

// A limit of 0 means no wrapping: the widest explicit line sets the width. With the default insets
// and padding, a limit of 200 and a widest line of 300, frame is 10, the text wraps in 190 and the
// width is capped at 200. If that makes two lines of 20, the height is 40 plus 16 of insets, 56.
GRSize UXTextView::sizeThatFits(GRSize size) const
{
    double width = 0;
    size_t count = 1;
    const double limit = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : size.width;
    const double frame = 2 * textContainer_.lineFragmentPadding + textContainerInset_.left + textContainerInset_.right;
    if (attributedText_) {
        auto lines = lineRanges(*attributedText_);
        count = lines.size();
        for (size_t i = 0; i < count; ++i) width = std::max(width, widthOfRange(lines[i]));
        // Within a width the text wraps as it is drawn, so the height holds every line drawn.
        if (limit > 0 && attributedText_->length() > 0) {
            count = std::max<size_t>(1, kq::detail::wrappedLineCount(attributedText_, std::max(0.0, limit - frame)));
        }
        if (textContainer_.maximumNumberOfLines > 0)
            count = std::min(count, static_cast<size_t>(textContainer_.maximumNumberOfLines));
    }
    width += frame;
    if (limit > 0) width = std::min(width, limit);
    return {width, count * effectiveLineHeight() + textContainerInset_.top + textContainerInset_.bottom};
}

void UXTextView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    const double padding = textContainer_.lineFragmentPadding;
    // Its width is the view's less the same frame that sizeThatFits takes off before counting
    // wrapped lines; the two must change together.
    const GRRect area{textContainerInset_.left + padding, textContainerInset_.top,
                      size.width - textContainerInset_.left - textContainerInset_.right - 2 * padding,
                      size.height - textContainerInset_.top - textContainerInset_.bottom};
    kq::detail::drawWrappedTextInRect(context, attributedText_, area);
}
