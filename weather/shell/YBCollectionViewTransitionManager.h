#pragma once

// The switch between the full-screen pages and the card list on one shared
// collection view: the navigation push or pop's animation controller and,
// for a pinch, its interaction controller. It morphs the shared collection
// view between the page layout and the card layout around a pivot city,
// drives the progress from a pinch, from the spring animation or at once,
// keeps the pivot cell's parallax and chrome in step, cleans both
// controllers up at the end and remembers whether the card list shows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/UXColor.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXViewControllerTransitioning.h"
#include "weather/citypage/YBAnimation.h"
#include "weather/shell/YBCardCollectionViewController.h"
#include "weather/shell/YBCardLayouts.h"
#include "weather/shell/YBCollectionControllers.h"
#include "weather/shell/YBPageCollectionViewController.h"
#include "weather/shell/YBPageLayouts.h"

// Trace points of a transition's start and of its end request.
inline constexpr uint32_t kYBTraceTransitionBegan = 0x2B350014;
inline constexpr uint32_t kYBTraceTransitionEnded = 0x2B350018;

class YBCollectionViewTransitionManager;

class YBCollectionViewTransitionDelegate {
public:
    virtual ~YBCollectionViewTransitionDelegate() = default;
    // Yes when the delegate started (or allows) a transition for this pinch; it sets the pivot, type 2 and the
    // mode, and pushes or pops.
    virtual bool collectionViewTransitionManagerCanStartPinchingCityAtIndexWithPinchGesture(
        YBCollectionViewTransitionManager& manager, int64_t index, UXPinchGestureRecognizer& pinch) = 0;
};

class YBCollectionViewTransitionManager : public KQObject,
                                          public YBCardLayoutDelegate,
                                          public YBCollectionViewCellTransitionDelegate,
                                          public YBAnimationDelegate,
                                          public UXViewControllerAnimatedTransitioning,
                                          public UXViewControllerInteractiveTransitioning {
    KQ_CLASS(YBCollectionViewTransitionManager, KQObject)

public:
    // Transition modes, types and the modes a collection ends in.
    static constexpr uint64_t kModeNone = 0, kModePageToCardList = 1, kModeCardListToPage = 2;
    static constexpr int64_t kTypeImmediate = 0, kTypeAnimated = 1, kTypeInteractive = 2;
    static constexpr int64_t kEndModePages = 0, kEndModeCardList = 1;
    static constexpr double kDuration = 0.5;

    static std::shared_ptr<YBCollectionViewTransitionManager> init();

    std::shared_ptr<YBCollectionViewTransitionDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<YBCollectionViewTransitionDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UXCollectionView>& collectionView() const { return collectionView_; }
    // Moves the pinch recogniser to the new view.
    void setCollectionView(const std::shared_ptr<UXCollectionView>& view);
    const std::shared_ptr<YBPageCollectionViewController>& pageController() const { return pageController_; }
    void setPageController(std::shared_ptr<YBPageCollectionViewController> controller) { pageController_ = std::move(controller); }
    const std::shared_ptr<YBCardCollectionViewController>& cardController() const { return cardController_; }
    void setCardController(std::shared_ptr<YBCardCollectionViewController> controller) { cardController_ = std::move(controller); }
    int64_t pivotCityIndex() const { return pivotCityIndex_; }
    void setPivotCityIndex(int64_t index) { pivotCityIndex_ = index; }
    uint64_t transitionMode() const { return transitionMode_; }
    void setTransitionMode(uint64_t mode) { transitionMode_ = mode; }
    int64_t transitionType() const { return transitionType_; }
    void setTransitionType(int64_t type) { transitionType_ = type; }
    const std::function<void()>& transitionCompletion() const { return transitionCompletion_; }
    void setTransitionCompletion(std::function<void()> completion) { transitionCompletion_ = std::move(completion); }
    const std::shared_ptr<UXPinchGestureRecognizer>& pinchRecognizer() const { return pinchRecognizer_; }
    const std::shared_ptr<YBCollectionViewTransitionLayout>& transitionLayout() const { return transitionLayout_; }
    const std::shared_ptr<YBTransitionCardLayout>& transitionCardLayout() const { return transitionCardLayout_; }
    double transitionStartOffset() const { return transitionStartOffset_; }
    double transitionEndOffset() const { return transitionEndOffset_; }
    double initialScale() const { return initialScale_; }
    const UXTransitionContextRef& transitionContext() const { return transitionContext_; }
    const std::shared_ptr<YBWeatherCollectionViewCell>& pivotCell() const { return pivotCell_; }
    bool isTransitioning() const { return transitionMode_ != kModeNone; }

    // The navigation transition.
    double transitionDuration(const UXTransitionContextRef& context) override;
    void animateTransition(const UXTransitionContextRef& context) override;
    void startInteractiveTransition(const UXTransitionContextRef& context) override;
    void handlePinch(UXPinchGestureRecognizer& pinch);
    void animationDidUpdateProgress(YBAnimation& animation, double progress) override;

    // The layouts and controllers ask.
    std::shared_ptr<UXCollectionView> collectionViewForLayout(const YBCardLayout& layout) override;
    uint64_t transitionModeForCollectionViewController(YBAbstractCollectionViewController& controller) override;
    std::optional<UXIndexPath> transitionPivotIndexPathForCollectionViewController(
        YBAbstractCollectionViewController& controller) override;
    void collectionViewControllerConfigureTransitionLayoutForCellIndexPath(YBAbstractCollectionViewController& controller,
                                                                          YBWeatherCollectionViewCell& cell,
                                                                          UXIndexPath indexPath) override;
    double transitionalParallaxOffsetForCellAtItemIndex(uint64_t index);

    bool _prepareTransition();
    void _setTransitionProgress(double progress);
    void _endTransitionImmediately(bool finished, bool immediately);
    void _cleanUpTransitionEndMode(bool finished, int64_t endMode);

protected:
    YBCollectionViewTransitionManager() = default;

private:
    std::shared_ptr<YBCollectionViewTransitionManager> manager()
    {
        return std::static_pointer_cast<YBCollectionViewTransitionManager>(shared_from_this());
    }
    // A refused start completes the context as not finished, so the navigation never waits for it.
    void beginTransition(const UXTransitionContextRef& context, bool interactive);
    std::optional<UXIndexPath> pivotIndexPath() const;
    double transitionProgress() const;

    std::weak_ptr<YBCollectionViewTransitionDelegate> delegate_;
    std::shared_ptr<UXCollectionView> collectionView_;
    std::shared_ptr<YBPageCollectionViewController> pageController_;
    std::shared_ptr<YBCardCollectionViewController> cardController_;
    int64_t pivotCityIndex_ = YBNotFoundIndex;
    uint64_t transitionMode_ = kModeNone;
    int64_t transitionType_ = kTypeImmediate;
    std::function<void()> transitionCompletion_;
    std::shared_ptr<UXPinchGestureRecognizer> pinchRecognizer_;
    std::shared_ptr<YBCollectionViewTransitionLayout> transitionLayout_;
    std::shared_ptr<YBTransitionCardLayout> transitionCardLayout_;
    double transitionStartOffset_ = 0;
    double transitionEndOffset_ = 0;
    double initialScale_ = 1;
    UXTransitionContextRef transitionContext_;
    std::shared_ptr<YBWeatherCollectionViewCell> pivotCell_;
    UXColorRef savedEndViewControllerBackgroundColor_;
    std::shared_ptr<YBAnimation> animation_;
};
