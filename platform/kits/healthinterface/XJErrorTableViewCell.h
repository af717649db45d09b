#pragma once

// The row a page shows where it cannot make one: a plain row naming the class
// that made it, so the gap is seen instead of a crash.

#include <memory>
#include <string>

#include "platform/ui/UXTableView.h"

class XJErrorTableViewCell : public UXTableViewCell {
    KQ_CLASS(XJErrorTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<XJErrorTableViewCell> initWithClassName(std::string className);
    const std::string& madeByClassName() const { return className_; }

protected:
    XJErrorTableViewCell() = default;

private:
    std::string className_;
};
