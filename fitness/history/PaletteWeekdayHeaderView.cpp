/*
 * Builds seven weekday letters once and afterwards only recolours and moves them. initWithFrame
 * names the letters from the first day of the fitness week and marks today;
 * highlightWeekdayLabelForDateAndSetDay maps a date to a letter by the same order, so the two
 * formulas must agree. The letters last marked stay in highlightedDay_ and markedAsTodayDay_,
 * which is how the next highlight or a collapse knows what to undo. layoutSubviews sizes the
 * letters and caption at rest, and transitionPercentFinal then shifts just their x positions.
 */
#include "fitness/history/PaletteWeekdayHeaderView.h"

#include <algorithm>
#include <cmath>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQWeekdaySymbols.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/healthinterface/XJFitnessWeek.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(WeekPaletteTappableDay)
KQ_REGISTER_CLASS(PaletteWeekdayHeaderView)

namespace {

constexpr double kLetterHeight = 20;
constexpr double kCaptionRowHeight = 24;

// Rebuilt from its components because callers need the same colour at different alphas.
UXColorRef moveColor(double alpha) {
    const auto& color = KVUIMetricColors::energyColors()->nonGradientTextColor();
    return UXColor::colorWithRedGreenBlueAlpha(color->red(), color->green(), color->blue(), alpha);
}
UXColorRef darkGrey() { return UXColor::colorWithWhiteAlpha(1.0 / 3.0, 1); }
double scale() { return UXScreen::mainScreen()->scale(); }
// Rounds to whole device pixels so text does not straddle two: at scale 2, 3.3 becomes round(6.6)
// / 2 = 3.5.
double onScale(double value) { return std::round(value * scale()) / scale(); }

// Sizes are rounded up so a fractional measurement cannot clip the last glyph. A width of 1e9
// amounts to no wrapping.
GRSize measured(const std::string& text, const UXFontRef& font, double width) {
    auto string = UXAttributedString::initWithString(text, UXTextAttributes::withFont(font));
    const GRRect rect = UXAttributedStringBoundingRectWithSize(*string, {width, 1e9});
    return {std::ceil(rect.width()), std::ceil(rect.height())};
}

// A null font falls back to the name "System" at size 0.
void styleText(UXTextLayer& layer, const UXFontRef& font, const UXColorRef& color) {
    layer.setFont(font ? font->fontDescriptor().familyName : "System");
    layer.setFontSize(font ? font->pointSize() : 0);
    layer.setForegroundColor(color);
}

}  // namespace

// ---- a letter

std::shared_ptr<WeekPaletteTappableDay> WeekPaletteTappableDay::init() {
    auto day = std::shared_ptr<WeekPaletteTappableDay>(new WeekPaletteTappableDay());
    day->circle_ = UXLayer::layer();
    day->circle_->setMasksToBounds(true);
    day->circle_->setHidden(true);
    // The marker is added before the label so that it is drawn behind the letter.
    day->addSublayer(day->circle_);
    day->weekDayLabel_ = UXTextLayer::layer();
    day->weekDayLabel_->setAlignmentMode("center");
    day->weekDayLabel_->setContentsScale(scale());
    day->addSublayer(day->weekDayLabel_);
    return day;
}

// Font and colour are kept as well as applied: layoutSublayers measures with the font, and the
// colour is what the letter returns to when unmarked.
void WeekPaletteTappableDay::setFontTextColor(UXFontRef font, UXColorRef textColor) {
    dayFont_ = std::move(font);
    dayTextColor_ = std::move(textColor);
    styleText(*weekDayLabel_, dayFont_, dayTextColor_);
}

void WeekPaletteTappableDay::setTextColorHighlighted(bool highlighted) {
    weekDayLabel_->setForegroundColor(highlighted ? moveColor(0.99) : dayTextColor_);
}

void WeekPaletteTappableDay::setCircleHiddenUpdateCircleColor(bool hidden, bool activity) {
    circle_->setHidden(hidden);
    circle_->setBackgroundColor(activity ? moveColor(1) : darkGrey());
    // The letter's colour follows the marker: near-white over a visible one, its own colour once
    // hidden. This overwrites whatever setTextColorHighlighted set, so the later of the two calls
    // wins.
    weekDayLabel_->setForegroundColor(hidden ? dayTextColor_ : UXColor::colorWithWhiteAlpha(1, 0.99));
}

