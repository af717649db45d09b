/*
 * Shows friends grouped into up to eight sections and carries out the requests made from their
 * rows. sections_ is the shared state: _updateSections rebuilds it from the friend list manager,
 * keyed by section type and without the empty ones, and callbacks that need a section use
 * _sectionTypeForSectionIndex to turn a table index back into a type. A friend list notification
 * leads to reloadDataAnimated, which applies the difference between old and new sections. Row
 * actions go to the friend manager, with completions that report failures in an alert.
 */
#include "fitness/sharing/QYFriendInboxTableViewController.h"

#include <algorithm>

#include "fitness/sharing/PixelAlignment.h"
#include "fitness/sharing/QYFriendInboxOutgoingTableViewCell.h"
#include "fitness/sharing/QYFriendInboxTableViewCell.h"
#include "fitness/sharing/SharingAlerts.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/QYRootViewController.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/messages/QCMessagesFramework.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(QYFriendInboxTableViewController)

namespace {

// Each identifier stands for one cell class: loadView registers the factories under them, and
// tableViewCellForRowAtIndexPath casts statically on that basis. Changing a factory means changing
// the matching cast.
constexpr const char kRingCell[] = "Cell";
constexpr const char kIncomingCell[] = "IncomingCell";
constexpr const char kOutgoingCell[] = "OutgoingCell";
// Indexed by section type, so the order must match the enum and the array in _updateSections. A
// new type needs an entry at the same position in each.
constexpr const char* const kHeaderKeys[] = {"COMPETITION_INBOX_INCOMING_HEADER", "COMPETITION_INBOX_CURRENTLY_COMPETING_HEADER",
                                             "COMPETITION_INBOX_OUTGOING_HEADER", "SHARING_INBOX_PENDING",
                                             "SHARING_INBOX_ACTIVE",              "SHARING_INBOX_HIDING",
                                             "SHARING_INBOX_HIDDEN",              "SHARING_INBOX_WAITING"};

std::string appText(const std::string& key) { return qy::detail::localizedAppString(key); }

// The map iterates in ascending key order, so a key's position in the result is its section index
// in the table. With types 1, 4 and 7 present, section 1 is type 4.
std::vector<int64_t> sortedKeys(const std::map<int64_t, KSFriendListSectionRef>& sections) {
    std::vector<int64_t> keys;
    for (const auto& [key, section] : sections) keys.push_back(key);
    return keys;
}

// Gives keys.size() for a missing key; the callers pass keys that are in the list.
int64_t indexOf(const std::vector<int64_t>& keys, int64_t key) {
    return std::find(keys.begin(), keys.end(), key) - keys.begin();
}

// Rows match by comparing their refs. A row whose ref equals none in the other list counts as a
// different row, which reloadDataAnimated turns into a delete or an insert.
bool containsRow(const std::vector<KSFriendListRowRef>& rows, const KSFriendListRowRef& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

}  // namespace

std::shared_ptr<QYFriendInboxTableViewController>
QYFriendInboxTableViewController::
    initWithFriendListManagerFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
        const QYSharingServices& services) {
    auto inbox = std::shared_ptr<QYFriendInboxTableViewController>(new QYFriendInboxTableViewController());
    inbox->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // Stored for later use; the table, the bar buttons and the observer wait for loadView and
    // viewDidLoad.
    inbox->services_ = services;
    return inbox;
}

// Can run while the observer is still registered, because the observer's block holds the
// controller weakly.
QYFriendInboxTableViewController::~QYFriendInboxTableViewController() { KQNotificationCenter::defaultCenter().removeObserver(friendsObserver_); }

void QYFriendInboxTableViewController::loadView() {
    tableView_ = UXTableView::initWithFrameStyle(UXScreen::mainScreen()->bounds(), UXTableViewStyle::Grouped);
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) { return QYFriendInboxTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); }, kRingCell);
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) { return QYFriendInboxIncomingTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); },
        kIncomingCell);
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) { return QYFriendInboxOutgoingTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); },
        kOutgoingCell);
    // The table is the controller's root view, not a subview, so its bounds are the screen area
    // that viewDidLayoutSubviews measures against.
    setView(tableView_);
}

void QYFriendInboxTableViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    tableView_->setBackgroundColor(UXColor::blackColor());
    // Shared by the bar button actions and the observer below. The controller owns its navigation
    // item and thus the buttons, so strong captures there would keep it alive for good.
    std::weak_ptr<QYFriendInboxTableViewController> weak = self();
    navigationItem()->setLeftBarButtonItemAnimated(UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Done, [weak](UXBarButtonItem&) {
        if (auto s = weak.lock()) s->_doneButtonTapped();
    }), false);
    auto add = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Add, [weak](UXBarButtonItem&) {
        if (auto s = weak.lock()) s->_inviteFriends();
    });
    // Decided once, when the view loads.
    if (QCMessageComposeViewController::canSendText() && !services_.friendListManager->allActiveFriendsAsRecipients().empty()) {
        auto message = UXBarButtonItem::initWithTitleStyleAction("", UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
            if (auto s = weak.lock()) s->_sendMessageButtonTapped();
        });
        message->setImage(KSImageNamed("Activity-Sharing-Bubble"));
        navigationItem()->setRightBarButtonItemsAnimated({add, message}, false);
    } else {
        navigationItem()->setRightBarButtonItemsAnimated({add}, false);
    }
    privacyLink_ = UXPrivacyLinkController::linkWithBundleIdentifier("com.orvane.onboarding.activity");
    privacyLink_->setPresentedViewControllerShouldUseDarkMode(true);
    privacyLink_->setDisplayIcon(false);
    // The order follows the rules of view controller containment: the link becomes a child, its
    // view joins the table, and didMoveToParentViewController comes after that, as the container
    // has to send it itself.
    addChildViewController(privacyLink_);
    tableView_->setTableFooterView(privacyLink_->view());
    privacyLink_->didMoveToParentViewController(self());
    tableView_->metrics().separatorStyle = 1;
    tableView_->metrics().separatorColor = UXColor::colorWithWhiteAlpha(62.0 / 255, 1);
    tableView_->setIndicatorStyle(UXScrollViewIndicatorStyle::White);
    navigationItem()->setTitle(appText("SHARING"));
    navigationItem()->setBackButtonTitle(std::string());

    tableView_->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<UXTableViewDelegate>(self()));
    // The block hops to the main queue before it touches sections_ or the table. The strong
    // reference taken here keeps the controller alive until the queued reload has run.
    friendsObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        kKSFriendListChangedNotificationKey, nullptr, nullptr, [weak](const KQNotification&) {
            auto strong = weak.lock();
            if (!strong) return;
            KQQueue::main()->async([strong] { strong->reloadDataAnimated(true); });
        });
    // Fills sections_ without telling the table; later changes go through reloadDataAnimated or
    // the two remove methods, which keep both in step.
    _updateSections();
}

void QYFriendInboxTableViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    tableView_->flashScrollIndicators();
}

void QYFriendInboxTableViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    if (auto bar = UXTabBarFrameSeenFromController(*this)) {
        UXEdgeInsets insets = tableView_->contentInset();
        // Lets the last rows scroll clear of the tab bar: a table 800 high with the bar's top at
        // 717 gets a bottom inset of 83. Without a bar the inset stays as it was.
        insets.bottom = tableView_->bounds().height() - bar->minY();
        tableView_->setContentInset(insets);
    }
    const auto& footer = privacyLink_->view();
    const double height = privacyLink_->fittingSizeForWidth(tableView_->bounds().width()).height;
    // The extra 25 is room around the link's own fitting height, so a link 40 high gets a footer
    // 65 high.
    footer->setBounds({0, 0, tableView_->bounds().width(), height + 25});
    const int64_t sections = numberOfSectionsInTableView(*tableView_);
    if (sections == 0) return;
    const int64_t rows = tableViewNumberOfRowsInSection(*tableView_, sections - 1);
    // A section can have no rows here, since removing its last row leaves it in sections_ until
    // the next _updateSections.
    if (rows == 0) return;
    // A last row that is off screen has no cell, and the footer then stays where the table put it.
    // Otherwise its top goes 5 below the row: with the row ending at 300 and a footer 65 high, the
    // centre is 300 + 5 + 32.5 = 337.5 before pixel alignment.
    if (auto last = tableView_->cellForRowAtIndexPath({sections - 1, rows - 1}))
        footer->setCenter({footer->center().x, PixelAlignedCenter(last->frame().maxY() + 5 + footer->bounds().midY(), height)});
}

