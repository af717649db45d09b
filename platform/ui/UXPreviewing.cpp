/*
 * Connects a source view with a delegate that supplies previews for it. A window point is resolved
 * to a registered context, a press there asks the delegate for a preview controller, and the
 * context holds that preview until it is committed or dismissed. The static list refers to
 * contexts weakly, so whoever registers must keep the returned one alive. A context shows one
 * preview at a time.
 */
#include "platform/ui/UXPreviewing.h"

#include <vector>

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

namespace {
// Every context made, for the driver's presses; main thread only.
std::vector<std::weak_ptr<UXPreviewingContext>>& registered()
{
    static std::vector<std::weak_ptr<UXPreviewingContext>> contexts;
    return contexts;
}
}  // namespace

std::shared_ptr<UXPreviewingContext> UXPreviewingContext::registerForPreviewing(
    const std::shared_ptr<UXViewControllerPreviewingDelegate>& delegate, const std::shared_ptr<UXView>& sourceView)
{
    auto context = std::shared_ptr<UXPreviewingContext>(new UXPreviewingContext());
    context->delegate_ = delegate;
    context->sourceView_ = sourceView;
    // Pressure is not sensed here: the recogniser stands for the service's own and only says whether it may start.
    context->recognizer_ = UXLongPressGestureRecognizer::initWithAction({});
    context->recognizer_->setMinimumPressDuration(1e9);
    // Without a source view the context is still returned, but no window point will find it.
    if (sourceView) sourceView->addGestureRecognizer(context->recognizer_);
    auto& contexts = registered();
    std::erase_if(contexts, [](const auto& weak) { return weak.expired(); });
    contexts.push_back(context);
    return context;
}

// Repeated calls with the same availability do nothing; an existing context keeps its first
// delegate and source view.
void UXPreviewingContext::followPressTouch(std::shared_ptr<UXPreviewingContext>& context, bool available,
                                           const std::shared_ptr<UXViewControllerPreviewingDelegate>& delegate,
                                           const std::shared_ptr<UXView>& sourceView)
{
    if (!available && context) {
        // Before the reset, which may free the context.
        context->unregister();
        context.reset();
    } else if (available && !context) {
        context = registerForPreviewing(delegate, sourceView);
    }
}

void UXPreviewingContext::unregister()
{
    if (auto source = sourceView()) source->removeGestureRecognizer(recognizer_);
    std::erase_if(registered(), [this](const auto& weak) {
        auto context = weak.lock();
        return !context || context.get() == this;
    });
}

std::shared_ptr<UXPreviewingContext> UXPreviewingContext::_contextAtWindowPoint(GRPoint windowPoint, GRPoint* location)
{
    auto window = UXApplication::sharedApplication()->keyWindow();
    if (!window) return nullptr;
    // Brings frames up to date before the hit test relies on them.
    window->layoutIfNeeded();
    // Climbs from the view hit towards the window, so the nearest registered ancestor wins; for
    // two contexts on one view, the earlier registered does.
    for (auto view = window->hitTestWithEvent(windowPoint, nullptr); view; view = view->superview())
        for (const auto& weak : registered())
            if (auto context = weak.lock(); context && context->sourceView() == view) {
                if (location) *location = window->convertPointToView(windowPoint, view.get());
                return context;
            }
    return nullptr;
}

bool UXPreviewingContext::_pressAtLocation(GRPoint location)
{
    auto delegate = delegate_.lock();
    if (!delegate || presented_ || !recognizer_->isEnabled()) return false;
    // The delegate may drop the last other reference to this context during its calls.
    auto keep = shared_from_this();
    auto preview = delegate->previewingContextViewControllerForLocation(*this, location);
    if (!preview) return false;
    // Set before the delegate hears of it, so a press made from inside that call is refused.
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
    // Taken out first, so a commit or dismissal from inside the delegate's calls finds nothing
    // presented and returns false.
    auto preview = std::move(presented_);
    presented_.reset();
    // A commit makes both calls in this order; a plain dismissal makes only the second, with
    // false.
    if (committing) delegate->previewingContextCommitViewController(*this, preview);
    delegate->previewingContextDidDismissViewControllerCommitting(*this, preview, committing);
    return true;
}

KQ_REGISTER_CLASS(UXPreviewingContext)
