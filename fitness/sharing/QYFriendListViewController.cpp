/*
 * Fills a table with friends from the friend list manager and opens screens for the rows, buttons
 * and links. loadView and viewDidLoad create the table, buttons and observers;
 * _updateSectionsForCurrentDisplayContext then copies the manager's sections into sections_, and
 * the table callbacks answer from that vector by index. A change of friend data or sort mode
 * rebuilds sections_ first and reloads the table after, so the table's indexes match the vector.
 * Requests to open a friend or the inbox run at once, or wait in one slot until a change
 * notification finds the friend data initialized.
 */
#include "fitness/sharing/QYFriendInboxTableViewController.h"
#include "fitness/sharing/QYFriendListViewController.h"

#include <cmath>

#include "fitness/sharing/QYFriendListCompetitionTableViewCell.h"
#include "fitness/sharing/QYFriendListTableViewCell.h"
#include "fitness/sharing/SharingAlerts.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/QYNavigationTracker.h"
#include "fitness/shell/QYRootViewController.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQNumber.h"
#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTextWrapping.h"
#include "platform/ui/UXVisualEffectView.h"

KQ_REGISTER_CLASS(QYFriendListViewController)

namespace {

constexpr const char kPersonCell[] = "QYFriendListTableViewCell";
constexpr const char kCompetitionCell[] = "QYFriendListCompetitionTableViewCell";
constexpr double kTableSeparatorInset = 15;

std::string appText(const std::string& key) { return qy::detail::localizedAppString(key); }

// An opaque grey of 62/255, about 0.24 white, shared by the row separators and the two lines of
// each section header so that they match.
UXColorRef hairlineColor() { return UXColor::colorWithWhiteAlpha(62.0 / 255, 1); }

std::shared_ptr<UXLabel> centredLabel(const std::string& text, const char* style) {
    auto label = UXLabel::initWithFrame({});
    label->setText(text);
    label->setTextColor(UXColor::whiteColor());
    label->setFont(UXFont::preferredFontForTextStyle(style));
    label->setTextAlignment(UXTextAlignment::Center);
    label->setNumberOfLines(0);
    return label;
}

// Measures the label's current text in its current font, wrapped at the given width, so text and
// font have to be set before this is called. A label without text is measured as an empty string.
GRSize fittingSize(const UXLabel& label, double width) {
    return UXMeasureWrappedText(*UXAttributedString::initWithString(label.text().value_or(""), UXTextAttributes::withFont(label.font())), width)
        .size;
}

// Two records that both stand for the user match whatever their UUIDs are; other pairs need equal
// UUIDs.
bool isSameFriend(const KSFriend& a, const KSFriend& b) { return (a.isMe() && b.isMe()) || a.UUID() == b.UUID(); }

}  // namespace

std::shared_ptr<QYFriendListViewController>
QYFriendListViewController::initWithFriendListManagerAndWithFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
    QYSharingServices services) {
    auto screen = std::shared_ptr<QYFriendListViewController>(new QYFriendListViewController());
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // The services are moved here, so everything below reads screen->services_ and not the emptied
    // parameter.
    screen->services_ = std::move(services);
    KSLoggingInitialize();
    screen->hasAnyFriends_ = screen->services_.friendListManager->hasAnyFriendsSetup();
    screen->displayContext_ = KSFriendListDisplayContext::init();
    screen->displayContext_->setDisplayFilter(0);
    const KQValue stored = KQUserDefaults::standardUserDefaults()->objectForKey(kQYFriendListDisplayModeKey);
    // Restores the sort mode saved by the picker. A missing or non-numeric preference gives mode
    // 0, the one logged as "name".
    screen->displayContext_->setDisplayMode(stored.isNumber() ? stored.integerValue() : 0);
    screen->competitionScoreConfiguration_ = KSCompetitionScoreViewConfiguration::companionFriendListConfiguration();
    std::weak_ptr<QYFriendListViewController> weak = screen;
    // Registered before any view exists, which is why the block tests tableView_ before reloading
    // it. The capture is weak so that the notification center does not keep the screen alive.
    screen->sizeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXContentSizeCategoryDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            KQQueue::main()->async([weak] {
                auto self = weak.lock();
                if (!self) return;
                // Cached heights were measured at the old text size. They must go before the
                // reload, or the reload would ask for heights and get the stale ones back.
                self->heightCache_.clear();
                if (self->tableView_) self->tableView_->reloadData();
            });
        });
    return screen;
}

