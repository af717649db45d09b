/*
 * Builds the layer tree and its geometry, makes a view's layer on demand, and keeps transactions
 * and timing curves as plain calculation and bookkeeping. A layer sits under one parent at a time,
 * so adding it first detaches it; parents own their sublayers, which point back weakly.
 * Transactions live in process-wide stacks that grow and shrink together, and the setters act on
 * the innermost open one.
 */
#include "platform/ui/UXLayer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/ui/UXView.h"

// An axis of zero length gives the identity. A quarter turn about z has the first row (0, 1, 0,
// 0), so the point (1, 0, 0) goes to (0, 1, 0).
UXTransform3D UXTransform3D::makeRotation(double angle, double x, double y, double z)
{
    double length = std::sqrt(x * x + y * y + z * z);
    UXTransform3D t;
    if (length == 0) return t;
    x /= length, y /= length, z /= length;
    double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    // Row-vector form: the transpose of the column-vector rotation.
    t.m = {{{c + x * x * k, x * y * k + z * s, x * z * k - y * s, 0},
            {x * y * k - z * s, c + y * y * k, y * z * k + x * s, 0},
            {x * z * k + y * s, y * z * k - x * s, c + z * z * k, 0},
            {0, 0, 0, 1}}};
    return t;
}

UXTransform3D UXTransform3D::makeTranslation(double tx, double ty, double tz)
{
    UXTransform3D t;
    t.m[3] = {tx, ty, tz, 1};
    return t;
}

// With row vectors the left matrix acts first: a quarter turn about z followed by translate(10, 0,
// 0) takes (1, 0, 0) to (0, 1, 0), then to (10, 1, 0).
UXTransform3D UXTransform3D::concat(const UXTransform3D& other) const
{
    UXTransform3D out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[i][k] * other.m[k][j];
            out.m[i][j] = sum;
        }
    return out;
}

// The angle comes back between -π and π, so a turn of 270 degrees reads as -90.
double UXTransform3D::zRotation() const { return std::atan2(m[0][1], m[0][0]); }

std::shared_ptr<UXLayer> UXLayer::layer() { return std::shared_ptr<UXLayer>(new UXLayer()); }

void UXLayer::addSublayer(const std::shared_ptr<UXLayer>& layer)
{
    KQ_ASSERT(layer && layer.get() != this);
    layer->removeFromSuperlayer();
    layer->superlayer_ = std::static_pointer_cast<UXLayer>(shared_from_this());
    sublayers_.push_back(layer);
}

void UXLayer::insertSublayerBelow(const std::shared_ptr<UXLayer>& layer, const std::shared_ptr<UXLayer>& sibling)
{
    addSublayer(layer);
    auto at = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    if (at == sublayers_.end()) return;
    // The layer was just appended, so taking it off the end leaves the iterator to an earlier
    // sibling valid.
    sublayers_.pop_back();
    sublayers_.insert(at, layer);
}

void UXLayer::removeFromSuperlayer()
{
    auto parent = superlayer();
    if (!parent) return;
    // Holds the layer alive, since the parent's list may own the last reference to it.
    auto keep = std::static_pointer_cast<UXLayer>(shared_from_this());
    std::erase(parent->sublayers_, keep);
    superlayer_.reset();
}

GRRect UXLayer::frame() const
{
    return {position_.x - anchorPoint_.x * bounds_.width(), position_.y - anchorPoint_.y * bounds_.height(),
            bounds_.width(), bounds_.height()};
}

void UXLayer::setFrame(GRRect frame)
{
    // Keeps the bounds origin and the anchor. With the anchor at (0.5, 0.5), the frame (10, 20,
    // 100, 40) gives the position (60, 40), from which frame() gets 10 and 20 back.
    bounds_ = {bounds_.x(), bounds_.y(), frame.width(), frame.height()};
    position_ = {frame.x() + anchorPoint_.x * frame.width(), frame.y() + anchorPoint_.y * frame.height()};
}

std::shared_ptr<UXShapeLayer> UXShapeLayer::layer() { return std::shared_ptr<UXShapeLayer>(new UXShapeLayer()); }

const std::shared_ptr<UXLayer>& UXView::layer()
{
    if (!layer_) {
        layer_ = UXLayer::layer();
        layer_->_setViewLayer();
        // Size and centre are copied from the view once, when the layer is first asked for.
        layer_->setBounds({0, 0, bounds().width(), bounds().height()});
        layer_->setPosition(center());
    }
    return layer_;
}

namespace {

struct TransactionState {
    std::vector<bool> disable;
    // One completion slot per open transaction.
    std::vector<std::function<void()>> completions;
    std::vector<double> durations;
    int committed = 0;
    std::vector<double> committedDurations;
};

TransactionState& transactions()
{
    static TransactionState* s = [] {
        auto* made = new TransactionState();
        // Overwrites the state in place, so the pointer kept in s stays valid after a reset.
        kq::detail::addTestResetHook([made] { *made = TransactionState(); });
        return made;
    }();
    return *s;
}

}  // namespace

void UXTransaction::begin()
{
    auto& t = transactions();
    t.disable.push_back(false);
    t.completions.emplace_back();
    t.durations.push_back(0.25);
}

void UXTransaction::commit()
{
    auto& t = transactions();
    KQ_ASSERT_MSG(!t.disable.empty(), "commit without begin");
    t.disable.pop_back();
    // Taken out before the pops and run last, so the block sees this transaction closed and may
    // open others.
    std::function<void()> completion = std::move(t.completions.back());
    t.completions.pop_back();
    t.committedDurations.push_back(t.durations.back());
    t.durations.pop_back();
    ++t.committed;
    if (completion) completion();
}

void UXTransaction::setCompletionBlock(std::function<void()> block)
{
    auto& t = transactions();
    if (!t.completions.empty()) t.completions.back() = std::move(block);
}

bool UXTransaction::disableActions()
{
    auto& t = transactions();
    // Only the innermost transaction counts: one begun inside a transaction with actions disabled
    // starts at false.
    return !t.disable.empty() && t.disable.back();
}

void UXTransaction::setDisableActions(bool disable)
{
    auto& t = transactions();
    if (!t.disable.empty()) t.disable.back() = disable;
}

void UXTransaction::setAnimationDuration(double seconds)
{
    auto& t = transactions();
    if (!t.durations.empty()) t.durations.back() = seconds;
}

std::vector<double> UXTransaction::_committedAnimationDurations() { return transactions().committedDurations; }

int UXTransaction::depth() { return static_cast<int>(transactions().disable.size()); }
int UXTransaction::committedCount() { return transactions().committed; }

double UXMediaTimingFunction::evaluate(double x) const
{
    x = std::clamp(x, 0.0, 1.0);
    auto bezier = [](double a, double b, double t) {
        double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // x(t) rises with t for control points inside the unit square: bisect it.
    double lo = 0, hi = 1;
    // Sixty halvings exhaust a double's precision. For easeIn at x = 0.5, the first midpoint has x
    // = 0.6575, so hi drops to 0.5; the search ends near t = 0.374, where y is about 0.315.
    for (int i = 0; i < 60; ++i) {
        double mid = (lo + hi) / 2;
        (bezier(x1_, x2_, mid) < x ? lo : hi) = mid;
    }
    return bezier(y1_, y2_, (lo + hi) / 2);
}

KQ_REGISTER_CLASS(UXLayer)
KQ_REGISTER_CLASS(UXShapeLayer)
