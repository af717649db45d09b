#include "platform/ui/UXTextFieldReturn.h"

bool UXTextFieldPressReturn(UXTextField& field) {
    if (!field.isEditing()) return false;
    auto delegate = field.delegate();
    auto* answers = dynamic_cast<UXTextFieldReturnDelegate*>(delegate.get());
    return !answers || answers->textFieldShouldReturn(field);
}
