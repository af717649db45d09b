/*
 * Turns the device attitude into a spirit-level drawing. Once a frame updateDisplay derives a
 * rotation in the screen plane and a shift out of it, and hands both to
 * _updateForRotationShiftAngle, which picks the orientation, counts in-range frames and refreshes
 * the number. The result then moves the liquid, circles and tics in one transaction. A tap runs
 * toggleHold, which takes the current pose as the reference and forces a redraw. Rotation and
 * shift are in radians, while offsets, thresholds and the zero range are in degrees.
 */
#include "compass/LevelPageViewController.h"

#include <cmath>
#include <numbers>

#include "compass/CompassExtras.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kLevelZeroRangeKey = "kLevelZeroRange";

double degrees(double radians) { return radians * 180 / kPi; }

// Within π of `reference`.
double unwrapped(double angle, double reference)
{
    while (angle - reference > kPi) angle -= 2 * kPi;
    while (angle - reference < -kPi) angle += 2 * kPi;
    // Keeps angles on either side of the ±180° seam close together: -179° against a reference of
    // 179° comes back as 181°, a difference of 2° instead of 358°.
    return angle;
}

// Orientations 5 and 6 are the phone lying flat, with a shift near +90° and -90°; 1 to 4 are the
// four upright quarter turns.
bool flat(int64_t orientation) { return orientation == 5 || orientation == 6; }

// Registered values are process-wide and cheap to set again; doing it on every read keeps them after a test reset.
void registerDefaults()
{
    // A registered value is the fallback for a key with nothing stored, so a stored setting still
    // wins over 0.5.
    KQUserDefaults::standardUserDefaults()->registerDefaults(KQDictionary{{KQValue(kLevelZeroRangeKey), KQValue(0.5)}});
}

// A corner radius of half the side makes the square layer a disc. Under xor, discs of 200 and 195
// on one centre cancel except for a ring 2.5 points wide.
std::shared_ptr<UXLayer> circleLayer(double diameter)
{
    auto layer = UXLayer::layer();
    layer->setBounds({0, 0, diameter, diameter});
    layer->setCornerRadius(diameter / 2);
    layer->setCompositingFilter(std::string(UXCompositingFilterXor));
    return layer;
}

}  // namespace

double LevelZeroRangeFromDefaults()
{
    registerDefaults();
    float range = static_cast<float>(KQUserDefaults::standardUserDefaults()->doubleForKey(kLevelZeroRangeKey));
    // A negative range would never count as level; not-a-number would compare false everywhere.
    if (std::isnan(range) || range < 0) return 0.5;
    return range;
}

std::shared_ptr<LevelPageViewController> LevelPageViewController::initWithLayoutNameBundle(
    std::optional<std::string> name, std::shared_ptr<KQObject> bundle)
{
    // The constructor is protected, so std::make_shared can't reach it.
    auto made = std::shared_ptr<LevelPageViewController>(new LevelPageViewController());
    made->_initWithLayoutNameBundle(std::move(name), std::move(bundle));
    made->manager_ = KQMotionManager::init();
    made->manager_->setShowsDeviceMovementDisplay(true);
    made->manager_->setDeviceMotionUpdateInterval(static_cast<float>(0.01));
    // Motion starts with the controller, not with its view, and updateDisplay polls the latest
    // sample. The frame's Z axis is vertical and its X axis arbitrary, which is enough here
    // because the level reads just the vertical, not a heading.
    made->manager_->startDeviceMotionUpdatesUsingReferenceFrame(KQAttitudeReferenceFrame::XArbitraryZVertical);
    made->zeroRange_ = LevelZeroRangeFromDefaults();
    return made;
}

LevelPageViewController::~LevelPageViewController()
{
    if (levelIdleTimer_) levelIdleTimer_->invalidate();
    KQNotificationCenter::defaultCenter().removeObserver(defaultsObserver_);
}

// The index must be 0 to 3; it is not checked.
std::shared_ptr<UXLayer> LevelPageViewController::circle(int index) const
{
    const std::shared_ptr<UXLayer>* circles[] = {&bottomOuterCircle_, &bottomInnerCircle_, &topOuterCircle_,
                                                 &topInnerCircle_};
    return *circles[index];
}

