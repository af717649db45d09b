/*
 * Runs three voicemail lists, the inbox, the trash and the blocked messages, over one shared
 * voicemail controller. Each list supplies a filter to the common table controller, and the
 * filters do not overlap, so a message that is not deleted belongs to exactly one list. The inbox
 * adds folder rows below its messages that open the other two, with counts it works out from the
 * same set of messages. Row changes run in a fixed order: the table takes the rows out first, and
 * its completion block then hands the removed messages to the model. The inbox also runs the
 * editing mode, which swaps the tab bar for a toolbar.
 */
#include "phone/Voicemail/PHVoicemailLists.h"

#include "phone/PhoneApplication.h"
#include "phone/Voicemail/PHVoicemailNavigationController.h"
#include "phone/Voicemail/VMAccountChangeFlows.h"
#include "phone/Voicemail/XNVoicemailTableHeaderView.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "platform/intl/KQDecimalNumber.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXBarVisibility.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(PHVoicemailInboxListViewController)
KQ_REGISTER_CLASS(PHVoicemailSubListViewController)
KQ_REGISTER_CLASS(PHVoicemailTrashListViewController)
KQ_REGISTER_CLASS(PHVoicemailBlockedListViewController)

namespace {


// The count of a sub-list's mailbox row: empty for none.
std::string countText(size_t count) {
    // Zero gives an empty string, so an empty folder shows no number rather than a 0.
    if (count == 0) return "";
    auto text = PhoneApplication::sharedNumberFormatter()->stringFromNumber(KQDecimalNumber::fromInteger(static_cast<int64_t>(count)));
    // If the formatter gives nothing, the plain digits are used: 1200 then reads "1200", without
    // any grouping the formatter might have added.
    return text.value_or(std::to_string(count));
}

// An open row's trash button: its title, and red for a deletion.
void styleTrashButton(const std::shared_ptr<UXTableViewCell>& cell, const std::string& title, bool destructive) {
    auto row = kq::as<XNVoicemailMessageTableViewCell>(cell);
    // A cell of another class, a null cell or a row without a trash button is left as it is, so
    // callers can pass whatever the table gave them.
    if (!row || !row->toolbar()->trashButton()) return;
    const auto& button = row->toolbar()->trashButton();
    button->setTitleForState(title, UXControlState::Normal);
    // The tint is set in both cases, so a row whose action is not a deletion cannot keep a red
    // colour set earlier.
    button->setTintColor(destructive ? UXColor::systemRedColor() : nullptr);
}

// The sheet of Clear All and Delete All: cancel does nothing.
void confirmAll(UXViewController& list, std::optional<std::string> title, std::optional<std::string> message,
                const char* destructiveKey, std::function<void()> destructive) {
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(std::move(title), std::move(message),
                                                                                 UXAlertControllerStyle::ActionSheet);
    // The work is captured by value because the user answers the sheet after this function has
    // returned, when its own argument no longer exists.
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(VMVoicemailText(destructiveKey), UXAlertActionStyle::Destructive,
                                                                [destructive](const UXAlertAction&) { destructive(); }));
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(VMVoicemailText("CLEAR_ALL_CANCEL_BUTTON_TITLE"),
                                                                UXAlertActionStyle::Cancel, {}));
    list.presentViewControllerAnimatedCompletion(sheet, true, {});
}

