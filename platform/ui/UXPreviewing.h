#pragma once

// Previews of a view controller's content shown on a firm press and opened
// on a firmer one. A view controller registers a source view and a delegate;
// the returned context carries the press recogniser of the service (the
// owner may switch it off) and is driven by pressure here through its test
// and session face: a press at a point asks the delegate for a preview, then
// the preview is committed or dismissed. Main thread only.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXGestureRecognizer.h"

class UXView;
class UXViewController;
class UXPreviewingContext;

class UXViewControllerPreviewingDelegate {
public:
    virtual ~UXViewControllerPreviewingDelegate() = default;
    // The preview for a point of the source view, or none.
    virtual std::shared_ptr<UXViewController> previewingContextViewControllerForLocation(UXPreviewingContext& context,
                                                                                        GRPoint location) = 0;
    virtual void previewingContextWillPresentViewController(UXPreviewingContext& context,
                                                            const std::shared_ptr<UXViewController>& preview)
    {
        (void)context, (void)preview;
    }
    virtual void previewingContextCommitViewController(UXPreviewingContext& context,
                                                       const std::shared_ptr<UXViewController>& preview) = 0;
    virtual void previewingContextDidDismissViewControllerCommitting(UXPreviewingContext& context,
                                                                    const std::shared_ptr<UXViewController>& preview,
                                                                    bool committing)
    {
        (void)context, (void)preview, (void)committing;
    }
};

class UXPreviewingContext : public KQObject {
    KQ_CLASS(UXPreviewingContext, KQObject)

public:
    static std::shared_ptr<UXPreviewingContext> registerForPreviewing(
        const std::shared_ptr<UXViewControllerPreviewingDelegate>& delegate, const std::shared_ptr<UXView>& sourceView);

    std::shared_ptr<UXView> sourceView() const { return sourceView_.lock(); }
    // Added to the source view; while it is switched off no preview starts.
    const std::shared_ptr<UXLongPressGestureRecognizer>& previewingGestureRecognizer() const { return recognizer_; }
    const std::shared_ptr<UXViewController>& presentedPreview() const { return presented_; }
    // Where in the source view the preview grows out of; data only.
    GRRect sourceRect() const { return sourceRect_; }
    void setSourceRect(GRRect rect) { sourceRect_ = rect; }
    // Undoes the registration: the recogniser leaves the source view and no press finds this context.
    void unregister();
    // Keeps `context` in step with press touch (a trait change): a registration
    // is made when press touch is available and none is held, and the held one
    // undone and dropped when it is not.
    static void followPressTouch(std::shared_ptr<UXPreviewingContext>& context, bool available,
                                 const std::shared_ptr<UXViewControllerPreviewingDelegate>& delegate,
                                 const std::shared_ptr<UXView>& sourceView);

    // A firm press at a point of the source view: true when a preview shows.
    bool _pressAtLocation(GRPoint location);
    // A firmer press opens the shown preview; lifting the finger dismisses it.
    bool _commit();
    bool _dismiss();
    // The live context whose source view is hit at a point of the key window (or one of its
    // ancestors), with the point in that source view's coordinates; none when no such context.
    static std::shared_ptr<UXPreviewingContext> _contextAtWindowPoint(GRPoint windowPoint, GRPoint* location);

protected:
    UXPreviewingContext() = default;

private:
    bool finish(bool committing);
    std::weak_ptr<UXViewControllerPreviewingDelegate> delegate_;
    std::weak_ptr<UXView> sourceView_;
    std::shared_ptr<UXLongPressGestureRecognizer> recognizer_;
    std::shared_ptr<UXViewController> presented_;
    GRRect sourceRect_;
};
