/*
 * Runs the compass page: a dial, a degree and direction readout, and lines for place, coordinates
 * and elevation. updateDisplay takes the platform's heading, or one computed from the motion data,
 * and passes it to setCompassToAngleForce, which smooths it, handles haptics and the idle timer,
 * and refreshes dial and labels. Fixes take another path: setUserLocation decides whether the
 * place must be looked up again and rewrites the coordinates. viewDidLoad builds the views the
 * rest relies on, and viewWillAppear and viewDidDisappear start and stop the heading, location
 * updates and observers.
 */
#include "compass/CompassPageViewController.h"

#include <algorithm>
#include <cmath>

#include "compass/CompassController.h"
#include "compass/CompassExtras.h"
#include "compass/CompassHeading.h"
#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocale.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutFitting.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr const char* kMagneticNorthKey = "kMagneticNorth";
constexpr const char* kHeadingFilterKey = "kCompassHeadingFilterKey";
constexpr const char* kDisplayAltitudeKey = "DisplayAltitude";
constexpr const char* kConsoleEnabledKey = "ConsoleEnabled";
constexpr const char* kCalibrationGestureKey = "CalibrationGestureEnabled";
// Key for the dashes in the cache of degree texts. The other keys are whole degrees from 0 to 359,
// so it can't meet one of them.
constexpr int kUncalibratedKey = -1;

// Registered values are process-wide and cheap to set again; doing it on every read keeps them after a test reset.
std::shared_ptr<KQUserDefaults> defaults()
{
    auto standard = KQUserDefaults::standardUserDefaults();
    standard->registerDefaults(KQDictionary{{KQValue(kHeadingFilterKey), KQValue(0.85)}});
    return standard;
}

std::shared_ptr<UXLabel> readoutLabel(bool hidden)
{
    auto label = UXLabel::initWithFrame({});
    label->setTextColor(UXColor::whiteColor());
    label->setBackgroundColor(UXColor::blackColor());
    label->setFont(CompassDegreesFont());
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setHidden(hidden);
    return label;
}

void styleLine(UXLabel& label)
{
    label.setTextAlignment(UXTextAlignment::Center);
    label.setTextColor(UXColor::whiteColor());
    label.setFont(CompassLabelFont());
}

}  // namespace

// The result is the share of the old angle kept at each step of the dial: 0 follows the heading at
// once, 0.85 moves 15 percent of the way. A stored 1.5 becomes 0.99 and a stored -1 becomes 0.
double CompassHeadingFilterFromDefaults()
{
    float filter = static_cast<float>(defaults()->doubleForKey(kHeadingFilterKey));
    // 1 would freeze the dial and a value outside 0…1 would run away.
    if (std::isnan(filter)) return 0.85f;
    return std::clamp(filter, 0.0f, 0.99f);
}

// Read while the view loads, to decide whether altitudeLabel_ is made. Later code goes by that
// label being null, so a change of the setting shows once the view is built anew.
bool CompassPageViewController::displaysElevation()
{
    return KQDeviceAnswers::boolAnswer(KQDeviceAnswerSupportsElevation) ||
           KQUserDefaults::standardUserDefaults()->boolForKey(kDisplayAltitudeKey);
}

