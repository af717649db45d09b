#include "platform/ui/UXSegmentedControl.h"

KQ_REGISTER_CLASS(UXSegmentedControl)

std::shared_ptr<UXSegmentedControl> UXSegmentedControl::initWithItems(std::vector<std::string> titles) {
    auto control = std::shared_ptr<UXSegmentedControl>(new UXSegmentedControl());
    control->_initWithFrame({});
    control->titles_ = std::move(titles);
    return control;
}

std::optional<std::string> UXSegmentedControl::titleForSegmentAtIndex(int64_t index) const {
    if (index < 0 || index >= numberOfSegments()) return std::nullopt;
    return titles_[size_t(index)];
}

void UXSegmentedControl::setTitleForSegmentAtIndex(std::string title, int64_t index) {
    if (index >= 0 && index < numberOfSegments()) titles_[size_t(index)] = std::move(title);
}

void UXSegmentedControl::setSelectedSegmentIndex(int64_t index) {
    if (index == kNoSegment || (index >= 0 && index < numberOfSegments())) selected_ = index;
}

void UXSegmentedControl::_selectSegmentAsUser(int64_t index) {
    if (index < 0 || index >= numberOfSegments()) return;
    selected_ = index;
    sendActionsForControlEvents(UXControlEvents::ValueChanged);
}