void LevelPageViewController::viewDidLoad()
{
    auto& root = view();
    root->setBackgroundColor(UXColor::whiteColor());
    GRRect bounds = root->bounds();
    auto container = [&] {
        auto made = UXView::initWithFrame(bounds);
        made->setBackgroundColor(UXColor::clearColor());
        return made;
    };
    filterContainer_ = container();
    levelContainer_ = container();
    levelHoldContainer_ = container();
    bubbleContainer_ = container();
    ticContainer_ = container();
    ticContainer_->layer()->setCompositingFilter(std::string(UXCompositingFilterXor));

    auto liquid = [&](UXColorRef colour, bool xorFilter) {
        auto layer = UXLayer::layer();
        // Three screens wide and high, with the anchor in the middle of the top edge. The layer
        // turns about the liquid's surface and still reaches the screen's corners when tilted.
        layer->setBounds({0, 0, bounds.width() * 3, bounds.height() * 3});
        layer->setAnchorPoint({0.5, 0});
        layer->setBackgroundColor(std::move(colour));
        if (xorFilter) layer->setCompositingFilter(std::string(UXCompositingFilterXor));
        return layer;
    };
    levelBottom_ = liquid(UXColor::blackColor(), false);
    heldLevelBottom_ = liquid(UXColor::redColor(), true);
    divergenceLevelBottom_ = liquid(UXColor::redColor(), true);
    heldLevelBottomBacking_ = liquid(UXColor::redColor(), false);
    // These three show up only during an upright hold; toggleHold reveals them.
    for (const auto& hidden : {heldLevelBottom_, divergenceLevelBottom_, heldLevelBottomBacking_}) hidden->setHidden(true);
    levelContainer_->layer()->addSublayer(heldLevelBottomBacking_);
    levelContainer_->layer()->addSublayer(levelBottom_);
    // The held and the live liquid share one container and both use xor. Where they overlap they
    // cancel, which leaves the wedge between the held surface and the current one.
    levelHoldContainer_->layer()->addSublayer(heldLevelBottom_);
    levelHoldContainer_->layer()->addSublayer(divergenceLevelBottom_);
    levelContainer_->addSubview(levelHoldContainer_);

    bottomOuterCircle_ = circleLayer(200);
    bottomInnerCircle_ = circleLayer(195);
    topOuterCircle_ = circleLayer(200);
    topInnerCircle_ = circleLayer(195);
    for (const auto& c : {bottomOuterCircle_, bottomInnerCircle_, topOuterCircle_, topInnerCircle_})
        filterContainer_->layer()->addSublayer(c);

    leftLevelTic_ = UXLayer::layer();
    rightLevelTic_ = UXLayer::layer();
    for (const auto& tic : {leftLevelTic_, rightLevelTic_}) {
        tic->setBounds({0, 0, 40.5, 1.5});
        ticContainer_->layer()->addSublayer(tic);
    }

    degreesLabel_ = UXLabel::initWithFrame({0, 0, 100, 100});
    degreesLabel_->setFont(CompassDegreesFont());
    degreesLabel_->setTextColor(UXColor::blackColor());
    degreesLabel_->layer()->setCompositingFilter(std::string(UXCompositingFilterXor));

    filterContainer_->addSubview(levelContainer_);
    filterContainer_->addSubview(ticContainer_);
    filterContainer_->addSubview(degreesLabel_);
    root->addSubview(filterContainer_);

    std::weak_ptr<LevelPageViewController> weak = kq::weakSelf(this);
    // The view keeps the recognizer and the recognizer keeps this closure, so a strong reference
    // to the controller would form a cycle.
    holdRecognizer_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (recognizer.state() != UXGestureRecognizerState::Ended) return;
        if (auto self = weak.lock()) self->toggleHold();
    });
    root->addGestureRecognizer(holdRecognizer_);
    updateTicsForOrientation(orientation_);
    // The tics and circles were created without a background colour, so this first call is what
    // makes them visible.
    updateColors();
}

