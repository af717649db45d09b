#include "platform/kits/setupsupport/QDRZizaziProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRZizaziInitialSync.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QDRZizaziProgressView)

namespace {
constexpr double kRingSide = 56;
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
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    percentLabel_->setText(std::to_string(QDRZizaziWholePercent(progress_)) + "%");
    setNeedsDisplay();
}

GRSize QDRZizaziProgressView::sizeThatFits(GRSize) const { return {kRingSide, kRingSide}; }

int64_t QDRZizaziInitialSyncCompletionState() {
    auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    const auto pairingID = watch ? watch->pairingID() : std::nullopt;
    if (!pairingID) return QDRZizaziInitialSyncAskCoordinator;
    auto monitor = QDRZizaziInitialSyncMonitor::sharedMonitor();
    const auto known = monitor->knownCompletion(*pairingID);
    if (!known) {
        monitor->refresh(*pairingID);
        return QDRZizaziInitialSyncAskCoordinator;
    }
    return *known ? QDRZizaziInitialSyncComplete : QDRZizaziInitialSyncNotComplete;
}

int64_t QDRZizaziInitialSyncProgress() { return QDRZizaziInitialSyncMonitor::sharedMonitor()->progressPercent(); }
