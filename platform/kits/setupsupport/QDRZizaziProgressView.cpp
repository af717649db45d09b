#include "platform/kits/setupsupport/QDRZizaziProgressView.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(QDRZizaziProgressView)

namespace {
constexpr double kRingSide = 56;

std::atomic<int64_t>& lastProgress() {
    static std::atomic<int64_t> percent{0};
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] { percent = 0; });
        return true;
    }();
    (void)hooked;
    return percent;
}
}  // namespace

std::shared_ptr<QDRZizaziProgressView> QDRZizaziProgressView::initWithStyleVersion(int64_t style, bool modernWatch) {
    auto view = std::shared_ptr<QDRZizaziProgressView>(new QDRZizaziProgressView());
    view->_initWithFrame({});
    view->style_ = style;
    view->modern_ = modernWatch;
    return view;
}

void QDRZizaziProgressView::setCurrentProgress(double progress) {
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    setNeedsDisplay();
}

GRSize QDRZizaziProgressView::sizeThatFits(GRSize) const { return {kRingSide, kRingSide}; }

int64_t QDRZizaziInitialSyncCompletionState() { return QDRZizaziInitialSyncAskCoordinator; }

int64_t QDRZizaziInitialSyncProgress() { return lastProgress().load(); }

void QDRZizaziSetInitialSyncProgress(double fraction) {
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    lastProgress() = int64_t(std::floor(clamped * 100 + 1e-9));
}
