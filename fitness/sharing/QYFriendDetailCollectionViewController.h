#pragma once

// One friend's day, or my own, as a full-screen collection of views the
// screen builds in advance: rings and date, the competition, the goal
// values, workouts, awards, the action rows and the footnote, in eleven
// fixed sections. Every view and size of a build is made in one pass; the
// collection's cells only host the prebuilt views. It refreshes on every
// friend-list change. The bar buttons and the action rows act through the
// friend manager (in +Actions). Main thread.
//
// The collection view's declarations stay in the source: the tables' and
// the collection views' index paths cannot meet in one file, and the friend
// list and the inbox include this header.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitness/sharing/QYSharingServices.h"
#include "platform/kits/sharing/KSFriend.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/_XJFitnessFriendActivitySnapshot.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXViewController.h"

class JEHAchievement;
class QYFriendDetailActionCell;
class PCContactViewControllerDelegate;
class UXLabel;

class QYFriendDetailCollectionViewController : public UXViewController {
    KQ_CLASS(QYFriendDetailCollectionViewController, UXViewController)

public:
    static constexpr int64_t kNumberOfSections = 11;
    static constexpr double kSideInset = 16;
    static constexpr int64_t kMinimumCompetitionWatchVersion = 8;
    static constexpr int64_t kMinimumSharingWatchVersion = 5;
    enum Section : int64_t {
        SectionRings = 0,
        SectionCompetitionScore,
        SectionCompetitionGraph,
        SectionCompetitionTotalWins,
        SectionMove,
        SectionExerciseAndStand,
        SectionStepsAndDistance,
        SectionWorkouts,
        SectionAwards,
        SectionActions,
        SectionFootnote,
    };

    // The only way to make the screen; a date of none is now.
    static std::shared_ptr<QYFriendDetailCollectionViewController>
    initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
        const QYSharingServices& services, KSFriendRef record, _XJFitnessFriendActivitySnapshotRef snapshot,
        std::optional<KQDate> snapshotDate);
    static std::shared_ptr<QYFriendDetailCollectionViewController> init() { return nullptr; }
    ~QYFriendDetailCollectionViewController() override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The build: counts, views and sizes, then the collection's reload.
    void _setupNumberOfItemsInSection();
    void _setupCells();
    void _setupCellSizes();
    GRSize _sizeForGoalCellWithPreferredWidthAvailableWidth(UXView& cell, double preferredWidth, double availableWidth) const;
    void _reloadData();
    bool _isDataHidden() const;
    void _populateAchievements();
    std::vector<std::shared_ptr<const JEHAchievement>> _transformFriendAchievementsToJEHAchievements() const;
    void _updateSharingTextForMe();
    void _friendDataWasUpdated();
    bool _shouldShowMuteAction() const;
    bool _shouldShowCompetitionRequestAction() const;
    bool _shouldShowCompetitionAcceptAction() const;
    bool _shouldShowCompetitionRulesAction() const;

    // Acting on the screen: the bar buttons, the rows' highlight and a tap on an item.
    void _infoButtonTapped();
    void _applyDarkContactStyle();
    void _sendMessageButtonTapped();
    void _showShareOptions();
    void contactViewControllerDidComplete(UXViewController& card);
    // An award of the strip: its detail, pushed with the badge's transition.
    void achievementsViewDidTapAchievementCell(const std::shared_ptr<const JEHAchievement>& achievement, const std::shared_ptr<UXView>& cell);
    bool shouldHighlightItem(int64_t section, int64_t item);
    void didHighlightItem(int64_t section, int64_t item, bool highlighted);
    void didSelectItem(int64_t section, int64_t item);

    // What the collection is told, by section and item.
    int64_t numberOfSections() const { return kNumberOfSections; }
    int64_t numberOfItemsInSection(int64_t section) const;
    GRSize sizeForItem(int64_t section, int64_t item) const;
    UXEdgeInsets insetForSection(int64_t section) const;
    GRSize referenceSizeForHeaderInSection(int64_t section) const;
    GRSize referenceSizeForFooterInSection(int64_t section) const;
    // The header's label (none for a section without one) and the footer's line (none without one).
    std::shared_ptr<UXLabel> headerLabelForSection(int64_t section) const;
    std::shared_ptr<UXView> footerLineForSection(int64_t section) const;
    // The prebuilt view of an item.
    std::shared_ptr<UXView> itemView(int64_t section, int64_t item) const;

    const KSFriendRef& friendRecord() const { return friend_; }
    const _XJFitnessFriendActivitySnapshotRef& snapshot() const { return snapshot_; }
    const std::optional<KQDate>& snapshotDate() const { return givenDate_; }
    bool isMe() const { return isMe_; }
    bool dataIsHidden() const { return dataIsHidden_; }
    const std::string& sharingInfoText() const { return sharingInfoText_; }
    const std::vector<std::shared_ptr<const JEHAchievement>>& sortedAchievements() const { return sortedAchievements_; }
    const std::vector<KSFriendWorkoutRef>& todaysFriendWorkouts() const { return todaysWorkouts_; }
    bool pairedWatchSupportsCompetitions() const { return pairedWatchSupportsCompetitions_; }
    // The collection view, as a plain view (its type stays in the source).
    std::shared_ptr<UXView> collectionViewAsView() const;

    struct Parts;

protected:
    QYFriendDetailCollectionViewController();

private:
    std::shared_ptr<QYFriendDetailCollectionViewController> self() {
        return std::static_pointer_cast<QYFriendDetailCollectionViewController>(shared_from_this());
    }
    std::string goalText(const std::string& key) const;
    void installBarButtons();
    std::shared_ptr<PCContactViewControllerDelegate> contactDelegate();
    void toggleMute(const std::shared_ptr<QYFriendDetailActionCell>& row);
    void toggleActivityVisibility(const std::shared_ptr<QYFriendDetailActionCell>& row);
    void confirmRemoval(const std::shared_ptr<QYFriendDetailActionCell>& row);
    void confirmCompetitionRequest(const std::shared_ptr<QYFriendDetailActionCell>& row);
    void checkAndSendCompetitionRequest(const std::shared_ptr<QYFriendDetailActionCell>& row);
    void sendCompetitionRequest(const std::shared_ptr<QYFriendDetailActionCell>& row);

    QYSharingServices services_;
    KSFriendRef friend_;
    _XJFitnessFriendActivitySnapshotRef snapshot_;
    std::optional<KQDate> givenDate_;
    KQDate snapshotDateShown_;
    KQDateComponents snapshotDateComponents_;
    std::vector<KSFriendWorkoutRef> todaysWorkouts_;
    std::vector<std::shared_ptr<const JEHAchievement>> todaysAchievements_, sortedAchievements_;
    bool isMe_ = false, dataIsHidden_ = false, pairedWatchSupportsCompetitions_ = false;
    std::string sharingInfoText_;
    double viewWidth_ = 0;
    std::array<int64_t, kNumberOfSections> counts_{};
    std::array<std::vector<std::shared_ptr<UXView>>, kNumberOfSections> items_;
    std::array<std::vector<GRSize>, kNumberOfSections> sizes_;
    std::shared_ptr<Parts> parts_;
    KQObserverToken friendListObserver_{};
    std::optional<int> gatewayToken_;
    std::shared_ptr<PCContactViewControllerDelegate> contactDelegate_;
};
