#include "platform/settingskit/XTLinkCell.h"

#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(XTBadgedTableCell)
KQ_REGISTER_CLASS(XTLinkCell)

namespace {

struct Prequeued {
    std::mutex mutex;
    std::vector<std::shared_ptr<XTLinkCell>> cells;
};

Prequeued& prequeued() {
    static Prequeued* p = [] {
        auto* made = new Prequeued();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->cells.clear();
        });
        return made;
    }();
    return *p;
}

}  // namespace

std::shared_ptr<XTBadgedTableCell> XTBadgedTableCell::init() {
    auto cell = std::shared_ptr<XTBadgedTableCell>(new XTBadgedTableCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "XTBadgedTableCell", nullptr);
    return cell;
}

std::shared_ptr<XTLinkCell> XTLinkCell::init() {
    auto cell = std::shared_ptr<XTLinkCell>(new XTLinkCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "XTLinkCell", nullptr);
    return cell;
}

UXImageRef XTBlankIconImage() { return XTTableCell::blankIcon(); }

size_t createPrequeuedXTTableCells(size_t count) {
    std::lock_guard lock(prequeued().mutex);
    while (prequeued().cells.size() < count) prequeued().cells.push_back(XTLinkCell::init());
    return prequeued().cells.size();
}

std::shared_ptr<XTLinkCell> XTDequeuePrequeuedLinkCell() {
    std::lock_guard lock(prequeued().mutex);
    if (prequeued().cells.empty()) return XTLinkCell::init();
    auto cell = prequeued().cells.back();
    prequeued().cells.pop_back();
    return cell;
}
