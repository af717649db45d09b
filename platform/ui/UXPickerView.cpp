/*
 * Draws wheels of rows and a date picker without any spinning. The row picker caches no counts: it
 * asks its weakly held data source each time and fits the stored selection to the answer.
 * shownRows turns bounds, widths and selection into row rectangles; shownRowViews fills those with
 * the delegate's views, and the drawing code writes titles where no view came. The date picker
 * shares only the selection lines and row height, and writes its date as one centred text.
 */
#include "platform/ui/UXPickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/intl/KQLocalizedDate.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/ui/UXAppearanceDrawing.h"

KQ_REGISTER_CLASS(UXPickerView)
KQ_REGISTER_CLASS(UXDatePicker)

std::shared_ptr<UXPickerView> UXPickerView::init() {
    // The constructor is protected, so make_shared could not reach it.
    auto picker = std::shared_ptr<UXPickerView>(new UXPickerView());
    picker->_initWithFrame(GRRect(0, 0, 320, 216));
    return picker;
}

int64_t UXPickerView::numberOfComponents() {
    auto source = dataSource_.lock();
    return source ? std::max<int64_t>(0, source->numberOfComponentsInPickerView(*this)) : 0;
}

int64_t UXPickerView::numberOfRowsInComponent(int64_t component) {
    auto source = dataSource_.lock();
    if (!source || component < 0 || component >= numberOfComponents()) return 0;
    return std::max<int64_t>(0, source->pickerViewNumberOfRowsInComponent(*this, component));
}

void UXPickerView::selectRowInComponentAnimated(int64_t row, int64_t component, bool) {
    int64_t rows = numberOfRowsInComponent(component);
    // Zero rows also covers a negative or absent component, so the casts to size_t below see only
    // valid indexes.
    if (rows == 0) return;
    // Components skipped over by the growth start at row 0.
    if (selected_.size() <= size_t(component)) selected_.resize(size_t(component) + 1, 0);
    selected_[size_t(component)] = std::clamp<int64_t>(row, 0, rows - 1);
}

int64_t UXPickerView::selectedRowInComponent(int64_t component) {
    int64_t rows = numberOfRowsInComponent(component);
    if (rows == 0) return -1;
    int64_t row = size_t(component) < selected_.size() ? selected_[size_t(component)] : 0;
    // Clamped again on reading because the source may have fewer rows by now: a stored 9 reads as
    // 3 when four rows are left. The stored value stays as it was.
    return std::clamp<int64_t>(row, 0, rows - 1);
}

UXAttributedStringRef UXPickerView::attributedTitleForRowForComponent(int64_t row, int64_t component) {
    auto delegate = delegate_.lock();
    return delegate ? delegate->pickerViewAttributedTitleForRowForComponent(*this, row, component) : nullptr;
}

bool UXPickerView::_userSelectRowInComponent(int64_t row, int64_t component) {
    // Refuses a row out of range instead of clamping it, so the delegate hears exactly the row
    // that was selected.
    if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
    selectRowInComponentAnimated(row, component, true);
    // Told after the selection is stored, so a delegate that asks for the selected row gets the
    // new one.
    if (auto delegate = delegate_.lock()) delegate->pickerViewDidSelectRowInComponent(*this, row, component);
    return true;
}

std::shared_ptr<UXDatePicker> UXDatePicker::init() {
    auto picker = std::shared_ptr<UXDatePicker>(new UXDatePicker());
    picker->_initWithFrame(GRRect(0, 0, 320, 216));
    return picker;
}

void UXDatePicker::setDateAnimated(KQDate date, bool) {
    if (minimum_ && date < *minimum_) date = *minimum_;
    // The maximum is applied last and so wins if the two bounds cross. Bounds act here, when a
    // date is set, and not when they themselves change.
    if (maximum_ && date > *maximum_) date = *maximum_;
    date_ = date;
}

void UXDatePicker::_userSetDate(KQDate date) {
    setDateAnimated(date, true);
    sendActionsForControlEvents(UXControlEvents::ValueChanged);
}

std::shared_ptr<UXView> UXPickerView::viewForRowForComponent(int64_t row, int64_t component) {
    auto d = delegate_.lock();
    if (!d || row < 0 || row >= numberOfRowsInComponent(component)) return nullptr;
    // One view is remembered per component, and the first call offers nil. An answer of nil leaves
    // the remembered view in place for the next call.
    auto view = d->pickerViewViewForRowForComponentReusingView(*this, row, component, rowViews_[component]);
    if (view) rowViews_[component] = view;
    return view;
}

double UXPickerView::widthForComponent(int64_t component) {
    if (auto d = delegate_.lock())
        if (auto width = d->pickerViewWidthForComponent(*this, component)) return *width;
    const int64_t components = numberOfComponents();
    return components > 0 ? bounds().width() / double(components) : 0;
}

