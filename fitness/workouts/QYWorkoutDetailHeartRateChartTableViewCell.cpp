/*
 * Builds the heart-rate row and keeps its two chart pages, page dots and no-data overlay in step
 * with the samples it receives. The factory creates the views, makes the cell the scroll delegate,
 * then adds constraints and the overlay; each step uses what earlier ones made. Workout samples
 * pass through the first page to its chart, whose adequacy verdict decides the overlay. Recovery
 * samples come second and use the same verdict to open or close page two. Layout sets the strip's
 * content width, from which the paging code derives the starting offset and current page, mirrored
 * for right-to-left locales.
 */
#include "fitness/workouts/QYWorkoutDetailHeartRateChartTableViewCell.h"

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/UXFont+QYLargeDynamicFontExtensions.h"
#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(_QYWorkoutDetailHeartRateChartPageView)
KQ_REGISTER_CLASS(QYWorkoutDetailHeartRateChartTableViewCell)

using namespace qy::detail;

namespace {
UXColorRef heartRateColor() { return KVUIMetricColors::heartRateColors()->nonGradientTextColor(); }
}  // namespace

// ---- page

std::shared_ptr<_QYWorkoutDetailHeartRateChartPageView> _QYWorkoutDetailHeartRateChartPageView::initWithPageTitleChartType(
    std::string pageTitle, int64_t chartType) {
    auto page = std::shared_ptr<_QYWorkoutDetailHeartRateChartPageView>(new _QYWorkoutDetailHeartRateChartPageView());
    // The zero frame is only a start: the page's size comes from the constraints the cell sets on
    // it.
    page->_initWithFrame({});
    // Type and title must be stored before _setupViews, which reads both; _constrainViews follows
    // because it needs the label and the chart to exist.
    page->chartType_ = chartType;
    page->pageTitle_ = std::move(pageTitle);
    page->_setupViews();
    page->_constrainViews();
    return page;
}

void _QYWorkoutDetailHeartRateChartPageView::_setupViews() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel_->setFont(qy_largeFontForTextStyle(UXFontTextStyleBody));
    titleLabel_->setTextColor(UXColor::whiteColor());
    titleLabel_->setBackgroundColor(UXColor::blackColor());
    titleLabel_->setText(pageTitle_);
    addSubview(titleLabel_);
    // Any non-zero type becomes a recovery chart, so the chart is built with 0 or 1 whatever
    // number the page was given.
    chartView_ = QYWorkoutDetailHeartRateChartView::initWithChartType(
        chartType_ != 0 ? QYWorkoutDetailHeartRateChartTypeRecovery : QYWorkoutDetailHeartRateChartTypeHeartRate);
    chartView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(chartView_);
}

// The title hangs from its baseline, 28 points below the top, and the chart takes the height that
// is left. If 5 points of the label lie below the baseline, the chart starts at 28 + 5 + 5 = 38
// and, on a page 145 points high, is 107 points high. A larger font therefore shrinks the chart
// and leaves the page height alone.
void _QYWorkoutDetailHeartRateChartPageView::_constrainViews() {
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        titleLabel_->lastBaselineAnchor().constraintEqualToAnchor(topAnchor(), 28),
        chartView_->topAnchor().constraintEqualToAnchor(titleLabel_->bottomAnchor(), 5),
        chartView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
        chartView_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        chartView_->widthAnchor().constraintEqualToAnchor(widthAnchor()),
    });
}

void _QYWorkoutDetailHeartRateChartPageView::setHeartRateSamplesAverageHeartRateWorkout(const std::vector<XJQuantitySampleRef>& samples,
                                                                                      std::optional<double> averageHeartRate,
                                                                                      const XJWorkoutRef& workout) {
    // An empty list returns before the chart is touched, so its points and adequacy flag stay as
    // the last non-empty call left them.
    if (samples.empty()) return;
    chartView_->setHeartRateSamplesAverageHeartRateWorkout(samples, averageHeartRate, workout);
}

// ---- cell

double QYWorkoutDetailHeartRateChartTableViewCell::preferredHeightForWorkout(const XJWorkout*) { return 190; }

std::shared_ptr<QYWorkoutDetailHeartRateChartTableViewCell> QYWorkoutDetailHeartRateChartTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYWorkoutDetailHeartRateChartTableViewCell>(new QYWorkoutDetailHeartRateChartTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->setBackgroundColor(UXColor::blackColor());
    cell->_setupViews();
    // The delegate is a weak pointer to the cell itself, so it can be made only once a shared
    // pointer owns the cell, and the scroll view must already exist.
    cell->scrollView_->setDelegate(std::weak_ptr<UXScrollViewDelegate>(cell));
    cell->_constrainViews();
    // Comes last: the overlay is pinned to the first page's chart, and joining the content view
    // after the scroll view places it in front.
    cell->_createAndConstraintNoDataOverlay();
    return cell;
}