// Every row of the list out, then deleted for good.
void deleteEveryRow(XNVoicemailTableViewController& list) {
    // Held weakly so that a removal still in progress does not prolong the controller's life. If
    // the controller has gone when the block runs, the model step is skipped.
    std::weak_ptr<XNVoicemailController> model = list.voicemailController();
    list.performDeleteAtIndexPathsCompletionBlock(list.indexPathsForMessages(list.voicemails()),
                                                  [model](const std::vector<VMVoicemailRef>& removed) {
                                                      // The block receives messages and not index paths,
                                                      // since the paths stop naming the same rows once the
                                                      // table has changed. An empty result makes no call
                                                      // on the model.
                                                      if (auto controller = model.lock(); controller && !removed.empty())
                                                          controller->deleteMessages(removed);
                                                  });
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

// The three showsMessage tests must stay disjoint. Deleted rules a message out everywhere, trashed
// comes next, and blocked counts last: a message both blocked and trashed fails here, passes the
// trash test and fails the blocked test, so it appears once, in the trash.
bool PHVoicemailInboxListViewController::showsMessage(const VMVoicemail& m) {
    return !m.isDeleted() && !m.isBlocked() && !m.isTrashed();
}
bool PHVoicemailTrashListViewController::showsMessage(const VMVoicemail& m) { return m.isTrashed() && !m.isDeleted(); }
bool PHVoicemailBlockedListViewController::showsMessage(const VMVoicemail& m) {
    return m.isBlocked() && !m.isDeleted() && !m.isTrashed();
}

// Writes the factory and the filter for a list that needs no set-up beyond the common one. The
// inbox has its own versions below because its factory also places bar buttons. Inside each
// expansion showsMessage means that class's own static test, and the filter captures nothing, so
// it may outlive the list.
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

std::shared_ptr<PHVoicemailInboxListViewController> PHVoicemailInboxListViewController::initWithNavigationControllerVoicemailController(
    const std::shared_ptr<PHVoicemailNavigationController>& navigation, const XNVoicemailControllerRef& controller) {
    // The list is put in a shared_ptr before anything else, because the bar buttons below take
    // weak references through shared_from_this, which needs an existing owner.
    auto list = std::shared_ptr<PHVoicemailInboxListViewController>(new PHVoicemailInboxListViewController());
    list->_initWithNavigationControllerVoicemailController(navigation, controller);
    // Has to follow the common initialiser: the decision to show Greeting reads the voicemail
    // controller stored there, and without one the button would be left out.
    list->_updateGreetingButtonAllowed();
    // Edit is placed at once; willShowVoicemails takes it away again if there turn out to be no
    // messages.
    list->navigationItem()->setRightBarButtonItemAnimated(list->editItem(), false);
    return list;
}
PHVoicemailInboxListViewController::Predicate PHVoicemailInboxListViewController::voicemailPredicate() const {
    return [](const VMVoicemailRef& message) { return message && showsMessage(*message); };
}
VM_LIST_BASICS(PHVoicemailTrashListViewController)
VM_LIST_BASICS(PHVoicemailBlockedListViewController)

void PHVoicemailInboxListViewController::performTableViewDestructiveActionAtIndexPath(UXIndexPath path) {
    removeRow(*this, path, &XNVoicemailController::trashMessages);
}
// Folder names label the rows that open a sub-list, and viewControllerAtIndexPath gives just the
// trash or blocked list, so the inbox is not asked for one. Should the assertion return, the
// screen title still serves as a valid string.
std::string PHVoicemailInboxListViewController::folderName() {
    WXAssertionFailure("-[PHVoicemailInboxListViewController folderName] should never get called");
    return navigationBarText();
}

std::string PHVoicemailInboxListViewController::navigationBarText() const { return VMVoicemailText("VOICE_MAIL"); }
std::string PHVoicemailInboxListViewController::cellDetailDestructiveActionText() const { return VMVoicemailText("DELETE"); }
// The wording keys of a sub-list come from texts(), so the title, row button, swipe title and bar
// button can differ between lists while this code stays common.
std::string PHVoicemailSubListViewController::navigationBarText() const { return VMVoicemailText(texts().title); }
std::string PHVoicemailSubListViewController::cellDetailDestructiveActionText() const {
    return VMVoicemailText(texts().rowButton);
}

// An inbox without messages still has content while a folder does: with 0 inbox messages, 3
// trashed and 0 blocked this is true, and the empty notice stays away. The two folder vectors are
// as fresh as the last willShowVoicemails.
bool PHVoicemailInboxListViewController::hasContentToDisplay() {
    return !trashVoicemails_.empty() || !voicemails().empty() || !blockedVoicemails_.empty();
}

const std::shared_ptr<UXBarButtonItem>& PHVoicemailInboxListViewController::editItem() {
    // Made on first use and then kept, so removing the button from the bar and putting it back
    // reuses the same item.
    if (!editItem_) {
        // The list owns the item and the item owns its action, so a strong reference in the action
        // would be a cycle that keeps the list alive.
        std::weak_ptr<PHVoicemailInboxListViewController> weak = kq::as<PHVoicemailInboxListViewController>(shared_from_this());
        editItem_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Edit, [weak](UXBarButtonItem&) {
            if (auto list = weak.lock()) list->setEditingAnimated(!list->isEditing(), true);
        });
    }
    return editItem_;
}

