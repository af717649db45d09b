/*
 * Builds a table row that shows a route snapshot and the weather next to each other. Location
 * readings and the workout arrive through separate setters, in either order; each adds its block
 * when its data allows, and the row's constraints are then rebuilt around the blocks present. The
 * map block asks its generator for an image and fades it in when the completion runs, while the
 * weather block turns quantities into text at once. A tap on the route needs what both setters
 * deliver, so it does nothing until then.
 */
#include "fitness/workouts/QYWorkoutDetailMapAndWeatherTableViewCell.h"
#include "platform/stores/health/XJWorkoutMetadata.h"

#include <algorithm>

#include "fitness/shell/FitnessShareImages.h"
#include "fitness/shell/UXFont+QYLargeDynamicFontExtensions.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/kits/weather/WeatherImageLoader.h"
#include "platform/kits/weather/WeatherImages.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(_QYWorkoutDetailMapView)
KQ_REGISTER_CLASS(_QYWorkoutDetailWeatherView)
KQ_REGISTER_CLASS(QYWorkoutDetailMapAndWeatherTableViewCell)

using namespace qy::detail;

namespace {


std::shared_ptr<UXLabel> blockLabel(UXFontRef font, UXColorRef color) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(std::move(font));
    label->setTextColor(std::move(color));
    return label;
}

}  // namespace

// ---- map block

std::shared_ptr<_QYWorkoutDetailMapView> _QYWorkoutDetailMapView::initWithFrame(GRRect frame) {
    // The constructor is protected, so make_shared could not reach it; new works here because this
    // is a member of the class.
    auto view = std::shared_ptr<_QYWorkoutDetailMapView>(new _QYWorkoutDetailMapView());
    view->setFrame(frame);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setClipsToBounds(true);
    view->titleLabel_ = blockLabel(UXFont::preferredFontForTextStyle(UXFontTextStyleBody), UXColor::whiteColor());
    view->titleLabel_->setBackgroundColor(UXColor::blackColor());
    view->titleLabel_->setText(localizedAppString("WORKOUT_ROUTE_TITLE"));
    view->mapImageButton_ = UXButton::initWithFrame(view->bounds());
    view->mapImageButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->mapImageButton_->setCornerRadius(5);
    view->mapImageButton_->setClipsToBounds(true);
    // Until the first snapshot arrives, the button shows as a dimmed grey square that holds the
    // image's place.
    view->mapImageButton_->setBackgroundColor(UXColor::colorWithWhiteAlpha(1.0 / 3.0, 1));
    view->mapImageButton_->setAlpha(0.25);
    view->spinner_ = UXActivityIndicatorView::initWithFrame({});
    view->spinner_->setAlpha(0.5);
    view->generator_ = XJRouteMapGenerator::init();
    // The constraints tie these subviews to this view, so the hierarchy is put together before
    // they are activated.
    view->addSubview(view->titleLabel_);
    view->addSubview(view->mapImageButton_);
    view->addSubview(view->spinner_);
    view->_constrainViews();
    return view;
}

// The spinner has no constraint here; layoutSubviews centres it on the snapshot instead.
void _QYWorkoutDetailMapView::_constrainViews() {
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        titleLabel_->lastBaselineAnchor().constraintEqualToAnchor(topAnchor(), 28),
        mapImageButton_->leadingAnchor().constraintEqualToAnchor(titleLabel_->leadingAnchor()),
        mapImageButton_->topAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor(), 16),
        mapImageButton_->heightAnchor().constraintEqualToConstant(kSnapshotSide),
        mapImageButton_->widthAnchor().constraintEqualToConstant(kSnapshotSide),
    });
}

