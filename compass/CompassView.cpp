/*
 * Draws the turning dial from four stacked subviews: background, bearing sector, letters with the
 * bearing number, and north marker. A heading enters through CompassView::setCompassHeading, which
 * hands it to all four inside one transaction; sector, letters and marker then take their
 * positions at layout. A tap freezes the current heading as a bearing, or clears it, and passes
 * the result to every subview but the marker. Heading and crosshair changes only mark the
 * background as stale, so the owner must call updateDisplayIfNeeded afterwards to have it redrawn.
 * The copyable label at the end stands apart from the dial and offers its text through a
 * long-press menu.
 */
#include "compass/CompassView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "compass/CompassExtras.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXMenuController.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr double kPi = std::numbers::pi;
double radians(double degrees) { return degrees * kPi / 180; }
// Exact comparison works because the marker value is passed along unchanged, never calculated.
// Not-a-number also counts as a bearing here, so code that turns the bearing into an angle or text
// tests std::isfinite as well.
bool hasBearingValue(double bearing) { return bearing != kCompassNoBearing; }

// The view's y axis points down, so growing degrees run clockwise: 0 is right of the centre, 90
// below it and 270 above it.
GRPoint onCircle(GRPoint centre, double radius, double degrees)
{
    return {centre.x + radius * std::cos(radians(degrees)), centre.y + radius * std::sin(radians(degrees))};
}

GRPoint centreOf(GRRect bounds) { return {bounds.midX(), bounds.midY()}; }

// Where a compass direction (degrees clockwise from north) lies on the dial,
// as an angle of the view (degrees clockwise from its +x axis): the dial turns
// against the heading, so the direction faced sits at the top (270).
double dialAngle(double direction, double heading)
{
    // Facing 30, east (90) gives 90 - 30 + 270 = 330, up and to the right. std::fmod keeps the
    // sign of its input, so north with a heading of 300 gives -30, which the next line lifts to
    // 330.
    double theta = std::fmod(direction - heading + 270, 360.0);
    return theta < 0 ? theta + 360 : theta;
}

// The one phone type with the smaller letters: the 320-point-wide screen.
float letterFactor() { return UXScreen::mainScreen()->bounds().width() == 320 ? 0.85f : 1.0f; }

}  // namespace

// Lengths are given for a 320-point-wide dial and scaled to whole points: 100 on a 375-point dial
// is 117.19, so 117.
double CompassScaledLength(double width, double length) { return std::round(width * length / 320); }

// MARK: - Bearing sector

std::shared_ptr<CompassBearingView> CompassBearingView::initWithFrame(GRRect frame)
{
    auto made = std::shared_ptr<CompassBearingView>(new CompassBearingView());
    made->_initWithFrame(frame);
    made->bearingDeviationLayer_ = UXShapeLayer::layer();
    made->bearingDeviationLayer_->setStrokeColor(UXColor::clearColor());
    made->bearingDeviationLayer_->setFillColor(UXColor::redColor());
    made->layer()->addSublayer(made->bearingDeviationLayer_);
    // Both radii come from the width at creation; layoutSubviews uses them as they stand.
    made->innerRadius_ = CompassScaledLength(frame.width(), 63);
    made->outerRadius_ = CompassScaledLength(frame.width(), 92);
    // Equal angles mean an empty sector, which layoutSubviews shows as no path at all.
    made->startAngle_ = made->endAngle_ = radians(270);
    return made;
}

void CompassBearingView::setBearing(double degrees)
{
    bearing_ = degrees;
    updateLayer();
}

void CompassBearingView::setCompassHeading(double degrees)
{
    // The base class takes the heading first, because updateLayer reads angle() to place the end
    // of the sector.
    KQCompassRotatingView::setCompassHeading(degrees);
    updateLayer();
}

void CompassBearingView::updateLayer()
{
    startAngle_ = radians(270);
    // Without a bearing the sector is empty (and the no-bearing value is never turned into an angle).
    double end = startAngle_;
    if (hasBearingValue(bearing_) && std::isfinite(bearing_)) {
        end = std::fmod(angle(), 2 * kPi) + startAngle_ + radians(bearing_);
        // std::remainder brings the sweep into the range from -180 to 180 degrees, so the sector
        // takes the shorter way round: a sweep of 350 degrees becomes -10, drawn anticlockwise
        // from the top.
        end = startAngle_ + std::remainder(end - startAngle_, 2 * kPi);
    }
    // Changes under about 0.06 degrees cause no layout. The comparison is with the last end
    // accepted, not the last one calculated, so a slow drift still adds up and gets drawn.
    if (std::fabs(end - endAngle_) > 0.001f) {
        endAngle_ = end;
        setNeedsLayout();
    }
}

