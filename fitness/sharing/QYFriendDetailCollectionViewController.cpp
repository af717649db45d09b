/*
 * Shows one person's day as a sectioned collection: rings, competition, goals, workouts, awards,
 * action rows and a footnote. The initialiser picks the day's data; viewDidLoad and _reloadData
 * then count the items, build their views and measure them, in that order, because the sizes read
 * both the counts and the built views. The results lie in counts_, items_ and sizes_, looked up by
 * section and item. Parts holds the views and forwards the collection's questions to the screen. A
 * friend list change fetches the record and snapshot again and repeats the build.
 */
#include "fitness/sharing/QYFriendDetailCollectionViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fitness/awards/QYAchievementDetailViewController.h"
#include "fitness/awards/QYAchievementsDataProvider.h"
#include "fitness/awards/QYHorizontalScrollingAchievementsDataSource.h"
#include "fitness/awards/QYHorizontalScrollingAchievementsView.h"
#include "fitness/sharing/QYFriendDetailActionCell.h"
#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "fitness/sharing/QYFriendDetailCompetitionGraphCell.h"
#include "fitness/sharing/QYFriendDetailCompetitionScoreCell.h"
#include "fitness/sharing/QYFriendDetailCompetitionTotalWinsCell.h"
#include "fitness/sharing/QYFriendDetailDateCell.h"
#include "fitness/sharing/QYFriendDetailGoalCell.h"
#include "fitness/sharing/QYFriendDetailThreeRingCell.h"
#include "fitness/sharing/QYFriendDetailWorkoutCell.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/sharing/KSClient.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYFriendDetailCollectionViewController)

namespace {

constexpr const char kCellIdentifier[] = "Cell";
constexpr const char kHeaderIdentifier[] = "Header";
constexpr const char kFooterIdentifier[] = "Footer";
constexpr const char* kHeaderKind = UXCollectionElementKindSectionHeader;

std::string appText(const std::string& key) { return qy::detail::localizedAppString(key); }
UXColorRef lightGrey() { return UXColor::colorWithWhiteAlpha(2.0 / 3.0, 1); }
UXColorRef darkGrey() { return UXColor::colorWithWhiteAlpha(1.0 / 3.0, 1); }
UXColorRef separatorColour() { return UXColor::colorWithWhiteAlpha(62.0 / 255.0, 1); }

// A missing quantity reads as 0, so a day without data shows zeros instead of failing on a null
// pointer.
double valueIn(const XJQuantityRef& quantity, const char* unit) {
    return quantity ? quantity->doubleValueForUnit(*XJUnit::unitFromString(unit)) : 0;
}

// Rounds down to a whole pixel, so two halves never add up to more than the width they came from.
// Example: 171.5 at scale 3 is 514.5 pixels, cut to 514, which gives about 171.33; rounding up
// would make the pair too wide for one line.
double floorToScale(double value) {
    const double scale = UXScreen::mainScreen()->scale();
    return std::floor(value * scale) / scale;
}

// The body font with tight leading for the competition score header.
UXFontRef tightBodyFont() {
    const auto descriptor = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(
        UXFontTextStyleBody, UXFontDescriptorTraitTightLeading, 0);
    // Size 0 keeps the size that the descriptor already carries, so the font still follows the
    // user's text size.
    return UXFont::fontWithDescriptorSize(descriptor, 0);
}

}  // namespace

