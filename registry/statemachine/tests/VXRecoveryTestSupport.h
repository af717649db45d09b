/*
 * Provides a scripted recovery step, delegates that record what they are told, and a fixture that
 * builds a manager around them. Step and manager events go into one shared journal, stamped with
 * whole virtual seconds, so a test can check order and timing from a single list. A test usually
 * builds steps with step(), adds them to the result of manager(), calls recover() and then reads
 * the journal. The journal locks its list, because events are noted from several queues.
 */
#pragma once

// What the recovery tests share: a scriptable step, a delegate that records
// what it hears, and a fixture on the active watch's database path.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/statemachine/VXRecoveryManager.h"

// Records the reports a step makes.
class ReportCounter : public VXRecoveryManagerStepDelegate {
public:
    void stepFinished(const std::shared_ptr<VXRecoveryStep>&) override { ++reports; }
    // Atomic, because a step may report from another queue than the one that reads the count.
    std::atomic<int> reports{0};
};

// Events of one test, stamped with virtual seconds since the test began.
class RecoveryJournal {
public:
    void note(const std::string& event) {
        std::lock_guard lock(mutex_);
        // The cast drops the fraction: an event 2.9 seconds after the origin is written as "name
        // start@2". Tests should therefore use whole seconds for times they want to tell apart.
        events_.push_back(event + "@" + std::to_string(static_cast<int>(KQClock::now(KQClockKind::Uptime) - origin_)));
    }
    // Returns a copy made under the lock, so the caller can walk it while further events are
    // noted.
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // List and origin change under one lock, so no event in the new list can carry a time counted
    // from the old origin.
    void restart() {
        std::lock_guard lock(mutex_);
        events_.clear();
        origin_ = KQClock::now(KQClockKind::Uptime);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
    double origin_ = KQClock::now(KQClockKind::Uptime);
};

// A step that answers `answer`, optionally reports from inside start or
// `reportAfter` seconds later, optionally blocks start for `blockFor`.
class VXTestRecoveryStep : public VXRecoveryStep {
    KQ_CLASS(VXTestRecoveryStep, VXRecoveryStep)

public:
    struct Script {
        double answer = 0;
        bool reportInStart = false;
        // A negative value means no later report. 0 does count as a time: the report is then
        // queued with no delay instead of being made inside start.
        double reportAfter = -1;
        double blockFor = 0;
        double holdFor = 0;  // the step stays "running" (blocking its start) this long before answering
        std::optional<ClassSet> dependencies = std::nullopt;
    };

    static std::shared_ptr<VXTestRecoveryStep> init(std::string name, Script script,
                                                    std::shared_ptr<RecoveryJournal> journal) {
        auto step = std::shared_ptr<VXTestRecoveryStep>(new VXTestRecoveryStep());
        step->name_ = std::move(name);
        step->script_ = std::move(script);
        step->journal_ = std::move(journal);
        return step;
    }
    // The name is the one thing that is stored. A decoded step has a default script and no
    // journal: it answers 0, makes no report and notes nothing.
    static std::shared_ptr<VXTestRecoveryStep> initWithCoder(KQCoder& coder) {
        return init(coder.decodeStringForKey("name"), {}, nullptr);
    }
    void encodeWithCoder(KQCoder& coder) const override { coder.encodeObjectForKey(KQValue(name_), "name"); }
    // Name alone decides, so a decoded step equals its original, and two steps with one name are
    // equal whatever their scripts say. The hash uses the same field and has to stay in line with
    // this.
    bool isEqual(const KQObject& other) const override {
        auto* step = kq::as<const VXTestRecoveryStep>(&other);
        return step && step->name_ == name_;
    }
    uint64_t hash() const override { return std::hash<std::string>{}(name_); }
    std::string description() const override { return "test " + name_; }

