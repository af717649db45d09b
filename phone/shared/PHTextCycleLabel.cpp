#include "phone/shared/PHTextCycleLabel.h"

#include "platform/ui/UXLayer.h"

KQ_REGISTER_CLASS(PHTextCycleLabel)

std::shared_ptr<PHTextCycleLabel> PHTextCycleLabel::initWithFrame(GRRect frame) {
    auto label = std::shared_ptr<PHTextCycleLabel>(new PHTextCycleLabel());
    label->_initWithFrame(frame);
    return label;
}

PHTextCycleLabel::~PHTextCycleLabel() {
    if (timer_) timer_->invalidate();
}

void PHTextCycleLabel::startCyclingStrings() {
    if (cycleStrings_.empty()) return;
    index_ = 0;
    UXLabel::setText(cycleStrings_[0]);
    shown_ = text();
    if (timer_) timer_->invalidate();
    // The timer holds the label while it cycles.
    auto self = std::static_pointer_cast<PHTextCycleLabel>(shared_from_this());
    timer_ = KQTimer::scheduledTimer(kCycleInterval, true, [self](const KQTimerRef&) {
        auto label = self;  // stopping drops the timer and this closure with it
        // Text set through the plain label (or styled text) is text from outside too: it stays.
        if (label->text() != label->shown_)
            label->stopCycling();
        else
            label->cycleToNextString();
    });
}

void PHTextCycleLabel::cycleToNextString() {
    if (cycleStrings_.empty()) return;
    index_ = index_ + 1 >= static_cast<int64_t>(cycleStrings_.size()) ? 0 : index_ + 1;
    layer()->addTransitionForKey({"fade", double(0.7f), "easeInEaseOut"}, PHTextCycleLabelTransitionKey);
    UXLabel::setText(cycleStrings_[static_cast<size_t>(index_)]);
    shown_ = text();
}

void PHTextCycleLabel::setText(std::optional<std::string> text) {
    UXLabel::setText(std::move(text));
    stopCycling();
}

void PHTextCycleLabel::stopCycling() {
    if (timer_ && timer_->isValid()) {
        timer_->invalidate();
        timer_ = nullptr;
        index_ = 0;
    }
}
