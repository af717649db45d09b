#pragma once

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQDispatchTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every test starts from an empty deterministic world with throwing assertions.
class DeterministicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kq::detail::setAssertionsThrow(true);
    KQDispatchTesting::installDeterministicScheduler();
    KQDispatchTesting::reset();
  }
  void TearDown() override { KQDispatchTesting::reset(); }
};

// The production scheduler on real threads; the next test gets the deterministic one back.
class ThreadedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kq::detail::setAssertionsThrow(true);
    KQDispatchTesting::reset();
    KQDispatchTesting::installThreadedScheduler();
  }
  void TearDown() override { KQDispatchTesting::installDeterministicScheduler(); }
};

// Runs `pump` and returns the text of the KQAssertionFailure it throws ("" if none).
template <class F>
std::string assertionText(F&& pump) {
  try {
    pump();
  } catch (const KQAssertionFailure& e) {
    return e.what();
  }
  return "";
}

inline double uptime() { return KQClock::now(KQClockKind::Uptime); }
