#pragma once

// The keyboard's return key on a text field. A field's delegate that also
// answers UXTextFieldReturnDelegate decides what return does; a field whose
// delegate does not answer it takes the return and does nothing more.

#include "platform/ui/UXControls.h"

class UXTextFieldReturnDelegate {
public:
    virtual ~UXTextFieldReturnDelegate() = default;
    // False refuses the return.
    virtual bool textFieldShouldReturn(UXTextField& field) = 0;
};

// What the return key does on the field: false when the field is not being
// edited, its return key is disabled (enabled only with text, and there is
// none; UXTextInputTraits.h) or its delegate refuses.
bool UXTextFieldPressReturn(UXTextField& field);
