#include "platform/stores/accounts/ATDPluginHarness.h"

#include <algorithm>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"

namespace {

KQ_LOG_HANDLE(harnessLog, "com.kq.accounts", "plugins")

std::shared_ptr<ATDAccountNotificationPlugin> pluginOf(const std::shared_ptr<KQBundle>& bundle) {
    KQErrorRef error;
    auto object = bundle->makePrincipalObject(&error);
    if (!object) return nullptr;
    auto plugin = std::dynamic_pointer_cast<ATDAccountNotificationPlugin>(object);
    if (!plugin)
        KQLogError(harnessLog(), "Principal %{public}@ of %{public}@ is no account notification plug-in",
                   object->className(), bundle->bundlePath());
    return plugin;
}

}  // namespace

ATDPluginHarness::ATDPluginHarness(std::shared_ptr<ATAccountStore> store) : store_(std::move(store)) {}

size_t ATDPluginHarness::loadPluginsFromFolder(const std::string& folder) {
    std::string path = KQRoot::resolve(folder);
    auto entries = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(path, nullptr);
    if (!entries) return 0;
    std::sort(entries->begin(), entries->end());
    size_t added = 0;
    const std::string suffix = ".bundle";
    for (const auto& entry : *entries) {
        if (entry.size() <= suffix.size() || entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        auto bundle = KQBundle::loadedBundleInFolder(path, entry, KQBundleKindAccounts);
        if (!bundle) continue;
        if (auto plugin = pluginOf(bundle)) {
            addPlugin(plugin);
            ++added;
        }
    }
    return added;
}

bool ATDPluginHarness::loadPluginAtPath(const std::string& path) {
    auto bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindAccounts);
    auto plugin = bundle ? pluginOf(bundle) : nullptr;
    if (plugin) addPlugin(plugin);
    return plugin != nullptr;
}

void ATDPluginHarness::addPlugin(std::shared_ptr<ATDAccountNotificationPlugin> plugin) {
    if (plugin) plugins_.push_back(std::move(plugin));
}

void ATDPluginHarness::notify(const std::shared_ptr<ATAccount>& account, ATAccountChangeType type,
                              const std::shared_ptr<ATAccount>& oldAccount) {
    for (const auto& plugin : plugins_)
        plugin->accountWillChangeWithTypeInStoreOldAccount(account, static_cast<int32_t>(type), store_, oldAccount);
}

void ATDPluginHarness::addAccount(const std::shared_ptr<ATAccount>& account) {
    notify(account, ATAccountChangeType::Added, nullptr);
    store_->addAccount(account);
}

void ATDPluginHarness::modifyAccount(const std::shared_ptr<ATAccount>& oldAccount, const std::shared_ptr<ATAccount>& account) {
    notify(account, ATAccountChangeType::Modified, oldAccount);
    store_->replaceAccount(account);
}

void ATDPluginHarness::deleteAccount(const std::shared_ptr<ATAccount>& account) {
    notify(nullptr, ATAccountChangeType::Deleted, account);
    store_->removeAccount(account);
}
