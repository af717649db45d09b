/*
 * Holds one choice offered with a preview. The factory fills in the action completely, no setter
 * changes it later, and _choose runs the stored handler with the action and the preview it was
 * chosen under.
 */
#pragma once

// The actions under a peeked preview: a title, a style and what choosing
// it does.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

enum class UXPreviewActionStyle : int64_t { Default = 0, Selected = 1, Destructive = 2 };

class UXViewController;

class UXPreviewAction : public KQObject {
    KQ_CLASS(UXPreviewAction, KQObject)

public:
    using Handler = std::function<void(UXPreviewAction& action, const std::shared_ptr<UXViewController>& previewViewController)>;
    static std::shared_ptr<UXPreviewAction> actionWithTitleStyleHandler(std::string title, UXPreviewActionStyle style,
                                                                        Handler handler) {
        auto action = std::shared_ptr<UXPreviewAction>(new UXPreviewAction());
        action->title_ = std::move(title);
        action->style_ = style;
        action->handler_ = std::move(handler);
        return action;
    }
    const std::string& title() const { return title_; }
    UXPreviewActionStyle style() const { return style_; }
    // The person chose it under the preview of `preview`.
    void _choose(const std::shared_ptr<UXViewController>& preview) {
        // The check matters because calling an empty std::function throws; without a handler,
        // choosing does nothing.
        if (handler_) handler_(*this, preview);
    }

protected:
    UXPreviewAction() = default;

private:
    std::string title_;
    UXPreviewActionStyle style_ = UXPreviewActionStyle::Default;
    // Owned by the action, so a handler that captures a shared pointer to its own action keeps
    // both alive for good.
    Handler handler_;
};
using UXPreviewActionRef = std::shared_ptr<UXPreviewAction>;
