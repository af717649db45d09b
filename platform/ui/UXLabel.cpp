/*
 * Measures, wraps and draws one attributed string in a label's style. Plain text is rebuilt with
 * the label's font, colour and paragraph style when one of them changes; styled text stays as it
 * was set, and its gaps are filled in a copy made for measuring. That copy comes from
 * measuredText, linesAt breaks it into lines and lineFont gives their height, so sizing, baselines
 * and drawing share these steps. Sizing works at full size, while baselines and drawing use the
 * shrunk scale.
 */
#include "platform/ui/UXLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/intl/KQLocalizedDate.h"
#include "platform/core/KQString.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAppearanceRecord.h"
#include "platform/ui/UXTextWrapping.h"

std::shared_ptr<UXLabel> UXLabel::initWithFrame(GRRect frame)
{
    auto label = std::shared_ptr<UXLabel>(new UXLabel());
    label->_initWithFrame(frame);
    return label;
}

void UXLabel::_initWithFrame(GRRect frame)
{
    UXView::_initWithFrame(frame);
    // Assigned directly, since setFont and setTextColor would also note their appearance keys as
    // set.
    font_ = UXFont::systemFontOfSize(UXFont::kDefaultLabelFontSize);
    textColor_ = UXColor::blackColor();
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void UXLabel::setAdjustsFontForContentSizeCategory(bool adjusts)
{
    // The stored observer is itself the on state, so this check keeps a second call with true from
    // registering twice.
    if (adjusts == adjustsFontForContentSizeCategory()) return;
    auto& center = KQNotificationCenter::defaultCenter();
    if (!adjusts) {
        center.removeObserver(contentSizeObserver_);
        contentSizeObserver_ = nullptr;
        return;
    }
    // The handler is given the label as an argument and captures nothing. Going through setFont,
    // it also restyles plain text and invalidates the content size. Turning the option on leaves
    // the font alone until the next notification.
    contentSizeObserver_ = center.addObserver<UXLabel>(
        std::static_pointer_cast<UXLabel>(shared_from_this()), UXContentSizeCategoryDidChangeNotification, nullptr,
        nullptr, [](UXLabel& label, const KQNotification&) {
            label.setFont(UXFont::fontForCurrentContentSizeCategory(label.font()));
        });
}

std::optional<std::string> UXLabel::text() const
{
    if (!attributedText_) return std::nullopt;
    return attributedText_->string();
}

void UXLabel::setText(std::optional<std::string> text)
{
    plain_ = true;
    // No text becomes a null string, while an empty text stays a string of length 0, so text() can
    // tell the two apart.
    attributedText_ = text ? UXAttributedString::initWithString(std::move(*text), defaultAttributes()) : nullptr;
    setNeedsDisplay();
    _invalidateContentSize();
    if (attributedText_) UXAppearanceRecord::_noteLabelText(*this, attributedText_->string());
}

void UXLabel::setAttributedText(UXAttributedStringRef text)
{
    // From here on, font, colour and paragraph changes leave the string alone, until setText makes
    // it plain again.
    plain_ = false;
    attributedText_ = std::move(text);
    setNeedsDisplay();
    _invalidateContentSize();
    if (attributedText_) UXAppearanceRecord::_noteLabelText(*this, attributedText_->string());
}

void UXLabel::restylePlainText()
{
    if (plain_ && attributedText_)
        attributedText_ = UXAttributedString::initWithString(attributedText_->string(), defaultAttributes());
    // Styled text needs the redraw too, because runs without a font, colour or paragraph style
    // take the label's when drawn.
    setNeedsDisplay();
}

void UXLabel::setFont(UXFontRef font)
{
    _noteAppearanceKeySet(UXAppearanceKey::Font);
    font_ = font ? std::move(font) : UXFont::systemFontOfSize(UXFont::kDefaultLabelFontSize);
    restylePlainText();
    _invalidateContentSize();
}

void UXLabel::setTextColor(UXColorRef color)
{
    _noteAppearanceKeySet(UXAppearanceKey::TextColor);
    textColor_ = color ? std::move(color) : UXColor::blackColor();
    restylePlainText();
}

void UXLabel::setTextAlignment(UXTextAlignment alignment)
{
    alignment_ = alignment;
    restylePlainText();
}

void UXLabel::setLineBreakMode(UXLineBreakMode mode)
{
    lineBreakMode_ = mode;
    restylePlainText();
}

void UXLabel::setNumberOfLines(int64_t lines)
{
    numberOfLines_ = std::max<int64_t>(0, lines);
    setNeedsDisplay();
    _invalidateContentSize();
}

void UXLabel::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    // The content size is not invalidated, since sizeThatFits measures at full size whatever the
    // scale.
    adjustsFontSize_ = adjusts;
    setNeedsDisplay();
}