    double start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) override {
        note("start");
        // Nobody signals this semaphore, so the wait ends by its time-out and blocks the calling
        // queue for `blockFor` seconds.
        if (script_.blockFor > 0) KQSemaphore::create(0)->wait(script_.blockFor);
        auto me = selfStep();
        // This report reaches the delegate before start has returned its answer. If `reportAfter`
        // is set too, the step reports twice.
        if (script_.reportInStart) delegate->stepFinished(me);
        if (script_.reportAfter >= 0) {
            // `me` is captured to keep the step alive until the block runs; the raw `this` is
            // valid just because of it.
            KQQueue::global()->after(script_.reportAfter, [delegate, me, this] {
                note("report");
                delegate->stepFinished(me);
            });
        }
        return script_.answer;
    }
    bool respondsToTimeoutHandler() const override { return true; }
    void timeoutHandler() override { note("timeoutHandler"); }
    bool respondsToInvalidate() const override { return true; }
    void invalidate() override { note("invalidate"); }
    std::optional<ClassSet> dependencies() const override { return script_.dependencies; }

private:
    void note(const std::string& what) {
        if (journal_) journal_->note(name_ + " " + what);
    }
    std::string name_;
    Script script_;
    std::shared_ptr<RecoveryJournal> journal_;
};

// Writes the manager's callbacks to the same journal as the steps, so "did-begin" or "inactive"
// can be placed among their starts and reports.
class RecordingRecoveryDelegate : public VXRecoveryManagerDelegate {
public:
    explicit RecordingRecoveryDelegate(std::shared_ptr<RecoveryJournal> journal) : journal_(std::move(journal)) {}
    void recoveryManagerDidBeginRecovery(const std::shared_ptr<VXRecoveryManager>&) override { journal_->note("did-begin"); }
    void recoveryManagerDidEndRecovery(const std::shared_ptr<VXRecoveryManager>&) override { journal_->note("did-end"); }
    void recoveryManagerActiveStateDidChange(const std::shared_ptr<VXRecoveryManager>&, bool active) override {
        journal_->note(active ? "active" : "inactive");
    }

private:
    std::shared_ptr<RecoveryJournal> journal_;
};

class RecoveryTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        journal = std::make_shared<RecoveryJournal>();
        delegateQueue = KQQueue::serial("com.test.delegate");
        path = VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(kWatch);
    }

    // An empty `at` selects the default `path`. Each call replaces the `delegate` member, and the
    // old and new delegates write to the same journal.
    std::shared_ptr<VXRecoveryManager> manager(const std::string& at = {}) {
        auto made = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(at.empty() ? path : at, kWatch, "test");
        made->setDelegateQueue(delegateQueue);
        delegate = std::make_shared<RecordingRecoveryDelegate>(journal);
        made->setDelegate(delegate);
        return made;
    }
    std::shared_ptr<VXTestRecoveryStep> step(const std::string& name, VXTestRecoveryStep::Script script = {}) {
        return VXTestRecoveryStep::init(name, std::move(script), journal);
    }
    // Starts recovery and runs until it has ended.
    void recover(const std::shared_ptr<VXRecoveryManager>& m) {
        m->setRecoveryRequested(true);
        m->recover();
        runUntilQuiet();
    }
    bool exists(const std::string& at) { return KQFileManager::defaultManager()->fileExistsAtPath(at); }
    // Counts state writes by their log line, so a change to that wording in the manager makes this
    // return 0.
    size_t writes() { return log().count("Recovery manager has actually changed, so writing"); }

    // The parse result is dereferenced unchecked, so these literals have to stay valid UUID
    // strings.
    static inline const KQUUID kWatch = *KQUUID::initWithUUIDString("11111111-2222-4333-8444-555555555555");
    static inline const KQUUID kBluetooth = *KQUUID::initWithUUIDString("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    static inline const KQUUID kNewBluetooth = *KQUUID::initWithUUIDString("BBBBBBBB-CCCC-4DDD-8EEE-FFFFFFFFFFFF");

    std::shared_ptr<RecoveryJournal> journal;
    std::shared_ptr<RecordingRecoveryDelegate> delegate;
    KQQueueRef delegateQueue;
    std::string path;
};