void WeekPaletteTappableDay::layoutSublayers() {
    const GRRect b = bounds();
    // A 20 by 20 letter gets a disc of radius 10; the 40 by 20 one used for short names fails the
    // test and gets the rounded rectangle.
    if (std::fabs(b.width() - b.height()) < 2) {
        circle_->setCornerRadius(b.width() / 2);
        circle_->setFrame({0, 0, b.width(), b.width()});
    } else {
        circle_->setCornerRadius(8);
        circle_->setFrame(b);
    }
    const GRSize text = measured(weekDayLabel_->string(), dayFont_, b.width());
    weekDayLabel_->setFrame({onScale(b.midX() - text.width / 2), onScale(b.midY() - text.height / 2), text.width, text.height});
}

// ---- the header

bool PaletteWeekdayHeaderView::_shouldUseVeryShortWeekdays() { return KQLocale::currentLocale()->languageCode() != "ar"; }

std::shared_ptr<PaletteWeekdayHeaderView> PaletteWeekdayHeaderView::initWithFrame(GRRect frame) {
    auto header = std::shared_ptr<PaletteWeekdayHeaderView>(new PaletteWeekdayHeaderView());
    header->_initWithFrame(frame);
    header->weekdayView_ = UXView::initWithFrame({0, 0, 0, kCaptionRowHeight});
    header->weekdaysFont_ = UXFont::systemFontOfSizeWeight(11, UXFontWeight::Semibold);
    header->goalsLabel_ = UXTextLayer::layer();
    styleText(*header->goalsLabel_, header->weekdaysFont_, UXColor::whiteColor());
    header->goalsLabel_->setContentsScale(scale());
    header->goalsLabel_->setAlignmentMode("center");
    header->goalsLabel_->setString(qy::detail::localizedAppString("goal"));
    header->weekdayView_->layer()->addSublayer(header->goalsLabel_);
    for (int i = 0; i < 7; ++i) {
        auto day = WeekPaletteTappableDay::init();
        day->setFontTextColor(header->weekdaysFont_, UXColor::colorWithWhiteAlpha(1, 0.4));
        header->weekdayLabels_.push_back(day);
        header->weekdayView_->layer()->addSublayer(day);
    }
    header->addSubview(header->weekdayView_);
    header->bottomBorder_ = UXView::initWithFrame({});
    header->bottomBorder_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.3, 1));
    header->addSubview(header->bottomBorder_);

    const std::string locale = KQLocale::currentLocale()->localeIdentifier();
    const auto symbols = _shouldUseVeryShortWeekdays() ? KQVeryShortWeekdaySymbols(locale) : KQShortWeekdaySymbols(locale);
    const int64_t first = XJFirstDayOfWeekForWeeklyGoalCalculations();
    // Symbols are indexed from Sunday at 0 while first counts from 1. With first = 2 (Monday),
    // column 0 takes symbol 1 and column 6 takes (1 + 6) % 7 = 0, Sunday. If the list does not
    // hold seven names, the letters are left without text.
    for (int64_t i = 0; i < 7 && symbols.size() == 7; ++i)
        header->weekdayLabels_[size_t(i)]->weekDayLabel()->setString(symbols[size_t(((first - 1 + i) % 7 + 7) % 7)]);
    // Must come after the letters are created, since it indexes weekdayLabels_.
    header->highlightWeekdayLabelForDateAndSetDay(KQDate::now());
    return header;
}

// With kLetterHeight of 20, this width also decides the marker's shape in layoutSublayers.
double PaletteWeekdayHeaderView::letterWidth() const { return _shouldUseVeryShortWeekdays() ? 20 : 40; }

GRSize PaletteWeekdayHeaderView::captionSize() const { return measured(goalsLabel_->string(), weekdaysFont_, 1e9); }