// Prepares what the page needs before it has a view. The motion manager gets its interval of a
// sixtieth of a second here but starts running in viewWillAppear.
std::shared_ptr<CompassPageViewController> CompassPageViewController::init()
{
    auto made = std::shared_ptr<CompassPageViewController>(new CompassPageViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    made->headingFilter_ = CompassHeadingFilterFromDefaults();
    made->usesTrueNorth_ = defaults()->boolForKey(kMagneticNorthKey);
    made->manager_ = KQMotionManager::init();
    made->manager_->setDeviceMotionUpdateInterval(1.0 / 60);
    made->currentCompassAngle_ = 0;
    made->heavyImpact_ = UXImpactFeedbackGenerator::initWithStyle(UXImpactFeedbackStyle::Heavy);
    made->lightImpact_ = UXImpactFeedbackGenerator::initWithStyle(UXImpactFeedbackStyle::Light);
    return made;
}

CompassPageViewController::~CompassPageViewController()
{
    if (compassIdleTimer_) compassIdleTimer_->invalidate();
    manager_->stopDeviceMotionUpdates();
    stopObserving();
}

// Builds the view tree in code. The frames are starting values; labels, containers and dial switch
// off the translation of frames into constraints, so addConstraints decides their place.
void CompassPageViewController::viewDidLoad()
{
    auto& root = view();
    root->setBackgroundColor(UXColor::blackColor());
    double w = UXScreen::mainScreen()->bounds().width();
    compassContainer_ = UXView::initWithFrame({0, 0, w, w});
    compassContainer_->setBackgroundColor(UXColor::blackColor());
    compassContainer_->setOpaque(true);
    compassContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Priority 1000 in both directions keeps the layout from squeezing the dial to make room for
    // the readout.
    compassContainer_->setContentCompressionResistancePriorityForAxis(1000, 0);
    compassContainer_->setContentCompressionResistancePriorityForAxis(1000, 1);
    compassView_ = CompassView::initWithFrame({0, 0, w, w});
    compassView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    compassContainer_->addSubview(compassView_);

    labelContainer_ = UXView::initWithFrame({0, w, w, std::max(0.0, root->bounds().height() - w)});
    labelContainer_->setBackgroundColor(UXColor::blackColor());
    labelContainer_->setOpaque(true);
    labelContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The readout starts hidden and is revealed by _updatePlaceLabelLayout, so no empty labels
    // show before there is something to read.
    degreesLabel_ = readoutLabel(true);
    degreesLabel_->setFrame({0, 0, 160, 84});
    degreesSymbolLabel_ = readoutLabel(true);
    degreesSymbolLabel_->setFrame({160, 0, 44, 84});
    directionLabel_ = readoutLabel(true);
    directionLabel_->setBackgroundColor(nullptr);
    directionLabel_->setFrame({219, 0, 120, 84});

    auto font = CompassLabelFont();
    coordinatesLabel_ = CompassCopyableLabel::initWithFrame({});
    styleLine(*coordinatesLabel_);
    coordinatesLabel_->setHidden(true);
    // The page owns the labels and recognizers, and these own their actions. A strong pointer to
    // the page in an action would close a circle and keep the page alive for ever.
    std::weak_ptr<CompassPageViewController> weak = kq::weakSelf(this);
    mapsRecognizer_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (recognizer.state() != UXGestureRecognizerState::Ended) return;
        if (auto self = weak.lock()) self->_openMaps();
    });
    coordinatesLabel_->addGestureRecognizer(mapsRecognizer_);
    placeLabel_ = UXLabel::initWithFrame({});
    styleLine(*placeLabel_);
    placeLabel_->setHidden(true);
    std::vector<std::shared_ptr<UXView>> lines = {placeLabel_, coordinatesLabel_};
    // Without elevation the label stays null and the stack has two lines, so each later use of
    // altitudeLabel_ needs a null test.
    if (displaysElevation()) {
        altitudeLabel_ = UXLabel::initWithFrame({});
        styleLine(*altitudeLabel_);
        lines.push_back(altitudeLabel_);
    }
    labelStackView_ = UXStackView::initWithArrangedSubviews(lines);
    labelStackView_->setAxis(UXLayoutConstraintAxis::Vertical);
    labelStackView_->setBaselineRelativeArrangement(true);
    labelStackView_->setDistribution(UXStackViewDistribution::Fill);
    labelStackView_->setAlignment(UXStackViewAlignment::Fill);
    labelStackView_->setSpacing(_compass_scaledValueForValue(*font, 20));
    labelStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    labelStackView_->setFrame({0, 117, w, 120});
    for (const auto& label : {degreesLabel_, degreesSymbolLabel_, directionLabel_}) labelContainer_->addSubview(label);
    labelContainer_->addSubview(labelStackView_);

    // Three invisible spacers for the gaps above the dial, between dial and readout, and below the
    // readout. As guides they take part in the layout without being views.
    compassToTopLayoutGuide_ = UXLayoutGuide::init();
    labelsToCompassLayoutGuide_ = UXLayoutGuide::init();
    bottomToLabelsLayoutGuide_ = UXLayoutGuide::init();
    for (const auto& guide : {compassToTopLayoutGuide_, labelsToCompassLayoutGuide_, bottomToLabelsLayoutGuide_})
        root->addLayoutGuide(guide);
    root->addSubview(compassContainer_);
    root->addSubview(labelContainer_);

    if (KQDeviceAnswers::isInternalInstall() && defaults()->boolForKey(kCalibrationGestureKey)) {
        calibrationRecognizer_ = UXLongPressGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
            // A long press reports Began once, when it has been held long enough. Moving or
            // lifting the finger afterwards does not ask for calibration again.
            if (recognizer.state() != UXGestureRecognizerState::Began) return;
            if (auto self = weak.lock()) self->_forceCalibration();
        });
        compassView_->addGestureRecognizer(calibrationRecognizer_);
    }
    if (defaults()->boolForKey(kConsoleEnabledKey)) {
        consoleLabel_ = UXLabel::initWithFrame({0, 20, w, 20});
        consoleLabel_->setTextColor(UXColor::systemOrangeColor());
        consoleLabel_->setFont(UXFont::systemFontOfSize(10));
        consoleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(consoleLabel_);
    }
    if (UXApplication::shouldMakeUIForDefaultPNG()) {
        for (const std::shared_ptr<UXLabel>& label : {degreesLabel_, degreesSymbolLabel_, directionLabel_,
                                                      std::static_pointer_cast<UXLabel>(coordinatesLabel_), placeLabel_})
            label->setHidden(true);
        if (altitudeLabel_) altitudeLabel_->setHidden(true);
    }
    // Comes last because constraints between views need them in one tree, and because it checks
    // whether the console label was made.
    addConstraints();
}

