#include "platform/ui/UXTextFieldReturn.h"

#include "platform/ui/UXTextInputTraits.h"

bool UXTextFieldPressReturn(UXTextField& field) {
    if (!field.isEditing()) return false;
    // A return key enabled only with text cannot be pressed on an empty field.
    if (field.text().empty() && UXTextFieldInputTraits(field).enablesReturnKeyAutomatically) return false;
    auto delegate = field.delegate();
    auto* answers = dynamic_cast<UXTextFieldReturnDelegate*>(delegate.get());
    return !answers || answers->textFieldShouldReturn(field);
}
