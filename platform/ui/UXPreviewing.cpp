#include "platform/ui/UXPreviewing.h"

#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

std::shared_ptr<UXPreviewingContext> UXPreviewingContext::registerForPreviewing(
    const std::shared_ptr<UXViewControllerPreviewingDelegate>& delegate, const std::shared_ptr<UXView>& sourceView)
{
    auto context = std::shared_ptr<UXPreviewingContext>(new UXPreviewingContext());
    context->delegate_ = delegate;
    context->sourceView_ = sourceView;
    // Pressure is not sensed here: the recogniser stands for the service's own and only says whether it may start.
    context->recognizer_ = UXLongPressGestureRecognizer::initWithAction({});
    context->recognizer_->setMinimumPressDuration(1e9);
    if (sourceView) sourceView->addGestureRecognizer(context->recognizer_);
    return context;
}

bool UXPreviewingContext::_pressAtLocation(GRPoint location)
{
    auto delegate = delegate_.lock();
    if (!delegate || presented_ || !recognizer_->isEnabled()) return false;
    auto keep = shared_from_this();
    auto preview = delegate->previewingContextViewControllerForLocation(*this, location);
    if (!preview) return false;
    presented_ = preview;
    delegate->previewingContextWillPresentViewController(*this, preview);
    return true;
}

bool UXPreviewingContext::_commit() { return finish(true); }

bool UXPreviewingContext::_dismiss() { return finish(false); }

bool UXPreviewingContext::finish(bool committing)
{
    auto delegate = delegate_.lock();
    if (!delegate || !presented_) return false;
    auto keep = shared_from_this();
    auto preview = std::move(presented_);
    presented_.reset();
    if (committing) delegate->previewingContextCommitViewController(*this, preview);
    delegate->previewingContextDidDismissViewControllerCommitting(*this, preview, committing);
    return true;
}

KQ_REGISTER_CLASS(UXPreviewingContext)