void CompassPageViewController::addConstraints()
{
    auto& root = view();
    auto& safe = root->safeAreaLayoutGuide();
    auto& top = compassToTopLayoutGuide_;
    auto& middle = labelsToCompassLayoutGuide_;
    auto& bottom = bottomToLabelsLayoutGuide_;
    auto equalHeights = top->heightAnchor().constraintEqualToAnchor(bottom->heightAnchor());
    // Below the required 1000, so this equality gives way on a short screen, where the gap under
    // the readout must still be at least 40.
    equalHeights->setPriority(750);
    // Downwards the chain runs safe area, top guide, dial, middle guide, readout, bottom guide,
    // safe area. Across, the degree sign is pinned to the centre, the number ends at its left edge
    // and the direction starts 15 after it. Going from 9 to 10 thus widens the number to the left
    // while sign and direction stay put.
    constraints_ = {
        equalHeights,
        compassContainer_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        compassContainer_->widthAnchor().constraintEqualToAnchor(root->widthAnchor()),
        compassView_->widthAnchor().constraintEqualToAnchor(compassContainer_->widthAnchor()),
        compassView_->topAnchor().constraintEqualToAnchor(compassContainer_->topAnchor()),
        compassView_->bottomAnchor().constraintEqualToAnchor(compassContainer_->bottomAnchor()),
        compassView_->heightAnchor().constraintEqualToAnchor(compassView_->widthAnchor()),
        labelContainer_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        labelContainer_->widthAnchor().constraintEqualToAnchor(root->widthAnchor()),
        top->topAnchor().constraintEqualToAnchor(safe->topAnchor()),
        top->bottomAnchor().constraintEqualToAnchor(compassContainer_->topAnchor()),
        middle->topAnchor().constraintEqualToAnchor(compassContainer_->bottomAnchor()),
        middle->bottomAnchor().constraintEqualToAnchor(labelContainer_->topAnchor()),
        bottom->topAnchor().constraintEqualToAnchor(labelContainer_->bottomAnchor()),
        bottom->bottomAnchor().constraintEqualToAnchor(safe->bottomAnchor()),
        top->heightAnchor().constraintEqualToAnchor(middle->heightAnchor()),
        bottom->heightAnchor().constraintGreaterThanOrEqualToConstant(40),
        degreesLabel_->leadingAnchor().constraintGreaterThanOrEqualToAnchor(labelContainer_->leadingAnchor()),
        degreesSymbolLabel_->leadingAnchor().constraintEqualToAnchor(degreesLabel_->trailingAnchor()),
        directionLabel_->leadingAnchor().constraintEqualToAnchor(degreesSymbolLabel_->trailingAnchor(), 15),
        root->trailingAnchor().constraintGreaterThanOrEqualToAnchor(directionLabel_->trailingAnchor()),
        degreesSymbolLabel_->centerXAnchor().constraintEqualToAnchor(labelContainer_->centerXAnchor()),
        degreesLabel_->topAnchor().constraintEqualToAnchor(labelContainer_->topAnchor()),
        degreesSymbolLabel_->firstBaselineAnchor().constraintEqualToAnchor(degreesLabel_->firstBaselineAnchor()),
        directionLabel_->firstBaselineAnchor().constraintEqualToAnchor(degreesLabel_->firstBaselineAnchor()),
        labelStackView_->widthAnchor().constraintEqualToAnchor(labelContainer_->widthAnchor()),
        labelStackView_->topAnchor().constraintEqualToAnchor(degreesLabel_->lastBaselineAnchor(), 33),
        labelContainer_->bottomAnchor().constraintEqualToAnchor(labelStackView_->bottomAnchor()),
    };
    if (consoleLabel_) constraints_.push_back(consoleLabel_->topAnchor().constraintEqualToAnchor(safe->topAnchor()));
    UXLayoutConstraint::activateConstraints(constraints_);
    // Kept in a member because viewWillLayoutSubviews sets its constant at each layout; the 0 is
    // only a start.
    compassSpacing_ = top->heightAnchor().constraintEqualToConstant(0);
    compassSpacing_->setActive(true);
    activateConstraintSetForFontSize(UXFont::pointSizeForTextStyle(UXFontTextStyleBody));
}

