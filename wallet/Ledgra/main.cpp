/*
 * Registers the wallet's session step first, then hands control to the application's main call.
 */
#include "platform/core/KQAutoreleasePool.h"
#include "platform/ui/UXApplication.h"
#include "wallet/Ledgra/LDGSessionSteps.h"

int main(int argc, char** argv) {
    KQAutoreleasePool pool;
    LDGRegisterSessionSteps();
    return UXApplicationMain(argc, argv, "LDGApplication", "LDGAppDelegate", "The wallet app.");
}