// A block already queued on the main queue can still run after this. It then fails to lock its
// weak pointer and returns.
QYFriendListViewController::~QYFriendListViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_);
    KQNotificationCenter::defaultCenter().removeObserver(friendsObserver_);
}

// The table itself becomes the root view, so view() and tableView_ are the same object and the
// privacy link added to view() is a subview of the table. The two reuse identifiers fix the cell
// types that tableViewCellForRowAtIndexPath casts to without a check, so a factory and its cast
// have to change together.
void QYFriendListViewController::loadView() {
    tableView_ = UXTableView::initWithFrameStyle(UXScreen::mainScreen()->bounds(), UXTableViewStyle::Plain);
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) { return QYFriendListTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); },
        kPersonCell);
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) {
            return QYFriendListCompetitionTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id);
        },
        kCompetitionCell);
    setView(tableView_);
}

void QYFriendListViewController::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXViewController::traitCollectionDidChange(previous);
    // Before loadView there is no table to attach the preview to. viewDidLoad makes the same call,
    // so a change that arrives earlier is still picked up.
    if (isViewLoaded()) UXPreviewingContext::followPressTouch(previewing_, traitCollection().pressTouchCapability == 2, self(), tableView_);
}

void QYFriendListViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    navigationItem()->setTitle(appText("SHARING"));
    tableView_->setBackgroundColor(UXColor::blackColor());
    tableView_->setTableFooterView(UXView::initWithFrame({}));
    navigationItem()->setLargeTitleDisplayMode(1);

    // The button view and the bar items have to exist before
    // _updateSectionsForCurrentDisplayContext runs at the end of this method, because that call
    // sets the badge and places the items in the bar.
    inboxButtonView_ = QYFriendInboxBarButtonView::init();
    inboxButtonView_->setTintColor(KVUIMetricColors::energyColors()->nonGradientTextColor());
    inboxButtonView_->setDelegate(self());

    // The screen owns the bar items and the refresh control, and these own their closures. A
    // strong capture would form a cycle and the destructor would never run.
    std::weak_ptr<QYFriendListViewController> weak = self();
    // The title starts empty and is filled with the mode's name each time the sections are rebuilt
    // and not empty.
    sortItem_ = UXBarButtonItem::initWithTitleStyleAction("", UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
        if (auto s = weak.lock()) s->_showSortController();
    });
    addItem_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Add, [weak](UXBarButtonItem&) {
        if (auto s = weak.lock()) s->_inviteFriends();
    });
    inboxItem_ = UXBarButtonItem::initWithCustomView(inboxButtonView_);

    UXPreviewingContext::followPressTouch(previewing_, traitCollection().pressTouchCapability == 2, self(), tableView_);

    tableView_->metrics().separatorStyle = 1;
    tableView_->metrics().separatorColor = hairlineColor();
    tableView_->setIndicatorStyle(UXScrollViewIndicatorStyle::White);
    tableView_->metrics().estimatedRowHeight = QYFriendListTableViewCell::preferredHeight();
    navigationItem()->setBackButtonTitle(std::string());

    refreshControl_ = UXRefreshControl::init();
    refreshControl_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto s = weak.lock()) s->_refreshControlValueChanged();
        },
        UXControlEvents::ValueChanged);
    tableView_->addSubview(refreshControl_);

    tableView_->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<UXTableViewDelegate>(self()));
    // Registered after tableView_ and the buttons are set up, so the block uses them without null
    // checks. The work hops to the main queue, where the sections and the table are used.
    friendsObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        kKSFriendListChangedNotificationKey, nullptr, nullptr, [weak](const KQNotification&) {
            KQQueue::main()->async([weak] {
                auto self = weak.lock();
                if (!self) return;
                // Sections are rebuilt before the reload and before any waiting action, because
                // _showDetailForFriendDate searches sections_ and would miss the newly arrived
                // rows otherwise.
                self->_updateSectionsForCurrentDisplayContext();
                self->tableView_->reloadData();
                // A change can be announced while the data is still not initialized; the action
                // then stays in its slot for a later notification.
                if (self->waitingOnFriendData_ && self->services_.friendListManager->hasInitializedFriendData()) {
                    KQLogInfo(KSLogFriendList(), "Block waiting on friend data, invoking now");
                    // The slot is emptied before the call, so an action that defers a new one does
                    // not have it wiped afterwards. The explicit nullptr is needed because a
                    // moved-from std::function is left in an unspecified state.
                    auto action = std::move(self->waitingOnFriendData_);
                    self->waitingOnFriendData_ = nullptr;
                    action();
                }
            });
        });
    // First fill from whatever the manager holds now; later fills come from the notification or
    // the sort picker.
    _updateSectionsForCurrentDisplayContext();
}

void QYFriendListViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    // The restored mode is counted once per screen object, not on each return to the screen. Later
    // counts come from picking a mode.
    if (!haveLoggedInitialDisplayContext_) {
        haveLoggedInitialDisplayContext_ = true;
        _logFriendListDisplayMode(displayContext_->displayMode());
    }
    tableView_->flashScrollIndicators();
}

void QYFriendListViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    layOutPrivacyLink();
}

void QYFriendListViewController::layOutPrivacyLink() {
    // Called on every layout pass, while the link exists only in the empty state.
    if (!privacyLink_) return;
    const GRRect bounds = view()->bounds();
    const double height = privacyLink_->fittingSizeForWidth(bounds.width()).height;
    const auto tabBar = UXTabBarFrameSeenFromController(*this);
    const double tabBarHeight = tabBar ? tabBar->height() : 0;
    auto navigation = navigationController();
    const double navigationBarHeight = navigation ? navigation->navigationBar()->frame().height() : 0;
    const double statusBarHeight = UXApplication::sharedApplication()->statusBarFrame().height();
    // Puts the link 10 points above the bottom bars, then lifts it by the heights of the
    // navigation and status bars too. With bounds 800 high, a link of 50, a tab bar of 49, a
    // navigation bar of 44 and a status bar of 20, y is 800 - 50 - 10 - 49 - 44 - 20 = 627. A
    // missing tab bar or navigation controller counts as 0.
    privacyLink_->view()->setFrame(
        {0, bounds.height() - height - 10 - tabBarHeight - navigationBarHeight - statusBarHeight, bounds.width(), height});
}

// ---- sections

void QYFriendListViewController::_updateSectionsForCurrentDisplayContext() {
    // Replaces the whole model and then brings the bar buttons, badge and background into line
    // with it. It does not reload the table: a caller that runs after the first load must call
    // reloadData next, or the table keeps using counts from the old vector.
    const auto& manager = *services_.friendListManager;
    sections_.clear();
    competitionSection_ = manager.sectionForFriendsCompetingWithMe();
    // An empty competition section is left out, so index 0 is the competitions only when they have
    // rows. _isCompetitionSection repeats this same test, and the two have to stay in step.
    if (competitionSection_ && !competitionSection_->rows().empty()) sections_.push_back(competitionSection_);
    for (auto& section : manager.sectionsForDisplayContext(*displayContext_)) sections_.push_back(std::move(section));
    pendingRequestCount_ = manager.totalNumberOfPendingRequests();
    hasAnyFriends_ = manager.hasAnyFriendsSetup();

    // The inbox button is offered only once some friend setup exists; adding a friend is possible
    // in both cases.
    if (hasAnyFriends_) navigationItem()->setRightBarButtonItemsAnimated({addItem_, inboxItem_}, false);
    else navigationItem()->setRightBarButtonItemsAnimated({addItem_}, false);
    // With no pending requests the badge text is nullopt rather than "0".
    inboxButtonView_->setBadgeText(pendingRequestCount_ > 0
                                       ? std::optional<std::string>(KVUIFormattingManager::stringWithNumberDecimalPrecision(
                                             static_cast<double>(pendingRequestCount_), 1))
                                       : std::nullopt);

    // The empty state removes the sort button and returns early; the lines below undo what it
    // changed, so a property altered in showEmptyState needs its reset here.
    if (sections_.empty()) {
        showEmptyState();
        return;
    }
    sortItem_->setTitle(KSDisplayModeToString(displayContext_->displayMode()));
    tableView_->metrics().separatorStyle = 1;
    tableView_->setBackgroundView(nullptr);
    tableView_->setScrollEnabled(true);
    navigationItem()->setLeftBarButtonItemAnimated(sortItem_, false);
    // Takes the link out of both the view and the controller hierarchy and drops it. The null
    // pointer tells layOutPrivacyLink to do nothing and lets the next empty state create a new
    // link.
    if (privacyLink_) {
        privacyLink_->view()->removeFromSuperview();
        privacyLink_->removeFromParentViewController();
        privacyLink_ = nullptr;
    }
}

