/*
 * Builds one label per weekday in screen order, fixes that order at creation, and afterwards only
 * restyles and moves the labels. The calendar gives the first weekday and the weekend, the locale
 * gives the letters, and layout spreads the labels by their position in the array. Fonts must be
 * applied before layout, because layout reads the sizes that fitting the labels leaves behind.
 */
#include "health/ViewControllers/Calendar/QVWeekdayHeaderPaletteView.h"

#include <algorithm>
#include <cmath>

#include "health/ViewControllers/Calendar/QVCalendarMetrics.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(QVWeekdayHeaderPaletteView)

std::shared_ptr<QVWeekdayHeaderPaletteView> QVWeekdayHeaderPaletteView::initWithFrame(GRRect frame)
{
    return initWithFrameShouldSupportRTL(frame, false);
}

std::shared_ptr<QVWeekdayHeaderPaletteView> QVWeekdayHeaderPaletteView::initWithFrameShouldSupportRTL(GRRect frame,
                                                                                                     bool shouldSupportRTL)
{
    auto view = std::shared_ptr<QVWeekdayHeaderPaletteView>(new QVWeekdayHeaderPaletteView());
    view->_initWithFrame(frame);
    const auto calendar = KQGregorianCalendar::currentCalendar();
    const int64_t first = calendar->firstWeekday();
    const auto symbols = KQLocale::currentLocale()->veryShortStandaloneWeekdaySymbols();
    const auto weekend = xj_weekendDays(*calendar);
    // Starting at -1 turns the calendar's 1-based weekday into a 0-based symbol index. With a
    // first weekday of 2 the indices run 1, 2, 3, 4, 5, 6, 0.
    for (int64_t i = -1; i < XJDaysInAWeek - 1; ++i) {
        const auto index = static_cast<size_t>((first + i) % XJDaysInAWeek);
        auto label = UXLabel::initWithFrame(GRRect());
        label->setText(index < symbols.size() ? symbols[index] : std::string());
        // Weekend days are numbered from 1, so the index gets its 1 back before the comparison.
        const bool isWeekend = std::find(weekend.begin(), weekend.end(), static_cast<int64_t>(index) + 1) != weekend.end();
        label->setTextColor(isWeekend ? UXColor::colorWithWhiteAlpha(0.64, 1) : UXColor::blackColor());
        label->sizeToFit();
        // Inserting at the front reverses the row, so layout can put index 0 leftmost in both
        // directions.
        if (shouldSupportRTL)
            view->weekdayLabels_.insert(view->weekdayLabels_.begin(), label);
        else
            view->weekdayLabels_.push_back(label);
        view->addSubview(label);
    }
    view->_applyFont();
    return view;
}

UXFontRef QVWeekdayHeaderPaletteView::weekdayFont()
{
    return UXFont::systemFontOfSizeWeight(QVCalendarBodyScaledValue(10, UXContentSizeCategoryAccessibilityLarge),
                                          UXFontWeight::Semibold);
}

double QVWeekdayHeaderPaletteView::preferredHeight()
{
    const double scale = UXScreen::mainScreen()->scale();
    // Rounds the line height to whole pixels, with 17 points as the floor. At scale 2 a line of
    // 18.3 becomes 37 / 2 = 18.5.
    return std::max(17.0, std::round(weekdayFont()->lineHeight() * scale) / scale);
}

GRSize QVWeekdayHeaderPaletteView::sizeThatFits(GRSize size) const { return GRSize(size.width, preferredHeight()); }

void QVWeekdayHeaderPaletteView::_applyFont()
{
    const auto font = weekdayFont();
    for (const auto& label : weekdayLabels_) {
        label->setFont(font);
        label->sizeToFit();
    }
}

void QVWeekdayHeaderPaletteView::layoutSubviews()
{
    const double m = 5;
    const GRRect b = bounds();
    const double c = (b.width() - 2 * m) / XJDaysInAWeek;
    for (size_t i = 0; i < weekdayLabels_.size(); ++i) {
        const auto& label = weekdayLabels_[i];
        const GRSize size = label->bounds().size;
        // Centres the label in its column. In a width of 360 a column is 50 wide, the first centre
        // is 25 + 5 = 30, and a label 10 wide starts at 25.
        const double x = QVCalendarRoundToPixel(c / 2 + c * static_cast<double>(i) + m - size.width / 2);
        label->setFrame(GRRect(x, b.height() - size.height - 3, size.width, size.height));
    }
}

void QVWeekdayHeaderPaletteView::traitCollectionDidChange(const UXTraitCollection& previous)
{
    UXView::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory == traitCollection().preferredContentSizeCategory) return;
    _applyFont();
    setNeedsLayout();
    layoutSubviews();
}
