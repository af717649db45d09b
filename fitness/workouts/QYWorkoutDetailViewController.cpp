/*
 * Puts one workout on screen and ties its sharing and deletion to the navigation stack. The
 * factory method stores the workout, health store, model and formatting manager first, because
 * loadView hands them to the data source and viewDidLoad formats the title from them. The data
 * source gets this screen as its delegate, and pushViewController and presentViewController act on
 * the screen's own navigation. The bar button and the preview action both lead to shareTapped. A
 * deletion notification is matched by UUID where it arrives, then the pop is done on the main
 * queue.
 */
#include "fitness/workouts/QYWorkoutDetailViewController.h"

#include "fitness/shell/DizoridIrirorevorAruvararur.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "fitness/shell/FitnessShareImages.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJWorkoutRouteViews.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(QYWorkoutDetailViewController)

namespace {
constexpr int32_t kWorkoutShareItem = 1;
}

std::shared_ptr<QYWorkoutDetailViewController> QYWorkoutDetailViewController::initWithWorkoutHealthStoreModelFormattingManager(
    XJWorkoutRef workout, std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<KVUIModel> model,
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    auto screen = std::shared_ptr<QYWorkoutDetailViewController>(new QYWorkoutDetailViewController());
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // Set before the observer is registered, since the deletion handler reads workout_ as soon as
    // a notification arrives.
    screen->workout_ = std::move(workout);
    screen->healthStore_ = std::move(healthStore);
    screen->model_ = std::move(model);
    screen->formattingManager_ = std::move(formattingManager);
    // Weak on purpose: the notification center holds the block until the token is removed, and the
    // destructor removes it. A strong capture would keep the screen alive, so that destructor
    // would never run.
    std::weak_ptr<QYWorkoutDetailViewController> weak = screen;
    screen->deletionObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        RorovezUdariruDurAzeduroDavidavavedi, nullptr, nullptr, [weak](const KQNotification& notification) {
            if (auto screen = weak.lock()) screen->_workoutWasDeleted(notification);
        });
    return screen;
}

QYWorkoutDetailViewController::~QYWorkoutDetailViewController() { KQNotificationCenter::defaultCenter().removeObserver(deletionObserver_); }

void QYWorkoutDetailViewController::loadView() {
    UXViewController::loadView();
    auto& view = *this->view();
    tableView_ = UXTableView::initWithFrameStyle(view.bounds(), UXTableViewStyle::Plain);
    tableView_->setBackgroundColor(UXColor::blackColor());
    tableView_->metrics().separatorColor = UXColor::clearColor();
    tableView_->setAllowsSelection(false);
    view.addSubview(tableView_);
    // The table has to exist by now, as the data source is built around it.
    dataSource_ = QYWorkoutDetailDataSource::initWithTableViewWorkoutHealthStoreModelFormattingManager(tableView_, workout_, healthStore_,
                                                                                                      model_, formattingManager_);
    // shared_from_this needs an owning shared_ptr, which the factory method has set up long before
    // the view loads; calling it from the constructor would throw.
    dataSource_->setDelegate(std::static_pointer_cast<QYWorkoutDetailViewController>(shared_from_this()));
}

void QYWorkoutDetailViewController::viewDidLoad() {
    // The formatter may return null, in which case the title becomes an empty string.
    auto title = formattingManager_->formattedDateForWorkoutContext(*workout_, QYWorkoutDetailDisplayContext);
    navigationItem()->setTitle(title ? title->string() : std::string());
    navigationItem()->setLargeTitleDisplayMode(2);
    std::weak_ptr<QYWorkoutDetailViewController> weak = std::static_pointer_cast<QYWorkoutDetailViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Action,
                                                           [weak](UXBarButtonItem&) {
                                                               if (auto screen = weak.lock()) screen->shareTapped();
                                                           }),
        false);
}

void QYWorkoutDetailViewController::viewWillLayoutSubviews() {
    // The table is placed by frame, not by constraints, so each layout pass must fit it to the
    // view again. Without a table there is nothing to size.
    if (tableView_) tableView_->setFrame(view()->bounds());
}

void QYWorkoutDetailViewController::viewWillAppear(bool) {
    // The cast gives null when there is no navigation controller or it is of another type; then
    // nothing is detached.
    if (auto palette = dynamic_cast<RizarerOruziraVuruvudoziVurarororo*>(navigationController().get())) palette->detachPalette();
}

