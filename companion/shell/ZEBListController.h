#pragma once

// The companion app's list base (keeps settings search current when its rows
// are reloaded) and two of its cells.

#include <cstdint>
#include <memory>
#include <string>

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
    int64_t numberOfSectionsInTableView(UXTableView& table) override;

protected:
    ZEBListController() = default;

private:
    // Rows were asked for (by the table or a reload), even if none came: an empty list is a list.
    bool loaded_ = false;
};

class ZEBBadgedTableCell : public XTBadgedTableCell {
    KQ_CLASS(ZEBBadgedTableCell, XTBadgedTableCell)

public:
    static std::shared_ptr<ZEBBadgedTableCell> init();
    // One reuse pool whatever the row's cell type.
    static std::string reuseIdentifierForClassAndType(int64_t cellType);
    std::shared_ptr<UXImageView> badgeImageView;

protected:
    ZEBBadgedTableCell() = default;
};

// A cell whose title shrinks to fit instead of being cut.
class ZEBShrinkingTextCell : public XTTableCell {
    KQ_CLASS(ZEBShrinkingTextCell, XTTableCell)

public:
    static std::shared_ptr<ZEBShrinkingTextCell> init();
    void layoutSubviews() override;

protected:
    ZEBShrinkingTextCell() = default;
};
