/*
 * Creates interactive chart controllers, builds and lays out their view tree, and looks after the
 * header texts, the no-series labels and the observer list. A factory makes the object and then
 * runs a shared init body, which stores the options, registers for date-range and unit changes and
 * sets up the display types. viewDidLoad later builds the views in a fixed order, the graph before
 * the time-scope control, because layout takes that control's existence as the sign that more than
 * the graph can be placed. A layout pass works downwards from the bars, with bannerBottom_
 * carrying the header band's lower edge to the parts below it.
 */
#include "health/InteractiveCharts/QVInteractiveChartViewController.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/fs/KQBundle.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScrollView.h"

// These four entries pair with the four KQ_CLASS declarations in the header; keep the two lists in
// step when a class is added or renamed.
KQ_REGISTER_CLASS(QVInteractiveChartWeakObserverWrapper)
KQ_REGISTER_CLASS(QVAccessibilityData)
KQ_REGISTER_CLASS(QVTimeScopeConfigurationProperties)
KQ_REGISTER_CLASS(QVInteractiveChartViewController)

namespace {
// Also the step by which _layoutHeader grows the band, so the band is 32, 64, 96 and so on high.
// The same number is the view width at or below which the header labels are not measured.
constexpr double kHeaderRowHeight = 32;
constexpr double kSideMargin = 12;
// _annotationViewCenterY in the header repeats this 42 as a literal. Change both together, or the
// annotation's centre no longer matches where layout ends the control.
constexpr double kTimeScopeControlHeight = 42;
// Measured upwards from the graph's lower edge, so the bottom divider runs inside the graph's
// frame and not along its border.
constexpr double kBottomDividerInset = 25;

std::string appString(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Quillmere-Localizable");
}

UXColorRef grey() { return UXColor::systemGrayColor(); }
}  // namespace

std::shared_ptr<QVInteractiveChartWeakObserverWrapper> QVInteractiveChartWeakObserverWrapper::initWithObserver(
    const std::shared_ptr<QVInteractiveChartViewObserver>& observer) {
    // The constructor is protected, which std::make_shared cannot reach; calling new inside a
    // static member can. The other factories here do the same.
    auto wrapper = std::shared_ptr<QVInteractiveChartWeakObserverWrapper>(new QVInteractiveChartWeakObserverWrapper());
    wrapper->observer_ = observer;
    return wrapper;
}

std::shared_ptr<QVAccessibilityData> QVAccessibilityData::init() {
    return std::shared_ptr<QVAccessibilityData>(new QVAccessibilityData());
}

std::shared_ptr<QVTimeScopeConfigurationProperties> QVTimeScopeConfigurationProperties::init() {
    return std::shared_ptr<QVTimeScopeConfigurationProperties>(new QVTimeScopeConfigurationProperties());
}

// Creation

std::shared_ptr<QVInteractiveChartViewController> QVInteractiveChartViewController::initWithStackedDisplayTypesProfileInitialXValueOptions(
    Stacks stacks, std::shared_ptr<QVProfile> profile, KQValue initialXValue, QVInteractiveChartOptions options) {
    // Creation takes two steps because the init body may call _self(), and shared_from_this needs
    // a shared_ptr that already owns the object. The same work inside the constructor would fail.
    auto chart = std::shared_ptr<QVInteractiveChartViewController>(new QVInteractiveChartViewController());
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions(std::move(stacks), std::move(profile), std::move(initialXValue),
                                                                   options);
    return chart;
}

std::shared_ptr<QVInteractiveChartViewController> QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptions(
    std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, KQValue initialXValue,
    QVInteractiveChartOptions options) {
    // The braces wrap the flat list into a single stack, so its types all share stack offset 0. An
    // empty list becomes one empty stack, not zero stacks.
    return initWithStackedDisplayTypesProfileInitialXValueOptions({std::move(displayTypes)}, std::move(profile),
                                                                  std::move(initialXValue), options);
}