void CompassBearingView::layoutSubviews()
{
    bearingDeviationLayer_->setFrame(bounds());
    if (!hasBearingValue(bearing_) || startAngle_ == endAngle_) {
        bearingDeviationLayer_->setPath(std::nullopt);
        return;
    }
    GRPoint c = centreOf(bounds());
    // The inner arc runs from start to end, the line steps out to the outer radius, and the outer
    // arc runs back the opposite way. With the same direction for both arcs, the outer one would
    // go round the rest of the circle instead of closing a ring segment.
    bool clockwise = startAngle_ < endAngle_;
    UXShapePath path;
    path.addArc(c, innerRadius_, startAngle_, endAngle_, clockwise);
    path.addLineToPoint({c.x + outerRadius_ * std::cos(endAngle_), c.y + outerRadius_ * std::sin(endAngle_)});
    path.addArc(c, outerRadius_, endAngle_, startAngle_, !clockwise);
    path.closePath();
    bearingDeviationLayer_->setPath(path);
}

// MARK: - North marker

std::shared_ptr<CompassTriangleView> CompassTriangleView::initWithFrame(GRRect frame)
{
    auto made = std::shared_ptr<CompassTriangleView>(new CompassTriangleView());
    made->_initWithFrame(frame);
    return made;
}

// Made on first use, which layoutSubviews triggers. Only the size is set here; the position comes
// from each layout.
const std::shared_ptr<UXImageView>& CompassTriangleView::triangleView()
{
    if (!triangleView_) {
        // The "northMarker" image (the app's image table names its glyph), in the red of the dial's north tick.
        triangleView_ = UXImageView::initWithImage(UXImage::imageNamedInBundleScale("northMarker", nullptr, UXScreen::mainScreen()->scale()));
        triangleView_->setTintColor(UXColor::systemRedColor());
        triangleView_->setBounds({0, 0, 14, 12});
        addSubview(triangleView_);
    }
    return triangleView_;
}

void CompassTriangleView::setTriangleRadius(double radius)
{
    triangleRadius_ = radius;
    setNeedsLayout();
}

void CompassTriangleView::setCompassHeading(double degrees)
{
    KQCompassRotatingView::setCompassHeading(degrees);
    layer()->setTransform(UXTransform3D::makeRotation(angle(), 0, 0, 1));
    setNeedsLayout();
}

// Headings of 10.4 and 10.9 give 259.6 and 259.1, both cut to 259, so the marker stays put until
// the heading passes 11.
void CompassTriangleView::layoutSubviews()
{
    // Beside north on the turning dial, in whole degrees: the marker steps rather than glides.
    double theta = std::trunc(dialAngle(0, compassHeading()));
    triangleView()->setCenter(onCircle(centreOf(bounds()), triangleRadius_, theta));
}

// MARK: - Letters and the bearing number

std::shared_ptr<CompassLabelsView> CompassLabelsView::initWithFrame(GRRect frame)
{
    auto made = std::shared_ptr<CompassLabelsView>(new CompassLabelsView());
    made->_initWithFrame(frame);
    return made;
}

void CompassLabelsView::setDegreesRadius(double radius)
{
    degreesRadius_ = radius;
    setNeedsLayout();
}

void CompassLabelsView::setDirectionLabelRadius(double radius)
{
    directionLabelRadius_ = radius;
    setNeedsLayout();
}

void CompassLabelsView::setBearingAnimated(double degrees, bool animated)
{
    bearing_ = degrees;
    // Clearing the bearing skips this block, so the label keeps its last number while it fades
    // out. A new number needs sizeToFit because its width changes, and a layout to centre it
    // again.
    if (hasBearingValue(bearing_) && std::isfinite(bearing_)) {
        bearingLabel()->setText(CompassLocalizedWholeNumber(std::trunc(bearing_)));
        bearingLabel()->sizeToFit();
        setNeedsLayout();
    }
    updateLabelsAnimated(animated);
}

void CompassLabelsView::updateLabelsAnimated(bool animated)
{
    double target = hasBearingValue(bearing_) ? 1 : 0;
    auto& label = bearingLabel();
    // Already at the target, the label is left alone; otherwise a repeated call would make it
    // blink through the line below.
    if (label->alpha() == target) return;
    // Each fade starts from the opposite end, 0 when showing and 1 when hiding, whatever the
    // label's alpha was before.
    label->setAlpha(1 - target);
    std::weak_ptr<UXLabel> weak = label;
    UXView::animateWithDuration(animated ? 0.2 : 0, [weak, target] {
        if (auto l = weak.lock()) l->setAlpha(target);
    });
}