// ---- sections

void QYFriendInboxTableViewController::_updateSections() {
    const auto& m = *services_.friendListManager;
    // The position in this array is the section type and also the order on screen, with
    // competitions first. It must agree with the enum and with kHeaderKeys.
    const KSFriendListSectionRef all[] = {m.sectionForFriendsRequestingMeToCompete(), m.sectionForFriendsCompetingWithMe(),
                                          m.sectionForFriendsRequestedToCompeteByMe(), m.sectionForFriendsInvitingMe(),
                                          m.sectionForFriendsWithNoHiding(),           m.sectionForFriendsMyDataIsHiddenFrom(),
                                          m.sectionForFriendsHidingDataFromMe(),       m.sectionForFriendsInvitedByMe()};
    sections_.clear();
    // Null and empty sections are left out so that no bare header appears, which makes the keys
    // sparse. If types 0 and 5 alone have rows, the table has two sections and index 1 means type
    // 5.
    for (int64_t type = 0; type < 8; ++type)
        if (all[type] && !all[type]->rows().empty()) sections_[type] = all[type];
}

std::optional<QYFriendInboxSectionType> QYFriendInboxTableViewController::_sectionTypeForSectionIndex(int64_t section) const {
    const auto keys = sortedKeys(sections_);
    // Index paths can outlive a change to sections_, so an index outside the current range gives
    // nullopt, and most callers then do nothing.
    if (section < 0 || section >= static_cast<int64_t>(keys.size())) return std::nullopt;
    return static_cast<QYFriendInboxSectionType>(keys[section]);
}

