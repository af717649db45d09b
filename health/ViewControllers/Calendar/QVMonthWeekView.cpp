/*
 * Draws one week as a row of day cells, making room for a month title when a month begins in that
 * week. setMonthWeekStart points the row at a week and drops the old accessory slots;
 * layoutSubviews then places the title, cells and top line from a shared column width and the
 * index of the cell holding the first of the month. Accessory slots are built on first request
 * from the cell frames, so layout has to run before accessoryViews() is called. Taps go from the
 * cell through the row to its delegate.
 */
#include "health/ViewControllers/Calendar/QVMonthWeekView.h"

#include <cmath>

#include "health/ViewControllers/Calendar/QVCalendarMetrics.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVMonthWeekViewAccessoryView)
KQ_REGISTER_CLASS(_QVMonthTitleView)
KQ_REGISTER_CLASS(QVMonthDayCell)
KQ_REGISTER_CLASS(QVMonthWeekView)

namespace {

UXColorRef weekendGrey() { return UXColor::colorWithWhiteAlpha(0.64, 1); }
UXColorRef lineGrey() { return UXColor::colorWithWhiteAlpha(0.85, 1); }
UXColorRef pressedGrey() { return UXColor::colorWithWhiteAlpha(0.85, 1); }

// Changes made here are not animated.
struct ActionlessTransaction {
    ActionlessTransaction()
    {
        UXTransaction::begin();
        UXTransaction::setDisableActions(true);
    }
    // Committing in the destructor pairs each begin with a commit on every way out of the scope.
    ~ActionlessTransaction() { UXTransaction::commit(); }
};

}  // namespace

// ---- Accessory slot

std::shared_ptr<QVMonthWeekViewAccessoryView> QVMonthWeekViewAccessoryView::init()
{
    auto view = std::shared_ptr<QVMonthWeekViewAccessoryView>(new QVMonthWeekViewAccessoryView());
    view->_initWithFrame(GRRect());
    return view;
}

// ---- Month title

std::shared_ptr<_QVMonthTitleView> _QVMonthTitleView::init()
{
    auto view = std::shared_ptr<_QVMonthTitleView>(new _QVMonthTitleView());
    view->_initWithFrame(GRRect());
    view->monthTitle_ = UXLabel::initWithFrame(GRRect());
    view->monthTitle_->setTextAlignment(UXTextAlignment::Center);
    view->monthTitle_->setTextColor(UXColor::blackColor());
    view->monthTitle_->setFont(titleFont());
    view->addSubview(view->monthTitle_);
    view->dividerLine_ = UXView::initWithFrame(GRRect());
    view->dividerLine_->setBackgroundColor(lineGrey());
    view->addSubview(view->dividerLine_);
    return view;
}

// When capping the current text size category changes it, the font for the cap itself is used, so
// the title stops growing there. Otherwise it is the bold, tight-leading style at 20 points.
UXFontRef _QVMonthTitleView::titleFont()
{
    const std::string current = UXApplication::sharedApplication()->preferredContentSizeCategory();
    if (QVCalendarContentSizeCategoryCappedAt(UXContentSizeCategoryAccessibilityMedium) != current)
        return UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleTitle3,
                                                                                  UXContentSizeCategoryAccessibilityMedium);
    const auto descriptor = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(
        UXFontTextStyleTitle3, UXFontDescriptorTraitBold | UXFontDescriptorTraitTightLeading, 0);
    return UXFont::fontWithDescriptorSize(descriptor, 20);
}

void _QVMonthTitleView::setDate(const KQDate& date)
{
    monthTitle_->setText(XJLocalizedStringForDateWithTemplate(date, 1));
    // The label is sized to its new text first, because the bottom margin below and sizeThatFits
    // both read its bounds.
    monthTitle_->sizeToFit();
    const auto& font = monthTitle_->font();
    auto margins = directionalLayoutMargins();
    margins.top = margins.leading = margins.trailing = 0;
    margins.bottom = (monthTitle_->bounds().height() - monthTitle_->frame().maxY()) + font->descender() + 12;
    setDirectionalLayoutMargins(margins);
}

void _QVMonthTitleView::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    monthTitle_->setTextColor(highlighted ? XJHealthKeyColor() : UXColor::blackColor());
}

// Ignores the offered size and answers from the label's current bounds, so the label must have
// been fitted to its text beforehand.
GRSize _QVMonthTitleView::sizeThatFits(GRSize size) const
{
    (void)size;
    const GRSize label = monthTitle_->bounds().size;
    return GRSize(label.width, label.height + bottomPadding_);
}

