/*
 * Hosts a notification content extension's view controller: it hands the controller notifications
 * and responses, sizes its view and keeps a play or pause button over it. Loading from a bundle
 * ends in the same check as taking a ready controller, and the later reference casts rely on that
 * check. A delivery gives the main run loop a turn and then fits the height; a changed height goes
 * through a transition and another layout, and each layout places the button again. The playing
 * state lives in the extension's context, which both the button's glyph and its action read.
 */
#include "platform/ui/UXNotificationExtensionHost.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLayoutFitting.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

std::unique_ptr<UXNotificationExtensionHost> UXNotificationExtensionHost::loadBundle(const std::string& path, double width,
                                                                                     std::string* error)
{
    KQErrorRef loadError;
    // Both steps report into the same error, so the caller gets the reason whether the bundle or
    // its principal object failed.
    auto bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindNotificationExtension, &loadError);
    // An extension runs as a program of its own: its bundle is the main one (its texts, its preference domain).
    if (bundle) KQBundle::setMainBundle(bundle);
    auto principal = bundle ? bundle->makePrincipalObject(&loadError) : nullptr;
    if (!principal) {
        if (error) *error = loadError ? loadError->description() : "no principal";
        return nullptr;
    }
    // A principal that is not a view controller becomes null in this cast and is refused by the
    // callee with its own message.
    return withController(std::dynamic_pointer_cast<UXViewController>(principal), width, error);
}

std::unique_ptr<UXNotificationExtensionHost> UXNotificationExtensionHost::withController(
    std::shared_ptr<UXViewController> controller, double width, std::string* error)
{
    // After this check the other methods cast to the extension type by reference, which would
    // throw for another type.
    if (!controller || !dynamic_cast<UXNotificationContentExtension*>(controller.get())) {
        if (error) *error = "the principal is no notification content extension";
        return nullptr;
    }
    auto host = std::unique_ptr<UXNotificationExtensionHost>(new UXNotificationExtensionHost());
    host->controller_ = std::move(controller);
    host->width_ = width;
    host->controller_->view()->setFrame({0, 0, width, 0});
    return host;
}

void UXNotificationExtensionHost::deliver(const UXNotification& notification)
{
    dynamic_cast<UXNotificationContentExtension&>(*controller_).didReceiveNotification(notification);
    // Work the extension queued while receiving gets a turn before its height is measured.
    KQRunLoop::main().runFor(0);
    fitHeight();
}

namespace {

// The lowest edge any shown view below `view` reaches, in `root`'s coordinates: content that
// hangs out of a view too short for it still counts.
double contentExtent(const UXView& view, const UXView& root)
{
    // Starting at 0 keeps content lying wholly above the root's top from giving a negative extent.
    double extent = 0;
    for (const auto& sub : view.subviews()) {
        // Skips the whole subtree, since nothing below a hidden or fully transparent view shows.
        if (sub->isHidden() || sub->alpha() <= 0) continue;
        const GRRect frame = sub->convertRectToView(sub->bounds(), &root);
        // A view at y 30 with height 0 holding a label at y 10, 20 high, gives 60 from the label,
        // not 30.
        extent = std::max({extent, frame.minY(), frame.maxY(), contentExtent(*sub, root)});
    }
    return extent;
}

}  // namespace

void UXNotificationExtensionHost::fitHeight()
{
    // Layout comes first because the extension may set its preferred size during it.
    layout();
    const double asked = controller_->preferredContentSize().height;
    // A positive preferred height wins over measuring; an unchanged one starts no transition.
    if (asked > 0) {
        if (asked != height_) transitionToHeight(asked);
        return;
    }
    // Measured at no height: what hangs from the bottom then lies above the top, so the content's own
    // fitting height counts too.
    if (height_ == 0) {
        auto& view = *controller_->view();
        // An extent of 80.2 and a fitting height of 96.4 give 97; without a fitting height the
        // result is 81.
        transitionToHeight(std::ceil(std::max(contentExtent(view, view), UXCompressedFittingHeight(view).value_or(0))));
    }
}

void UXNotificationExtensionHost::transitionToHeight(double height)
{
    auto view = controller_->view();
    auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(view, 0.25);
    // The controller hears of the new size before the frame changes, so it can join the transition
    // through the coordinator.
    controller_->viewWillTransitionToSizeWithTransitionCoordinator({width_, height}, coordinator);
    coordinator->performTransition([&] { view->setFrame({0, 0, width_, height}); });
    height_ = height;
    KQRunLoop::main().runFor(0);
    layout();
}

void UXNotificationExtensionHost::layout()
{
    auto view = controller_->view();
    // Without this mark, layoutIfNeeded could find nothing to do.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    // Placed after layout, as the extension may work out the button's frame there.
    placeMediaButton();
}

