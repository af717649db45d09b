#include "platform/launch/KQSystemServiceClient.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQApplicationWorkspace.h"

KQ_REGISTER_CLASS(KQSystemServiceClient)
KQ_REGISTER_CLASS(KQAppRecord)

namespace {
struct RecordOverrides {
    std::mutex mutex;
    std::map<std::string, bool> removed;
};
RecordOverrides& overrides() {
    return *KQShared<RecordOverrides>::get([] { return std::make_shared<RecordOverrides>(); });
}
}  // namespace

std::shared_ptr<KQSystemServiceClient> KQSystemServiceClient::init() {
    return std::shared_ptr<KQSystemServiceClient>(new KQSystemServiceClient());
}

int32_t KQSystemServiceClient::pidForApplication(const std::string& bundleIdentifier) const {
    int32_t pid = KQApplicationLauncher::pidForApplication(bundleIdentifier);
    return pid > 0 ? pid : -1;
}

void KQSystemServiceClient::openApplicationOptionsWithResult(const std::string& bundleIdentifier,
                                                            const KQDictionary& options,
                                                            std::function<void(KQErrorRef)> result) const {
    KQApplicationLauncher::openApplication(bundleIdentifier, options, std::move(result));
}

std::shared_ptr<KQAppRecord> KQAppRecord::recordForBundleIdentifier(const std::string& bundleIdentifier) {
    auto record = std::shared_ptr<KQAppRecord>(new KQAppRecord());
    record->bundleIdentifier_ = bundleIdentifier;
    {
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        if (auto found = o.removed.find(bundleIdentifier); found != o.removed.end()) {
            record->removedSystemApp_ = found->second;
            return record;
        }
    }
    for (const auto& listed : kq::detail::listedApplications())
        if (listed.applicationIdentifier == bundleIdentifier) {
            record->removedSystemApp_ = listed.removedSystemApp;
            return record;
        }
    if (KQApplicationLauncher::isApplicationInstalled(bundleIdentifier)) return record;
    return nullptr;
}

void KQAppRecordTesting::setRecord(const std::string& bundleIdentifier, bool removedSystemApp) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.removed[bundleIdentifier] = removedSystemApp;
}