const std::map<std::string, std::shared_ptr<UXLabel>>& CompassLabelsView::directionLabels()
{
    if (directionLabels_.empty()) {
        double body = UXFont::pointSizeForTextStyle(UXFontTextStyleBody);
        double width = UXScreen::mainScreen()->bounds().width();
        // The text size is held between 21 and 30 before scaling: a body size of 17 on a 375-point
        // screen becomes 21 * 375 / 320 = 24.6, so 25. At 320 points it stays 21 and the factor
        // makes it 17.85. It is read once, when the letters are made.
        double size = letterFactor() * std::round(std::min(std::max(body, 21.0), 30.0) * width / 320);
        for (const char* key : {"N", "S", "E", "W"}) {
            auto label = UXLabel::initWithFrame({0, 0, 30, 30});
            std::string letter = CompassLocalizedString(key);
            label->setText(letter);
            label->setTextColor(UXColor::whiteColor());
            label->setTextAlignment(UXTextAlignment::Center);
            label->setBackgroundColor(UXColor::clearColor());
            label->setAdjustsFontSizeToFitWidth(true);
            label->setFont(UXFont::systemFontOfSize(size));
            // The key is the translated letter, not "N" or "S", so layoutSubviews has to translate
            // before it looks a letter up.
            directionLabels_[letter] = label;
            letterOrder_.push_back(letter);
            addSubview(label);
        }
    }
    return directionLabels_;
}

const std::shared_ptr<UXLabel>& CompassLabelsView::bearingLabel()
{
    if (!bearingLabel_) {
        double body = UXFont::pointSizeForTextStyle(UXFontTextStyleBody);
        double width = UXScreen::mainScreen()->bounds().width();
        bearingLabel_ = UXLabel::initWithFrame({});
        bearingLabel_->setTextColor(UXColor::whiteColor());
        bearingLabel_->setTextAlignment(UXTextAlignment::Center);
        bearingLabel_->setFont(UXFont::systemFontOfSizeWeight(std::round(std::min(std::max(body, 16.0), 30.0) * width / 320),
                                                             UXFontWeight::Bold));
        // Starts hidden, which matches having no bearing, so the first bearing fades in.
        bearingLabel_->setAlpha(0);
        addSubview(bearingLabel_);
    }
    return bearingLabel_;
}

void CompassLabelsView::setCompassHeading(double degrees)
{
    KQCompassRotatingView::setCompassHeading(degrees);
    setNeedsLayout();
}

void CompassLabelsView::layoutSubviews()
{
    GRPoint c = centreOf(bounds());
    double h = compassHeading();
    // Without a bearing the label is not moved, so a number that is fading out stays where it was.
    if (hasBearingValue(bearing_) && std::isfinite(bearing_))
        bearingLabel()->setCenter(onCircle(c, bearingLabelRadius_, dialAngle(bearing_, h)));
    const auto& labels = directionLabels();
    // N, E, S, W at 0, 90, 180 and 270 degrees on the dial, which turns against the heading: the
    // letter faced is at the top.
    const char* keys[4] = {"N", "E", "S", "W"};
    // The order of keys matters, since the index times 90 is the direction. Facing east (90), E
    // lands at 270, the top, and N at 180, the left. A letter without a label is skipped.
    for (int i = 0; i < 4; ++i) {
        auto found = labels.find(CompassLocalizedString(keys[i]));
        if (found == labels.end()) continue;
        found->second->setCenter(onCircle(c, directionLabelRadius_, dialAngle(90.0 * i, h)));
    }
}

// MARK: - The dial

std::shared_ptr<CompassView> CompassView::initWithFrame(GRRect frame)
{
    auto made = std::shared_ptr<CompassView>(new CompassView());
    made->_initWithFrame(frame);
    GRRect bounds = made->bounds();
    double w = bounds.width();
    bool snapshot = UXApplication::shouldMakeUIForDefaultPNG();
    made->compassBackground_ = KQCompassDialBackgroundView::initWithFrameForLaunchSnapshot(bounds, snapshot);
    made->compassBackground_->setTickRadius(CompassScaledLength(w, 100));
    made->compassLabelsView_ = CompassLabelsView::initWithFrame(bounds);
    made->compassLabelsView_->setDirectionLabelRadius(std::round(w * 0.95f * 77 / 320));
    made->compassLabelsView_->setBearingLabelRadius(CompassScaledLength(w, 140));
    made->compassTriangleView_ = CompassTriangleView::initWithFrame(bounds);
    made->compassTriangleView_->setTriangleRadius(CompassScaledLength(w, 118));
    made->compassBearingView_ = CompassBearingView::initWithFrame(bounds);
    // Later subviews lie above earlier ones, so the sector covers the background but not the
    // letters or the north marker.
    made->addSubview(made->compassBackground_);
    made->addSubview(made->compassBearingView_);
    made->addSubview(made->compassLabelsView_);
    made->addSubview(made->compassTriangleView_);
    // The view holds the recognizer and the recognizer holds this closure, so a strong reference
    // would keep the view alive for ever.
    std::weak_ptr<CompassView> weak = made;
    made->tapRecognizer_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (recognizer.state() != UXGestureRecognizerState::Ended) return;
        if (auto self = weak.lock()) self->tappedCompass();
    });
    made->addGestureRecognizer(made->tapRecognizer_);
    // For the launch image only the background stays visible.
    if (snapshot) {
        made->compassBearingView_->setHidden(true);
        made->compassLabelsView_->setHidden(true);
        made->compassTriangleView_->setHidden(true);
    }
    return made;
}

