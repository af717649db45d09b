// The Recents list's details page of a call.

#include "phone/Recents/XNRecentsTableViewController.h"
#include "phone/Ringset/Contacts/PCContactStore+Ringset.h"
#include "platform/ui/UXNavigationController.h"

// More than one remote handle leads to a pushed list of contacts, one or none to a single card. A
// group call whose list comes back null, or that has no navigation controller to push on, shows
// nothing.
void XNRecentsTableViewController::showRecentCallDetailsViewControllerForRecentCallAnimated(const QYRecentCallRef& call,
                                                                                            bool animated) {
    if (!call) return;
    auto nav = navigationController();
    if (call->remoteParticipantHandles().size() >= 2) {
        if (auto list = multipleContactsViewControllerForRecentCall(call); list && nav) nav->pushViewControllerAnimated(list, true);
        return;
    }
    showCardForRecentCallAnimated(call, animated);
}

PCContactStoreRef XNRecentsTableViewController::_cardSuggestedContactStore() const {
    return PCContactStoreRingset::suggestedContactStore();
}

// The pointer comes from shared_from_this, so a shared_ptr must already own the object.
std::shared_ptr<PHRecentCallCards> XNRecentsTableViewController::_cardOwner() {
    return kq::as<XNRecentsTableViewController>(shared_from_this());
}