// Repeats the distances of _constrainViews as frames, so a change to the 28 or the 16 has to be
// made in both methods.
void _QYWorkoutDetailMapView::layoutSubviews() {
    UXView::layoutSubviews();
    // The toolkit's resolver leaves baselines as data: place the title and the snapshot where the constraints
    // above put them (the title's last baseline 28 below the top, the snapshot 16 under it).
    const double baseline = 28;
    const GRSize title = titleLabel_->sizeThatFits({bounds().width(), 1000});
    const double ascender = titleLabel_->font() ? titleLabel_->font()->ascender() : 0;
    // A frame is placed by its top edge, so the ascender is taken off the baseline: with an
    // ascender of 15 the title starts at 13. Without a font it starts at 28.
    titleLabel_->setFrame({0, baseline - ascender, std::min(title.width, bounds().width()), title.height});
    // The snapshot runs from 44 to 144 points, which stays inside the row height of 180.
    mapImageButton_->setFrame({0, baseline + 16, kSnapshotSide, kSnapshotSide});
    // Has to follow the button's new frame, because the centre is read from it.
    spinner_->setCenter(mapImageButton_->center());
}

// The readings are dereferenced without a check, so they must not be null; the row's
// setLocationReadings filters out null and empty ones before calling.
void _QYWorkoutDetailMapView::updateMapButtonWithLocationReadings(const XJLocationReadingsRef& readings) {
    generator_->setLocationReadings(readings);
    // Worked out now and captured by value, so the flag belongs to the readings this snapshot was
    // requested for, even if newer ones are set before the completion runs.
    const bool processing = readings->count() == 1 ? false : !readings->readingsAreSmoothed();
    // This view owns the generator, so a strong capture in a completion the generator holds would
    // keep both alive. With the weak one, a snapshot that arrives after the view is gone is
    // dropped.
    std::weak_ptr<_QYWorkoutDetailMapView> weak = std::static_pointer_cast<_QYWorkoutDetailMapView>(shared_from_this());
    generator_->snapshotWithSizeLineWidthCompletion({kSnapshotSide, kSnapshotSide}, kRouteLineWidth, [weak, processing](UXImageRef image) {
        auto view = weak.lock();
        if (!view) return;
        UXView::animateWithDurationDelayOptions(
            kSnapshotTransitionDuration, 0, UXViewAnimationOptions::TransitionCrossDissolve,
            [weak, image, processing] {
                // Locks again instead of capturing the view, so the animation block does not
                // extend its life either.
                if (auto view = weak.lock()) view->setButtonWithImageIsProcessing(image, processing);
            },
            {});
    });
}

void _QYWorkoutDetailMapView::setButtonWithImageIsProcessing(UXImageRef image, bool processing) {
    mapImageButton_->setImageForState(std::move(image), UXControlState::Normal);
    // Alpha and spinner are set in both cases, so a finished snapshot that follows an unfinished
    // one removes the dimming and stops the spinner.
    mapImageButton_->setAlpha(processing ? 0.25 : 1.0);
    if (processing)
        spinner_->startAnimating();
    else
        spinner_->stopAnimating();
}

// ---- weather block

std::shared_ptr<_QYWorkoutDetailWeatherView> _QYWorkoutDetailWeatherView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<_QYWorkoutDetailWeatherView>(new _QYWorkoutDetailWeatherView());
    view->setFrame(frame);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setBackgroundColor(UXColor::blackColor());
    view->setClipsToBounds(true);
    view->titleLabel_ = blockLabel(qy_largeFontForTextStyle(UXFontTextStyleBody), UXColor::whiteColor());
    view->titleLabel_->setBackgroundColor(UXColor::blackColor());
    view->titleLabel_->setText(localizedAppString("WORKOUT_WEATHER_TITLE"));
    view->conditionImageView_ = UXImageView::initWithImage(nullptr);
    view->conditionImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->temperatureLabel_ = blockLabel(UXFont::systemFontOfSize(30), UXColor::whiteColor());
    view->humidityLabel_ = blockLabel(qy_largeFontForTextStyle(UXFontTextStyleSubheadline), UXColor::systemGrayColor());
    view->logoButton_ = UXButton::initWithFrame({});
    view->logoButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->logoButton_->setImageForState(WeatherProviderLogoImage(), UXControlState::Normal);
    // The target is passed as a shared pointer, which exists only once construction is over, so
    // this wiring could not move into the constructor.
    view->logoButton_->addTargetActionForControlEvents(view, &_QYWorkoutDetailWeatherView::dataProviderLogoTapped,
                                                       UXControlEvents::TouchUpInside);
    // The element type is spelled out because labels, image view and button have different pointer
    // types, from which a bare braced list could not deduce a common one.
    for (const auto& subview : std::initializer_list<std::shared_ptr<UXView>>{view->titleLabel_, view->conditionImageView_,
                                                                            view->temperatureLabel_, view->humidityLabel_, view->logoButton_})
        view->addSubview(subview);
    view->_constrainViews();
    return view;
}

