/*
 * Keeps the settings pages on one navigation stack and moves that whole stack on and off a split
 * view's primary side. While the split view is collapsed, showing a page puts this controller on
 * the primary stack, and emptying its pages takes it off again. Both steps depend on the subclass,
 * which supplies the root list that leads to the split view and makes itself the delegate that
 * hears of pages about to show.
 */
#include "companion/shell/ZEBRootControllers.h"

#include "companion/shell/ZEBLog.h"
#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XTSpecifier.h"
#include "platform/settingskit/XTSplitViewController.h"

KQ_REGISTER_CLASS(ZEBZizaziRootController)
KQ_REGISTER_CLASS(ZEBPreferencesRootController)

// The settings pages have no bottom bar to build.
void ZEBZizaziRootController::setupControllerForToolbar(const std::shared_ptr<UXViewController>&) {}

// Rebuilds the stack around the new top page, without animation whatever the flag says. With A, B,
// C on the stack and X, B asked for, C is popped to reach B, A is removed and X is inserted at
// index 0, giving X, B.
void ZEBZizaziRootController::setViewControllersAnimated(const std::vector<std::shared_ptr<UXViewController>>& controllers,
                                                         bool) {
    for (const auto& controller : controllers) setupControllerForToolbar(controller);
    if (controllers.empty()) {
        // The navigation controller keeps its top page: that one is taken out by hand.
        for (const auto& controller : std::vector(viewControllers())) removeViewController(controller);
        if (auto top = topViewController()) {
            if (top->isViewLoaded()) top->view()->removeFromSuperview();
            top->willMoveToParentViewController(nullptr);
            top->removeFromParentViewController();
        }
        _leaveCollapsedSplitView();
        return;
    }
    const auto& top = controllers.back();
    if (topViewController() != top) {
        // A page already on this stack is reached by popping. A new one goes through the base
        // class push, since the loop at the top has already done its toolbar setup.
        if (top->parentViewController().get() == this) popToViewControllerAnimated(top, false);
        else UXNavigationController::pushViewControllerAnimated(top, false);
    }
    // Walks a copy because removing pages changes the stack. Lower pages that are to stay are
    // taken out too and inserted again below, which gives them the requested order.
    for (const auto& controller : std::vector(viewControllers()))
        if (controller != top) removeViewController(controller);
    for (size_t i = 0; i + 1 < controllers.size(); ++i) insertViewControllerAtIndex(controllers[i], i);
    if (auto page = controllers.empty() ? nullptr : std::dynamic_pointer_cast<XTController>(controllers.front()))
        if (auto list = rootListController()) page->setParentController(list);
}

void ZEBZizaziRootController::pushViewControllerAnimated(const std::shared_ptr<UXViewController>& controller, bool animated) {
    setupControllerForToolbar(controller);
    UXNavigationController::pushViewControllerAnimated(controller, animated);
}

namespace {

// Gives null unless the root list's split view is collapsed and has this very container.
// ZEBZizaziRootController itself has no list, so it gets null.
std::shared_ptr<XTSplitViewController> collapsedSplitViewOf(ZEBZizaziRootController& container) {
    auto list = container.rootListController();
    auto split = list ? list->settingsSplitViewController() : nullptr;
    if (!split || !split->isCollapsed() || split->containerNavigationController().get() != &container) return nullptr;
    return split;
}

}  // namespace

// A collapsed split view shows only its primary side, so pages pushed here would stay off screen: the
// container goes onto the primary navigation stack, as collapsing puts a secondary side that has pages.
void ZEBZizaziRootController::navigationControllerWillShowViewControllerAnimated(UXNavigationController&,
                                                                                 const std::shared_ptr<UXViewController>&,
                                                                                 bool) {
    // With a parent the container is already on a stack, so later pages do not put it there again.
    if (parentViewController()) return;
    if (auto split = collapsedSplitViewOf(*this))
        split->showDetailViewControllerSender(std::static_pointer_cast<UXViewController>(shared_from_this()), nullptr);
}

void ZEBZizaziRootController::_leaveCollapsedSplitView() {
    auto primary = std::dynamic_pointer_cast<UXNavigationController>(parentViewController());
    if (!primary || !collapsedSplitViewOf(*this)) return;
    // Popping fits only while the container is on top; with other pages above it, it is taken out
    // from beneath them and they stay.
    if (primary->topViewController().get() == this) primary->popViewControllerAnimated(false);
    else primary->removeViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

std::shared_ptr<ZEBPreferencesRootController> ZEBPreferencesRootController::initWithTitleIdentifier(std::string title,
                                                                                                   std::string identifier) {
    auto root = std::shared_ptr<ZEBPreferencesRootController>(new ZEBPreferencesRootController());
    root->_initWithRootViewController(nullptr);
    root->title_ = std::move(title);
    root->identifier_ = std::move(identifier);
    root->setDelegate(std::static_pointer_cast<UXNavigationControllerDelegate>(root));
    return root;
}

std::shared_ptr<ZEBPreferencesListController> ZEBPreferencesRootController::rootListController() {
    if (rootList_) return rootList_;
    if (const KQClass* cls = KQClass::named("ZEBSettingsListController"))
        rootList_ = std::dynamic_pointer_cast<ZEBPreferencesListController>(cls->create());
    // Covers both a missing class and an object that is not a ZEBPreferencesListController. The
    // fallback is cached too, so the named class is not looked up again later.
    if (!rootList_) rootList_ = ZEBPreferencesListController::init();
    auto self = std::static_pointer_cast<ZEBPreferencesRootController>(shared_from_this());
    auto specifier = XTSpecifier::init();
    specifier->setTarget(self);
    specifier->setName(KQBundle::mainBundle()->localizedStringForKey("Settings", {}, "Settings"));
    rootList_->setSpecifier(specifier);
    rootList_->setParentController(self);
    rootList_->setRootNavigationController(self);
    KQLogDefault(zeb_log(), "Settings root list: %{public}@", rootList_->className());
    return rootList_;
}

std::shared_ptr<UXViewController> ZEBPreferencesRootController::generalViewController() {
    if (general_) return general_;
    if (auto list = rootListController()) general_ = list->generalViewController();
    if (!general_) general_ = XTListController::init();
    return general_;
}

void ZEBPreferencesRootController::selectGeneralCategory() {
    // Set before the list is asked, and nothing here sets it back to false.
    selectedGeneral_ = true;
    if (auto list = rootListController()) list->selectGeneralCategory();
}