void LevelPageViewController::viewWillLayoutSubviews()
{
    GRRect bounds = view()->bounds();
    GRPoint middle{bounds.width() / 2, bounds.height() / 2};
    for (const auto& container : {filterContainer_, levelContainer_, levelHoldContainer_, ticContainer_})
        container->setFrame(bounds);
    degreesLabel_->setCenter(middle);
    for (const auto& c : {bottomOuterCircle_, bottomInnerCircle_, topOuterCircle_, topInnerCircle_}) c->setPosition(middle);
    leftLevelTic_->setPosition({leftLevelTic_->bounds().width() / 2, middle.y});
    rightLevelTic_->setPosition({bounds.width() - rightLevelTic_->bounds().width() / 2, middle.y});
    // A position places the anchor, so the liquid's top edge, not its centre, lands in the middle
    // of the screen.
    for (const auto& l : {levelBottom_, heldLevelBottom_, divergenceLevelBottom_, heldLevelBottomBacking_})
        l->setPosition(middle);
}

void LevelPageViewController::viewWillAppear(bool)
{
    // Appearing can be announced again without a disappearance in between; a second registration
    // would overwrite the token of the first.
    if (defaultsObserver_) return;
    defaultsObserver_ = KQNotificationCenter::defaultCenter().addObserver<LevelPageViewController>(
        std::static_pointer_cast<LevelPageViewController>(shared_from_this()), KQUserDefaultsDidChangeNotification,
        nullptr, KQQueue::main(), [](LevelPageViewController& self, const KQNotification&) { self.userDefaultsChanged(); });
}

void LevelPageViewController::viewDidDisappear(bool)
{
    if (impactGenerator_) impactGenerator_->deactivate();
    impactGenerator_ = nullptr;
    KQNotificationCenter::defaultCenter().removeObserver(defaultsObserver_);
    defaultsObserver_ = nullptr;
    // The idle timer setting belongs to the whole application, so leaving the page has to let the
    // screen sleep again.
    _enableIdleTimer();
}

void LevelPageViewController::userDefaultsChanged() { zeroRange_ = LevelZeroRangeFromDefaults(); }

void LevelPageViewController::updateTicsForOrientation(int64_t orientation)
{
    // The tics mark an upright edge, so they are hidden in the flat orientations 5 and 6.
    ticContainer_->setHidden(orientation < 1 || orientation > 4);
}

void LevelPageViewController::_enableIdleTimer()
{
    if (levelIdleTimer_) levelIdleTimer_->invalidate();
    levelIdleTimer_ = nullptr;
    UXApplication::sharedApplication()->setIdleTimerDisabled(false);
}