// The text lines hang from one another, starting at the title: baselines at 28, 66 and 90 points,
// then the logo's top at 100. Moving the title moves everything below it, and the condition image
// follows the temperature's centre.
void _QYWorkoutDetailWeatherView::_constrainViews() {
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        titleLabel_->lastBaselineAnchor().constraintEqualToAnchor(topAnchor(), 28),
        conditionImageView_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        temperatureLabel_->leadingAnchor().constraintEqualToAnchor(conditionImageView_->trailingAnchor(), 6),
        temperatureLabel_->lastBaselineAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor(), 38),
        conditionImageView_->centerYAnchor().constraintEqualToAnchor(temperatureLabel_->centerYAnchor()),
        humidityLabel_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        humidityLabel_->lastBaselineAnchor().constraintEqualToAnchor(temperatureLabel_->lastBaselineAnchor(), 24),
        logoButton_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        logoButton_->topAnchor().constraintEqualToAnchor(humidityLabel_->lastBaselineAnchor(), 10),
    });
}

void _QYWorkoutDetailWeatherView::dataProviderLogoTapped(UXControl&) {
    std::optional<KQURL> url;
    if (weatherLocation_)
        url = WeatherAppURLForLocationDestinationShowHourlyWeatherOnly(weatherLocation_->coordinate().latitude,
                                                                       weatherLocation_->coordinate().longitude, 0, false);
    // Tests the URL and not the location, so an empty result for a known location falls back to
    // the attribution page as well.
    if (!url) url = WeatherAttributionURLForTrafficParameter("widget");
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
}

void _QYWorkoutDetailWeatherView::routeSetWorkoutFormattingManager(const XJWorkout& workout,
                                                                  const QYWorkoutFormattingManager& formattingManager) {
    setTemperatureHumidityWeatherConditionFormattingManager(formattingManager.weatherTemperatureForWorkout(workout),
                                                            formattingManager.weatherHumidityForWorkout(workout),
                                                            formattingManager.weatherConditionForWorkout(workout), formattingManager);
    // Assigned on each call, so a logo tap uses the place of the workout set last and not that of
    // an earlier one.
    weatherLocation_ = formattingManager.locationForWorkout(workout);
}

void _QYWorkoutDetailWeatherView::setTemperatureHumidityWeatherConditionFormattingManager(const XJQuantityRef& temperature,
                                                                                         const XJQuantityRef& humidity,
                                                                                         int64_t weatherCondition,
                                                                                         const QYWorkoutFormattingManager& formattingManager) {
    // A quantity in an incompatible unit is treated like a missing one: the check comes before the
    // conversion, and both cases end in the dashes.
    const std::string degrees =
        temperature && temperature->isCompatibleWithUnit(*_XJWeatherTemperatureUnit())
            ? KVUIFormattingManager::stringWithNumberDecimalPrecision(temperature->doubleValueForUnit(*_XJWeatherTemperatureUnit()), 1)
            : "--";
    temperatureLabel_->setText(formatAppString("WEATHER_TEMP", degrees));
    // The formatter is given a fraction, so a humidity of 65 percent is passed on as 0.65. The
    // other branch clears the label, because the view is kept from one workout to the next and
    // would still show the old value.
    if (humidity && humidity->isCompatibleWithUnit(*XJUnit::percentUnit()))
        humidityLabel_->setText(formatAppString("WEATHER_HUMIDITY", formattingManager.trevanelFormattingManager()->percentStringWithNumber(
                                                                        humidity->doubleValueForUnit(*XJUnit::percentUnit()) / 100)));
    else
        humidityLabel_->setText(std::nullopt);
    // Set in both cases, so the image of an earlier workout does not stay when the new one has no
    // condition.
    conditionImageView_->setImage(weatherCondition == kWeatherNoConditionIndex
                                      ? nullptr
                                      : WeatherImageLoader::conditionImageWithConditionIndex(weatherCondition));
}

