#pragma once

// Named background jobs of a service: each job is a dictionary with a time
// window and conditions, kept under the root so it outlives the process, and
// handed back to the service's job handler once, when its window has opened
// and its conditions hold (or its window has ended: then marked expired).
// A job leaves the table once its handler has returned (a process that ends
// before that hands it over again at its next start).
//
// Each job rides on a background activity "<service>.job.<name>", so under
// the launch host a job that falls due while its daemon is not running
// starts the daemon; the daemon's next `initialize` picks the job up.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

// Job entries.
extern const char* const KQBackgroundJobStartDateKey;            // double, seconds since 2001
extern const char* const KQBackgroundJobEndDateKey;              // double, same scale
extern const char* const KQBackgroundJobAdjustDatesKey;          // bool
extern const char* const KQBackgroundJobNetworkRequiredKey;      // bool
extern const char* const KQBackgroundJobCellularAllowedKey;      // bool
extern const char* const KQBackgroundJobAllowedDuringVoiceCallKey;  // bool
extern const char* const KQBackgroundJobAllowedDuringRoamingKey;    // bool
extern const char* const KQBackgroundJobPowerLevelKey;           // int64: 1 plain, 2 optimised
extern const char* const KQBackgroundJobScreenBlankedTimeKey;    // double, seconds
extern const char* const KQBackgroundJobPluggedInTimeKey;        // double, seconds
extern const char* const KQBackgroundJobBatteryLevelKey;         // double, percent
extern const char* const KQBackgroundJobUserContextKey;          // any property-list value
// Written by the scheduler into the jobs it hands back.
extern const char* const KQBackgroundJobStatusKey;               // int64, below
extern const char* const KQBackgroundJobExpiredKey;              // bool
extern const char* const KQBackgroundJobNetworkMetKey;           // bool
extern const char* const KQBackgroundJobScreenBlankedMetKey;     // bool
extern const char* const KQBackgroundJobPluggedInMetKey;         // bool
extern const char* const KQBackgroundJobBatteryLevelMetKey;      // bool

inline constexpr int64_t KQBackgroundJobStatusInvalid = 1;
inline constexpr int64_t KQBackgroundJobStatusSatisfied = 2;

class KQBackgroundTaskScheduler {
public:
    using JobHandler = std::function<void(const std::string& jobName, const KQValue& job)>;

    // One per service and process: the handler runs on `queue` (the main
    // queue when none) for each due job. Jobs left from an earlier process
    // are scheduled again. False for an empty identifier, one with "/", or
    // a second call for the same service.
    static bool initialize(const std::string& serviceIdentifier, KQQueueRef queue, JobHandler handler);

    // These act on an initialised service only (else nothing / nil). Adding
    // replaces a job of the same name; a job must be a dictionary.
    static void addJob(const std::string& serviceIdentifier, const std::string& name, const KQDictionary& job);
    static void removeJob(const std::string& serviceIdentifier, const std::string& name);
    // The job dictionary, or nil.
    static KQValue copyJob(const std::string& serviceIdentifier, const std::string& name);
    // name -> job, every job of the service.
    static KQDictionary copyAllJobs(const std::string& serviceIdentifier);
};
