/*
 * Builds and lays out a card whose texts come from a primary value source. A new source, a source
 * update or a text size change runs _updateUI, which refills the labels, icon and gradient; a date
 * change refreshes just the value and context. Both end by requesting layout, where the card is
 * placed first and its contents are then arranged inside it in a standard or a large-text layout.
 * The height calculation for large text repeats the widths of that layout, so the two must be
 * changed together.
 */
#include "health/ViewControllers/Today/QVCurrentValueTableViewCell.h"

#include <limits>

#include "health/ViewControllers/Today/QVDashboardCardLayout.h"
#include "health/Views/UXLabel+SizingAndPositioning.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTableAppearance.h"

KQ_REGISTER_CLASS(QVCurrentValueTableViewCell)

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::max();
// The shrinking steps: from 1 down by 0.05 while at least 0.5 (by repeated
// subtraction, so the last step tried is 0.55).
constexpr double kScaleStep = 0.05, kScaleFloor = 0.5;

// The exact comparison with 1 is sound because the shrinking loops start from a literal 1.0, so
// the first attempt uses the font as it stands.
UXFontRef scaled(const UXFontRef& font, double scale) { return scale == 1 ? font : font->fontWithSize(font->pointSize() * scale); }

double fittingHeight(const UXLabel& label, double width, double height) {
    // A height of zero or less means no limit. _updateUI relies on this when it passes 0 to ask
    // for the natural height.
    return label.sizeThatFits({width, height > 0 ? height : kUnbounded}).height;
}

}  // namespace

std::shared_ptr<QVCurrentValueTableViewCell> QVCurrentValueTableViewCell::initWithReuseIdentifierDateCacheDelegate(
    std::string reuseIdentifier, std::shared_ptr<XJDateCache> dateCache,
    const std::shared_ptr<QVCurrentValueTableViewCellDelegate>& delegate) {
    // The cell must be owned by a shared_ptr before it is set up, because registering it as an
    // observer and taking a weak reference to it both need that owner.
    auto cell = std::shared_ptr<QVCurrentValueTableViewCell>(new QVCurrentValueTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->dateCache_ = std::move(dateCache);
    cell->delegate_ = delegate;
    if (cell->dateCache_) cell->dateCache_->registerObserver(cell);

    cell->card_ = XJGradientView::initWithFrame({});
    cell->card_->setCornerRadius(6);
    cell->card_->setOpaque(true);
    cell->card_->setClipsToBounds(true);
    cell->contentView()->addSubview(cell->card_);
    cell->icon_ = UXImageView::initWithImage(nullptr);
    cell->icon_->setContentMode(UXViewContentMode::ScaleAspectFit);
    cell->card_->addSubview(cell->icon_);
    cell->title_ = UXLabel::initWithFrame({});
    cell->value_ = UXLabel::initWithFrame({});
    cell->context_ = UXLabel::initWithFrame({});
    for (const auto& label : {cell->title_, cell->value_, cell->context_}) {
        label->setTextColor(UXColor::whiteColor());
        cell->card_->addSubview(label);
    }
    // The title's paragraph hyphenates at 0.5; the toolkit keeps the factor beside the label.
    UXLabelSetHyphenationFactor(*cell->title_, 0.5);
    UXLabelSetHyphenationFactor(*cell->value_, 0.55);
    cell->context_->setTextColor(UXColor::colorWithWhiteAlpha(1, 0.5));
    cell->context_->setNumberOfLines(0);
    cell->context_->layer()->setCompositingFilter(std::string("plusLighter"));
    // Never added to the card. Its two blank lines give the height of a two-line title at a given
    // font, which _layoutSubviews uses as the limit for the name and as its anchor.
    cell->measuring_ = UXLabel::initWithFrame({});
    cell->measuring_->setNumberOfLines(2);
    cell->measuring_->setText(std::string(" \n "));

    // The handler gets the cell through a weak reference, so this registration does not keep it
    // alive. It runs on the main queue, as label changes require.
    cell->sizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVCurrentValueTableViewCell>(
        kq::weakSelf(cell.get()), UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QVCurrentValueTableViewCell& self, const KQNotification&) { self._updateUI(); });
    return cell;
}

// The date cache holds its observers weakly: a destroyed cell drops out of it.
QVCurrentValueTableViewCell::~QVCurrentValueTableViewCell() { KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_); }

