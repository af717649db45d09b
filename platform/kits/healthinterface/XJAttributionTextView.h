#pragma once

// The attribution line under a description: a text view that is never
// edited and takes no scrolling, whose links act only when it is selectable.

#include <memory>

#include "platform/ui/UXTextView.h"

class XJAttributionTextView : public UXTextView {
    KQ_CLASS(XJAttributionTextView, UXTextView)

public:
    static std::shared_ptr<XJAttributionTextView> initWithAttributedTextSelectable(UXAttributedStringRef text, bool selectable);

protected:
    XJAttributionTextView() = default;
};