// Without animation the table is simply reloaded. With it, the method compares the sections before
// and after the update and sends the table a single batch of deletes and inserts, then refreshes
// the visible cells that stayed.
void QYFriendInboxTableViewController::reloadDataAnimated(bool animated) {
    if (!animated) {
        _updateSections();
        tableView_->reloadData();
        return;
    }
    // A copy, because _updateSections clears the map; it keeps the old sections and their rows
    // readable for the comparison.
    const auto old = sections_;
    _updateSections();
    const auto oldKeys = sortedKeys(old), newKeys = sortedKeys(sections_);
    std::vector<int64_t> deletedSections, insertedSections;
    std::vector<UXIndexPath> deletedRows, insertedRows;
    // In a batch, deletes use indexes from before the update and inserts use indexes from after
    // it, hence the two key lists. Going from types 3, 4, 7 to 4, 6, 7 deletes section 0 and
    // inserts section 1.
    for (int64_t key : oldKeys)
        if (!sections_.count(key)) deletedSections.push_back(indexOf(oldKeys, key));
    for (int64_t key : newKeys)
        if (!old.count(key)) insertedSections.push_back(indexOf(newKeys, key));
    for (int64_t key : oldKeys) {
        // Rows are compared just for sections present on both sides. A section that vanished or
        // appeared takes its rows with it, and listing them again would count them twice.
        if (!sections_.count(key)) continue;
        const auto& before = old.at(key)->rows();
        const auto& after = sections_.at(key)->rows();
        // The same index rule holds for rows: going from A, B, C to A, C, D deletes row 1 and
        // inserts row 2, while A and C are left alone.
        for (size_t i = 0; i < before.size(); ++i)
            if (!containsRow(after, before[i])) deletedRows.push_back({indexOf(oldKeys, key), static_cast<int64_t>(i)});
        for (size_t j = 0; j < after.size(); ++j)
            if (!containsRow(before, after[j])) insertedRows.push_back({indexOf(newKeys, key), static_cast<int64_t>(j)});
    }
    // sections_ already holds the new state here. At endUpdates the table asks for its counts
    // again, and they have to equal the old ones less the deletes plus the inserts.
    tableView_->beginUpdates();
    if (!deletedSections.empty()) tableView_->deleteSectionsWithRowAnimation(deletedSections, UXTableViewRowAnimation::Automatic);
    if (!deletedRows.empty()) tableView_->deleteRowsAtIndexPathsWithRowAnimation(deletedRows, UXTableViewRowAnimation::Automatic);
    if (!insertedSections.empty()) tableView_->insertSectionsWithRowAnimation(insertedSections, UXTableViewRowAnimation::Automatic);
    if (!insertedRows.empty()) tableView_->insertRowsAtIndexPathsWithRowAnimation(insertedRows, UXTableViewRowAnimation::Automatic);
    tableView_->endUpdates();
    // Rows that stayed aren't requested from the data source again, so their visible cells are
    // given the current friend here, and ring cells the current snapshot with animation.
    for (const auto& path : tableView_->indexPathsForVisibleRows()) {
        auto type = _sectionTypeForSectionIndex(path.section);
        if (!type) continue;
        const auto& rows = sections_.at(*type)->rows();
        // Skips a path that the new rows don't cover, before it is used as an index.
        if (path.row >= static_cast<int64_t>(rows.size())) continue;
        auto cell = tableView_->cellForRowAtIndexPath(path);
        if (auto ring = std::dynamic_pointer_cast<QYFriendInboxTableViewCell>(cell))
            ring->setFriendSnapshotAnimated(rows[path.row]->friendRecord(), rows[path.row]->snapshot(), true);
        else if (auto incoming = std::dynamic_pointer_cast<QYFriendInboxIncomingTableViewCell>(cell))
            incoming->setFriend(rows[path.row]->friendRecord());
        else if (auto outgoing = std::dynamic_pointer_cast<QYFriendInboxOutgoingTableViewCell>(cell))
            outgoing->setFriend(rows[path.row]->friendRecord());
    }
}

void QYFriendInboxTableViewController::removeCellFromTable(UXTableViewCell& cell) {
    if (auto path = tableView_->indexPathForCell(cell)) {
        auto type = _sectionTypeForSectionIndex(path->section);
        if (!type) return;
        // A copy of the rows, so the section object that came from the manager isn't altered; a
        // new section with the same dates replaces it in sections_ alone.
        auto rows = sections_.at(*type)->rows();
        if (path->row >= static_cast<int64_t>(rows.size())) return;
        const auto& old = sections_.at(*type);
        rows.erase(rows.begin() + path->row);
        // The data changes before the table is told, as the table checks its row counts during the
        // delete. A section left with no rows keeps its key, so the section count is unchanged and
        // deleting the row is enough.
        sections_[*type] = KSFriendListSection::sectionWithRowsStartDateEndDate(std::move(rows), old->startDate(), old->endDate());
        tableView_->deleteRowsAtIndexPathsWithRowAnimation({*path}, UXTableViewRowAnimation::Fade);
    }
}

// Does the same as removeCellFromTable for a caller that has the path instead of the cell, and
// uses the automatic animation instead of a fade. The change lasts until the next _updateSections
// reads the manager again.
void QYFriendInboxTableViewController::removeCellAtIndexPath(UXIndexPath path) {
    auto type = _sectionTypeForSectionIndex(path.section);
    if (!type) return;
    auto rows = sections_.at(*type)->rows();
    if (path.row >= static_cast<int64_t>(rows.size())) return;
    const auto& old = sections_.at(*type);
    rows.erase(rows.begin() + path.row);
    sections_[*type] = KSFriendListSection::sectionWithRowsStartDateEndDate(std::move(rows), old->startDate(), old->endDate());
    tableView_->deleteRowsAtIndexPathsWithRowAnimation({path}, UXTableViewRowAnimation::Automatic);
}

