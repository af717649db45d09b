#pragma once

// A row of segments with titles, one of them selected; a user's choice
// sends the value-changed event, setting the selection from code does not.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXControls.h"

class UXSegmentedControl : public UXControl {
    KQ_CLASS(UXSegmentedControl, UXControl)

public:
    static constexpr int64_t kNoSegment = -1;

    static std::shared_ptr<UXSegmentedControl> initWithItems(std::vector<std::string> titles);
    int64_t numberOfSegments() const { return int64_t(titles_.size()); }
    std::optional<std::string> titleForSegmentAtIndex(int64_t index) const;
    void setTitleForSegmentAtIndex(std::string title, int64_t index);
    // kNoSegment, or 0 … segments − 1; other values are ignored.
    int64_t selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int64_t index);
    // What a tap on a segment does: select it and send the value-changed event.
    void _selectSegmentAsUser(int64_t index);

protected:
    UXSegmentedControl() = default;

private:
    std::vector<std::string> titles_;
    int64_t selected_ = kNoSegment;
};