void CompassPageViewController::viewWillLayoutSubviews()
{
    // The guides above the dial and between it and the readout are equal, the one below is as tall
    // where it can be and never under 40: the three share what the dial (as tall as the screen is
    // wide) and the readout leave of the safe area. The layout resolves values as they flow, not such
    // a shared sum, so the room above the dial is worked out here and the rest flows from it.
    if (!compassSpacing_) return;
    const GRRect bounds = view()->bounds();
    const UXEdgeInsets safe = view()->safeAreaInsets();
    // The width is set before measuring, since the height the labels need depends on the width
    // they may fill.
    labelContainer_->setBounds({0, 0, bounds.width(), labelContainer_->bounds().height()});
    const double labels = UXCompressedFittingHeight(*labelContainer_).value_or(labelContainer_->bounds().height());
    // On a 375 by 667 screen with a top inset of 20 and labels 200 high, free is 72. A third would
    // be 24, so below becomes 40 and the dial gets 16 above it. With 180 free, the three gaps are
    // 60 each.
    const double free = bounds.height() - safe.top - safe.bottom - bounds.width() - labels;
    const double below = std::max(40.0, free / 3);
    compassSpacing_->setConstant((free - below) / 2);
}

// Switches only the altitude line: it vanishes when the text is larger than 21 and the screen is
// wide for its height. 375 by 667 gives 0.56 and hides it, 390 by 844 gives 0.46 and keeps it.
// Alpha is used because the hidden flag belongs to _updateCoordinateLabel, and the two would
// overwrite each other.
void CompassPageViewController::activateConstraintSetForFontSize(double size)
{
    if (!altitudeLabel_) return;
    GRRect bounds = view()->bounds();
    double aspect = bounds.height() > 0 ? bounds.width() / bounds.height() : 0;
    altitudeLabel_->setAlpha(size > 21 && aspect >= 0.47 ? 0 : 1);
}

// Brings everything that depends on the text size up to date: the dial's number images, the line
// spacing and the fonts of the lines. The big readout keeps its fixed size and is left alone.
void CompassPageViewController::preferredFontSizeDidChange()
{
    compassView_->backgroundView()->regenerateNumberImages();
    auto font = CompassLabelFont();
    labelStackView_->setSpacing(_compass_scaledValueForValue(*font, 20));
    for (const auto& label : {placeLabel_, std::static_pointer_cast<UXLabel>(coordinatesLabel_), altitudeLabel_})
        if (label) label->setFont(font);
    _updatePlaceLabelLayout();
    activateConstraintSetForFontSize(font->pointSize());
    compassView_->setNeedsLayout();
}

void CompassPageViewController::localeDidChange()
{
    // The cached degree texts hold the old locale's digits, so they must go before the labels are
    // refreshed. The refresh is forced because the whole degree hasn't changed and would otherwise
    // end it early.
    formattedDegreeText_.clear();
    _updateCoordinateLabel();
    _updateHeadingLabels(true);
    compassView_->backgroundView()->regenerateNumberImages();
}

void CompassPageViewController::userDefaultsChanged()
{
    usesTrueNorth_ = defaults()->boolForKey(kMagneticNorthKey);
    // The reference frame is chosen when motion updates start, so a changed north setting takes
    // effect only through a new start.
    startMotionManager();
    headingFilter_ = CompassHeadingFilterFromDefaults();
}

// True north needs a location, so with access restricted or denied the magnetic frame is used even
// when true north is wanted. An undecided permission still counts as allowed.
void CompassPageViewController::startMotionManager()
{
    auto status = KQLocationManager::authorizationStatus();
    bool allowed = status != KQAuthorizationStatus::Restricted && status != KQAuthorizationStatus::Denied;
    manager_->startDeviceMotionUpdatesUsingReferenceFrame(usesTrueNorth_ && allowed
                                                              ? KQAttitudeReferenceFrame::XTrueNorthZVertical
                                                              : KQAttitudeReferenceFrame::XMagneticNorthZVertical);
}