void QYWorkoutDetailHeartRateChartTableViewCell::_setupViews() {
    auto& content = *contentView();
    scrollView_ = UXScrollView::initWithFrame({});
    scrollView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    scrollView_->setClipsToBounds(true);
    scrollView_->setPagingEnabled(true);
    content.addSubview(scrollView_);
    pageControl_ = UXPageControl::initWithFrame({});
    pageControl_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // With a single page, as when there is no usable recovery data, the dots disappear without any
    // code here hiding them.
    pageControl_->setHidesForSinglePage(true);
    pageControl_->setCurrentPageIndicatorTintColor(heartRateColor());
    content.addSubview(pageControl_);
    heartRatePage_ = _QYWorkoutDetailHeartRateChartPageView::initWithPageTitleChartType(
        localizedAppString("WORKOUT_HEART_RATE_PAGE_TITLE"), QYWorkoutDetailHeartRateChartTypeHeartRate);
    recoveryPage_ = _QYWorkoutDetailHeartRateChartPageView::initWithPageTitleChartType(
        localizedAppString("WORKOUT_HEART_RATE_RECOVERY_PAGE_TITLE"), QYWorkoutDetailHeartRateChartTypeRecovery);
    // The pages go into the scroll view and move with a swipe; the dots and separator belong to
    // the content view and stay put.
    scrollView_->addSubview(heartRatePage_);
    scrollView_->addSubview(recoveryPage_);
    separatorView_ = workoutDetailSeparatorView();
    content.addSubview(separatorView_);
}

// Each page is as wide and high as the scroll view's visible area, and page two starts where page
// one ends. Leading and trailing anchors are used throughout, so in a right-to-left locale page
// one lies on the right and page two on its left. The offset code below relies on this mirrored
// order.
void QYWorkoutDetailHeartRateChartTableViewCell::_constrainViews() {
    auto& content = *contentView();
    auto& scroll = *scrollView_;
    std::vector<UXLayoutConstraintRef> constraints = {
        scroll.topAnchor().constraintEqualToAnchor(content.topAnchor()),
        scroll.leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), WorkoutDetailLeadingMargin()),
        scroll.trailingAnchor().constraintEqualToAnchor(content.trailingAnchor(), -WorkoutDetailLeadingMargin()),
        scroll.heightAnchor().constraintEqualToConstant(145),
        heartRatePage_->topAnchor().constraintEqualToAnchor(scroll.topAnchor()),
        heartRatePage_->bottomAnchor().constraintEqualToAnchor(scroll.bottomAnchor()),
        heartRatePage_->leadingAnchor().constraintEqualToAnchor(scroll.leadingAnchor()),
        heartRatePage_->widthAnchor().constraintEqualToAnchor(scroll.widthAnchor()),
        heartRatePage_->heightAnchor().constraintEqualToAnchor(scroll.heightAnchor()),
        recoveryPage_->topAnchor().constraintEqualToAnchor(scroll.topAnchor()),
        recoveryPage_->bottomAnchor().constraintEqualToAnchor(scroll.bottomAnchor()),
        recoveryPage_->leadingAnchor().constraintEqualToAnchor(heartRatePage_->trailingAnchor()),
        recoveryPage_->trailingAnchor().constraintEqualToAnchor(scroll.trailingAnchor()),
        recoveryPage_->widthAnchor().constraintEqualToAnchor(scroll.widthAnchor()),
        recoveryPage_->heightAnchor().constraintEqualToAnchor(scroll.heightAnchor()),
        pageControl_->centerXAnchor().constraintEqualToAnchor(scroll.centerXAnchor()),
        pageControl_->bottomAnchor().constraintEqualToAnchor(content.bottomAnchor()),
    };
    for (auto& c : WorkoutDetailSeparatorConstraints(*separatorView_, content, true, 0)) constraints.push_back(c);
    UXLayoutConstraint::activateConstraints(constraints);
    auto height = content.heightAnchor().constraintEqualToConstant(180);
    // One step below the required priority of 1000, so when the table gives the row another height
    // this constraint yields instead of conflicting with it.
    height->setPriority(999);
    height->setActive(true);
}