// Places the divider under the label's baseline area: with the label ending at y 24 and a
// descender of -5, it lies at 24 - 5 + 12 = 31. Its origin and width come from the week row, which
// therefore sets them before calling this.
void _QVMonthTitleView::layoutSubviews()
{
    const double y = monthTitle_->frame().maxY() + monthTitle_->font()->descender() + 12;
    dividerLine_->setFrame(GRRect(dividerOriginX_, y, dividerWidth_, QVCalendarOnePixel()));
}

void _QVMonthTitleView::traitCollectionDidChange(const UXTraitCollection& previous)
{
    UXView::traitCollectionDidChange(previous);
    // Other trait changes leave the font alone. After a new font the label has to be fitted again
    // before the divider is placed from its frame.
    if (previous.preferredContentSizeCategory == traitCollection().preferredContentSizeCategory) return;
    monthTitle_->setFont(titleFont());
    monthTitle_->sizeToFit();
    setNeedsLayout();
    layoutSubviews();
}

// ---- Day cell

std::shared_ptr<QVMonthDayCell> QVMonthDayCell::initWithDateCache(std::shared_ptr<XJDateCache> dateCache)
{
    auto cell = std::shared_ptr<QVMonthDayCell>(new QVMonthDayCell());
    cell->_initWithDateCache(std::move(dateCache));
    cell->setDayDiameter(35);
    cell->_updateFontAndCircle();
    cell->setTextColor(UXColor::blackColor());
    return cell;
}

double QVMonthDayCell::dayLabelFontSize() { return QVCalendarBodyScaledValue(16, UXContentSizeCategoryAccessibilityLarge); }

void QVMonthDayCell::_updateFontAndCircle()
{
    const double size = dayLabelFontSize();
    setFont(UXFont::systemFontOfSize(size));
    setBoldFont(UXFont::systemFontOfSizeWeight(size, UXFontWeight::Bold));
    const GRSize circle = circleSize();
    this->circle()->setBounds(GRRect(0, 0, circle.width, circle.height));
}

bool QVMonthDayCell::_representsWeekendDay() const { return dateCache()->isDayOfWeekNumberOnWeekend(dayOfWeek_); }

// Points a reused cell at another day. The selection is cleared because it belongs to the old
// date; the controller selects the right cell again by date.
void QVMonthDayCell::updateWithDate(const KQDate& date, int64_t dayOfMonth)
{
    XJCalendarDayCell::updateWithDate(date, dayOfMonth);
    _setCircleState(0);
    XJCalendarDayCell::setSelected(false);
    // Must be set before the colour is chosen, since _representsWeekendDay() reads it. Today is
    // tested first, so a today that falls on a weekend gets the key colour and not grey.
    dayOfWeek_ = KQGregorianCalendar::currentCalendar()->component(KQCalendarUnitWeekday, date);
    if (representsToday())
        setTextColor(XJHealthKeyColor());
    else if (_representsWeekendDay())
        setTextColor(weekendGrey());
    else
        setTextColor(UXColor::blackColor());
    _updateFontAndCircle();
    // Comes last, so the text is updated with the font and colour chosen above.
    updateDateTextForDayNumber(dayOfMonth, textColor());
}

void QVMonthDayCell::setSelected(bool selected)
{
    XJCalendarDayCell::setSelected(selected);
    _setCircleState(selected ? 2 : 0);
}

// Shows or removes the pressed circle with a 0.3 second fade. A selected cell ignores presses,
// otherwise releasing it would hide its selection circle.
void QVMonthDayCell::pressToTransition(bool pressed)
{
    if (circleState_ == 2) return;
    UXTransaction::begin();
    UXTransaction::setAnimationDuration(0.3);
    _setCircleState(pressed ? 1 : 0);
    UXTransaction::commit();
}

// The states are 0 for no circle, 1 for pressed and 2 for selected. The selected colour is decided
// at the time of the call, so when the day changes the state has to be set again for the circle to
// follow.
void QVMonthDayCell::_setCircleState(int64_t state)
{
    circleState_ = state;
    const auto& circle = this->circle();
    switch (state) {
    case 0:
        circle->setHidden(true);
        circle->setBackgroundColor(nullptr);
        break;
    case 1:
        circle->setHidden(false);
        circle->setBackgroundColor(pressedGrey());
        break;
    case 2:
        circle->setHidden(false);
        circle->setBackgroundColor(representsToday() ? XJHealthKeyColor() : UXColor::blackColor());
        break;
    default: break;
    }
}

// ---- Week row

