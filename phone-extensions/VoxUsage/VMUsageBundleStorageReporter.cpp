/*
 * Measures the voicemail store's folder and reports the result as one app entry with one category.
 * Both answers narrow size() to single precision, so the app's total and the category's size agree
 * while the store is unchanged. The manager made in init() decides only whether there is anything
 * to measure; the bytes come from the folder itself.
 */
#include "phone-extensions/VoxUsage/VMUsageBundleStorageReporter.h"

#include "platform/fs/KQBundle.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

KQ_REGISTER_CLASS(VMUsageBundleStorageReporter)

namespace {

constexpr const char kIdentifier[] = "com.orvane.callwright";

// Looks the key up in the bundle that holds this class, which need not be the main bundle of the
// running process. Without a bundle the name is empty.
std::string localized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(VMUsageBundleStorageReporter::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "UsageBundle") : std::string();
}

}  // namespace

std::shared_ptr<VMUsageBundleStorageReporter> VMUsageBundleStorageReporter::init() {
    auto reporter = std::shared_ptr<VMUsageBundleStorageReporter>(new VMUsageBundleStorageReporter());
    reporter->voicemailManager_ = VMVoicemailManager::init();
    return reporter;
}

uint64_t VMUsageBundleStorageReporter::size() {
    auto voicemails = voicemailManager_ ? voicemailManager_->allVoicemails() : nullptr;
    if (!voicemails || voicemails->empty()) return 0;
    uint64_t total = 0;
    // The total counts only when the measurement returns 0, so an error gives 0 and not a partial
    // sum.
    return WXRecursiveSize(VMStoreDirectory, &total) == 0 ? total : 0;
}

double VMUsageBundleStorageReporter::sizeForCategory(const std::shared_ptr<XTUsageBundleCategory>&) {
    return static_cast<float>(size());
}

std::vector<std::shared_ptr<XTUsageBundleApp>> VMUsageBundleStorageReporter::usageBundleApps() {
    auto app = XTUsageBundleApp::usageBundleAppWithBundleIdentifierName(kIdentifier, localized("Voicemail"));
    if (!app) return {};
    app->totalSize = static_cast<float>(size());
    app->categories = {
        XTUsageBundleCategory::categoryNamedWithIdentifierForUsageBundleApp(localized("Voicemails"), kIdentifier, app)};
    return {app};
}