// The argument must still contain trashed and blocked messages, because both folder counts are
// picked out of it. Each call replaces the two vectors whole, so nothing from an earlier call
// remains.
void PHVoicemailInboxListViewController::willShowVoicemails(const std::vector<VMVoicemailRef>& all) {
    auto item = navigationItem();
    if (!all.empty()) {
        item->setRightBarButtonItemAnimated(editItem(), false);
    } else {
        // Editing ends before the button goes, as the user would otherwise be left in editing mode
        // without the button that leaves it.
        if (isEditing()) setEditingAnimated(false, true);
        item->setRightBarButtonItemAnimated(nullptr, false);
    }
    // Uses the sub-lists' own tests, so the count on a folder row agrees with the messages that
    // the folder accepts.
    trashVoicemails_ = voicemailsPassingTest(all, [](const VMVoicemailRef& m) {
        return m && PHVoicemailTrashListViewController::showsMessage(*m);
    });
    blockedVoicemails_ = voicemailsPassingTest(all, [](const VMVoicemailRef& m) {
        return m && PHVoicemailBlockedListViewController::showsMessage(*m);
    });
}

void PHVoicemailInboxListViewController::viewDidLoad() {
    XNVoicemailTableViewController::viewDidLoad();
    navigationItem()->setTitle(navigationBarText());
    // Folder rows use another cell class than message rows, so they need their own factory.
    // tableViewCellForRowAtIndexPath dequeues with this same identifier.
    tableView()->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return XNVoicemailMailboxTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        XNVoicemailMailboxTableViewCell::reuseIdentifier());
    setContentUnavailableViewTitle(VMVoicemailText("NO_VOICEMAIL"));
    std::weak_ptr<PHVoicemailInboxListViewController> weak = kq::as<PHVoicemailInboxListViewController>(shared_from_this());
    readButton_ = UXBarButtonItem::initWithTitleStyleAction(VMVoicemailText("MARK_AS_READ"), UXBarButtonItemStyle::Plain,
                                                            [weak](UXBarButtonItem&) {
                                                                if (auto list = weak.lock()) list->_markAsRead();
                                                            });
    deleteButton_ = UXBarButtonItem::initWithTitleStyleAction(VMVoicemailText("DELETE"), UXBarButtonItemStyle::Plain,
                                                              [weak](UXBarButtonItem&) {
                                                                  if (auto list = weak.lock()) list->_delete();
                                                              });
    // The flexible space takes up the free width, which puts Mark as Read at one end of the
    // toolbar and Delete at the other.
    UXViewControllerSetToolbarItems(
        *this, {readButton_, UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItemFlexibleSpace, {}),
                deleteButton_});
    // The toolbar starts hidden; setEditingAnimated brings it in when editing mode begins.
    if (auto navigation = navigationController()) UXNavigationControllerSetToolbarHiddenAnimated(*navigation, true, false);
}

// One account that supports changing its greeting is enough, and the loop stops at the first.
// Without a controller or a manager the answer is no.
bool PHVoicemailInboxListViewController::shouldShowGreetingButton() {
    auto manager = voicemailController() ? voicemailController()->voicemailManager() : nullptr;
    if (!manager) return false;
    for (const auto& account : manager->accounts())
        if (account && manager->isGreetingChangeSupportedForAccountUUID(account->UUID())) return true;
    return false;
}

// Sets the left item in both outcomes, null or a new button, so calling it again after the
// accounts change also removes a button that no longer applies.
void PHVoicemailInboxListViewController::_updateGreetingButtonAllowed() {
    if (!shouldShowGreetingButton()) {
        navigationItem()->setLeftBarButtonItemAnimated(nullptr, false);
        return;
    }
    std::weak_ptr<PHVoicemailInboxListViewController> weak = kq::as<PHVoicemailInboxListViewController>(shared_from_this());
    navigationItem()->setLeftBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(VMVoicemailText("GREETING"), UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto list = weak.lock()) list->greetingButtonTapped();
                                                  }),
        false);
}

