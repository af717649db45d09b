#include <vector>

#include "health/Internal/QVViewDemo.h"
#include "platform/ui/UXApplication.h"

// The view-demo shell on its launch argument, else the app; the toolkit's
// status.
int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    const char* delegate = QVTakeLaunchDelegateClassName(arguments);
    arguments.push_back(nullptr);
    return UXApplicationMain(static_cast<int>(arguments.size()) - 1, arguments.data(), "", delegate,
                             "The health app. -QVViewDemo (anywhere on the line) starts the view-demo shell in its place.");
}