bool QVCurrentValueTableViewCell::_largeText() {
    return UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory());
}

void QVCurrentValueTableViewCell::setPrimaryValueSource(const std::shared_ptr<QVDashboardCellPrimaryValueSource>& source) {
    // Setting the same source again does nothing, so it triggers no refresh.
    if (source == source_) return;
    source_ = source;
    if (source_) {
        source_->setPrimaryValueSourceDelegate(
            std::static_pointer_cast<QVCurrentValueTableViewCell>(shared_from_this()));
        // Remembered so that the card keeps this category's colour if the source is later set to
        // null.
        displayCategory_ = source_->displayCategory();
    }
    _updateUI();
}

void QVCurrentValueTableViewCell::setDisplayCategory(XJDisplayCategoryRef category) {
    displayCategory_ = std::move(category);
    _updateUI();
}

void QVCurrentValueTableViewCell::primaryValueSourceDidUpdate(QVDashboardCellPrimaryValueSource& source) {
    // A replaced source may still have this cell as its delegate, so updates from a source other
    // than the current one are ignored.
    if (&source == source_.get()) _updateUI();
}

void QVCurrentValueTableViewCell::dateCacheDidUpdateOnNotification(XJDateCache&, const std::string&) { _updateTimeDependentUI(); }

UXAttributedStringRef QVCurrentValueTableViewCell::_titleLabelTextWithFontScaledBy(double scale) const {
    const XJDisplayTypeRef type = source_ ? source_->displayType() : nullptr;
    // Without a type or a name the result is null, which leaves the title empty.
    if (!type || type->displayName().empty()) return nullptr;
    UXTextAttributes attributes =
        UXTextAttributes::withFont(_largeText() ? UXFont::preferredFontForTextStyle(UXFontTextStyleHeadline) : XJTitleLabelFontScaledBy(scale));
    UXParagraphStyle paragraph;
    paragraph.lineBreakMode = UXLineBreakMode::ByTruncatingTail;
    attributes.paragraphStyle = paragraph;
    return UXAttributedString::initWithString(type->displayName(), attributes);
}

UXAttributedStringRef QVCurrentValueTableViewCell::_currentValueTextWithFontScaledBy(double scale) const {
    if (!source_) return nullptr;
    const bool large = _largeText();
    // The digits start at 45 points in the standard layout, so a scale of 0.8 gives 36. At
    // accessibility sizes the 45 is first scaled up from the body style. Value and unit take the
    // same scale, which keeps their proportion.
    UXFontRef valueFont = UXFont::systemFontOfSizeWeight(
        large ? UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(45) : 45, UXFontWeight::Light);
    UXFontRef unitFont = large ? UXFont::preferredFontForTextStyle(UXFontTextStyleHeadline)
                               : UXFont::systemFontOfSizeWeight(UXFont::defaultPointSizeForTextStyle(UXFontTextStyleHeadline),
                                                                UXFontWeight::Semibold);
    return source_->mostRecentValueWithValueFontUnitFont(scaled(valueFont, scale), scaled(unitFont, scale));
}

std::optional<std::string> QVCurrentValueTableViewCell::_contextLabelText() const {
    // Besides returning the text this sets the context label's font, so calling it is also what
    // brings that label to the current text size.
    context_->setFont(_largeText() ? UXFont::preferredFontForTextStyle(UXFontTextStyleCaption1)
                                   : UXFont::systemFontOfSize(UXFont::defaultPointSizeForTextStyle(UXFontTextStyleCaption1)));
    return source_ ? source_->primaryValueContextualText() : std::nullopt;
}