void PHVoicemailInboxListViewController::greetingButtonTapped() {
    presentViewControllerAnimatedCompletion(VMGreetingChangeViewController::initWithManager(voicemailManager()), true, {});
}

bool PHVoicemailInboxListViewController::_selectionContainsUnreadVoicemail() {
    if (!isViewLoaded()) return false;
    // Rows from this count on are folders, not messages. With 5 messages, row 4 is the last
    // message and rows 5 and 6 can be the trash and blocked folders, which must not be looked up
    // as messages.
    auto count = static_cast<int64_t>(voicemails().size());
    for (auto path : UXTableViewIndexPathsForSelectedRows(*tableView()))
        if (path.row < count)
            if (auto message = messageAtIndex(path.row); message && !message->isRead()) return true;
    return false;
}

// The buttons are made in viewDidLoad, so an earlier call finds them null and does nothing. With
// two messages selected that are both read, Delete is enabled and Mark as Read is not.
void PHVoicemailInboxListViewController::_updateToolbarButtons() {
    if (!readButton_ || !deleteButton_) return;
    bool editing = isEditing();
    readButton_->setEnabled(editing && _selectionContainsUnreadVoicemail());
    deleteButton_->setEnabled(editing && !UXTableViewIndexPathsForSelectedRows(*tableView()).empty());
}

void PHVoicemailInboxListViewController::_markAsRead() {
    std::vector<VMVoicemailRef> messages;
    // Each message is collected once however often the selection yields it, and a row without a
    // message is skipped. The linear search keeps the selection's order.
    for (auto path : UXTableViewIndexPathsForSelectedRows(*tableView()))
        if (auto message = messageAtIndex(path.row);
            message && std::find(messages.begin(), messages.end(), message) == messages.end())
            messages.push_back(message);
    if (!messages.empty() && voicemailController()) voicemailController()->markMessagesAsRead(messages);
    // Editing ends even if nothing was selected or no controller was there to mark the messages.
    setEditingAnimated(false, true);
}

void PHVoicemailInboxListViewController::_delete() {
    std::weak_ptr<PHVoicemailInboxListViewController> weak = kq::as<PHVoicemailInboxListViewController>(shared_from_this());
    // The model call and the end of editing wait for the completion block, so the rows are taken
    // out while the table is still in the mode in which they were selected.
    performDeleteAtIndexPathsCompletionBlock(UXTableViewIndexPathsForSelectedRows(*tableView()),
                                             [weak](const std::vector<VMVoicemailRef>& removed) {
                                                 auto list = weak.lock();
                                                 if (!list) return;
                                                 if (list->voicemailController() && !removed.empty())
                                                     list->voicemailController()->trashMessages(removed);
                                                 // Outside the test above on purpose of control flow:
                                                 // an empty removal makes no model call but still
                                                 // leaves editing mode.
                                                 list->setEditingAnimated(false, true);
                                             });
}

void PHVoicemailInboxListViewController::tableViewWillBeginEditingRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Raised before the base call so that any setEditingAnimated made during it already sees a
    // swipe and leaves the toolbar hidden.
    swipeToDelete_ = true;
    PHTableViewController::tableViewWillBeginEditingRowAtIndexPath(table, path);
}

void PHVoicemailInboxListViewController::tableViewDidEndEditingRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Lowered again when the swipe ends; if it stayed up, a later tap on Edit would be taken for a
    // swipe and the toolbar would not appear.
    swipeToDelete_ = false;
    PHTableViewController::tableViewDidEndEditingRowAtIndexPath(table, path);
}

