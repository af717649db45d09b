/*
 * Declares a view controller that serves as its table's data source and delegate and also answers
 * the row buttons, the invite screen and the inbox delegate calls. The sections live in one map
 * keyed by type, while the table speaks in indexes that count the shown sections, so the index
 * callbacks need _sectionTypeForSectionIndex to get from one to the other. Instances come from the
 * factory as shared pointers, which self() depends on.
 */
#pragma once

// The sharing tab's inbox: competition requests received and sent,
// competitions under way, invitations received and sent, and the friends
// grouped by who hides activity from whom. From it the user accepts or
// ignores, removes or withdraws, opens a friend's detail, invites friends
// and messages all active friends. Only non-empty sections show, in type
// order. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "fitness/sharing/QYFriendInboxIncomingTableViewCell.h"
#include "fitness/sharing/QYAddFriendViewController.h"
#include "fitness/sharing/QYFriendDetailCollectionViewController.h"
#include "fitness/sharing/QYSharingServices.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPrivacyLinkController.h"
#include "platform/ui/UXTableView.h"

// The values double as the keys of sections_, and std::map walks its keys in ascending order, so
// renumbering an entry moves its section on screen. With only types 1, 4 and 7 present, table
// sections 0, 1 and 2 are those three, in that order.
enum QYFriendInboxSectionType : int64_t {
    QYFriendInboxSectionTypeFriendsRequestingMeToCompete = 0,
    QYFriendInboxSectionTypeFriendsCompetingWithMe = 1,
    QYFriendInboxSectionTypeFriendsRequestedToCompeteByMe = 2,
    QYFriendInboxSectionTypeFriendsInvitingMe = 3,
    QYFriendInboxSectionTypeFriendsWithNoHiding = 4,
    QYFriendInboxSectionTypeFriendsMyDataIsHiddenFrom = 5,
    QYFriendInboxSectionTypeFriendsHidingDataFromMe = 6,
    QYFriendInboxSectionTypeFriendsInvitedByMe = 7,
};

// Lets other code have a row removed or the list rebuilt without knowing the controller class. A
// row is named by its cell because an index path kept from earlier points at another row once one
// above it has gone.
class QYKinloopInboxViewControllerDelegate {
public:
    virtual ~QYKinloopInboxViewControllerDelegate() = default;
    virtual void removeCellFromTable(UXTableViewCell& cell) = 0;
    virtual void reloadDataAnimated(bool animated) = 0;
};

class QYFriendInboxTableViewController : public UXViewController,
                                         public UXTableViewDataSource,
                                         public UXTableViewDelegate,
                                         public QYAddFriendViewControllerDelegate,
                                         public QYFriendInboxIncomingTableViewCellDelegate,
                                         public QYKinloopInboxViewControllerDelegate {
    KQ_CLASS(QYFriendInboxTableViewController, UXViewController)

public:
    static std::shared_ptr<QYFriendInboxTableViewController>
    initWithFriendListManagerFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
        const QYSharingServices& services);
    ~QYFriendInboxTableViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void reloadDataAnimated(bool animated) override;
    void removeCellFromTable(UXTableViewCell& cell) override;
    void removeCellAtIndexPath(UXIndexPath path);
    void incomingTableViewCellDidTapAccept(QYFriendInboxIncomingTableViewCell& cell) override;
    void incomingTableViewCellDidTapIgnore(QYFriendInboxIncomingTableViewCell& cell) override;
    void addFriendViewControllerDidDismiss(QYAddFriendViewController& controller) override;
    void _inviteFriends();
    void _sendMessageButtonTapped();
    void _doneButtonTapped();
    void _updateSections();
    // An index is a position, not a type: with only types 3 and 4 present, index 0 means type 3,
    // while a plain cast would give type 0. The result can be empty, so test it before use.
    std::optional<QYFriendInboxSectionType> _sectionTypeForSectionIndex(int64_t section) const;
    bool _isIndexPathEditable(UXIndexPath path) const;

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    // The title in a header view, in the competitions' gold for the three competition types.
    UXColorRef tableViewColorForHeaderTitleInSection(UXTableView& table, int64_t section) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    // Hands out the live map, not a copy, so a loop over it must not span a change to the
    // sections.
    const std::map<int64_t, KSFriendListSectionRef>& friendListSectionsByType() const { return sections_; }
    const std::shared_ptr<UXPrivacyLinkController>& privacyLink() const { return privacyLink_; }

protected:
    QYFriendInboxTableViewController() = default;

private:
    void presentErrorAlertWithMessage(const std::string& key);
    // Works only while a shared pointer owns the object, so not in the constructor or destructor.
    // A callback that stores the result keeps the controller alive for as long as the callback
    // exists.
    std::shared_ptr<QYFriendInboxTableViewController> self() {
        return std::static_pointer_cast<QYFriendInboxTableViewController>(shared_from_this());
    }
    QYSharingServices services_;
    std::shared_ptr<UXTableView> tableView_;
    std::map<int64_t, KSFriendListSectionRef> sections_;
    std::shared_ptr<UXPrivacyLinkController> privacyLink_;
    // Members are destroyed in reverse order of declaration, so this token goes before the
    // sections and the table.
    KQObserverToken friendsObserver_;
};
