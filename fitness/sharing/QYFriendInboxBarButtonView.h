#pragma once

// The friend list's inbox button: a contacts icon with the pending count's
// badge at its top right. It tracks its own touches, dims while pressed and
// reports a tap only for a touch that ends inside it.

#include <memory>
#include <optional>
#include <string>

#include "fitness/sharing/QYFriendInboxBadgeView.h"

class QYFriendInboxBarButtonView;

class QYFriendInboxBarButtonViewDelegate {
public:
    virtual ~QYFriendInboxBarButtonViewDelegate() = default;
    virtual void didTapInboxBarButtonView(QYFriendInboxBarButtonView& view) = 0;
};

class QYFriendInboxBarButtonView : public UXView {
    KQ_CLASS(QYFriendInboxBarButtonView, UXView)

public:
    static constexpr double kPressedAlpha = 0.2;
    static constexpr double kPressDuration = 0.2;
    static std::shared_ptr<QYFriendInboxBarButtonView> init();

    void layoutSubviews() override;
    void setTintColor(UXColorRef color);
    void setBadgeText(std::optional<std::string> text);
    std::shared_ptr<QYFriendInboxBarButtonViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QYFriendInboxBarButtonViewDelegate>& delegate) { delegate_ = delegate; }

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    bool _touchesInside(const UXTouchSet& touches) const;
    void _animateToTappedState(bool pressed);

    const std::shared_ptr<UXImageView>& contactsImageView() const { return contactsImageView_; }
    const std::shared_ptr<QYFriendInboxBadgeView>& badgeView() const { return badgeView_; }

protected:
    QYFriendInboxBarButtonView() = default;

private:
    std::shared_ptr<UXImageView> contactsImageView_;
    std::shared_ptr<QYFriendInboxBadgeView> badgeView_;
    std::weak_ptr<QYFriendInboxBarButtonViewDelegate> delegate_;
};
