/*
 * Holds an optional text together with the view that displays it, so the text can be set on a page
 * that has not loaded yet.
 */
#pragma once

// A page that shows one text whole, read-only, under its title.

#include <memory>
#include <optional>
#include <string>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXTextView.h"

class XJFullScreenTextViewController : public XJViewController {
    KQ_CLASS(XJFullScreenTextViewController, XJViewController)

public:
    static std::shared_ptr<XJFullScreenTextViewController> init();
    const std::optional<std::string>& detailText() const { return detailText_; }
    void setDetailText(std::optional<std::string> text);
    void viewDidLoad() override;
    // Null until viewDidLoad has run.
    const std::shared_ptr<UXTextView>& textView() const { return textView_; }

protected:
    XJFullScreenTextViewController() = default;

private:
    // Kept apart from the text view, which does not exist when the text is set early.
    std::optional<std::string> detailText_;
    std::shared_ptr<UXTextView> textView_;
};