void CompassPageViewController::viewWillAppear(bool)
{
    startMotionManager();
    if (sharedLocationManager_) sharedLocationManager_->startUpdatingHeading();
    // Clears leftovers first, so appearing twice without a disappearance in between doesn't leave
    // two observers for one notification.
    stopObserving();
    // Needs the page to be owned by a shared pointer already, which init sees to.
    auto self = std::static_pointer_cast<CompassPageViewController>(shared_from_this());
    auto& centre = KQNotificationCenter::defaultCenter();
    // Registers one handler for one notification on the main queue, since the handlers touch
    // views, and keeps the token for stopObserving.
    auto observe = [&](const char* name, void (CompassPageViewController::*handler)()) {
        observers_.push_back(centre.addObserver<CompassPageViewController>(
            self, name, nullptr, KQQueue::main(),
            [handler](CompassPageViewController& page, const KQNotification&) { (page.*handler)(); }));
    };
    observe(KQUserDefaultsDidChangeNotification, &CompassPageViewController::userDefaultsChanged);
    observe(KQCurrentLocaleDidChangeNotification, &CompassPageViewController::localeDidChange);
    observe(UXContentSizeCategoryDidChangeNotification, &CompassPageViewController::preferredFontSizeDidChange);
    // Undecided permission leads to the question and no updates yet. With permission, updates
    // start and the place of the last known fix is looked up again, as it may be stale after time
    // away.
    switch (KQLocationManager::authorizationStatus()) {
    case KQAuthorizationStatus::NotDetermined:
        if (sharedLocationManager_) sharedLocationManager_->requestWhenInUseAuthorization();
        break;
    case KQAuthorizationStatus::AuthorizedAlways:
    case KQAuthorizationStatus::AuthorizedWhenInUse:
        if (sharedLocationManager_) sharedLocationManager_->startUpdatingLocation();
        _updatePlaceLabels();
        break;
    // Without permission the old fix is dropped, so place and coordinates from before don't stay
    // on screen.
    default: setUserLocation(nullptr); break;
    }
}

void CompassPageViewController::viewDidAppear(bool)
{
    // viewWillDisappear lets go of the generators, so a returning page makes them again; on the
    // first appearance those from init are still there. Haptics are switched on only now, so the
    // dial doesn't tap while the page is still coming in.
    if (!heavyImpact_) heavyImpact_ = UXImpactFeedbackGenerator::initWithStyle(UXImpactFeedbackStyle::Heavy);
    if (!lightImpact_) lightImpact_ = UXImpactFeedbackGenerator::initWithStyle(UXImpactFeedbackStyle::Light);
    enableHaptics_ = true;
}

void CompassPageViewController::viewWillDisappear(bool)
{
    enableHaptics_ = false;
    heavyImpact_ = nullptr;
    lightImpact_ = nullptr;
}

void CompassPageViewController::viewDidDisappear(bool)
{
    stopObserving();
    // Gives the screen its normal sleep back. The dial may have switched it off, and the setting
    // belongs to the whole application, so it would outlast the page.
    _enableIdleTimer();
    if (sharedLocationManager_) {
        sharedLocationManager_->stopUpdatingHeading();
        sharedLocationManager_->stopUpdatingLocation();
    }
}

// Emptying the list makes a second call do nothing, which viewWillAppear, viewDidDisappear and the
// destructor count on.
void CompassPageViewController::stopObserving()
{
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    observers_.clear();
}

// Lets the screen go to sleep again and drops the waiting timer. It runs when that timer fires and
// when the page has gone; clearing the pointer lets setCompassToAngleForce start a new one.
void CompassPageViewController::_enableIdleTimer()
{
    if (compassIdleTimer_) compassIdleTimer_->invalidate();
    compassIdleTimer_ = nullptr;
    UXApplication::sharedApplication()->setIdleTimerDisabled(false);
}

void CompassPageViewController::setCrosshairLevelForData(KQVector3 gravity)
{
    // Only x changes sign: gravity of (0.1, -0.2) gives an offset of (-0.1, -0.2).
    compassView_->setCrosshairOffset({-gravity.x, gravity.y});
}

// MARK: - Frames