std::shared_ptr<QVInteractiveChartViewController>
QVInteractiveChartViewController::initWithDisplayTypesProfileInitialXValueOptionsFixedRange(
    std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, KQValue initialXValue,
    QVInteractiveChartOptions options, XJValueRangeRef fixedRange) {
    // The extra bit is ORed in, so the caller's own options survive: 0x10 becomes 0x30, which
    // keeps the header line and drops the scope control.
    auto chart = initWithDisplayTypesProfileInitialXValueOptions(std::move(displayTypes), std::move(profile), std::move(initialXValue),
                                                                 options | QVInteractiveChartOptionNoTimeScopeControl);
    // Has to follow the init body, which resets fixedRange_ to null, and to come before the view
    // loads, since viewDidLoad tests the range to decide whether the date row's controls are
    // disabled.
    chart->_setFixedRange(std::move(fixedRange));
    return chart;
}

void QVInteractiveChartViewController::_initWithStackedDisplayTypesProfileInitialXValueOptions(Stacks stacks,
                                                                                              std::shared_ptr<QVProfile> profile,
                                                                                              KQValue initialXValue,
                                                                                              QVInteractiveChartOptions options) {
    displayState_ = 0;
    // Options and profile are stored before anything else reads them: the date-axis test below
    // needs the first, the range and unit controllers come from the second. The profile must not
    // be null, as it is dereferenced here without a test.
    options_ = options;
    profile_ = std::move(profile);
    observers_.clear();
    allGraphSeriesConfigurationManagers_ = {QVGraphSeriesConfigurationManager::init()};
    majorSelectedPointFont_ = UXFont::systemFontOfSize(16);
    minorSelectedPointFont_ = UXFont::systemFontOfSizeWeight(12, UXFontWeight::Medium);
    fixedRange_ = nullptr;
    lastDateValueRangeUpdate_ = 0;
    initialXValue_ = std::move(initialXValue);
    delayedAutoscaleRequestCount_ = delayedAutoscaleActualCount_ = 0;
    displayTypeStack_ = stacks;
    // A chart without a date axis has no use for stored date ranges and does not register. With a
    // date axis, a profile that has no range controller is accepted too and simply leaves
    // observingDateRanges_ false.
    if (_chartHasDateAxis() && profile_->sampleTypeDateRangeController()) {
        profile_->sampleTypeDateRangeController()->addObserver(_self());
        observingDateRanges_ = true;
    }
    // The block gets the chart through a weak reference, so the notification centre does not keep
    // it alive. The token is kept because the destructor needs it to unregister.
    unitObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVInteractiveChartViewController>(
        kq::weakSelf(this), XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, nullptr, KQQueue::main(),
        [](QVInteractiveChartViewController& self, const KQNotification& note) { self._unitPreferencesDidUpdate(note); });
    _setVisibleDisplayTypes(stacks);
    // Made here and not with the views, because viewDidLoad hands this formatter to the
    // current-value data source.
    selectedRangeFormatter_ = XJSelectedRangeFormatter::init();
    selectedRangeFormatter_->setUnitController(profile_->unitController());
}

QVInteractiveChartViewController::~QVInteractiveChartViewController() {
    // The date-range controller holds its observers weakly; removing by a dead
    // pointer is not possible, so the weak entry simply expires with us.
    KQNotificationCenter::defaultCenter().removeObserver(unitObserver_);
}

// Gives delegates and observer lists a shared_ptr that shares ownership with the existing one. It
// cannot be used in the constructor or the destructor, where no live shared_ptr owns the object.
std::shared_ptr<QVInteractiveChartViewController> QVInteractiveChartViewController::_self() {
    return std::static_pointer_cast<QVInteractiveChartViewController>(shared_from_this());
}

// View tree

void QVInteractiveChartViewController::loadView() {
    // The 320 by 100 frame is just a starting size. The minimum height comes from a virtual method
    // and is asked for once, here, so an override must be able to answer before any of the chart's
    // views exist.
    auto view = XJMinimumSizeView::initWithFrame({0, 0, 320, 100});
    view->setMinimumHeight(minimumHeightForChart());
    setView(view);
}

void QVInteractiveChartViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    auto self = _self();
    auto root = view();
    root->setBackgroundColor(UXColor::whiteColor());

    currentTimeView_ = XJCurrentTimeView::initWithWideHorizontalMargin(false);
    // A fixed range leaves nothing to navigate to, so the date row still appears but its controls
    // are disabled.
    if (fixedRange_) currentTimeView_->setDisableControls(true);
    currentTimeView_->setDelegate(self);
    root->addSubview(currentTimeView_);

    currentValueView_ = QVInteractiveChartCurrentValueView::init();
    root->addSubview(currentValueView_);
    currentValueViewDataSource_ = QVCurrentValueViewDataSource::initWithProfileSelectedRangeFormatter(profile_, selectedRangeFormatter_);
    currentValueView_->setDataSource(currentValueViewDataSource_);
    currentValueViewDataSource_->setValueRangeFormatter(self);
    if (_selectedSeriesWantsLastRecordedDate()) currentValueViewDataSource_->setShouldUseLastRecordedDate(true);

    // The wrapper stays in place while the graph controllers inside it are exchanged, so a swap
    // does not disturb the order of the root's subviews. Clipping keeps a graph's drawing within
    // the wrapper's frame.
    primaryGraphViewWrapper_ = UXView::initWithFrame({});
    primaryGraphViewWrapper_->setClipsToBounds(true);
    primaryGraphViewWrapper_->setBackgroundColor(UXColor::whiteColor());
    root->addSubview(primaryGraphViewWrapper_);

    // Computed before the graph and the control, since the default scope is picked from this list
    // and the control offers the same list. Both therefore agree on what is available.
    availableTimeScopes_ = _timeScopesWithOptions(options_);
    if (_chartHasDateAxis()) {
        // The anchor stays empty unless the initial value really is a date; a nil value leaves the
        // graph to be set up without one.
        std::optional<KQDate> anchor;
        if (initialXValue_.isDate()) anchor = initialXValue_.dateValue();
        _replacePrimaryGraphViewControllerWithTimeScopeAnchorDateAnimated(_defaultTimeScopeWithAvailableTimeScopes(availableTimeScopes_),
                                                                         anchor, false);
    } else {
        _replacePrimaryGraphViewControllerWithScalarController();
    }

    // Keep this after the graph has been created. viewWillLayoutSubviews and
    // _showHideNoGraphSeriesLabels both test radioButtons_ and would otherwise go on to views that
    // are still null.
    radioButtons_ = QVTimeScopeControl::controlWithFrameStyleTimeScopesShortTextStyle({}, 0, availableTimeScopes_, true);
    // The chart owns the control and the control holds this action, so a strong capture would form
    // a cycle and neither would be freed.
    std::weak_ptr<QVInteractiveChartViewController> weak = self;
    radioButtons_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto chart = weak.lock()) chart->_radioButtonsDidUpdate();
        },
        UXControlEvents::ValueChanged);
    root->addSubview(radioButtons_);
    radioButtons_->setSelectedTimeScope(_dateZoom());
    // The date graph set its range before the row could read the scope: name that range now.
    if (_chartHasDateAxis()) _setDateSelectorToVisibleRange();

    if (!_chartHasDateAxis()) _hideTimeDateControls();

    graphTopDividerView_ = UXView::initWithFrame({});
    graphTopDividerView_->setBackgroundColor(grey());
    root->addSubview(graphTopDividerView_);
    graphBottomDividerView_ = UXView::initWithFrame({});
    graphBottomDividerView_->setBackgroundColor(grey());
    root->addSubview(graphBottomDividerView_);

    // The data source is made first because the lollipop controller receives it on creation. Both
    // assignments replace whatever the public setters stored before the view was loaded.
    annotationDataSource_ = makeAnnotationDataSource();
    legendBottomLocation_ = 0;
    lollipopController_ = XJLollipopController::initWithAnnotationDataSourceParentViewShowSeparatorsDelegate(
        annotationDataSource_, root, annotationViewUsesSeparators(), self);

    selectedPointDateLabel_ = XJUIDateLabel::initWithFrame({});
    selectedPointDateLabel_->setTextColor(UXColor::blackColor());
    selectedPointDateLabel_->setFont(UXFont::systemFontOfSize(20));
    selectedPointDateLabel_->setUseUppercase(false);
    selectedPointDateLabel_->setAdjustsFontSizeToFitWidth(true);
    selectedPointDateLabel_->setTextAlignment(UXTextAlignment::Right);
    // Alpha and the hidden flag are separate switches: _layoutHeader may unhide this label, yet it
    // stays invisible until something raises its alpha.
    selectedPointDateLabel_->setAlpha(0);
    selectedSeriesLabel_ = UXLabel::initWithFrame({});
    selectedSeriesLabel_->setTextColor(UXColor::blackColor());
    selectedSeriesLabel_->setFont(UXFont::systemFontOfSizeWeight(20, UXFontWeight::Bold));
    // Zero means no limit on lines. This is what lets a long title wrap, and the wrapped height is
    // what _layoutHeader measures to grow the band.
    selectedSeriesLabel_->setNumberOfLines(0);
    selectedSeriesLabel_->setTextAlignment(UXTextAlignment::Left);
    selectedSeriesUnitLabel_ = UXLabel::initWithFrame({});
    selectedSeriesUnitLabel_->setTextColor(UXColor::blackColor());
    selectedSeriesUnitLabel_->setFont(UXFont::systemFontOfSizeWeight(20, UXFontWeight::Bold));
    selectedSeriesUnitLabel_->setAdjustsFontSizeToFitWidth(true);
    // The cast gives the braced list one element type; the date label's own pointer type would
    // stop the compiler from deducing it.
    for (const auto& label : {std::static_pointer_cast<UXLabel>(selectedPointDateLabel_), selectedSeriesLabel_, selectedSeriesUnitLabel_})
        root->addSubview(label);

    // Null asks for the text shared by all display types, since no single series is selected yet.
    _updateSelectedSeriesLabel(nullptr);
    bannerBottom_ = kHeaderRowHeight;
    _showHideNoGraphSeriesLabels();
}

