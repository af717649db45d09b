#pragma once

// A button a swipe shows on a table row: its style, title, background and
// what a tap on it does with the row's index path.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXTableView.h"

// Default is the destructive look; Normal the plain one.
enum class UXTableViewRowActionStyle : int64_t { Default = 0, Destructive = 0, Normal = 1 };

class UXTableViewRowAction : public KQObject {
    KQ_CLASS(UXTableViewRowAction, KQObject)

public:
    using Handler = std::function<void(UXTableViewRowAction& action, UXIndexPath path)>;
    static std::shared_ptr<UXTableViewRowAction> rowActionWithStyleTitleHandler(UXTableViewRowActionStyle style,
                                                                                std::string title, Handler handler)
    {
        auto action = std::shared_ptr<UXTableViewRowAction>(new UXTableViewRowAction());
        action->style_ = style;
        action->title_ = std::move(title);
        action->handler_ = std::move(handler);
        return action;
    }

    UXTableViewRowActionStyle style() const { return style_; }
    const std::string& title() const { return title_; }
    const UXColorRef& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UXColorRef color) { backgroundColor_ = std::move(color); }
    // A tap on the button.
    void _perform(UXIndexPath path)
    {
        if (handler_) handler_(*this, path);
    }

protected:
    UXTableViewRowAction() = default;

private:
    UXTableViewRowActionStyle style_ = UXTableViewRowActionStyle::Default;
    std::string title_;
    UXColorRef backgroundColor_;
    Handler handler_;
};
