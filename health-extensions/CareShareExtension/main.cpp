#include "platform/ui/UXExtensionMain.h"

int main(int argc, char** argv) { return KQExtensionMain(argc, argv); }