void QVCurrentValueTableViewCell::_updateUI() {
    const XJDisplayTypeRef type = source_ ? source_->displayType() : nullptr;
    auto icon = type && !type->listIconImageName().empty()
                    ? UXImage::imageNamedInBundleScale(type->listIconImageName(), nullptr, UXScreen::mainScreen()->scale())
                    : nullptr;
    // The card is the category's colour, which the list icon is drawn in too: it shows as the card's words do, in white.
    icon_->setImage(icon ? UXImage::imageWithRenderingMode(icon, 2) : nullptr);
    icon_->setTintColor(UXColor::whiteColor());
    // A type without a list icon leaves its corner bare rather than showing an empty image view.
    icon_->setHidden(!icon_->image());
    title_->setAttributedText(_titleLabelTextWithFontScaledBy(1));
    value_->setAttributedText(_currentValueTextWithFontScaledBy(1));
    context_->setText(_contextLabelText());
    if (_largeText()) {
        // Comes after the labels are filled, since the calculation copies the context label's font
        // and text.
        const double height = calculatedContentHeightForLargeTextWithSize({bounds().size.width, 0});
        // The delegate hears only of a height that differs from the current one, so a refresh that
        // leaves the height alone does not ask for a new row height.
        if (height != bounds().size.height)
            if (auto delegate = delegate_.lock()) delegate->updateHeightForCell(height, *this);
    }
    // A source's category wins over displayCategory_, so setDisplayCategory affects the colour
    // only while there is no source.
    const auto [top, bottom] = XJCardGradientForDisplayCategory(source_ ? source_->displayCategory() : displayCategory_);
    card_->setTopColorBottomColor(top, bottom);
    setNeedsLayout();
}

void QVCurrentValueTableViewCell::_updateTimeDependentUI() {
    // Restarts from full scale, and the layout requested below shrinks the text again if it has
    // to. Title, icon and gradient stay as _updateUI left them.
    value_->setAttributedText(_currentValueTextWithFontScaledBy(1));
    context_->setText(_contextLabelText());
    setNeedsLayout();
}

GRSize QVCurrentValueTableViewCell::sizeThatFits(GRSize size) const {
    return {size.width, _largeText() ? calculatedContentHeightForLargeTextWithSize(size) : preferredHeight()};
}

void QVCurrentValueTableViewCell::_adjustValueLabelSizeForLargeTextForWidth(UXLabel& value, double width) const {
    // Tries sizes from large to small and stops at the first that fits. If none does, the label
    // keeps the text of the smallest attempt.
    for (double scale = 1.0; scale >= kScaleFloor; scale -= kScaleStep) {
        value.setAttributedText(_currentValueTextWithFontScaledBy(scale));
        sizeToFitWidth(value, width);
        if (value.bounds().size.width <= width) break;
    }
}

double QVCurrentValueTableViewCell::calculatedContentHeightForLargeTextWithSize(GRSize size) const {
    // The card is the cell less both margins, and its contents sit 12 points in from each side, so
    // this equals the full text width f in _layoutSubviewsForLargeText.
    const double b = size.width - 2 * XJDefaultLeadingLayoutMargin - 24;
    // Measured on copies so that asking never disturbs the shown labels.
    auto title = UXLabel::initWithFrame({});
    title->setNumberOfLines(0);
    title->setAttributedText(_titleLabelTextWithFontScaledBy(1));
    auto value = UXLabel::initWithFrame({});
    value->setNumberOfLines(0);
    _adjustValueLabelSizeForLargeTextForWidth(*value, b);
    auto context = UXLabel::initWithFrame({});
    context->setNumberOfLines(0);
    context->setFont(context_->font());
    context->setText(context_->text());
    // The title's width leaves out the icon and its gap, as in the layout. Of the extra 16 points,
    // 4 are the gap outside the card and 4 lie above the title, which leaves 8 below the context
    // line.
    return fittingHeight(*title, b - _iconWidth() - _iconGap(), size.height) + 16 + fittingHeight(*value, b, size.height) +
           fittingHeight(*context, b, size.height);
}

void QVCurrentValueTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    // Must come first: both layouts take their widths from the card's bounds.
    _layoutCard();
    if (_largeText())
        _layoutSubviewsForLargeText();
    else
        _layoutSubviews();
}

void QVCurrentValueTableViewCell::_layoutCard() {
    // Mode 0 puts the 4-point gap below the card and mode 1 above it. Any other value leaves the
    // card's frame untouched.
    const auto gap = marginMode_ == 0 ? QVDashboardCardGap::Below : marginMode_ == 1 ? QVDashboardCardGap::Above : QVDashboardCardGap::None;
    card_->setFrame(QVDashboardCardFrame(bounds(), gap, card_->frame()));
}