// ---- the row

double QYWorkoutDetailMapAndWeatherTableViewCell::preferredHeightForWorkout(const XJWorkout*) { return kRowHeight; }

std::shared_ptr<QYWorkoutDetailMapAndWeatherTableViewCell> QYWorkoutDetailMapAndWeatherTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYWorkoutDetailMapAndWeatherTableViewCell>(new QYWorkoutDetailMapAndWeatherTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    prepareWorkoutDetailRow(*cell);
    // The separator gets its constraints in _constrainViews, which first runs when one of the
    // setters adds or updates a block.
    cell->separatorView_ = workoutDetailSeparatorView();
    cell->contentView()->addSubview(cell->separatorView_);
    return cell;
}

// Creates the map block once and then keeps it. The early return also prevents a second block and
// a second tap target when new readings come in.
void QYWorkoutDetailMapAndWeatherTableViewCell::_createMapViewIfNeeded() {
    if (mapView_) return;
    mapView_ = _QYWorkoutDetailMapView::initWithFrame({});
    mapView_->mapImageButton()->addTargetActionForControlEvents(
        std::static_pointer_cast<QYWorkoutDetailMapAndWeatherTableViewCell>(shared_from_this()),
        &QYWorkoutDetailMapAndWeatherTableViewCell::routeViewTapped, UXControlEvents::TouchUpInside);
    contentView()->addSubview(mapView_);
    // Blocks start at the very top of the row, where the separator lies, so a block added later
    // could cover the line if it stayed in front.
    contentView()->bringSubviewToFront(separatorView_);
    _constrainViews();
}

void QYWorkoutDetailMapAndWeatherTableViewCell::setLocationReadings(const XJLocationReadingsRef& readings) {
    // Returns before anything is touched, so a route shown earlier stays along with its readings.
    if (!readings || readings->count() == 0) return;
    // Must come before the update below, which uses the map block. Later calls reuse the block and
    // only request another snapshot.
    _createMapViewIfNeeded();
    locationReadings_ = readings;
    mapView_->updateMapButtonWithLocationReadings(readings);
}

void QYWorkoutDetailMapAndWeatherTableViewCell::setWeatherForWorkoutFormattingManager(
    XJWorkoutRef workout, std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    workout_ = std::move(workout);
    formattingManager_ = std::move(formattingManager);
    // The temperature alone decides: a workout with humidity but no temperature gets no weather
    // block. A null workout or formatting manager also takes an existing block away.
    if (workout_ && formattingManager_ && formattingManager_->weatherTemperatureForWorkout(*workout_)) {
        if (!weatherView_) {
            weatherView_ = _QYWorkoutDetailWeatherView::initWithFrame({});
            contentView()->addSubview(weatherView_);
        }
    } else if (weatherView_) {
        // The recorded constraints still refer to the removed block at this point; the
        // _constrainViews call below deactivates and forgets them.
        weatherView_->removeFromSuperview();
        weatherView_.reset();
    }
    // Both pointers can be dereferenced here: had either been null, the branch above would have
    // dropped the weather block.
    if (weatherView_) weatherView_->routeSetWorkoutFormattingManager(*workout_, *formattingManager_);
    _constrainViews();
    contentView()->bringSubviewToFront(separatorView_);
}

