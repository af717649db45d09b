#include "phone/shared/PHApplicationServices.h"
#include "platform/core/KQAutoreleasePool.h"
#include "platform/ui/UXApplication.h"

void PhoneRegisterSessionSteps();

// The principal class and the delegate come from the bundle information; the toolkit's status is the program's.
int main(int argc, char** argv) {
    KQAutoreleasePool pool;
    auto services = XNApplicationServices::sharedInstance();
    PhoneRegisterSessionSteps();
    int status = UXApplicationMain(argc, argv, "", "",
                                   "The phone app: its tabs, the car screen and the Voicemail tab.");
    // The managers may still be building (a usage answer returns at once): the process ends after them.
    services->performSynchronousBlock([] {});
    return status;
}
