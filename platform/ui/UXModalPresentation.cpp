// Modal presentation: one controller presented over another at a time, with
// a transition coordinator while an animated presentation or dismissal runs.
// The presented view lies on top of the presenter's window until dismissed.

#include <algorithm>
#include <utility>

#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXPresentationController.h"
#include "platform/ui/UXViewController.h"

namespace {

using ControllerRef = std::shared_ptr<UXViewController>;

// The view a custom transition happens in; its layout passes are the presentation controller's.
class TransitionContainerView : public UXView {
    KQ_CLASS(TransitionContainerView, UXView)

public:
    static std::shared_ptr<TransitionContainerView> initWithFrameController(
        GRRect frame, const std::shared_ptr<UXPresentationController>& controller) {
        auto made = std::shared_ptr<TransitionContainerView>(new TransitionContainerView());
        made->_initWithFrame(frame);
        made->controller_ = controller;
        return made;
    }
    void layoutSubviews() override {
        // Locked once for the whole pass, so the "will" and "did" calls reach the same controller
        // or neither does.
        auto controller = controller_.lock();
        if (controller) controller->containerViewWillLayoutSubviews();
        UXView::layoutSubviews();
        if (controller) controller->containerViewDidLayoutSubviews();
    }

protected:
    TransitionContainerView() = default;

private:
    // Weak, so the container does not keep alive the controller it is handed to; once that is
    // gone, layout is the plain kind.
    std::weak_ptr<UXPresentationController> controller_;
};

// The custom style with a delegate goes through the delegate's objects.
std::shared_ptr<UXViewControllerTransitioningDelegate> customDelegate(const UXViewController& controller) {
    // Null for every other style, which sends both presenting and dismissing down the plain path.
    if (controller.modalPresentationStyle() != UXModalPresentationStyleCustom) return nullptr;
    return UXViewControllerTransitioningDelegateOf(controller);
}

}  // namespace

KQ_REGISTER_CLASS(TransitionContainerView)

