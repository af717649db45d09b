/*
 * Registers the add-friend screen's class and builds a bare instance: both managers are accepted
 * but not kept, and no layout name or bundle is given.
 */
#include "fitness/sharing/QYSharingScreenStandIns.h"

KQ_REGISTER_CLASS(QYAddFriendViewController)

std::shared_ptr<QYAddFriendViewController> QYAddFriendViewController::initWithFriendListManagerFriendManager(
    std::shared_ptr<KSFriendListSectionManager>, std::shared_ptr<QYFriendManager>) {
    // The constructor is protected, so std::make_shared could not call it.
    auto screen = std::shared_ptr<QYAddFriendViewController>(new QYAddFriendViewController());
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return screen;
}