// ---- table

int64_t QYFriendInboxTableViewController::numberOfSectionsInTableView(UXTableView&) { return static_cast<int64_t>(sections_.size()); }

int64_t QYFriendInboxTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    auto type = _sectionTypeForSectionIndex(section);
    // An index that maps to no type counts as an empty section.
    return type ? static_cast<int64_t>(sections_.at(*type)->rows().size()) : 0;
}

std::optional<std::string> QYFriendInboxTableViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    auto type = _sectionTypeForSectionIndex(section);
    if (!type) return std::nullopt;
    return appText(kHeaderKeys[*type]);
}

UXColorRef QYFriendInboxTableViewController::tableViewColorForHeaderTitleInSection(UXTableView&, int64_t section) {
    // The competition headers are gold; the others keep the table's own colour.
    auto type = _sectionTypeForSectionIndex(section);
    // The comparison relies on the competition types coming first in the enum: types 0, 1 and 2
    // get the gold, and 3 upwards get null.
    return type && *type <= QYFriendInboxSectionTypeFriendsRequestedToCompeteByMe ? ks_lightCompetitionGold() : nullptr;
}

std::shared_ptr<UXTableViewCell> QYFriendInboxTableViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Expects a path that sections_ covers, which holds as long as the table and sections_ are
    // changed together; there is no check for a missing type here.
    const auto type = *_sectionTypeForSectionIndex(path.section);
    const auto& row = sections_.at(type)->rows().at(path.row);
    const auto& record = row->friendRecord();
    switch (type) {
    case QYFriendInboxSectionTypeFriendsRequestingMeToCompete:
    case QYFriendInboxSectionTypeFriendsInvitingMe: {
        auto cell = std::static_pointer_cast<QYFriendInboxIncomingTableViewCell>(table.dequeueReusableCellWithIdentifier(kIncomingCell));
        cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        cell->setFriend(record);
        // Delegate, type and tints are set on each dequeue, since a reused cell may last have
        // shown the other kind of request.
        cell->setDelegate(std::static_pointer_cast<QYFriendInboxIncomingTableViewCellDelegate>(self()));
        const bool competition = type == QYFriendInboxSectionTypeFriendsRequestingMeToCompete;
        // This type is what the accept and ignore handlers later read back from the cell, so it
        // has to match the section the row came from.
        cell->setType(competition ? QYFriendInboxIncomingCellTypeCompetitionRequest : QYFriendInboxIncomingCellTypeInvitation);
        cell->setAcceptTintColor(competition ? ks_lightCompetitionGold() : KVUIMetricColors::briskColors()->nonGradientTextColor());
        cell->setIgnoreTintColor(competition ? ks_darkCompetitionGold() : KVUIMetricColors::energyColors()->nonGradientTextColor());
        return cell;
    }
    case QYFriendInboxSectionTypeFriendsRequestedToCompeteByMe:
    case QYFriendInboxSectionTypeFriendsInvitedByMe: {
        auto cell = std::static_pointer_cast<QYFriendInboxOutgoingTableViewCell>(table.dequeueReusableCellWithIdentifier(kOutgoingCell));
        cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        cell->setFriend(record);
        // The friend record words both strings: time since the invitation for one, time left to
        // answer for the other.
        cell->setDetailText(type == QYFriendInboxSectionTypeFriendsInvitedByMe ? record->ks_invitedDurationString()
                                                                              : record->ks_competitionRequestDurationRemainingString());
        return cell;
    }
    // Covers the four remaining types: friends competing now, those with no hiding, those my data
    // is hidden from and those hiding theirs.
    default: {
        auto cell = std::static_pointer_cast<QYFriendInboxTableViewCell>(table.dequeueReusableCellWithIdentifier(kRingCell));
        cell->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
        cell->setFriendSnapshotAnimated(record, row->snapshot(), false);
        return cell;
    }
    }
}

std::optional<double> QYFriendInboxTableViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) {
    // One height serves all rows because the three cell classes each return 50. If one of them
    // changes, this method and the estimate below have to choose by section type.
    return QYFriendInboxTableViewCell::preferredHeight();
}

