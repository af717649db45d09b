#pragma once

// A label that shows its strings in turn: the first at once, then the next
// every 2.5 seconds with a 0.7-second fade. Text set from outside ends the
// cycle. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/ui/UXLabel.h"

inline constexpr const char PHTextCycleLabelTransitionKey[] = "labelTextChangeTransition";

class PHTextCycleLabel : public UXLabel {
    KQ_CLASS(PHTextCycleLabel, UXLabel)

public:
    static constexpr double kCycleInterval = 2.5;
    static std::shared_ptr<PHTextCycleLabel> initWithFrame(GRRect frame);
    ~PHTextCycleLabel() override;

    const std::vector<std::string>& cycleStrings() const { return cycleStrings_; }
    void setCycleStrings(std::vector<std::string> strings) { cycleStrings_ = std::move(strings); }
    int64_t currentCycleStringIndex() const { return index_; }
    bool isCycling() const { return timer_ && timer_->isValid(); }
    void startCyclingStrings();
    void cycleToNextString();
    // From outside: shows the text and ends a running cycle.
    void setText(std::optional<std::string> text);

protected:
    PHTextCycleLabel() = default;

private:
    void stopCycling();

    std::vector<std::string> cycleStrings_;
    std::optional<std::string> shown_;
    KQTimerRef timer_;
    int64_t index_ = 0;
};
