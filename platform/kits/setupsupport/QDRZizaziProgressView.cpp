/*
 * Draws the setup progress ring with its percentage in the middle, and reports the first sync of
 * the active watch from the shared monitor. A new progress value is cleaned and clamped, written
 * to the label and kept for the next draw, so the label and the arc come from the same number. The
 * two free functions hold no state of their own: they read what the monitor has already heard.
 */
#include "platform/kits/setupsupport/QDRZizaziProgressView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRZizaziInitialSync.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QDRZizaziProgressView)

namespace {
constexpr double kRingSide = 56;
constexpr double kRingWidth = 4;
}  // namespace

std::shared_ptr<QDRZizaziProgressView> QDRZizaziProgressView::initWithStyleVersion(int64_t style, bool modernWatch) {
    auto view = std::shared_ptr<QDRZizaziProgressView>(new QDRZizaziProgressView());
    view->_initWithFrame({});
    view->style_ = style;
    view->modern_ = modernWatch;
    view->percentLabel_ = UXLabel::initWithFrame({{0, 0}, {kRingSide, kRingSide}});
    view->percentLabel_->setTextAlignment(UXTextAlignment::Center);
    view->percentLabel_->setTextColor(UXColor::whiteColor());
    view->percentLabel_->setText("0%");
    view->addSubview(view->percentLabel_);
    return view;
}

void QDRZizaziProgressView::setCurrentProgress(double progress) {
    // Clamping does not remove NaN, so a value that is not finite becomes 0 before it can reach
    // the label or the arc's end angle.
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    percentLabel_->setText(std::to_string(QDRZizaziWholePercent(progress_)) + "%");
    setNeedsDisplay();
}

GRSize QDRZizaziProgressView::sizeThatFits(GRSize) const { return {kRingSide, kRingSide}; }

void QDRZizaziProgressView::layoutSubviews() {
    UXView::layoutSubviews();
    percentLabel_->setFrame({{0, 0}, bounds().size});
}

void QDRZizaziProgressView::_drawAppearanceInContext(UXGraphicsContext& context) {
    const GRSize size = bounds().size;
    const GRPoint centre{size.width / 2, size.height / 2};
    // The inset of half the stroke keeps the ring's outer edge inside the bounds: at 56 by 56 the
    // radius is 28 - 2 = 26.
    const double radius = std::min(size.width, size.height) / 2 - kRingWidth / 2;
    if (radius <= 0) return;
    kq::detail::strokeCircle(context, centre, radius, UXColor::colorWithWhiteAlpha(1, 0.25), kRingWidth);
    if (progress_ <= 0) return;
    // Angle 0 points right, so the arc starts a quarter turn earlier. A progress of 0.25 ends at
    // angle 0, on the right.
    const double top = -std::numbers::pi / 2;
    kq::detail::strokeArc(context, centre, radius, top, top + 2 * std::numbers::pi * progress_, UXColor::whiteColor(), kRingWidth);
}

int64_t QDRZizaziInitialSyncCompletionState() {
    auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    const auto pairingID = watch ? watch->pairingID() : std::nullopt;
    if (!pairingID) return QDRZizaziInitialSyncAskCoordinator;
    auto monitor = QDRZizaziInitialSyncMonitor::sharedMonitor();
    const auto known = monitor->knownCompletion(*pairingID);
    if (!known) {
        // This call still answers "ask"; a later call finds the result once the refresh has
        // brought one.
        monitor->refresh(*pairingID);
        return QDRZizaziInitialSyncAskCoordinator;
    }
    return *known ? QDRZizaziInitialSyncComplete : QDRZizaziInitialSyncNotComplete;
}

int64_t QDRZizaziInitialSyncProgress() { return QDRZizaziInitialSyncMonitor::sharedMonitor()->progressPercent(); }