// The collection view and the views kept across builds; its own data source
// object, since the collection's index path type stays in this file.
struct QYFriendDetailCollectionViewController::Parts : UXCollectionViewDataSource,
                                                      UXCollectionViewDelegateFlowLayout,
                                                      UXCollectionViewDelegate,
                                                      QYHorizontalScrollingAchievementsViewDelegate,
                                                      UXNavigationControllerDelegate {
    // Weak because the screen owns this object through parts_; a strong reference would form a
    // cycle. Methods that reach the screen lock it first and give an empty answer once it is gone.
    std::weak_ptr<QYFriendDetailCollectionViewController> owner;
    std::shared_ptr<UXCollectionViewFlowLayout> layout;
    std::shared_ptr<UXCollectionView> collectionView;
    // This cell and the date, competition and goal cells are made once and refilled on each build.
    // The workout cells, the awards strip, the action rows and the footnote label are replaced by
    // new ones each time.
    std::shared_ptr<QYFriendDetailThreeRingCell> threeRingCell;
    std::shared_ptr<QYFriendDetailDateCell> dateCell;
    std::shared_ptr<QYFriendDetailCompetitionScoreCell> scoreCell;
    std::shared_ptr<QYFriendDetailCompetitionGraphCell> graphCell;
    std::shared_ptr<QYFriendDetailCompetitionTotalWinsCell> totalWinsCell;
    std::shared_ptr<QYFriendDetailGoalCell> moveCell, exerciseCell, standCell, stepCell, distanceCell;
    std::vector<std::shared_ptr<QYFriendDetailWorkoutCell>> workoutCells;
    std::shared_ptr<QYHorizontalScrollingAchievementsView> achievementsCell;
    std::vector<std::shared_ptr<QYFriendDetailActionCell>> actionCells;
    std::shared_ptr<UXLabel> sharingInfoLabel;
    std::shared_ptr<QYAchievementDetailTransitionAnimator> achievementTransitionAnimator;

    void achievementsViewDidTapAchievementCell(QYHorizontalScrollingAchievementsView&, const JEHAchievementRef& achievement,
                                               const std::shared_ptr<QYAchievementCollectionViewCell>& cell) override {
        if (auto screen = owner.lock()) screen->achievementsViewDidTapAchievementCell(achievement, cell);
    }
    // The badge's transition to and from an award detail only; every other push or pop keeps the default.
    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController&, UXNavigationControllerOperation, const std::shared_ptr<UXViewController>& from,
        const std::shared_ptr<UXViewController>& to) override {
        // achievementsViewDidTapAchievementCell stores the animator before it pushes the detail,
        // so it is in place when the navigation controller asks for it here.
        if (kq::as<QYAchievementDetailViewController>(to)) return achievementTransitionAnimator;
        if (!kq::as<QYAchievementDetailViewController>(from)) return nullptr;
        // Leaving the award: the transition holds the animator from here on, and the
        // screen lets go of it (it holds the screen back).
        auto animator = std::move(achievementTransitionAnimator);
        // The member is emptied whichever way the award is left, but the animation is used only
        // when the way leads back to this kind of screen. A pop to any other controller gets the
        // default one.
        return kq::as<QYFriendDetailCollectionViewController>(to) ? animator : nullptr;
    }

    // Fingers on the items: only the action rows take them.
    bool collectionViewShouldHighlightItemAtIndexPath(UXCollectionView&, UXIndexPath path) override {
        auto screen = owner.lock();
        return screen && screen->shouldHighlightItem(path.section, path.item());
    }
    void collectionViewDidHighlightItemAtIndexPath(UXCollectionView&, UXIndexPath path) override {
        if (auto screen = owner.lock()) screen->didHighlightItem(path.section, path.item(), true);
    }
    void collectionViewDidUnhighlightItemAtIndexPath(UXCollectionView&, UXIndexPath path) override {
        if (auto screen = owner.lock()) screen->didHighlightItem(path.section, path.item(), false);
    }
    void collectionViewDidSelectItemAtIndexPath(UXCollectionView&, UXIndexPath path) override {
        if (auto screen = owner.lock()) screen->didSelectItem(path.section, path.item());
    }

    int64_t numberOfSectionsInCollectionView(UXCollectionView&) override { return kNumberOfSections; }
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t section) override {
        auto screen = owner.lock();
        // Once the screen is gone the collection is told that its sections are empty.
        return screen ? screen->numberOfItemsInSection(section) : 0;
    }
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath path) override {
        auto host = view.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, path);
        auto screen = owner.lock();
        if (!host || !screen) return host;
        // A reused host may still carry the view of another item, so it is emptied first. The loop
        // runs over a copy of the list because removing a subview changes the original.
        for (const auto& subview : std::vector<std::shared_ptr<UXView>>(host->contentView()->subviews())) subview->removeFromSuperview();
        if (auto item = screen->itemView(path.section, path.item())) {
            // The views come ready-made from items_; the host is only a frame for them. Its bounds
            // follow from sizeForItem, so items_ and sizes_ must agree on the order of the items.
            item->setFrame(host->bounds());
            host->contentView()->addSubview(item);
        }
        return host;
    }
    std::shared_ptr<UXCollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(UXCollectionView& view,
                                                                                                         const std::string& kind,
                                                                                                         UXIndexPath path) override {
        auto screen = owner.lock();
        if (!screen) return nullptr;
        const bool header = kind == kHeaderKind;
        auto supplementary =
            view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, header ? kHeaderIdentifier : kFooterIdentifier, path);
        if (!supplementary) return nullptr;
        // The cast rests on viewDidLoad, which registers UXCollectionViewCell for headers and the
        // plain UXCollectionReusableView for footers. Headers therefore take their label in the
        // content view, footers take their line directly. Changing either registration means
        // changing this line too.
        auto container = header ? std::static_pointer_cast<UXView>(std::static_pointer_cast<UXCollectionViewCell>(supplementary)->contentView())
                                : std::static_pointer_cast<UXView>(supplementary);
        for (const auto& subview : std::vector<std::shared_ptr<UXView>>(container->subviews())) subview->removeFromSuperview();
        // Both calls may return null, for a section without a title or a line. The supplementary
        // view is then returned empty, already cleared of what it showed before.
        auto content = header ? std::static_pointer_cast<UXView>(screen->headerLabelForSection(path.section)) : screen->footerLineForSection(path.section);
        if (content) container->addSubview(content);
        return supplementary;
    }
    GRSize collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView&, UXCollectionViewFlowLayout&, UXIndexPath path) override {
        auto screen = owner.lock();
        return screen ? screen->sizeForItem(path.section, path.item()) : GRSize{};
    }
    UXEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        auto screen = owner.lock();
        return screen ? screen->insetForSection(section) : UXEdgeInsets{};
    }
    GRSize collectionViewLayoutReferenceSizeForHeaderInSection(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        auto screen = owner.lock();
        return screen ? screen->referenceSizeForHeaderInSection(section) : GRSize{};
    }
    GRSize collectionViewLayoutReferenceSizeForFooterInSection(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        auto screen = owner.lock();
        return screen ? screen->referenceSizeForFooterInSection(section) : GRSize{};
    }
};

QYFriendDetailCollectionViewController::QYFriendDetailCollectionViewController() : parts_(std::make_shared<Parts>()) {}

std::shared_ptr<QYFriendDetailCollectionViewController>
QYFriendDetailCollectionViewController::
    initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
        const QYSharingServices& services, KSFriendRef record, _XJFitnessFriendActivitySnapshotRef snapshot,
        std::optional<KQDate> snapshotDate) {
    auto screen = std::shared_ptr<QYFriendDetailCollectionViewController>(new QYFriendDetailCollectionViewController());
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // Set as soon as the screen has a shared pointer, since a weak reference cannot be taken
    // inside the constructor.
    screen->parts_->owner = screen;
    screen->services_ = services;
    screen->friend_ = std::move(record);
    screen->snapshot_ = std::move(snapshot);
    screen->givenDate_ = snapshotDate;
    // Without a given date the screen shows the present moment's day; givenDate_ keeps the
    // difference between a date that was passed in and one that was filled in.
    screen->snapshotDateShown_ = snapshotDate.value_or(KQDate::now());
    // The index is the key under which the friend's workouts and awards of the day are stored. It
    // is 0 when there is no snapshot.
    const int64_t index = screen->snapshot_ ? screen->snapshot_->snapshotIndex() : 0;
    screen->snapshotDateComponents_ = AchievementDateComponentsForCacheIndex(index);
    // Has to come before _populateAchievements and _isDataHidden, which both branch on it.
    screen->isMe_ = screen->friend_ && screen->friend_->isMe();
    screen->_populateAchievements();
    if (screen->friend_) {
        auto found = screen->friend_->friendWorkouts().find(index);
        // A day without an entry leaves todaysWorkouts_ empty, and the workouts section then has
        // no items.
        if (found != screen->friend_->friendWorkouts().end()) screen->todaysWorkouts_ = found->second;
    }
    // Needs friend_, snapshot_, snapshotDateShown_ and isMe_, so it follows all four.
    screen->dataIsHidden_ = screen->_isDataHidden();
    screen->pairedWatchSupportsCompetitions_ = _XJBehavior::currentlyPairedWatchMeetsMinimumVersion(kMinimumCompetitionWatchVersion);
    return screen;
}