void CompassView::tappedCompass()
{
    // The heading is cut to a whole degree once, 123.7 to 123, and the same value goes to the
    // sector, the number and the background, so they agree. hasBearing_ must be read here before
    // it is flipped.
    double bearing = hasBearing_ ? kCompassNoBearing : std::trunc(compassHeading());
    hasBearing_ = !hasBearing_;
    compassBearingView_->setBearing(bearing);
    compassLabelsView_->setBearingAnimated(bearing, true);
    compassBackground_->setBearing(bearing);
}

void CompassView::setCrosshairOffset(GRSize offset)
{
    // The call stands on the left of || so that it runs even when a redraw is already due; the
    // other way round, the new offset would be dropped.
    needsDisplay_ = compassBackground_->setCrosshairOffset(offset) || needsDisplay_;
}

void CompassView::updateDisplayIfNeeded()
{
    if (!needsDisplay_) return;
    compassBackground_->redraw();
    needsDisplay_ = false;
}

void CompassView::setCompassHeading(double degrees)
{
    // With actions disabled, layer changes take effect at once instead of each starting its own
    // implicit animation and trailing behind the heading. Begin and commit must stay paired.
    UXTransaction::begin();
    UXTransaction::setDisableActions(true);
    compassBackground_->setCompassHeading(degrees);
    compassLabelsView_->setCompassHeading(degrees);
    compassTriangleView_->setCompassHeading(degrees);
    compassBearingView_->setCompassHeading(degrees);
    UXTransaction::commit();
    KQCompassRotatingView::setCompassHeading(degrees);
    needsDisplay_ = true;
}

// Subviews are only centred, not resized, in keeping with radii worked out from the width at
// creation.
void CompassView::layoutSubviews()
{
    GRPoint c = centreOf(bounds());
    for (const std::shared_ptr<UXView>& sub : std::initializer_list<std::shared_ptr<UXView>>{
             compassBackground_, compassBearingView_, compassLabelsView_, compassTriangleView_})
        sub->setCenter(c);
}

// MARK: - Copyable label

std::shared_ptr<CompassCopyableLabel> CompassCopyableLabel::initWithFrame(GRRect frame)
{
    auto made = std::shared_ptr<CompassCopyableLabel>(new CompassCopyableLabel());
    made->_initWithFrame(frame);
    std::weak_ptr<CompassCopyableLabel> weak = made;
    made->pressRecognizer_ = UXLongPressGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->_openMenu(recognizer);
    });
    made->addGestureRecognizer(made->pressRecognizer_);
    // Labels take no touches by themselves.
    made->setUserInteractionEnabled(true);
    return made;
}

void CompassCopyableLabel::_openMenu(UXGestureRecognizer& recognizer)
{
    // A long press goes on reporting states as the finger moves and lifts; acting only on the
    // first opens the menu once per press.
    if (recognizer.state() != UXGestureRecognizerState::Began) return;
    // Comes before the menu is shown, because menu commands are offered to and carried out by the
    // first responder.
    becomeFirstResponder();
    auto menu = UXMenuController::sharedMenuController();
    menu->setTargetRectInView(bounds(), std::static_pointer_cast<UXView>(shared_from_this()));
    menu->setMenuVisibleAnimated(true, true);
}

// Limits the menu to copying; performActionWithSender accepts the same single action and must
// change along with this.
bool CompassCopyableLabel::canPerformActionWithSender(const std::string& action, const std::shared_ptr<KQObject>&) const
{
    return action == "copy:";
}

bool CompassCopyableLabel::performActionWithSender(const std::string& action, const std::shared_ptr<KQObject>&)
{
    if (action != "copy:") return false;
    // Takes the text at the moment of choosing, so if the label changed while the menu was open,
    // the newer text is copied.
    UXPasteboard::generalPasteboard()->setString(text());
    return true;
}

KQ_REGISTER_CLASS(CompassView)
KQ_REGISTER_CLASS(CompassCopyableLabel)
