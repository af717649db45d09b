#include "platform/kits/compassdial/KQCompassDial.h"

#include <cmath>
#include <numbers>

#include "platform/core/KQShared.h"

std::shared_ptr<KQCompassRotatingView> KQCompassRotatingView::initWithFrame(GRRect frame)
{
    auto made = std::shared_ptr<KQCompassRotatingView>(new KQCompassRotatingView());
    made->_initWithFrame(frame);
    return made;
}

double KQCompassRotatingView::angle() const
{
    double turn = std::fmod(-heading_ * std::numbers::pi / 180, 2 * std::numbers::pi);
    if (turn < 0) turn += 2 * std::numbers::pi;
    return turn;
}

std::shared_ptr<KQCompassDialBackgroundView> KQCompassDialBackgroundView::initWithFrameForLaunchSnapshot(GRRect frame,
                                                                                                         bool snapshot)
{
    auto made = std::shared_ptr<KQCompassDialBackgroundView>(new KQCompassDialBackgroundView());
    made->_initWithFrame(frame);
    made->snapshot_ = snapshot;
    return made;
}

bool KQCompassDialBackgroundView::setCrosshairOffset(GRSize offset)
{
    if (offset == crosshairOffset_) return false;
    crosshairOffset_ = offset;
    return true;
}

namespace {
int& alerts()
{
    static int* count = [] {
        auto* made = new int(0);
        kq::detail::addTestResetHook([made] { *made = 0; });
        return made;
    }();
    return *count;
}
}  // namespace

void KQCompassCalibration::showCalibrationAlert() { ++alerts(); }

int KQCompassDialTesting::calibrationAlertCount() { return alerts(); }

KQ_REGISTER_CLASS(KQCompassRotatingView)
KQ_REGISTER_CLASS(KQCompassDialBackgroundView)
