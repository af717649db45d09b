/*
 * Builds the text field with a default frame 200 wide and 31 high at the origin.
 */
#include "platform/kits/healthinterface/XJCaretOptionalTextField.h"

KQ_REGISTER_CLASS(XJCaretOptionalTextField)

std::shared_ptr<XJCaretOptionalTextField> XJCaretOptionalTextField::init() {
    std::shared_ptr<XJCaretOptionalTextField> field(new XJCaretOptionalTextField());
    field->setFrame(GRRect(0, 0, 200, 31));
    return field;
}
