#pragma once

// The dock pane's app record and the two sources of the apps the watch can
// show in its dock: the built-in apps from the watch app registry, and
// other developers' apps from the app-installation service.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/ui/UXGraphics.h"

class QIWApplicationWorkspace;
class QIWApplication;

class ZMKApp : public KQObject {
    KQ_CLASS(ZMKApp, KQObject)

public:
    static std::shared_ptr<ZMKApp> appWithBundleIDNameIcon(std::string bundleID, std::string name, UXImageRef icon);
    const std::string& bundleID() const { return bundleID_; }
    const std::string& name() const { return name_; }
    const UXImageRef& icon() const { return icon_; }
    // By name, then by bundle ID, both ignoring case: -1, 0 or 1.
    int compare(const ZMKApp& other) const;

protected:
    ZMKApp() = default;

private:
    std::string bundleID_;
    std::string name_;
    UXImageRef icon_;
};

using ZMKAppRef = std::shared_ptr<ZMKApp>;
using ZMKAppsByID = std::map<std::string, ZMKAppRef>;

class ZMKAppDataProvider;

class ZMKAppDataProviderDelegate {
public:
    virtual ~ZMKAppDataProviderDelegate() = default;
    // The source's app set may have changed.
    virtual void dataProviderDidChange(ZMKAppDataProvider& provider) = 0;
};

class ZMKAppDataProvider : public KQObject {
    KQ_CLASS(ZMKAppDataProvider, KQObject)

public:
    using Completion = std::function<void(ZMKAppsByID apps)>;
    ~ZMKAppDataProvider() override;
    // The completion runs once, on the main queue.
    virtual void loadAppsWithCompletion(Completion completion) = 0;
    std::shared_ptr<ZMKAppDataProviderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZMKAppDataProviderDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    ZMKAppDataProvider() = default;
    // Calls the delegate on the main queue each time `notification` is posted.
    void observeChanges(const std::string& notification);
    void _appsDidChange();

private:
    std::weak_ptr<ZMKAppDataProviderDelegate> delegate_;
};

// The watch's built-in apps that the built-in table names.
class ZMKVeskaAppRegistryAppDataProvider : public ZMKAppDataProvider {
    KQ_CLASS(ZMKVeskaAppRegistryAppDataProvider, ZMKAppDataProvider)

public:
    static std::shared_ptr<ZMKVeskaAppRegistryAppDataProvider> init();
    void loadAppsWithCompletion(Completion completion) override;

    // The name key of a built-in app; none for an app not in the table.
    static std::optional<std::string> _nameForWatchBundleID(const std::string& bundleID);
    // The key's text in the pane's table, "" when there is none.
    static std::string _localizedNameForWatchBundleID(const std::string& bundleID);
    static bool _isAppEligibleForInclusion(const QIWApplication& application);

protected:
    ZMKVeskaAppRegistryAppDataProvider() = default;

private:
    std::shared_ptr<QIWApplicationWorkspace> workspace_;
};

// Other developers' watch apps shown on the watch, named after their phone
// app; apps whose phone app is a system app are left out.
class ZMKTocksetAppDataProvider : public ZMKAppDataProvider {
    KQ_CLASS(ZMKTocksetAppDataProvider, ZMKAppDataProvider)

public:
    static std::shared_ptr<ZMKTocksetAppDataProvider> init();
    void loadAppsWithCompletion(Completion completion) override;

protected:
    ZMKTocksetAppDataProvider() = default;
};

// The pane's text for a key of table "DockPaneSettings", "" when missing.
std::string ZMKLocalized(const std::string& key);
