#pragma once

// The app row's cell: its icon comes lazily from the icon cache's memory
// layer, else from the watch through the icon client (one request per cell
// at a time); while it loads, the icon kept on disk from an earlier run,
// else the blank icon.

#include <memory>
#include <mutex>

#include "ZMKApp.h"
#include "platform/settingskit/XTTableCell.h"

class ZMKCell : public XTTableCell {
    KQ_CLASS(ZMKCell, XTTableCell)

public:
    static std::shared_ptr<ZMKCell> init();
    UXImageRef getLazyIcon() override;
    UXImageRef lazyIconPlaceholder() override;
    bool requestInProgress() const;
    void setRequestInProgress(bool inProgress);

protected:
    ZMKCell() = default;

private:
    mutable std::mutex mutex_;
    bool requestInProgress_ = false;
};

// A row's app, kept as its property "ZMKApp".
ZMKAppRef ZMKSpecifierApp(const XTSpecifier& row);
void ZMKSpecifierSetApp(XTSpecifier& row, const ZMKAppRef& app);
