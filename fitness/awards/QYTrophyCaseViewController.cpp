/*
 * Builds the awards screen, keeps it in step with unit and wheelchair settings, and opens an
 * award's detail when its badge is tapped. viewDidLoad creates the collection views, the
 * localization provider and the data sources from whatever was injected before it ran. Taps in
 * either collection view end in one handler, which stores a transition animator and pushes the
 * detail; the navigation controller then asks this object for that animator. The loading overlay
 * goes away when the data provider reports its initial load.
 */
#include "fitness/awards/QYTrophyCaseViewController.h"

#include "fitness/awards/QYAchievementsCollectionViewCell.h"
#include "fitness/awards/QYRecentAndRelevantAchievementsCollectionViewFlowLayout.h"
#include "platform/fs/KQBundle.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/achievements/JEHQuery.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(QYTrophyCaseViewController)

namespace {
std::string localizedAwards() {
    auto bundle = KQBundle::mainBundle();
    // Without a main bundle the lookup key itself serves as the title.
    return bundle ? bundle->localizedStringForKey("AWARDS", {}, "Localizable") : "AWARDS";
}

std::string describe(GRRect r) {
    return "{{" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + "}, {" + std::to_string(r.size.width) + ", " +
           std::to_string(r.size.height) + "}}";
}
}  // namespace

// Only stores the collaborators and sets the title; no view is touched here. The data provider and
// the wheelchair cache arrive through setters, which have to run before the view loads because
// viewDidLoad hands both on.
std::shared_ptr<QYTrophyCaseViewController> QYTrophyCaseViewController::initWithBadgeImageFactoryFormattingManager(
    std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory, std::shared_ptr<KVUIFormattingManager> formattingManager) {
    auto self = std::shared_ptr<QYTrophyCaseViewController>(new QYTrophyCaseViewController());
    self->navigationItem()->setTitle(localizedAwards());
    self->badgeImageFactory_ = std::move(badgeImageFactory);
    self->formattingManager_ = std::move(formattingManager);
    return self;
}

// Ends the unit-preference observation begun in viewDidLoad. If the view never loaded, the token
// is still in its default state.
QYTrophyCaseViewController::~QYTrophyCaseViewController() { KQNotificationCenter::defaultCenter().removeObserver(unitObserver_); }

void QYTrophyCaseViewController::setWheelchairUseCache(std::shared_ptr<XJWheelchairUseCharacteristicCache> cache) {
    wheelchairUseCache_ = std::move(cache);
    // Registering uses shared_from_this, so the controller must already be owned by a shared_ptr,
    // as it is once the init function has returned. Null simply leaves the controller without a
    // cache.
    if (wheelchairUseCache_)
        wheelchairUseCache_->addObserver(std::static_pointer_cast<QYTrophyCaseViewController>(shared_from_this()));
}

void QYTrophyCaseViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    auto self = std::static_pointer_cast<QYTrophyCaseViewController>(shared_from_this());
    // Becoming the navigation delegate is what lets this controller supply the badge transition.
    // It happens only if the controller is already in a navigation stack when its view loads.
    if (auto nav = navigationController()) nav->setDelegate(self);
    const auto& root = view();

    auto mainLayout = UXCollectionViewFlowLayout::init();
    mainLayout->horizontal = false;
    mainLayout->rowVerticalAlignment = 0;
    mainCollectionView_ = UXCollectionView::initWithFrame({}, false);
    mainCollectionView_->setCollectionViewLayout(mainLayout);
    mainCollectionView_->setPrefetchingEnabled(true);
    mainCollectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(mainCollectionView_);
    UXLayoutConstraint::activateConstraints({
        mainCollectionView_->topAnchor().constraintEqualToAnchor(root->topAnchor()),
        mainCollectionView_->bottomAnchor().constraintEqualToAnchor(root->bottomAnchor()),
        mainCollectionView_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        mainCollectionView_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
    });

    // The strip gets its own collection view and is not added to the root view here. It is passed
    // to the main data source below, which places it among the main view's content.
    auto stripLayout = QYRecentAndRelevantAchievementsCollectionViewFlowLayout::init();
    stripLayout->sectionHeadersPinToVisibleBounds = true;
    recentAndRelevantCollectionView_ = UXCollectionView::initWithFrame({});
    recentAndRelevantCollectionView_->setCollectionViewLayout(stripLayout);
    recentAndRelevantCollectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    recentAndRelevantCollectionView_->setShowsHorizontalScrollIndicator(false);

    // The unit manager is null without a formatting manager, and a missing cache counts as not a
    // wheelchair user. Later changes of the wheelchair setting reach this same object through the
    // observer callback.
    localizationProvider_ = QAUIAchievementLocalizationProvider::initWithUnitManagerFirstNameWheelchairUser(
        formattingManager_ ? formattingManager_->unitManager() : nullptr, KVUIUserFirstNameFromOwnContactCard(),
        wheelchairUseCache_ && wheelchairUseCache_->isWheelchairUser());

    // The strip's source has to exist first because the main source takes it as an argument. Both
    // share one localization provider and one badge factory, so a changed wheelchair setting
    // applies to both at once.
    recentAndRelevantDataSource_ = QYAchievementsRecentAndRelevantDataSource::initWithDataProviderCollectionViewLocalizationProviderBadgeImageFactory(
        dataProvider_, recentAndRelevantCollectionView_, localizationProvider_, badgeImageFactory_);
    mainSectionDataSource_ = QYAchievementsDataSource::
        initWithDataProviderCollectionViewRecentAndRelevantCollectionViewRecentAndRelevantDataSourceLocalizationProviderBadgeImageFactory(
            dataProvider_, mainCollectionView_, recentAndRelevantCollectionView_, recentAndRelevantDataSource_, localizationProvider_,
            badgeImageFactory_);

    // The controller owns the data sources and they own this handler; a strong capture would close
    // that ring and the controller would never be destroyed.
    std::weak_ptr<QYTrophyCaseViewController> weak = self;
    QYAchievementTappedHandler tapped = [weak](const JEHAchievementRef& achievement, GRRect badgeRect,
                                               const std::shared_ptr<UXView>& conversionView,
                                               const std::shared_ptr<UXCollectionViewCell>& cell) {
        if (auto me = weak.lock()) me->presentDetailForAchievementBadgeRectConversionViewCell(achievement, badgeRect, conversionView, cell);
    };
    mainSectionDataSource_->setAchievementTappedHandler(tapped);
    recentAndRelevantDataSource_->setAchievementTappedHandler(tapped);

    loadingView_ = UXView::initWithFrame({});
    loadingView_->setBackgroundColor(UXColor::blackColor());
    loadingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added after the main collection view so that it lies on top of it and covers the grid while
    // data loads.
    root->addSubview(loadingView_);
    UXLayoutConstraint::activateConstraints({
        loadingView_->centerXAnchor().constraintEqualToAnchor(root->centerXAnchor()),
        loadingView_->centerYAnchor().constraintEqualToAnchor(root->centerYAnchor()),
        loadingView_->widthAnchor().constraintEqualToAnchor(root->widthAnchor()),
        loadingView_->heightAnchor().constraintEqualToAnchor(root->heightAnchor()),
    });
    spinner_ = UXActivityIndicatorView::initWithFrame({});
    spinner_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::WhiteLarge);
    spinner_->setTranslatesAutoresizingMaskIntoConstraints(false);
    loadingView_->addSubview(spinner_);
    UXLayoutConstraint::activateConstraints({
        spinner_->centerXAnchor().constraintEqualToAnchor(loadingView_->centerXAnchor()),
        spinner_->centerYAnchor().constraintEqualToAnchor(loadingView_->centerYAnchor()),
    });
    spinner_->startAnimating();

    // The token is kept because the destructor needs it to stop the observation.
    unitObserver_ = KQNotificationCenter::defaultCenter().addObserver<QYTrophyCaseViewController>(
        self, kKVUIFitnessUnitPreferencesDidChangeNotification, nullptr, nullptr,
        [](QYTrophyCaseViewController& me, const KQNotification& n) { me.unitPreferencesDidChange(n); });
}

void QYTrophyCaseViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // Listening starts here rather than in viewDidLoad's set-up, and by then the overlay and
    // spinner exist for the callback to work on. Each appearance registers the same listener
    // again.
    if (dataProvider_) dataProvider_->setInitialLoadListener(std::static_pointer_cast<QYTrophyCaseViewController>(shared_from_this()));
}

// Measurements are formatted into the cells' texts, so both collection views reload; the strip is
// a separate view with its own data source. Either may still be null if the view has not loaded.
void QYTrophyCaseViewController::unitPreferencesDidChange(const KQNotification&) {
    if (recentAndRelevantCollectionView_) recentAndRelevantCollectionView_->reloadData();
    if (mainCollectionView_) mainCollectionView_->reloadData();
}

