#include "platform/ui/UXApplication.h"

// The toolkit's status, so a failed session is not reported as success.
int main(int argc, char** argv) {
    return UXApplicationMain(argc, argv, "", "RizaravUviZizezuza", "The fitness app.");
}
