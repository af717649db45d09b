#include "platform/ui/UXExtensionMain.h"

int main(int argc, char** argv) {
    return KQExtensionMain(argc, argv, "The health document import extension: reads shared health records into the health store.");
}
