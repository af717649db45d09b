/*
 * Static calls that pass a test's requests to the one shared engine or to the event sources. The
 * pump calls differ in the kind they pass and in the time span, which is converted from seconds to
 * whole nanoseconds.
 */
#include "platform/dispatch/KQDispatchTesting.h"

#include "platform/dispatch/KQMemoryPressureSource.h"

#include "platform/dispatch/KQDispatchEngine.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSignalSource.h"

using kq::detail::Engine;
using kq::detail::secondsToNanos;

void KQDispatchTesting::installDeterministicScheduler() { Engine::shared().install(true); }
void KQDispatchTesting::installThreadedScheduler() { Engine::shared().install(false); }
bool KQDispatchTesting::isDeterministic() { return Engine::shared().deterministic(); }
bool kq::detail::isDeterministicScheduler() { return Engine::shared().deterministic(); }
void KQDispatchTesting::reset() { Engine::shared().reset(); }
// The span is 0 because this kind runs what is ready and moves no clock.
void KQDispatchTesting::runUntilIdle() { Engine::shared().pump(Engine::PumpKind::Idle, 0); }
void KQDispatchTesting::runUntilQuiet(double limitSeconds) {
  Engine::shared().pump(Engine::PumpKind::Quiet, secondsToNanos(limitSeconds));
}
void KQDispatchTesting::advance(double seconds) {
  // For example, advance(1.5) pumps a span of 1500000000 ns; a negative or NaN argument becomes 0.
  Engine::shared().pump(Engine::PumpKind::Advance, secondsToNanos(seconds));
}
void KQDispatchTesting::sleep(double seconds) {
  Engine::shared().pump(Engine::PumpKind::Sleep, secondsToNanos(seconds));
}
void KQDispatchTesting::setWallTime(double secondsSinceReferenceDate) {
  Engine::shared().setWallTime(secondsSinceReferenceDate);
}
void KQDispatchTesting::setBootTime(std::optional<KQBootTime> bootTime) {
  Engine::shared().setBootTime(bootTime);
}
// This only queues the handlers, so under the deterministic scheduler they run at the next pump or
// wait, not before this returns.
void KQDispatchTesting::deliverMemoryPressure(uint64_t level) { KQMemoryPressureSource::deliver(level); }

void KQDispatchTesting::deliverSignal(int signal) {
  if (!Engine::shared().deterministic())
    kq::detail::dispatchFatal("deliverSignal needs the deterministic scheduler");
  KQSignalSource::deliver(signal);
}
std::vector<std::string> KQDispatchTesting::blockedWaits() { return Engine::shared().blockedWaits(); }
