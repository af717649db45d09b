#include "platform/launch/KQLaunchHostClient.h"
#include "platform/ui/UXApplication.h"

int main(int argc, char** argv) {
    // The lock state and other processes' notifications come through the launch host, when one runs.
    KQLaunchHostClient::installKelpraBackend();
    return UXApplicationMain(argc, argv, "UXApplication", "XQPasscodeScreenAppDelegate",
                             "Paired unlock's passcode screen: the watch's remote actions and turning only remote unlock on and off.");
}
