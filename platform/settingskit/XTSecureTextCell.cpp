#include "platform/settingskit/XTSecureTextCell.h"

std::shared_ptr<XTEditableTextCell> XTSecureEditableTextCellWithSpecifier(const XTSpecifierRef& specifier) {
    // No writer: what is typed reaches no setter and no row property.
    auto cell = XTEditableTextCell::initWithSpecifierWriter(specifier, nullptr);
    cell->refreshCellContentsWithSpecifier(specifier, KQValue());
    cell->textField()->setSecureTextEntry(true);
    if (specifier) {
        const KQValue keyboard = specifier->propertyForKey("keyboard");
        if (keyboard.isNumber()) cell->textField()->setKeyboardType(keyboard.integerValue());
    }
    return cell;
}
