#pragma once

// Haptic impacts and the display link. No motor and no screen refresh
// exist here: impacts are journalled (UXFeedbackTesting.h) and display
// links fire only when a test or a session's "frames" step asks. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"

class UXView;

enum class UXImpactFeedbackStyle : int64_t { Light = 0, Medium = 1, Heavy = 2 };

// The platform's default impact configuration, tweaked for one use.
class UXImpactFeedbackConfiguration : public KQObject {
    KQ_CLASS(UXImpactFeedbackConfiguration, KQObject)

public:
    static std::shared_ptr<UXImpactFeedbackConfiguration> defaultConfiguration();
    std::shared_ptr<UXImpactFeedbackConfiguration> tweakedConfigurationForCallerUsage(const std::string& usage) const;
    const std::optional<std::string>& usage() const { return usage_; }

protected:
    UXImpactFeedbackConfiguration() = default;

private:
    std::optional<std::string> usage_;
};

// What the generators that play only while active share: activate (its completion comes on the main
// queue), deactivate, and whether they are active.
class UXFeedbackActivation {
public:
    void activateWithCompletionBlock(std::function<void()> completion = {});
    void deactivate() { active_ = false; }
    bool isActive() const { return active_; }

protected:
    bool active_ = false;
};

class UXImpactFeedbackGenerator : public KQObject, public UXFeedbackActivation {
    KQ_CLASS(UXImpactFeedbackGenerator, KQObject)

public:
    static std::shared_ptr<UXImpactFeedbackGenerator> initWithStyle(UXImpactFeedbackStyle style);
    // A custom generator: it plays only between activate and deactivate.
    static std::shared_ptr<UXImpactFeedbackGenerator> initWithConfigurationView(
        std::shared_ptr<UXImpactFeedbackConfiguration> configuration, const std::shared_ptr<UXView>& view);

    UXImpactFeedbackStyle style() const { return style_; }
    void prepare() {}
    void impactOccurred() { impactOccurredWithIntensity(1); }
    void impactOccurredWithIntensity(double intensity);

protected:
    UXImpactFeedbackGenerator() = default;

private:
    UXImpactFeedbackStyle style_ = UXImpactFeedbackStyle::Medium;
    std::shared_ptr<UXImpactFeedbackConfiguration> configuration_;
    std::weak_ptr<UXView> view_;
    bool custom_ = false;
};

enum class UXNotificationFeedbackType : int64_t { Success = 0, Warning = 1, Error = 2 };

// The haptic of an outcome (a task succeeded, warned or failed), bound to a view: it plays only
// between activate and deactivate, journalled as "success notification" and the like.
class UXNotificationFeedbackGenerator : public KQObject, public UXFeedbackActivation {
    KQ_CLASS(UXNotificationFeedbackGenerator, KQObject)

public:
    static std::shared_ptr<UXNotificationFeedbackGenerator> initWithView(const std::shared_ptr<UXView>& view);
    void prepare() {}
    void notificationOccurred(UXNotificationFeedbackType type);

protected:
    UXNotificationFeedbackGenerator() = default;

private:
    std::weak_ptr<UXView> view_;
};

// The drag feedback of a reorder: it plays only while active; the interaction's start and end are
// journalled with the impacts ("<usage> drag began", "<usage> drag ended").
class UXDragFeedbackGenerator : public KQObject, public UXFeedbackActivation {
    KQ_CLASS(UXDragFeedbackGenerator, KQObject)

public:
    static std::shared_ptr<UXDragFeedbackGenerator> initWithConfigurationCoordinateSpace(
        std::shared_ptr<UXImpactFeedbackConfiguration> configuration, const std::shared_ptr<UXView>& view);
    void userInteractionStarted();
    void userInteractionEnded();
    const std::shared_ptr<UXImpactFeedbackConfiguration>& configuration() const { return configuration_; }

protected:
    UXDragFeedbackGenerator() = default;

private:
    void record(const char* what);
    std::shared_ptr<UXImpactFeedbackConfiguration> configuration_;
    std::weak_ptr<UXView> view_;
};

// Calls its target once a frame while added to the run loop and valid.
class UXDisplayLink : public KQObject {
    KQ_CLASS(UXDisplayLink, KQObject)

public:
    using Target = std::function<void(UXDisplayLink& link)>;
    // Hold the target weakly in the block: the run loop keeps the link until invalidate.
    static std::shared_ptr<UXDisplayLink> displayLinkWithTarget(Target target);
    // The common modes are the only ones here.
    void addToRunLoopForCommonModes();
    void invalidate();
    bool isValid() const { return valid_; }
    bool isScheduled() const { return scheduled_; }
    // Uptime of the frame being drawn.
    double timestamp() const { return timestamp_; }

    void _fire(double timestamp);

protected:
    UXDisplayLink() = default;

private:
    Target target_;
    bool valid_ = true;
    bool scheduled_ = false;
    double timestamp_ = 0;
};
