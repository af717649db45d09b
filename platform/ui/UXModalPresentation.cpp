// Modal presentation: one controller presented over another at a time, with
// a transition coordinator while an animated presentation or dismissal runs.
// The presented view lies on top of the presenter's window until dismissed.

#include <algorithm>

#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXViewController.h"

namespace {

using ControllerRef = std::shared_ptr<UXViewController>;

}  // namespace

// Both controllers see the coordinator until the transition ends; then the
// flags clear and the completion runs. Without animation it runs on the next
// main-queue turn all the same.
void UXViewController::presentViewControllerAnimatedCompletion(const ControllerRef& controller, bool animated,
                                                               std::function<void()> completion) {
    if (!controller) return;
    if (presented_) {
        KQLogError(KQLogCreate("ux", "presentation"), "%{public}@ already presents %{public}@; %{public}@ is not shown",
                   className(), presented_->className(), controller->className());
        return;
    }
    auto self = std::static_pointer_cast<UXViewController>(shared_from_this());
    presented_ = controller;
    controller->presenting_ = self;
    controller->loadViewIfNeeded();
    // On screen above everything of the presenter's window: full screen, or a centred form sheet.
    if (auto window = view()->window()) {
        const GRRect bounds = window->bounds();
        GRRect frame = bounds;
        if (controller->modalPresentationStyle() == 2) {
            const double width = std::min(540.0, bounds.width()), height = std::min(620.0, bounds.height());
            frame = {(bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height};
        }
        controller->view()->setFrame(frame);
        window->addSubview(controller->view());
        controller->beginAppearanceTransition(true, animated);
    }
    controller->beingPresented_ = true;
    auto finish = [self, controller, completion = std::move(completion)](const UXTransitionCoordinatorRef& coordinator) {
        controller->beingPresented_ = false;
        controller->endAppearanceTransition();
        if (coordinator) {
            if (self->presentationCoordinator_ == coordinator) self->presentationCoordinator_.reset();
            if (controller->presentationCoordinator_ == coordinator) controller->presentationCoordinator_.reset();
        }
        if (completion) completion();
    };
    if (!animated) {
        KQQueue::main()->async([finish] { finish(nullptr); });
        return;
    }
    auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(view(), 0);
    presentationCoordinator_ = coordinator;
    controller->presentationCoordinator_ = coordinator;
    std::weak_ptr<UXViewControllerTransitionCoordinator> weakCoordinator = coordinator;
    coordinator->animateAlongsideTransitionCompletion(nullptr, [finish, weakCoordinator](const auto&) {
        finish(weakCoordinator.lock());
    });
    coordinator->performTransition(nullptr);
}

// The link goes at once, so a handler that runs next sees nothing presented;
// the transition lasts until the completion.
void UXViewController::dismissViewControllerAnimatedCompletion(bool animated, std::function<void()> completion) {
    auto keep = std::static_pointer_cast<UXViewController>(shared_from_this());
    ControllerRef presenter = presented_ ? keep : presentingViewController();
    ControllerRef dismissed = presenter ? presenter->presented_ : nullptr;
    if (dismissed) {
        dismissed->presenting_.reset();
        presenter->presented_.reset();
        dismissed->beingDismissed_ = true;
        if (auto shown = dismissed->viewIfLoaded(); shown && shown->window()) {
            dismissed->beginAppearanceTransition(false, animated);
            shown->removeFromSuperview();
        }
    }
    auto finish = [presenter, dismissed, completion = std::move(completion)](const UXTransitionCoordinatorRef& coordinator) {
        if (dismissed) {
            dismissed->beingDismissed_ = false;
            dismissed->endAppearanceTransition();
        }
        if (coordinator) {
            if (presenter->presentationCoordinator_ == coordinator) presenter->presentationCoordinator_.reset();
            if (dismissed->presentationCoordinator_ == coordinator) dismissed->presentationCoordinator_.reset();
        }
        if (completion) completion();
    };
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
