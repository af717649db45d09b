/*
 * Implements the view tree with its geometry, layout, drawing, animation records, hit testing and
 * touch delivery. A view stores bounds, centre and transform, and derives its frame from them;
 * setters report changes to the animation hub, which notes them in the innermost open animation.
 * Values change at once, so an animation is a record of changes plus a completion posted to the
 * main queue. Layout, window moves and trait changes walk down the tree over copies of the child
 * lists, since the code they call may change the tree. Windows add the root controller's
 * appearance calls and the routing of touches to views and their observers.
 */
#include "platform/ui/UXView.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXAppearanceApplying.h"
#include "platform/ui/UXAppearanceRecord.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXMenuController.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXViewController.h"

namespace kq::detail {
namespace {

constexpr size_t kAnimationJournalLimit = 4096;

struct RunningAnimation {
    // Shared with the journal, so changes noted while the block runs show up there too.
    std::shared_ptr<UXAnimationRecord> record;
    // (view, property) pairs still driven by this animation.
    std::vector<std::pair<const UXView*, std::string>> driving;
    UXView::Completion completion;
    // Set once any driven pair is lost and not cleared again; the completion then hears false,
    // even if other pairs ran on.
    bool interrupted = false;
};

// Main-thread state of the animation machinery; dropped between tests.
struct AnimationHub {
    // Bounded, so a long-running program (a session) keeps bounded memory.
    std::deque<std::shared_ptr<UXAnimationRecord>> journal;
    // A view's last reference may drop on any queue, and its destructor ends what drives it: this lock
    // guards the running list and what each running animation drives against that.
    std::mutex runningLock;
    // Animations whose block has returned and whose completion has not yet been called.
    std::vector<std::shared_ptr<RunningAnimation>> running;
    std::vector<std::shared_ptr<RunningAnimation>> open;  // blocks being run, innermost last
    // The key frame being filled, an index into the innermost open animation's frames.
    std::optional<size_t> keyframe;
    // A depth and not a flag, so that leaving an inner performWithoutAnimation does not switch
    // recording back on for the outer one.
    int disabledDepth = 0;
    bool switchedOff = false;
    // Completions after delay plus duration on the clock, instead of on the next turn.
    bool timedCompletions = false;
};

std::shared_ptr<AnimationHub> hub()
{
    return KQShared<AnimationHub>::get([] { return std::make_shared<AnimationHub>(); });
}

// Holds h.runningLock.
void interruptLocked(AnimationHub& h, const UXView* view, const std::string* property)
{
    // A null property matches all properties of the view. An interrupted animation stays in the
    // list, so its completion still comes at its usual time.
    for (auto& animation : h.running) {
        auto& driving = animation->driving;
        auto before = driving.size();
        std::erase_if(driving, [&](const auto& entry) {
            return entry.first == view && (!property || entry.second == *property);
        });
        if (driving.size() != before) animation->interrupted = true;
    }
}

void interrupt(AnimationHub& h, const UXView* view, const std::string* property)
{
    std::lock_guard<std::mutex> lock(h.runningLock);
    interruptLocked(h, view, property);
}

void recordChange(const UXView* view, const char* property, UXAnimatedValue from, UXAnimatedValue to)
{
    auto h = hub();
    // A change made outside an animation block returns here and so does not interrupt a running
    // animation of the same property.
    if (h->open.empty() || h->disabledDepth > 0) return;
    std::string name = property;
    std::lock_guard<std::mutex> lock(h->runningLock);
    // The newest animation of a property takes it over. Animations still in their block are not in
    // the running list, so a nested animation does not interrupt the one around it.
    interruptLocked(*h, view, &name);
    auto& animation = h->open.back();
    // The index belongs to the animation whose frame is being filled. An ordinary animation nested
    // in that frame has no key frames, so the size check keeps its changes out of them.
    if (h->keyframe && *h->keyframe < animation->record->keyframes.size()) {
        auto& frameChanges = animation->record->keyframes[*h->keyframe].changes;
        auto inFrame = std::find_if(frameChanges.begin(), frameChanges.end(),
                                    [&](const UXAnimationChange& c) { return c.view == view && c.property == name; });
        // Repeated changes merge and keep the first start value: alpha 1 to 0.5, then 0.5 to 0, is
        // kept as 1 to 0.
        if (inFrame != frameChanges.end()) inFrame->to = to;
        else frameChanges.push_back({view, name, from, to});
    }
    // The animation's own list is kept for key frames as well, running from the first frame's
    // start value to the last frame's end value.
    auto& changes = animation->record->changes;
    auto existing = std::find_if(changes.begin(), changes.end(),
                                 [&](const UXAnimationChange& c) { return c.view == view && c.property == name; });
    if (existing != changes.end()) {
        existing->to = std::move(to);
        return;
    }
    changes.push_back({view, name, std::move(from), std::move(to)});
    // Reached once per pair, as a repeated change has returned above.
    animation->driving.emplace_back(view, name);
}

void finish(const std::shared_ptr<RunningAnimation>& animation)
{
    auto h = hub();
    bool finished = false;
    {
        // The lock covers just the list and the flag. The completion runs after it is released,
        // because it may start animations or drop views, which take the same lock.
        std::lock_guard<std::mutex> lock(h->runningLock);
        std::erase(h->running, animation);
        finished = !animation->interrupted;
    }
    animation->record->finished = finished;
    if (animation->completion) animation->completion(finished);
}

}  // namespace
}  // namespace kq::detail

