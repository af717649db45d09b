#include "platform/ui/UXRemoteViewContainer.h"

#include <mutex>

#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(UXRemoteViewController)
KQ_REGISTER_CLASS(_UXResilientRemoteViewContainerViewController)

namespace {

struct Makers {
    std::mutex mutex;
    _UXResilientRemoteViewContainerViewController::Maker maker;
};

Makers& makers() {
    static auto* made = new Makers();
    return *made;
}

}  // namespace

std::shared_ptr<UXRemoteViewController> UXRemoteViewController::init() {
    return std::shared_ptr<UXRemoteViewController>(new UXRemoteViewController());
}

void _UXResilientRemoteViewContainerViewController::setRemoteViewControllerMaker(Maker maker) {
    std::lock_guard lock(makers().mutex);
    makers().maker = std::move(maker);
}

std::shared_ptr<_UXResilientRemoteViewContainerViewController> _UXResilientRemoteViewContainerViewController::
    instantiateWithExtensionCompletion(const std::shared_ptr<KQExtension>& extension, Completion completion) {
    auto container = std::shared_ptr<_UXResilientRemoteViewContainerViewController>(new _UXResilientRemoteViewContainerViewController());
    Maker maker;
    {
        std::lock_guard lock(makers().mutex);
        maker = makers().maker;
    }
    std::weak_ptr<_UXResilientRemoteViewContainerViewController> weak = container;
    KQQueue::main()->async([weak, extension, maker, completion = std::move(completion)] {
        auto self = weak.lock();
        auto remote = self && extension && maker ? maker(extension) : nullptr;
        if (!remote) {
            if (completion) completion(nullptr, KQError::make("UXRemoteViewErrorDomain", 1));
            return;
        }
        self->remote_ = remote;
        self->addChildViewController(remote);
        self->view()->addSubview(remote->view());
        remote->didMoveToParentViewController(self);
        if (completion) completion(remote, nullptr);
    });
    return container;
}
