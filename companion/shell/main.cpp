#include "companion/accounts/ZEBOrvaneIDUtilities.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/devicelink/QLXSyncedPreferences.h"
#include "platform/kits/appconduit/KQAppConduitInstall.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/ui/UXApplication.h"

// The application object is its own delegate.
int main(int argc, char** argv) {
    // Other processes' notifications (the registry's changes) come through the launch host, when one runs.
    KQLaunchHostClient::installKelpraBackend();
    // Watch settings the panes write reach the watch over the device link, when a simulated watch runs;
    // the watch's system-settings answers come back on it, and setup talks to the watch on its setup link.
    // Watch apps install on the watch, which reports their progress.
    if (KQDaemonRuntime::usesSockets() &&
        QLXSocketLink::install({JUSServiceName, QDRZizaziLinkService, KQAppConduitInstallServiceName})) {
        QLXSyncedPreferences::install();
        KQAppConduitInstallOnWatchOverDeviceLink();
        // Accounts saved to the paired watch travel on the watch-settings link.
        ZEBInstallPairedDeviceSaveOverWatchSettings();
    }
    const int status = UXApplicationMain(argc, argv, "ZEBPreferencesAppController", "",
                                         "The companion app: setting up watches, My Watch, the settings panes, the device list and the internal tools.");
    // A session ends by returning here: the registry's deliveries stop before the exit handlers run.
    if (auto app = std::dynamic_pointer_cast<ZEBPreferencesAppController>(KQShared<UXApplication>::peek()))
        app->stopRegistryDeliveries();
    return status;
}