// Can run many times in a row, once per update that finds no sections. The background is built
// anew each time, while the privacy link is kept if it is already there.
void QYFriendListViewController::showEmptyState() {
    navigationItem()->setLeftBarButtonItemAnimated(nullptr, false);
    // Invitations still open select the "pending" message; with none, the "empty" message is
    // shown.
    const size_t invited = services_.friendListManager->sectionForFriendsInvitedByMe()->rows().size();
    const GRRect table = tableView_->bounds();
    auto background = UXView::initWithFrame({0, 0, table.width(), table.height()});

    auto title = centredLabel(appText("SHARING_SETUP_TITLE"), UXFontTextStyleTitle1);
    const GRSize titleSize = fittingSize(*title, background->bounds().width() - 8);
    title->setBounds({0, 0, titleSize.width, titleSize.height});
    // Centres the title one title height above the middle. For a table 600 high and a title 40
    // high, the centre is at 300 - 40 = 260, the title spans 240 to 280, and the message below
    // starts at 290.
    title->setCenter({background->bounds().midX(), background->bounds().midY() - titleSize.height});
    background->addSubview(title);

    auto message = centredLabel(appText(invited > 0 ? "SHARING_LIST_PENDING" : "SHARING_LIST_EMPTY"), UXFontTextStyleBody);
    // The message wraps at 60% of the width, for example 192 of 320 points, so it forms a narrower
    // block than the title.
    const GRSize messageSize = fittingSize(*message, 0.6 * background->bounds().width());
    // The left edge is rounded to the screen's scale, since half of a measured width is often not
    // a whole pixel.
    message->setFrame({UXRoundToMainScreenScale(background->bounds().midX() - messageSize.width / 2), title->frame().maxY() + 10,
                       messageSize.width, messageSize.height});
    background->addSubview(message);

    tableView_->setBackgroundView(background);
    tableView_->metrics().separatorStyle = 0;
    tableView_->setScrollEnabled(false);
    // Guards against adding a second link as child controller and subview when the list is still
    // empty on the next update.
    if (!privacyLink_) {
        privacyLink_ = UXPrivacyLinkController::linkWithBundleIdentifier("com.orvane.onboarding.activity");
        privacyLink_->setPresentedViewControllerShouldUseDarkMode(true);
        privacyLink_->setDisplayIcon(false);
        addChildViewController(privacyLink_);
        view()->addSubview(privacyLink_->view());
    }
    // Nothing here gives the link a frame. The layout pass asked for here leads to
    // viewDidLayoutSubviews, which does.
    view()->setNeedsLayout();
}

// The index alone is not enough: without competition rows, section 0 is the first ordinary section
// and needs the ordinary cells, heights and header.
bool QYFriendListViewController::_isCompetitionSection(int64_t section) const {
    return section == 0 && competitionSection_ && !competitionSection_->rows().empty();
}

// ---- table