void CompassPageViewController::updateDisplay()
{
    // One pass of the page: read the motion, settle the calibration state, turn the dial, move the
    // crosshair, then draw. Before the view is loaded there are no labels or dial to work on.
    if (!isViewLoaded()) return;
    auto motion = manager_->deviceMotion();
    std::shared_ptr<KQHeading> heading;
    if (sharedLocationManager_ && KQLocationManager::headingAvailable()) heading = sharedLocationManager_->heading();
    // Set when calibration is gained or lost. The readout must then swap between number and dashes
    // even if the angle stands still, which the checks for small changes would otherwise prevent.
    bool force = false;
    if (motion) {
        bool calibrated = motion->magneticField().accuracy != KQMagneticFieldCalibrationAccuracy::Uncalibrated;
        if (calibrated != hasCalibration_) {
            hasCalibration_ = calibrated;
            _updatePlaceLabelLayout();
            force = true;
        }
    }
    // The platform's heading comes first, and the computed one is used only without it. The
    // computed heading rests on the magnetic field, so the north setting plays no part there.
    if (heading) {
        double angle = usesTrueNorth_ ? heading->trueHeading() : heading->magneticHeading();
        setCompassToAngleForce(std::isnan(angle) ? 0 : angle, force);
    } else if (motion) {
        auto computed = CompassHeadingFromFieldAndGravity(motion->magneticField().field, motion->gravity());
        // A degenerate reading keeps the dial where it is.
        if (computed.succeeded && !std::isnan(computed.heading)) setCompassToAngleForce(computed.heading, force);
    }
    if (motion) setCrosshairLevelForData(motion->gravity());
    // Called after heading and crosshair are both set, so the two show up in the same pass.
    compassView_->updateDisplayIfNeeded();
}

void CompassPageViewController::setCompassToAngleForce(double angle, bool force)
{
    // An infinite angle would keep the loops below running without end.
    if (!std::isfinite(angle)) return;
    // Shifted by whole turns until it lies within 180 degrees of the present angle, so the dial
    // takes the short way. From 350 to a heading of 10 the target is 370, a move of 20 and not of
    // 340.
    double target = angle;
    while (target - currentCompassAngle_ > 180) target -= 360;
    while (target - currentCompassAngle_ < -180) target += 360;
    double difference = std::fabs(target - currentCompassAngle_);
    // Under 2 degrees the phone counts as still. The timer is started only if none is waiting, so
    // its 60 seconds run from the start of the rest and not from the latest reading.
    if (difference < 2) {
        if (!compassIdleTimer_) {
            std::weak_ptr<CompassPageViewController> weak =
                std::static_pointer_cast<CompassPageViewController>(shared_from_this());
            compassIdleTimer_ = KQTimer::scheduledTimer(60, false, [weak](const KQTimerRef&) {
                if (auto self = weak.lock()) self->_enableIdleTimer();
            });
        }
    } else {
        // Real movement cancels the countdown and keeps the screen awake.
        if (compassIdleTimer_) compassIdleTimer_->invalidate();
        compassIdleTimer_ = nullptr;
        UXApplication::sharedApplication()->setIdleTimerDisabled(true);
    }
    // Stands after the idle handling on purpose: a resting phone must still start the timer,
    // though dial and labels need no work.
    if (difference < 0.1 && !force) return;
    previousCompassAngle_ = currentCompassAngle_;
    // With 0.85, going from 350 to 370 gives 297.5 + 55.5 = 353. From 1 to -20 it gives -2.15, and
    // the added 360 makes that 357.85, since fmod alone would keep the minus sign.
    currentCompassAngle_ = std::fmod(currentCompassAngle_ * headingFilter_ + target * (1 - headingFilter_) + 360, 360);
    if (enableHaptics_) {
        double lo = std::min(previousCompassAngle_, currentCompassAngle_);
        double hi = std::max(previousCompassAngle_, currentCompassAngle_);
        // A step of more than 30 degrees must pass a mark, so the search is skipped. Otherwise the
        // marks from 30 to 330 are tried: 88 to 91 passes 90.
        bool crossedMark = hi - lo > 30;
        for (int mark = 30; mark <= 330 && !crossedMark; mark += 30) crossedMark = lo < mark && mark < hi;
        // One step can't really turn the dial more than 180 degrees, so such a gap means the angle
        // wrapped through north: 359 to 2 gives 357. North gets the heavy tap, the other marks the
        // light one.
        if (hi - lo > 180) {
            if (heavyImpact_) heavyImpact_->impactOccurred();
        } else if (crossedMark && lightImpact_) {
            lightImpact_->impactOccurred();
        }
    }
    compassView_->setCompassHeading(currentCompassAngle_);
    _updateHeadingLabels(force);
}

void CompassPageViewController::_updateHeadingLabels(bool force)
{
    _updateDegreesLabel(force);
    _updateDirectionLabel();
}

