#pragma once

// callmirrord's start-up: the program name for the watch-phone framework's
// logging, the replication objects, the walkie-talkie contact suggestions,
// the performance-testing hook and the two test automatons, kept alive in
// one process array for the life of the process; then the termination
// signal, which ends the process once the voicemail replication is told.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class VoicemailCompanionReplication;

// No behaviour of its own in this daemon.
class QOFCompanionPerfTesting : public KQObject {
    KQ_CLASS(QOFCompanionPerfTesting, KQObject)

public:
    static std::shared_ptr<QOFCompanionPerfTesting> init() {
        return std::shared_ptr<QOFCompanionPerfTesting>(new QOFCompanionPerfTesting());
    }

protected:
    QOFCompanionPerfTesting() = default;
};

struct QOFTelephonyReplicationHost {
    // 0, or the errno of a failure to ignore the default SIGTERM action.
    using IgnoreDefault = std::function<int()>;
    using Exit = std::function<void(int status)>;

    // Runs start-up steps 1 to 6; the caller then runs the main run loop.
    static void start(const char* programPath, IgnoreDefault ignoreDefault = {});
    // The SIGTERM handling: on the termination queue, log, tell the voicemail replication, exit 0.
    static void handleTermination(Exit exit);
    // The eight objects, in start-up order (empty before start).
    static const std::vector<std::shared_ptr<KQObject>>& keptObjects();
    static KQQueueRef terminationQueue();
    static void resetForTesting();
};
