#pragma once

// The remote controls of the process's playback: the lock screen's and the
// headphones' play and pause. A command reaches its targets only while it
// is enabled; targets are held weakly and run on the thread that fires the
// command (the main thread, as the system delivers them). The test driver
// fires commands through the test face.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

enum class MDRemoteCommandHandlerStatus : int64_t { Success = 0, NoSuchContent = 100, CommandFailed = 200 };

class MDRemoteCommand;

class MDRemoteCommandEvent : public KQObject {
    KQ_CLASS(MDRemoteCommandEvent, KQObject)

public:
    explicit MDRemoteCommandEvent(MDRemoteCommand& command) : command_(command) {}
    MDRemoteCommand& command() const { return command_; }

private:
    MDRemoteCommand& command_;
};

class MDRemoteCommand : public KQObject {
    KQ_CLASS(MDRemoteCommand, KQObject)

public:
    using Action = std::function<MDRemoteCommandHandlerStatus(const MDRemoteCommandEvent&)>;

    const std::string& name() const { return name_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // A target gone or removed is no longer called.
    void addTargetAction(const std::shared_ptr<KQObject>& target, Action action);
    void removeTarget(const KQObject* target);
    size_t targetCount() const;

    explicit MDRemoteCommand(std::string name) : name_(std::move(name)) {}

private:
    friend struct MDRemoteCommandCenterTesting;
    struct Target {
        std::weak_ptr<KQObject> object;
        const KQObject* identity;
        Action action;
    };
    std::string name_;
    bool enabled_ = false;
    std::vector<Target> targets_;
};
using MDRemoteCommandRef = std::shared_ptr<MDRemoteCommand>;

class MDRemoteCommandCenter {
public:
    static MDRemoteCommandCenter& sharedCommandCenter();
    const MDRemoteCommandRef& playCommand() const { return play_; }
    const MDRemoteCommandRef& pauseCommand() const { return pause_; }

private:
    friend struct MDRemoteCommandCenterTesting;
    MDRemoteCommandRef play_ = std::make_shared<MDRemoteCommand>("play");
    MDRemoteCommandRef pause_ = std::make_shared<MDRemoteCommand>("pause");
};

struct MDRemoteCommandCenterTesting {
    // As a person pressing the control: none while the command is disabled, else
    // the last target's status (NoSuchContent without a target).
    static std::optional<MDRemoteCommandHandlerStatus> fire(const MDRemoteCommandRef& command);
    // Disabled commands without targets.
    static void reset();
};
