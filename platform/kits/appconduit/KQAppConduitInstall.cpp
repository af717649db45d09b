/*
 * Carries app installs to the watch over the device link and defines how their messages are read
 * and built. When the process-wide flag is set, installOnWatch hands the install to WatchInstalls,
 * which sends a request and files a Pending entry under its identifier. Progress reports go on to
 * the observers; the answer, a failed send or the timeout takes the entry out and ends the install
 * through finishInstall. Whichever comes first wins, and later events find no entry.
 * KQAppConduitWatchInstallFor plays the other end, working out from a script what a watch reports
 * and answers.
 */
#include "platform/kits/appconduit/KQAppConduitInstall.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>

#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXService.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"

namespace {

KQ_LOG_HANDLE(installLog, "com.orvane.appconduit", "install")

// Long enough for a large app to copy; a watch without the install service never answers.
constexpr double kAnswerTimeout = 120.0;
// A watch that declines without saying why.
constexpr const char kCouldNotInstall[] = "the watch could not install the app";

// Off until KQAppConduitInstallOnWatchOverDeviceLink is called, and off again after a test reset.
// It is atomic because the connection's queue reads it while another thread may set it.
std::atomic<bool>& installsOnWatch() {
    static auto* flag = [] {
        auto* made = new std::atomic<bool>(false);
        kq::detail::addTestResetHook([made] { made->store(false); });
        return made;
    }();
    return *flag;
}

// Data that holds no dictionary becomes an empty one, so the readers below treat it as a message
// with its keys missing.
KQDictionary decoded(const KQData& bytes) {
    const KQValue value = KQPlist::valueFromData(bytes);
    return value.isDictionary() ? value.dictionaryValue() : KQDictionary();
}

// A step of a watch install as the watch reports it.
KQDictionary progressMessage(const std::string& bundleID, int64_t phase, double progress) {
    return KQDictionary{{KQAppConduitInstallBundleIDKey, bundleID},
                        {KQAppConduitInstallPhaseKey, phase},
                        {KQAppConduitInstallProgressKey, progress}};
}

KQErrorRef installError(int64_t code, const std::string& text) {
    return KQError::make(KQAppConduitErrorDomain, code, {{KQLocalizedDescriptionKey, text}});
}

}  // namespace

// An install looks at the flag when its block runs, so installs already waiting on the queue are
// affected as well.
void KQAppConduitInstallOnWatchOverDeviceLink() { installsOnWatch().store(true); }

std::optional<KQAppConduitInstallProgressReport> KQAppConduitInstallProgressFromData(const KQData& bytes) {
    const KQDictionary report = decoded(bytes);
    const KQValue bundleID = report.get(KQAppConduitInstallBundleIDKey), phase = report.get(KQAppConduitInstallPhaseKey),
                 progress = report.get(KQAppConduitInstallProgressKey);
    if (!bundleID.isString() || bundleID.stringValue().empty() || !phase.isInteger() || !progress.isNumber())
        return std::nullopt;
    const double percent = progress.doubleValue();
    // NaN has to be refused before the clamp, which cannot bring it into range; infinities are
    // refused too. Finite values are limited instead: 130 becomes 100 and -5 becomes 0, while
    // phase 3 drops the whole report.
    if ((phase.integerValue() != 1 && phase.integerValue() != 2) || !std::isfinite(percent)) return std::nullopt;
    return KQAppConduitInstallProgressReport{bundleID.stringValue(), phase.integerValue(), std::clamp(percent, 0.0, 100.0)};
}

KQDictionary KQAppConduitInstallProgressMessage(const KQAppConduitInstallProgressReport& report) {
    return progressMessage(report.bundleID, report.phase, report.progress);
}

KQAppConduitInstallAnswer KQAppConduitInstallAnswerFromData(const KQData& bytes) {
    const KQDictionary answer = decoded(bytes);
    KQAppConduitInstallAnswer out;
    out.bundleID = answer.get(KQAppConduitInstallBundleIDKey).stringValue();
    const KQValue installed = answer.get(KQAppConduitInstallInstalledKey);
    // Just a boolean true counts as installed. A missing key or a value of another type reads as a
    // refusal, so a damaged answer does not mark an app as installed.
    out.installed = installed.isBool() && installed.boolValue();
    if (!out.installed) out.error = answer.get(KQAppConduitInstallErrorKey).stringValue();
    return out;
}

KQDictionary KQAppConduitInstallAnswerMessage(const KQAppConduitInstallAnswer& answer) {
    KQDictionary message{{KQAppConduitInstallBundleIDKey, answer.bundleID}, {KQAppConduitInstallInstalledKey, answer.installed}};
    if (!answer.installed && !answer.error.empty()) message.set(KQAppConduitInstallErrorKey, answer.error);
    return message;
}

