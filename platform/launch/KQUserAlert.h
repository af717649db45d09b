#pragma once

// Alerts shown to the user (header, message, default and alternate
// buttons, no time-out). The layer has no screen: an alert is logged and
// waits until a responder answers it (the test face scripts one, or answers
// waiting alerts). The response runs once, on the main queue.

#include <cstdint>
#include <functional>
#include <string>

struct KQUserAlertRequest {
    std::string header;
    std::string message;
    std::string defaultButtonTitle;
    std::string alternateButtonTitle;  // empty: none
};

enum class KQUserAlertResponse : uint32_t { Default = 0, Alternate = 1, Other = 2, Cancel = 3 };

class KQUserAlert {
public:
    using Response = std::function<void(KQUserAlertResponse)>;
    static void displayAlert(KQUserAlertRequest request, Response response);
};
