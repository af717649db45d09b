#include "fitness/sharing/QYSharingScreenStandIns.h"

KQ_REGISTER_CLASS(QYFriendDetailCollectionViewController)
KQ_REGISTER_CLASS(QYAddFriendViewController)
KQ_REGISTER_CLASS(QYFriendInboxTableViewController)

std::shared_ptr<QYFriendDetailCollectionViewController>
QYFriendDetailCollectionViewController::initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
    const QYSharingServices&, KSFriendRef record, _XJFitnessFriendActivitySnapshotRef snapshot, std::optional<KQDate> snapshotDate) {
    auto detail = std::shared_ptr<QYFriendDetailCollectionViewController>(new QYFriendDetailCollectionViewController());
    detail->_initWithLayoutNameBundle(std::nullopt, nullptr);
    detail->friend_ = std::move(record);
    detail->snapshot_ = std::move(snapshot);
    detail->date_ = snapshotDate;
    return detail;
}

std::shared_ptr<QYAddFriendViewController> QYAddFriendViewController::initWithFriendListManagerFriendManager(
    std::shared_ptr<KSFriendListSectionManager>, std::shared_ptr<QYFriendManager>) {
    auto screen = std::shared_ptr<QYAddFriendViewController>(new QYAddFriendViewController());
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return screen;
}

std::shared_ptr<QYFriendInboxTableViewController>
QYFriendInboxTableViewController::initWithFriendListManagerFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
    const QYSharingServices&) {
    auto inbox = std::shared_ptr<QYFriendInboxTableViewController>(new QYFriendInboxTableViewController());
    inbox->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return inbox;
}