// Only the alpha changes, so the row keeps its height in the layout and the graph does not move
// when the row disappears or comes back.
void QVInteractiveChartViewController::_hideTimeDateControls() {
    if (currentTimeView_) currentTimeView_->setAlpha(0);
}

void QVInteractiveChartViewController::_showTimeDateControls() {
    if (currentTimeView_) currentTimeView_->setAlpha(1);
}

// Layout

void QVInteractiveChartViewController::viewWillLayoutSubviews() {
    XJViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has created the wrapper, and then there is nothing to
    // place.
    if (!primaryGraphViewWrapper_) return;
    const GRSize size = view()->bounds().size;
    const UXEdgeInsets clear = _insetsClearOfBars();
    // Stored before the header is laid out, because both header methods place the band relative to
    // contentTop_. With insets of 44 above and 34 below in a view 800 high, content starts at 44
    // and H is 766.
    contentTop_ = clear.top;
    const double W = size.width, H = size.height - clear.bottom;
    // The first date graph is laid out before the views made after it exist:
    // it must get its width then, or its first autoscale sees no points.
    const bool complete = radioButtons_ != nullptr;
    if (complete) {
        if (_headerLineEnabled())
            _layoutHeader();
        else
            _omitLayoutHeader();
    }
    // The heights of the scope control, the current-value header and the date row, with 0 for an
    // option that is off. For a view 420 high without bars and with a one-row header, top is 32 +
    // 42 + 36 = 110 and the graph gets 420 - 110 - 52 = 258.
    const double s = _timeScopeEnabled() ? kTimeScopeControlHeight : 0;
    const double c = _laysOutCurrentValue() ? QVInteractiveChartCurrentValueView::kHeight : 0;
    const double d = dateSelectorHeight();
    const double top = bannerBottom_ + s + d;
    // In a view too short for the fixed parts the difference is negative; the graph then gets
    // height 0 instead of an invalid frame.
    const double graphHeight = std::max(0.0, H - top - c);
    primaryGraphViewWrapper_->setFrame({0, top, W, graphHeight});
    // The graph's frame is relative to the wrapper, hence the origin 0, 0 and not top.
    if (primaryGraphViewController_) primaryGraphViewController_->view()->setFrame({0, 0, W, graphHeight});
    if (!complete) return;
    if (_timeScopeEnabled()) {
        radioButtons_->setHidden(false);
        radioButtons_->setFrame({kSideMargin, bannerBottom_, W - 2 * kSideMargin, kTimeScopeControlHeight});
    } else {
        radioButtons_->setHidden(true);
    }
    currentTimeView_->setFrame({kSideMargin, bannerBottom_ + s, W - 2 * kSideMargin, d});
    if (_laysOutCurrentValue()) {
        currentValueView_->setHidden(false);
        currentValueView_->setFrame({0, H - c, W, c});
    } else {
        currentValueView_->setHidden(true);
    }
    // Dividers go first: they read the wrapper's new frame, and the empty labels are then centred
    // between the dividers.
    _layoutDividerViews();
    _layoutDashboardEmptyLabelsIfNecessary();
}

