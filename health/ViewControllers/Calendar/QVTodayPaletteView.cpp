/*
 * Shows one week at a time from three rows laid side by side, and stacks that strip between the
 * weekday letters and a date line. The rows are kept in screen order, so the middle one is at rest
 * when the offset equals one page width. When the strip comes to rest on a side page, the rows
 * trade places, the far one is re-pointed to a new week, and the offset returns to the middle.
 * Taps and page turns both end in _select, which moves the highlight, stores the date and tells
 * the delegate.
 */
#include "health/ViewControllers/Calendar/QVTodayPaletteView.h"

#include <cmath>

#include "health/ViewControllers/Calendar/QVCalendarMetrics.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(QVTodayPaletteScrollView)
KQ_REGISTER_CLASS(QVTodayPaletteView)

// ---- the week strip

std::shared_ptr<QVTodayPaletteScrollView> QVTodayPaletteScrollView::initWithCurrentDateDateCache(const KQDate& date,
                                                                                               std::shared_ptr<XJDateCache> dateCache)
{
    std::shared_ptr<QVTodayPaletteScrollView> strip(new QVTodayPaletteScrollView());
    strip->_initWithFrame(GRRect());
    strip->currentDate_ = date;
    strip->dateCache_ = std::move(dateCache);
    strip->isRTL_ = XJCalendarIsRightToLeft();
    strip->setPagingEnabled(true);
    // Needs the date, the date cache and the reading direction, so it comes after they are set.
    strip->_loadWeeks();
    strip->contentSizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVTodayPaletteScrollView>(
        kq::weakSelf(strip.get()), UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QVTodayPaletteScrollView& self, const KQNotification&) { self._loadWeeks(); });
    return strip;
}

QVTodayPaletteScrollView::~QVTodayPaletteScrollView() { KQNotificationCenter::defaultCenter().removeObserver(contentSizeObserver_); }

std::shared_ptr<QVTodayPaletteScrollViewDelegate> QVTodayPaletteScrollView::delegate() const
{
    // The base class stores the delegate; the result is null when it is gone or is of another
    // type.
    return std::dynamic_pointer_cast<QVTodayPaletteScrollViewDelegate>(UXScrollView::delegate());
}

void QVTodayPaletteScrollView::setDelegate(std::weak_ptr<QVTodayPaletteScrollViewDelegate> delegate)
{
    UXScrollView::setDelegate(std::move(delegate));
}

std::shared_ptr<QVMonthWeekView> QVTodayPaletteScrollView::_makeWeekView()
{
    auto row = QVMonthWeekView::initWithDateCacheDisplaysMonthTitleDisplaysTopBorderLine(dateCache_, false, false);
    row->setDateTopMargin(5);
    row->setBackgroundColor(UXColor::clearColor());
    row->setDelegate(kq::weakAs<XJCalendarWeekViewDelegate>(this));
    addSubview(row);
    return row;
}

void QVTodayPaletteScrollView::_loadWeeks()
{
    // Fresh rows replace the old ones in place, both for a new date and after a text size change.
    for (auto* row : {&left_, &current_, &right_}) {
        if (*row) (*row)->removeFromSuperview();
        *row = _makeWeekView();
    }
    const auto& calendar = *dateCache_->calendar();
    // The middle row is pointed first because its neighbours are worked out from it. With weeks
    // starting on Sunday, Wednesday 13 March 2024 gives 10 March in the middle, 3 March on the
    // left and 17 March on the right; right to left, the outer two swap.
    current_->setMonthWeekStart(xj_startOfWeekWithFirstWeekdayBeforeDateAddingWeeks(calendar, calendar.firstWeekday(), currentDate_, 0));
    left_->setMonthWeekStart(isRTL_ ? current_->nextWeekStartDate() : current_->previousWeekStartDate());
    right_->setMonthWeekStart(isRTL_ ? current_->previousWeekStartDate() : current_->nextWeekStartDate());
    // The old cell belonged to a removed row, so it is forgotten before the new one is looked up.
    selectedCell_ = nullptr;
    _selectCurrentDateIn(current_);
    setNeedsLayout();
}

