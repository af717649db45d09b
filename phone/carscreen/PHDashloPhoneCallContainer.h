#pragma once

// The in-call row of the car screen: one cell (title over subtitle) per
// entry of its data source, side by side at equal widths across the whole
// row; shrinking removes cells from the right, and after setNeedsMerge a
// shrink merges every cell into the first. Reloads may be asked from any
// thread; they pass one process-wide serial queue and reach the main queue
// in order. The host that feeds it is outside the car screen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"

class PHDashloPhoneCallContainer;

class XNDashloPhoneCallContainerDataSource {
public:
    virtual ~XNDashloPhoneCallContainerDataSource() = default;
    virtual uint64_t numberOfViewCellsForPhoneCallContainer(PHDashloPhoneCallContainer&) = 0;
    virtual std::optional<std::string> phoneCallContainerTitleForViewCellAtIndex(PHDashloPhoneCallContainer&, uint64_t) = 0;
    virtual std::optional<std::string> phoneCallContainerSubtitleForViewCellAtIndex(PHDashloPhoneCallContainer&, uint64_t) = 0;
    virtual bool phoneCallContainerCellIsDimmedAtIndex(PHDashloPhoneCallContainer&, uint64_t) = 0;
};

class XNDashloPhoneCallContainerDelegate {
public:
    virtual ~XNDashloPhoneCallContainerDelegate() = default;
    // Optional: false means the delegate does not take taps.
    virtual bool respondsToPhoneCallViewTapped() const { return false; }
    virtual void phoneCallContainerPhoneCallViewTappedAtIndex(PHDashloPhoneCallContainer&, uint64_t) {}
};

class PHDashloPhoneCallViewCell : public UXControl {
    KQ_CLASS(PHDashloPhoneCallViewCell, UXControl)

public:
    static constexpr double kHeight = 62.5;
    static std::shared_ptr<PHDashloPhoneCallViewCell> initWithFrame(GRRect frame);
    void setTitleSubtitleAnimated(std::optional<std::string> title, std::optional<std::string> subtitle, bool animated);
    void setDimmedAnimated(bool dimmed, bool animated);
    void setEnabled(bool enabled) override;
    bool canBecomeFocused() const { return false; }

    const std::shared_ptr<UXLabel>& mainLabel() const { return mainLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const UXLayoutConstraintRef& containerSpecificLeftConstraint() const { return left_; }
    void setContainerSpecificLeftConstraint(UXLayoutConstraintRef c) { left_ = std::move(c); }
    const UXLayoutConstraintRef& containerSpecificRightConstraint() const { return right_; }
    void setContainerSpecificRightConstraint(UXLayoutConstraintRef c) { right_ = std::move(c); }

protected:
    PHDashloPhoneCallViewCell() = default;

private:
    std::shared_ptr<UXLabel> mainLabel_, subtitleLabel_;
    UXLayoutConstraintRef left_, right_;
};

class PHDashloPhoneCallContainer : public UXView {
    KQ_CLASS(PHDashloPhoneCallContainer, UXView)

public:
    static std::shared_ptr<PHDashloPhoneCallContainer> initWithFrame(GRRect frame);
    ~PHDashloPhoneCallContainer() override;

    // Held weakly; setting it reloads without animation.
    void setDataSource(std::weak_ptr<XNDashloPhoneCallContainerDataSource> dataSource);
    void setDelegate(std::weak_ptr<XNDashloPhoneCallContainerDelegate> delegate) { delegate_ = std::move(delegate); }
    void reloadData() { reloadDataAnimated(false); }
    void reloadDataAnimated(bool animated);
    void setNeedsMerge() { shouldMerge_ = true; }
    void updateCellAtIndexAnimated(const std::shared_ptr<PHDashloPhoneCallViewCell>& cell, uint64_t index, bool animated);
    static bool shouldReloadCellsWithNumberOfCells(uint64_t count) { return count != 0; }
    static KQQueueRef _reloadQueue();

    const std::vector<std::shared_ptr<PHDashloPhoneCallViewCell>>& visibleCells() const { return cells_; }
    bool shouldMerge() const { return shouldMerge_; }
    bool isMerging() const { return merging_; }
    void phoneCallViewCellTapped(UXControl& cell);

protected:
    PHDashloPhoneCallContainer() = default;

private:
    void updateNumberOfCellsWithNewValueAnimated(uint64_t count, bool animated);
    void createVisibleCells(uint64_t count);
    void removeVisibleCells(uint64_t count);
    void addConstraintsForNewCell(const std::shared_ptr<PHDashloPhoneCallViewCell>& cell);
    void updateLayoutAnimated(bool animated);
    void updateAllCellConstraints();
    void animateLayoutOfViewWithCompletionBlock(std::function<void(bool)> completion);
    void mergeVisibleCells();
    void removeAllConstraintsForCell(const std::shared_ptr<PHDashloPhoneCallViewCell>& cell);

    std::weak_ptr<XNDashloPhoneCallContainerDataSource> dataSource_;
    std::weak_ptr<XNDashloPhoneCallContainerDelegate> delegate_;
    std::vector<std::shared_ptr<PHDashloPhoneCallViewCell>> cells_;
    std::vector<UXLayoutConstraintRef> constraints_;
    bool shouldMerge_ = false;
    bool merging_ = false;
};
