/*
 * Hands the arguments to KQExtensionMain and returns its result as exit status.
 */
#include "platform/ui/UXExtensionMain.h"

int main(int argc, char** argv) {
    return KQExtensionMain(argc, argv, "The face creation extension: makes a watch face from the shared photos.");
}