QYFriendDetailCollectionViewController::~QYFriendDetailCollectionViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(friendListObserver_);
    // The token exists only if viewDidLoad ran for my own screen.
    if (gatewayToken_) KQKelpra::cancel(*gatewayToken_);
}

// ---- loading

void QYFriendDetailCollectionViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    const std::string title = isMe_ ? KQFormat("\u2022%@", appText("ME")) : (friend_ ? friend_->displayName() : std::string());
    // The toolkit's controllers carry their title on the navigation item.
    navigationItem()->setTitle(title);
    navigationItem()->setLargeTitleDisplayMode(2);
    std::weak_ptr<QYFriendDetailCollectionViewController> weak = self();
    // Has to follow isMe_, which the initialiser has set by now, because the choice of buttons
    // depends on it.
    installBarButtons();
    if (isMe_) {
        // Only my own footnote depends on the paired watch, so a friend's screen does not
        // register. The callback holds the screen weakly, and the token is kept so that the
        // destructor can cancel it.
        gatewayToken_ = KQKelpra::registerDispatch(kKSGatewayStatusChangedNotificationKey, KQQueue::main(), [weak](int) {
            auto screen = weak.lock();
            if (!screen) return;
            KQLogDefault(KSLogDefault(), "Received Watch pairing changed notification");
            screen->_updateSharingTextForMe();
        });
        KQLogDefault(KSLogDefault(), "Registered a callback for Watch pairing changed notifications");
        _updateSharingTextForMe();
    } else if (friend_) {
        // The text has to be set before _setupCells, which copies it into the footnote label.
        sharingInfoText_ = friend_->ks_detailedSharingDurationString();
    }
    // Weak capture, so that the notification centre does not keep a closed screen alive; the
    // destructor removes the observer.
    friendListObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(kKSFriendListChangedNotificationKey, nullptr, nullptr,
                                                                                   [weak](const KQNotification&) {
                                                                                       if (auto screen = weak.lock()) screen->_friendDataWasUpdated();
                                                                                   });
    // The same three steps as in _reloadData, run before the collection exists. When the
    // collection is created and asks its first questions, the counts, views and sizes are already
    // there.
    _setupNumberOfItemsInSection();
    _setupCells();
    _setupCellSizes();

    auto& parts = *parts_;
    parts.layout = UXCollectionViewFlowLayout::init();
    parts.layout->minimumLineSpacing = 0;
    parts.layout->minimumInteritemSpacing = 0;
    parts.collectionView = UXCollectionView::initWithFrame({}, false);
    parts.collectionView->setCollectionViewLayout(parts.layout);
    parts.collectionView->setBackgroundColor(UXColor::blackColor());
    parts.collectionView->registerClassForCellWithReuseIdentifier(UXCollectionViewCell::kqClass(), kCellIdentifier);
    // Headers use a cell class so that they have a content view; the data source casts to it when
    // it fills a header.
    parts.collectionView->registerClassForSupplementaryViewOfKindWithReuseIdentifier(UXCollectionViewCell::kqClass(), kHeaderKind, kHeaderIdentifier);
    parts.collectionView->registerClassForSupplementaryViewOfKindWithReuseIdentifier(UXCollectionReusableView::kqClass(),
                                                                                   UXCollectionElementKindSectionFooter, kFooterIdentifier);
    parts.collectionView->setDataSource(parts_);
    view()->addSubview(parts.collectionView);
    // Comes last, once the layout, the registrations and the data source are in place.
    parts.collectionView->reloadData();
}

void QYFriendDetailCollectionViewController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    // The collection is created in viewDidLoad, so a layout pass before that has nothing to
    // resize.
    if (parts_->collectionView) parts_->collectionView->setFrame(view()->bounds());
}

std::shared_ptr<UXView> QYFriendDetailCollectionViewController::collectionViewAsView() const { return parts_->collectionView; }

// ---- the day's data

bool QYFriendDetailCollectionViewController::_isDataHidden() const {
    // My own data is never hidden from me, and without a record there is nobody who could hide it.
    if (isMe_ || !friend_) return false;
    // The end of the snapshot's day is preferred to the date shown, which stands in when there is
    // no snapshot or it has no end date.
    const KQDate day = snapshot_ && snapshot_->endDate() ? *snapshot_->endDate() : snapshotDateShown_;
    return !friend_->isActivityDataVisibleToMeForDate(day);
}

// Turns the friend's awards of the snapshot's day into achievements the strip can show.
// Competition wins are built from the award itself; other awards are looked up by template name,
// which needs the data provider. The result keeps the order of the record and holds a template
// name once. Example: awards A, B, A give A and B, and the second A is logged and dropped.
std::vector<JEHAchievementRef> QYFriendDetailCollectionViewController::_transformFriendAchievementsToJEHAchievements() const {
    std::vector<JEHAchievementRef> result;
    if (!friend_ || !snapshot_) return result;
    auto found = friend_->friendAchievements().find(snapshot_->snapshotIndex());
    if (found == friend_->friendAchievements().end()) return result;
    for (const auto& award : found->second) {
        if (!award) continue;
        JEHAchievementRef achievement;
        if (KSAchievementTemplateIsCompetitionWin(award->templateUniqueName()))
            achievement = KSCompetitionWinAchievementForFriendAchievement(*award);
        else if (services_.achievementsDataProvider)
            achievement = services_.achievementsDataProvider->achievementForTemplateUniqueName(award->templateUniqueName());
        // An award whose template cannot be found has no name to compare and nothing to show, so
        // it is left out without a log line.
        if (!achievement || !achievement->achievementTemplate()) continue;
        const std::string& name = achievement->achievementTemplate()->uniqueName();
        // The whole result is searched for each award, which is fine for the awards of a single
        // day.
        const bool duplicate = std::any_of(result.begin(), result.end(), [&](const JEHAchievementRef& held) {
            return held->achievementTemplate() && held->achievementTemplate()->uniqueName() == name;
        });
        if (duplicate) {
            KQLogError(KSLogAchievements(), "Dropping duplicate achievement: %@", name);
            continue;
        }
        // The template comes from the lookup and the earning from the friend's award, so the
        // friend's own record supplies the earned instance and not mine.
        result.push_back(KSEphemeralEarnedAchievementForFriendAchievement(*award, achievement));
    }
    return result;
}