// Works out the whole exchange at once. The script may hold Steps, the progress values used for
// both phases, and Failures, which maps an app to the Phase, Progress and Error of its failure.
KQAppConduitWatchInstall KQAppConduitWatchInstallFor(const KQDictionary& request, const KQDictionary& script) {
    KQAppConduitWatchInstall install;
    const std::string bundleID = request.get(KQAppConduitInstallBundleIDKey).stringValue();
    if (bundleID.empty()) {
        install.answer = KQAppConduitInstallAnswerMessage({bundleID, false, "the request names no app"});
        return install;
    }
    const KQArray steps = script.get("Steps").isArray() ? script.get("Steps").arrayValue() : KQArray{0.0, 50.0, 100.0};
    const KQValue failure = script.get("Failures").dictionaryValue().get(bundleID);
    const KQDictionary failing = failure.dictionaryValue();
    const bool fails = failure.isDictionary();
    // Phase 0 stands for no failure, since the loop below runs through 1 and 2. A failure that
    // names no Phase happens in phase 1.
    const int64_t failPhase = fails ? (failing.contains("Phase") ? failing.get("Phase").integerValue() : 1) : 0;
    const double failAt = failing.get("Progress").doubleValue();
    for (int64_t phase : {int64_t(1), int64_t(2)}) {
        for (const KQValue& step : steps) {
            // A step equal to failAt is still reported; the first one above it ends the phase, so
            // this expects rising steps. With the default steps and a failure in phase 2 at 50,
            // the messages are phase 1 at 0, 50 and 100, then phase 2 at 0 and 50, and the answer
            // is a failure.
            if (phase == failPhase && step.doubleValue() > failAt) break;
            install.progress.push_back(progressMessage(bundleID, phase, step.doubleValue()));
        }
        if (phase == failPhase) break;
    }
    install.answer = KQAppConduitInstallAnswerMessage(
        {bundleID, !fails, !fails ? std::string() : failing.get("Error").isString() ? failing.get("Error").stringValue() : kCouldNotInstall});
    return install;
}

// ---- the phone's side (all on the connection's queue)

class KQAppConduitDeviceConnection::WatchInstalls : public QLXServiceDelegate,
                                                     public std::enable_shared_from_this<WatchInstalls> {
public:
    // What finishInstall needs once the outcome is known; the watch's messages carry neither the
    // device nor the completion.
    struct Pending {
        std::string bundleID;
        Device device;
        DoneCompletion completion;
    };

    // The connection owns this object, so a strong pointer back would keep both alive for good.
    explicit WatchInstalls(std::weak_ptr<KQAppConduitDeviceConnection> connection) : connection_(std::move(connection)) {}

    void start(const std::string& bundleID, const Device& device, DoneCompletion completion) {
        auto connection = connection_.lock();
        if (!connection) return;
        ensureService(connection->queue());
        auto bytes = KQPlist::dataFromValue(KQValue(KQDictionary{{KQAppConduitInstallBundleIDKey, bundleID}}), KQPlistFormat::Binary);
        auto request = QLXProtobuf::initWithProtobufData(bytes.value_or(KQData{}), KQAppConduitInstallMessageInstall, false);
        const KQDictionary options{{QLXSendMessageOptionTimeoutKey, kAnswerTimeout}, {QLXSendMessageOptionExpectsPeerResponseKey, true}};
        std::string identifier;
        KQErrorRef refused;
        // A send refused on the spot ends the install here. No entry is filed and no timer
        // started, so nothing can end it a second time.
        if (!service_->sendProtobufToDestinationsPriorityOptionsIdentifierError(request, KQSet{KQValue(QLXDefaultPairedDevice)}, 300,
                                                                                options, &identifier, &refused)) {
            KQLogError(installLog(), "Install of %{public}@ not sent: %{public}@", bundleID,
                       refused ? refused->description() : std::string("(no error)"));
            connection->finishInstall(bundleID, device, installError(KQAppConduitErrorWatchUnreachable, "the watch is not reachable"),
                                      completion);
            return;
        }
        KQLogDefault(installLog(), "Install of %{public}@ sent to the watch as %{public}@", bundleID, identifier);
        // This code and the delegate callbacks share one serial queue, so the entry is in place
        // before such a callback can look for it.
        pending_[identifier] = Pending{bundleID, device, std::move(completion)};
        // The timer is not cancelled when the answer comes. If the watch answers after 5 seconds,
        // the entry is gone by then and the call to fail at 120 seconds finds nothing.
        connection->queue()->after(kAnswerTimeout, [weak = weak_from_this(), identifier] {
            if (auto self = weak.lock()) self->fail(identifier, "the watch did not answer");
        });
    }

    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&, const std::string& identifier,
                                                         bool success, const KQErrorRef&) override {
        // A successful send ends nothing: the message has gone out, but the app counts as
        // installed only when the answer says so.
        if (!success) fail(identifier, "the watch did not take the install");
    }

