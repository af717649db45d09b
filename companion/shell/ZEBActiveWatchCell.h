#pragma once

// The row at the top of the watch settings that shows the displayed watch
// (illustration, name, edition and size) and opens the paired device list;
// and the two list pages of the app's pending follow-up items. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/shell/ZEBWatchView.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/followup/XFFollowUpController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"

inline constexpr const char ZEBActiveWatchDetailKey[] = "ZEBActiveWatchDetail";
inline constexpr const char ZEBFollowUpItemKey[] = "FollowUpItemKey";
inline constexpr const char ZEBFollowUpURLKey[] = "URLKey";
inline constexpr const char ZEBFollowUpClientIdentifier[] = "com.orvane.Zizazi";

class ZEBActiveWatchCell : public XTTableCell {
    KQ_CLASS(ZEBActiveWatchCell, XTTableCell)

public:
    static std::shared_ptr<ZEBActiveWatchCell> init();
    ~ZEBActiveWatchCell() override;

    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    void layoutSubviews() override;
    void updateWatchForFaceChange();
    // The watch's icon for the settings search: 29.5 x 33 points.
    UXImageRef searchIconImage();

    const std::shared_ptr<ZEBWatchView>& watchView() const { return watchView_; }
    const std::shared_ptr<UXLabel>& watchName() const { return watchName_; }
    const std::shared_ptr<UXLabel>& watchDetails() const { return watchDetails_; }
    const std::shared_ptr<UXStackView>& labelStack() const { return labelStack_; }
    // The name label's line count for a text-size category.
    static int64_t nameLinesForContentSizeCategory(const std::string& category);

protected:
    ZEBActiveWatchCell() = default;
    void _initCell();

private:
    std::shared_ptr<ZEBWatchView> watchView_;
    std::shared_ptr<UXLabel> watchName_, watchDetails_;
    std::shared_ptr<UXStackView> labelStack_;
    VXPairedDeviceRegistry::DeviceRef device_;
    int faceToken_ = -1;
};

// The pending follow-up items, one row each.
class ZEBFollowUpDetailViewController : public XTListController {
    KQ_CLASS(ZEBFollowUpDetailViewController, XTListController)

public:
    static std::shared_ptr<ZEBFollowUpDetailViewController> init();
    std::vector<XTSpecifierRef> specifiers() override;

protected:
    ZEBFollowUpDetailViewController() = default;

private:
    std::optional<std::vector<XTSpecifierRef>> made_;
};

// One item's actions as buttons; a tap completes the item and opens the action's URL.
class ZEBFollupUpItemDetailViewController : public XTListController {
    KQ_CLASS(ZEBFollupUpItemDetailViewController, XTListController)

public:
    static std::shared_ptr<ZEBFollupUpItemDetailViewController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void completeTask(const XTSpecifierRef& row);

protected:
    ZEBFollupUpItemDetailViewController() = default;

private:
    std::optional<std::vector<XTSpecifierRef>> made_;
};