// Fills both lists for the day. Mine come from the data provider by date, a friend's from the
// record by snapshot index, so friend_, snapshot_ and snapshotDateComponents_ have to be up to
// date first.
void QYFriendDetailCollectionViewController::_populateAchievements() {
    if (isMe_)
        todaysAchievements_ = services_.achievementsDataProvider
                                  ? services_.achievementsDataProvider->achievementsForDateComponents(snapshotDateComponents_)
                                  : std::vector<JEHAchievementRef>{};
    else
        todaysAchievements_ = _transformFriendAchievementsToJEHAchievements();
    // Sorting works on a copy: todaysAchievements_ keeps the order of its source and is used for
    // counting and for my record, while sortedAchievements_ feeds the strip.
    sortedAchievements_ = todaysAchievements_;
    SortAchievementsByEarnedDate(sortedAchievements_, true);
}

void QYFriendDetailCollectionViewController::_updateSharingTextForMe() {
    // The watch version is tested first, as its text replaces the one about several devices and
    // needs no query.
    if (!_XJBehavior::currentlyPairedWatchMeetsMinimumVersion(kMinimumSharingWatchVersion)) {
        sharingInfoText_ = appText("SHARING_UPGRADE_CURRENT_WATCH");
        return;
    }
    auto client = services_.friendManager ? services_.friendManager->client() : nullptr;
    // With no manager or client there is nobody to ask, and the present text stays.
    if (!client) return;
    // Held until it answers.
    auto screen = self();
    client->hasMultipleDevicesSharingDataForSnapshotIndexWithCompletion(snapshot_ ? snapshot_->snapshotIndex() : 0, [screen](bool multiple, KQErrorRef) {
        // The answer is handed to the main queue because it changes the text and may rebuild the
        // views.
        KQQueue::main()->async([screen, multiple] {
            if (!multiple) {
                screen->sharingInfoText_.clear();
                return;
            }
            // One question, two wordings: the text for today differs from the one for a day in the
            // past.
            const bool today = KQGregorianCalendar::currentCalendar()->isDateInToday(screen->snapshotDateShown_);
            screen->sharingInfoText_ = appText(today ? "MULTIPLE_DEVICES_SHARING_TODAY" : "MULTIPLE_DEVICES_SHARING_PAST");
            screen->_reloadData();
        });
    });
}

// Runs on each friend list change. The record is fetched first, then the snapshot, the workouts,
// the hidden flag and the awards, because each of these is read from the new record. The last step
// rebuilds the whole collection.
void QYFriendDetailCollectionViewController::_friendDataWasUpdated() {
    auto& manager = services_.friendListManager;
    if (!manager) return;
    if (isMe_) {
        friend_ = manager->me();
    } else if (friend_) {
        // A friend removed elsewhere is no record from now on.
        friend_ = manager->friendWithUUID(friend_->UUID());
        // When the friend is gone the title and the footnote text keep their last values, while
        // the null record takes away the rows and sections that depend on it.
        if (friend_) {
            sharingInfoText_ = friend_->ks_detailedSharingDurationString();
            navigationItem()->setTitle(friend_->displayName());
        }
    }
    // Read before snapshot_ is replaced, so the new snapshot is fetched for the day already on
    // screen.
    const int64_t index = snapshot_ ? snapshot_->snapshotIndex() : 0;
    // A null record gives a null snapshot, and numberOfItemsInSection then drops the sections from
    // total wins to awards.
    snapshot_ = friend_ ? friend_->snapshotWithGoalsCarriedForwardForSnapshotIndex(index) : nullptr;
    // Cleared even when no new entry is found; otherwise workouts that have since been removed
    // would stay on screen.
    todaysWorkouts_.clear();
    if (friend_) {
        auto found = friend_->friendWorkouts().find(index);
        if (found != friend_->friendWorkouts().end()) todaysWorkouts_ = found->second;
    }
    // My awards come from the data provider and not from the shared record, so they are written
    // into the new record here. An empty list leaves the record as it came.
    if (isMe_ && friend_ && !todaysAchievements_.empty()) {
        // The whole map is copied, the entry for this day is replaced and the map is set back, so
        // the awards of other days are kept.
        auto achievements = friend_->friendAchievements();
        std::vector<KSFriendAchievementRef> mine;
        for (const auto& achievement : todaysAchievements_) {
            if (!achievement->achievementTemplate()) continue;
            const auto& earned = achievement->earnedInstances();
            KSFriendAchievement::Values values{.templateUniqueName = achievement->achievementTemplate()->uniqueName()};
            // The last earned instance gives the date. An achievement without one is still added,
            // with no earned date.
            if (!earned.empty() && earned.back()) values.earnedDateComponents = earned.back()->earnedDateComponents();
            mine.push_back(KSFriendAchievement::friendAchievementWithValues(std::move(values)));
        }
        achievements[index] = std::move(mine);
        friend_->setFriendAchievements(std::move(achievements));
    }
    // Computed after snapshot_ has been replaced, since the test uses the end date of the
    // snapshot.
    if (!isMe_) dataIsHidden_ = _isDataHidden();
    _populateAchievements();
    _reloadData();
}

void QYFriendDetailCollectionViewController::achievementsViewDidTapAchievementCell(const JEHAchievementRef& achievement,
                                                                                   const std::shared_ptr<UXView>& cell) {
    auto navigation = navigationController();
    auto host = std::dynamic_pointer_cast<UXCollectionViewCell>(cell);
    // The content view of the cell is needed for the animation's starting frame, so a view that is
    // not a collection cell ends the tap here.
    if (!navigation || !achievement || !host) return;
    // Stays the delegate afterwards.
    navigation->setDelegate(std::static_pointer_cast<UXNavigationControllerDelegate>(parts_));
    // Name and wheelchair use are taken from the record and its current snapshot, not from the
    // snapshot of the day shown.
    const auto current = friend_ ? friend_->currentSnapshot() : nullptr;
    auto provider = QAUIAchievementLocalizationProvider::initWithUnitManagerFirstNameWheelchairUser(
        services_.formattingManager ? services_.formattingManager->unitManager() : nullptr,
        friend_ ? std::optional<std::string>(friend_->displayName()) : std::nullopt, current && current->wheelchairUse() == 2);
    auto detail = QYAchievementDetailViewController::initWithAchievementLocProviderFormatsForFriend(
        AchievementWithEarnedInstanceOnDate(achievement, snapshotDateComponents_), provider, !isMe_);
    std::weak_ptr<UXView> badge = cell;
    // Stored before the push because the navigation controller asks Parts for the animator during
    // it. The animator holds this screen, which holds it through parts_; the cycle ends when Parts
    // hands the animator over on the way back.
    parts_->achievementTransitionAnimator = QYAchievementDetailTransitionAnimator::
        initWithPresentingViewControllerDetailViewControllerShouldPlayFlipInAnimationInitialBadgeFrameConversionViewPresentAlongsideBlockDismissAlongsideBlockCompletionBlock(
            self(), detail, true, host->contentView()->bounds(), cell, [](double) {}, [](double) {}, [badge](bool presented) {
                // Hidden in the strip while the detail shows it.
                if (auto shown = badge.lock()) shown->setHidden(presented);
            });
    navigation->pushViewControllerAnimated(detail, true);
}

