#pragma once

// The companion app's list base (keeps settings search current when its rows
// are reloaded) and two of its cells.

#include <memory>

#include "platform/settingskit/XTLinkCell.h"
#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXView.h"

class ZEBListController : public XTListController {
    KQ_CLASS(ZEBListController, XTListController)

public:
    static std::shared_ptr<ZEBListController> init();
    virtual bool reloadingSpecifiersUpdatesSearchModel() { return false; }
    // With the hook above YES and a list loaded before: each new row's old
    // partner (same identifier; groups too) is reloaded in the search model,
    // new rows other than groups are added and old rows left are removed.
    void reloadSpecifiers() override;

protected:
    ZEBListController() = default;
};

class ZEBBadgedTableCell : public XTBadgedTableCell {
    KQ_CLASS(ZEBBadgedTableCell, XTBadgedTableCell)

public:
    static std::shared_ptr<ZEBBadgedTableCell> init();
    std::shared_ptr<UXImageView> badgeImageView;

protected:
    ZEBBadgedTableCell() = default;
};

// A cell whose title shrinks to fit instead of being cut.
class ZEBShrinkingTextCell : public XTTableCell {
    KQ_CLASS(ZEBShrinkingTextCell, XTTableCell)

public:
    static std::shared_ptr<ZEBShrinkingTextCell> init();
    bool adjustsFontSizeToFitWidth() const { return true; }

protected:
    ZEBShrinkingTextCell() = default;
};
