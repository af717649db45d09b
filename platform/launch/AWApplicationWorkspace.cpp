/*
 * Turns the launcher's asynchronous open into a blocking call and keeps a table of which
 * applications handle a user-activity type. The opening calls use no state of the workspace
 * object. The handler table and the absent flag sit in one shared ActivityTypes, guarded by its
 * mutex, which the testing functions write and the workspace's queries read.
 */
#include "platform/launch/AWApplicationWorkspace.h"

#include <map>
#include <mutex>

#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/launch/KQApplicationLauncher.h"

std::shared_ptr<AWApplicationWorkspace> AWApplicationWorkspace::defaultWorkspace() {
    static auto workspace = std::make_shared<AWApplicationWorkspace>();
    return workspace;
}

bool AWApplicationWorkspace::openURLWithOptions(const std::string& url, const KQDictionary& options, KQErrorRef* error) {
    // Held jointly by the waiting caller and the completion block, so it outlives whichever
    // finishes first.
    struct Outcome {
        std::mutex mutex;
        KQErrorRef error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto done = KQSemaphore::create(0);
    KQApplicationLauncher::openURL(url, options, [outcome, done](KQErrorRef failure) {
        {
            std::lock_guard<std::mutex> lock(outcome->mutex);
            outcome->error = failure;
        }
        done->signal();
    });
    // Waits without a time limit; the completion must run on another thread for this to return.
    done->wait();
    std::lock_guard<std::mutex> lock(outcome->mutex);
    // Written on success too, where it clears an error left in the caller's variable.
    if (error) *error = outcome->error;
    return !outcome->error;
}

bool AWApplicationWorkspace::openTrustedURLWithOptions(const std::string& url, const KQDictionary& options,
                                                       KQErrorRef* error) {
    // The mark goes on a copy, so the caller's options can be reused for an ordinary open.
    KQDictionary trusted = options;
    trusted.set("TrustedURL", true);
    KQSessionSteps::noteForReports("privileged links", url);
    return openURLWithOptions(url, trusted, error);
}

namespace {
struct ActivityTypes {
    std::mutex mutex;
    bool absent = false;
    std::map<std::string, std::vector<std::string>> handlers;
};
ActivityTypes& activityTypes() {
    return *KQShared<ActivityTypes>::get([] { return std::make_shared<ActivityTypes>(); });
}
}  // namespace

bool AWApplicationWorkspace::isAvailable() {
    auto& types = activityTypes();
    std::lock_guard lock(types.mutex);
    return !types.absent;
}

std::vector<AWApplicationProxy> AWApplicationWorkspace::applicationsForUserActivityType(const std::string& type) const {
    auto& types = activityTypes();
    std::lock_guard lock(types.mutex);
    std::vector<AWApplicationProxy> apps;
    // An unknown type gives an empty list and leaves no entry behind in the table.
    if (auto found = types.handlers.find(type); found != types.handlers.end())
        for (const auto& identifier : found->second) apps.push_back({identifier});
    return apps;
}

void AWApplicationWorkspaceTesting::setApplicationsForUserActivityType(const std::string& type,
                                                                       std::vector<std::string> bundleIdentifiers) {
    auto& types = activityTypes();
    std::lock_guard lock(types.mutex);
    // Replaces the type's whole list; it does not add to it.
    types.handlers[type] = std::move(bundleIdentifiers);
}

void AWApplicationWorkspaceTesting::setAbsent(bool absent) {
    auto& types = activityTypes();
    std::lock_guard lock(types.mutex);
    // Only isAvailable() reads this flag; the handler lookup goes on answering from the table.
    types.absent = absent;
}
