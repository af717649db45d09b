#include "platform/kits/healthinterface/XJErrorTableViewCell.h"

#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJErrorTableViewCell)

std::shared_ptr<XJErrorTableViewCell> XJErrorTableViewCell::initWithLabel(std::string label) {
    std::shared_ptr<XJErrorTableViewCell> cell(new XJErrorTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "XJErrorTableViewCell");
    cell->label_ = label;
    cell->setText(label);
    cell->textLabel()->setText(std::move(label));
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    return cell;
}