void LevelPageViewController::updateDisplay()
{
    if (!isViewLoaded()) return;
    auto motion = manager_->deviceMotion();
    auto attitude = motion ? motion->attitude() : nullptr;
    // While a flat hold is active the attitude becomes relative to the held one. In the held pose
    // itself the product is the identity, so m33 is 1 and the shift is exactly 90°.
    if (attitude && holdAttitude_) attitude->multiplyByInverseOfAttitude(*holdAttitude_);
    KQRotationMatrix m = attitude ? attitude->rotationMatrix() : KQRotationMatrix{};
    // The third column is the vertical in the phone's own axes. With m23 = 1 the rotation is 0°,
    // with m13 = -1 it is 90°, and with m13 = 1 it is -90°.
    double m13 = m[0][2], m23 = m[1][2], m33 = m[2][2];
    double rotation = std::atan2(-m13, m23);
    // Rounding can put the vertical a hair beyond 1.
    double shift = std::acos(std::clamp(-m33, -1.0, 1.0)) - kPi / 2;
    currentRotation_ = rotation;
    currentShift_ = shift;
    // Runs on the raw rotation, before the smoothing below, so the number and the level test are
    // not pulled towards a quarter turn.
    bool redraw = _updateForRotationShiftAngle(rotation, shift);

    double sum = m13 * m13 + m23 * m23;
    // The length of the vertical's part in the screen plane: 1 when upright, 0 when flat. Near 0
    // the rotation is mostly noise, because atan2 then gets two tiny arguments.
    float g = sum > 0 ? static_cast<float>(std::sqrt(sum)) : 0.0f;
    double base = 0;
    if (g > 0.1f) {
        double r = degrees(rotation);
        if (std::fabs(r) < 45) rotationOrientation_ = 1, base = 0;
        else if (std::fabs(r) > 135) rotationOrientation_ = 2, base = -kPi;
        else if (r > 45 && r < 135) rotationOrientation_ = 3, base = kPi / 2;
        else rotationOrientation_ = 4, base = -kPi / 2;
    } else {
        const double bases[] = {0, -kPi, kPi / 2, -kPi / 2};
        // Nearly flat, the drawing settles on the last clear quarter turn. Unwrapping first makes
        // the blend take the short way round.
        base = unwrapped(bases[std::clamp<int64_t>(rotationOrientation_, 1, 4) - 1], rotation);
        // The weight falls from 1 at g = 0.025 to 0 at g = 0.1, so the two branches join without a
        // jump. At g = 0.0625 it is 0.5, halfway between the reading and the quarter turn.
        float weight = g < 0.025f ? 1.0f : 1.0f + (g - 0.025f) / -0.075f;
        rotation = rotation + (base - rotation) * weight;
    }
    // The previous values are those last drawn, not those last read, so a slow drift adds up until
    // it passes the threshold.
    if (std::fabs(shift - previousShift_) > 0.0001f || std::fabs(rotation - previousRotation_) > 0.0001f) redraw = true;

    // Scales the shift to -1 to 1, with 0 upright and ±1 flat.
    double glide = shift / (kPi / 2);
    if (framesLevel_ > 0) {
        double k = static_cast<double>(framesLevel_) / 30;
        // Eases the flat picture onto dead centre as the level count rises. After 15 of 30 frames
        // a glide of 0.98 is drawn as 0.5 + 0.98 × 0.5 = 0.99, and after 30 as exactly 1.
        if (orientation_ == 5) glide = k + glide * (1 - k);
        else if (orientation_ == 6) glide = glide * (1 - k) - k;
    }
    if (!redraw) return;

    UXTransaction::begin();
    // Without this each new transform would start an implicit animation and the drawing would lag
    // behind the phone.
    UXTransaction::setDisableActions(true);
    float H = static_cast<float>(view()->bounds().height() * 1.3);
    float e = static_cast<float>(UXMediaTimingFunction::easeOut().evaluate(g));
    // The circles' travel shrinks from H when upright to 0.6 H when flat, following the ease-out
    // curve.
    float T = H * (e * 0.4f + 0.6f);
    UXTransform3D R = UXTransform3D::makeRotation(rotation, 0, 0, -1);
    UXTransform3D Rh = UXTransform3D::makeRotation(holdAngle_, 0, 0, -1);
    // H is 1.3 screen heights, so at a glide of 1 the liquid's edge is well above the top and the
    // screen is filled; at -1 it is below the bottom.
    for (const auto& l : {levelBottom_, divergenceLevelBottom_}) l->setTransform(R.translate(0, -H * glide, 0));
    for (const auto& l : {heldLevelBottom_, heldLevelBottomBacking_})
        l->setTransform(Rh.translate(0, -H * (holdShift_ / (kPi / 2)), 0));
    degreesLabel_->layer()->setTransform(R);
    // At a glide of 1 both offsets of the bottom pair are 0 and its discs meet in the centre. The
    // top pair does the same at -1, and otherwise the two discs of a pair move apart in opposite
    // directions.
    bottomOuterCircle_->setTransform(R.translate(0, (glide - 1) * -T, 0));
    bottomInnerCircle_->setTransform(R.translate(0, (glide - 1) * T, 0));
    topOuterCircle_->setTransform(R.translate(0, (glide + 1) * -T, 0));
    topInnerCircle_->setTransform(R.translate(0, (glide + 1) * T, 0));
    ticContainer_->layer()->setTransform(isHeld_ ? Rh : UXTransform3D::makeRotation(base, 0, 0, 1));
    UXTransaction::commit();
    previousShift_ = shift;
    previousRotation_ = rotation;
}

