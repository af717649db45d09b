/*
 * Writes haptic calls as text lines into one process-wide journal and keeps the list of scheduled
 * display links beside it. The generators share that journal: a plain style generator writes at
 * once, while custom, drag and notification generators write only while active. A link enters the
 * list when added to the run loop and leaves it on invalidate. Frames come from fireFrames, which
 * moves the main run loop on and then fires the listed links; the "frames" session step ends up in
 * the same function.
 */
#include "platform/ui/UXFeedbackGenerator.h"

#include <mutex>
#include <vector>

#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/ui/UXFeedbackTesting.h"
#include "platform/ui/UXView.h"

namespace {

// The links are held strongly, so a scheduled link lives on after its creator lets go of it, until
// invalidate or a test reset removes it.
struct FeedbackState {
    std::vector<std::string> impacts;
    std::vector<std::shared_ptr<UXDisplayLink>> links;
};

// Made on first use and never deleted, so the reference stays valid for the life of the process.
// The test reset assigns a fresh state into the same object instead of replacing it, which keeps
// the static pointer good.
FeedbackState& feedback()
{
    static FeedbackState* s = [] {
        auto* made = new FeedbackState();
        kq::detail::addTestResetHook([made] { *made = FeedbackState(); });
        return made;
    }();
    return *s;
}

const char* styleName(UXImpactFeedbackStyle style)
{
    switch (style) {
    case UXImpactFeedbackStyle::Light: return "light";
    case UXImpactFeedbackStyle::Medium: return "medium";
    case UXImpactFeedbackStyle::Heavy: return "heavy";
    }
    // Reached only by a value outside the three enumerators, which then reads as medium.
    return "medium";
}

}  // namespace

std::shared_ptr<UXImpactFeedbackConfiguration> UXImpactFeedbackConfiguration::defaultConfiguration()
{
    return std::shared_ptr<UXImpactFeedbackConfiguration>(new UXImpactFeedbackConfiguration());
}

std::shared_ptr<UXImpactFeedbackConfiguration> UXImpactFeedbackConfiguration::tweakedConfigurationForCallerUsage(
    const std::string& usage) const
{
    // Starts from a new object, so the configuration it is called on keeps its own usage.
    auto made = std::shared_ptr<UXImpactFeedbackConfiguration>(new UXImpactFeedbackConfiguration());
    made->usage_ = usage;
    return made;
}

std::shared_ptr<UXImpactFeedbackGenerator> UXImpactFeedbackGenerator::initWithStyle(UXImpactFeedbackStyle style)
{
    auto made = std::shared_ptr<UXImpactFeedbackGenerator>(new UXImpactFeedbackGenerator());
    made->style_ = style;
    return made;
}

std::shared_ptr<UXImpactFeedbackGenerator> UXImpactFeedbackGenerator::initWithConfigurationView(
    std::shared_ptr<UXImpactFeedbackConfiguration> configuration, const std::shared_ptr<UXView>& view)
{
    auto made = std::shared_ptr<UXImpactFeedbackGenerator>(new UXImpactFeedbackGenerator());
    made->configuration_ = std::move(configuration);
    made->view_ = view;
    // This flag makes the generator need activation and be journalled by its usage instead of its
    // style.
    made->custom_ = true;
    return made;
}

void UXFeedbackActivation::activateWithCompletionBlock(std::function<void()> completion)
{
    // Set before the completion is queued: the generator already plays when this call returns,
    // while the completion runs later from the main queue.
    active_ = true;
    if (completion) KQQueue::main()->async(std::move(completion));
}

std::shared_ptr<UXDragFeedbackGenerator> UXDragFeedbackGenerator::initWithConfigurationCoordinateSpace(
    std::shared_ptr<UXImpactFeedbackConfiguration> configuration, const std::shared_ptr<UXView>& view)
{
    auto made = std::shared_ptr<UXDragFeedbackGenerator>(new UXDragFeedbackGenerator());
    made->configuration_ = std::move(configuration);
    made->view_ = view;
    return made;
}

// Builds the line from the usage and the event: usage "reorder" gives "reorder drag began".
// Without a configuration or a usage the prefix is "drag", giving "drag drag began".
void UXDragFeedbackGenerator::record(const char* what)
{
    if (!active_) return;
    std::string usage = configuration_ && configuration_->usage() ? *configuration_->usage() : "drag";
    feedback().impacts.push_back(usage + " " + what);
}

void UXDragFeedbackGenerator::userInteractionStarted() { record("drag began"); }
void UXDragFeedbackGenerator::userInteractionEnded() { record("drag ended"); }

