#include "platform/ui/UXApplication.h"

void WeatherRegisterSessionSteps();

// The application object is its own delegate. The toolkit's status, so a failed session is not reported as success.
int main(int argc, char** argv)
{
    WeatherRegisterSessionSteps();
    return UXApplicationMain(argc, argv, "Application", "");
}
