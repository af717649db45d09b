#pragma once

// The system power service: a process registers for the system's sleep and
// wake messages and answers the two sleep messages with PWAllowPowerChange.
// Messages reach a registration only once its port's source is on the main
// run loop, and run there (on the main queue). The system's sleeps and wakes
// come from the test face.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

inline constexpr uint32_t PWMessageCanSystemSleep = 0xE0000270;
inline constexpr uint32_t PWMessageSystemWillSleep = 0xE0000280;
inline constexpr uint32_t PWMessageSystemHasPoweredOn = 0xE0000300;

using PWConnect = uint32_t;  // 0: none
using PWNotifier = uint64_t;  // 0: none
struct PWNotificationPort;
using PWNotificationPortRef = std::shared_ptr<PWNotificationPort>;
struct PWRunLoopSource;
using PWRunLoopSourceRef = std::shared_ptr<PWRunLoopSource>;
using PWSystemPowerCallback = std::function<void(uint32_t message, intptr_t argument)>;

// The root power domain connection, with the port and notifier filled in; 0 when it fails.
PWConnect PWRegisterForSystemPower(PWSystemPowerCallback callback, PWNotificationPortRef* port, PWNotifier* notifier);
PWRunLoopSourceRef PWNotificationPortGetRunLoopSource(const PWNotificationPortRef& port);
void PWRunLoopAddSource(const PWRunLoopSourceRef& source);
void PWRunLoopRemoveSource(const PWRunLoopSourceRef& source);
// 0 on success; the notifier becomes 0.
int PWDeregisterForSystemPower(PWNotifier* notifier);
void PWNotificationPortDestroy(const PWNotificationPortRef& port);
int PWServiceClose(PWConnect connect);
// 0 on success; an unknown or closed connection answers -1.
int PWAllowPowerChange(PWConnect connect, intptr_t argument);

namespace PWSystemPowerTesting {
struct AllowedChange {
    PWConnect connect;
    intptr_t argument;
};
// The system sends a message (with its argument) to every registration listening.
void send(uint32_t message, intptr_t argument = 0);
std::vector<AllowedChange> allowedChanges();
// Registrations not yet deregistered.
size_t registrationCount();
void reset();
}  // namespace PWSystemPowerTesting