// The overlay is a child of the content view, not of page one, so it would not move with a swipe.
// That fits because setHeartRateRecoverySamplesWorkout turns scrolling off whenever page one's
// data are inadequate, the same state in which the overlay shows.
void QYWorkoutDetailHeartRateChartTableViewCell::_createAndConstraintNoDataOverlay() {
    auto& content = *contentView();
    noDataOverlayView_ = UXView::initWithFrame({});
    noDataOverlayView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto tint = heartRateColor();
    // The metric colour is rebuilt from its components to give it 30 percent opacity, which leaves
    // the chart's background lines visible underneath.
    noDataOverlayView_->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(tint->red(), tint->green(), tint->blue(), 0.3));
    noDataOverlayView_->setClipsToBounds(true);
    noDataOverlayView_->setCornerRadius(4);
    content.addSubview(noDataOverlayView_);

    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setText(localizedAppString("HEART_RATE_NO_DATA_MODAL_TITLE"));
    label->setTextColor(UXColor::whiteColor());
    label->setFont(UXFont::systemFontOfSizeWeight(16, UXFontWeight::Regular));
    label->setContentCompressionResistancePriorityForAxis(1000, 0);
    noDataOverlayView_->addSubview(label);

    infoButton_ = UXButton::initWithFrame({});
    infoButton_->_setButtonType(UXButtonType::Custom);
    infoButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    infoButton_->setImageForState(UXImage::imageNamedInBundleScale("HeartRateNoDataInfoIcon", KQBundle::mainBundle(),
                                                                   UXScreen::mainScreen()->scale()),
                                  UXControlState::Normal);
    // shared_from_this works here because the factory already holds the cell in a shared pointer;
    // calling this method from a constructor would fail.
    infoButton_->addTargetActionForControlEvents(std::static_pointer_cast<QYWorkoutDetailHeartRateChartTableViewCell>(shared_from_this()),
                                                 &QYWorkoutDetailHeartRateChartTableViewCell::noDataInfoButtonTapped,
                                                 UXControlEvents::TouchUpInside);
    noDataOverlayView_->addSubview(infoButton_);

    // The guide groups label and button so that they are centred as one unit. Its width follows
    // from its contents: a label 120 points wide gives 120 + 3 + 44 = 167. Centring the label
    // alone would push the button off balance to one side.
    auto guide = UXLayoutGuide::init();
    noDataOverlayView_->addLayoutGuide(guide);
    // The overlay's vertical extent follows the chart, not the page, so the title stays uncovered
    // when its font changes. For a chart from 38 to 145 the overlay starts at 35 and is 97 high,
    // ending at 132.
    auto& chart = *heartRatePage_->chartView();
    UXLayoutConstraint::activateConstraints({
        noDataOverlayView_->leadingAnchor().constraintEqualToAnchor(scrollView_->leadingAnchor()),
        noDataOverlayView_->trailingAnchor().constraintEqualToAnchor(scrollView_->trailingAnchor()),
        noDataOverlayView_->topAnchor().constraintEqualToAnchor(chart.topAnchor(), -3),
        noDataOverlayView_->heightAnchor().constraintEqualToAnchor(chart.heightAnchor(), -10),
        infoButton_->widthAnchor().constraintEqualToConstant(44),
        infoButton_->heightAnchor().constraintEqualToConstant(44),
        guide->heightAnchor().constraintEqualToAnchor(noDataOverlayView_->heightAnchor()),
        UXLayoutAnchor(guide, UXLayoutAttribute::CenterX).constraintEqualToAnchor(noDataOverlayView_->centerXAnchor()),
        UXLayoutAnchor(guide, UXLayoutAttribute::CenterY).constraintEqualToAnchor(noDataOverlayView_->centerYAnchor()),
        label->leadingAnchor().constraintEqualToAnchor(guide->leadingAnchor()),
        label->firstBaselineAnchor().constraintEqualToAnchor(guide->topAnchor(), 48),
        infoButton_->leadingAnchor().constraintEqualToAnchor(label->trailingAnchor(), 3),
        infoButton_->trailingAnchor().constraintEqualToAnchor(guide->trailingAnchor()),
        infoButton_->centerYAnchor().constraintEqualToAnchor(label->centerYAnchor()),
    });
}

void QYWorkoutDetailHeartRateChartTableViewCell::noDataInfoButtonTapped(UXControl&) {
    // The delegate is held weakly; once it is gone, a tap does nothing.
    if (auto delegate = delegate_.lock()) delegate->heartRateCellPressedNoDataInfoButton(*this);
}

