/*
 * Holds the targets of the shared play and pause commands and, when the test class fires an
 * enabled command, calls the living ones in the order they were added.
 */
#include "platform/media/MDRemoteCommandCenter.h"

#include <algorithm>

#include "platform/core/KQShared.h"

void MDRemoteCommand::addTargetAction(const std::shared_ptr<KQObject>& target, Action action) {
    targets_.push_back({target, target.get(), std::move(action)});
}

void MDRemoteCommand::removeTarget(const KQObject* target) {
    // Matches the stored address, not the weak pointer, so a target can still be removed once that
    // pointer has expired. Every entry of the target goes.
    std::erase_if(targets_, [&](const Target& t) { return t.identity == target; });
}

size_t MDRemoteCommand::targetCount() const {
    return size_t(std::count_if(targets_.begin(), targets_.end(), [](const Target& t) { return !t.object.expired(); }));
}

MDRemoteCommandCenter& MDRemoteCommandCenter::sharedCommandCenter() {
    static MDRemoteCommandCenter* center = [] {
        auto* made = new MDRemoteCommandCenter();
        kq::detail::addTestResetHook([] { MDRemoteCommandCenterTesting::reset(); });
        return made;
    }();
    return *center;
}

std::optional<MDRemoteCommandHandlerStatus> MDRemoteCommandCenterTesting::fire(const MDRemoteCommandRef& command) {
    if (!command->isEnabled()) return std::nullopt;
    auto status = MDRemoteCommandHandlerStatus::NoSuchContent;
    // A target may remove itself while it runs.
    const auto targets = command->targets_;
    MDRemoteCommandEvent event(*command);
    for (const auto& target : targets) {
        // Keeps the target alive through its action; one destroyed by an earlier action is
        // skipped.
        auto held = target.object.lock();
        if (!held) continue;
        status = target.action(event);
    }
    return status;
}

void MDRemoteCommandCenterTesting::reset() {
    auto& center = MDRemoteCommandCenter::sharedCommandCenter();
    // The command objects stay, so references held by callers remain valid.
    for (const auto& command : {center.play_, center.pause_}) {
        command->setEnabled(false);
        command->targets_.clear();
    }
}