// A chart that is a page of its own starts below the bars over it and ends
// above them; in a scroll view (a table's row) the scroll view's insets keep
// it clear, and a row scrolled under a bar must not move its content.
UXEdgeInsets QVInteractiveChartViewController::_insetsClearOfBars() const {
    // viewIfLoaded lets this be asked without forcing the view to load; with no view the insets
    // are zero.
    const auto root = viewIfLoaded();
    if (!root) return {};
    for (auto above = root->superview(); above; above = above->superview())
        if (kq::as<UXScrollView>(above.get())) return {};
    const UXEdgeInsets safe = root->safeAreaInsets();
    return {safe.top, 0, safe.bottom, 0};
}

// Without a header the band has no height, so the scope control or whatever comes next starts
// right at contentTop_.
void QVInteractiveChartViewController::_omitLayoutHeader() {
    for (const auto& label : {std::static_pointer_cast<UXLabel>(selectedPointDateLabel_), selectedSeriesLabel_, selectedSeriesUnitLabel_})
        label->setHidden(true);
    bannerBottom_ = contentTop_;
}

// Places the title on one side and the unit, with the optional date label, on the other, then sets
// bannerBottom_. Labels in the value group share one area and are not set side by side.
// Right-to-left layouts swap the groups, and the height is then taken from the value group,
// because only the left group is measured for it.
void QVInteractiveChartViewController::_layoutHeader() {
    const double W = view()->bounds().size.width;
    std::vector<std::shared_ptr<UXLabel>> left, right;
    std::vector<std::shared_ptr<UXLabel>> valueGroup;
    if (_selectedDateRangeLabelEnabled()) valueGroup.push_back(selectedPointDateLabel_);
    valueGroup.push_back(selectedSeriesUnitLabel_);
    if (UXIsRightToLeft()) {
        left = valueGroup;
        right = {selectedSeriesLabel_};
    } else {
        left = {selectedSeriesLabel_};
        right = valueGroup;
    }
    for (const auto& label : left) label->setHidden(false);
    for (const auto& label : right) label->setHidden(false);
    // Too narrow to split between title and unit, as may happen before the view has its real size:
    // the band gets one row and the label frames stay as they were.
    if (W <= kHeaderRowHeight) {
        bannerBottom_ = contentTop_ + kHeaderRowHeight;
        return;
    }
    double r = kHeaderRowHeight;
    // Grows the band a row at a time until the left group fits. In a view 320 wide a title is
    // capped at 256: if it measures 24 high the band is 32; if it wraps to 48, the first round
    // fails, r becomes 64 and the second round ends.
    while (true) {
        double widest = 0, tallest = 0;
        for (const auto& label : left) {
            label->sizeToFit();
            // Measured again at the capped width: a long name wraps there, and its lines are what grow the band.
            const double capped = std::min(label->frame().width(), 0.8 * W);
            const GRSize fitted = label->sizeThatFits({capped, INFINITY});
            widest = std::max(widest, std::min(fitted.width, 0.8 * W));
            tallest = std::max(tallest, fitted.height);
            label->setFrame({kSideMargin, contentTop_, std::min(fitted.width, 0.8 * W), r});
        }
        // The unit keeps a word's gap from the title it follows.
        const double L = widest + kSideMargin + 8;
        for (const auto& label : right) {
            label->sizeToFit();
            const double w = label->frame().width();
            // The right group hugs the right margin unless that would run into the title. At W =
            // 320 with a title 100 wide, L is 120 and a unit 40 wide starts at 268; with a title
            // 256 wide it starts at 276 and keeps 32.
            const double x = std::max(L, W - kSideMargin - w);
            label->setFrame({x, contentTop_, W - kSideMargin - x, r});
        }
        // Strictly less, so text exactly 32 high still moves on to a 64 band.
        if (tallest < r) {
            bannerBottom_ = contentTop_ + r;
            return;
        }
        const double next = r + kHeaderRowHeight;
        // Bounds the loop for text that never fits. At W = 100 the rounds use 32, 64 and 96; the
        // next step, 128, reaches the width, so the band ends at 128 while the labels keep their
        // 96 frames.
        if (next >= W) {
            bannerBottom_ = contentTop_ + next;
            return;
        }
        r = next;
    }
}