void PHVoicemailInboxListViewController::setEditingAnimated(bool editing, bool animated) {
    // Multiple selection is set before the base class switches mode, so the table enters editing
    // already able to select several rows. The view test skips this step for a list not yet
    // loaded.
    if (isViewLoaded()) tableView()->setAllowsMultipleSelectionDuringEditing(editing);
    XNVoicemailTableViewController::setEditingAnimated(editing, animated);
    auto navigation = navigationController();
    auto tabs = UXViewControllerTabBarController(*this);
    // Two cases want the normal bars: leaving editing, and a swipe on one row, which counts as
    // editing but has its own button. For editing true with swipeToDelete_ true, the toolbar is
    // hidden and the tab bar shown.
    if (!editing || swipeToDelete_) {
        if (navigation) UXNavigationControllerSetToolbarHiddenAnimated(*navigation, true, animated);
        if (tabs) UXTabBarControllerShowBarWithTransition(*tabs, UXTabBarTransitionShow);
        return;
    }
    if (tabs) UXTabBarControllerHideBarWithTransition(*tabs, UXTabBarTransitionHide);
    // Runs before the toolbar appears, so its buttons show the present selection from the start
    // and not the state left by the last editing session.
    _updateToolbarButtons();
    if (navigation) UXNavigationControllerSetToolbarHiddenAnimated(*navigation, false, animated);
}

// Meant for rows past the messages; a message row would also fall through to the blocked list.
// With 5 messages and both folders shown, row 5 is the trash and row 6 the blocked list. If the
// trash row is not shown, row 5 is the blocked list. Null means there is no navigation controller
// to ask.
std::shared_ptr<XNVoicemailTableViewController> PHVoicemailInboxListViewController::viewControllerAtIndexPath(UXIndexPath path) {
    auto tab = voicemailNavigationController();
    if (!tab) return nullptr;
    auto first = static_cast<int64_t>(voicemails().size());
    if (path.row == first && shouldShowTrashSubFolder()) return tab->trashViewController();
    return tab->blockedViewController();
}

int64_t PHVoicemailInboxListViewController::tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) {
    int64_t rows = XNVoicemailTableViewController::tableViewNumberOfRowsInSection(table, section);
    // Five messages with both folders shown make 7 rows. The order of these extra rows is set by
    // viewControllerAtIndexPath, so a new folder row needs a change in both places.
    rows += (shouldShowTrashSubFolder() ? 1 : 0) + (shouldShowBlockedSubFolder() ? 1 : 0);
    // The empty notice is settled here so that it is brought up to date each time the table asks
    // for its row count.
    setContentUnavailableAnimated(!hasContentToDisplay(), false);
    return rows;
}

std::shared_ptr<UXTableViewCell> PHVoicemailInboxListViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                   UXIndexPath path) {
    // Message rows come from the base class; the rest are folder rows built below. This is the
    // same boundary as in the selection methods, so the three have to agree.
    if (path.row < static_cast<int64_t>(voicemails().size())) {
        auto cell = XNVoicemailTableViewController::tableViewCellForRowAtIndexPath(table, path);
        styleTrashButton(cell, cellDetailDestructiveActionText(), true);
        return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier(XNVoicemailMailboxTableViewCell::reuseIdentifier());
    auto mailbox = kq::as<XNVoicemailMailboxTableViewCell>(cell);
    auto list = viewControllerAtIndexPath(path);
    // If the cell has another class or no list can be found, the cell goes back without new text.
    if (mailbox && list) {
        mailbox->titleLabel()->setText(list->folderName());
        // Counted from the inbox's own filtering: a sub-list made just now has not loaded yet.
        bool trash = kq::as<PHVoicemailTrashListViewController>(list) != nullptr;
        mailbox->subtitleLabel()->setText(countText(trash ? trashVoicemails_.size() : blockedVoicemails_.size()));
    }
    return cell;
}

void PHVoicemailInboxListViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    XNVoicemailTableViewController::tableViewDidSelectRowAtIndexPath(table, path);
    // Separators redrawn: off, then single line again.
    table.metrics().separatorStyle = 0;
    table.metrics().separatorStyle = 1;
    // Selecting a message can change what the toolbar allows, while a folder row goes on to open
    // its list.
    if (path.row < static_cast<int64_t>(voicemails().size())) {
        _updateToolbarButtons();
        return;
    }
    if (auto list = viewControllerAtIndexPath(path); list && navigationController())
        navigationController()->pushViewControllerAnimated(list, true);
}

// Needed as well as the select method: when the last chosen message is deselected, Delete has to
// be disabled again. Folder rows leave the buttons alone.
void PHVoicemailInboxListViewController::tableViewDidDeselectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (path.row < static_cast<int64_t>(voicemails().size())) _updateToolbarButtons();
}

std::optional<std::string> PHVoicemailInboxListViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UXTableView&, UXIndexPath) {
    return VMVoicemailText("DELETE");
}

// Here the message is deleted through the model instead of being moved, unlike the inbox's action
// of the same name.
void PHVoicemailTrashListViewController::performTableViewDestructiveActionAtIndexPath(UXIndexPath path) {
    removeRow(*this, path, &XNVoicemailController::deleteMessages);
}
// The row leaves this table first, and the model then moves the message back to the inbox.
void PHVoicemailTrashListViewController::performTableViewRestoreActionAtIndexPath(UXIndexPath path) {
    removeRow(*this, path, &XNVoicemailController::moveMessagesToInbox);
}
void PHVoicemailSubListViewController::viewDidLoad() {
    XNVoicemailTableViewController::viewDidLoad();
    const Texts words = texts();
    navigationItem()->setTitle(navigationBarText());
    navigationItem()->setLargeTitleDisplayMode(2);
    // The list's navigation item holds the button, so its action refers to the list weakly to
    // avoid a cycle.
    std::weak_ptr<PHVoicemailSubListViewController> weak = kq::as<PHVoicemailSubListViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(VMVoicemailText(words.allRowsButton), UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto list = weak.lock()) list->allRowsButtonTapped();
                                                  }),
        false);
}

void PHVoicemailSubListViewController::willShowVoicemails(const std::vector<VMVoicemailRef>& all) {
    // Nothing to clear means no button to press. This also turns the button on again after
    // clearAllTapped has disabled it, once messages are present.
    if (auto right = navigationItem()->rightBarButtonItem()) right->setEnabled(!all.empty());
}

std::string PHVoicemailSubListViewController::messageCountText() const { return countText(voicemails().size()); }

std::shared_ptr<UXTableViewCell> PHVoicemailSubListViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                 UXIndexPath path) {
    auto cell = XNVoicemailTableViewController::tableViewCellForRowAtIndexPath(table, path);
    // Whether the button is red depends on the list's texts(), because a sub-list's row button
    // need not be a deletion.
    styleTrashButton(cell, cellDetailDestructiveActionText(), texts().rowButtonDestructive);
    return cell;
}

std::optional<std::string> PHVoicemailSubListViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UXTableView&, UXIndexPath) {
    return VMVoicemailText(texts().swipe);
}

std::string PHVoicemailTrashListViewController::folderName() { return VMVoicemailText("DELETED_MESSAGES"); }

void PHVoicemailTrashListViewController::clearAllTapped() {
    std::weak_ptr<PHVoicemailTrashListViewController> weak = kq::as<PHVoicemailTrashListViewController>(shared_from_this());
    confirmAll(*this, VMVoicemailText("CLEAR_ALL_ALERT_TITLE"), std::nullopt, "CLEAR_ALL_OK_BUTTON_TITLE", [weak] {
        auto list = weak.lock();
        if (!list) return;
        // Disabled as soon as the user confirms, so a second Clear All cannot be started from the
        // button while the rows are still being removed. Cancelling never reaches this block and
        // leaves the button as it was.
        if (auto right = list->navigationItem()->rightBarButtonItem()) right->setEnabled(false);
        deleteEveryRow(*list);
    });
}

// Blocked messages are deleted straight from here and do not pass through the trash.
void PHVoicemailBlockedListViewController::performTableViewDestructiveActionAtIndexPath(UXIndexPath path) {
    removeRow(*this, path, &XNVoicemailController::deleteMessages);
}
std::string PHVoicemailBlockedListViewController::folderName() { return VMVoicemailText("BLOCKED_MESSAGES"); }

void PHVoicemailBlockedListViewController::deleteAllTapped() {
    std::weak_ptr<PHVoicemailBlockedListViewController> weak = kq::as<PHVoicemailBlockedListViewController>(shared_from_this());
    // The question goes in the sheet's message and the title stays empty, the reverse of Clear
    // All. The list is held weakly because it may be gone by the time the user answers.
    confirmAll(*this, std::nullopt, VMVoicemailText("DELETE_ALL_ALERT_TITLE"), "DELETE_ALL", [weak] {
        if (auto list = weak.lock()) deleteEveryRow(*list);
    });
}