// Both controllers see the coordinator until the transition ends; then the
// flags clear and the completion runs. Without animation it runs on the next
// main-queue turn all the same.
void UXViewController::presentViewControllerAnimatedCompletion(const ControllerRef& controller, bool animated,
                                                               std::function<void()> completion) {
    if (!controller) return;
    // One controller at a time: a second one is logged and dropped whole, and its completion does
    // not run.
    if (presented_) {
        KQLogError(KQLogCreate("ux", "presentation"), "%{public}@ already presents %{public}@; %{public}@ is not shown",
                   className(), presented_->className(), controller->className());
        return;
    }
    auto self = std::static_pointer_cast<UXViewController>(shared_from_this());
    // Both links are set before loadViewIfNeeded, so whatever loading runs already finds the
    // presenter.
    presented_ = controller;
    controller->presenting_ = self;
    controller->loadViewIfNeeded();
    // The presentation controller brackets the transition; the animation
    // controller moves the presented view into the container and completes the
    // context. A presentation that did not complete is undone.
    auto presentCustom = [&](const std::shared_ptr<UXViewControllerTransitioningDelegate>& delegate) -> bool {
        auto presentation =
            delegate->presentationControllerForPresentedViewControllerPresentingViewControllerSourceViewController(
                controller, self, self);
        // The delegate may decline to supply one; the standard presentation controller then does
        // the bracketing.
        if (!presentation)
            presentation = UXPresentationController::initWithPresentedViewControllerPresentingViewController(controller, self);
        auto animator = delegate->animationControllerForPresentedControllerPresentingControllerSourceController(
            controller, self, self);
        // The container covers the whole window when the presenter is in one, else just the
        // presenter's own view.
        std::shared_ptr<UXView> host = self->view()->window() ? std::static_pointer_cast<UXView>(self->view()->window()) : self->view();
        auto container = TransitionContainerView::initWithFrameController(host->bounds(), presentation);
        host->addSubview(container);
        presentation->_setContainerView(container);
        kq::detail::setPresentationController(*controller, presentation);
        controller->beingPresented_ = true;
        controller->beginAppearanceTransition(true, true);

        std::shared_ptr<UXViewControllerTransitionCoordinator> coordinator;
        // The block given here is where a custom presentation ends, kept or undone. It takes the
        // caller's completion by move, leaving the outer one empty; that is harmless because
        // presentCustom returns true on each way out, so the plain path below is not reached
        // afterwards.
        auto context = UXViewControllerContextTransitioning::initWithContainerView(
            container, self, controller, false,
            [self, controller, presentation, container, completion = std::move(completion)](bool completed) {
                presentation->presentationTransitionDidEnd(completed);
                controller->beingPresented_ = false;
                // Undoing removes the container, forgets the presentation controller and cuts both
                // links. The appearance is then turned round, so the endAppearanceTransition below
                // closes a disappearance and not an appearance.
                if (!completed) {
                    container->removeFromSuperview();
                    kq::detail::setPresentationController(*controller, nullptr);
                    if (self->presented_ == controller) self->presented_.reset();
                    controller->presenting_.reset();
                    controller->beginAppearanceTransition(false, true);
                }
                controller->endAppearanceTransition();
                self->presentationCoordinator_.reset();
                controller->presentationCoordinator_.reset();
                // Last of all, so the completion sees the flags, links and coordinators already
                // settled.
                if (completion) completion();
            });
        // Views and final frame are filled in now because transitionDuration, a few lines down, is
        // given this context and may read them.
        context->_setViews(self->view(), presentation->presentedView());
        context->_setFinalFrameOfDestination(presentation->frameOfPresentedViewInContainerView());
        coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(
            container, animator ? animator->transitionDuration(context) : 0);
        // Both controllers get the coordinator before presentationTransitionWillBegin, so that
        // call can find it and add its own animations.
        self->presentationCoordinator_ = coordinator;
        controller->presentationCoordinator_ = coordinator;
        presentation->presentationTransitionWillBegin();
        // Set a second time: presentationTransitionWillBegin may have changed the frame or the
        // presented view since the first.
        context->_setFinalFrameOfDestination(presentation->frameOfPresentedViewInContainerView());
        context->_setViews(self->view(), presentation->presentedView());
        coordinator->performTransition(nullptr);
        if (animator) {
            animator->animateTransition(context);
            return true;
        }
        // With no animation controller nothing else would put the view into the container, so it
        // is placed at its final frame here and the context completed.
        if (auto shown = presentation->presentedView()) {
            shown->setFrame(presentation->frameOfPresentedViewInContainerView());
            container->addSubview(shown);
        }
        context->completeTransition(true);
        return true;
    };
    // A custom style without a delegate falls through to the plain path: it fills the window and
    // covers nothing.
    if (auto delegate = customDelegate(*controller); delegate && presentCustom(delegate)) return;
    // A full-screen page covers the page under it: the topmost of the presenter's parents, when it is in sight.
    std::shared_ptr<UXViewController> covered;
    if (controller->modalPresentationStyle() == 0) {
        // Climbs to the outermost parent, since the page seen on screen is the whole container.
        // For a page inside a navigation controller inside a tab container, the tab container is
        // what gets covered.
        covered = self;
        while (auto parent = covered->parentViewController()) covered = parent;
        const bool inSight = covered->appearance_ == Appearance::Appeared || covered->appearance_ == Appearance::Appearing;
        if (!inSight || !covered->viewIfLoaded() || !covered->viewIfLoaded()->window()) covered.reset();
    }
    // Remembered for the dismissal, which brings this page back into sight. Written even when
    // null, so nothing from an earlier presentation lingers.
    controller->covered_ = covered;
    // On screen above everything of the presenter's window: full screen, or a form sheet centred in a
    // window of regular width (in a compact one a sheet fills the screen, as the platform adapts it).
    if (auto window = view()->window()) {
        const GRRect bounds = window->bounds();
        GRRect frame = bounds;
        if (controller->modalPresentationStyle() == 2 && window->traitCollection().horizontalSizeClass == UXUserInterfaceSizeClass::Regular) {
            // In a 1024 by 768 window the sheet is 540 by 620 at (242, 74). In a window 500 high
            // the height drops to 500 and y to 0, so the sheet never outgrows the window.
            const double width = std::min(540.0, bounds.width()), height = std::min(620.0, bounds.height());
            frame = {(bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height};
        }
        controller->view()->setFrame(frame);
        window->addSubview(controller->view());
        // The covered page starts to disappear before the new one starts to appear; finish closes
        // the two in the opposite order.
        if (covered) covered->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    controller->beingPresented_ = true;
    // Shared by the animated and unanimated ways; the coordinator is null for the latter. It holds
    // both controllers strongly, so they live until the transition is over.
    auto finish = [self, controller, covered, completion = std::move(completion)](const UXTransitionCoordinatorRef& coordinator) {
        controller->beingPresented_ = false;
        controller->endAppearanceTransition();
        if (covered) covered->endAppearanceTransition();
        if (coordinator) {
            // Compared first, so a coordinator that a newer transition has set meanwhile is left
            // in place.
            if (self->presentationCoordinator_ == coordinator) self->presentationCoordinator_.reset();
            if (controller->presentationCoordinator_ == coordinator) controller->presentationCoordinator_.reset();
        }
        if (completion) completion();
    };
    if (!animated) {
        // Deferred, so the caller always gets control back before its completion runs.
        KQQueue::main()->async([finish] { finish(nullptr); });
        return;
    }
    auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(view(), 0);
    presentationCoordinator_ = coordinator;
    controller->presentationCoordinator_ = coordinator;
    // Weak, as a strong capture would have the coordinator's own handler hold the coordinator.
    std::weak_ptr<UXViewControllerTransitionCoordinator> weakCoordinator = coordinator;
    coordinator->animateAlongsideTransitionCompletion(nullptr, [finish, weakCoordinator](const auto&) {
        finish(weakCoordinator.lock());
    });
    // Started only once the handler is registered and both controllers hold the coordinator, so
    // nothing that runs from here misses either.
    coordinator->performTransition(nullptr);
}

// The link goes at once, so a handler that runs next sees nothing presented;
// the transition lasts until the completion.
void UXViewController::dismissViewControllerAnimatedCompletion(bool animated, std::function<void()> completion) {
    // The presenter's link may be the last thing holding this controller, and it is cut below.
    auto keep = std::static_pointer_cast<UXViewController>(shared_from_this());
    // A controller that presents something dismisses that; otherwise it is itself dismissed from
    // its presenter. With A presenting B, the call on A and the call on B both remove B.
    ControllerRef presenter = presented_ ? keep : presentingViewController();
    ControllerRef dismissed = presenter ? presenter->presented_ : nullptr;
    // The custom way needs a recorded presentation controller, which a custom presentation leaves
    // behind, and no transition still running on the dismissed controller.
    if (dismissed && dismissed->presentationCoordinator_ == nullptr && UXViewControllerPresentationController(*dismissed)) {
        if (auto delegate = customDelegate(*dismissed)) {
            // A dismissal that did not complete leaves the controller presented.
            auto dismissCustom = [&, self = presenter]() -> bool {
                auto presentation = UXViewControllerPresentationController(*dismissed);
                auto animator = delegate->animationControllerForDismissedController(dismissed);
                auto container = presentation->containerView();
                // Cut before the animation, not after it; a dismissal that does not complete ties
                // both links again in the block below.
                dismissed->presenting_.reset();
                self->presented_.reset();
                dismissed->beingDismissed_ = true;
                dismissed->beginAppearanceTransition(false, true);
                auto context = UXViewControllerContextTransitioning::initWithContainerView(
                    container, dismissed, self, false,
                    [self, dismissed, presentation, container, completion = std::move(completion)](bool completed) {
                        presentation->dismissalTransitionDidEnd(completed);
                        dismissed->beingDismissed_ = false;
                        if (completed) {
                            if (container) container->removeFromSuperview();
                            kq::detail::setPresentationController(*dismissed, nullptr);
                        } else {
                            self->presented_ = dismissed;
                            dismissed->presenting_ = self;
                            // Turns the begun disappearance into an appearance, so the shared
                            // endAppearanceTransition below leaves the controller appeared.
                            dismissed->beginAppearanceTransition(true, true);
                        }
                        dismissed->endAppearanceTransition();
                        self->presentationCoordinator_.reset();
                        dismissed->presentationCoordinator_.reset();
                        if (completion) completion();
                    });
                // The roles are swapped against presenting: the presented view is the one left,
                // the presenter's the one returned to.
                context->_setViews(presentation->presentedView(), self->view());
                auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(
                    container ? container : self->view(), animator ? animator->transitionDuration(context) : 0);
                self->presentationCoordinator_ = coordinator;
                dismissed->presentationCoordinator_ = coordinator;
                presentation->dismissalTransitionWillBegin();
                coordinator->performTransition(nullptr);
                if (animator) {
                    animator->animateTransition(context);
                    return true;
                }
                // No animation controller means nobody else takes the view away.
                if (auto shown = presentation->presentedView()) shown->removeFromSuperview();
                context->completeTransition(true);
                return true;
            };
            if (dismissCustom()) return;
        }
    }
    // The page a full-screen one covered comes into sight again, unless it left its window meanwhile.
    std::shared_ptr<UXViewController> uncovered;
    if (dismissed) {
        dismissed->presenting_.reset();
        presenter->presented_.reset();
        dismissed->beingDismissed_ = true;
        // Taken out as it is read, so a later dismissal cannot bring the same page back twice.
        uncovered = std::exchange(dismissed->covered_, {}).lock();
        if (uncovered && !(uncovered->viewIfLoaded() && uncovered->viewIfLoaded()->window())) uncovered.reset();
        if (auto shown = dismissed->viewIfLoaded(); shown && shown->window()) {
            // Begun while the view is still in its window, then the view goes. A view that is in
            // no window gets no disappearance begun.
            dismissed->beginAppearanceTransition(false, animated);
            shown->removeFromSuperview();
        }
        if (uncovered) uncovered->beginAppearanceTransition(true, animated);
    }
    auto finish = [presenter, dismissed, uncovered, completion = std::move(completion)](const UXTransitionCoordinatorRef& coordinator) {
        if (dismissed) {
            dismissed->beingDismissed_ = false;
            dismissed->endAppearanceTransition();
        }
        if (uncovered) uncovered->endAppearanceTransition();
        // A coordinator is passed only from the animated way, which requires a dismissed
        // controller, so both pointers used here are set.
        if (coordinator) {
            if (presenter->presentationCoordinator_ == coordinator) presenter->presentationCoordinator_.reset();
            if (dismissed->presentationCoordinator_ == coordinator) dismissed->presentationCoordinator_.reset();
        }
        if (completion) completion();
    };
    // With nothing to dismiss, presenter may be null; the completion still runs on the next
    // main-queue turn.
    if (!animated || !dismissed) {
        KQQueue::main()->async([finish] { finish(nullptr); });
        return;
    }
    auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(presenter->view(), 0);
    presenter->presentationCoordinator_ = coordinator;
    dismissed->presentationCoordinator_ = coordinator;
    std::weak_ptr<UXViewControllerTransitionCoordinator> weakCoordinator = coordinator;
    coordinator->animateAlongsideTransitionCompletion(nullptr, [finish, weakCoordinator](const auto&) {
        finish(weakCoordinator.lock());
    });
    coordinator->performTransition(nullptr);
}

