/*
 * Checks timer sources against a clock that the tests move themselves through KQDispatchTesting,
 * so fire times can be compared as exact numbers. advance moves uptime along with the other
 * clocks, while sleep leaves uptime where it is. Recorder creates resumed timers whose handlers
 * log a name and the uptime, and the tests read that log after each step. Tests that need their
 * own handlers create the source directly and must resume it before it delivers.
 */
#include "platform/dispatch/KQTimerSource.h"
#include "platform/dispatch/tests/DispatchTestSupport.h"

using Timers = DeterministicTest;

namespace {
// Logs fires from several timers in one list, in the order they arrive. The handlers hold this, so
// a Recorder must outlive the events of its timers.
struct Recorder {
  std::vector<std::pair<std::string, double>> fires;
  KQTimerSourceRef add(const KQQueueRef& q, const char* name, KQClockKind clock, double start,
                       double interval = 0) {
    auto t = KQTimerSource::create(q, clock, start, interval, 0.1);
    // The handler belongs to the timer, so capturing the shared reference would make the timer
    // keep itself alive.
    KQTimerSource* raw = t.get();
    t->setEventHandler([this, name, raw] {
      // Adds one entry per count in data(), so an event that reports several expirations adds
      // several entries with the same uptime.
      for (uint64_t i = 0; i < raw->data(); ++i) fires.emplace_back(name, uptime());
    });
    t->resume();
    return t;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& f : fires) out.push_back(f.first);
    return out;
  }
};
}  // namespace

TEST_F(Timers, DeviceSleepFiresContinuousAndWallTimersWhileUptimeTimersKeepTheirRemainingTime) {
  auto q = KQQueue::serial("com.test.timers");
  Recorder r;
  const double t0 = uptime();
  auto up = r.add(q, "uptime", KQClockKind::Uptime, 10);
  auto cont = r.add(q, "continuous", KQClockKind::Continuous, 10);
  auto wall = r.add(q, "wall", KQClockKind::Wall, 10);
  KQDispatchTesting::advance(4);
  // After 4 awake and 20 asleep, the continuous and wall clocks stand at 24, past their deadline
  // of 10. Uptime stands at 4, so its timer still has 6 to go.
  KQDispatchTesting::sleep(20);
  EXPECT_EQ(r.names(), (std::vector<std::string>{"continuous", "wall"}));
  EXPECT_EQ(uptime() - t0, 4.0);
  // Stops at 9.999 of uptime, just short of the deadline; the next 0.001 must fire it.
  KQDispatchTesting::advance(5.999);
  EXPECT_EQ(r.fires.size(), 2u);
  KQDispatchTesting::advance(0.001);
  ASSERT_EQ(r.fires.size(), 3u);
  EXPECT_EQ(r.fires[2].first, "uptime");
  EXPECT_DOUBLE_EQ(r.fires[2].second - t0, 10.0);
  for (auto& t : {up, cont, wall}) t->cancel();
}

TEST_F(Timers, RepeatingContinuousTimerKeepsFiringOnItsGridThroughSleep) {
  auto q = KQQueue::serial("com.test.timers");
  Recorder r;
  const double t0 = uptime();
  // Deadlines fall on 5, 10, 15 and so on. The sleep takes the continuous clock from 10 to 27, and
  // the next deadline is 30, not 32.
  auto t = r.add(q, "tick", KQClockKind::Continuous, 5, 5);
  KQDispatchTesting::advance(10);
  ASSERT_EQ(r.fires.size(), 2u);
  EXPECT_EQ(r.fires[1].second - t0, 10.0);
  KQDispatchTesting::sleep(17);  // deadlines 15, 20, 25 pass while asleep
  EXPECT_EQ(r.fires.size(), 5u);
  KQDispatchTesting::advance(3);  // continuous 30: back on the grid
  EXPECT_EQ(r.fires.size(), 6u);
  EXPECT_EQ(t->interval(), 5.0);
  EXPECT_DOUBLE_EQ(t->leeway(), 0.1);
  t->cancel();
}

TEST_F(Timers, CancelStopsEventsAndRunsTheCancelHandlerOnce) {
  auto q = KQQueue::serial("com.test.timers");
  int events = 0, cancels = 0;
  auto t = KQTimerSource::create(q, KQClockKind::Uptime, 1, 1, 0);
  t->setEventHandler([&] {
    // Cancels from inside the handler on the second event. The clock goes on to 5, so deadlines 3
    // to 5 would show up as extra events.
    if (++events == 2) t->cancel();
  });
  t->setCancelHandler([&] { ++cancels; });
  t->resume();
  KQDispatchTesting::advance(5);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(t->isCancelled());
  // A second cancel must be harmless, and the run that follows gives a repeated cancel handler the
  // chance to show itself.
  t->cancel();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(cancels, 1);

  // An event already queued when the timer is cancelled does not run.
  int late = 0;
  auto u = KQTimerSource::create(q, KQClockKind::Uptime, 1, 0, 0);
  u->setEventHandler([&] { ++late; });
  u->resume();
  // With the queue suspended, the deadline at 1 passes but its event cannot run, which leaves room
  // to cancel in between.
  q->suspend();
  KQDispatchTesting::advance(2);
  u->cancel();
  q->resume();
  KQDispatchTesting::runUntilQuiet();
  EXPECT_EQ(late, 0);
}

TEST_F(Timers, SuspendedTimerDeliversOneMergedEventOnResume) {
  auto q = KQQueue::serial("com.test.timers");
  Recorder r;
  auto t = KQTimerSource::create(q, KQClockKind::Uptime, 1, 0, 0);
  int events = 0;
  t->setEventHandler([&] { ++events; });
  KQDispatchTesting::advance(3);  // never resumed yet
  EXPECT_EQ(events, 0);
  t->resume();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(events, 1);

  auto rep = r.add(q, "rep", KQClockKind::Uptime, 1, 1);
  // add() has already resumed the timer, so this suspends a running one. Deadlines 1, 2 and 3 pass
  // before the resume at 3.5, yet only one entry is expected.
  rep->suspend();
  KQDispatchTesting::advance(3.5);
  EXPECT_TRUE(r.fires.empty());
  rep->resume();
  KQDispatchTesting::runUntilIdle();
  EXPECT_EQ(r.fires.size(), 1u);
  // Reaches 4, the next deadline on the original grid. Counting from the resume would have given
  // 4.5.
  KQDispatchTesting::advance(0.5);  // re-armed on its grid
  EXPECT_EQ(r.fires.size(), 2u);
  rep->cancel();
  // t is already resumed, so another resume has no suspend to balance and must assert.
  EXPECT_NE(assertionText([&] {
              t->resume();
              t->resume();
            }).find("below zero"),
            std::string::npos);
}

TEST_F(Timers, SetTimerReschedulesFromNow) {
  auto q = KQQueue::serial("com.test.timers");
  Recorder r;
  const double t0 = uptime();
  auto t = r.add(q, "t", KQClockKind::Uptime, 10);
  KQDispatchTesting::advance(5);
  // Set at 5 with a delay of 2, so it fires at 7. The single entry shows that the old deadline of
  // 10 was replaced.
  t->setTimer(2, 0, 0);
  KQDispatchTesting::runUntilQuiet();
  ASSERT_EQ(r.fires.size(), 1u);
  EXPECT_EQ(r.fires[0].second - t0, 7.0);
}
