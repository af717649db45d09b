#include "fitness/sharing/QYSharingScreenStandIns.h"

KQ_REGISTER_CLASS(QYFriendDetailCollectionViewController)
KQ_REGISTER_CLASS(QYAddFriendViewController)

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