int64_t QYFriendListViewController::numberOfSectionsInTableView(UXTableView&) {
    // Without any friend setup the table shows no sections, even if sections_ holds some.
    return hasAnyFriends_ ? static_cast<int64_t>(sections_.size()) : 0;
}

int64_t QYFriendListViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // An index outside the vector gives 0 rows instead of an out-of-range read.
    return section >= 0 && section < static_cast<int64_t>(sections_.size()) ? static_cast<int64_t>(sections_[section]->rows().size()) : 0;
}

// Row data is looked up with at(), so an index that no longer fits sections_ throws rather than
// reading past the end.
std::shared_ptr<UXTableViewCell> QYFriendListViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const auto& row = sections_.at(path.section)->rows().at(path.row);
    if (_isCompetitionSection(path.section)) {
        auto cell = std::static_pointer_cast<QYFriendListCompetitionTableViewCell>(table.dequeueReusableCellWithIdentifier(kCompetitionCell));
        cell->setFriend(row->friendRecord());
        return cell;
    }
    auto cell = std::static_pointer_cast<QYFriendListTableViewCell>(table.dequeueReusableCellWithIdentifier(kPersonCell));
    // The mode is set before the snapshot, so the cell already knows which value to show when the
    // data arrives.
    cell->setDisplayMode(displayContext_->displayMode());
    cell->setFriendSnapshotFormattingManagerAnimated(row->friendRecord(), row->snapshot(), services_.formattingManager, false);
    return cell;
}

// Competition heights depend on the friend in the row, so they are computed from the record;
// ordinary rows use one fixed estimate until they are measured.
std::optional<double> QYFriendListViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (_isCompetitionSection(path.section))
        return QYFriendListCompetitionTableViewCell::preferredHeightForConfigurationFriend(
            *competitionScoreConfiguration_, sections_[path.section]->rows().at(path.row)->friendRecord());
    return QYFriendListTableViewCell::preferredHeight();
}

// The exact height of an ordinary row depends on the display mode and not on the friend, so one
// measurement per mode serves them all. With 50 friends in mode 1, the first call measures and the
// others find the entry for key 1. Competition rows bypass the cache because their height varies
// by friend.
std::optional<double> QYFriendListViewController::tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (_isCompetitionSection(path.section)) return tableViewEstimatedHeightForRowAtIndexPath(table, path);
    const int64_t mode = displayContext_->displayMode();
    auto cached = heightCache_.find(mode);
    if (cached != heightCache_.end()) return cached->second;
    const double height = QYFriendListTableViewCell::measuredHeightWithDisplayModeFormattingManager(mode, services_.formattingManager);
    heightCache_[mode] = height;
    return height;
}

std::optional<double> QYFriendListViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) { return kHeaderHeight; }

std::shared_ptr<UXView> QYFriendListViewController::tableViewViewForHeaderInSection(UXTableView& table, int64_t section) {
    // Builds a new header on each call; nothing is reused, so no text from another section can
    // linger.
    const double width = table.bounds().width();
    auto header = UXVisualEffectView::initWithEffect(UXBlurEffect::effectWithStyle(UXBlurEffectStyle::Dark));
    header->setFrame({0, 0, width, kHeaderHeight});
    // Half-point lines at the top and bottom edges: with a header height of 44 the lower one
    // starts at 43.5.
    auto top = UXView::initWithFrame({0, 0, width, 0.5});
    auto bottom = UXView::initWithFrame({0, kHeaderHeight - 0.5, width, 0.5});
    for (const auto& line : {top, bottom}) {
        line->setBackgroundColor(hairlineColor());
        line->setOpaque(true);
        header->contentView()->addSubview(line);
    }
    // Inset on both sides, so a table 320 wide leaves 320 - 2 * 15 = 290 for the text.
    auto label = UXLabel::initWithFrame({kTableSeparatorInset, 0, width - 2 * kTableSeparatorInset, kHeaderHeight});
    label->setTextColor(UXColor::whiteColor());
    label->setFont(UXFont::systemFontOfSize(17));
    // The competition test comes first so that its fixed title wins even if that section has a
    // start date. A section that has neither is left with an empty label.
    if (_isCompetitionSection(section)) {
        label->setText(KSLocalizedString("FRIEND_LIST_COMPETITION_SECTION_HEADER"));
    } else if (section >= 0 && section < static_cast<int64_t>(sections_.size()) && sections_[section]->startDate()) {
        label->setText(KVUIDateFormattingUtilities::todayOrLongDateStringForDate(*sections_[section]->startDate()));
    }
    header->contentView()->addSubview(label);
    return header;
}

void QYFriendListViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const auto& section = sections_.at(path.section);
    const auto& row = section->rows().at(path.row);
    _pushDetailViewControllerForFriendSectionRow(row->friendRecord(), section, row);
    table.deselectRowAtIndexPathAnimated(path, true);
}

void QYFriendListViewController::scrollViewDidScroll(UXTableView& table) {
    const double height = table.bounds().height();
    // Small movements are ignored: with a table 600 high the offset has to exceed 60 points. fabs
    // makes a pull above the top count as well, and the height test keeps a table without a size
    // from reporting any nonzero offset.
    if (height > 0 && std::fabs(table.contentOffset().y) > height / 10)
        if (auto tracker = QYNavigationTracker::sharedNavigationTracker()) tracker->viewControllerDidScroll(*this);
}

// ---- details and links

void QYFriendListViewController::_pushDetailViewControllerForFriendSectionRow(const KSFriendRef& record, const KSFriendListSectionRef& section,
                                                                             const KSFriendListRowRef& row) {
    auto detail = QYFriendDetailCollectionViewController::
        initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
            services_, record, row->snapshot(), section->endDate());
    // The page view is reported under the friend's UUID, and is reported even when there is no
    // navigation controller to push onto.
    if (auto tracker = QYNavigationTracker::sharedNavigationTracker()) tracker->reportPageViewForKey(KQValue(record->UUID()));
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(detail, true);
}

// Finds the section whose time span holds the date, then the friend's row in it, and opens the
// same detail screen as a tap. If either is not found, it logs an error and leaves the screen as
// it is.
void QYFriendListViewController::_showDetailForFriendDate(const KSFriendRef& record, const KQDate& date) {
    KQ_ASSERT(KQQueue::main()->isCurrent());
    const double when = date.timeIntervalSinceReferenceDate();
    KSFriendListSectionRef found;
    for (const auto& section : sections_) {
        // A section without both dates has no span to compare with and is skipped.
        if (!section->startDate() || !section->endDate()) continue;
        // The start is included and the end is not, so a moment on the border of two adjoining
        // sections belongs to the later one. A span from 1000 to 2000 takes 1000 and 1999, but
        // 2000 falls to the section that starts there.
        if (section->startDate()->timeIntervalSinceReferenceDate() <= when && when < section->endDate()->timeIntervalSinceReferenceDate()) {
            found = section;
            break;
        }
    }
    if (!found) {
        KQLogError(KSLogDefault(), "Couldn't find friend list section for date: %{public}@", date);
        return;
    }
    // An unknown or removed friend is no record: nothing to open.
    for (const auto& row : found->rows()) {
        // A null record matches no row, so the loop runs out and the error below is logged with
        // "(none)".
        if (record && row->friendRecord() && isSameFriend(*row->friendRecord(), *record)) {
            _pushDetailViewControllerForFriendSectionRow(row->friendRecord(), found, row);
            return;
        }
    }
    KQLogError(KSLogDefault(), "Couldn't find row for friend with UUID: %{public}@",
               record ? record->UUID().UUIDString() : std::string("(none)"));
}

// Runs the action before returning if the data is ready; otherwise stores it for the friend list
// observer. Callers cannot tell which happened, so the action must capture what it needs by value
// and hold the screen weakly.
void QYFriendListViewController::_performAfterFriendDataIsAvailable(std::function<void()> action) {
    KQ_ASSERT(KQQueue::main()->isCurrent());
    if (services_.friendListManager->hasInitializedFriendData()) {
        action();
        return;
    }
    KQLogInfo(KSLogDefault(), "Waiting for friend data");
    // There is one slot, not a queue: if two links arrive before the data, the second replaces the
    // first and only it runs.
    waitingOnFriendData_ = std::move(action);
}