void CompassPageViewController::_updateDegreesLabel(bool force)
{
    // Rounding down keeps 359.9 at 359, so the readout doesn't reach 360.
    double floored = std::floor(currentCompassAngle_);
    // The cache key is a whole degree: only a finite angle in range makes one.
    if (!std::isfinite(floored) || floored < 0 || floored >= 360) return;
    auto heading = static_cast<int64_t>(floored);
    // Many steps stay within one whole degree; setting the same text again is spared unless the
    // caller forces it.
    if (!force && heading == currentDisplayHeading_) return;
    if (hasCalibration_) {
        currentDisplayHeading_ = heading;
        // An empty entry means not formatted yet. Each degree is formatted once, until
        // localeDidChange clears the cache.
        auto& text = formattedDegreeText_[static_cast<int>(heading)];
        if (text.empty())
            text = CompassHeadingFormatter().stringFromNumber(KQDecimalNumber::fromInteger(heading)).value_or("");
        degreesLabel_->setText(text);
    } else {
        auto& text = formattedDegreeText_[kUncalibratedKey];
        if (text.empty()) text = CompassLocalizedString("--");
        degreesLabel_->setText(text);
    }
    degreesSymbolLabel_->setText(CompassLocalizedString("°"));
}

void CompassPageViewController::_updateDirectionLabel()
{
    directionLabel_->setText(StringWithLocationDirection(currentCompassAngle_));
}

void CompassPageViewController::_updatePlaceLabelLayout()
{
    degreesLabel_->setHidden(false);
    degreesSymbolLabel_->setHidden(false);
    // The place line takes part in the stack only while it has text, so an empty one leaves no gap
    // above the coordinates.
    if (!placeLabel_->text().value_or("").empty()) {
        placeLabel_->setHidden(false);
        directionLabel_->setHidden(!hasCalibration_);
    } else {
        placeLabel_->setHidden(true);
        directionLabel_->setHidden(false);
    }
}

// MARK: - Location and place

void CompassPageViewController::setUserLocation(const std::shared_ptr<KQLocation>& location)
{
    // Compares the pointers, not the positions: a new fix at the same spot still goes on, as its
    // time and accuracy may differ.
    if (location == userLocation_) return;
    userLocation_ = location;
    if (location && geocodedLocation_) {
        // Measured against the fix last sent for lookup, not the previous one, so many short steps
        // add up. The absolute value covers a fix that is older than that one.
        double seconds = std::fabs(location->timestamp().timeIntervalSinceDate(geocodedLocation_->timestamp()));
        _geocodeIfNecessaryForTimeDistance(seconds, location->distanceFromLocation(*geocodedLocation_));
    } else {
        _updatePlaceLabels();
    }
    // Every fix shows its own coordinates and elevation.
    _updateCoordinateLabel();
}

void CompassPageViewController::_geocodeIfNecessaryForTimeDistance(double seconds, double metres)
{
    // Keeps lookups rare: a fix 30 seconds and 200 metres on keeps the place, one 1200 metres away
    // asks again. Exactly 60 seconds and 1000 metres do not.
    if (seconds > 60 || metres > 1000) _updatePlaceLabels();
}

void CompassPageViewController::_updatePlaceLabels()
{
    if (!userLocation_) {
        // Forgetting the looked-up fix makes the next location ask at once, without the limits on
        // time and distance.
        geocodedLocation_ = nullptr;
        placeLabel_->setText(std::string());
        _updatePlaceLabelLayout();
        _updateCoordinateLabel();
        return;
    }
    KQLogInfo(CompassLog(), "Compass.app is sending user location for locality lookup.");
    // Noted before the answer arrives, so fixes that come in meanwhile are measured against it and
    // don't each start a lookup of their own.
    geocodedLocation_ = userLocation_;
    std::weak_ptr<CompassPageViewController> weak = kq::weakSelf(this);
    KQGeocoder::init()->reverseGeocodeLocationCompletionHandler(
        userLocation_, [weak](const std::vector<std::shared_ptr<KQPlacemark>>& placemarks, const KQErrorRef& error) {
            // The labels are the main thread's.
            KQQueue::main()->async([weak, placemarks, error] {
                if (auto self = weak.lock()) self->placemarksArrived(placemarks, error);
            });
        });
}

