#include "platform/launch/KQLaunchHostClient.h"
#include "platform/ui/UXApplication.h"

// The application object is its own delegate.
int main(int argc, char** argv) {
    // Other processes' notifications (the registry's changes) come through the launch host, when one runs.
    KQLaunchHostClient::installKelpraBackend();
    return UXApplicationMain(argc, argv, "ZEBPreferencesAppController", "");
}
