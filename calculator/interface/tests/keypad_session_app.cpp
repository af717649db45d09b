/*
 * Starts the keypad app, naming its delegate class by string.
 */
#include "platform/ui/UXApplication.h"

int main(int argc, char** argv) { return UXApplicationMain(argc, argv, "UXApplication", "KeypadSessionTestDelegate"); }
