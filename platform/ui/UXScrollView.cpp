#include "platform/ui/UXScrollView.h"

#include "platform/dispatch/KQQueue.h"

#include <atomic>

#include "platform/core/KQShared.h"

std::shared_ptr<UXScrollView> UXScrollView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXScrollView>(new UXScrollView());
    view->_initWithFrame(frame);
    return view;
}

const std::shared_ptr<UXLayoutGuide>& UXScrollView::frameLayoutGuide() {
    if (!frameGuide_) {
        frameGuide_ = UXLayoutGuide::init();
        addLayoutGuide(frameGuide_);
    }
    return frameGuide_;
}

const std::shared_ptr<UXLayoutGuide>& UXScrollView::contentLayoutGuide() {
    if (!contentGuide_) {
        contentGuide_ = UXLayoutGuide::init();
        addLayoutGuide(contentGuide_);
    }
    return contentGuide_;
}

KQ_REGISTER_CLASS(UXCellContentScrollView)

std::shared_ptr<UXCellContentScrollView> UXCellContentScrollView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXCellContentScrollView>(new UXCellContentScrollView());
    view->_initCellContentScrollView(frame);
    return view;
}

void UXCellContentScrollView::route(Handler handler, const UXTouchSet& touches, const UXEvent* event) {
    if (isDragging()) {
        ++kept_;
        return;
    }
    if (auto parent = superview()) (parent.get()->*handler)(touches, event);
}

void UXCellContentScrollView::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    route(&UXResponder::touchesBeganWithEvent, touches, event);
}
void UXCellContentScrollView::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    route(&UXResponder::touchesMovedWithEvent, touches, event);
}
void UXCellContentScrollView::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    route(&UXResponder::touchesEndedWithEvent, touches, event);
}
void UXCellContentScrollView::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    route(&UXResponder::touchesCancelledWithEvent, touches, event);
}

const std::shared_ptr<UXPanGestureRecognizer>& UXScrollView::panGestureRecognizer() {
    if (pan_) return pan_;
    std::weak_ptr<UXScrollView> weak = std::static_pointer_cast<UXScrollView>(shared_from_this());
    pan_ = UXPanGestureRecognizer::initWithAction([weak](UXGestureRecognizer& pan) {
        auto self = weak.lock();
        if (!self) return;
        auto state = pan.state();
        if (state == UXGestureRecognizerState::Began) self->dragging_ = true;
        if (state == UXGestureRecognizerState::Ended || state == UXGestureRecognizerState::Cancelled)
            self->dragging_ = false;
    });
    addGestureRecognizer(pan_);
    return pan_;
}

std::shared_ptr<UXNavigationBar> UXNavigationBar::init() {
    auto bar = std::shared_ptr<UXNavigationBar>(new UXNavigationBar());
    bar->_initWithFrame({});
    return bar;
}

std::shared_ptr<UXProgressView> UXProgressView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXProgressView>(new UXProgressView());
    view->_initWithFrame(frame);
    return view;
}

UXProgressView::~UXProgressView()
{
    if (observed_) observed_->removeCountsObserver(observedToken_);
}

void UXProgressView::setObservedProgress(std::shared_ptr<KQProgress> progress)
{
    if (progress == observed_) return;
    if (observed_) observed_->removeCountsObserver(observedToken_);
    observed_ = std::move(progress);
    observedToken_ = 0;
    if (!observed_) return;
    std::weak_ptr<UXProgressView> weak = std::static_pointer_cast<UXProgressView>(shared_from_this());
    std::weak_ptr<KQProgress> followed = observed_;
    observedToken_ = observed_->addCountsObserver([weak, followed] {
        KQQueue::main()->async([weak, followed] {
            auto view = weak.lock();
            auto progress = followed.lock();
            if (view && progress && view->observed_ == progress)
                view->setProgress(static_cast<float>(progress->fractionCompleted()));
        });
    });
    setProgress(static_cast<float>(observed_->fractionCompleted()));
}

KQ_REGISTER_CLASS(UXScrollView)
KQ_REGISTER_CLASS(UXProgressView)
KQ_REGISTER_CLASS(UXNavigationBar)

namespace {
std::atomic<bool>& customBackButtonAction() {
    static std::atomic<bool> use{false};
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] { use = false; });
        return true;
    }();
    (void)hooked;
    return use;
}
}  // namespace

void UXNavigationBar::_setUseCustomBackButtonAction(bool use) { customBackButtonAction() = use; }

bool UXNavigationBar::_useCustomBackButtonAction() { return customBackButtonAction(); }
