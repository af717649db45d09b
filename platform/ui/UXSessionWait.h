#pragma once

// For session steps that wait on other processes: the main queue runs in real
// time (the clocks follow it) until `done` answers true or `seconds` have passed.
// True when `done` answered true.

#include <functional>

bool UXSessionRunInRealTimeUntil(double seconds, const std::function<bool()>& done);
