/*
 * Runs the service as a process of its own, with the test host's app delegate, and returns the
 * toolkit's status as the exit code.
 */
#include <string>

#include "health-extensions/CareAccessService/XJCareAccessServiceTestHost.h"
#include "platform/stores/health/XJLogs.h"

int main(int argc, char** argv) {
    XJCareAccessServiceSetInterfaceTint();
    // Before the toolkit reads the command line: its --help lists them.
    XJCareAccessServiceRegisterSessionSteps();
    const int status = UXApplicationMain(argc, argv, "UXApplication", "XJCareAccessServiceAppDelegate",
                                         "The health authorization service: the sheets that ask the user to share health data with an app.");
    const std::string path = argc > 0 ? argv[0] : "CareAccessService";
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is logged.
    KQLogDebug(XJLogLegacy(), "%@ exiting", path.substr(path.rfind('/') + 1));
    return status;
}