// ---- the build

void QYFriendDetailCollectionViewController::_setupNumberOfItemsInSection() {
    const bool active = friend_ && friend_->isCompetitionActive();
    const bool history = friend_ && friend_->hasCompetitionHistory();
    // The entries must stand in the order of the section constants, as counts_ is indexed by them.
    // Example: a friend with a running competition, two workouts and no awards gives 2, 1, 1, 1,
    // 1, 2, 2, 2, 0, then the action rows and 1 for the footnote. The rows counted here are those
    // of the previous build; _setupCells corrects the number.
    counts_ = {2,
               active ? 1 : 0,
               active ? 1 : 0,
               active || history ? 1 : 0,
               1,
               2,
               2,
               static_cast<int64_t>(todaysWorkouts_.size()),
               todaysAchievements_.empty() ? 0 : 1,
               isMe_ ? 0 : static_cast<int64_t>(parts_->actionCells.size()),
               1};
}

std::string QYFriendDetailCollectionViewController::goalText(const std::string& key) const { return appText(key); }

// Fills the lasting cells, makes the others anew and puts them all into items_. It can run any
// number of times, and reads only members the caller has already updated.
void QYFriendDetailCollectionViewController::_setupCells() {
    auto& parts = *parts_;
    // The ring cell stands for the whole group: these cells are created together, so one test is
    // enough.
    if (!parts.threeRingCell) {
        parts.threeRingCell = QYFriendDetailThreeRingCell::initWithFrame({});
        parts.dateCell = QYFriendDetailDateCell::initWithFrame({});
        parts.scoreCell = QYFriendDetailCompetitionScoreCell::initWithFrame({});
        parts.graphCell = QYFriendDetailCompetitionGraphCell::initWithFrame({});
        parts.totalWinsCell = QYFriendDetailCompetitionTotalWinsCell::initWithFrame({});
        for (auto* cell : {&parts.moveCell, &parts.exerciseCell, &parts.standCell, &parts.stepCell, &parts.distanceCell})
            *cell = QYFriendDetailGoalCell::initWithFrame({});
    }

    // Rings and date.
    if (dataIsHidden_) {
        // The cell is hidden but keeps its item, so the date beside it stays in its place.
        parts.threeRingCell->setHidden(true);
    } else {
        parts.threeRingCell->setHidden(false);
        // Rings are drawn only from a snapshot with goals of its own. If the goals were carried
        // forward from another day, the cell is given null instead of a summary.
        parts.threeRingCell->setActivitySummaryAnimated(snapshot_ && !snapshot_->hasCarriedForwardGoals() ? snapshot_->activitySummary() : nullptr, true);
    }
    const auto hiddenFrom = dataIsHidden_ && friend_ ? friend_->ks_simpleHiddenFromString() : std::nullopt;
    // With hidden data the cell tells since when it has been hidden, if the record has such a
    // text. In other cases it shows the day.
    parts.dateCell->setText(hiddenFrom ? *hiddenFrom : KVUIDateFormattingUtilities::dayNameWithShortMonthStringForDate(snapshotDateShown_));

    // Competition.
    const auto competition = friend_ ? friend_->currentCompetition() : nullptr;
    // These cells are filled even without a competition, when both arguments may be null; counts_
    // decides whether they are shown.
    parts.scoreCell->setFriendCompetition(friend_, competition);
    parts.totalWinsCell->setFriendCompetition(friend_, competition);
    parts.graphCell->setCompetition(competition);

    // Goals.
    const auto summary = snapshot_ ? snapshot_->activitySummary() : nullptr;
    // One branch is a temporary, so the expression yields a value and the reference keeps it alive
    // to the end of the method. Without a summary the quantities are empty and valueIn turns them
    // into 0.
    const auto& values = summary ? summary->values() : XJActivitySummary::Values{};
    const bool wheelchair = snapshot_ && KVUIIsWheelchairUserForWheelchairUse(snapshot_->wheelchairUse());
    // The suffix is added to a text key to choose the wheelchair wording. Example: "STAND" becomes
    // "STAND_WHEELCHAIR", and without the suffix the key stays as it is.
    const std::string suffix = wheelchair ? "_WHEELCHAIR" : "";
    const auto& formatting = services_.formattingManager;
    // Converts to the user's energy unit. Without a formatter the number stays in kilocalories and
    // the unit text below is empty.
    auto energy = [&](const XJQuantityRef& q) { return formatting ? formatting->energyInUserUnitForKilocalories(valueIn(q, "kcal")) : valueIn(q, "kcal"); };
    parts.moveCell->setKeyColor(KVUIMetricColors::energyColors()->nonGradientTextColor());
    parts.moveCell->setTitle(goalText("MOVE"));
    parts.moveCell->setCurrentValueGoalValueUnitString(energy(values.activeEnergyBurned), energy(values.activeEnergyBurnedGoal),
                                                       formatting ? formatting->localizedShortActiveEnergyUnitString() : std::string());
    parts.exerciseCell->setKeyColor(KVUIMetricColors::briskColors()->nonGradientTextColor());
    parts.exerciseCell->setTitle(goalText("EXERCISE"));
    parts.exerciseCell->setCurrentValueGoalValueUnitString(valueIn(values.orvaneExerciseTime, "min"), valueIn(values.orvaneExerciseTimeGoal, "min"),
                                                           goalText("MIN"));
    parts.standCell->setKeyColor(KVUIMetricColors::sedentaryColors()->nonGradientTextColor());
    parts.standCell->setTitle(goalText("STAND" + suffix));
    parts.standCell->setCurrentValueGoalValueUnitString(valueIn(values.orvaneStandHours, "count"), valueIn(values.orvaneStandHoursGoal, "count"),
                                                        goalText("HRS"));
    parts.stepCell->setKeyColor(lightGrey());
    parts.stepCell->setTitle(goalText("STEPS_LABEL" + suffix));
    // For a wheelchair user pushes replace steps, matching the title chosen by the suffix.
    parts.stepCell->setCurrentValue(valueIn(wheelchair ? values.pushCount : values.stepCount, "count"));
    parts.distanceCell->setKeyColor(lightGrey());
    parts.distanceCell->setTitle(goalText("DISTANCE_LABEL"));
    const double meters = valueIn(values.distanceWalkingRunning, "m");
    const auto units = formatting ? formatting->unitManager() : nullptr;
    // Without a unit manager the distance stays in metres.
    const double distance = units ? units->userDistanceInUserUnitForDistanceInMeters(meters, KVUIDistanceType::WalkingRunning) : meters;
    const std::string unit =
        formatting ? KQLocalizedUppercaseString(formatting->localizedShortUnitStringForDistanceType(KVUIDistanceType::WalkingRunning)) : std::string();
    parts.distanceCell->setCurrentValueUnitString(distance, unit);
    // Hidden in its place: the item stays.
    parts.distanceCell->setHidden(wheelchair);

    // Workouts.
    if (isMe_ && services_.workoutsDataProvider)
        for (const auto& workout : todaysWorkouts_) workout->setIsWatchWorkout(services_.workoutsDataProvider->isWatchWorkout(workout->UUID()));
    // On my own screen the watch flag is set on the records first, so the cells below are made
    // from records that already carry it. A friend's records are taken as they come.
    parts.workoutCells.clear();
    for (const auto& workout : todaysWorkouts_) {
        auto cell = QYFriendDetailWorkoutCell::initWithFrame({});
        cell->setFormattingManager(services_.workoutFormattingManager);
        cell->setWorkout(KSWorkoutFromFriendWorkout(*workout));
        cell->setShowsSeparator(true);
        parts.workoutCells.push_back(cell);
    }
    // The last workout has no separator of its own, as the footer of the section draws the line
    // below it. The test is needed because back() on an empty list is undefined.
    if (!parts.workoutCells.empty()) parts.workoutCells.back()->setShowsSeparator(false);

    // Awards.
    parts.achievementsCell = QYHorizontalScrollingAchievementsView::initWithFrameBadgeImageFactory({}, services_.badgeImageFactory);
    parts.achievementsCell->setDelegate(std::static_pointer_cast<QYHorizontalScrollingAchievementsViewDelegate>(parts_));
    parts.achievementsCell->setScrollViewContentInset({0, kSideInset, 0, kSideInset});
    // The strip gets its own copy of the sorted list, so a later change of sortedAchievements_
    // does not alter what it shows.
    parts.achievementsCell->setAchievements(std::make_shared<const std::vector<JEHAchievementRef>>(sortedAchievements_));

    // Action rows: at most one competition row, first.
    parts.actionCells.clear();
    auto addRow = [&](const std::string& title, int64_t type) {
        auto cell = QYFriendDetailActionCell::initWithFrame({});
        cell->setTitle(title);
        cell->setActionType(type);
        parts.actionCells.push_back(cell);
        return cell;
    };
    // The order decides which row wins if more than one condition holds: request, then accept,
    // then rules. The three tests include friend_ being present, so the branches may use it.
    if (_shouldShowCompetitionRequestAction()) {
        addRow(KQFormat(appText("COMPETITION_SEND_ACTION_TITLE"), friend_->displayName()), 3);
    } else if (_shouldShowCompetitionAcceptAction()) {
        auto row = addRow(appText("COMPETITION_ACCEPT_ACTION_TITLE"), 4);
        row->setAccessoryView(UXImageView::initWithImage(KSImageNamed("InvitationPendingBadge")));
    } else if (_shouldShowCompetitionRulesAction()) {
        addRow(friend_->ks_competitionLearnMoreDetailAction(), 5);
    }
    // The title names what a tap will do and not the present state: a muted friend gets
    // "UNMUTE_NOTIFICATIONS".
    if (_shouldShowMuteAction()) addRow(appText(friend_->isMuted() ? "UNMUTE_NOTIFICATIONS" : "MUTE_NOTIFICATIONS"), 0);
    // Without a record (removed elsewhere) there is no one to act on.
    if (friend_) {
        addRow(appText(friend_->canSeeMyActivityData() ? "HIDE_MY_ACTIVITY" : "SHOW_MY_ACTIVITY"), 1);
        // Removal is always added last, so it is the row that goes without a separator.
        addRow(appText("REMOVE_FRIEND"), 2)->setShowSeparator(false);
    }
    // The rows exist once the views are built; their count follows them.
    counts_[SectionActions] = isMe_ ? 0 : static_cast<int64_t>(parts.actionCells.size());

    // Footnote.
    auto footnote = UXMutableAttributedString::initWithString("");
    const auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote);
    if (!sharingInfoText_.empty()) footnote->appendAttributedString(*UXAttributedString::initWithString(sharingInfoText_, {.font = font, .foregroundColor = darkGrey()}));
    // The competition status follows on a line of its own, in gold, while my request is pending or
    // a competition runs.
    if (friend_ && (friend_->hasPendingCompetitionRequestFromMe() || friend_->isCompetitionActive()))
        footnote->appendAttributedString(*UXAttributedString::initWithString(KQFormat("\n%@", friend_->ks_competitionStatusBreadcrumbString()),
                                                                             {.font = font, .foregroundColor = ks_darkCompetitionGold()}));
    parts.sharingInfoLabel = UXLabel::initWithFrame({});
    parts.sharingInfoLabel->setNumberOfLines(0);
    parts.sharingInfoLabel->setFont(font);
    parts.sharingInfoLabel->setAttributedText(footnote);

    // All views are listed, including those of sections that show nothing now, as counts_ alone
    // decides what is shown. Emptying the table first lets go of the cells of the previous build.
    items_ = {};
    items_[SectionRings] = {parts.threeRingCell, parts.dateCell};
    items_[SectionCompetitionScore] = {parts.scoreCell};
    items_[SectionCompetitionGraph] = {parts.graphCell};
    items_[SectionCompetitionTotalWins] = {parts.totalWinsCell};
    items_[SectionMove] = {parts.moveCell};
    items_[SectionExerciseAndStand] = {parts.exerciseCell, parts.standCell};
    items_[SectionStepsAndDistance] = {parts.stepCell, parts.distanceCell};
    items_[SectionWorkouts].assign(parts.workoutCells.begin(), parts.workoutCells.end());
    items_[SectionAwards] = {parts.achievementsCell};
    items_[SectionActions].assign(parts.actionCells.begin(), parts.actionCells.end());
    items_[SectionFootnote] = {parts.sharingInfoLabel};
}

