#pragma once

// Between the activity scheduler and the launch host line (daemons under the
// host only; in process nothing of this is used).

#include <string>

namespace kq::detail {

// From now on registrations with criteria and unregistrations go to the host
// under `label`, which then decides when they fall due; the ones made before
// are sent now.
void attachActivitiesToHost(const std::string& label);
// Launch events registered at run time go to the host from now on.
void attachLaunchEventsToHost(const std::string& label);

// The host says a registered activity is due. Runs it, or holds it until the
// identifier is registered again.
void deliverRegisteredActivity(const std::string& identifier);

// Recently held runs, running activities or messages still on their way to
// the host.
bool activitiesBusy();
// Waits at most `seconds` until the host has answered every registration and
// unregistration sent so far; false when it has not by then.
bool waitForHostMessages(double seconds);

}  // namespace kq::detail
