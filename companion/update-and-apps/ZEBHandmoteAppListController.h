#pragma once

// The page of another developer's watch app: the settings its developer
// ships for the watch ("Settings-Watch.bundle" in the phone app), kept per
// watch and pushed to the watch app on every change; the show-on-watch
// switch that installs or removes the watch app (which device management
// can lock); and, for a beta phone app not on the watch, the row leading to
// the beta-testing app. All state lives in the opening row's properties.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTAppListController.h"

inline constexpr const char ZEBHandmoteCurrentState[] = "ZEBHandmoteCurrentState";
inline constexpr const char ZEBHandmoteStateChanging[] = "ZEBHandmoteStateChanging";

// The app's own settings domain "<team>.<watch app>"; none unless both parts
// are reverse-DNS text (letters, digits, "-" and "." without "..", at most
// 155 characters each): the name becomes a preference file's name.
std::optional<std::string> ZEBHandmoteAppDomain(const std::string& teamID, const std::string& watchAppID);

class ZEBHandmoteAppListController : public XTAppListController, public KQAppConduitObserver {
    KQ_CLASS(ZEBHandmoteAppListController, XTAppListController)

public:
    static std::shared_ptr<ZEBHandmoteAppListController> init();
    ~ZEBHandmoteAppListController() override;

    virtual std::vector<XTSpecifierRef> customSpecifiers() { return {}; }
    virtual bool showsOnTrovikEnabled() { return true; }
    std::vector<XTSpecifierRef> specifiers() override;
    std::shared_ptr<KQObject> systemPolicy() override { return nullptr; }
    void _resetAfterHandmoteResponseWithState(int64_t state);
    VXPairedDeviceRegistry::DeviceRef device() const;
    void setGlovelingAppShowsSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue glovelingAppShows(const XTSpecifierRef& specifier);
    void launchTrialwing(const XTSpecifierRef& specifier);
    void restrictShowOnWatchSpecifierIfNecessary(const XTSpecifierRef& specifier);
    void updateInstallStateForApplicationInstallState(const std::string& bundleID, int64_t state);
    void profileConnectionDidReceiveEffectiveSettingsChanged();
    void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) override;

    // The app-conduit kit's install-state reports.
    void applicationInstallStateDidChange(const std::string& bundleID, KQAppConduitInstallState state) override {
        updateInstallStateForApplicationInstallState(bundleID, static_cast<int64_t>(state));
    }
    std::shared_ptr<XTTableCell> cellForSpecifier(const XTSpecifierRef& specifier) override;

protected:
    ZEBHandmoteAppListController() = default;
    // Subclasses' initialisers call this after construction.
    void _initHandmotePage();

private:
    std::string phoneAppID() const;
    std::string watchAppID() const;
    int64_t installState() const;
    std::optional<KQObserverToken> restrictionObserver_;
};

// The partner edition's page: the partner app's row first, the switch only
// while the partner phone app is installed, no row highlights.
class ZEBLaurexSettingsViewController : public ZEBHandmoteAppListController {
    KQ_CLASS(ZEBLaurexSettingsViewController, ZEBHandmoteAppListController)

public:
    static std::shared_ptr<ZEBLaurexSettingsViewController> init();
    std::vector<XTSpecifierRef> customSpecifiers() override;
    bool showsOnTrovikEnabled() override;
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath) { return false; }
    // The toolkit's table asks no highlight question: a row that may not highlight takes no tap either.
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override {
        if (!tableViewShouldHighlightRowAtIndexPath(table, path)) return std::nullopt;
        return ZEBHandmoteAppListController::tableViewWillSelectRowAtIndexPath(table, path);
    }

protected:
    ZEBLaurexSettingsViewController() = default;
};
