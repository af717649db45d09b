/*
 * Builds a month calendar whose days are marked by looking up health samples. The scroll view
 * controller asks for an accessory view per date; that request becomes a sample query, and a hit
 * comes back through the completion as an indicator view wrapping a round dot. Sample type, colour
 * and extra predicate are read at the moment a day is asked for, so they need to be set before
 * that. The header and palette made while the view loads are used again in each layout pass.
 */
#include "health/InteractiveCharts/QVInteractiveChartsMonthViewController.h"

#include "health/QVProfile.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(QVInteractiveChartsMonthViewControllerIndicatorDotView)
KQ_REGISTER_CLASS(QVInteractiveChartsMonthViewControllerIndicatorView)
KQ_REGISTER_CLASS(QVInteractiveChartsMonthViewController)

std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorDotView> QVInteractiveChartsMonthViewControllerIndicatorDotView::init()
{
    std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorDotView> made(new QVInteractiveChartsMonthViewControllerIndicatorDotView());
    made->_initWithFrame(GRRect());
    return made;
}

std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorView> QVInteractiveChartsMonthViewControllerIndicatorView::initWithDateColor(
    const KQDate& date, UXColorRef color)
{
    std::shared_ptr<QVInteractiveChartsMonthViewControllerIndicatorView> made(new QVInteractiveChartsMonthViewControllerIndicatorView());
    made->_initWithFrame(GRRect());
    made->date_ = date;
    auto dot = QVInteractiveChartsMonthViewControllerIndicatorDotView::init();
    dot->setBackgroundColor(std::move(color));
    // Half the diameter as radius turns the square into a circle: 10 / 2 = 5.
    dot->layer()->setCornerRadius(QVInteractiveChartsMonthViewController::kDotDiameter / 2);
    made->addSubview(dot);
    made->dot_ = dot;
    return made;
}

void QVInteractiveChartsMonthViewControllerIndicatorView::layoutSubviews()
{
    // Centring is laid out here: the toolkit's constraint resolver knows edges and sizes only.
    const double d = QVInteractiveChartsMonthViewController::kDotDiameter;
    const GRRect b = bounds();
    // Half the leftover space goes on each side: bounds of 44 by 20 at the origin put the 10-point
    // dot at x = 17, y = 5. Bounds smaller than the dot give a negative offset, so it overhangs
    // evenly.
    dot_->setFrame(GRRect(b.x() + (b.width() - d) / 2, b.y() + (b.height() - d) / 2, d, d));
}

std::shared_ptr<QVInteractiveChartsMonthViewController> QVInteractiveChartsMonthViewController::initWithProfileDate(
    std::shared_ptr<QVProfile> profile, KQDate date)
{
    std::shared_ptr<QVInteractiveChartsMonthViewController> made(new QVInteractiveChartsMonthViewController());
    made->_initWithProfileDate(std::move(profile), date);
    made->setTitleAlignment(kTitleAlignmentCentered);
    return made;
}

void QVInteractiveChartsMonthViewController::viewDidLoad()
{
    QVTodayMonthViewController::viewDidLoad();
    // The button handlers hold the controller weakly, since the controller's own navigation item
    // keeps the buttons; a strong capture would form a cycle.
    auto weakSelf = kq::weakSelf(this);
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Done,
                                                           [weakSelf](UXBarButtonItem& sender) {
                                                               if (auto self = weakSelf.lock())
                                                                   self->dismissViewController(sender.shared_from_this());
                                                           }),
        false);
    navigationItem()->setLeftBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(KQBundle::mainBundle()->localizedStringForKey("TODAY", {}, "Quillmere-Localizable"),
                                                  UXBarButtonItemStyle::Done,
                                                  [weakSelf](UXBarButtonItem&) {
                                                      if (auto self = weakSelf.lock()) self->didTapTodayButton();
                                                  }),
        false);
    // Made before the navigation check because the layout pass uses the header unconditionally,
    // even when there is no palette to put it in.
    header_ = QVWeekdayHeaderPaletteView::initWithFrameShouldSupportRTL(GRRect(), XJCalendarIsRightToLeft());
    // Shown without a navigation controller the calendar simply has no header.
    if (auto navigation = navigationController()) {
        palette_ = navigation->paletteForEdgeSize(kPaletteEdge, GRSize(0, QVWeekdayHeaderPaletteView::preferredHeight()));
        palette_->addSubview(header_);
        navigation->attachPaletteIsPinned(palette_, true);
    }
}

void QVInteractiveChartsMonthViewController::viewWillLayoutSubviews()
{
    QVTodayMonthViewController::viewWillLayoutSubviews();
    // The header takes the palette's width, not that of this controller's view; without a palette
    // it collapses to zero width.
    const double width = palette_ ? palette_->bounds().width() : 0;
    header_->setFrame(GRRect(0, 0, width, QVWeekdayHeaderPaletteView::preferredHeight()));
}

void QVInteractiveChartsMonthViewController::dismissViewController(const std::shared_ptr<KQObject>&)
{
    // Closes nothing itself: the date is handed to the delegate, and without a delegate the tap
    // has no effect.
    if (auto d = delegate()) d->monthViewControllerDidSelectDate(*this, currentDate());
}

void QVInteractiveChartsMonthViewController::didTapTodayButton() { setCurrentDateAnimateIfPossible(KQDate::now(), true); }

void QVInteractiveChartsMonthViewController::calendarScrollViewControllerAccessoryViewForDate(QVCalendarScrollViewController& controller,
                                                                                              const KQDate& date,
                                                                                              AccessoryViewCompletion completion)
{
    // Returning here leaves the completion uncalled, so the day gets no dot.
    if (!sampleType_ || !profile() || !profile()->healthStore()) return;
    // The day's limits come from the calendar in the asking controller's date cache, keeping the
    // query in line with the days on screen.
    const auto predicate = XJUIPredicateMatchingPredicates(
        XJPredicateForSamplesOnDayOfDate(date, *controller.dateCache()->calendar(), 0), additionalPredicate_);
    // One sample is enough to prove the day isn't empty, hence limit 1 and no sort order. The
    // handler captures the colour by value and not the controller, so a later colour change
    // doesn't touch queries already made.
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        sampleType_, predicate, 1, {},
        [date, color = sampleColor_, completion = std::move(completion)](const std::shared_ptr<XJSampleQuery>&,
                                                                         std::optional<std::vector<XJSampleRef>> results,
                                                                         KQErrorRef) {
            // A failed query and a day without samples end alike: the error is ignored and no view
            // is delivered.
            if (!results || results->empty()) return;
            // Views must be created on the main thread, so the handler hops there before building
            // the indicator.
            KQOperationQueue::mainQueue()->addOperationWithBlock([date, color, completion] {
                completion(QVInteractiveChartsMonthViewControllerIndicatorView::initWithDateColor(date, color));
            });
        });
    profile()->healthStore()->executeQuery(query);
}