GRSize QYFriendDetailCollectionViewController::_sizeForGoalCellWithPreferredWidthAvailableWidth(UXView& cell, double preferredWidth,
                                                                                                double availableWidth) const {
    // Decides between half a line and a full one. Example: with 171 preferred and 343 available, a
    // cell that needs 150 gets 171 and shares its line, while one that needs 180 gets 343 and
    // stands alone. The height is the same in both cases.
    const GRSize needed = cell.sizeThatFits({availableWidth, std::numeric_limits<double>::infinity()});
    return {needed.width > preferredWidth ? availableWidth : preferredWidth, QYFriendDetailGoalCell::preferredHeight()};
}

// Measures the views that _setupCells has just filled, since a longer text may need more room. The
// width is also kept in viewWidth_ for headers and footers asked for before the collection exists.
void QYFriendDetailCollectionViewController::_setupCellSizes() {
    auto& parts = *parts_;
    const double width = viewWidth_ = view()->bounds().width();
    const double content = width - 2 * kSideInset;
    const double half = floorToScale(content / 2);
    sizes_ = {};
    const double ringWidth = parts.threeRingCell->preferredWidth();
    // The date takes what the rings leave, so the two fill one line exactly. Example: 375 wide
    // with rings of 120 leaves 255. This works because insetForSection gives the section no side
    // insets.
    sizes_[SectionRings] = {{ringWidth, parts.threeRingCell->preferredHeight()}, {width - ringWidth, parts.threeRingCell->preferredHeight()}};
    sizes_[SectionCompetitionScore] = {{content, parts.scoreCell->preferredHeightForFriend(friend_)}};
    sizes_[SectionCompetitionGraph] = {{content, parts.graphCell->preferredHeight()}};
    sizes_[SectionCompetitionTotalWins] = {{content, parts.totalWinsCell->preferredHeightForFriend(friend_)}};
    sizes_[SectionMove] = {{content, QYFriendDetailGoalCell::preferredHeight()}};
    const GRSize exercise = _sizeForGoalCellWithPreferredWidthAvailableWidth(*parts.exerciseCell, half, content);
    // Both cells take the size measured for the exercise cell, so they either share a line or
    // stack with equal widths.
    sizes_[SectionExerciseAndStand] = {exercise, exercise};
    sizes_[SectionStepsAndDistance] = {_sizeForGoalCellWithPreferredWidthAvailableWidth(*parts.stepCell, half, content),
                                       _sizeForGoalCellWithPreferredWidthAvailableWidth(*parts.distanceCell, half, content)};
    sizes_[SectionWorkouts].assign(static_cast<size_t>(counts_[SectionWorkouts]), GRSize{content, QYFriendDetailWorkoutCell::preferredHeight()});
    // The strip spans the full width and keeps its distance from the edges through the content
    // inset set in _setupCells, so badges can scroll to the edge.
    sizes_[SectionAwards] = {{width, 70}};
    sizes_[SectionActions].assign(parts.actionCells.size(), GRSize{width, QYFriendDetailActionCell::preferredHeight()});
    const auto& label = *parts.sharingInfoLabel;
    const bool hasText = label.attributedText() && !label.attributedText()->string().empty();
    // An empty footnote keeps its item but takes no room. With text, 12 scaled points are added
    // above and below: a text 32 high with no scaling gives 32 + 24 = 56.
    sizes_[SectionFootnote] = {hasText ? GRSize{content, label.sizeThatFits({content, std::numeric_limits<double>::infinity()}).height +
                                                             2 * label.font()->_scaledValueForValue(12)}
                                       : GRSize{0, 0}};
}