private:
    // The service is set up for the first install and kept for later ones. Its handlers hold this
    // object weakly, since the service itself belongs to it.
    void ensureService(const KQQueueRef& queue) {
        if (service_) return;
        service_ = QLXService::initWithService(KQAppConduitInstallServiceName);
        service_->addDelegateQueue(weak_from_this(), queue);
        std::weak_ptr<WatchInstalls> weak = weak_from_this();
        service_->setProtobufActionForIncomingRequestsOfType(
            [weak](const QLXProtobufRef& protobuf) {
                auto self = weak.lock();
                if (!self) return;
                if (auto report = KQAppConduitInstallProgressFromData(protobuf->data())) self->progressed(*report);
                else KQLogError(installLog(), "Dropped a progress report of the watch (%zu bytes)", protobuf->data().size());
            },
            KQAppConduitInstallMessageProgress);
        service_->setProtobufActionForIncomingResponsesOfType(
            [weak](const QLXProtobufRef& protobuf) {
                // The response names the request it answers, which is the key that start filed the
                // entry under. One without a context cannot be matched and is dropped.
                if (auto self = weak.lock(); self && protobuf->context())
                    self->answered(protobuf->context()->incomingResponseIdentifier(),
                                   KQAppConduitInstallAnswerFromData(protobuf->data()));
            },
            KQAppConduitInstallMessageInstall);
    }

    // Only installs this phone asked for are relayed.
    void progressed(const KQAppConduitInstallProgressReport& report) {
        auto connection = connection_.lock();
        if (!connection) return;
        // A report names its app but not its request, hence the search by app. Stopping at the
        // first match gives one notification per report even if two installs of that app are
        // pending. Once no entry is left for the app, late reports are dropped.
        for (const auto& [identifier, pending] : pending_)
            if (pending.bundleID == report.bundleID) {
                connection->notifyProgress(report.bundleID, report.progress, report.phase);
                return;
            }
    }

    void answered(const std::string& identifier, const KQAppConduitInstallAnswer& answer) {
        auto pending = take(identifier);
        auto connection = connection_.lock();
        if (!pending || !connection) return;
        if (answer.installed) {
            connection->finishInstall(pending->bundleID, pending->device, nullptr, pending->completion);
            return;
        }
        // A refusal gives code 4 with the watch's own text, or the stock text if it sent none.
        // Silence or a failed send gives code 5 instead, through fail.
        const std::string& why = answer.error;
        KQLogError(installLog(), "The watch did not install %{public}@: %{public}@", pending->bundleID, why);
        connection->finishInstall(pending->bundleID, pending->device,
                                  installError(KQAppConduitErrorWatchRefused, why.empty() ? kCouldNotInstall : why),
                                  pending->completion);
    }

    // Serves both the failed send and the timer, so it must cope with an install that has already
    // ended; take then returns nothing and the call has no effect.
    void fail(const std::string& identifier, const std::string& why) {
        auto pending = take(identifier);
        auto connection = connection_.lock();
        if (!pending || !connection) return;
        KQLogError(installLog(), "Install of %{public}@: %{public}@", pending->bundleID, why);
        connection->finishInstall(pending->bundleID, pending->device, installError(KQAppConduitErrorWatchUnreachable, why),
                                  pending->completion);
    }

    // Removes the entry as it hands it over, so an install ends once however many events follow,
    // and pending_ no longer holds it when the completion runs.
    std::optional<Pending> take(const std::string& identifier) {
        auto it = pending_.find(identifier);
        if (it == pending_.end()) return std::nullopt;
        Pending pending = std::move(it->second);
        pending_.erase(it);
        return pending;
    }

    std::weak_ptr<KQAppConduitDeviceConnection> connection_;
    QLXServiceRef service_;
    std::map<std::string, Pending> pending_;  // by the request's identifier
};

// Expects to run on the connection's queue, after the installing state was stored. False leaves
// the caller to go through the local steps. After true the outcome comes through finishInstall,
// which has already run if the send was refused.
bool KQAppConduitDeviceConnection::installOnWatch(const std::string& bundleID, const Device& device, const DoneCompletion& completion) {
    if (!installsOnWatch().load()) return false;
    if (!watchInstalls_)
        watchInstalls_ = std::make_shared<WatchInstalls>(std::static_pointer_cast<KQAppConduitDeviceConnection>(shared_from_this()));
    watchInstalls_->start(bundleID, device, completion);
    return true;
}
