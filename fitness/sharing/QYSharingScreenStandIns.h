#pragma once

// The stand-in for the add-friend screen the friend list opens, which comes
// later: the initialiser the friend list calls and the add friend delegate.
// The real screen replaces it under the same name. The friend detail comes
// with it, as the list opens both.

#include <memory>
#include <optional>

#include "fitness/sharing/QYFriendDetailCollectionViewController.h"
#include "fitness/sharing/QYSharingServices.h"
#include "platform/ui/UXViewController.h"

class QYAddFriendViewController;

class QYAddFriendViewControllerDelegate {
public:
    virtual ~QYAddFriendViewControllerDelegate() = default;
    virtual void addFriendViewControllerDidDismiss(QYAddFriendViewController& controller) = 0;
};

class QYAddFriendViewController : public UXViewController {
    KQ_CLASS(QYAddFriendViewController, UXViewController)

public:
    static std::shared_ptr<QYAddFriendViewController> initWithFriendListManagerFriendManager(
        std::shared_ptr<KSFriendListSectionManager> friendListManager, std::shared_ptr<QYFriendManager> friendManager);
    std::shared_ptr<QYAddFriendViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QYAddFriendViewControllerDelegate>& delegate) { delegate_ = delegate; }

protected:
    QYAddFriendViewController() = default;

private:
    std::weak_ptr<QYAddFriendViewControllerDelegate> delegate_;
};
