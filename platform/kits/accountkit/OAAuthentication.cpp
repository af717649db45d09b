#include "platform/kits/accountkit/OAAuthentication.h"

#include <deque>
#include <mutex>

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXViewController.h"

KQ_REGISTER_CLASS(OADeviceRecord)
KQ_REGISTER_CLASS(OAAuthenticationController)

namespace {
struct State {
    std::mutex mutex;
    std::vector<OAAuthenticationTesting::Presented> presented;
    std::deque<OAAuthenticationController::Completion> waiting;
    std::optional<std::string> description = std::string("<Phone> <Orvane Phone OS;1.0;1A1> <accountkit/1.0>");
    std::optional<std::string> duid = std::string("phone-device-identifier");
};
State& state() {
    static State s;
    return s;
}

bool answer(const KQDictionary& results, const KQErrorRef& error) {
    OAAuthenticationController::Completion completion;
    {
        std::lock_guard lock(state().mutex);
        if (state().waiting.empty()) return false;
        completion = std::move(state().waiting.front());
        state().waiting.pop_front();
    }
    KQQueue::global()->async([completion = std::move(completion), results, error] { completion(results, error); });
    return true;
}
}  // namespace

std::optional<std::string> OACurrentDevice::serverFriendlyDescription() {
    std::lock_guard lock(state().mutex);
    return state().description;
}

std::optional<std::string> OACurrentDevice::uniqueDeviceIdentifier() {
    std::lock_guard lock(state().mutex);
    return state().duid;
}

std::shared_ptr<OADeviceRecord> OADeviceRecord::deviceWithSerializedData(const KQData& data) {
    // The data is the device's serial number in printable ASCII.
    if (data.empty() || data.size() > 256) return nullptr;
    std::string serial;
    for (uint8_t b : data) {
        if (b < 0x21 || b > 0x7e) return nullptr;
        serial.push_back(static_cast<char>(b));
    }
    auto record = std::shared_ptr<OADeviceRecord>(new OADeviceRecord());
    record->serial_ = std::move(serial);
    return record;
}

std::shared_ptr<OAAuthenticationController> OAAuthenticationController::init() {
    return std::shared_ptr<OAAuthenticationController>(new OAAuthenticationController());
}

void OAAuthenticationController::authenticateWithContextCompletion(const OAAuthenticationContext& context,
                                                                   Completion completion) {
    std::lock_guard lock(state().mutex);
    state().presented.push_back({!context.presentingViewController.expired(), context.username,
                                 context.password.has_value(), context.isUsernameEditable,
                                 context.needsCredentialRecovery, context.httpHeaders, context.proxiedDevice != nullptr});
    state().waiting.push_back(std::move(completion));
}

std::vector<OAAuthenticationTesting::Presented> OAAuthenticationTesting::presented() {
    std::lock_guard lock(state().mutex);
    return state().presented;
}

bool OAAuthenticationTesting::answerRawPassword(std::optional<std::string> rawPassword) {
    KQDictionary results;
    if (rawPassword) results.set(OAAuthenticationRawPasswordKey, *rawPassword);
    return answer(results, nullptr);
}

bool OAAuthenticationTesting::answerError(const KQErrorRef& error) { return answer({}, error); }

size_t OAAuthenticationTesting::pendingCount() {
    std::lock_guard lock(state().mutex);
    return state().waiting.size();
}

void OAAuthenticationTesting::setCurrentDevice(std::optional<std::string> description, std::optional<std::string> duid) {
    std::lock_guard lock(state().mutex);
    state().description = std::move(description);
    state().duid = std::move(duid);
}

void OAAuthenticationTesting::reset() {
    State fresh;
    std::lock_guard lock(state().mutex);
    state().presented.clear();
    state().waiting.clear();
    state().description = fresh.description;
    state().duid = fresh.duid;
}
