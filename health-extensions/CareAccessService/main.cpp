#include <string>

#include "health-extensions/CareAccessService/XJCareAccessServiceTestHost.h"
#include "platform/stores/health/XJLogs.h"

int main(int argc, char** argv) {
    XJCareAccessServiceSetInterfaceTint();
    const int status = UXApplicationMain(argc, argv, "UXApplication", "XJCareAccessServiceAppDelegate");
    const std::string path = argc > 0 ? argv[0] : "CareAccessService";
    KQLogDebug(XJLogLegacy(), "%@ exiting", path.substr(path.rfind('/') + 1));
    return status;
}