std::shared_ptr<QVMonthWeekView> QVMonthWeekView::initWithDateCacheDisplaysMonthTitleDisplaysTopBorderLine(
    std::shared_ptr<XJDateCache> dateCache, bool displaysMonthTitle, bool displaysTopBorderLine)
{
    auto row = std::shared_ptr<QVMonthWeekView>(new QVMonthWeekView());
    // Both flags are stored before the base set-up, so containsMonthTitle() answers correctly even
    // if it is asked during it.
    row->displaysMonthTitle_ = displaysMonthTitle;
    row->displaysTopBorderLine_ = displaysTopBorderLine;
    row->_initWithDateCache(std::move(dateCache));
    row->isRTL_ = XJCalendarIsRightToLeft();
    row->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.97, 1));
    if (displaysTopBorderLine) {
        row->topBorderLine_ = UXLayer::layer();
        row->topBorderLine_->setBackgroundColor(lineGrey());
        row->layer()->addSublayer(row->topBorderLine_);
    }
    row->setLeadingMargin(5);
    row->setDateTopMargin(2);
    row->setDateBottomMargin(18);
    row->setMonthTitleTopMargin(2);
    row->setMonthTitleBottomMargin(2);
    row->setDateDiameter(35);
    return row;
}

XJCalendarWeekView::CellFactory QVMonthWeekView::cellClass() const
{
    return [](const std::shared_ptr<XJDateCache>& cache) { return QVMonthDayCell::initWithDateCache(cache); };
}

XJCalendarWeekView::MonthTitleFactory QVMonthWeekView::monthTitleClass() const
{
    return [] { return _QVMonthTitleView::init(); };
}

std::shared_ptr<_QVMonthTitleView> QVMonthWeekView::titleView() const
{
    return std::dynamic_pointer_cast<_QVMonthTitleView>(monthTitleView());
}

bool QVMonthWeekView::containsMonthTitle() const { return displaysMonthTitle_ && XJCalendarWeekView::containsMonthTitle(); }

void QVMonthWeekView::selectedCalendarDay(XJCalendarDayCell& cell)
{
    if (auto delegate = this->delegate()) delegate->weekCellSelected(*this, cell);
}

// Finds the cell by arithmetic on the weekday instead of comparing dates. Null when the date is
// outside this row's week.
std::shared_ptr<QVMonthDayCell> QVMonthWeekView::cellMatchingDate(const KQDate& date) const
{
    if (!containsDate(date)) return nullptr;
    const auto calendar = KQGregorianCalendar::currentCalendar();
    const int64_t weekday = calendar->component(KQCalendarUnitWeekday, date);
    // Adding 7 keeps the value from going negative: with weeks starting on Monday (2), a Sunday
    // (1) gives (1 + 7 - 2) % 7 = 6, the last column. Right to left the columns are mirrored, so 6
    // becomes 0.
    int64_t index = (weekday + XJDaysInAWeek - calendar->firstWeekday()) % XJDaysInAWeek;
    if (isRTL_) index = 6 - index;
    return std::dynamic_pointer_cast<QVMonthDayCell>(dayCells()[static_cast<size_t>(index)]);
}

// Does nothing in a week where no month begins, so callers may run it over all the rows.
void QVMonthWeekView::setTitleHighlighted(bool highlighted)
{
    if (!containsMonthTitle()) return;
    if (auto title = titleView()) title->setHighlighted(highlighted);
}

void QVMonthWeekView::setMonthWeekStart(const KQDate& date)
{
    XJCalendarWeekView::setMonthWeekStart(date);
    // Depends on the new week, so it follows the base call. The line is hidden when the month
    // begins in the first cell in reading order.
    if (topBorderLine_) topBorderLine_->setHidden(firstDayOfMonthCellIndex() == readingStartIndex());
    clearAccessoryViews();
}

// Clearing the flag lets the controller ask for accessories again, and dropping the slots makes
// accessoryViews() build new ones from the cell frames of that time.
void QVMonthWeekView::clearAccessoryViews()
{
    accessoryContentsFetched_ = false;
    if (accessoryViews_)
        for (const auto& slot : *accessoryViews_) slot->removeFromSuperview();
    accessoryViews_.reset();
}

// Slots are in the same order as dayCells(), and the controller relies on this by using one index
// for both. A 35 point cell at x 10, y 2 gets a 17.5 point slot at x 18.75, y 35.
const std::vector<std::shared_ptr<QVMonthWeekViewAccessoryView>>& QVMonthWeekView::accessoryViews()
{
    if (!accessoryViews_) {
        accessoryViews_.emplace();
        for (const auto& cell : dayCells()) {
            const GRRect frame = cell->frame();
            auto slot = QVMonthWeekViewAccessoryView::init();
            // Centred under the day, half its width, square, overlapping its bottom by 2 points.
            const double width = frame.width() / 2;
            slot->setFrame(GRRect(frame.midX() - width / 2, frame.maxY() - 2, width, width));
            addSubview(slot);
            accessoryViews_->push_back(slot);
        }
    }
    return *accessoryViews_;
}