std::optional<double> QYFriendInboxTableViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath) {
    return QYFriendInboxTableViewCell::preferredHeight();
}

bool QYFriendInboxTableViewController::_isIndexPathEditable(UXIndexPath path) const {
    auto type = _sectionTypeForSectionIndex(path.section);
    if (!type) return false;
    if (*type == QYFriendInboxSectionTypeFriendsInvitedByMe) return true;
    if (*type != QYFriendInboxSectionTypeFriendsInvitingMe) return false;
    const auto& rows = sections_.at(*type)->rows();
    return path.row < static_cast<int64_t>(rows.size()) && !rows[path.row]->friendRecord()->isAwaitingInviteResponseFromMe();
}

bool QYFriendInboxTableViewController::tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) { return _isIndexPathEditable(path); }

UXTableViewCellEditingStyle QYFriendInboxTableViewController::tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return _isIndexPathEditable(path) ? UXTableViewCellEditingStyle::Delete : UXTableViewCellEditingStyle::None;
}

void QYFriendInboxTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                                                   UXIndexPath path) {
    // Checked again at commit time, because the lists may have changed since the table asked
    // whether the row was editable. Past this point the type and the row are known to exist.
    if (style != UXTableViewCellEditingStyle::Delete || !_isIndexPathEditable(path)) return;
    table.setEditingAnimated(false, true);
    const auto type = *_sectionTypeForSectionIndex(path.section);
    // Holds the record itself and not a reference into sections_, so it doesn't depend on that map
    // staying unchanged.
    const auto record = sections_.at(type)->rows().at(path.row)->friendRecord();
    std::weak_ptr<QYFriendInboxTableViewController> weak = self();
    auto completion = [weak](bool success, KQErrorRef) {
        KQQueue::main()->async([weak, success] {
            // Success needs no work here: the row isn't removed by this method and goes when a
            // reload no longer finds it in the manager's sections.
            if (success) return;
            auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(appText("SHARING_INVITE_WITHDRAW_ERROR"), std::nullopt,
                                                                                         UXAlertControllerStyle::Alert);
            alert->addAction(UXAlertAction::actionWithTitleStyleHandler(appText("OK"), UXAlertActionStyle::Default, [weak](UXAlertAction&) {
                // After the failure is acknowledged, a plain reload brings the table back in line
                // with the manager.
                if (auto s = weak.lock()) s->reloadDataAnimated(false);
            }));
            PresentAlertOverRootViewController(alert);
        });
    };
    if (type == QYFriendInboxSectionTypeFriendsInvitingMe) services_.friendManager->removeFriendCompletion(*record, completion);
    else services_.friendManager->withdrawInvitationToFriendCompletion(*record, completion);
}

void QYFriendInboxTableViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto type = _sectionTypeForSectionIndex(path.section);
    // Invitation rows open nothing. Competition requests do open the friend's detail screen, as do
    // the ring rows.
    if (!type || *type == QYFriendInboxSectionTypeFriendsInvitingMe || *type == QYFriendInboxSectionTypeFriendsInvitedByMe) return;
    const auto& row = sections_.at(*type)->rows().at(path.row);
    // A friend without a snapshot still gets a detail screen, with a null snapshot and no date.
    auto detail = QYFriendDetailCollectionViewController::
        initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
            services_, row->friendRecord(), row->snapshot(), row->snapshot() ? row->snapshot()->startDate() : std::nullopt);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(detail, true);
    table.deselectRowAtIndexPathAnimated(path, true);
}

// ---- actions

void QYFriendInboxTableViewController::presentErrorAlertWithMessage(const std::string& key) {
    // The text is looked up first and captured by value, so the queued block needs neither the key
    // nor this controller. The hop to the main queue allows calls from completions on another
    // queue.
    const std::string title = appText(key);
    KQQueue::main()->async([title] {
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(title, std::string(), UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(appText("OK"), UXAlertActionStyle::Default, nullptr));
        PresentAlertOverRootViewController(alert);
    });
}

