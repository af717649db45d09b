#include <cstring>

#include "health/Internal/QVViewDemo.h"
#include "platform/ui/UXApplication.h"

// The view-demo shell on its launch argument, else the app; the toolkit's status.
int main(int argc, char** argv) {
    const char* delegate = "QVAppDelegate";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], QVViewDemoLaunchArgument) == 0) delegate = "QVViewDemoAppDelegate";
    return UXApplicationMain(argc, argv, "", delegate);
}