// The order matters: counts first, then the cells, which correct the number of action rows, then
// the sizes, which need both. The collection is told last, as it reads all three tables again.
void QYFriendDetailCollectionViewController::_reloadData() {
    _setupNumberOfItemsInSection();
    _setupCells();
    _setupCellSizes();
    if (parts_->collectionView) parts_->collectionView->reloadData();
}

// ---- what the collection is told

int64_t QYFriendDetailCollectionViewController::numberOfItemsInSection(int64_t section) const {
    if (section < 0 || section >= kNumberOfSections) return 0;
    const bool hiddenRule = dataIsHidden_ || !snapshot_;
    // Hidden data or a missing snapshot empties the sections from total wins to awards, which
    // relies on those constants being consecutive. Rings, the running competition, action rows and
    // footnote keep their counts.
    if (hiddenRule && section >= SectionCompetitionTotalWins && section <= SectionAwards) return 0;
    return counts_[static_cast<size_t>(section)];
}

GRSize QYFriendDetailCollectionViewController::sizeForItem(int64_t section, int64_t item) const {
    if (section < 0 || section >= kNumberOfSections) return {};
    const auto& sizes = sizes_[static_cast<size_t>(section)];
    // An index outside the table gives an empty size instead of reading past the end.
    return item >= 0 && static_cast<size_t>(item) < sizes.size() ? sizes[static_cast<size_t>(item)] : GRSize{};
}

std::shared_ptr<UXView> QYFriendDetailCollectionViewController::itemView(int64_t section, int64_t item) const {
    if (section < 0 || section >= kNumberOfSections) return nullptr;
    const auto& views = items_[static_cast<size_t>(section)];
    // Callers may pass an index that does not exist and get null; shouldHighlightItem does so with
    // -1 for the row above the first.
    return item >= 0 && static_cast<size_t>(item) < views.size() ? views[static_cast<size_t>(item)] : nullptr;
}