void QVCurrentValueTableViewCell::_layoutSubviews() {
    const bool rtl = UXIsRightToLeft();
    const double wc = card_->bounds().size.width, i = _iconWidth(), g = _iconGap();
    // a is the width shared by title and value after the side insets, the icon and a 12-point
    // space between them; v caps the value at three quarters of it. A 343-point card with an icon
    // gives a = 343 - 24 - 25 - 4 - 12 = 278 and v = 208.5.
    const double a = wc - 24 - i - g - 12, v = 0.75 * a;
    // No line limit while searching, so the title's height shows how many lines the name really
    // needs. The limit of two is set after the loop.
    title_->setNumberOfLines(0);
    double scale = 1.0;
    for (double s = 1.0; s >= kScaleFloor; s -= kScaleStep) {
        scale = s;
        value_->setAttributedText(_currentValueTextWithFontScaledBy(s));
        sizeToFitWidth(*value_, v);
        title_->setAttributedText(_titleLabelTextWithFontScaledBy(s));
        // The title gets what the value leaves, so the value must be sized first. With a = 278 and
        // a value 100 wide, the title has 178.
        sizeToFitWidth(*title_, a - value_->bounds().size.width);
        measuring_->setFont(XJTitleLabelFontScaledBy(s));
        sizeToFitWidth(*measuring_, kUnbounded);
        // Both conditions must hold at the same scale: the value within its share, and the name no
        // taller than two lines of the same font.
        if (value_->bounds().size.width <= v && title_->bounds().size.height <= measuring_->bounds().size.height) break;
    }
    lastScale_ = scale;
    // The loop can run out of steps without a fit, so the final sizes are set here against the
    // same limits.
    sizeToStrictlyFitWidth(*value_, v);
    title_->setNumberOfLines(2);
    sizeToStrictlyFitWidth(*title_, a - value_->bounds().size.width);
    const double titleWidth = title_->bounds().size.width;
    if (rtl) {
        // Right to left mirrors the card: value at the left inset, title ending next to the icon
        // at the right.
        moveToXBaselineOffset(*value_, 12, 44);
        moveToXBaselineOffset(*measuring_, wc - 12 - i - g - titleWidth, 44);
    } else {
        // The value ends 12 points from the right edge. In the 343-point example it starts at 231,
        // while the title runs from 41 to at most 219, which keeps the 12-point space.
        moveToXBaselineOffset(*value_, wc - 12 - value_->bounds().size.width, 44);
        moveToXBaselineOffset(*measuring_, i + 12 + g, 44);
    }
    // Taking the origin of the two-line label makes a one-line name start at the same height as a
    // two-line one at that scale.
    moveToOriginOf(*title_, *measuring_);
    icon_->setFrame({{rtl ? wc - 12 - i : 12, 6}, {25, 25}});
    sizeToFitWidth(*context_, wc - 24);
    moveToXBaselineOffset(*context_, rtl ? 12 : wc - 12 - context_->bounds().size.width, 65);
    value_->setTextAlignment(UXTextAlignment::Right);
    context_->setTextAlignment(UXTextAlignment::Right);
}

void QVCurrentValueTableViewCell::_layoutSubviewsForLargeText() {
    const bool rtl = UXIsRightToLeft();
    const double wc = card_->bounds().size.width, i = _iconWidth(), g = _iconGap();
    // t is the title's width beside the icon; f is the full width for value and context. A
    // 343-point card with an icon gives 290 and 319.
    const double t = wc - 24 - i - g, f = wc - 24;
    title_->setNumberOfLines(0);
    value_->setNumberOfLines(0);
    title_->setAttributedText(_titleLabelTextWithFontScaledBy(1));
    sizeToFitWidth(*context_, f);
    sizeToFitWidth(*title_, t);
    // Leaves the value label sized to its chosen scale, and the frames below stack on that height.
    _adjustValueLabelSizeForLargeTextForWidth(*value_, f);
    title_->setFrame({{rtl ? 12 : i + 12 + g, 4}, {t, title_->bounds().size.height}});
    // Each frame starts where the one above ends, so title, value and context must be placed in
    // this order.
    value_->setFrame({{12, title_->frame().maxY()}, {f, value_->bounds().size.height}});
    context_->setFrame({{12, value_->frame().maxY()}, {f, context_->bounds().size.height}});
    icon_->setFrame({{rtl ? wc - 12 - i : 12, 6}, {25, 25}});
    value_->setTextAlignment(UXTextAlignment::Left);
    context_->setTextAlignment(UXTextAlignment::Left);
}