namespace {
constexpr double kPickerRowHeight = 32;

void drawSelectionLines(UXGraphicsContext& context, GRSize size)
{
    // At a height of 216 the lines lie at 92 and 124, the top and bottom of the row that shownRows
    // gives offset 0.
    const double top = (size.height - kPickerRowHeight) / 2;
    const auto grey = UXColor::colorWithWhiteAlpha(0.8, 1);
    kq::detail::strokeLine(context, {0, top}, {size.width, top}, grey, 0.5);
    kq::detail::strokeLine(context, {0, top + kPickerRowHeight}, {size.width, top + kPickerRowHeight}, grey, 0.5);
}
}  // namespace

std::vector<UXPickerView::ShownRow> UXPickerView::shownRows()
{
    std::vector<ShownRow> shown;
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return shown;
    // Rows listed on each side of the selected one. At a height of 216 this is 3, and the
    // outermost rectangles then run slightly over the edges, from -4 at the top and to 220 at the
    // bottom.
    const int64_t around = int64_t(size.height / 2 / kPickerRowHeight);
    double x = 0;
    for (int64_t component = 0; component < numberOfComponents(); ++component) {
        const double width = widthForComponent(component);
        const int64_t selected = selectedRowInComponent(component), rows = numberOfRowsInComponent(component);
        // A component without rows has a selection of -1 and adds nothing here, but its width
        // still moves the next component along.
        for (int64_t row = std::max<int64_t>(0, selected - around); selected >= 0 && row < rows && row <= selected + around; ++row) {
            const double offset = double(row - selected);
            shown.push_back({component, row, {x + 4, (size.height - kPickerRowHeight) / 2 + offset * kPickerRowHeight, width - 8, kPickerRowHeight}, offset});
        }
        x += width;
    }
    return shown;
}

std::map<std::pair<int64_t, int64_t>, std::shared_ptr<UXView>> UXPickerView::shownRowViews()
{
    std::map<std::pair<int64_t, int64_t>, std::shared_ptr<UXView>> views;
    auto d = delegate_.lock();
    if (!d) return views;
    const double height = bounds().height();
    for (const ShownRow& shown : shownRows()) {
        // Only a row the wheel shows whole: a view is never cut at the picker's edge.
        if (shown.rect.y() < 0 || shown.rect.maxY() > height) continue;
        // Keyed by distance from the selected row, not by row number, so each place on the wheel
        // has its own view to reuse and rows shown together are not offered the same one. Offsets
        // are whole numbers, so the cast loses nothing.
        const std::pair place{shown.component, int64_t(shown.offset)};
        auto view = d->pickerViewViewForRowForComponentReusingView(*this, shown.row, shown.component, placeViews_[place]);
        // Nil is stored as well, so a place whose row went back to a title offers nothing for
        // reuse next time.
        placeViews_[place] = view;
        if (!view) continue;
        view->setFrame(shown.rect);
        view->layoutIfNeeded();
        views[{shown.component, shown.row}] = view;
    }
    return views;
}

void UXPickerView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    drawSelectionLines(context, size);
    const auto views = shownRowViews();
    for (const ShownRow& shown : shownRows()) {
        // A row with a view gets no title. Rows cut by the edge were passed over in shownRowViews,
        // so they are written as titles even when the delegate supplies views.
        if (views.count({shown.component, shown.row})) continue;
        auto title = attributedTitleForRowForComponent(shown.row, shown.component);
        if (!title) continue;
        const auto font = UXFont::systemFontOfSize(shown.offset == 0 ? 21 : 19);
        // Opacity falls by 0.3 a row down to a floor of 0.15: offsets 0, 1, 2 and 3 give 1, 0.7,
        // 0.4 and 0.15.
        kq::detail::drawTextInRect(context, title->string(), font,
                                   UXColor::colorWithWhiteAlpha(0, std::max(0.15, 1 - 0.3 * std::abs(shown.offset))), shown.rect,
                                   UXTextAlignment::Center);
    }
}

void UXPickerView::_forEachDetachedSubviewForPicture(const DetachedSubviewVisitor& visit)
{
    // Asks the delegate again, offering each place the view it gave before. A view that already
    // has a superview is left out, as it is not detached; the others carry frames in the picker's
    // own coordinates.
    for (const auto& [at, view] : shownRowViews())
        if (!view->superview()) visit(*view, {0, 0});
}

void UXDatePicker::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    drawSelectionLines(context, size);
    // These templates name the fields wanted and leave their order, and the 12 or 24 hour clock,
    // to the locale. Date and time together leave out the year.
    const std::string pattern = mode_ == UXDatePickerMode::Time ? "jm" : mode_ == UXDatePickerMode::Date ? "yMMMd" : "MMMdjm";
    const std::string text = KQLocalizedStringFromDateWithTemplate(date_, pattern, {}, timeZone_ ? timeZone_->name() : std::string());
    kq::detail::drawTextInRect(context, text, UXFont::systemFontOfSize(21), isEnabled() ? UXColor::blackColor() : UXColor::systemGrayColor(),
                               {8, (size.height - kPickerRowHeight) / 2, size.width - 16, kPickerRowHeight}, UXTextAlignment::Center);
}
