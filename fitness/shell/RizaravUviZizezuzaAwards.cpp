/*
 * Builds the awards tab's objects from services the caller passes in. The data provider comes
 * first and is already fetching when returned; the trophy case then takes it, and the navigation
 * controller takes the trophy case as its root. Nothing is kept in this file, so the caller has to
 * hold on to what it receives.
 */
#include "fitness/awards/QYAchievementsDataProvider.h"
#include "fitness/awards/QYTrophyCaseViewController.h"
#include "platform/kits/achievements/QAUIAchievements.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"
#include "platform/ui/UXNavigationController.h"

std::shared_ptr<QYAchievementsDataProvider> QYMakeFetchingAchievementsDataProvider(const std::shared_ptr<XJHealthStore>& store) {
    auto provider = QYAchievementsDataProvider::initWithHealthStore(store);
    // Starts before the caller has the provider, so callers need not start it themselves.
    provider->startFetching();
    return provider;
}

std::shared_ptr<QYTrophyCaseViewController> QYMakeTrophyCase(std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory,
                                                              std::shared_ptr<KVUIFormattingManager> formattingManager,
                                                              std::shared_ptr<QYAchievementsDataProvider> dataProvider,
                                                              std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairUseCache) {
    auto trophyCase = QYTrophyCaseViewController::initWithBadgeImageFactoryFormattingManager(std::move(badgeImageFactory),
                                                                                            std::move(formattingManager));
    // The initializer takes only the factory and the formatter, so these two are set before the
    // screen is returned and no caller sees it without them.
    trophyCase->setDataProvider(std::move(dataProvider));
    trophyCase->setWheelchairUseCache(std::move(wheelchairUseCache));
    return trophyCase;
}

std::shared_ptr<UXNavigationController> QYMakeAwardsNavigationController(const std::shared_ptr<QYTrophyCaseViewController>& trophyCase) {
    return UXNavigationController::initWithRootViewController(trophyCase);
}