void QYFriendInboxTableViewController::incomingTableViewCellDidTapAccept(QYFriendInboxIncomingTableViewCell& cell) {
    if (!cell.friendRecord()) return;
    // Comes before the friend limit check, since competing with someone who is already a friend
    // adds nobody to the list.
    if (cell.type() == QYFriendInboxIncomingCellTypeCompetitionRequest) {
        PresentCompetitionRequestAlert(self(), cell.friendRecord(), services_.friendManager);
        return;
    }
    if (services_.friendListManager->hasReachedMaxNumberOfFriends()) {
        PresentAlertOverRootViewController(FriendLimitAlert());
        return;
    }
    std::weak_ptr<QYFriendInboxTableViewController> weak = self();
    services_.friendManager->acceptInvitationFromFriendCompletion(*cell.friendRecord(), [weak](bool success, KQErrorRef error) {
        // A reported success that carries an error still counts as a failure, and the same holds
        // for ignoring.
        if (success && !error) return;
        if (auto s = weak.lock()) s->presentErrorAlertWithMessage("SHARING_INVITE_ACCEPT_ERROR");
    });
}

void QYFriendInboxTableViewController::incomingTableViewCellDidTapIgnore(QYFriendInboxIncomingTableViewCell& cell) {
    if (!cell.friendRecord()) return;
    std::weak_ptr<QYFriendInboxTableViewController> weak = self();
    // Builds a completion for each error key, so the two calls below differ in message alone.
    // Capturing the bare pointer works because the keys are string literals, which live as long as
    // the program.
    auto failure = [weak](const char* key) {
        return [weak, key](bool success, KQErrorRef error) {
            if (success && !error) return;
            if (auto s = weak.lock()) s->presentErrorAlertWithMessage(key);
        };
    };
    if (cell.type() == QYFriendInboxIncomingCellTypeInvitation)
        services_.friendManager->ignoreInvitationFromFriendCompletion(*cell.friendRecord(), failure("SHARING_INVITE_IGNORE_ERROR"));
    else if (cell.type() == QYFriendInboxIncomingCellTypeCompetitionRequest)
        services_.friendManager->ignoreCompetitionRequestFromFriendCompletion(*cell.friendRecord(), failure("COMPETITION_IGNORE_ERROR_MESSAGE"));
}

void QYFriendInboxTableViewController::_inviteFriends() {
    // The same limit as for accepting an invitation, checked before the add screen is built.
    if (services_.friendListManager->hasReachedMaxNumberOfFriends()) {
        presentViewControllerAnimatedCompletion(FriendLimitAlert(), true, {});
        return;
    }
    // Switches the bar appearance before the new navigation controller is created;
    // addFriendViewControllerDidDismiss switches it back to dark, so the delegate set below is
    // needed for that.
    SetNavigationBarAppearanceDefault();
    auto screen = QYAddFriendViewController::initWithFriendListManagerFriendManager(services_.friendListManager, services_.friendManager);
    screen->setDelegate(std::static_pointer_cast<QYAddFriendViewControllerDelegate>(self()));
    presentViewControllerAnimatedCompletion(UXNavigationController::initWithRootViewController(screen), true, {});
}

void QYFriendInboxTableViewController::addFriendViewControllerDidDismiss(QYAddFriendViewController&) { SetNavigationBarAppearanceDark(); }

void QYFriendInboxTableViewController::_sendMessageButtonTapped() {
    KSLoggingInitialize();
    KQLogDefault(KSLogDefault(), "Group message all tapped on the phone. Launching to messages app with all active friends.");
    // Read again at tap time: the button's presence was settled in viewDidLoad, and the active
    // friends may all have gone since then. With no recipients the tap does nothing more.
    const auto recipients = services_.friendListManager->allActiveFriendsAsRecipients();
    if (!recipients.empty()) KSLaunchToMessagesWithRecipients(recipients);
}

void QYFriendInboxTableViewController::_doneButtonTapped() { dismissViewControllerAnimatedCompletion(true, {}); }