using kq::detail::recordChange;

const UXAnimationChange* UXAnimationRecord::Keyframe::changeOf(const UXView& view, const std::string& property) const
{
    // Views are matched by address. The result points into this record's own list, so it must not
    // outlive the record or a change to that list.
    for (const auto& change : changes)
        if (change.view == &view && change.property == property) return &change;
    return nullptr;
}

const UXAnimationChange* UXAnimationRecord::changeOf(const UXView& view, const std::string& property) const
{
    for (const auto& change : changes)
        if (change.view == &view && change.property == property) return &change;
    return nullptr;
}

std::vector<UXAnimationRecord> UXAnimationTesting::records()
{
    // The records are copied out, so later changes and clearRecords do not affect what the caller
    // holds.
    std::vector<UXAnimationRecord> out;
    for (const auto& record : kq::detail::hub()->journal) out.push_back(*record);
    return out;
}

std::vector<UXAnimationRecord> UXAnimationTesting::recordsChanging(const UXView& view, const std::string& property)
{
    std::vector<UXAnimationRecord> out;
    for (const auto& record : kq::detail::hub()->journal)
        if (record->changeOf(view, property)) out.push_back(*record);
    return out;
}

void UXAnimationTesting::setCompletionsAfterDuration(bool on) { kq::detail::hub()->timedCompletions = on; }

void UXAnimationTesting::clearRecords() { kq::detail::hub()->journal.clear(); }

// MARK: - UXView

std::shared_ptr<UXView> UXView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<UXView>(new UXView());
    view->_initWithFrame(frame);
    return view;
}

void UXView::_initWithFrame(GRRect frame)
{
    // The frame is split into a size and a centre: {10, 20, 100, 50} gives bounds {0, 0, 100, 50}
    // and centre {60, 45}.
    bounds_ = {0, 0, frame.size.width, frame.size.height};
    center_ = {frame.midX(), frame.midY()};
}

UXView::~UXView()
{
    for (auto& sub : subviews_) sub->superview_.reset();
    // Running animations hold plain view pointers. Without this a new view at the same address
    // could be taken for this one. The hub is only looked up, so a view that dies without one does
    // not create it.
    if (auto h = KQShared<kq::detail::AnimationHub>::peek()) kq::detail::interrupt(*h, this, nullptr);
}

