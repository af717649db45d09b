/*
 * Builds the edit-text cell of a secret from an ordinary one: it gets no writer, its contents are
 * refreshed with an empty value, and the row's keyboard properties go to its field.
 */
#include "platform/settingskit/XTSecureTextCell.h"

#include "platform/ui/UXTextInputTraits.h"

std::shared_ptr<XTEditableTextCell> XTSecureEditableTextCellWithSpecifier(const XTSpecifierRef& specifier) {
    // No writer: what is typed reaches no setter and no row property.
    auto cell = XTEditableTextCell::initWithSpecifierWriter(specifier, nullptr);
    // The row's stored value is deliberately not passed on here.
    cell->refreshCellContentsWithSpecifier(specifier, KQValue());
    cell->textField()->setSecureTextEntry(true);
    if (specifier) {
        const KQValue keyboard = specifier->propertyForKey("keyboard");
        if (keyboard.isNumber()) cell->textField()->setKeyboardType(keyboard.integerValue());
        UXTextInputTraits traits;
        // A property that is not a number leaves the default of UXTextInputTraits in place.
        if (const KQValue caps = specifier->propertyForKey("autoCaps"); caps.isNumber()) traits.autocapitalizationType = caps.integerValue();
        if (const KQValue correction = specifier->propertyForKey("autoCorrection"); correction.isNumber())
            traits.autocorrectionType = correction.integerValue();
        UXTextFieldSetInputTraits(*cell->textField(), traits);
    }
    return cell;
}
