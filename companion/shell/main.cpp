#include "platform/devicelink/QLXSocketLink.h"
#include "platform/devicelink/QLXSyncedPreferences.h"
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
    // the watch's system-settings answers come back on it. So do the setup flow's messages to the watch,
    // which otherwise wait for a link that never comes and reset setup.
    if (KQDaemonRuntime::usesSockets() && QLXSocketLink::install({JUSServiceName, QDRZizaziLinkService}))
        QLXSyncedPreferences::install();
    return UXApplicationMain(argc, argv, "ZEBPreferencesAppController", "");
}
