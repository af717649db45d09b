#pragma once

// The cell a page shows for a row it cannot make: a plain row labelled with
// the page's name, so the gap is seen instead of a crash.

#include <memory>
#include <string>

#include "platform/ui/UXTableView.h"

class XJErrorTableViewCell : public UXTableViewCell {
    KQ_CLASS(XJErrorTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<XJErrorTableViewCell> initWithLabel(std::string label);
    const std::string& label() const { return label_; }

protected:
    XJErrorTableViewCell() = default;

private:
    std::string label_;
};
