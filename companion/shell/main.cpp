#include "platform/ui/UXApplication.h"

// The application object is its own delegate.
int main(int argc, char** argv) {
    return UXApplicationMain(argc, argv, "ZEBPreferencesAppController", "");
}