void QYWorkoutDetailHeartRateChartTableViewCell::setHeartRateSamplesAverageHeartRateWorkout(const std::vector<XJQuantitySampleRef>& samples,
                                                                                          std::optional<double> averageHeartRate,
                                                                                          const XJWorkoutRef& workout) {
    // The overlay is shown first and hidden again only after page one's chart has judged its data
    // adequate. Both an empty list and sparse samples therefore end with the overlay visible.
    noDataOverlayView_->setHidden(false);
    if (samples.empty()) return;
    heartRatePage_->setHeartRateSamplesAverageHeartRateWorkout(samples, averageHeartRate, workout);
    if (heartRatePage_->hasAdequateDataForDisplay()) noDataOverlayView_->setHidden(true);
}

void QYWorkoutDetailHeartRateChartTableViewCell::setHeartRateRecoverySamplesWorkout(const std::vector<XJQuantitySampleRef>& samples,
                                                                                  const XJWorkoutRef& workout) {
    // Page two needs recovery samples and an adequate page one. Recovery samples beside a sparse
    // workout chart are not shown, which is why the workout samples have to be set first.
    if (!samples.empty() && heartRatePage_->hasAdequateDataForDisplay()) {
        pageControl_->setNumberOfPages(2);
        recoveryPage_->setHidden(false);
        // Recovery has no average to show, so none is passed.
        recoveryPage_->setHeartRateSamplesAverageHeartRateWorkout(samples, std::nullopt, workout);
        scrollView_->setScrollEnabled(true);
    } else {
        pageControl_->setNumberOfPages(1);
        recoveryPage_->setHidden(true);
        // A user may be on page two when it is hidden. Going back to page one before scrolling is
        // disabled keeps them from being stuck on a blank page.
        _setToStartingContentOffset();
        scrollView_->setScrollEnabled(false);
    }
}

// Page one sits at the right end in a right-to-left locale, so its offset is half the content
// width. With two pages of 300 points the width is 600 and the start is 300; left to right it is
// 0. The content width must be current, which layoutSubviews sees to.
void QYWorkoutDetailHeartRateChartTableViewCell::_setToStartingContentOffset() {
    double width = scrollView_->contentSize().width;
    scrollView_->setContentOffset(KVUILocaleIsRightToLeft() ? GRPoint{width / 2, 0} : GRPoint{0, 0});
}

void QYWorkoutDetailHeartRateChartTableViewCell::scrollViewDidEndDecelerating(UXView&) {
    double x = scrollView_->contentOffset().x;
    double width = scrollView_->contentSize().width;
    // With a content width of 600, an offset of 300 is not in the first half and means page 1 left
    // to right; the flip for right-to-left turns the same offset into page 0.
    bool firstHalf = x < width / 2;
    if (KVUILocaleIsRightToLeft()) firstHalf = !firstHalf;
    pageControl_->setCurrentPage(firstHalf ? 0 : 1);
}

// Left to right, page one is at offset 0 for any width, so a resize needs no correction. Right to
// left, the start depends on the width and would otherwise point between pages after a resize.
void QYWorkoutDetailHeartRateChartTableViewCell::restartIfResizedRightToLeft(GRSize oldSize) {
    if (!KVUILocaleIsRightToLeft()) return;
    if (!(oldSize == bounds().size)) _setToStartingContentOffset();
}

void QYWorkoutDetailHeartRateChartTableViewCell::setFrame(GRRect frame) {
    GRSize old = bounds().size;
    UXTableViewCell::setFrame(frame);
    // The base class may set a frame before _setupViews has run, when there is no strip to adjust
    // yet.
    if (!scrollView_) return;
    // Layout has to run before the restart below, because it refreshes the content width from
    // which the starting offset is computed.
    if (!(old == bounds().size)) layoutIfNeeded();
    restartIfResizedRightToLeft(old);
}

void QYWorkoutDetailHeartRateChartTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    if (!scrollView_) return;  // still being built
    // The scroll view's bounds are read next, so the content view's constraints must be resolved
    // first or the pages would be sized from the old width.
    contentView()->layoutIfNeeded();
    // The strip is two pages of the scroll view's width, page one at the leading end.
    GRSize page = scrollView_->bounds().size;
    scrollView_->setContentSize({page.width * 2, page.height});
    // The toolkit's bounds setter is not overridable: a size change by it is seen here.
    GRSize old = laidOutSize_;
    // The new size is stored before the restart. On the first pass the old size is zero, so a
    // right-to-left cell with a real size is moved to page one then.
    laidOutSize_ = bounds().size;
    restartIfResizedRightToLeft(old);
}

// Only the scroll position is reset here; points, overlay and page count stay until the sample
// setters are called for the next workout.
void QYWorkoutDetailHeartRateChartTableViewCell::prepareForReuse() { _setToStartingContentOffset(); }
