#pragma once

// Times each save of an account to the watch: a server-request reporter per
// running timing, ended as completed (with a code) or, after 130 s, as timed
// out. On internal installs the first time-out of the process puts up an
// alert that lets the tester keep waiting or end the accounts daemon.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQPersistentTimer.h"

class VXServerRequestReporter;
class KQUserNotification;

class ZEBAccountSigninAnalytics : public std::enable_shared_from_this<ZEBAccountSigninAnalytics> {
public:
    static constexpr double kTimeoutSeconds = 130;

    static std::shared_ptr<ZEBAccountSigninAnalytics> sharedInstance();
    static std::shared_ptr<ZEBAccountSigninAnalytics> initWithPrefix(std::string prefix);
    ~ZEBAccountSigninAnalytics();

    // Both run synchronously on the analytics queue; never call them from it.
    void startTiming(const std::string& name);
    void endTimingWithError(const std::string& name, const KQErrorRef& error);

    // Whether the alert is up afterwards.
    bool presentAlertWithName(const std::string& name);
    void alertResponseWithResponseFlags(uint32_t responseFlags);
    void recordButtonPress(uint32_t response);

    // The reporter code of an outcome: 200 without error, else |code| + 10.
    static int64_t reportCodeForError(const KQErrorRef& error);

    bool alreadyTimedOut() const { return alreadyTimedOut_; }
    const std::string& presentedAlertName() const { return presentedAlertName_; }
    const KQQueueRef& queue() const { return queue_; }

private:
    explicit ZEBAccountSigninAnalytics(std::string prefix);
    void endTiming(const std::string& fullName, bool timedOut, const KQErrorRef& error);
    void timeout(const KQPersistentTimerRef& timer);
    void dismissAlert();

    KQQueueRef queue_;
    std::string prefix_;
    std::map<std::string, std::shared_ptr<VXServerRequestReporter>> reporters_;
    std::map<std::string, KQPersistentTimerRef> timers_;
    bool alreadyTimedOut_ = false;
    std::string presentedAlertName_;
    std::shared_ptr<KQUserNotification> alert_;
    bool alertSourceUp_ = false;
};
