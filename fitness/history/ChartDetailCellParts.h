#pragma once

// Parts of the day screen's chart detail cells: the key and value row of
// the cells' second page, and the weak target of the resting-energy timer,
// which lets the timer hold it strongly while it holds the cell weakly.
// Main thread.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

// A key on the left and a value on the right under a divider. The row spans
// the cells' first page; left to right it places its labels one page width
// further, on the second page.
class _PairedLabels : public UXView {
    KQ_CLASS(_PairedLabels, UXView)

public:
    static std::shared_ptr<_PairedLabels> init();
    void layoutSubviews() override;
    const std::shared_ptr<UXLabel>& keyLabel() const { return keyLabel_; }
    const std::shared_ptr<UXLabel>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<UXView>& topDivider() const { return topDivider_; }

protected:
    _PairedLabels() = default;

private:
    std::shared_ptr<UXLabel> keyLabel_, valueLabel_;
    std::shared_ptr<UXView> topDivider_;
};

// Forwards a timer's ticks as "onTick:" to its target while the target lives.
class _WeakTimerTarget : public KQObject {
    KQ_CLASS(_WeakTimerTarget, KQObject)

public:
    static std::shared_ptr<_WeakTimerTarget> init();
    std::shared_ptr<KQObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<KQObject>& target) { target_ = target; }
    void onTick(const KQTimerRef& timer);

protected:
    _WeakTimerTarget() = default;

private:
    std::weak_ptr<KQObject> target_;
};