void QVTodayPaletteScrollView::setCurrentDate(const KQDate& date)
{
    currentDate_ = date;
    _loadWeeks();
}

void QVTodayPaletteScrollView::_selectCurrentDateIn(const std::shared_ptr<QVMonthWeekView>& row)
{
    // Does not clear an earlier selection, so callers do that first where the row may hold the
    // current date.
    if (!row->containsDate(currentDate_)) return;
    selectedCell_ = row->cellMatchingDate(currentDate_);
    if (selectedCell_) selectedCell_->setSelected(true);
}

void QVTodayPaletteScrollView::_select(const std::shared_ptr<QVMonthDayCell>& cell, bool tellDelegate)
{
    if (selectedCell_) selectedCell_->setSelected(false);
    selectedCell_ = cell;
    selectedCell_->setSelected(true);
    currentDate_ = cell->date();
    if (tellDelegate)
        if (auto d = delegate()) d->todayPaletteScrollViewDidSelectDate(*this, currentDate_);
}

void QVTodayPaletteScrollView::weekCellSelected(XJCalendarWeekView&, XJCalendarDayCell& cell)
{
    if (auto tapped = std::dynamic_pointer_cast<QVMonthDayCell>(cell.shared_from_this())) _select(tapped, true);
}

void QVTodayPaletteScrollView::reloadWeeksIfNeeded()
{
    const double x = contentOffset().x;
    const double width = bounds().width();
    // At width 390, offset 0 means the left page, 390 the middle and 780 the right. Anything past
    // 390 counts as the right page, so a call in mid-drag would turn the page too early.
    if (x != 0 && !(x > width)) return;

    // The selected weekday's column; without a selection in the middle row, the current date's weekday.
    const auto& cells = current_->dayCells();
    std::optional<size_t> k;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] == selectedCell_) k = i;
    if (!k) {
        const auto& calendar = *dateCache_->calendar();
        const int64_t weekday = calendar.component(KQCalendarUnitWeekday, currentDate_);
        for (size_t i = 0; i < cells.size(); ++i)
            if (calendar.component(KQCalendarUnitWeekday, cells[i]->date()) == weekday) k = i;
    }

    std::shared_ptr<QVMonthWeekView>& reused = x == 0 ? right_ : left_;
    // The row about to be re-pointed may hold the highlight, which would otherwise stay on a cell
    // that then shows another date.
    if (reused->containsDate(currentDate_) && selectedCell_) {
        selectedCell_->setSelected(false);
        selectedCell_ = nullptr;
    }
    // A copy of the pointer is needed, since reused refers to a member that the swaps below
    // overwrite.
    auto old = reused;
    if (x == 0) {
        // The left page is shown: everything moves one page right.
        right_ = current_;
        current_ = left_;
        left_ = old;
        left_->setMonthWeekStart(isRTL_ ? current_->nextWeekStartDate() : current_->previousWeekStartDate());
    } else {
        left_ = current_;
        current_ = right_;
        right_ = old;
        right_->setMonthWeekStart(isRTL_ ? current_->previousWeekStartDate() : current_->nextWeekStartDate());
    }
    _selectCurrentDateIn(old);
    // Frames follow the members' new order, so the shown week moves to the middle page. The offset
    // must move there right after, or a different week would come into view.
    layoutSubviews();
    _showOffset(GRPoint(width, 0));
    // Selects the same column in the new week and tells the delegate: from Wednesday 13 March, a
    // turn forward gives Wednesday 20 March.
    if (k && *k < current_->dayCells().size())
        if (auto cell = std::dynamic_pointer_cast<QVMonthDayCell>(current_->dayCells()[*k])) _select(cell, true);
}

void QVTodayPaletteScrollView::setFrame(GRRect frame)
{
    UXScrollView::setFrame(frame);
    _recentreIfSizeChanged();
}

void QVTodayPaletteScrollView::_recentreIfSizeChanged()
{
    const GRSize size = bounds().size;
    // Going back to the middle page on a change of size alone lets layout run during a drag
    // without undoing it. The size is stored before the offset moves, so a repeated call finds
    // nothing to do.
    if (size == laidOutSize_) return;
    laidOutSize_ = size;
    _showOffset(GRPoint(size.width, 0));
}