// Takes radians, updates orientation, level state and label, and returns whether the drawing has
// to change for a reason other than movement.
bool LevelPageViewController::_updateForRotationShiftAngle(double a, double b)
{
    double c = degrees(a), shiftDegrees = degrees(b);
    int64_t next = orientation_;
    // A held level keeps its orientation however the phone turns. Otherwise flat wins beyond 40°
    // of shift, and the gaps between the upright ranges keep the last choice: a rotation of 45°
    // stays 1 when coming from 1 and 3 when coming from 3. That stops flicker at the borders.
    if (isHeld_) next = heldOrientation_;
    else if (std::fabs(shiftDegrees) > 40) next = b > 0 ? 5 : 6;
    else if (std::fabs(c) < 20) next = 1;
    else if (std::fabs(c) > 160) next = 2;
    else if (c > 70 && c < 110) next = 3;
    else if (c > -110 && c < -70) next = 4;
    bool redraw = false;
    if (next != orientation_) {
        previousOrientation_ = orientation_;
        orientation_ = next;
        updateTicsForOrientation(next);
        redraw = true;
    }

    // Degrees away from level, signed.
    double offset = 0;
    if (isHeld_) {
        if (orientation_ == 5) offset = degrees(b - kPi / 2);
        else if (orientation_ == 6) offset = degrees(b + kPi / 2);
        else offset = degrees(holdAngle_ - unwrapped(a, holdAngle_));
    } else {
        switch (orientation_) {
        case 1: offset = c; break;
        case 2: {
            // Upside down, the rotation jumps between 180° and -180°. Mapped to 0° to 360° it is
            // continuous there: 175° gives -5° and -175° gives 5°.
            double turned = std::fmod(a, 2 * kPi);
            if (turned < 0) turned += 2 * kPi;
            offset = degrees(turned) - 180;
            break;
        }
        case 3: offset = c - 90; break;
        case 4: offset = c + 90; break;
        case 5: offset = degrees(b - kPi / 2); break;
        default: offset = degrees(b + kPi / 2); break;
        }
    }

    // The comparison is strict: with a range of 0.5, an offset of exactly 0.5 is out of range. One
    // such frame resets the count, so the 30 frames must be consecutive.
    if (std::fabs(offset) < zeroRange_) {
        // The count stops at 30. Each step asks for a redraw because the flat easing depends on
        // the count even when the phone is still.
        if (framesLevel_ <= 29) ++framesLevel_, redraw = true;
    } else {
        framesLevel_ = 0;
    }
    bool nowLevel = framesLevel_ > 29;
    if (nowLevel != isLevel_) {
        // Leaving the level state needs a move of more than 0.75° from the offset at which it was
        // entered. Entered at 0.2°, it survives a reading of 0.9° (0.7° away) and ends at 1.0°.
        // Restoring the count to 30 keeps the state and the count in agreement.
        if (!nowLevel && std::fabs(offset - lastLevelChange_) <= 0.75) {
            framesLevel_ = 30;
            return false;
        }
        isLevel_ = nowLevel;
        if (nowLevel) playLevelDetent();
        lastLevelChange_ = offset;
        updateColors();
        redraw = true;
    }
    // While level the label shows 0 rather than the small remaining offset.
    _updateOffsetLabel(framesLevel_ > 29 ? 0 : offset);
    return redraw;
}

void LevelPageViewController::playLevelDetent()
{
    if (!impactConfig_)
        impactConfig_ = UXImpactFeedbackConfiguration::defaultConfiguration()->tweakedConfigurationForCallerUsage("levelDetent");
    // A generator from an earlier detent is reused, so it is deactivated before being activated
    // again.
    if (impactGenerator_) impactGenerator_->deactivate();
    if (!impactGenerator_) impactGenerator_ = UXImpactFeedbackGenerator::initWithConfigurationView(impactConfig_, view());
    std::weak_ptr<UXImpactFeedbackGenerator> weak = impactGenerator_;
    // Activation completes later, and the page may be gone by then. The weak reference and the
    // isActive check drop a detent whose generator was released or deactivated.
    impactGenerator_->activateWithCompletionBlock([weak] {
        if (auto generator = weak.lock(); generator && generator->isActive()) generator->impactOccurredWithIntensity(1);
    });
}