void UXLabel::setMinimumScaleFactor(double factor)
{
    minimumScaleFactor_ = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

UXTextAttributes UXLabel::defaultAttributes() const
{
    UXTextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = textColor_;
    attributes.paragraphStyle = UXParagraphStyle{alignment_, lineBreakMode_};
    return attributes;
}

UXAttributedStringRef UXLabel::measuredText(double scale) const
{
    if (!attributedText_) return nullptr;
    auto copy = UXMutableAttributedString::initWithString(attributedText_->string());
    for (const auto& run : attributedText_->runs()) {
        UXTextAttributes attributes = run.attributes;
        // What styled text leaves unsaid, the label's own colour and paragraph say.
        if (!attributes.foregroundColor) attributes.foregroundColor = textColor_;
        if (!attributes.paragraphStyle) attributes.paragraphStyle = UXParagraphStyle{alignment_, lineBreakMode_};
        UXFontRef font = attributes.font ? attributes.font : font_;
        // Each run is scaled by itself, which keeps their proportions: at 0.5, runs of 20 and 10
        // points become 10 and 5.
        attributes.font = scale == 1 ? font : font->fontWithSize(font->pointSize() * scale);
        copy->setAttributesRange(attributes, run.range);
    }
    return copy;
}

// Compares the text's full-size width with the bounds. A text 200 wide in bounds of 150 gives
// 0.75; with a minimum of 0.9 it gives 0.9, and the text is still too wide and left to truncation.
// Bounds without a width give 1.
double UXLabel::actualScaleFactor() const
{
    if (!adjustsFontSize_ || numberOfLines_ != 1 || !attributedText_) return 1;
    double available = bounds().size.width;
    double natural = measuredText(1)->size().width;
    if (available <= 0 || natural <= available) return 1;
    return std::max(available / natural, minimumScaleFactor_);
}

bool UXLabel::wraps() const { return numberOfLines_ != 1; }

std::vector<UXWrappedTextLine> UXLabel::linesAt(const UXAttributedString& text, double width) const
{
    // A one-line label passes width 0, which leaves only the explicit breaks in the text.
    auto lines = UXWrapTextIntoLines(text, wraps() ? width : 0, UXLongWords::BreakBetweenCharacters);
    if (numberOfLines_ > 0 && lines.size() > static_cast<size_t>(numberOfLines_)) lines.resize(static_cast<size_t>(numberOfLines_));
    return lines;
}

size_t UXLabel::lineCount() const
{
    if (!attributedText_ || attributedText_->length() == 0) return 1;
    const double lineHeight = lineFont(actualScaleFactor())->lineHeight();
    size_t lines = linesAt(*measuredText(actualScaleFactor()), bounds().width()).size();
    // A wrapped text shows the lines its height holds.
    if (wraps() && bounds().height() > 0)
        lines = std::min(lines, std::max<size_t>(1, static_cast<size_t>((bounds().height() + 0.5) / lineHeight)));
    return std::max<size_t>(lines, 1);
}

// The largest font of the text (the label's when there is none), at the drawing scale.
UXFontRef UXLabel::lineFont(double scale) const
{
    UXFontRef font = font_;
    if (attributedText_ && attributedText_->length() > 0) {
        // Starts from nothing rather than from the label's font, so that a text set wholly in 12
        // points does not get the line height of a 17 point label.
        font = nullptr;
        for (const auto& run : attributedText_->runs()) {
            UXFontRef runFont = run.attributes.font ? run.attributes.font : font_;
            if (!font || runFont->pointSize() > font->pointSize()) font = runFont;
        }
    }
    return scale == 1 ? font : font->fontWithSize(font->pointSize() * scale);
}

UXView::Baselines UXLabel::_baselinesBelowTopAtHeight(double height) const
{
    UXFontRef font = lineFont(actualScaleFactor());
    size_t lines = lineCount();
    // A wrapping label not laid out yet has no width to wrap at: the height it
    // is given (its text fitted at the width it will get) tells its lines.
    if (wraps() && bounds().width() <= 0 && attributedText_ && attributedText_->length() > 0) {
        // A height not known yet (below one line) counts one line.
        lines = static_cast<size_t>(std::max(1.0, std::floor((height + 0.5) / font->lineHeight())));
        if (numberOfLines_ > 0) lines = std::min(lines, static_cast<size_t>(numberOfLines_));
    }
    double block = static_cast<double>(lines) * font->lineHeight();
    // With a height of 60, two lines of 20 and an ascender of 15, the block is 40 tall and starts
    // at 10, so the first baseline is at 25 and the last at 45.
    double first = (height - block) / 2 + font->ascender();
    return {first, first + static_cast<double>(lines - 1) * font->lineHeight()};
}

double UXLabel::firstBaseline() const
{
    return bounds().origin.y + _baselinesBelowTopAtHeight(bounds().size.height).first;
}

double UXLabel::lastLineBaseline() const
{
    return bounds().origin.y + _baselinesBelowTopAtHeight(bounds().size.height).last;
}

GRSize UXLabel::sizeThatFits(GRSize size) const
{
    if (!attributedText_ || attributedText_->length() == 0) return {0, 0};
    const auto lines = linesAt(*measuredText(1), size.width);
    // The width returned is that of the widest line, which can be less than the width offered; the
    // offered height plays no part.
    double width = 0;
    for (const auto& line : lines) width = std::max(width, line.width);
    return {width, static_cast<double>(lines.size()) * lineFont(1)->lineHeight()};
}

std::optional<GRSize> UXLabel::_layoutContentSize() const
{
    return sizeThatFits({wraps() ? preferredMaxLayoutWidth_ : 0, 0});
}

std::optional<double> UXLabel::_layoutContentHeightAtWidth(double width) const
{
    if (!wraps() || width <= 0) return std::nullopt;
    return sizeThatFits({width, 0}).height;
}

void UXLabel::drawTextInRect(GRRect rect)
{
    UXGraphicsContext* context = UXGraphicsGetCurrentContext();
    if (!context || !attributedText_) return;
    auto text = measuredText(actualScaleFactor());
    const double lineHeight = lineFont(actualScaleFactor())->lineHeight();
    auto lines = linesAt(*text, rect.width());
    // The same rule as in lineCount, with half a point of slack: at a line height of 20, a height
    // of 39.6 still holds two lines, and a height below one line shows one. Change both together,
    // or the baselines no longer match the lines drawn.
    if (wraps() && rect.height() > 0)
        lines.resize(std::min(lines.size(), std::max<size_t>(1, static_cast<size_t>((rect.height() + 0.5) / lineHeight))));
    if (lines.empty()) return;
    // The lines shown, each ended by a break; the last runs on to the end of its paragraph, which the
    // picture truncates to the width, and ends in an ellipsis when text is left out after it.
    const size_t length = text->length();
    const std::string& s = text->string();
    auto drawn = UXMutableAttributedString::initWithString("");
    auto append = [&](UXRange range) {
        auto piece = UXMutableAttributedString::mutableCopyOf(*text);
        // The tail goes first, because removing the head shifts the offsets after it. For location
        // 3 and length 3 in a text of 10, this deletes 4 units from 6, then 3 units from 0.
        piece->deleteCharactersInRange({range.end(), length - range.end()});
        piece->deleteCharactersInRange({0, range.location});
        drawn->appendAttributedString(*piece);
    };
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        append(lines[i].range);
        drawn->appendAttributedString(*UXAttributedString::initWithString("\n", text->attributesAtIndex(lines[i].range.location < length ? lines[i].range.location : length - 1)));
    }
    const size_t from = lines.back().range.location;
    // Where the last line's paragraph ends, and whether anything but breaks and spaces follows.
    const size_t breakAt = s.find('\n', UXUTF8OffsetOfUTF16Offset(s, from).value_or(s.size()));
    const size_t to = breakAt == std::string::npos ? length : UXUTF16OffsetOfUTF8Offset(s, breakAt).value_or(length);
    const bool more = breakAt != std::string::npos && s.find_first_not_of("\n ", breakAt) != std::string::npos;
    append({from, to - from});
    const bool truncates = lineBreakMode_ == UXLineBreakMode::ByTruncatingTail || lineBreakMode_ == UXLineBreakMode::ByTruncatingMiddle ||
                           lineBreakMode_ == UXLineBreakMode::ByTruncatingHead;
    // Covers text left out in later paragraphs, which truncating this one to the width would not
    // reveal: "one\ntwo" on one line becomes "one…", while "one\n " gets no ellipsis. The test
    // that to is above from keeps to - 1 on a character of this line.
    if (more && truncates && to > from)
        drawn->appendAttributedString(*UXAttributedString::initWithString("\u2026", text->attributesAtIndex(to - 1)));
    context->drawText(drawn, rect);
}

void UXLabel::drawRect(GRRect rect) { drawTextInRect(rect); }

