/*
 * Builds a plain row that cannot be selected and whose text names the given class.
 */
#include "platform/kits/healthinterface/XJErrorTableViewCell.h"

#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJErrorTableViewCell)

std::shared_ptr<XJErrorTableViewCell> XJErrorTableViewCell::initWithClassName(std::string className) {
    std::shared_ptr<XJErrorTableViewCell> cell(new XJErrorTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "XJErrorTableViewCell");
    cell->className_ = std::move(className);
    // Reads the member, since the parameter has already been moved from.
    const std::string text = "Error: " + cell->className_;
    cell->setText(text);
    cell->textLabel()->setText(text);
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    return cell;
}