void QVMonthWeekView::layoutSubviews()
{
    ActionlessTransaction transaction;
    const double W = bounds().width();
    const double L = leadingMargin();
    // Seven equal columns between the side margins: a 374 point row with margins of 5 gives 364 /
    // 7 = 52 each.
    const double w = (W - 2 * L) / XJDaysInAWeek;
    const int64_t d = firstDayOfMonthCellIndex();
    const int64_t n = static_cast<int64_t>(dayCells().size());
    const int64_t start = readingStartIndex();
    const auto& title = monthTitleView();
    const double H = title->sizeThatFits(bounds().size).height;
    const bool hasTitle = containsMonthTitle();

    if (hasTitle) {
        // The frame set below is as wide as the row, so the title is shrunk to its text first;
        // otherwise t would be the row width on the next pass.
        title->sizeToFit();
        const double t = title->bounds().width();
        // Centres the title over the column of the first of the month, then keeps it inside the
        // row. With 52 point columns, an 80 point title over column 6 starts at 303 and would end
        // at 383, past 374, so it moves to 374 - 80 - 5 = 289. Over column 0 it would start at -9
        // and moves to 5.
        double x = QVCalendarRoundToPixel(L + w * d + w / 2 - t / 2);
        if (x < 0) x = L;
        if (t + x > W) x = W - t - L;
        double y = dateTopMargin() + monthTitleTopMargin();
        // When the month begins mid-week, the old month's last days keep the upper line and the
        // title goes beneath them.
        if (d != start) y += dateBottomMargin() + dateDiameter();
        title->setFrame(GRRect(x, y, W, H));
        if (auto view = titleView()) {
            // The divider is placed in the title's own coordinates, so -x is the left edge of the
            // row.
            view->setDividerOriginX(isRTL_ ? -x : -17);
            view->setDividerWidth(isRTL_ ? w * (d + 1) + L : w * (XJDaysInAWeek + 1 - d));
            view->layoutSubviews();
        }
    }

    const double B = H + monthTitleTopMargin() + monthTitleBottomMargin();
    for (int64_t i = 0; i < n; ++i) {
        const auto& cell = dayCells()[static_cast<size_t>(i)];
        const double x = QVCalendarRoundToPixel(L + w * i + w / 2 - dateDiameter() / 2);
        double y = dateTopMargin();
        if (hasTitle) {
            // The new month runs from its first day towards the end of the reading direction,
            // which is leftwards in a right-to-left layout.
            const bool newMonth = isRTL_ ? i <= d : i >= d;
            // With a title 30 points high, B is 34. If the month opens the row, the cells all move
            // down to 2 + 34 + 2 = 38. Otherwise the old month's cells stay at y 2 and the new
            // month's go to 2 + 34 + 35 + 2 + 18 = 91, just under the title, which spans 57 to 87.
            if (d == start)
                y += B + dateTopMargin();
            else if (newMonth)
                y += B + cell->dayDiameter() + dateTopMargin() + dateBottomMargin();
        }
        cell->setFrame(GRRect(x, y, cell->dayDiameter(), cell->dayDiameter()));
        cell->layoutSublayers();
    }
    if (topBorderLine_) topBorderLine_->setFrame(_frameForTopBorderLine());
}

GRRect QVMonthWeekView::_frameForTopBorderLine() const
{
    const double W = bounds().width();
    const double L = leadingMargin();
    const double w = (W - 2 * L) / XJDaysInAWeek;
    const double h = QVCalendarOnePixel();
    if (!containsMonthTitle()) return GRRect(0, 0, W, h);
    const int64_t d = firstDayOfMonthCellIndex();
    if (isRTL_) {
        // Right to left, the line covers the old month's columns, to the right of the first of the
        // month. With 52 point columns and d = 3 it starts at 5 + 208 = 213 and is 5 + 156 = 161
        // wide, ending at the row's edge, 374.
        const double x = L + w * (d + 1);
        return GRRect(x, 0, d == 6 ? W : L + w * (6 - d), h);
    }
    return GRRect(0, 0, d == 1 ? L + w : W, h);
}

void QVMonthWeekView::traitCollectionDidChange(const UXTraitCollection& previous)
{
    XJCalendarWeekView::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory == traitCollection().preferredContentSizeCategory) return;
    // Images cached for the old text size must not be used again, so the cache goes before the new
    // layout.
    XJCalendarDayCell::clearImageCache();
    // The month title, a subview, hears the change itself next and sets its font again.
    setNeedsLayout();
    layoutSubviews();
}