GRRect UXView::frame() const
{
    GRFloat w = bounds_.size.width, h = bounds_.size.height;
    if (transform_.isIdentity()) return {center_.x - w / 2, center_.y - h / 2, w, h};
    // The transform acts about the centre, so the corners are taken relative to it and the frame
    // is the box around the moved corners. A 100 by 50 view centred at {60, 45} and turned a
    // quarter has the frame {35, -5, 50, 100}.
    GRPoint corners[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    GRFloat minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (GRPoint c : corners) {
        GRPoint p = transform_.apply(c);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return {center_.x + minX, center_.y + minY, maxX - minX, maxY - minY};
}

void UXView::setFrame(GRRect frame)
{
    GRRect old = this->frame();
    GRSize oldSize = bounds_.size;
    center_ = {frame.midX(), frame.midY()};
    // Under a transform the frame is a bounding box from which the size cannot be read back, so
    // only the centre moves.
    if (transform_.isIdentity()) bounds_.size = frame.size;
    if (!(old == this->frame())) recordChange(this, "frame", old, this->frame());
    // A mere move leaves the subviews' arrangement valid, so layout is requested for a new size
    // only.
    if (!(oldSize == bounds_.size)) setNeedsLayout();
}

void UXView::setBounds(GRRect bounds)
{
    GRRect old = frame();
    // The centre stays put, so a new size grows the view on both sides: widening from 100 to 120
    // moves the frame's left edge by -10. A new origin alone shifts the content, and neither
    // records a change nor asks for layout.
    bool resized = !(bounds.size == bounds_.size);
    bounds_ = bounds;
    if (!(old == frame())) recordChange(this, "frame", old, frame());
    if (resized) setNeedsLayout();
}

void UXView::setCenter(GRPoint center)
{
    GRRect old = frame();
    center_ = center;
    if (!(old == frame())) recordChange(this, "frame", old, frame());
}

void UXView::setTransform(GRAffineTransform transform)
{
    GRAffineTransform old = transform_;
    transform_ = transform;
    if (!(old == transform)) recordChange(this, "transform", old, transform);
}

void UXView::setHidden(bool hidden)
{
    const bool was = hidden_;
    hidden_ = hidden;
    // Noted on the step from hidden to shown only; setting the same value again is silent.
    if (was && !hidden) UXAppearanceRecord::_noteViewCameIntoSight(*this);
}

void UXView::setAlpha(double alpha)
{
    double old = alpha_;
    // Read before alpha_ changes, as the test looks at the view's present state; the second test
    // below then tells whether the view has just come into sight.
    const bool wasFadedOut = UXAppearanceRecord::isFadedOut(*this);
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    // Recorded even when unchanged: animating to the current value is still an animation.
    recordChange(this, "alpha", old, alpha_);
    if (wasFadedOut && !UXAppearanceRecord::isFadedOut(*this)) UXAppearanceRecord::_noteViewCameIntoSight(*this);
}

void UXView::setBackgroundColor(UXColorRef color)
{
    _noteAppearanceKeySet(UXAppearanceKey::BackgroundColor);
    UXColorRef old = backgroundColor_;
    backgroundColor_ = std::move(color);
    if (!UXColorEqual(old, backgroundColor_)) recordChange(this, "backgroundColor", old, backgroundColor_);
}

std::shared_ptr<UXWindow> UXView::window() const
{
    // The window is found at the root of the tree, so a view in a detached tree has none.
    const UXView* top = this;
    while (auto parent = top->superview()) top = parent.get();
    auto* window = kq::as<const UXWindow>(top);
    if (!window) return nullptr;
    return std::const_pointer_cast<UXWindow>(
        std::static_pointer_cast<const UXWindow>(window->shared_from_this()));
}

void UXView::insertSubview(const std::shared_ptr<UXView>& view, size_t index)
{
    KQ_ASSERT(view && view.get() != this);
    // A cycle would make the walks up and down the tree endless.
    KQ_ASSERT_MSG(!isDescendantOfView(*view), "a view cannot become a subview of its own subview");
    // The old parent's list may hold the last other reference, and it is erased below.
    auto keep = view;
    // Read before the view is unhooked, since window() climbs through the superview.
    auto fromWindow = view->window();
    if (auto old = view->superview()) {
        // A reorder within the same parent is not a removal, so the parent is not told of one.
        if (old.get() != this) old->willRemoveSubview(view);
        std::erase(old->subviews_, view);
        // The index counts the list without the view: in A, B, C, moving A to index 2 first leaves
        // B, C and then gives B, C, A.
        if (old.get() == this) index = std::min(index, subviews_.size());
    }
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = std::static_pointer_cast<UXView>(shared_from_this());
    auto toWindow = window();
    // The program's appearance values reach a view as it enters a window, before it hears of the move.
    if (toWindow && fromWindow != toWindow) UXApplyAppearanceToViewTree(*view);
    // Sent for the whole subtree, and only when the window differs, so moves inside one window are
    // silent here. The links are already updated, so code called from it sees the new parent.
    if (fromWindow != toWindow) view->moveToWindow(fromWindow, toWindow);
    view->didMoveToSuperview();
    if (toWindow && fromWindow != toWindow) UXAppearanceRecord::_noteViewCameIntoSight(*view);
}

void UXView::moveToWindow(const std::shared_ptr<UXWindow>& from, const std::shared_ptr<UXWindow>& to)
{
    (void)from;
    // Each view hears "will" before its subviews and "did" after them, so in didMoveToWindow its
    // subtree has already been told.
    willMoveToWindow(to);
    auto subviews = subviews_;
    for (auto& sub : subviews) sub->moveToWindow(from, to);
    didMoveToWindow();
}

void UXView::addSubview(const std::shared_ptr<UXView>& view) { insertSubview(view, subviews_.size()); }

void UXView::insertSubviewAtIndex(const std::shared_ptr<UXView>& view, size_t index) { insertSubview(view, index); }

void UXView::insertSubviewBelowSubview(const std::shared_ptr<UXView>& view, const std::shared_ptr<UXView>& sibling)
{
    if (view == sibling) return;
    // Taken out first so that the sibling's position is counted without the view. superview_ still
    // names this view, so insertSubview treats the move as a reorder.
    if (view->superview().get() == this) std::erase(subviews_, view);
    auto at = std::find(subviews_.begin(), subviews_.end(), sibling);
    insertSubview(view, static_cast<size_t>(at - subviews_.begin()));
}

void UXView::insertSubviewAboveSubview(const std::shared_ptr<UXView>& view, const std::shared_ptr<UXView>& sibling)
{
    if (view == sibling) return;
    if (view->superview().get() == this) std::erase(subviews_, view);
    auto at = std::find(subviews_.begin(), subviews_.end(), sibling);
    // A sibling that is not found puts the view on top.
    size_t index = at == subviews_.end() ? subviews_.size() : static_cast<size_t>(at - subviews_.begin()) + 1;
    insertSubview(view, index);
}

void UXView::bringSubviewToFront(const std::shared_ptr<UXView>& view)
{
    auto at = std::find(subviews_.begin(), subviews_.end(), view);
    if (at == subviews_.end()) return;
    subviews_.erase(at);
    // The last subview is drawn last and hit-tested first. The view keeps its parent and window,
    // so no move is announced.
    subviews_.push_back(view);
}

void UXView::removeFromSuperview()
{
    auto parent = superview();
    if (!parent) return;
    // The parent's list may own the last reference, and the view is still used after being erased
    // from it.
    auto keep = std::static_pointer_cast<UXView>(shared_from_this());
    auto fromWindow = window();
    // The parent is told while the view is still in its list and linked to it.
    parent->willRemoveSubview(keep);
    std::erase(parent->subviews_, keep);
    superview_.reset();
    if (fromWindow) moveToWindow(fromWindow, nullptr);
    didMoveToSuperview();
}

bool UXView::isDescendantOfView(const UXView& view) const
{
    // The walk starts at the view itself, so a view counts as its own descendant; insertSubview
    // relies on that order of checks to keep cycles out.
    for (const UXView* v = this; v;) {
        if (v == &view) return true;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return false;
}

std::shared_ptr<UXView> UXView::viewWithTag(int64_t tag)
{
    // The view itself comes first, then each subtree from back to front; the first match wins.
    if (tag_ == tag) return std::static_pointer_cast<UXView>(shared_from_this());
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

GRPoint UXView::convertPointToView(GRPoint point, const UXView* view) const
{
    // Up to the root, then down into `view`.
    GRPoint p = point;
    for (const UXView* v = this; v; v = v->superview_.lock().get()) {
        // The root's own frame is not added, so p ends in the root's coordinates, which is also
        // the result for a null view.
        if (!v->superview_.lock()) break;
        GRRect f = v->frame();
        // Takes off the view's scroll origin and adds its place in the parent: with frame origin
        // {10, 20} and bounds origin {0, 5}, the point {1, 10} becomes {11, 25}.
        p = {p.x - v->bounds_.origin.x + f.origin.x, p.y - v->bounds_.origin.y + f.origin.y};
    }
    if (!view) return p;
    GRPoint offset{0, 0};
    for (const UXView* v = view; v; v = v->superview_.lock().get()) {
        if (!v->superview_.lock()) break;
        GRRect f = v->frame();
        offset = {offset.x - v->bounds_.origin.x + f.origin.x, offset.y - v->bounds_.origin.y + f.origin.y};
    }
    // offset is where the target's {0, 0} lies in its root. Two views in separate trees are
    // treated as if their roots coincided.
    return {p.x - offset.x, p.y - offset.y};
}

GRRect UXView::convertRectToView(GRRect rect, const UXView* view) const
{
    return {convertPointToView(rect.origin, view), rect.size};
}

void UXView::setNeedsUpdateConstraints()
{
    needsUpdateConstraints_ = true;
    // Constraints are turned into frames during layout, so new constraints need a layout pass as
    // well.
    needsLayout_ = true;
}

void UXView::updateConstraintsIfNeeded()
{
    auto subviews = subviews_;
    // Subviews go first, so a view updates its constraints after those below it are up to date.
    for (auto& sub : subviews) sub->updateConstraintsIfNeeded();
    if (!needsUpdateConstraints_) return;
    // Cleared before the call, so a request made inside updateConstraints is kept for the next
    // pass.
    needsUpdateConstraints_ = false;
    updateConstraints();
}

void UXView::layoutIfNeeded()
{
    _safeAreaMayHaveChanged();
    if (needsUpdateConstraints_) updateConstraintsIfNeeded();
    if (needsLayout_) {
        // Cleared first for the same reason: setNeedsLayout during this pass leads to another one
        // later.
        needsLayout_ = false;
        auto controller = viewDelegate_.lock();
        if (controller) controller->viewWillLayoutSubviews();
        // Constraints give the subviews their frames before layoutSubviews, so an override sees
        // those frames and can adjust them.
        kq::detail::resolveConstraintsOfSubviews(*this);
        layoutSubviews();
        if (controller) controller->viewDidLayoutSubviews();
    }
    // Subviews are visited even when this view needed no layout, as one deeper down may. They come
    // after it because a size set above marks them for layout.
    auto subviews = subviews_;
    for (auto& sub : subviews) sub->layoutIfNeeded();
}

void UXView::_invalidateContentSize()
{
    setNeedsLayout();
    // A view placed by its frame concerns only itself; one placed by constraints may get a new
    // size, which its parent works out.
    if (translatesAutoresizingMask_) return;
    if (auto parent = superview()) parent->setNeedsLayout();
}

void UXView::sizeToFit()
{
    GRSize fitted = sizeThatFits({INFINITY, INFINITY});
    GRRect f = frame();
    // The origin is kept, so the view grows or shrinks from its top left corner.
    setFrame({f.origin, fitted});
}

void UXView::setNeedsDisplay() { needsDisplay_ = true; }

void UXView::displayIfNeeded()
{
    if (!needsDisplay_) return;
    needsDisplay_ = false;
    UXGraphicsBeginImageContextWithOptions(bounds_.size, opaque_, 0);
    // Without a context the old contents are dropped rather than kept stale. The begin call is
    // matched by an end call in both cases.
    if (UXGraphicsGetCurrentContext()) {
        drawRect(bounds_);
        contents_ = UXGraphicsGetImageFromCurrentImageContext();
    } else {
        contents_ = nullptr;
    }
    UXGraphicsEndImageContext();
}

void UXView::drawHierarchyInCurrentContext()
{
    UXGraphicsContext* context = UXGraphicsGetCurrentContext();
    if (!context) return;
    if (backgroundColor_) {
        context->saveGState();
        context->setFillColor(backgroundColor_);
        context->fillPath(UXBezierPath::bezierPathWithRect(bounds_));
        context->restoreGState();
    }
    // Keeps state set by drawRect, such as a clip or a transform, from leaking into the subviews.
    context->saveGState();
    drawRect(bounds_);
    context->restoreGState();
    for (auto& sub : subviews_) {
        if (sub->isHidden() || sub->alpha() == 0) continue;
        GRRect f = sub->frame();
        context->saveGState();
        // Moves from this view's coordinates to the subview's: a subview at {10, 20} in a view
        // scrolled to {0, 30} is drawn shifted by {10, -10}.
        context->translateBy(f.origin.x - bounds_.origin.x - sub->bounds_.origin.x,
                             f.origin.y - bounds_.origin.y - sub->bounds_.origin.y);
        sub->drawHierarchyInCurrentContext();
        context->restoreGState();
    }
}

std::shared_ptr<UXView> UXView::snapshotViewAfterScreenUpdates(bool afterUpdates)
{
    if (afterUpdates) layoutIfNeeded();
    UXGraphicsBeginImageContextWithOptions(bounds_.size, false, 0);
    UXImageRef image;
    if (UXGraphicsGetCurrentContext()) {
        drawHierarchyInCurrentContext();
        image = UXGraphicsGetImageFromCurrentImageContext();
    }
    UXGraphicsEndImageContext();
    if (!image) return nullptr;
    auto snapshot = std::shared_ptr<UXSnapshotView>(new UXSnapshotView());
    // Takes the view's own frame, so the snapshot covers it exactly when added to the same parent.
    snapshot->_initWithFrame(frame());
    snapshot->setImage(image);
    snapshot->source_ = std::static_pointer_cast<UXView>(shared_from_this());
    return snapshot;
}

namespace {

struct Spring {
    double damping = 0;
    double velocity = 0;
};

void startAnimation(double duration, double delay, std::optional<Spring> spring, UXViewAnimationOptions options,
                    UXView::Animations animations, UXView::Completion completion, bool keyframes = false)
{
    auto h = kq::detail::hub();
    // A zero-duration animation inside another one runs with the enclosing timing.
    if (duration == 0 && !h->open.empty()) {
        // The values come from the innermost open animation: inside one of 0.3 seconds, a zero
        // duration is recorded as 0.3.
        duration = h->open.back()->record->duration;
        delay = h->open.back()->record->delay;
    }
    auto animation = std::make_shared<kq::detail::RunningAnimation>();
    animation->record = std::make_shared<UXAnimationRecord>();
    animation->record->duration = duration;
    animation->record->delay = delay;
    animation->record->options = options;
    if (spring) {
        animation->record->springDamping = spring->damping;
        animation->record->springVelocity = spring->velocity;
    }
    animation->record->isKeyframeAnimation = keyframes;
    animation->completion = std::move(completion);
    // Entered before the block runs, so the journal is in order of starting, with an outer
    // animation ahead of those nested in it.
    h->journal.push_back(animation->record);
    if (h->journal.size() > kq::detail::kAnimationJournalLimit) h->journal.pop_front();
    h->open.push_back(animation);
    // Closes the animation on leaving the function, also when the block throws, so later changes
    // are not credited to it.
    struct Close {
        std::shared_ptr<kq::detail::AnimationHub> h;
        ~Close() { h->open.pop_back(); }
    } close{h};
    // Runs right here, so the views hold their final values by the time the caller gets control
    // back.
    if (animations) animations();
    {
        std::lock_guard<std::mutex> lock(h->runningLock);
        h->running.push_back(animation);
    }
    // The completion is queued on the main queue in both cases, so it does not run inside this
    // call, not even for a zero duration.
    if (h->timedCompletions && duration + delay > 0)
        KQQueue::main()->after(duration + delay, [animation] { kq::detail::finish(animation); });
    else
        KQQueue::main()->async([animation] { kq::detail::finish(animation); });
}

}  // namespace

void UXView::animateWithDurationDelayOptions(double duration, double delay, UXViewAnimationOptions options,
                                             Animations animations, Completion completion)
{
    startAnimation(duration, delay, std::nullopt, options, std::move(animations), std::move(completion));
}

void UXView::animateWithDurationDelayUsingSpringWithDampingInitialSpringVelocityOptions(
    double duration, double delay, double dampingRatio, double velocity, UXViewAnimationOptions options,
    Animations animations, Completion completion)
{
    startAnimation(duration, delay, Spring{dampingRatio, velocity}, options, std::move(animations),
                   std::move(completion));
}

void UXView::animateKeyframesWithDurationDelayOptions(double duration, double delay, UXViewAnimationOptions options,
                                                      Animations animations, Completion completion)
{
    startAnimation(duration, delay, std::nullopt, options, std::move(animations), std::move(completion), true);
}

void UXView::addKeyframeWithRelativeStartTimeRelativeDuration(double relativeStartTime, double relativeDuration,
                                                              const Animations& animations)
{
    auto h = kq::detail::hub();
    // Outside a key-frame animation the changes apply like any other.
    if (h->open.empty() || !h->open.back()->record->isKeyframeAnimation) {
        if (animations) animations();
        return;
    }
    auto& frames = h->open.back()->record->keyframes;
    frames.push_back({relativeStartTime, relativeDuration, {}});
    auto previous = h->keyframe;
    // An index and not a pointer, as adding frames may move the list's storage.
    h->keyframe = frames.size() - 1;
    // Puts the enclosing frame back, so that changes after a nested frame go to the outer one
    // again.
    struct Restore {
        std::shared_ptr<kq::detail::AnimationHub> h;
        std::optional<size_t> previous;
        ~Restore() { h->keyframe = previous; }
    } restore{h, previous};
    if (animations) animations();
}

void UXView::animateWithDuration(double duration, Animations animations, Completion completion)
{
    animateWithDurationDelayOptions(duration, 0, UXViewAnimationOptions::None, std::move(animations),
                                    std::move(completion));
}

void UXView::performWithoutAnimation(const std::function<void()>& changes)
{
    auto h = kq::detail::hub();
    ++h->disabledDepth;
    struct Restore {
        std::shared_ptr<kq::detail::AnimationHub> h;
        ~Restore() { --h->disabledDepth; }
    } restore{h};
    changes();
}

bool UXView::areAnimationsEnabled()
{
    auto h = kq::detail::hub();
    return h->disabledDepth == 0 && !h->switchedOff;
}

void UXView::setAnimationsEnabled(bool enabled) { kq::detail::hub()->switchedOff = !enabled; }

// The views already hold their final values, so nothing moves; the affected completions still run
// when due and hear false.
void UXView::removeAllAnimations() { kq::detail::interrupt(*kq::detail::hub(), this, nullptr); }

bool UXView::hasRunningAnimations() const
{
    auto h = kq::detail::hub();
    std::lock_guard<std::mutex> lock(h->runningLock);
    for (const auto& animation : h->running)
        for (const auto& entry : animation->driving)
            if (entry.first == this) return true;
    return false;
}

std::shared_ptr<UXView> UXView::hitTestWithEvent(GRPoint point, const UXEvent* event)
{
    // The bounds limit hits for the whole subtree: a subview sticking out of its parent cannot be
    // hit out there.
    if (hidden_ || UXAppearanceRecord::isFadedOut(*this) || !userInteractionEnabled_ || !pointInsideWithEvent(point, event)) return nullptr;
    // From front to back, so that of overlapping subviews the one drawn on top gets the touch.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto sub = *it;
        GRRect f = sub->frame();
        // Undoes the shift used for drawing: the point {15, 25} is {5, 5} in an unscrolled subview
        // at {10, 20}.
        GRPoint inside{point.x - f.origin.x + sub->bounds_.origin.x, point.y - f.origin.y + sub->bounds_.origin.y};
        if (auto hit = sub->hitTestWithEvent(inside, event)) return hit;
    }
    return std::static_pointer_cast<UXView>(shared_from_this());
}

bool UXView::pointInsideWithEvent(GRPoint point, const UXEvent*) const
{
    // The left and top edges are inside, the right and bottom ones are not, so two views side by
    // side do not both claim the shared edge.
    return point.x >= bounds_.origin.x && point.y >= bounds_.origin.y &&
           point.x < bounds_.origin.x + bounds_.size.width && point.y < bounds_.origin.y + bounds_.size.height;
}

void UXView::addTouchObserver(const std::shared_ptr<UXTouchObserver>& observer)
{
    if (observer && std::find(touchObservers_.begin(), touchObservers_.end(), observer) == touchObservers_.end())
        touchObservers_.push_back(observer);
}

void UXView::removeTouchObserver(const UXTouchObserver* observer)
{
    std::erase_if(touchObservers_, [observer](const auto& o) { return o.get() == observer; });
}

std::shared_ptr<UXResponder> UXView::nextResponder() const
{
    // A controller attached to the view comes between it and its superview in the responder chain.
    if (auto controller = viewDelegate_.lock()) return controller;
    return superview();
}

// MARK: - UXImageView

std::shared_ptr<UXImageView> UXImageView::initWithImage(UXImageRef image)
{
    auto view = std::shared_ptr<UXImageView>(new UXImageView());
    GRSize size = image ? image->size() : GRSize{};
    view->_initWithFrame({{0, 0}, size});
    view->setImage(std::move(image));
    return view;
}

void UXImageView::setImage(UXImageRef image)
{
    image_ = std::move(image);
    // Only redraws: the frame stays as it is, and sizeToFit adapts it to the new image.
    setNeedsDisplay();
}

GRSize UXImageView::sizeThatFits(GRSize) const { return image_ ? image_->size() : GRSize{}; }

void UXImageView::drawRect(GRRect)
{
    if (!image_) return;
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext())
        kq::detail::drawImage(*context, image_, kq::detail::contentModeRect(image_->size(), bounds(), contentMode()),
                              kq::detail::effectiveTintColor(*this));
}

// MARK: - Traits

namespace {

// The controller whose own view `view` is, if any.
std::shared_ptr<UXViewController> owningController(const UXView& view)
{
    auto controller = view._viewDelegate();
    // The controller attached to a view need not have it as its main view, so this is checked,
    // without making the controller load one.
    return controller && controller->viewIfLoaded().get() == &view ? controller : nullptr;
}

void tellTraitChangeInSubtree(UXView& view, const UXTraitCollection& previous)
{
    if (auto controller = owningController(view)) {
        controller->_traitCollectionMayHaveChanged();
        // The walk stops here, leaving this subtree to its controller, which has traits of its
        // own.
        return;
    }
    view._tellTraitChangeDownTree(previous);
}

}  // namespace

UXTraitCollection UXView::traitCollection() const
{
    auto self = std::static_pointer_cast<const UXView>(shared_from_this());
    // The nearest controller or window on the way up decides. A view under neither gets traits
    // from the main screen's size.
    for (std::shared_ptr<const UXView> view = self; view; view = view->_appearanceContainer()) {
        if (auto controller = owningController(*view)) return controller->traitCollection();
        if (auto window = std::dynamic_pointer_cast<const UXWindow>(view)) return window->traitCollection();
    }
    auto traits = UXTraitCollection::forWindowSize(UXScreen::mainScreen()->bounds().size);
    traits.preferredContentSizeCategory = UXApplication::sharedApplication()->preferredContentSizeCategory();
    return traits;
}

void UXView::_tellTraitChangeDownTree(const UXTraitCollection& previous)
{
    // The view may be removed, and lose its last owner, while it is being told.
    auto keep = std::static_pointer_cast<UXView>(shared_from_this());
    traitCollectionDidChange(previous);
    // Copies: a view told may add or remove views, a table make or drop rows.
    std::vector<std::shared_ptr<UXView>> shown = subviews_;
    _forEachDetachedSubviewForAppearance(
        [&](UXView& held) { shown.push_back(std::static_pointer_cast<UXView>(held.shared_from_this())); });
    for (const auto& view : shown) tellTraitChangeInSubtree(*view, previous);
}

// MARK: - UXWindow

std::shared_ptr<UXWindow> UXWindow::initWithFrame(GRRect frame)
{
    auto window = std::shared_ptr<UXWindow>(new UXWindow());
    window->_initWithFrame(frame);
    return window;
}

UXTraitCollection UXWindow::traitCollection() const
{
    auto traits = UXTraitCollection::forWindowSize(bounds().size);
    traits.preferredContentSizeCategory = UXApplication::sharedApplication()->preferredContentSizeCategory();
    return traits;
}

void UXWindow::_traitCollectionMayHaveChanged()
{
    auto keep = std::static_pointer_cast<UXWindow>(shared_from_this());
    const UXTraitCollection now = traitCollection();
    const auto previous = lastTraits_;
    // Stored before anyone is told, so a nested call compares with the new traits and does not
    // announce the same change again.
    lastTraits_ = now;
    // The first call has nothing to compare with and just stores the traits.
    if (previous && *previous != now) _tellTraitChangeDownTree(*previous);
    if (auto root = rootViewController_) root->_traitCollectionMayHaveChanged();
}

std::shared_ptr<UXScreen> UXWindow::screen() const { return screen_ ? screen_ : UXScreen::mainScreen(); }

std::shared_ptr<UXWindow> UXWindow::init() { return initWithFrame(UXScreen::mainScreen()->bounds()); }

void UXWindow::makeKeyAndVisible()
{
    setHidden(false);
    UXApplication::sharedApplication()->_setKeyWindow(std::static_pointer_cast<UXWindow>(shared_from_this()));
    // From here on, replacing the root controller brings appearance calls; one set earlier gets
    // them below.
    shown_ = true;
    // The traits a later change is measured from: the application tells its windows once shown.
    if (!lastTraits_) lastTraits_ = traitCollection();
    if (rootViewController_) {
        rootViewController_->beginAppearanceTransition(true, false);
        rootViewController_->endAppearanceTransition();
    }
}

void UXWindow::setRootViewController(const std::shared_ptr<UXViewController>& controller)
{
    if (rootViewController_ == controller) return;
    if (rootViewController_) {
        // Appearance calls enclose the removal and come only for a shown window, so a controller
        // is not told to disappear without having appeared.
        if (shown_) rootViewController_->beginAppearanceTransition(false, false);
        // The old view is removed only if it exists and is still in this window; it may have been
        // moved elsewhere meanwhile.
        if (auto old = rootViewController_->viewIfLoaded(); old && old->superview().get() == this)
            old->removeFromSuperview();
        if (shown_) rootViewController_->endAppearanceTransition();
    }
    rootViewController_ = controller;
    if (!controller) return;
    auto& root = controller->view();
    // Sized before it is added, so the view has its final frame when it hears of the window.
    root->setFrame(bounds());
    if (shown_) controller->beginAppearanceTransition(true, false);
    addSubview(root);
    if (shown_) controller->endAppearanceTransition();
}

void UXWindow::layoutSubviews()
{
    // Keeps the root view filling the window whenever a new window size causes a layout.
    if (rootViewController_)
        if (auto root = rootViewController_->viewIfLoaded()) root->setFrame(bounds());
}

void UXWindow::sendEvent(const UXEvent& event)
{
    using Deliver = void (UXResponder::*)(const UXTouchSet&, const UXEvent*);
    using Observe = void (UXTouchObserver::*)(const UXTouchSet&, const UXEvent*);
    // Views first hit by the touches, in the order of the touches.
    std::vector<std::shared_ptr<UXView>> targets;
    for (const auto& touch : event.allTouches())
        if (touch->phase() == UXTouchPhase::Began) kq::detail::menuSawTouchDown();
    for (const auto& touch : event.allTouches()) {
        auto view = touch->view();
        // A view with several touches is listed once and gets them together in one call.
        if (view && std::find(targets.begin(), targets.end(), view) == targets.end()) targets.push_back(view);
    }
    for (const auto& view : targets) {
        UXTouchSet touches = event.touchesForView(view.get());
        // The first touch's phase stands for all the touches of this view.
        UXTouchPhase phase = touches.front()->phase();
        Deliver deliver = &UXResponder::touchesBeganWithEvent;
        Observe observe = &UXTouchObserver::touchesBeganWithEvent;
        switch (phase) {
        case UXTouchPhase::Began: break;
        case UXTouchPhase::Moved:
        case UXTouchPhase::Stationary:
            deliver = &UXResponder::touchesMovedWithEvent;
            observe = &UXTouchObserver::touchesMovedWithEvent;
            break;
        case UXTouchPhase::Ended:
            deliver = &UXResponder::touchesEndedWithEvent;
            observe = &UXTouchObserver::touchesEndedWithEvent;
            break;
        case UXTouchPhase::Cancelled:
            deliver = &UXResponder::touchesCancelledWithEvent;
            observe = &UXTouchObserver::touchesCancelledWithEvent;
            break;
        }
        std::vector<std::shared_ptr<UXTouchObserver>> observers;
        for (auto v = view; v; v = v->superview()) {
            auto own = v->touchObservers();
            // Inserted at the front, so observers of outer views hear the touches before those of
            // inner ones, each view's own order being kept. The list holds strong references, as
            // an observer may remove itself while being called.
            observers.insert(observers.begin(), own.begin(), own.end());
            if (!v->deliversTouchesForGesturesToSuperview()) break;
        }
        for (auto& observer : observers) {
            if (auto* recognizer = dynamic_cast<UXGestureRecognizer*>(observer.get());
                recognizer && !recognizer->_receivesTouches(touches, phase))
                continue;
            ((*observer).*observe)(touches, &event);
        }
        // A recogniser that took the touches over ends them for the view: it hears them cancelled, once.
        if (phase != UXTouchPhase::Began && !touches.front()->_isTakenFromView()) {
            const bool taken = std::any_of(observers.begin(), observers.end(), [&](const auto& observer) {
                auto* recognizer = dynamic_cast<UXGestureRecognizer*>(observer.get());
                return recognizer && recognizer->cancelsTouchesInView() && recognizer->_hasTakenTouch(*touches.front());
            });
            // The cancellation replaces this event's moved or ended call, so the view does not see
            // the touch finish normally.
            if (taken) {
                for (const auto& touch : touches) touch->_takeFromView();
                view->touchesCancelledWithEvent(touches, &event);
                continue;
            }
        }
        // Touches taken over earlier no longer reach the view, though the observers above still
        // hear them.
        if (touches.front()->_isTakenFromView()) continue;
        ((*view).*deliver)(touches, &event);
    }
}

bool UXWindow::isKeyWindow() const { return UXApplication::sharedApplication()->keyWindow().get() == this; }

UXColorRef UXView::_effectiveTintColor() const { return kq::detail::effectiveTintColor(*this); }

UXColorRef UXView::accessibilityHigherContrastTintColorForColor(const UXColorRef& color) const
{
    if (!color || !UXAccessibility::isDarkerSystemColorsEnabled()) return color;
    // Each colour component is scaled and alpha is kept: a red of 0.9 becomes 0.6, while black
    // stays black.
    constexpr double kDarker = 2.0 / 3.0;
    return UXColor::colorWithRedGreenBlueAlpha(color->red() * kDarker, color->green() * kDarker, color->blue() * kDarker,
                                               color->alpha());
}