// Rings and action rows use the full width and bring their own margins, matching the full widths
// in _setupCellSizes. Awards have no side inset either, only 30 below. The other sections are
// inset by the same amount that is taken off their content width.
UXEdgeInsets QYFriendDetailCollectionViewController::insetForSection(int64_t section) const {
    switch (section) {
    case SectionRings:
    case SectionActions: return {};
    case SectionAwards: return {0, 0, 30, 0};
    default: return {0, kSideInset, 0, kSideInset};
    }
}

GRSize QYFriendDetailCollectionViewController::referenceSizeForHeaderInSection(int64_t section) const {
    // Before the collection exists, the width measured by _setupCellSizes stands in.
    const double width = parts_->collectionView ? parts_->collectionView->bounds().width() : viewWidth_;
    const bool active = friend_ && friend_->isCompetitionActive();
    const bool history = friend_ && friend_->hasCompetitionHistory();
    switch (section) {
    case SectionCompetitionScore: return {width, active ? 30.0 : 0.0};
    case SectionCompetitionTotalWins: return {width, active || history ? 30.0 : 0.0};
    case SectionMove: return {width, 24};
    // Asking numberOfItemsInSection and not counts_ makes this header vanish together with its
    // items when the data is hidden. The awards header does the same.
    case SectionWorkouts: return {width, numberOfItemsInSection(SectionWorkouts) > 0 ? 50.0 : 0.0};
    case SectionAwards: return {width, numberOfItemsInSection(SectionAwards) > 0 ? 44.0 : 0.0};
    default: return {width, 0};
    }
}

// Builds a new label on each call, or returns null for a section without a title. The wording
// depends on the competition, while workouts and awards get a title only when their header has
// height.
std::shared_ptr<UXLabel> QYFriendDetailCollectionViewController::headerLabelForSection(int64_t section) const {
    const bool active = friend_ && friend_->isCompetitionActive();
    const bool history = friend_ && friend_->hasCompetitionHistory();
    const GRSize header = referenceSizeForHeaderInSection(section);
    std::string key;
    UXFontRef font = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    UXColorRef colour = lightGrey();
    switch (section) {
    case SectionCompetitionScore:
        if (active) key = "COMPETITION_SCORE_HEADER";
        font = tightBodyFont();
        break;
    case SectionCompetitionTotalWins:
        if (active || history) key = active ? "COMPETITION_TOTAL_WINS_HEADER_ACTIVE" : "COMPETITION_TOTAL_WINS_HEADER_INACTIVE";
        break;
    case SectionMove:
        if (active || history) key = "FRIEND_DETAIL_ACTIVITY_HEADER";
        break;
    case SectionWorkouts:
        if (header.height > 0) key = "WORKOUTS";
        break;
    case SectionAwards:
        if (header.height > 0) key = "AWARDS";
        colour = UXColor::whiteColor();
        break;
    default: break;
    }
    // An empty key means that no title was chosen above, so no label is built.
    if (key.empty()) return nullptr;
    auto label = UXLabel::initWithFrame({});
    label->setFont(font);
    label->setTextColor(colour);
    label->setText(appText(key));
    const double width = header.width - 2 * kSideInset;
    const double height = label->sizeThatFits({width, std::numeric_limits<double>::infinity()}).height;
    double top = 0;
    // Three placements. Workouts: the baseline sits on the lower edge, as 50 - 20 + 5 = 35 for a
    // label 20 high with a descender of -5. Awards: centred, as (44 - 20) / 2 = 12. Others: the
    // baseline lies 30 scaled points below the top, so a first baseline of 15 puts the label at 15
    // with no scaling.
    if (section == SectionWorkouts) top = header.height - height - font->descender();
    else if (section == SectionAwards) top = qy::sharing::roundToScale((header.height - height) / 2);
    else top = font->_scaledValueForValue(30) - label->firstBaseline();
    label->setFrame({kSideInset, top, width, height});
    return label;
}

GRSize QYFriendDetailCollectionViewController::referenceSizeForFooterInSection(int64_t section) const {
    const double width = parts_->collectionView ? parts_->collectionView->bounds().width() : viewWidth_;
    // No line below the rings, below the graph or below a section that shows nothing.
    if (section < 1 || section == SectionCompetitionGraph || numberOfItemsInSection(section) == 0) return {0, 0};
    // A line is wanted only between two visible sections, so a later one with items must exist.
    // The footnote counts as one even when its text is empty.
    for (int64_t later = section + 1; later < kNumberOfSections; ++later)
        if (numberOfItemsInSection(later) > 0) return {width, 0.5};
    return {0, 0};
}

std::shared_ptr<UXView> QYFriendDetailCollectionViewController::footerLineForSection(int64_t section) const {
    const GRSize footer = referenceSizeForFooterInSection(section);
    // The same rule as the reserved height, so a line is never drawn into a footer of no height.
    if (footer.height <= 0) return nullptr;
    // The graph follows the score without a line.
    if (section == SectionCompetitionScore && friend_ && friend_->isCompetitionActive()) return nullptr;
    // Starts at the side inset and runs to the right edge of the collection: a footer 375 wide
    // gives a line of 375 less one inset.
    auto line = UXView::initWithFrame({kSideInset, 0, footer.width - kSideInset, footer.height});
    line->setBackgroundColor(separatorColour());
    return line;
}

// ---- which action rows

bool QYFriendDetailCollectionViewController::_shouldShowMuteAction() const { return friend_ && !isMe_ && !dataIsHidden_; }

// Both this and the accept test ask the record for its present state, so the rows change on the
// next build after the friend list has changed. Hidden data suppresses competition rows
// altogether.
bool QYFriendDetailCollectionViewController::_shouldShowCompetitionRequestAction() const {
    return friend_ && !isMe_ && !dataIsHidden_ && friend_->isEligibleToReceiveCompetitionRequest();
}

bool QYFriendDetailCollectionViewController::_shouldShowCompetitionAcceptAction() const {
    return friend_ && !isMe_ && !dataIsHidden_ && friend_->isAwaitingCompetitionResponseFromMe();
}

// Covers a running competition and my unanswered request. _setupCells asks this last, so the rules
// row appears only when neither a request nor an acceptance is on offer.
bool QYFriendDetailCollectionViewController::_shouldShowCompetitionRulesAction() const {
    return friend_ && !isMe_ && !dataIsHidden_ && (friend_->isCompetitionActive() || friend_->hasPendingCompetitionRequestFromMe());
}
