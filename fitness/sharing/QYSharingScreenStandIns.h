#pragma once

// Stand-ins for the sharing screens the friend list opens and that come
// later (the friend detail and the add-friend screen): the
// initialisers the friend list calls, what they were given, and the add
// friend delegate. The real screens replace them under the same names.

#include <memory>
#include <optional>

#include "fitness/sharing/QYSharingServices.h"
#include "platform/ui/UXViewController.h"

class QYFriendDetailCollectionViewController : public UXViewController {
    KQ_CLASS(QYFriendDetailCollectionViewController, UXViewController)

public:
    static std::shared_ptr<QYFriendDetailCollectionViewController>
    initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
        const QYSharingServices& services, KSFriendRef record, _XJFitnessFriendActivitySnapshotRef snapshot,
        std::optional<KQDate> snapshotDate);
    const KSFriendRef& friendRecord() const { return friend_; }
    const _XJFitnessFriendActivitySnapshotRef& snapshot() const { return snapshot_; }
    const std::optional<KQDate>& snapshotDate() const { return date_; }

protected:
    QYFriendDetailCollectionViewController() = default;

private:
    KSFriendRef friend_;
    _XJFitnessFriendActivitySnapshotRef snapshot_;
    std::optional<KQDate> date_;
};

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
