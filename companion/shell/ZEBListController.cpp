/*
 * Reloads a settings list and, when reloadingSpecifiersUpdatesSearchModel says so, passes the
 * difference between the old and new rows to the shared search model. The rows are matched by
 * identifier after the base class has rebuilt them. Two small cell classes are created here as
 * well.
 */
#include "companion/shell/ZEBListController.h"

#include <algorithm>

#include "companion/shell/ZEBLog.h"
#include "platform/settingskit/XTSearchModel.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(ZEBListController)
KQ_REGISTER_CLASS(ZEBBadgedTableCell)
KQ_REGISTER_CLASS(ZEBShrinkingTextCell)

std::shared_ptr<ZEBListController> ZEBListController::init() {
    auto list = std::shared_ptr<ZEBListController>(new ZEBListController());
    list->_initListController();
    return list;
}

void ZEBListController::reloadSpecifiers() {
    if (!reloadingSpecifiersUpdatesSearchModel()) return XTListController::reloadSpecifiers();
    // Read before the base reload. Asked afterwards, a first load would look like a repeated one
    // and its rows would be added to the search model.
    const bool hadList = loaded_ || hasSpecifiers();
    // A copy, because the base reload replaces the list's own rows.
    std::vector<XTSpecifierRef> old = mutableSpecifiers();
    XTListController::reloadSpecifiers();
    loaded_ = true;
    if (!hadList) return;
    auto& model = XTSearchModel::sharedInstance();
    for (const auto& row : mutableSpecifiers()) {
        auto partner = std::find_if(old.begin(), old.end(), [&](const auto& o) { return o->identifier() == row->identifier(); });
        if (partner != old.end()) {
            model.reloadRootSpecifier(*partner);
            // Taking the partner out keeps the matching one to one: with two old rows "A" and one
            // new "A", the first is reloaded and the second is left over for removal.
            old.erase(partner);
        } else if (!row->isGroup()) {
            KQLogDefault(zeb_log(), "ADD: %@", row->identifier());
            model.addRootSpecifier(row);
        }
    }
    for (const auto& row : old) {
        KQLogDefault(zeb_log(), "REMOVE: %@", row->identifier());
        model.removeRootSpecifier(row);
    }
}

int64_t ZEBListController::numberOfSectionsInTableView(UXTableView& table) {
    loaded_ = true;
    return XTListController::numberOfSectionsInTableView(table);
}

std::shared_ptr<ZEBBadgedTableCell> ZEBBadgedTableCell::init() {
    auto cell = std::shared_ptr<ZEBBadgedTableCell>(new ZEBBadgedTableCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, reuseIdentifierForClassAndType(0), nullptr);
    return cell;
}

std::string ZEBBadgedTableCell::reuseIdentifierForClassAndType(int64_t) { return "ZEBBadgedTableCell"; }

std::shared_ptr<ZEBShrinkingTextCell> ZEBShrinkingTextCell::init() {
    auto cell = std::shared_ptr<ZEBShrinkingTextCell>(new ZEBShrinkingTextCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "ZEBShrinkingTextCell", nullptr);
    return cell;
}

// The toolkit's label has no disabled look; the title keeps its colour.
void ZEBShrinkingTextCell::layoutSubviews() {
    // Set before the base layout so that the same pass already works with a shrinking title.
    if (const auto& title = textLabel()) title->setAdjustsFontSizeToFitWidth(true);
    XTTableCell::layoutSubviews();
}