void QYFriendListViewController::showDetailForMeOnDate(const KQDate& date) {
    std::weak_ptr<QYFriendListViewController> weak = self();
    _performAfterFriendDataIsAvailable([weak, date] {
        // The user's own record is fetched when the action runs, not when it is deferred, because
        // it may not be there before the data is initialized.
        if (auto s = weak.lock()) s->_showDetailForFriendDate(s->services_.friendListManager->me(), date);
    });
}

void QYFriendListViewController::showDetailForFriendWithUUID(const KQUUID& uuid, const KQDate& date) {
    std::weak_ptr<QYFriendListViewController> weak = self();
    _performAfterFriendDataIsAvailable([weak, uuid, date] {
        auto s = weak.lock();
        if (!s) return;
        // Looked up inside the action for the same reason. An unknown UUID ends here with a log
        // entry and no navigation.
        auto record = s->services_.friendListManager->friendWithUUID(uuid);
        if (!record) {
            KQLogError(KSLogDefault(), "Couldn't find row for friend with UUID: %{public}@", uuid.UUIDString());
            return;
        }
        s->_showDetailForFriendDate(record, date);
    });
}

void QYFriendListViewController::showInbox() {
    std::weak_ptr<QYFriendListViewController> weak = self();
    _performAfterFriendDataIsAvailable([weak] {
        // Takes the same path as a tap on the button, including the page view report.
        if (auto s = weak.lock()) s->didTapInboxBarButtonView(*s->inboxButtonView_);
    });
}

// ---- sorting, adding, inbox, refresh

void QYFriendListViewController::_showSortController() {
    std::vector<std::shared_ptr<QYFilterPickerItem>> items;
    std::shared_ptr<QYFilterPickerItem> selected;
    items.reserve(6);
    // The manager decides which modes are valid for the current filter, and the picker lists them
    // in the order it gives. The block captures by reference, as items and selected are filled in
    // during this call.
    services_.friendListManager->enumerateValidDisplayModesForFilterUsingBlock(displayContext_->displayFilter(), [&](int64_t mode) {
        // The mode travels with the item as its associated number; the selection callback reads it
        // back from there and ignores the index.
        auto item = QYFilterPickerItem::initWithTitleAssociatedObject(KSDisplayModeToString(mode), KQNumber::numberWithLongLong(mode));
        // Has to come before the move below, which leaves item null. If no valid mode equals the
        // current one, selected stays null.
        if (mode == displayContext_->displayMode()) selected = item;
        items.push_back(std::move(item));
    });
    auto picker = QYFilterPickerViewController::initWithFilterItemsCurrentlySelectedItemTitle(items, selected, appText("SORT_BY"));
    picker->setDelegate(std::static_pointer_cast<QYFilterPickerDelegate>(self()));
    auto navigation = UXNavigationController::initWithRootViewController(picker);
    navigation->setModalPresentationStyle(3);
    presentViewControllerAnimatedCompletion(navigation, true, {});
}

void QYFriendListViewController::filterPickerDidSelectFilterItemAtIndex(QYFilterPickerViewController&,
                                                                        const std::shared_ptr<QYFilterPickerItem>& item, int64_t) {
    // An item that is null or carries no number changes nothing, but the picker is still dismissed
    // below.
    if (auto number = kq::as<KQNumber>(item ? item->associatedObject().get() : nullptr)) {
        const int64_t mode = number->value().integerValue();
        // Saved under the key that the initializer reads, so the choice survives a restart.
        KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(mode), kQYFriendListDisplayModeKey);
        displayContext_->setDisplayMode(mode);
        _logFriendListDisplayMode(mode);
        // The display context must already hold the new mode here, since the manager builds the
        // sections from it and the sort button takes its title from it.
        _updateSectionsForCurrentDisplayContext();
        tableView_->reloadData();
    }
    dismissViewControllerAnimatedCompletion(true, {});
}