void CompassPageViewController::placemarksArrived(const std::vector<std::shared_ptr<KQPlacemark>>& placemarks,
                                                  const KQErrorRef& error)
{
    // A failed or empty answer leaves the place text as it was.
    if (!error && !placemarks.empty()) {
        const auto& place = *placemarks.front();
        const auto& locality = place.locality();
        // The second part is the first of region and country that differs from the town, else the
        // country code, so a name isn't shown twice. Berlin in the region Berlin becomes "Berlin,
        // Germany"; where town, region and country are all Singapore it becomes "Singapore, SG".
        std::optional<std::string> second;
        if (place.administrativeArea() && place.administrativeArea() != locality) second = place.administrativeArea();
        else if (place.country() && place.country() != locality) second = place.country();
        else second = place.ISOcountryCode();
        // With only one part known it stands alone, and with neither the label keeps its text.
        std::optional<std::string> text;
        if (locality && second) text = KQFormat(CompassLocalizedString("%1$@, %2$@"), *locality, *second);
        else if (locality) text = locality;
        else if (second) text = second;
        if (text) placeLabel_->setText(*text);
        _updatePlaceLabelLayout();
    }
    _updateCoordinateLabel();
}

void CompassPageViewController::_updateCoordinateLabel()
{
    if (!isViewLoaded()) return;
    if (!userLocation_) {
        coordinatesLabel_->setHidden(true);
        if (altitudeLabel_) altitudeLabel_->setHidden(true);
        return;
    }
    auto c = userLocation_->coordinate();
    coordinatesLabel_->setText(KQFormat(CompassLocalizedString("%@  %@"),
                                        CreateCoordinateComponentString(0, c.latitude, c.longitude),
                                        CreateCoordinateComponentString(1, c.latitude, c.longitude)));
    coordinatesLabel_->setHidden(false);
    if (!altitudeLabel_) return;
    altitudeLabel_->setHidden(false);
    // Altitude is shown only with a positive vertical accuracy. It is converted before rounding to
    // tens, so 123 metres reads 120 m, or 403.5 feet and thus 400 ft.
    if (userLocation_->verticalAccuracy() > 0 && std::isfinite(userLocation_->altitude())) {
        bool metric = KQLocale::currentLocale()->usesMetricSystem();
        double value = metric ? userLocation_->altitude() : userLocation_->altitude() / 0.3048;
        double rounded = std::round(value / 10) * 10;
        altitudeLabel_->setText(KQFormat(CompassLocalizedString(metric ? "%@ m Elevation" : "%@ ft Elevation"),
                                         CompassLocalizedWholeNumber(rounded)));
    } else {
        // Blanks the text but leaves the label unhidden, unlike the case without a location above.
        altitudeLabel_->setText(std::string());
    }
}

void CompassPageViewController::updateConsole()
{
    if (!consoleLabel_) return;
    std::string left = "No Heading";
    auto motion = manager_->deviceMotion();
    // Sources are tried in the order updateDisplay prefers them: the platform's heading, then the
    // raw field with its accuracy, else the fixed text.
    if (sharedLocationManager_ && sharedLocationManager_->heading()) {
        left = sharedLocationManager_->heading()->description();
    } else if (motion && motion->magneticField().accuracy != KQMagneticFieldCalibrationAccuracy::Unknown) {
        auto field = motion->magneticField();
        left = KQFormat("%d, (%.2f, %.2f, %.2f)µT", static_cast<int>(field.accuracy), field.field.x, field.field.y,
                        field.field.z);
    }
    std::string right = "No Location";
    // The interval since now is negative for a past fix, so the minus sign turns it into an age: a
    // fix from 5 seconds ago shows 5s.
    if (userLocation_)
        right = KQFormat("± %.2fm %.0fs", userLocation_->horizontalAccuracy(),
                         -userLocation_->timestamp().timeIntervalSinceNow());
    consoleLabel_->setText(KQFormat("%@ : %@", left, right));
}

void CompassPageViewController::_openMaps()
{
    // The label is hidden without a location, but the fix is tested here as well because it is
    // read next. A link that can't be formed or that CompassURLMayBeOpened turns down does
    // nothing.
    if (!userLocation_) return;
    auto c = userLocation_->coordinate();
    // Formatted without the locale: a decimal comma would break the link.
    auto url = KQURL::URLWithString(KQFormat("maps:ll=%f,%f&trackingMode=2", c.latitude, c.longitude));
    if (!url || !CompassURLMayBeOpened(*url)) return;
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
}

void CompassPageViewController::_forceCalibration()
{
    // Tested again here although the gesture is added only on internal installs, so the rule holds
    // for any other caller too.
    if (KQDeviceAnswers::isInternalInstall()) KQCompassCalibration::showCalibrationAlert();
}

KQ_REGISTER_CLASS(CompassPageViewController)