void QVInteractiveChartViewController::_layoutDividerViews() {
    const GRRect F = primaryGraphViewWrapper_->frame();
    const double W = view()->bounds().size.width;
    graphTopDividerView_->setFrame({0, F.minY(), W, XJUIOnePixel()});
    graphBottomDividerView_->setFrame({0, F.maxY() - kBottomDividerInset, W, XJUIOnePixel()});
    // The bottom divider overlaps the graph wrapper, so both lines are raised to keep them from
    // being covered.
    view()->bringSubviewToFront(graphTopDividerView_);
    view()->bringSubviewToFront(graphBottomDividerView_);
}

void QVInteractiveChartViewController::_layoutDashboardEmptyLabelsIfNecessary() {
    if (!_dashboardEmptyLabelsExist()) return;
    const double W = view()->bounds().size.width;
    dashboardEmptyHeader_->sizeToFit();
    dashboardEmptyDescription_->setFrame({0, 0, std::min(W - 2 * kSideMargin, 380.0), 1e9});
    const GRSize fitted = dashboardEmptyDescription_->sizeThatFits({std::min(W - 2 * kSideMargin, 380.0), 1e9});
    dashboardEmptyDescription_->setFrame({0, 0, fitted.width, fitted.height});
    const double headerHeight = dashboardEmptyHeader_->frame().height();
    const double descriptionHeight = dashboardEmptyDescription_->frame().height();
    const double m = (graphTopDividerView_->frame().minY() + graphBottomDividerView_->frame().maxY()) / 2;
    // Half the height of the block made of header, a gap of 12 and description. With heights 32
    // and 40, b is 42: the header spans m - 42 to m - 10 and the description m + 2 to m + 42.
    const double b = (headerHeight + descriptionHeight + 12) / 2;
    const double midX = view()->bounds().size.width / 2;
    // Rounds outwards to whole coordinates, so a label may grow slightly but is not cut. A width
    // of 101 centred on 160 runs from 109.5 to 210.5 and becomes 109 to 211.
    auto centre = [](const std::shared_ptr<UXLabel>& label, double x, double y) {
        const GRSize size = label->frame().size;
        const double minX = std::floor(x - size.width / 2), minY = std::floor(y - size.height / 2);
        const double maxX = std::ceil(x + size.width / 2), maxY = std::ceil(y + size.height / 2);
        label->setFrame({minX, minY, maxX - minX, maxY - minY});
    };
    centre(dashboardEmptyHeader_, midX, m - b + headerHeight / 2);
    centre(dashboardEmptyDescription_, midX, m + b - descriptionHeight / 2);
}

// Header texts

std::string QVInteractiveChartViewController::_displayNameForDisplayType(const XJDisplayTypeRef& displayType) const {
    // With names hidden, each type yields the same empty string, so in the merged header only the
    // units can differ.
    if (options_ & QVInteractiveChartOptionHideDisplayName) return "";
    return displayType ? displayType->displayName() : "";
}

std::string QVInteractiveChartViewController::_displayUnitForDisplayType(const XJDisplayTypeRef& displayType) const {
    if (!displayType || !profile_->unitController()) return "";
    return displayType->unitNameForValueUnitPreferenceController(0, *profile_->unitController());
}

UXColorRef QVInteractiveChartViewController::_colorForDisplayType(const XJDisplayTypeRef& displayType) const {
    if (!displayType || !profile_->displayCategoryController()) return nullptr;
    auto category = profile_->displayCategoryController()->categoryWithID(displayType->categoryIdentifier());
    return category ? category->seriesColor() : nullptr;
}

