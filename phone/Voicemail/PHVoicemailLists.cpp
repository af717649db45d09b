#include "phone/Voicemail/PHVoicemailLists.h"

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"

KQ_REGISTER_CLASS(PHVoicemailInboxListViewController)
KQ_REGISTER_CLASS(PHVoicemailTrashListViewController)
KQ_REGISTER_CLASS(PHVoicemailBlockedListViewController)

namespace {

std::string phoneAppText(const char* key) {
    auto bundle = KQBundle::bundleWithPath(KQRoot::resolve("/Applications/Callwright.app"));
    return bundle ? bundle->localizedStringForKey(key, "", "Voicemail") : std::string();
}

// The row's message handed to the model once its row is gone.
void removeRow(XNVoicemailTableViewController& list, UXIndexPath path,
               void (XNVoicemailController::*change)(const std::vector<VMVoicemailRef>&)) {
    std::weak_ptr<XNVoicemailController> model = list.voicemailController();
    list.performDeleteAtIndexPathsCompletionBlock({path}, [model, change](const std::vector<VMVoicemailRef>& removed) {
        if (auto controller = model.lock(); controller && !removed.empty()) ((*controller).*change)(removed);
    });
}

}  // namespace

bool PHVoicemailInboxListViewController::showsMessage(const VMVoicemail& m) {
    return !m.isDeleted() && !m.isBlocked() && !m.isTrashed();
}
bool PHVoicemailTrashListViewController::showsMessage(const VMVoicemail& m) { return m.isTrashed() && !m.isDeleted(); }
bool PHVoicemailBlockedListViewController::showsMessage(const VMVoicemail& m) {
    return m.isBlocked() && !m.isDeleted() && !m.isTrashed();
}

#define VM_LIST_BASICS(List)                                                                                         \
    std::shared_ptr<List> List::initWithNavigationControllerVoicemailController(                                     \
        const std::shared_ptr<PHVoicemailNavigationController>& navigation, const XNVoicemailControllerRef& controller) { \
        auto list = std::shared_ptr<List>(new List());                                                               \
        list->_initWithNavigationControllerVoicemailController(navigation, controller);                             \
        return list;                                                                                                 \
    }                                                                                                                \
    List::Predicate List::voicemailPredicate() const {                                                               \
        return [](const VMVoicemailRef& message) { return message && showsMessage(*message); };                     \
    }

VM_LIST_BASICS(PHVoicemailInboxListViewController)
VM_LIST_BASICS(PHVoicemailTrashListViewController)
VM_LIST_BASICS(PHVoicemailBlockedListViewController)

void PHVoicemailInboxListViewController::performTableViewDestructiveActionAtIndexPath(UXIndexPath path) {
    removeRow(*this, path, &XNVoicemailController::trashMessages);
}
std::string PHVoicemailInboxListViewController::folderName() { return phoneAppText("VOICE_MAIL"); }

void PHVoicemailTrashListViewController::performTableViewDestructiveActionAtIndexPath(UXIndexPath path) {
    removeRow(*this, path, &XNVoicemailController::deleteMessages);
}
void PHVoicemailTrashListViewController::performTableViewRestoreActionAtIndexPath(UXIndexPath path) {
    removeRow(*this, path, &XNVoicemailController::moveMessagesToInbox);
}
std::string PHVoicemailTrashListViewController::folderName() { return phoneAppText("DELETED_MESSAGES"); }

void PHVoicemailBlockedListViewController::performTableViewDestructiveActionAtIndexPath(UXIndexPath path) {
    removeRow(*this, path, &XNVoicemailController::deleteMessages);
}
std::string PHVoicemailBlockedListViewController::folderName() { return phoneAppText("BLOCKED_MESSAGES"); }