void QYWorkoutDetailViewController::viewWillDisappear(bool) {
    auto navigation = navigationController();
    // The controller now on top decides what happens to the palette. If it is a route view, the
    // palette stays detached; otherwise a navigation controller of the type below gets it back,
    // expanded.
    if (!navigation || kq::as<XJWorkoutRouteViewController>(navigation->topViewController())) return;
    if (auto history = kq::as<DizoridIrirorevorAruvararur>(navigation)) history->attachPaletteIfNeededExpanded(true);
}

void QYWorkoutDetailViewController::pushViewController(std::shared_ptr<UXViewController> viewController) {
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(viewController, true);
}

void QYWorkoutDetailViewController::presentViewController(std::shared_ptr<UXViewController> viewController) {
    presentViewControllerAnimatedCompletion(viewController, true, {});
}

void QYWorkoutDetailViewController::shareTapped() {
    auto image = formattingManager_->shareImageForWorkout(*workout_);
    auto text = formattingManager_->shareTextForWorkout(*workout_);
    // Both parts are required: a missing image or an empty text ends the share before a sheet is
    // made.
    if (!image || text.empty()) return;
    auto sheet = UXActivityViewController::initWithActivityItemsApplicationActivities({{text, nullptr}, {std::nullopt, image}});
    sheet->setExcludedActivityTypes(ShareSheetExcludedActivityTypes());
    // The bool is ignored, so the report goes out whatever its value. The handler captures nothing
    // from the screen and can run after the screen is gone.
    sheet->setCompletionWithItemsHandler([](const std::optional<std::string>& activityType, bool) {
        if (auto reporter = FitnessOWDReporter::sharedOWDReporter()) reporter->reportSharingItemActivityType(kWorkoutShareItem, activityType);
    });
    // Held weakly, so _lastShareSheet() returns null once nothing else owns the sheet.
    lastShareSheet_ = sheet;
    if (navigationController()) {
        presentViewControllerAnimatedCompletion(sheet, true, {});
        return;
    }
    // A peeked preview has no stack to present from.
    auto window = UXApplication::sharedApplication()->keyWindow();
    // Without a key window or a root controller the share ends here and nothing is shown.
    if (auto root = window ? window->rootViewController() : nullptr) root->presentViewControllerAnimatedCompletion(sheet, true, {});
}

std::vector<UXPreviewActionRef> QYWorkoutDetailViewController::previewActionItems() {
    // The action can outlive the previewed screen; after that a tap finds the weak pointer empty
    // and does nothing.
    std::weak_ptr<QYWorkoutDetailViewController> weak = std::static_pointer_cast<QYWorkoutDetailViewController>(shared_from_this());
    return {UXPreviewAction::actionWithTitleStyleHandler(qy::detail::localizedAppString("WORKOUT_SHARE_PREVIEW_ITEM_TITLE"),
                                                         UXPreviewActionStyle::Default,
                                                         [weak](UXPreviewAction&, const std::shared_ptr<UXViewController>&) {
                                                             if (auto screen = weak.lock()) screen->shareTapped();
                                                         })};
}

void QYWorkoutDetailViewController::_workoutWasDeleted(const KQNotification& notification) {
    // One notification can list several deleted objects. A value that is not an array is ignored,
    // and entries that are not deletion records are skipped by the cast.
    auto deleted = notification.userInfo.get(QYDeletedWorkoutObjectsNotificationInfoKey);
    if (!deleted.isArray()) return;
    const KQUUID shown = workout_->UUID();
    bool ours = false;
    const KQArray records = deleted.arrayValue();
    for (size_t i = 0; i < records.count(); ++i)
        if (auto record = records.get(i).objectAs<XJDeletedObjectRecord>(); record && record->UUID() == shown) ours = true;
    if (!ours) return;
    KQLogDefault(XJLogActivity(), "Workout %{public}@ was deleted while in workout detail view.", shown.UUIDString());
    std::weak_ptr<QYWorkoutDetailViewController> weak = std::static_pointer_cast<QYWorkoutDetailViewController>(shared_from_this());
    // The navigation stack is read inside the block, so the search sees it as it is when the pop
    // happens. The screen may be released or off the stack by then; both cases end at the null
    // check.
    KQQueue::main()->async([weak] {
        auto screen = weak.lock();
        auto navigation = screen ? screen->navigationController() : nullptr;
        if (!navigation) return;
        const auto& stack = navigation->viewControllers();
        for (size_t i = 0; i < stack.size(); ++i) {
            // The search runs from the root upward and stops at the first detail screen. With a
            // stack of list and detail it matches at i = 1 and pops to stack[0]; a match at i = 0
            // has nothing beneath it, so the stack is left alone.
            if (!kq::as<QYWorkoutDetailViewController>(stack[i])) continue;
            if (i >= 1) navigation->popToViewControllerAnimated(stack[i - 1], true);
            return;
        }
    });
}