// Rebuilds the row's whole layout from the blocks that exist now, so it can be called after any
// change and any number of times.
void QYWorkoutDetailMapAndWeatherTableViewCell::_constrainViews() {
    // The old set has to go first. A lone weather block sits at 15 points; once a map joins it on
    // a wide screen it moves to 168, and both leading constraints together would conflict.
    UXLayoutConstraint::deactivateConstraints(currentConstraints_);
    // Undoes the hiding that an earlier pass without blocks may have done in the last branch
    // below.
    separatorView_->setHidden(false);
    currentConstraints_.clear();
    const double margin = WorkoutDetailLeadingMargin();
    if (mapView_) {
        // The map's width is the distance to the second column, 153 points on a wide screen and
        // 137 on a narrow one, so it ends exactly where the weather begins.
        _constrainMapViewWithLeadingOffsetWidth(margin, WorkoutDetailSecondColumnOffset() - margin);
        if (weatherView_) _constrainWeatherViewWithLeadingOffset(WorkoutDetailSecondColumnOffset());
    } else if (weatherView_) {
        _constrainWeatherViewWithLeadingOffset(margin);
    } else {
        separatorView_->setHidden(true);
    }
    auto& content = *contentView();
    auto rest = WorkoutDetailSeparatorConstraints(*separatorView_, content, true, 0);
    auto height = content.heightAnchor().constraintEqualToConstant(kRowHeight);
    // Just below the required priority of 1000, so a height imposed on the row by the table can
    // win without a conflict.
    height->setPriority(999);
    rest.push_back(height);
    activateAndRecord(rest);
}

void QYWorkoutDetailMapAndWeatherTableViewCell::_constrainMapViewWithLeadingOffsetWidth(double offset, double width) {
    auto& content = *contentView();
    std::vector<UXLayoutConstraintRef> constraints = {
        mapView_->topAnchor().constraintEqualToAnchor(content.topAnchor()),
        mapView_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), offset),
        mapView_->heightAnchor().constraintEqualToAnchor(content.heightAnchor()),
        mapView_->widthAnchor().constraintEqualToConstant(width),
    };
    activateAndRecord(constraints);
}

// Pinned to the trailing edge instead of given a width, so the block takes what is left: in a row
// 375 points wide, 207 beside the map and 360 alone.
void QYWorkoutDetailMapAndWeatherTableViewCell::_constrainWeatherViewWithLeadingOffset(double offset) {
    auto& content = *contentView();
    std::vector<UXLayoutConstraintRef> constraints = {
        weatherView_->topAnchor().constraintEqualToAnchor(content.topAnchor()),
        weatherView_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), offset),
        weatherView_->heightAnchor().constraintEqualToAnchor(content.heightAnchor()),
        weatherView_->trailingAnchor().constraintEqualToAnchor(content.trailingAnchor()),
    };
    activateAndRecord(constraints);
}

// Each constraint that depends on the present blocks has to pass through here. One activated
// elsewhere would be missing from the record and survive the next rebuild. It appends, because one
// layout pass calls it up to three times.
void QYWorkoutDetailMapAndWeatherTableViewCell::activateAndRecord(const std::vector<UXLayoutConstraintRef>& constraints) {
    UXLayoutConstraint::activateConstraints(constraints);
    currentConstraints_.insert(currentConstraints_.end(), constraints.begin(), constraints.end());
}

void QYWorkoutDetailMapAndWeatherTableViewCell::routeViewTapped(UXControl&) {
    // The map block appears as soon as readings arrive, so a tap can come before the other setter
    // has supplied the workout and formatting manager.
    if (!locationReadings_ || !formattingManager_ || !workout_) return;
    auto description = formattingManager_->formattedDescriptionForWorkoutContext(*workout_, QYDayViewDisplayContext);
    // The share text prefers the workout attached to the readings and falls back to the row's own;
    // the title above uses the row's workout in both cases.
    auto readingsWorkout = locationReadings_->workout() ? locationReadings_->workout() : workout_;
    auto page = XJWorkoutRouteViewController::initWithLocationReadingsTitleSharingEnabledShareTextExcludedActivityTypes(
        locationReadings_, description ? description->string() : std::string(), true,
        formattingManager_->shareTextForWorkout(*readingsWorkout), ShareSheetExcludedActivityTypes());
    // The delegate is held weakly; if it is gone, the finished page is simply discarded.
    if (auto delegate = navigationDelegate_.lock()) delegate->pushViewController(page);
}