void QVTodayPaletteScrollView::_showOffset(GRPoint offset)
{
    setContentOffset(offset);
    // The toolkit's plain scroll view keeps its offset as data; what it draws is its bounds, so the
    // bounds follow the offset (else the left page, the week before, is what shows).
    setBounds(GRRect(offset.x, offset.y, bounds().width(), bounds().height()));
}

void QVTodayPaletteScrollView::layoutSubviews()
{
    _recentreIfSizeChanged();
    const GRRect b = bounds();
    const double width = b.width();
    double x = 0;
    for (const auto& row : {left_, current_, right_}) {
        // The width is set first, so the row is asked for its height with its real width in place.
        row->setFrame(GRRect(x, 0, width, 0));
        row->setFrame(GRRect(x, 0, width, row->preferredHeight()));
        row->layoutSubviews();
        x += width;
    }
    // At width 390 the rows start at 0, 390 and 780 and the content is 1170 wide.
    setContentSize(GRSize(3 * width, b.height()));
}

// ---- the palette

std::shared_ptr<QVTodayPaletteView> QVTodayPaletteView::initWithDateCacheShouldSupportRTL(std::shared_ptr<XJDateCache> dateCache,
                                                                                         bool shouldSupportRTL)
{
    std::shared_ptr<QVTodayPaletteView> palette(new QVTodayPaletteView());
    palette->_initWithFrame(GRRect());
    palette->header_ = QVWeekdayHeaderPaletteView::initWithFrameShouldSupportRTL(GRRect(), shouldSupportRTL);
    palette->strip_ = QVTodayPaletteScrollView::initWithCurrentDateDateCache(KQDate::now(), std::move(dateCache));
    // Lets a row taller than the strip's fixed 35 points draw past its edge.
    palette->strip_->setClipsToBounds(false);
    palette->dateLabel_ = UXLabel::initWithFrame(GRRect());
    palette->dateLabel_->setTextAlignment(UXTextAlignment::Center);
    palette->addSubview(palette->header_);
    palette->addSubview(palette->strip_);
    palette->addSubview(palette->dateLabel_);
    palette->_applyFont();
    palette->contentSizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVTodayPaletteView>(
        kq::weakSelf(palette.get()), UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QVTodayPaletteView& self, const KQNotification&) {
            // The new font changes the label's height, so the label is placed again at once.
            self._applyFont();
            self.setNeedsLayout();
            self.layoutSubviews();
        });
    return palette;
}

QVTodayPaletteView::~QVTodayPaletteView() { KQNotificationCenter::defaultCenter().removeObserver(contentSizeObserver_); }

void QVTodayPaletteView::_applyFont()
{
    // The band's height is fixed, so the text size is capped to limit how far the line can grow.
    dateLabel_->setFont(UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(
        UXFontTextStyleCallout, QVCalendarContentSizeCategoryCappedAt(UXContentSizeCategoryAccessibilityMedium)));
}

double QVTodayPaletteView::preferredHeight(bool expanded)
{
    // Expanding adds 35 points of strip and 36 of date band, 71 in total.
    return QVWeekdayHeaderPaletteView::preferredHeight() +
           (expanded ? QVTodayPaletteScrollView::preferredHeight() + kDateBandHeight : 0);
}

void QVTodayPaletteView::layoutSubviews()
{
    const double width = bounds().width();
    const GRSize header = header_->sizeThatFits(GRSize(width, 0));
    header_->setFrame(GRRect(0, 0, header.width, header.height));
    const GRSize strip = strip_->sizeThatFits(GRSize(width, 0));
    strip_->setFrame(GRRect(0, header.height, strip.width, strip.height));
    const double h = dateLabel_->sizeThatFits(GRSize(width, kDateBandHeight)).height;
    // Centres the label in its band and rounds down to a whole point. With a 20-point header, the
    // 35-point strip and a label 21 high, 20 + 35 + 18 - 10.5 is 62.5, so y is 62.
    const float y = std::floor(static_cast<float>(header.height + strip.height + kDateBandHeight / 2 - h / 2));
    dateLabel_->setFrame(GRRect(0, y, width, h));
}
