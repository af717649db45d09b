/*
 * Declares the controller that ties one data provider to two collection views and their data
 * sources, and serves as delegate or observer to the objects around it. Its life has a fixed
 * order: the init function, then the setters, then viewDidLoad, which builds everything visible,
 * then viewWillAppear, which starts listening for the initial load. The views, data sources and
 * localization provider are therefore null until the view has loaded, and callbacks that may come
 * earlier check for that.
 */
#pragma once

// The awards tab's root: every award in one vertical collection view (the
// recent strip in its first row, then a grid per category), under a black
// loading overlay until the provider's first snapshot. A badge tap pushes
// the award's detail with the flying-badge transition; the tapped cell hides
// its own badge while the detail is up. Main thread, except the first-load
// callback, which hops to the main queue.

#include <memory>

#include "fitness/awards/QYAchievementDetailViewController.h"
#include "fitness/awards/QYAchievementsDataProvider.h"
#include "fitness/awards/QYAchievementsDataSources.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXViewController.h"

// Both values are in seconds. The delay runs first, so the overlay stays opaque for 0.2 s and then
// takes another 0.2 s to vanish.
inline constexpr double QYTrophyCaseOverlayFadeDuration = 0.2;
inline constexpr double QYTrophyCaseOverlayFadeDelay = 0.2;

// Must be owned by a shared_ptr: it registers itself with the navigation controller, provider,
// cache and notification center through shared_from_this. The protected constructor steers
// creation to the init function.
class QYTrophyCaseViewController : public UXViewController,
                                   public UXNavigationControllerDelegate,
                                   public QYAchievementsDataProviderInitialLoadListener,
                                   public XJWheelchairUseCharacteristicCacheObserver {
    KQ_CLASS(QYTrophyCaseViewController, UXViewController)

public:
    static std::shared_ptr<QYTrophyCaseViewController> initWithBadgeImageFactoryFormattingManager(
        std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory, std::shared_ptr<KVUIFormattingManager> formattingManager);
    ~QYTrophyCaseViewController() override;

    // Call this before the view loads. viewDidLoad copies the pointer into both data sources, so a
    // provider set later would reach only the listener registration in viewWillAppear.
    void setDataProvider(std::shared_ptr<QYAchievementsDataProvider> provider) { dataProvider_ = std::move(provider); }
    // Stores the cache and registers this controller as its observer. Setting it before the view
    // loads lets the localization provider start with the right value.
    void setWheelchairUseCache(std::shared_ptr<XJWheelchairUseCharacteristicCache> cache);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Reloads both collection views so that visible cells are made again with the new units; the
    // notification's content is not used.
    void unitPreferencesDidChange(const KQNotification& notification);
    // Does nothing for a null achievement. The cell is optional in effect: without a badge cell
    // the transition still runs, but no badge is hidden in the list.
    void presentDetailForAchievementBadgeRectConversionViewCell(const JEHAchievementRef& achievement, GRRect badgeRect,
                                                               const std::shared_ptr<UXView>& conversionView,
                                                               const std::shared_ptr<UXCollectionViewCell>& cell);
    // Ignores its arguments and returns the animator of the latest tap, for pushes and pops alike.
    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController& navigationController, UXNavigationControllerOperation operation,
        const std::shared_ptr<UXViewController>& from, const std::shared_ptr<UXViewController>& to) override;
    // May be called from another thread, so the implementation defers its view work to the main
    // queue.
    void achievementsDataProviderDidFinishInitialLoad(QYAchievementsDataProvider& provider) override;
    // Passes the new value to the shared localization provider, if there is one yet.
    void wheelchairUseCharacteristicCacheWheelchairUsageDidChange(XJWheelchairUseCharacteristicCache& cache,
                                                                  bool wheelchairUser) override;

    // The views and data sources returned by these accessors exist only after viewDidLoad.
    const std::shared_ptr<UXCollectionView>& mainCollectionView() const { return mainCollectionView_; }
    const std::shared_ptr<UXCollectionView>& recentAndRelevantCollectionView() const { return recentAndRelevantCollectionView_; }
    const std::shared_ptr<QYAchievementsDataSource>& mainSectionDataSource() const { return mainSectionDataSource_; }
    const std::shared_ptr<QYAchievementsRecentAndRelevantDataSource>& recentAndRelevantDataSource() const {
        return recentAndRelevantDataSource_;
    }
    const std::shared_ptr<QYAchievementDetailTransitionAnimator>& transitionAnimator() const { return transitionAnimator_; }
    const std::shared_ptr<QAUIAchievementLocalizationProvider>& localizationProvider() const { return localizationProvider_; }
    const std::shared_ptr<QAUIBadgeImageFactory>& badgeImageFactory() const { return badgeImageFactory_; }
    const std::shared_ptr<KVUIFormattingManager>& formattingManager() const { return formattingManager_; }
    const std::shared_ptr<UXView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<UXActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<QYAchievementsDataProvider>& dataProvider() const { return dataProvider_; }
    const std::shared_ptr<XJWheelchairUseCharacteristicCache>& wheelchairUseCache() const { return wheelchairUseCache_; }

protected:
    QYTrophyCaseViewController() = default;

private:
    std::shared_ptr<UXCollectionView> mainCollectionView_;
    // Owned here as well as handed to the main data source, so it can be reloaded directly when
    // the units change.
    std::shared_ptr<UXCollectionView> recentAndRelevantCollectionView_;
    std::shared_ptr<QYAchievementsDataSource> mainSectionDataSource_;
    std::shared_ptr<QYAchievementsRecentAndRelevantDataSource> recentAndRelevantDataSource_;
    // Replaced on each tap and kept after the push, because the later pop needs the same start
    // frame and cell.
    std::shared_ptr<QYAchievementDetailTransitionAnimator> transitionAnimator_;
    // One instance shared by both data sources and each detail screen, so changing its wheelchair
    // flag once is enough for all of them.
    std::shared_ptr<QAUIAchievementLocalizationProvider> localizationProvider_;
    std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory_;
    std::shared_ptr<KVUIFormattingManager> formattingManager_;
    // Stays set after the fade has removed it from the root view; a non-null value shows that the
    // view was loaded, not that the overlay is visible.
    std::shared_ptr<UXView> loadingView_;
    std::shared_ptr<UXActivityIndicatorView> spinner_;
    // Null is tolerated by viewWillAppear, which then registers no listener.
    std::shared_ptr<QYAchievementsDataProvider> dataProvider_;
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairUseCache_;
    // Identifies the unit-preference observation from viewDidLoad until the destructor removes it.
    KQObserverToken unitObserver_;
};
