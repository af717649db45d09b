#pragma once

// A rounded pill with a title and a short badge (the line to call from);
// a tap tells its delegate. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/UXView.h"

class KJPillView;

class KJPillViewDelegate {
public:
    virtual ~KJPillViewDelegate() = default;
    virtual void pillViewWasTapped(KJPillView&) {}
};

class KJPillView : public UXView {
    KQ_CLASS(KJPillView, UXView)

public:
    static std::shared_ptr<KJPillView> initWithTitleFrame(std::string title, GRRect frame);
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& badgeText() const { return badgeText_; }
    void setBadgeText(std::string text) { badgeText_ = std::move(text); }
    std::shared_ptr<KJPillViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KJPillViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // What a tap on the pill does.
    void _tap();

protected:
    KJPillView() = default;

private:
    std::string title_;
    std::string badgeText_;
    std::weak_ptr<KJPillViewDelegate> delegate_;
};
