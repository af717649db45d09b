#pragma once

// The tab's three message lists over the shared list: the inbox (neither
// deleted, blocked nor trashed; a row's trash moves it to the trash; then a
// mailbox row for each non-empty sub-list), the Deleted Messages list
// (trashed, not deleted; a row can be restored or deleted for good, or all
// at once) and the Blocked Messages list (blocked, neither deleted nor
// trashed; deleted for good, one or all). The inbox edits either several
// rows at once (a toolbar with Mark as Read and Delete, the tab bar hidden)
// or one swiped row (no toolbar, the tab bar stays). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/Voicemail/XNVoicemailTableViewController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableViewMultipleSelection.h"

class PHVoicemailInboxListViewController : public XNVoicemailTableViewController, public UXTableViewDeselectionDelegate {
    KQ_CLASS(PHVoicemailInboxListViewController, XNVoicemailTableViewController)

public:
    static std::shared_ptr<PHVoicemailInboxListViewController> initWithNavigationControllerVoicemailController(
        const std::shared_ptr<PHVoicemailNavigationController>& navigation, const XNVoicemailControllerRef& controller);
    static bool showsMessage(const VMVoicemail& message);
    Predicate voicemailPredicate() const override;
    void performTableViewDestructiveActionAtIndexPath(UXIndexPath path) override;
    // Never a mailbox row: reports the assertion and answers the title.
    std::string folderName() override;
    std::string navigationBarText() const;
    // The title of an open row's trash button.
    std::string cellDetailDestructiveActionText() const;
    bool hasContentToDisplay() override;
    bool respondsToWillShowVoicemails() const override { return true; }
    void willShowVoicemails(const std::vector<VMVoicemailRef>& all) override;
    bool shouldShowTrashSubFolder() const { return !trashVoicemails_.empty(); }
    bool shouldShowBlockedSubFolder() const { return !blockedVoicemails_.empty(); }
    // The list a mailbox row opens.
    std::shared_ptr<XNVoicemailTableViewController> viewControllerAtIndexPath(UXIndexPath path);
    const std::shared_ptr<UXBarButtonItem>& editItem();

    void viewDidLoad() override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UXTableView& table,
                                                                                         UXIndexPath path) override;
    void tableViewDidDeselectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // A swipe on one row: editing of that row alone.
    void tableViewWillBeginEditingRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidEndEditingRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void setEditingAnimated(bool editing, bool animated) override;
    bool isSwipeToDelete() const { return swipeToDelete_; }
    const std::shared_ptr<UXBarButtonItem>& readButton() const { return readButton_; }
    const std::shared_ptr<UXBarButtonItem>& deleteButton() const { return deleteButton_; }

    // Some account of the manager can change its greeting.
    bool shouldShowGreetingButton();
    // Presents the greeting change flow.
    void greetingButtonTapped();

protected:
    PHVoicemailInboxListViewController() = default;

private:
    void _updateGreetingButtonAllowed();
    void _updateToolbarButtons();
    bool _selectionContainsUnreadVoicemail();
    void _markAsRead();
    void _delete();

    bool swipeToDelete_ = false;
    std::shared_ptr<UXBarButtonItem> readButton_, deleteButton_;
    std::vector<VMVoicemailRef> trashVoicemails_, blockedVoicemails_;
    std::shared_ptr<UXBarButtonItem> editItem_;
};

// The Deleted and Blocked lists' common part: their title and confirmed
// all-rows button, enabled while the tab holds any message, their count
// text, their swipe title and their open row's trash button.
class PHVoicemailSubListViewController : public XNVoicemailTableViewController {
    KQ_CLASS(PHVoicemailSubListViewController, XNVoicemailTableViewController)

public:
    bool hasContentToDisplay() override { return !voicemails().empty(); }
    bool respondsToWillShowVoicemails() const override { return true; }
    void willShowVoicemails(const std::vector<VMVoicemailRef>& all) override;
    std::string messageCountText() const;
    // The list's title and its open row's trash-button title.
    std::string navigationBarText() const;
    std::string cellDetailDestructiveActionText() const;
    void viewDidLoad() override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UXTableView& table,
                                                                                         UXIndexPath path) override;
    virtual void allRowsButtonTapped() = 0;

protected:
    struct Texts {
        const char* title;
        const char* allRowsButton;
        const char* swipe;
        const char* rowButton;
        bool rowButtonDestructive;
    };
    PHVoicemailSubListViewController() = default;
    virtual Texts texts() const = 0;
};

class PHVoicemailTrashListViewController : public PHVoicemailSubListViewController {
    KQ_CLASS(PHVoicemailTrashListViewController, PHVoicemailSubListViewController)

public:
    static std::shared_ptr<PHVoicemailTrashListViewController> initWithNavigationControllerVoicemailController(
        const std::shared_ptr<PHVoicemailNavigationController>& navigation, const XNVoicemailControllerRef& controller);
    static bool showsMessage(const VMVoicemail& message);
    Predicate voicemailPredicate() const override;
    void performTableViewDestructiveActionAtIndexPath(UXIndexPath path) override;
    bool respondsToPerformTableViewRestoreAction() const override { return true; }
    void performTableViewRestoreActionAtIndexPath(UXIndexPath path) override;
    std::string folderName() override;
    // The confirmation sheet; its destructive action turns the button off and deletes every row.
    void clearAllTapped();
    void allRowsButtonTapped() override { clearAllTapped(); }

protected:
    PHVoicemailTrashListViewController() = default;
    Texts texts() const override { return {"DELETED", "CLEAR_ALL", "CLEAR", "UNDELETE", false}; }
};

class PHVoicemailBlockedListViewController : public PHVoicemailSubListViewController {
    KQ_CLASS(PHVoicemailBlockedListViewController, PHVoicemailSubListViewController)

public:
    static std::shared_ptr<PHVoicemailBlockedListViewController> initWithNavigationControllerVoicemailController(
        const std::shared_ptr<PHVoicemailNavigationController>& navigation, const XNVoicemailControllerRef& controller);
    static bool showsMessage(const VMVoicemail& message);
    Predicate voicemailPredicate() const override;
    void performTableViewDestructiveActionAtIndexPath(UXIndexPath path) override;
    std::string folderName() override;
    // The confirmation sheet; its destructive action deletes every row (the button stays on).
    void deleteAllTapped();
    void allRowsButtonTapped() override { deleteAllTapped(); }

protected:
    PHVoicemailBlockedListViewController() = default;
    Texts texts() const override { return {"BLOCKED", "DELETE_ALL", "DELETE", "DELETE", true}; }
};