void UXImpactFeedbackGenerator::impactOccurredWithIntensity(double intensity)
{
    // Only custom generators are gated; one made by initWithStyle plays without ever being
    // activated.
    if (custom_ && !active_) return;
    // A custom generator with no configuration, or one without a usage, is journalled as "custom".
    // %g below drops trailing zeros, so intensity 1 on a heavy style reads "heavy 1" and 0.5 reads
    // "heavy 0.5".
    std::string name = custom_ ? configuration_ && configuration_->usage() ? *configuration_->usage() : "custom"
                               : styleName(style_);
    char value[32];
    std::snprintf(value, sizeof value, "%g", intensity);
    feedback().impacts.push_back(name + " " + value);
}

std::shared_ptr<UXNotificationFeedbackGenerator> UXNotificationFeedbackGenerator::initWithView(
    const std::shared_ptr<UXView>& view)
{
    auto made = std::shared_ptr<UXNotificationFeedbackGenerator>(new UXNotificationFeedbackGenerator());
    made->view_ = view;
    return made;
}

void UXNotificationFeedbackGenerator::notificationOccurred(UXNotificationFeedbackType type)
{
    if (!active_) return;
    // Anything other than Success or Warning is written as "error".
    const char* name = type == UXNotificationFeedbackType::Success ? "success"
                       : type == UXNotificationFeedbackType::Warning ? "warning"
                                                                      : "error";
    feedback().impacts.push_back(std::string(name) + " notification");
}

std::shared_ptr<UXDisplayLink> UXDisplayLink::displayLinkWithTarget(Target target)
{
    auto made = std::shared_ptr<UXDisplayLink>(new UXDisplayLink());
    made->target_ = std::move(target);
    return made;
}

void UXDisplayLink::addToRunLoopForCommonModes()
{
    // A second add is ignored, as a link listed twice would fire twice a frame. An invalidated
    // link cannot be added again.
    if (!valid_ || scheduled_) return;
    scheduled_ = true;
    feedback().links.push_back(std::static_pointer_cast<UXDisplayLink>(shared_from_this()));
}

void UXDisplayLink::invalidate()
{
    valid_ = false;
    scheduled_ = false;
    // Dropping the target also frees whatever its block captured.
    target_ = nullptr;
    // Comes last because the list may hold the last reference: the link can be destroyed here, so
    // no member may be touched afterwards.
    std::erase_if(feedback().links, [this](const auto& link) { return link.get() == this; });
}

void UXDisplayLink::_fire(double timestamp)
{
    if (!valid_ || !target_) return;
    timestamp_ = timestamp;
    // The target may invalidate its own link, which clears target_ and removes the list's
    // reference. The extra reference keeps the link alive, and the copy below keeps the running
    // block alive, until the call returns.
    auto keep = std::static_pointer_cast<UXDisplayLink>(shared_from_this());
    auto target = target_;
    target(*this);
}

namespace UXFeedbackTesting {

std::vector<std::string> impacts() { return feedback().impacts; }
void clearImpacts() { feedback().impacts.clear(); }

void fireFrames(int count)
{
    for (int i = 0; i < count; ++i) {
        KQRunLoop::main().runFor(1.0 / 60);
        // Read once after the run loop has moved on, so links fired in the same frame see the same
        // timestamp.
        double now = KQClock::now(KQClockKind::Uptime);
        // A target may add or drop links: fire the ones scheduled when the frame began.
        auto links = feedback().links;
        // A link invalidated by an earlier target in this frame is still in the copy, but _fire
        // skips it because it is no longer valid.
        for (const auto& link : links) link->_fire(now);
    }
    // Runs what the last frame's targets queued; work from earlier frames is picked up by the next
    // turn of the loop.
    KQRunLoop::main().runFor(0);
}

int scheduledDisplayLinkCount() { return static_cast<int>(feedback().links.size()); }

}  // namespace UXFeedbackTesting

namespace {

// {"step": "frames", "count": 30}: that many screen refreshes, 1/60 s apart (at most 36000).
const bool kFramesStepRegistered = [] {
    // Registered while the program's statics are initialized. The handler returns an error text,
    // or nullopt when the step succeeded.
    KQSessionSteps::registerStep("frames", "runs \"count\" screen refreshes, 1/60 s apart", [](const KQDictionary& arguments) -> std::optional<std::string> {
        if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"count"})) return unknown;
        std::optional<std::string> error;
        auto count = KQSessionSteps::number(arguments, "count", std::nullopt, error);
        if (error) return error;
        if (*count != static_cast<int>(*count) || *count < 1 || *count > 36000)
            return std::string("\"count\" must be a whole number from 1 to 36000");
        UXFeedbackTesting::fireFrames(static_cast<int>(*count));
        return std::nullopt;
    });
    return true;
}();

}  // namespace

KQ_REGISTER_CLASS(UXImpactFeedbackGenerator)
KQ_REGISTER_CLASS(UXDragFeedbackGenerator)
KQ_REGISTER_CLASS(UXDisplayLink)
