#pragma once

// The tab's three message lists over the shared list: the inbox (neither
// deleted, blocked nor trashed; a row's trash moves it to the trash), the
// Deleted Messages list (trashed, not deleted; a row can be restored or
// deleted for good) and the Blocked Messages list (blocked, neither deleted
// nor trashed; deleted for good). Their bar buttons, mailbox rows and
// confirmation sheets come with the lists' own screens. Main thread only.

#include <memory>
#include <string>

#include "phone/Voicemail/XNVoicemailTableViewController.h"

class PHVoicemailInboxListViewController : public XNVoicemailTableViewController {
    KQ_CLASS(PHVoicemailInboxListViewController, XNVoicemailTableViewController)

public:
    static std::shared_ptr<PHVoicemailInboxListViewController> initWithNavigationControllerVoicemailController(
        const std::shared_ptr<PHVoicemailNavigationController>& navigation, const XNVoicemailControllerRef& controller);
    static bool showsMessage(const VMVoicemail& message);
    Predicate voicemailPredicate() const override;
    void performTableViewDestructiveActionAtIndexPath(UXIndexPath path) override;
    std::string folderName() override;
    bool hasContentToDisplay() override { return true; }

protected:
    PHVoicemailInboxListViewController() = default;
};

class PHVoicemailTrashListViewController : public XNVoicemailTableViewController {
    KQ_CLASS(PHVoicemailTrashListViewController, XNVoicemailTableViewController)

public:
    static std::shared_ptr<PHVoicemailTrashListViewController> initWithNavigationControllerVoicemailController(
        const std::shared_ptr<PHVoicemailNavigationController>& navigation, const XNVoicemailControllerRef& controller);
    static bool showsMessage(const VMVoicemail& message);
    Predicate voicemailPredicate() const override;
    void performTableViewDestructiveActionAtIndexPath(UXIndexPath path) override;
    bool respondsToPerformTableViewRestoreAction() const override { return true; }
    void performTableViewRestoreActionAtIndexPath(UXIndexPath path) override;
    std::string folderName() override;
    bool hasContentToDisplay() override { return !voicemails().empty(); }

protected:
    PHVoicemailTrashListViewController() = default;
};

class PHVoicemailBlockedListViewController : public XNVoicemailTableViewController {
    KQ_CLASS(PHVoicemailBlockedListViewController, XNVoicemailTableViewController)

public:
    static std::shared_ptr<PHVoicemailBlockedListViewController> initWithNavigationControllerVoicemailController(
        const std::shared_ptr<PHVoicemailNavigationController>& navigation, const XNVoicemailControllerRef& controller);
    static bool showsMessage(const VMVoicemail& message);
    Predicate voicemailPredicate() const override;
    void performTableViewDestructiveActionAtIndexPath(UXIndexPath path) override;
    std::string folderName() override;
    bool hasContentToDisplay() override { return !voicemails().empty(); }

protected:
    PHVoicemailBlockedListViewController() = default;
};