void LevelPageViewController::_updateOffsetLabel(double x)
{
    // Only a finite tilt becomes a whole number.
    if (!std::isfinite(x) || std::fabs(x) > 360) return;
    auto n = static_cast<int64_t>(std::trunc(x));
    // Truncation would show 0 for a tilt that is out of range, so 0.7° with a range of 0.5 becomes
    // 1 and -0.7° becomes -1. A tilt of 0.4° still shows 0.
    if (std::fabs(x) < 1 && std::fabs(x) > zeroRange_) n = x > 0 ? 1 : -1;
    if (n == lastDisplayDegrees_) {
        // An unchanged number starts one 60-second countdown, and later unchanged frames leave it
        // running. When it ends, the phone lying still may go to sleep.
        if (!levelIdleTimer_) {
            std::weak_ptr<LevelPageViewController> weak =
                std::static_pointer_cast<LevelPageViewController>(shared_from_this());
            levelIdleTimer_ = KQTimer::scheduledTimer(60, false, [weak](const KQTimerRef&) {
                if (auto self = weak.lock()) self->_enableIdleTimer();
            });
        }
        return;
    }
    if (levelIdleTimer_) levelIdleTimer_->invalidate();
    levelIdleTimer_ = nullptr;
    // A changing number means the level is in use, so the countdown is dropped and the screen
    // stays awake.
    UXApplication::sharedApplication()->setIdleTimerDisabled(true);
    lastDisplayDegrees_ = n;
    auto number = CompassHeadingFormatter().stringFromNumber(KQDecimalNumber::fromInteger(n)).value_or("");
    degreesLabel_->setText(KQFormat(CompassLocalizedString("%1$@°"), number));
    // The new text changes the label's size, so it has to be centred again.
    degreesLabel_->sizeToFit();
    GRRect bounds = view()->bounds();
    degreesLabel_->setCenter({bounds.width() / 2, bounds.height() / 2});
}

void LevelPageViewController::updateColors()
{
    auto green = UXColor::systemGreenColor(), red = UXColor::redColor(), black = UXColor::blackColor();
    bool heldUpright = isHeld_ && !flat(orientation_);
    bool heldFlat = isHeld_ && flat(orientation_);
    heldLevelBottom_->setBackgroundColor(isLevel_ ? green : red);
    heldLevelBottomBacking_->setBackgroundColor(green);
    divergenceLevelBottom_->setBackgroundColor(isLevel_ ? green : red);
    // In an upright hold that is level the liquid stays black, so the green layers stand out
    // against it. A flat hold off its reference turns red.
    levelBottom_->setBackgroundColor(isLevel_ ? (heldUpright ? black : green) : (heldFlat ? red : black));
    auto other = isLevel_ ? green : (heldFlat ? red : black);
    for (const auto& c : {bottomOuterCircle_, bottomInnerCircle_, topOuterCircle_, topInnerCircle_}) c->setBackgroundColor(other);
    degreesLabel_->setTextColor(other);
    for (const auto& tic : {leftLevelTic_, rightLevelTic_}) tic->setBackgroundColor(other);
}

void LevelPageViewController::toggleHold()
{
    if (!isViewLoaded()) return;
    UXTransaction::begin();
    UXTransaction::setDisableActions(true);
    if (!isHeld_) {
        isHeld_ = true;
        heldOrientation_ = orientation_;
        // A flat hold keeps the full attitude, since the rotation is unreliable there. An upright
        // hold keeps the rotation and shift last read by updateDisplay.
        if (flat(orientation_)) {
            auto motion = manager_->deviceMotion();
            holdAttitude_ = motion ? motion->attitude() : nullptr;
        } else {
            holdAngle_ = currentRotation_;
            holdShift_ = currentShift_;
            for (const auto& l : {heldLevelBottom_, heldLevelBottomBacking_, divergenceLevelBottom_}) l->setHidden(false);
            for (const auto& c : {bottomOuterCircle_, bottomInnerCircle_, topOuterCircle_, topInnerCircle_}) c->setHidden(true);
        }
    } else {
        isHeld_ = false;
        for (const auto& l : {heldLevelBottom_, heldLevelBottomBacking_, divergenceLevelBottom_}) l->setHidden(true);
        for (const auto& c : {bottomOuterCircle_, bottomInnerCircle_, topOuterCircle_, topInnerCircle_}) c->setHidden(false);
        // Has to be cleared before updateDisplay below, or that frame would still be measured
        // against the old reference.
        holdAttitude_ = nullptr;
        updateTicsForOrientation(orientation_);
    }
    UXTransaction::commit();
    // The next frame redraws against the new reference.
    previousShift_ = kNotDrawn;
    updateDisplay();
    // Holding and releasing change the colours even when the level state stays the same, and
    // updateDisplay recolours only when that state changes.
    updateColors();
}

KQ_REGISTER_CLASS(LevelPageViewController)