// Shows one type's name, unit and colour, or, for null, those shared by all types. Values that
// cannot be determined stay unset and leave the labels as they are, which is why optionals are
// used: an empty name is still a value and clears the text.
void QVInteractiveChartViewController::_updateSelectedSeriesLabel(const XJDisplayTypeRef& displayType) {
    std::optional<std::string> name, unit;
    UXColorRef color;
    if (displayType) {
        name = _displayNameForDisplayType(displayType);
        color = _colorForDisplayType(displayType);
        unit = _displayUnitForDisplayType(displayType);
    } else {
        std::set<std::string> names, units;
        std::vector<UXColorRef> colors;
        for (const auto& type : _allDisplayTypes()) {
            names.insert(_displayNameForDisplayType(type));
            units.insert(_displayUnitForDisplayType(type));
            if (auto c = _colorForDisplayType(type)) colors.push_back(c);
        }
        // The sets drop duplicates, so size 1 means that all types agree. Two types with the same
        // name but different units leave the header unchanged, and so does an empty chart, where
        // both sets have size 0.
        if (names.size() == 1 && units.size() == 1) {
            name = *names.begin();
            unit = *units.begin();
            if (!colors.empty()) color = colors.front();
        }
    }
    if (selectedSeriesLabel_) {
        if (name) {
            selectedSeriesLabel_->setText(*name);
            // A new title can wrap differently and change the band's height, which moves the parts
            // below it.
            view()->setNeedsLayout();
        }
        if (color) selectedSeriesLabel_->setTextColor(color);
    }
    if (selectedSeriesUnitLabel_) {
        if (unit) selectedSeriesUnitLabel_->setText(*unit);
        if (color) selectedSeriesUnitLabel_->setTextColor(color);
    }
}

// Empty state

void QVInteractiveChartViewController::_createDashboardEmptyLabelsIfNecessary() {
    // The labels are made on first need and then kept; later changes just show or hide them.
    if (_dashboardEmptyLabelsExist()) return;
    dashboardEmptyHeader_ = UXLabel::initWithFrame({});
    dashboardEmptyHeader_->setTextColor(grey());
    dashboardEmptyHeader_->setBackgroundColor(UXColor::whiteColor());
    dashboardEmptyHeader_->setFont(UXFont::systemFontOfSize(27));
    dashboardEmptyHeader_->setText(appString("NO_SERIES_HEADER"));
    dashboardEmptyDescription_ = UXLabel::initWithFrame({});
    dashboardEmptyDescription_->setTextColor(grey());
    dashboardEmptyDescription_->setBackgroundColor(UXColor::whiteColor());
    dashboardEmptyDescription_->setFont(UXFont::systemFontOfSize(17));
    dashboardEmptyDescription_->setTextAlignment(UXTextAlignment::Center);
    dashboardEmptyDescription_->setNumberOfLines(0);
    dashboardEmptyDescription_->setText(appString("NO_SERIES_DESCRIPTION"));
    view()->addSubview(dashboardEmptyHeader_);
    view()->addSubview(dashboardEmptyDescription_);
    view()->setNeedsLayout();
}

void QVInteractiveChartViewController::_showHideNoGraphSeriesLabels() {
    // Nothing to show or hide before the view exists.
    if (!radioButtons_) return;
    const size_t n = _allDisplayTypes().size();
    if (n == 0) _createDashboardEmptyLabelsIfNecessary();
    if (primaryGraphViewController_) primaryGraphViewController_->view()->setHidden(n == 0);
    // The dividers belong to the empty state: they frame the message and are hidden as soon as
    // there is a type to plot.
    for (const auto& view : {graphTopDividerView_, graphBottomDividerView_}) view->setHidden(n != 0);
    if (_dashboardEmptyLabelsExist()) {
        dashboardEmptyHeader_->setHidden(n != 0);
        dashboardEmptyDescription_->setHidden(n != 0);
    }
    // With nothing plotted a scope change has no meaning, so the control stays visible but ignores
    // touches.
    radioButtons_->setUserInteractionEnabled(n != 0);
}

// Observers

void QVInteractiveChartViewController::addChartViewObserver(const std::shared_ptr<QVInteractiveChartViewObserver>& observer) {
    // Expired entries are dropped here, so the list does not keep growing with observers that went
    // away without being removed. Adding the same observer twice keeps a single entry and its
    // original place in the order.
    std::erase_if(observers_, [](const auto& wrapper) { return !wrapper->observer(); });
    if (std::any_of(observers_.begin(), observers_.end(), [&](const auto& wrapper) { return wrapper->observer() == observer; })) return;
    observers_.push_back(QVInteractiveChartWeakObserverWrapper::initWithObserver(observer));
}

void QVInteractiveChartViewController::removeChartViewObserver(const std::shared_ptr<QVInteractiveChartViewObserver>& observer) {
    // An observer that was not added, or was already removed, is not found and nothing happens.
    auto it = std::find_if(observers_.begin(), observers_.end(), [&](const auto& wrapper) { return wrapper->observer() == observer; });
    if (it != observers_.end()) observers_.erase(it);
}
