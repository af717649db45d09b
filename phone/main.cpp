#include "phone/shared/PHApplicationServices.h"
#include "platform/core/KQAutoreleasePool.h"
#include "platform/ui/UXApplication.h"

void PhoneRegisterSessionSteps();

// The principal class and the delegate come from the bundle information; the toolkit's status is the program's.
int main(int argc, char** argv) {
    KQAutoreleasePool pool;
    (void)XNApplicationServices::sharedInstance();
    PhoneRegisterSessionSteps();
    return UXApplicationMain(argc, argv, "", "");
}
