/*
 * Shows the favorites list as a widget, capping the number of cells and fitting the height to what
 * the host allows. New entries go through the base controller first, and their count then decides
 * whether the widget may expand. Both a display mode change and a finished update end in the same
 * size calculation. An update asked for by the host feeds the controller's current entries through
 * that path and reports the outcome through the host's completion.
 */
#include "phone-extensions/StarredWidget/KJFavoritesTodayViewController.h"

#include <algorithm>

#include "platform/fs/KQBundle.h"

KQ_REGISTER_CLASS(KJFavoritesTodayViewController)

std::shared_ptr<KJFavoritesTodayViewController> KJFavoritesTodayViewController::initWithFavoritesController(
    KJFavoritesControllerRef controller) {
    auto made = std::shared_ptr<KJFavoritesTodayViewController>(new KJFavoritesTodayViewController());
    made->favoritesController_ = std::move(controller);
    return made;
}

std::shared_ptr<KJFavoritesTodayViewController> KJFavoritesTodayViewController::init() {
    // The prefetch count is the same constant that caps the cells in the section.
    return initWithFavoritesController(KJFavoritesController::initWithPrefetchCount(kMaximumCellCount));
}

void KJFavoritesTodayViewController::viewDidLoad() {
    // Set before the base loads its entries, so an empty list shows it at once.
    auto bundle = KJFrameworkBundle();
    setContentUnavailableView(JOWidgetController::widgetContentUnavailableViewWithTitle(
        bundle ? bundle->localizedStringForKey("PCFAVORITES_CONTENT_UNAVAILABLE_TITLE", {}, KJFavoritesStringsTable)
               : std::string()));
    KJFavoritesViewController::viewDidLoad();
}

void KJFavoritesTodayViewController::setFavoritesEntriesCompletionHandler(std::vector<PCFavoritesEntryRef> entries,
                                                                          std::function<void(bool changed)> completion) {
    KJFavoritesViewController::setFavoritesEntriesCompletionHandler(std::move(entries), std::move(completion));
    // The count is read back after the base call because the entries parameter has been moved from
    // by then. A count equal to kCompactEntryLimit stays Compact; one more entry allows Expanded.
    if (auto context = widgetExtensionContext())
        context->setWidgetLargestAvailableDisplayMode(favoritesEntries().size() > kCompactEntryLimit
                                                          ? UXWidgetDisplayMode::Expanded
                                                          : UXWidgetDisplayMode::Compact);
}

int64_t KJFavoritesTodayViewController::collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) {
    return std::min(KJFavoritesViewController::collectionViewNumberOfItemsInSection(view, section), kMaximumCellCount);
}

// Width follows the content, and only the height is limited. With content 320 by 400, a maximum of
// 320 by 110 gives 320 by 110, while a maximum of 0 by 0 counts as no limit and gives 320 by 400.
// Without a layout the preferred size is zero.
void KJFavoritesTodayViewController::updatePreferredSizeForSize(GRSize maximumSize) {
    auto layout = collectionViewLayout();
    // Pending layout is settled before the content size is read; the check keeps this from loading
    // the view early.
    if (isViewLoaded()) view()->layoutIfNeeded();
    if (layout) layout->_prepareIfNeeded();
    const GRSize content = layout ? layout->collectionViewContentSize() : GRSize{};
    const bool unbounded = maximumSize.width == 0 && maximumSize.height == 0;
    setPreferredContentSize({content.width, unbounded ? content.height : std::min(content.height, maximumSize.height)});
}

void KJFavoritesTodayViewController::widgetActiveDisplayModeDidChangeWithMaximumSize(UXWidgetDisplayMode,
                                                                                     GRSize maximumSize) {
    updatePreferredSizeForSize(maximumSize);
}

void KJFavoritesTodayViewController::widgetPerformUpdateWithCompletionHandler(UpdateCompletion completion) {
    auto entries = favoritesController() ? favoritesController()->favoritesEntries() : std::vector<PCFavoritesEntryRef>{};
    // Held weakly so a pending callback does not keep the controller alive. shared_from_this needs
    // a controller already owned by a shared_ptr.
    std::weak_ptr<KJFavoritesTodayViewController> weakSelf =
        std::static_pointer_cast<KJFavoritesTodayViewController>(shared_from_this());
    setFavoritesEntriesCompletionHandler(std::move(entries), [weakSelf, completion](bool changed) {
        if (!changed) {
            if (completion) completion(UXWidgetUpdateResult::NoData);
            return;
        }
        auto self = weakSelf.lock();
        // The entries did change, so the host still gets NewData though nothing is left to resize.
        if (!self) {
            if (completion) completion(UXWidgetUpdateResult::NewData);
            return;
        }
        // The size is read once the cells are laid out anew; the host hears of new data after it.
        std::weak_ptr<KJFavoritesTodayViewController> weakAgain = self;
        self->collectionView()->performBatchUpdatesCompletion([] {}, [weakAgain, completion](bool) {
            auto widget = weakAgain.lock();
            auto context = widget ? widget->widgetExtensionContext() : nullptr;
            if (context)
                widget->updatePreferredSizeForSize(
                    context->widgetMaximumSizeForDisplayMode(context->widgetActiveDisplayMode()));
            if (completion) completion(UXWidgetUpdateResult::NewData);
        });
    });
}