namespace {

// The host's play glyph (a triangle) or pause glyph (two bars), in `tint`, `side` points square.
UXImageRef mediaGlyph(bool pause, double side, const UXColorRef& tint)
{
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::FillShape;
    op.color = tint;
    op.colorWasChosen = true;
    if (pause) {
        // At side 40 the bars start at x 8 and 23.2, each 8.8 wide, leaving a gap of 6.4 and equal
        // margins of 8.
        op.shape.addRect({side * 0.2, side * 0.12, side * 0.22, side * 0.76});
        op.shape.addRect({side * 0.58, side * 0.12, side * 0.22, side * 0.76});
    } else {
        op.shape.moveToPoint({side * 0.22, side * 0.1});
        op.shape.addLineToPoint({side * 0.88, side * 0.5});
        op.shape.addLineToPoint({side * 0.22, side * 0.9});
        op.shape.closePath();
    }
    return UXImage::imageWithOperations({side, side}, UXScreen::mainScreen()->scale(), false, {op});
}

}  // namespace

void UXNotificationExtensionHost::placeMediaButton()
{
    auto* extension = dynamic_cast<UXNotificationContentExtension*>(controller_.get());
    const GRRect frame = extension ? extension->mediaPlayPauseButtonFrame() : GRRect{};
    const bool wanted = extension && extension->mediaPlayPauseButtonType() != UXNotificationContentExtensionMediaPlayPauseButtonType::None &&
                        frame.width() > 0 && frame.height() > 0;
    if (!wanted) {
        // The button leaves the view but is kept, so a later call can show it again with its
        // action.
        if (mediaButton_) mediaButton_->removeFromSuperview();
        return;
    }
    const bool pause = context()->isMediaPlaying();
    if (!mediaButton_) {
        mediaButton_ = UXButton::initWithFrame({});
        // A tap does what the host's press does, on the extension the button stands over.
        std::weak_ptr<UXViewController> weak = controller_;
        // The action holds the controller weakly: the controller's view holds the button, so a
        // strong capture would form a cycle.
        mediaButton_->addActionForControlEvents(
            [weak](UXControl&) {
                auto* shown = dynamic_cast<UXNotificationContentExtension*>(weak.lock().get());
                if (!shown) return;
                if (shown->extensionContext()->isMediaPlaying()) shown->mediaPause();
                else shown->mediaPlay();
            },
            UXControlEvents::TouchUpInside);
        // Set to the opposite of the current state so that the test below draws the first glyph.
        mediaButtonShowsPause_ = !pause;
    }
    if (pause != mediaButtonShowsPause_) {
        const UXColorRef tint = extension->mediaPlayPauseButtonTintColor() ? extension->mediaPlayPauseButtonTintColor()
                                                                            : UXColor::systemBlueColor();
        // The glyph is square, so the shorter side counts: a 60 by 40 frame gives a 40 point
        // glyph.
        mediaButton_->setImageForState(mediaGlyph(pause, std::min(frame.width(), frame.height()), tint), UXControlState::Normal);
        mediaButtonShowsPause_ = pause;
    }
    mediaButton_->setFrame(frame);
    auto& view = controller_->view();
    // An added subview lands on top; one already there is raised again over views the extension
    // added since.
    if (mediaButton_->superview() != view) view->addSubview(mediaButton_);
    else view->bringSubviewToFront(mediaButton_);
}

void UXNotificationExtensionContext::mediaPlayingStarted()
{
    mediaPlaying_ = true;
    events_.push_back("mediaPlayingStarted");
}

void UXNotificationExtensionContext::mediaPlayingPaused()
{
    mediaPlaying_ = false;
    events_.push_back("mediaPlayingPaused");
}

void UXNotificationExtensionContext::openURLCompletionHandler(const KQURL& url, std::function<void(bool)> completion)
{
    events_.push_back("open " + url.absoluteString());
    // Without an opener the answer is false.
    bool opened = opener_ && opener_(url);
    // The completion runs from the main queue, never inside this call, so the caller finishes its
    // own work first.
    KQQueue::main()->async([completion = std::move(completion), opened] {
        if (completion) completion(opened);
    });
}

const std::shared_ptr<UXNotificationExtensionContext>& UXNotificationExtensionHost::context() const
{
    return dynamic_cast<UXNotificationContentExtension&>(*controller_).extensionContext();
}

void UXNotificationExtensionHost::pressMediaButton()
{
    auto& extension = dynamic_cast<UXNotificationContentExtension&>(*controller_);
    if (extension.mediaPlayPauseButtonType() == UXNotificationContentExtensionMediaPlayPauseButtonType::None) return;
    // The context decides, not the glyph on the button, so a press works even when no button is
    // placed.
    if (context()->isMediaPlaying())
        extension.mediaPause();
    else
        extension.mediaPlay();
    // A state change the extension makes in queued work can then already show in the button's
    // glyph.
    KQRunLoop::main().runFor(0);
    placeMediaButton();
}

void UXNotificationExtensionHost::respond(const UXNotificationResponse& response)
{
    *lastOption_ = std::nullopt;
    // The handler shares ownership of the slot, so an answer that comes after the host is gone
    // still has somewhere to go.
    auto option = lastOption_;
    dynamic_cast<UXNotificationContentExtension&>(*controller_)
        .didReceiveNotificationResponseCompletionHandler(response, [option](uint64_t answer) { *option = answer; });
    // An answer given from queued work can arrive in this turn; until one comes, the option stays
    // empty.
    KQRunLoop::main().runFor(0);
}
