#pragma once

// A text field that can hide its caret and refuse text selection (a picker
// row shows its choice in one). Main thread.

#include <memory>

#include "platform/ui/UXControls.h"

class XJCaretOptionalTextField : public UXTextField {
    KQ_CLASS(XJCaretOptionalTextField, UXTextField)
public:
    static std::shared_ptr<XJCaretOptionalTextField> init();
    bool caretHidden() const { return caretHidden_; }
    void setCaretHidden(bool hidden) { caretHidden_ = hidden; }
    bool allowsTextSelection() const { return allowsSelection_; }
    void setAllowsTextSelection(bool allows) { allowsSelection_ = allows; }

protected:
    XJCaretOptionalTextField() = default;

private:
    bool caretHidden_ = false;
    bool allowsSelection_ = true;
};