void PaletteWeekdayHeaderView::layoutSubviews() {
    UXView::layoutSubviews();
    const GRSize caption = captionSize();
    // At rest the caption sits one caption width left of the edge, just out of view.
    goalsLabel_->setFrame({-caption.width, kRingSpacingFromPaletteTop, caption.width, caption.height});
    const double w = letterWidth();
    for (size_t i = 0; i < weekdayLabels_.size(); ++i) {
        weekdayLabels_[i]->setFrame({centerXForElementAtWidthPercent(*this, int64_t(i), w, 0), kRingSpacingFromPaletteTop, w, kLetterHeight});
        // Called directly, after the frame is set, because the marker and text are placed from the
        // new bounds. Sliding later changes only the origin, so it needs no such call.
        weekdayLabels_[i]->layoutSublayers();
    }
    const double pixel = XJUIOnePixel();
    bottomBorder_->setFrame({0, bounds().height() - pixel, bounds().width(), pixel});
}

void PaletteWeekdayHeaderView::setIsExpanded(bool expanded) {
    isExpanded_ = expanded;
    if (expanded) return;
    // The pointers are kept, so the marks come back only through another highlight call.
    if (highlightedDay_) highlightedDay_->setCircleHiddenUpdateCircleColor(true, false);
    if (markedAsTodayDay_) markedAsTodayDay_->setTextColorHighlighted(false);
}

void PaletteWeekdayHeaderView::transitionPercentFinal(double percent, bool final) {
    const double t = percent < 0 || final ? 0 : std::min(percent, 1.0);
    // Compared with the last percent applied, not the last one received, so small steps add up:
    // from 0, 0.004 and 0.008 are skipped and 0.012 moves.
    if (!final && std::fabs(t - transitionPercent_) < 0.01) return;
    transitionPercent_ = t;
    GRRect caption = goalsLabel_->frame();
    // At t = 0 the caption is fully off the left edge, at x = -width; at t = 1 its left edge is at
    // kLeftMinimizedMonthViewOffset.
    caption.origin.x = t * (kLeftMinimizedMonthViewOffset + caption.width()) - caption.width();
    goalsLabel_->setFrame(caption);
    const double w = letterWidth();
    for (size_t i = 0; i < weekdayLabels_.size(); ++i) {
        GRRect frame = weekdayLabels_[i]->frame();
        // The extra shift grows to half a letter: 10 points at t = 1 for a 20-point letter.
        frame.origin.x = centerXForElementAtWidthPercent(*this, int64_t(i), w, t) - w * t / 2;
        weekdayLabels_[i]->setFrame(frame);
    }
}

void PaletteWeekdayHeaderView::highlightWeekdayLabelForDateAndSetDay(const KQDate& date) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    const int64_t first = XJFirstDayOfWeekForWeeklyGoalCalculations();
    // Set before any week is compared, because the first weekday decides where weeks break.
    calendar->setFirstWeekday(first);
    const int64_t weekday = calendar->component(KQCalendarUnitWeekday, date);
    // Turns a weekday of 1 to 7 into a column. With first = 2 the offset is 5: Monday (2) gives 7
    // % 7 = 0 and Sunday (1) gives 6.
    const int64_t offset = 7 - first;
    const KQDate now = KQDate::now();
    // The week number is paired with its week-based year, so week 10 of two years differs, while
    // days of one week on both sides of New Year still match.
    const auto weekOf = [&](const KQDate& d) { return calendar->componentsFromDate(KQCalendarUnitYearForWeekOfYear | KQCalendarUnitWeekOfYear, d); };
    const bool sameWeek = weekOf(date) == weekOf(now);
    const int64_t weekdayNow = calendar->component(KQCalendarUnitWeekday, now);
    const bool isToday = calendar->isDateInSameDayAsDate(date, now);

    // Old marks are cleared before new ones are set, as the same letter may be marked again and
    // clearing last would wipe it. Both pointers are null on the first call.
    if (highlightedDay_) highlightedDay_->setCircleHiddenUpdateCircleColor(true, isToday);
    if (markedAsTodayDay_) markedAsTodayDay_->setTextColorHighlighted(false);
    highlightedDay_ = weekdayLabels_[size_t((offset + weekday) % 7)];
    highlightedDay_->setCircleHiddenUpdateCircleColor(false, isToday);
    // When the date is today its marker already shows it, and in another week no column stands for
    // today.
    if (!isToday && sameWeek) {
        markedAsTodayDay_ = weekdayLabels_[size_t((offset + weekdayNow) % 7)];
        markedAsTodayDay_->setTextColorHighlighted(true);
    }
}