void QYTrophyCaseViewController::achievementsDataProviderDidFinishInitialLoad(QYAchievementsDataProvider&) {
    std::weak_ptr<QYTrophyCaseViewController> weak = std::static_pointer_cast<QYTrophyCaseViewController>(shared_from_this());
    // Views may only be touched on the main queue. The block holds the controller weakly, so a
    // load that finishes after the screen is gone does nothing.
    KQQueue::main()->async([weak] {
        auto me = weak.lock();
        // The overlay is null if the view has not been loaded, and then there is nothing to fade.
        if (!me || !me->loadingView_) return;
        me->spinner_->stopAnimating();
        // The animation blocks capture the overlay itself, not the controller, so the fade can
        // finish even if the controller goes away. Removal waits for the completion: 0.2 s of
        // delay and 0.2 s of fade put it about 0.4 s after this block runs.
        auto overlay = me->loadingView_;
        UXView::animateWithDurationDelayOptions(
            QYTrophyCaseOverlayFadeDuration, QYTrophyCaseOverlayFadeDelay, UXViewAnimationOptions::CurveEaseOut,
            [overlay] { overlay->setAlpha(0); }, [overlay](bool) { overlay->removeFromSuperview(); });
    });
}

void QYTrophyCaseViewController::wheelchairUseCharacteristicCacheWheelchairUsageDidChange(XJWheelchairUseCharacteristicCache&,
                                                                                         bool wheelchairUser) {
    // Before viewDidLoad there is no provider to update, and nothing is lost: viewDidLoad reads
    // the current value from the cache.
    if (localizationProvider_) localizationProvider_->setWheelchairUser(wheelchairUser);
}

// Opens the detail for a tapped badge. The badge rectangle is given in the conversion view's
// coordinates, and the animator uses the pair as the starting point of the flight.
void QYTrophyCaseViewController::presentDetailForAchievementBadgeRectConversionViewCell(const JEHAchievementRef& achievement,
                                                                                        GRRect badgeRect,
                                                                                        const std::shared_ptr<UXView>& conversionView,
                                                                                        const std::shared_ptr<UXCollectionViewCell>& cell) {
    if (!achievement) return;
    KQLogDefault(JEHLogDefault(), "Presenting detail for achievement %{public}@ badgeRect %{public}@ conversionView %{public}@",
                 achievement->description(), describe(badgeRect), conversionView ? conversionView->description() : std::string("(null)"));
    auto detail = QYAchievementDetailViewController::initWithAchievementLocProviderFormatsForFriend(achievement, localizationProvider_, false);
    // Only an award with at least one earned instance plays the flip on its way in.
    const bool flip = !achievement->earnedInstances().empty();
    // Weak because the cell belongs to its collection view and may be gone before the detail
    // closes. A cell of another type gives an empty pointer, and hiding is skipped.
    std::weak_ptr<QYAchievementsCollectionViewCell> badgeCell = kq::as<QYAchievementsCollectionViewCell>(cell);
    // Stored before the push, since the navigation controller asks for the animator while pushing.
    // The two empty blocks mean nothing else animates alongside; the last one receives true once
    // the detail is up and false when the badge returns, which hides and shows the cell's own
    // badge.
    transitionAnimator_ = QYAchievementDetailTransitionAnimator::
        initWithPresentingViewControllerDetailViewControllerShouldPlayFlipInAnimationInitialBadgeFrameConversionViewPresentAlongsideBlockDismissAlongsideBlockCompletionBlock(
            std::static_pointer_cast<UXViewController>(shared_from_this()), detail, flip, badgeRect, conversionView, [](double) {},
            [](double) {}, [badgeCell](bool hidden) {
                if (auto c = badgeCell.lock()) c->setBadgeHidden(hidden);
            });
    if (auto nav = navigationController()) nav->pushViewControllerAnimated(detail, true);
}

std::shared_ptr<UXViewControllerAnimatedTransitioning>
QYTrophyCaseViewController::navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
    UXNavigationController&, UXNavigationControllerOperation, const std::shared_ptr<UXViewController>&,
    const std::shared_ptr<UXViewController>&) {
    // The same animator answers whatever the operation is, so a pop flies the badge back to where
    // its push began. It is null until an award has been tapped.
    return transitionAnimator_;
}