void QYFriendListViewController::filterPickerDidCancel(QYFilterPickerViewController&) { dismissViewControllerAnimatedCompletion(true, {}); }

void QYFriendListViewController::_logFriendListDisplayMode(int64_t mode) {
    static const char* const kNames[] = {"name", "move", "exercise", "steps", "workouts"};
    // The modes index kNames directly, so anything outside 0 to 4 is dropped uncounted. Mode 2,
    // for instance, adds one to the counter whose name is the prefix followed by "exercise".
    if (mode < 0 || mode > 4) return;
    KQAggregateCounters::incrementValue(std::string(kQYFriendListSortCounterPrefix) + kNames[mode]);
}

void QYFriendListViewController::_inviteFriends() {
    // At the limit the alert takes the place of the add screen, and the bar appearance is left
    // alone.
    if (services_.friendListManager->hasReachedMaxNumberOfFriends()) {
        presentViewControllerAnimatedCompletion(FriendLimitAlert(), true, {});
        return;
    }
    // Switches the navigation bar appearance before the new navigation controller is created;
    // addFriendViewControllerDidDismiss switches it back to dark, so the two calls form a pair.
    SetNavigationBarAppearanceDefault();
    auto screen = QYAddFriendViewController::initWithFriendListManagerFriendManager(services_.friendListManager, services_.friendManager);
    screen->setDelegate(std::static_pointer_cast<QYAddFriendViewControllerDelegate>(self()));
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    // Being the delegate lets this screen answer the orientation question for the presented
    // controller.
    navigation->setDelegate(std::static_pointer_cast<UXNavigationControllerDelegate>(self()));
    presentViewControllerAnimatedCompletion(navigation, true, {});
}

void QYFriendListViewController::addFriendViewControllerDidDismiss(QYAddFriendViewController&) { SetNavigationBarAppearanceDark(); }

void QYFriendListViewController::didTapInboxBarButtonView(QYFriendInboxBarButtonView&) {
    auto inbox = QYFriendInboxTableViewController::
        initWithFriendListManagerFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
            services_);
    auto navigation = UXNavigationController::initWithRootViewController(inbox);
    // Reported here rather than in the callers, so taps and showInbox are both counted, each once.
    if (auto tracker = QYNavigationTracker::sharedNavigationTracker()) tracker->reportPageViewForKey(KQValue("inbox"));
    presentViewControllerAnimatedCompletion(navigation, true, {});
}

void QYFriendListViewController::_refreshControlValueChanged() {
    std::weak_ptr<QYFriendListViewController> weak = self();
    // The manager is given the minimum age of the last fetch. The spinner is stopped only by the
    // completion, which goes through the main queue because it changes a view; if the screen is
    // gone by then, nothing happens.
    services_.friendListManager->fetchKinloopDataIfTimeSinceLastFetchIsGreaterThanCompletion(kRefreshInterval, [weak] {
        KQQueue::main()->async([weak] {
            if (auto s = weak.lock()) s->refreshControl_->endRefreshing();
        });
    });
}

// ---- previews

std::shared_ptr<UXViewController> QYFriendListViewController::previewingContextViewControllerForLocation(UXPreviewingContext& context,
                                                                                                         GRPoint location) {
    // A press outside any row gives no path, and returning null means no preview.
    auto path = tableView_->indexPathForRowAtPoint(location);
    if (!path) return nullptr;
    const auto& section = sections_.at(path->section);
    const auto& row = section->rows().at(path->row);
    // Marks the pressed row as the source of the preview.
    context.setSourceRect(tableView_->rectForRowAtIndexPath(*path));
    return QYFriendDetailCollectionViewController::
        initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
            services_, row->friendRecord(), row->snapshot(), section->startDate());
}

void QYFriendListViewController::previewingContextCommitViewController(UXPreviewingContext&, const std::shared_ptr<UXViewController>& preview) {
    // Pushes the controller that was already built for the preview, so the detail screen is not
    // created twice.
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(preview, true);
}
