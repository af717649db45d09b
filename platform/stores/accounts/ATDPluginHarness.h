#pragma once

// The accounts daemon's side of its notification plug-ins: it loads the
// bundles of kind "accounts" from ATDAccountNotificationPluginsPath (names
// from the directory go through the confined join), makes each principal
// object, and calls every plug-in, in load order, before it applies a change
// to the store.

#include <memory>
#include <string>
#include <vector>

#include "platform/stores/accounts/ATDAccountNotificationPlugin.h"

inline constexpr const char ATDAccountNotificationPluginsPath[] = "/System/Share/AccountNotificationPlugins";

class ATDPluginHarness {
public:
    explicit ATDPluginHarness(std::shared_ptr<ATAccountStore> store);

    // Every "<name>.bundle" of the folder (a system path); bundles that fail
    // to load or whose principal is no plug-in are logged and skipped.
    // Answers how many plug-ins were added.
    size_t loadPluginsFromFolder(const std::string& folder = ATDAccountNotificationPluginsPath);
    // The bundle at `path` (a file-system path); false when it gives no plug-in.
    bool loadPluginAtPath(const std::string& path);
    void addPlugin(std::shared_ptr<ATDAccountNotificationPlugin> plugin);
    size_t pluginCount() const { return plugins_.size(); }

    void addAccount(const std::shared_ptr<ATAccount>& account);
    void modifyAccount(const std::shared_ptr<ATAccount>& oldAccount, const std::shared_ptr<ATAccount>& account);
    void deleteAccount(const std::shared_ptr<ATAccount>& account);

    const std::shared_ptr<ATAccountStore>& store() const { return store_; }

private:
    void notify(const std::shared_ptr<ATAccount>& account, ATAccountChangeType type,
                const std::shared_ptr<ATAccount>& oldAccount);

    std::shared_ptr<ATAccountStore> store_;
    std::vector<std::shared_ptr<ATDAccountNotificationPlugin>> plugins_;
};
