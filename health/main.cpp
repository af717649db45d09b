#include <cstring>
#include <vector>

#include "health/Internal/QVViewDemo.h"
#include "platform/ui/UXApplication.h"

// The view-demo shell on its launch argument, else the app; the toolkit's
// status. The toolkit refuses arguments it does not know, so the launch
// argument is taken out of what it is handed.
int main(int argc, char** argv) {
    const char* delegate = "QVAppDelegate";
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], QVViewDemoLaunchArgument) == 0)
            delegate = "QVViewDemoAppDelegate";
        else
            arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    return UXApplicationMain(static_cast<int>(arguments.size()) - 1, arguments.data(), "", delegate,
                             "The health app. -QVViewDemo (anywhere on the line) starts the view-demo shell in its place.");
}
