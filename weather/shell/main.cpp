#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/ui/UXApplication.h"

void WeatherRegisterSessionSteps();

// The application object is its own delegate. The toolkit's status, so a failed session is not reported as success.
int main(int argc, char** argv)
{
    // Beside a launch host, other processes' distributed posts (the settings' list changes) reach the app.
    if (KQDaemonRuntime::usesSockets()) KQLaunchHostClient::installDistributedNotificationTransport();
    WeatherRegisterSessionSteps();
    return UXApplicationMain(argc, argv, "Application", "", "The weather app.");
}
