/*
 * Runs one command against the registry daemon or the watch simulator and returns an exit status.
 * parseArguments() turns the words into Options and refuses bad mixes, so run() and the functions
 * behind it lean on those checks. A pairing is followed by Road, a step machine that re-reads the
 * registry at each notification and prints the steps it finds passed; unpairing uses a smaller
 * check of the same kind. Both register for notifications first, then send the request, then stay
 * in the main run loop until finish() records a status and stops it. The remaining commands make a
 * call or two and return without the loop.
 */
#include "registry/tools/kqpair/KQPairTool.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCPairingDelegate.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "registry/bluetooth/KWAdvertiser.h"
#include "registry/bluetooth/VXPairingStrategyRecord.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/dispatch/KQRunLoop.h"

namespace kq::kqpair {

namespace {

// A steady clock, so setting the system time during a long pairing cannot make the stamps jump or
// run backwards.
const auto gStart = std::chrono::steady_clock::now();
// Set once by run() before any command prints.
bool gTimings = false;

// With --timings each line carries the seconds since kqpair started.
void say(const std::string& line) {
    std::cout << "kqpair: ";
    if (gTimings) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - gStart).count();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[+%.3fs] ", seconds);
        std::cout << stamp;
    }
    // endl flushes each line, so progress shows as it happens even when the output goes to a pipe.
    std::cout << line << std::endl;
}

// Empty text is refused too; answerPasscode() relies on that to treat a missing passcode like an
// unusable one. The cast is needed because isdigit is undefined for negative char values.
bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The road's end: the first status given is the process's; the main run
// loop returns after the current block, and main ends the process normally.
std::optional<int> gStatus;
void finish(int status) {
    if (!gStatus) gStatus = status;
    KQRunLoop::main().stop();
}

// One request on watchsim's control socket.
std::optional<KQDictionary> askSimulator(KQDictionary message) {
    return kq::detail::socketAsk("watchsim.sock", std::move(message));
}

// watchsim's status; none, with `error` saying why, when watchsim does not answer or answers an error.
std::optional<KQDictionary> simulatorStatus(std::string& error) {
    auto status = askSimulator({{"op", "status"}});
    if (!status) {
        error = "watchsim does not answer on run/watchsim.sock";
        return std::nullopt;
    }
    if (!status->get("ok").boolValue()) {
        const std::string reason = status->get("error").stringValue();
        error = "watchsim answered its status with an error: " + (reason.empty() ? std::string("no reason given") : reason);
        return std::nullopt;
    }
    return status;
}

// The simulated watch on the radio (`wanted`, else the first): its identifier and advertised name.
bool radioPeerOfSimulator(const std::string& wanted, std::string& peer, std::string& name, std::string& error) {
    auto status = simulatorStatus(error);
    if (!status) return false;
    for (const KQValue& entry : status->get("radio").arrayValue()) {
        KQDictionary radio = entry.dictionaryValue();
        if (!wanted.empty() && radio.get("peer").stringValue() != wanted) continue;
        peer = radio.get("peer").stringValue();
        name = radio.get("name").stringValue();
        return true;
    }
    // Reached when the list is empty or no entry matched; `peer` and `name` are then still what
    // the caller passed in.
    error = wanted.empty() ? "watchsim hosts no watch on the radio" : "watchsim has no radio peer " + wanted;
    return false;
}

// What the watch shows to be scanned: its advertised name and its key.
bool pairingDataFromSimulator(const std::string& wanted, std::string& name, KQData& key, std::string& error) {
    std::string peer;
    if (!radioPeerOfSimulator(wanted, peer, name, error)) return false;
    // The status names the peers but the key takes a request of its own. It is made with the peer
    // just resolved, so an empty `wanted` still asks for one definite watch.
    auto data = askSimulator({{"op", "radioPairingData"}, {"peer", peer}});
    if (!data || !data->get("oobKey").isData()) {
        error = "watchsim shows no pairing key for " + peer;
        return false;
    }
    key = data->get("oobKey").dataValue();
    return true;
}

// Clamps to 0..1, then adds 0.5 before the cast cuts the fraction off, which rounds to the nearest
// whole: 0.426 becomes 43.1 and prints "43%", while 1.7 prints "100%".
std::string percent(double fraction) {
    if (fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    return std::to_string(int(fraction * 100 + 0.5)) + "%";
}

// The labels of the watch-support daemons, which the privileged daemon switches as one group.
std::vector<std::string> watchSupportLabels() {
    std::vector<std::string> labels;
    // With an error code the iterator's constructor gives an empty range for a missing directory
    // instead of throwing. The labels are then empty, a case both the road and runUnpair() have to
    // live with.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(KQRoot::resolve("/System/Share/VeskaLaunchDaemons"), error)) {
        if (entry.path().extension() != ".plist") continue;
        const std::string label = KQPlist::read(entry.path().string()).dictionaryValue().get("Label").stringValue();
        if (!label.empty()) labels.push_back(label);
    }
    return labels;
}

// Whether the launch host runs every watch-support daemon enabled.
bool watchSupportEnabled(const std::vector<std::string>& labels) {
    auto reply = KQLaunchHostClient::request({{"op", "status"}});
    // No reply reads the same as a daemon that is not enabled.
    if (!reply) return false;
    std::set<std::string> enabled;
    for (const KQValue& entry : reply->get("jobs").arrayValue()) {
        KQDictionary job = entry.dictionaryValue();
        if (!job.get("disabled").boolValue()) enabled.insert(job.get("label").stringValue());
    }
    // A label the reply does not list counts as not enabled. With no labels at all the loop finds
    // nothing missing, so the answer is true as soon as the launch host replies.
    for (const auto& label : labels)
        if (!enabled.count(label)) return false;
    return true;
}

// A null device reads as false, which lets check() ask about a watch that the registry does not
// list yet.
bool boolProperty(const VXPairedDeviceRegistry::DeviceRef& device, const char* key) {
    return device && device->valueForProperty(key).boolValue();
}

// A UUID property is turned into its text, so that the Bluetooth identifier can be compared with
// the radio peer that watchsim names as a string.
std::string stringProperty(const VXPairedDeviceRegistry::DeviceRef& device, const char* key) {
    if (!device) return {};
    const KQValue value = device->valueForProperty(key);
    return value.isUUID() ? value.uuidValue().UUIDString() : value.stringValue();
}

// The device must not be null. Names and version are left out when absent or empty, and the status
// code when it is not a number; paired and active are printed in every case.
std::string describeDevice(const VXPairedDeviceRegistry::DeviceRef& device) {
    auto id = device->pairingID();
    std::string line = id ? id->UUIDString() : std::string("(no pairing ID)");
    for (const char* key : {VXDevicePropertyName, VXDevicePropertyAdvertisedName, VXDevicePropertySystemVersion}) {
        const KQValue value = device->valueForProperty(key);
        if (value.isString() && !value.stringValue().empty()) line += std::string(" ") + key + "=" + value.stringValue();
    }
    line += std::string(" paired=") + (boolProperty(device, VXDevicePropertyIsPaired) ? "yes" : "no");
    line += std::string(" active=") + (boolProperty(device, VXDevicePropertyIsActive) ? "yes" : "no");
    const KQValue status = device->valueForProperty(VXDevicePropertyStatusCode);
    if (status.isNumber()) line += " status=" + std::to_string(status.integerValue());
    return line;
}

// The paired-sync coordinator's progress, as its progress service tells it.
class SyncProgress : public XTYSyncSessionObserverInterface {
public:
    std::function<void(XTYSyncSessionRef, bool ended)> changed;
    void syncSessionWillStart(XTYSyncSessionRef session) override { post(std::move(session), false); }
    void updateSyncSession(XTYSyncSessionRef session) override { post(std::move(session), false); }
    void invalidateSyncSession(XTYSyncSessionRef session) override { post(std::move(session), true); }

private:
    // The observer calls come in through the connection, so each is handed to the main queue,
    // where the road keeps all its state. `changed` is copied into the block, which therefore
    // needs neither this object nor a set callback when it runs. `ended` is true only for an
    // invalidated session.
    void post(XTYSyncSessionRef session, bool ended) {
        auto block = changed;
        KQQueue::main()->async([block, session, ended] {
            if (block) block(session, ended);
        });
    }
};

// Follows the road of one pairing, printing each step once and in order.
// Everything runs on the main queue.
class Road {
public:
    // The support labels are read once here and compared with the launch host's jobs at later
    // checks, so a plist added afterwards is not waited for.
    Road(const Options& options, std::string advertisedName)
        : options_(options), advertisedName_(std::move(advertisedName)), supportLabels_(watchSupportLabels()) {}

    // Must run before the request is sent, so that no notification about this pairing goes by
    // unheard. The blocks hold a bare `this`; that works because the callers allocate the road and
    // never delete it.
    void start() {
        registry_ = VXPairedDeviceRegistry::sharedInstance();
        for (const char* name : {VXRegistryDidChangeKelpraNotification, VXPairedDeviceRegistryDeviceDidPairKelpraNotification,
                                 VXPairedDeviceRegistryDeviceIsPairingLinkIsUpKelpraNotification,
                                 VXPairedDeviceRegistryWatchDidBecomeActiveKelpraNotification,
                                 VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification,
                                 VXRestartedKelpraNotification}) {
            // A std::string, so the comparisons in the block go by content and not by pointer.
            const std::string event = name;
            tokens_.push_back(KQKelpra::registerDispatch(name, KQQueue::main(), [this, event](int) {
                // Link-up and sync advice are latched even before began(), while check() still
                // returns at once. check() has no way to ask later whether a link-up was
                // announced.
                if (event == VXPairedDeviceRegistryDeviceIsPairingLinkIsUpKelpraNotification) linkUp_ = true;
                if (event == VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification) adviceSeen_ = true;
                // A restart seen before the pairing began cuts nothing short, so it is not
                // remembered.
                if (event == VXRestartedKelpraNotification && started_) {
                    restarted_ = true;
                    say("the registry daemon restarted");
                }
                check();
            }));
        }
        auto& center = KQNotificationCenter::defaultCenter();
        center.addObserverForName(VXPairedDeviceRegistryDeviceNeedsPasscode, nullptr, KQQueue::main(),
                                  [this](const KQNotification& n) { answerPasscode(n); });
    }

    // Called once the registry has accepted the request. The immediate check() picks up changes
    // whose notifications arrived before `started_` was set.
    void began() {
        started_ = true;
        check();
    }

    // Re-reads the registry and prints what moved on.
    void check() {
        // Runs at each notification, in whatever number and order they come, so it trusts the
        // registry's present state and not the event that woke it. A call that finds nothing new
        // prints nothing. The order matters: find the record, rule out failures, then advance the
        // steps.
        if (done_ || !started_) return;
        // Status 0: the registry daemon cannot be reached (it restarts on the next connection).
        const int64_t status = registry_->status();
        if (status == 0) return;
        // Two records may name the watch for a while (the one discovery made and the one the pairing
        // made): the one further along is the road's, whatever order the registry lists them in.
        auto progress = [](const VXPairedDeviceRegistry::DeviceRef& d) {
            // How far a record has come: 2 once paired, 1 once Bluetooth alone is paired, 0
            // otherwise.
            return boolProperty(d, VXDevicePropertyIsPaired) ? 2 : boolProperty(d, VXDevicePropertyPairingStatusBluetoothPaired) ? 1 : 0;
        };
        VXPairedDeviceRegistry::DeviceRef device;
        // A record matches by advertised name or, in a pairing from the watch, by its Bluetooth
        // identifier. The strict comparison keeps the first of two equals. With a record of rank 0
        // and one of rank 1, the second wins whichever is listed first.
        for (const auto& d : registry_->getAllDevices())
            if ((d->valueForProperty(VXDevicePropertyAdvertisedName).stringValue() == advertisedName_ ||
                 (options_.fromWatch && stringProperty(d, VXDevicePropertyBluetoothIdentifier) == watchPeer_)) &&
                (!device || progress(d) > progress(device)))
                device = d;
        // Keeps the last known ID when this read finds no record; initialSyncRecorded() needs it
        // later.
        if (device) pairingID_ = device->pairingID();
        // An empty read from a daemon that died meanwhile is no answer either.
        if (!device && registry_->status() == 0) return;
        // Past the first step the record has been seen at least once, so its absence means it was
        // dropped. Before that, no record only means that the watch is not discovered yet.
        if (!device && step_ > kDiscovered) {
            say("pairing failed: the registry dropped the watch's record");
            return stop(1);
        }
        // A pairing cut short by a restart is unwound by the daemon's recovery (status 5, unpairing).
        if (restarted_ && status == 5 && !boolProperty(device, VXDevicePropertyIsPaired)) {
            say("pairing failed: the registry daemon restarted mid-pairing and unwinds it");
            return stop(1);
        }
        // An error code counts only while the watch is unpaired and the road has not reached the
        // active step, so an error left on a paired record does not end the run.
        const int64_t error = device ? VXPairingErrorCode(device->valueForProperty(VXDevicePropertyLastPairingError)) : 0;
        if (device && error != 0 && !boolProperty(device, VXDevicePropertyIsPaired) && step_ < kActive) {
            say("pairing failed: error " + std::to_string(error));
            return stop(1);
        }

        // As setup does once the watch is configured: ask for the normal mode.
        if (device && device->valueForProperty(VXDevicePropertyCompatibilityState).integerValue() == 3 && !normalAsked_) {
            normalAsked_ = true;
            if (options_.leaveConfigure) {
                say("the watch is in the configure state; setup goes on in the app");
            } else {
                say("the watch is in the configure state; asking for the normal state");
                registry_->enterCompatibilityStateForDevice(4, device);
            }
        }

        // Each case either returns, leaving `step_` where it is for the next notification, or
        // breaks to advance. One call can thus print several lines: if the first look finds a
        // record that is paired but not active, with the daemons on, it prints discovered,
        // connected, paired and enabled, then waits at active.
        while (!done_) {
            switch (step_) {
            case kDiscovered:
                if (!device) return;
                say("discovered " + advertisedName_ + " (pairing ID " + pairingID_->UUIDString() + ")");
                break;
            case kConnected:
                // Either paired flag stands in for the link-up notification, so a missed one does
                // not hold the road here.
                if (!linkUp_ && !boolProperty(device, VXDevicePropertyPairingStatusBluetoothPaired) &&
                    !boolProperty(device, VXDevicePropertyIsPaired))
                    return;
                say("connected");
                break;
            case kPaired:
                if (!boolProperty(device, VXDevicePropertyPairingStatusBluetoothPaired) &&
                    !boolProperty(device, VXDevicePropertyIsPaired))
                    return;
                say("paired over Bluetooth");
                break;
            case kDaemonsEnabled:
                // Asks the launch host again at each check until the whole group is on.
                if (!watchSupportEnabled(supportLabels_)) return;
                say("watch-support daemons enabled" + joined(supportLabels_));
                break;
            case kActive:
                if (!boolProperty(device, VXDevicePropertyIsPaired) || !boolProperty(device, VXDevicePropertyIsActive))
                    return;
                say("active: " + describeDevice(device));
                // With --no-sync the pairing counts as done once the watch is active; the sync is
                // neither waited for nor reported.
                if (!options_.waitForSync) {
                    say("done");
                    return stop(0);
                }
                break;
            case kAdvised:
                // The state is read as well because the advice may have been posted before this
                // process registered for it.
                if (!adviceSeen_ && !advised()) return;
                say("paired sync advised");
                // This can end the road within the call, when the sync is already recorded as
                // complete or the service refuses the client. The loop then stops on `done_`.
                watchSync();
                break;
            case kSyncing:
                // Sessions, activities and completion come from the progress service.
                return;
            }
            ++step_;
        }
    }

    void stop(int status) {
        // Only the first call counts. `done_` is set before the connection is invalidated, so
        // blocks still queued for the road find it and return.
        if (done_) return;
        done_ = true;
        status_ = status;
        if (progress_) progress_->invalidate();
        finish(status);
    }

private:
    // The order is the order in which steps are printed, and check() compares steps with < and >.
    // A new step must go where those comparisons still hold: after kDiscovered the record must
    // exist, and before kActive a pairing error is fatal.
    enum Step { kDiscovered, kConnected, kPaired, kDaemonsEnabled, kActive, kAdvised, kSyncing };

    // The first label brings the colon, so labels a and b give ": a, b" and an empty list adds
    // nothing to the line.
    static std::string joined(const std::vector<std::string>& labels) {
        std::string out;
        for (const auto& l : labels) out += (out.empty() ? ": " : ", ") + l;
        return out;
    }

    // Takes a token just long enough to read the notification's state. `state` starts at 0, so a
    // read that fails counts as not advised.
    bool advised() {
        int token = KQKelpra::registerCheck(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification);
        uint64_t state = 0;
        KQKelpra::getState(token, &state);
        KQKelpra::cancel(token);
        return state != 0;
    }

    void answerPasscode(const KQNotification& notification) {
        if (done_) return;
        say("the watch asks for a passcode");
        // Asked again: the watch refused the one sent, and sending it again would never end.
        if (passcodeSent_) {
            say("pairing failed: the watch refused the passcode");
            registry_->abortPairingWithReason("kqpair: passcode refused");
            return stop(1);
        }
        // parseArguments() has already refused a passcode that is not digits, so for the pair
        // command this catches the empty one. The passcode is optional there because only some
        // pairings ask for it.
        if (!allDigits(options_.passcode)) {
            say("no passcode given (--passcode); aborting");
            registry_->abortPairingWithReason("kqpair: no passcode");
            return stop(1);
        }
        // The passcode goes to the record the notification names, not to the one check() picked,
        // since two records may exist for the same watch at this point.
        const KQUUID id = notification.userInfo.get(VXPairedDeviceRegistryPairingIDKey).uuidValue();
        registry_->notifyPasscodeForDevice(options_.passcode, registry_->deviceForPairingID(id));
        passcodeSent_ = true;
        // Prints the length and not the digits, so the output can be kept or shown.
        say("passcode sent: " + describeSecret(options_.passcode.size()));
    }

    // The coordinator serves once the watch-support daemons are on.
    void watchSync() {
        // Interfaces, observer and interruption handler are all in place before resume(), and
        // checkIn() comes after it, so the coordinator's first call already finds something to
        // receive it.
        progress_ = KQQIPCConnection::initWithServiceName(XTYProgressConnServiceName);
        progress_->setRemoteObjectInterface(XTYSyncSessionProviderQIPCInterface());
        progress_->setExportedInterface(XTYSyncSessionObserverQIPCInterface());
        observer_->changed = [this](XTYSyncSessionRef session, bool ended) { sessionChanged(session, ended); };
        progress_->setExportedObject(std::shared_ptr<XTYSyncSessionObserverInterface>(observer_));
        // A restarted coordinator knows no observers: check in again and re-read
        // where the sync stands, as the kit's observers do.
        progress_->setInterruptionHandler([this] {
            KQQueue::main()->async([this] {
                if (done_) return;
                say("the paired-sync daemon restarted; checking in again");
                checkIn();
            });
        });
        progress_->resume();
        checkIn();
    }

    // Runs at the start, after an interruption and after its own retry, so it must be repeatable.
    // The proxy is synchronous: the reply blocks have run, or the call has failed, before the next
    // line, which is why they may capture locals by reference.
    void checkIn() {
        if (done_ || !progress_) return;
        bool answered = false, entitled = false;
        auto provider = progress_->synchronousRemoteObjectProxyWithErrorHandler<XTYSyncSessionProviderInterface>(
            [](KQErrorRef) {});
        provider->checkin([&](bool ok) { answered = true, entitled = ok; });
        // No answer: the daemon went away again; its next start answers.
        if (!answered) return KQQueue::main()->after(1.0, [this] { checkIn(); });
        // An answer of false is a refusal and ends the run. It is kept apart from no answer, which
        // is tried again after a second.
        if (!entitled) {
            say("the paired-sync progress service refused this client");
            return stop(1);
        }
        // The session may have begun before this client checked in. It is passed through
        // sessionChanged() like any update, so its clients and progress are printed from where
        // they stand now.
        XTYSyncSessionRef running;
        provider->requestActiveSyncSessionWithCompletion(
            [&](XTYSyncSessionRef session, std::optional<KQSet>, KQErrorRef) { running = session; });
        if (running) sessionChanged(running, false);
        // A sync that already ended shows only in the watch's recorded sync state.
        else if (initialSyncRecorded()) syncCompleted();
    }

    // Uses a short-lived connection to a second service and waits for the reply. False covers an
    // unknown pairing ID and a service that does not answer as well as an unfinished sync; the
    // road then goes on waiting for the observer's calls.
    bool initialSyncRecorded() {
        if (!pairingID_) return false;
        auto connection = KQQIPCConnection::initWithServiceName(XTYInitialSyncStateConnServiceName);
        connection->setRemoteObjectInterface(XTYSyncStateProviderQIPCInterface());
        connection->resume();
        bool complete = false;
        connection->synchronousRemoteObjectProxyWithErrorHandler<XTYSyncStateProviderInterface>([](KQErrorRef) {})
            ->requestDeviceSyncStateEntriesForPairingIDsCompletion(KQArray{*pairingID_}, [&](KQDictionary entries) {
                for (const auto& [key, value] : entries)
                    if (auto entry = value.objectAs<XTYDeviceSyncStateEntry>(); entry && entry->hasCompletedInitialSync())
                        complete = true;
            });
        connection->invalidate();
        return complete;
    }

    void sessionChanged(const XTYSyncSessionRef& session, bool ended) {
        // Sessions arrive here from the observer and from checkIn(), so the same state may come
        // twice. What was already printed is remembered per client, and only the overall progress
        // line repeats.
        if (done_ || !session) return;
        if (!sessionSeen_) {
            sessionSeen_ = true;
            std::string labels;
            for (const auto& a : session->activities()) labels += (labels.empty() ? "" : ", ") + a->label();
            say("sync session started for " + session->pairingIdentifier().UUIDString() + " with clients: " +
                (labels.empty() ? "(none)" : labels));
        }
        for (const auto& activity : session->activities()) {
            // Keyed by label and not by activity object, because each update brings its own
            // session. After a coordinator restart a client known by the same label is therefore
            // not announced again. The lookup creates an empty entry for a new label.
            Seen& seen = activities_[activity->label()];
            const bool running = activity->activityState() != XTYSyncSessionActivityState::NotStarted;
            if (running && !seen.started) {
                seen.started = true;
                say("client " + activity->label() + " session started");
            }
            // A finished client shows 100% whatever its last reported progress was.
            const std::string shown = percent(activity->isFinished() ? 1.0 : activity->activityProgress());
            // Compares the rounded text, so steps too small to show print nothing: 0.421 and 0.424
            // are both "42%" and give one line.
            if (running && shown != seen.progress) {
                seen.progress = shown;
                say("client " + activity->label() + " progress " + shown);
            }
            if (activity->isFinished() && !seen.finished) {
                seen.finished = true;
                if (activity->error())
                    say("client " + activity->label() + " finished with error " + std::to_string(activity->error()->code()));
                else
                    say("client " + activity->label() + " completed");
            }
        }
        say("sync progress " + percent(session->sessionProgress()));
        // Tested before `ended`, so a session that is complete when it is invalidated goes to
        // syncEnded() and is not reported as cut short.
        if (session->syncSessionState() == XTYSyncSessionState::Complete) return syncEnded(session);
        if (ended) {
            say("the sync session ended before it completed");
            return stop(1);
        }
    }

    // Recorded as complete by the coordinator, its clients not seen (it ended before this run looked).
    void syncCompleted() {
        say("initial sync completed");
        say("done");
        stop(0);
    }

    // The session is over: it completed only when every client did.
    void syncEnded(const XTYSyncSessionRef& session) {
        // With five clients, one unfinished and one with an error, this prints "3 of 5 clients
        // completed", names the two and ends with status 3. That status sets a partial sync apart
        // from the failures that end with 1. A session without clients counts as complete.
        const size_t total = session->activities().size();
        std::vector<std::pair<std::string, std::string>> failed;
        for (const auto& activity : session->activities()) {
            // The unfinished test comes first, so a client that also carries an error is listed
            // once and the subtraction below stays right.
            if (!activity->isFinished()) failed.emplace_back(activity->label(), "did not finish");
            else if (activity->error()) failed.emplace_back(activity->label(), describeError(*activity->error()));
        }
        say(failed.empty() ? "initial sync completed" : "initial sync ended with failed clients");
        say("initial sync: " + std::to_string(total - failed.size()) + " of " + std::to_string(total) +
            " clients completed");
        for (const auto& [label, why] : failed) say("client " + label + " failed: " + why);
        say("done");
        stop(failed.empty() ? 0 : 3);
    }

    static std::string describeError(const KQError& error) {
        return error.domain() + " error " + std::to_string(error.code()) + " (" + error.localizedDescription() + ")";
    }

    // What has been printed for one client. `progress` starts empty, which differs from any
    // percentage, so the first value is printed even when it is "0%".
    struct Seen {
        bool started = false;
        bool finished = false;
        std::string progress;
    };

public:
    // Set before start() by runPairFromWatch(); check() looks at it only when the pairing comes
    // from the watch.
    std::string watchPeer_;  // from the watch: its radio identifier

private:
    Options options_;
    std::string advertisedName_;
    std::vector<std::string> supportLabels_;
    std::shared_ptr<VXPairedDeviceRegistry> registry_;
    std::vector<int> tokens_;
    std::optional<KQUUID> pairingID_;
    // The next step to be printed; it only moves forward, which is what keeps a step from being
    // printed twice.
    int step_ = kDiscovered;
    bool started_ = false;
    bool normalAsked_ = false;
    bool restarted_ = false;
    bool passcodeSent_ = false;
    bool linkUp_ = false;
    bool adviceSeen_ = false;
    bool done_ = false;
    bool sessionSeen_ = false;
    int status_ = 0;
    std::map<std::string, Seen> activities_;
    std::shared_ptr<KQQIPCConnection> progress_;
    // Made with the road and shared with the connection that exports it; watchSync() sets its
    // callback before exporting it.
    std::shared_ptr<SyncProgress> observer_ = std::make_shared<SyncProgress>();
};

// A pairing-service connection of our own for calls that have no answer of
// their own: a round trip behind them shows they reached the daemon.
std::shared_ptr<VXQIPCPairingDelegate> pairingService(std::shared_ptr<KQQIPCConnection>& connection) {
    // The connection is handed back through the parameter so that the caller can keep it alive and
    // invalidate it. The error handler prints the reason itself, so a caller that sees no answer
    // just returns its status.
    connection = KQQIPCConnection::initWithServiceName(VXRegistryServiceName);
    connection->setRemoteObjectInterface(VXQIPCPairingInterface::serverExportedInterface());
    connection->resume();
    return connection->synchronousRemoteObjectProxyWithErrorHandler<VXQIPCPairingDelegate>(
        [](KQErrorRef error) { say("the registry service failed: " + (error ? error->description() : std::string())); });
}

// Only the arrival of a reply counts; the index, and even an error in the reply, are ignored. It
// stays false when the call failed and the connection's error handler ran instead.
bool flushed(VXQIPCPairingDelegate& service) {
    bool answered = false;
    service.qipcGetLastSwitchIndex([&](uint64_t, KQErrorRef) { answered = true; });
    return answered;
}

// The timer is not cancelled. If it comes due once a status is set, finish() keeps the earlier
// one.
void armTimeout(double seconds, const std::string& what) {
    KQQueue::main()->after(seconds, [what] {
        say("gave up after the time limit while " + what);
        finish(1);
    });
}

// Sends the registry the pairing request and follows the road until it ends; the exit status.
int driveRoad(Road& road, const Options& options, const std::string& beganLine,
              const std::function<void(VXPairedDeviceRegistry::OperationHasBegun)>& request) {
    // Armed before the request, so the limit covers the whole road: discovery, pairing and, unless
    // switched off, the sync.
    armTimeout(options.timeoutSeconds, "pairing");
    Road* followed = &road;
    request([followed, beganLine](KQErrorRef error) {
        // A refusal ends the road before began(), so check() has not printed any step.
        if (error) {
            say("the registry refused the pairing: " + error->description());
            return followed->stop(1);
        }
        say(beganLine);
        followed->began();
    });
    KQRunLoop::main().run();
    // A loop that ends without a recorded status counts as a failure.
    return gStatus.value_or(1);
}

// The watch's part of a pairing it starts, as the user scanning the phone's key makes it: it
// connects to the advertising phone, tells its strategy (simultaneous, out of band) and asks to pair.
void watchPairsWithPhone(const std::string& peer, const KQData& key, int attempt = 0) {
    // Fills in what the requests have in common. No answer and an answer that is not ok both give
    // false. `peer` is captured by reference, so this helper must not outlive the call.
    auto central = [&peer](KQDictionary request) {
        request.set("op", "radioCentral");
        request.set("peer", peer);
        auto answer = askSimulator(std::move(request));
        return answer && answer->get("ok").boolValue();
    };
    // Connecting and writing the strategy happen on the first attempt only; later attempts just
    // look for the phone's answer. The || stops at the first failure, so nothing is written to a
    // phone that could not be reached.
    if (attempt == 0) {
        if (!central({{"action", "connect"}, {"oobKey", key}}) ||
            !central({{"action", "write"},
                      {"characteristic", KWSwitchModesCharacteristicUUID().UUIDString()},
                      {"data", VXDataFromPairingStrategyAndStyle(VXPairingStrategy::Simultaneous, VXTethraPairingStyle::OOB)}})) {
            say("the watch could not reach the phone");
            return finish(1);
        }
        say("the watch connected to the advertising phone and told its strategy");
    }
    // The phone's answer to the strategy comes before the pairing request.
    std::string error;
    auto status = simulatorStatus(error);
    if (!status) {
        say(error);
        return finish(1);
    }
    // Any entry among the peer's results counts as the answer; its content is not examined. A peer
    // missing from the status counts as not answered and is looked for again.
    bool answered = false;
    for (const KQValue& entry : status->get("radio").arrayValue())
        if (entry.dictionaryValue().get("peer").stringValue() == peer)
            answered = !entry.dictionaryValue().get("centralResults").arrayValue().empty();
    if (!answered) {
        // Attempts 0 to 500 each schedule the next one 0.02 seconds later and attempt 501 gives
        // up, which makes about 10 seconds plus the time the requests take.
        if (attempt > 500) {
            say("the phone never answered the watch's strategy");
            return finish(1);
        }
        // Queued and not looped in place, so the main queue can handle the registry's
        // notifications between two looks. `peer` and `key` are copied because this call is over
        // by then.
        KQQueue::main()->after(0.02, [peer, key, attempt] { watchPairsWithPhone(peer, key, attempt + 1); });
        return;
    }
    if (!central({{"action", "pair"}})) {
        say("the watch could not ask to pair");
        return finish(1);
    }
    // Does not end the run: from here the road reports how the pairing goes.
    say("the watch asks to pair");
}

int runPairFromWatch(const Options& options) {
    std::string peer, watchName, error;
    if (!radioPeerOfSimulator(options.peer, peer, watchName, error)) {
        say(error);
        return 1;
    }
    const std::string phoneName = options.name.empty() ? std::string("Phone") : options.name;
    say("the phone advertises as " + phoneName + " for " + watchName + " (" + peer + ")");
    static Road* road = new Road(options, watchName);  // lives until the process ends
    road->watchPeer_ = peer;
    road->start();
    // The key is acted on once, since a second one would start a second connect and pair. An empty
    // key is passed over without setting the flag, so a real one can still follow.
    static bool keySeen = false;
    // Registered before driveRoad() sends the request, because the key may be announced soon after
    // advertising starts.
    KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryHasNewOOBKeyNotification, nullptr, KQQueue::main(), [peer](const KQNotification& n) {
            const KQData key = n.userInfo.get(VXPairedDeviceRegistryOOBKeyKey).dataValue();
            if (keySeen || key.empty()) return;
            keySeen = true;
            say("the phone shows its key: " + describeSecret(key.size()));
            watchPairsWithPhone(peer, key);
        });
    // driveRoad() calls this lambda before it returns, so capturing the local name by reference is
    // enough.
    return driveRoad(*road, options, "advertising began", [&](VXPairedDeviceRegistry::OperationHasBegun begun) {
        VXPairedDeviceRegistry::sharedInstance()->trovikOOBAdvertiseAndPairWithNameOperationHasBegun(phoneName, begun);
    });
}

// Pairing by hand: the registry discovers the watch by its advertised name,
// then pairs by passcode; the road answers the passcode request.
int runPairManual(const Options& options) {
    static Road* road = new Road(options, options.manualName);  // lives until the process ends
    road->start();
    return driveRoad(*road, options, "pairing began", [&](VXPairedDeviceRegistry::OperationHasBegun begun) {
        // Static, like `look` below, because the polling goes on from the main queue after this
        // lambda has returned.
        static auto discovery = VXDeviceDiscoveryController::init();
        discovery->begin();
        say("discovering " + options.manualName);
        static std::function<void()> look;
        // Holds its own copies of the name and the callback. It asks again every 0.1 seconds
        // without a limit of its own; the pairing time limit ends a search that finds nothing.
        // `begun` is passed on only once the watch is found, so the road prints no step while
        // discovering.
        look = [name = options.manualName, begun = std::move(begun)] {
            if (auto device = discovery->deviceWithAdvertisedName(name)) {
                discovery->end();
                VXPairedDeviceRegistry::sharedInstance()->companionPasscodePairWithDeviceWithOptionsOperationHasBegun(
                    device, {}, begun);
                return;
            }
            KQQueue::main()->after(0.1, [] { look(); });
        };
        // The first look is queued, and the main queue gets to it once driveRoad() enters the run
        // loop.
        KQQueue::main()->async([] { look(); });
    });
}

// The order of the tests carries no hidden priority, because parseArguments() has already refused
// mixes of these ways to pair.
int runPair(const Options& options) {
    if (!options.manualName.empty()) return runPairManual(options);
    if (options.fromWatch) return runPairFromWatch(options);
    std::string name = options.name;
    KQData key;
    if (options.fromWatchsim) {
        std::string error;
        if (!pairingDataFromSimulator(options.peer, name, key, error)) {
            say(error);
            return 1;
        }
    } else {
        std::string text = options.keyText;
        // A lone "-" reads the key as one line from standard input, which keeps it off the command
        // line. Input that ends without a line gives empty text, which is refused below.
        if (text == "-" && !std::getline(std::cin, text)) text.clear();
        auto decoded = decodeHex(text);
        // decodeHex() turns empty text into empty data and not into a failure, so emptiness has to
        // be tested as well. Status 2 sets a bad key apart from a pairing that failed.
        if (!decoded || decoded->empty()) {
            say("the key is not hex");
            return 2;
        }
        key = *decoded;
    }
    say("pairing data: name " + name + ", key " + describeSecret(key.size()));

    static Road* road = new Road(options, name);  // lives until the process ends
    road->start();
    return driveRoad(*road, options, "pairing began", [&](VXPairedDeviceRegistry::OperationHasBegun begun) {
        VXPairedDeviceRegistry::sharedInstance()
            ->companionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(name, key, {}, begun);
    });
}

int runUnpair(const Options& options) {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    VXPairedDeviceRegistry::DeviceRef device;
    // Without an ID the active watch is meant. An ID that names no record leaves the device null,
    // which the next test turns into an error line.
    if (options.pairingID.empty()) {
        device = registry->getActivePairedDevice();
    } else if (auto id = KQUUID::initWithUUIDString(options.pairingID)) {
        device = registry->deviceForPairingID(*id);
    }
    if (!device || !device->pairingID()) {
        say(options.pairingID.empty() ? "no active paired watch" : "no watch " + options.pairingID);
        return 1;
    }
    const KQUUID id = *device->pairingID();
    say("unpairing " + describeDevice(device));
    // These are static because `check` captures nothing and runs later from queued notifications.
    // The target is kept by ID and looked up afresh each time, as the record is expected to go
    // away.
    static const std::vector<std::string> labels = watchSupportLabels();
    static bool unpaired = false;
    static const KQUUID target = id;
    static auto check = [] {
        auto registry = VXPairedDeviceRegistry::sharedInstance();
        // Two phases, like a short road: first the record must be gone or no longer paired, then
        // the daemons must be off. `unpaired` remembers the first phase, so its line is printed
        // once however many notifications follow.
        if (!unpaired) {
            auto now = registry->deviceForPairingID(target);
            if (now && boolProperty(now, VXDevicePropertyIsPaired)) return;
            unpaired = true;
            say("unpaired " + target.UUIDString());
        }
        // Without labels watchSupportEnabled() is true whenever the launch host replies, so
        // waiting on it would last until the time limit. The empty test skips that phase.
        if (!labels.empty() && watchSupportEnabled(labels)) return;
        if (!labels.empty()) say("watch-support daemons disabled");
        say("done");
        finish(0);
    };
    // Registered before the request goes out, for the same reason as in Road::start().
    for (const char* name : {VXRegistryDidChangeKelpraNotification, VXPairedDeviceRegistryDeviceDidUnpairKelpraNotification})
        KQKelpra::registerDispatch(name, KQQueue::main(), [](int) { check(); });
    armTimeout(options.timeoutSeconds, "unpairing");
    registry->unpairWithDeviceWithOptionsOperationHasBegun(device, {}, [](KQErrorRef error) {
        if (error) {
            say("the registry refused the unpair: " + error->description());
            return finish(1);
        }
        say("unpair began");
        // Looks at once, in case the unpairing was finished before this reply was handled.
        check();
    });
    KQRunLoop::main().run();
    return gStatus.value_or(1);
}

int runList() {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    auto devices = registry->getAllDevices();
    say("registry: " + std::to_string(devices.size()) + (devices.size() == 1 ? " watch" : " watches"));
    // Written straight to the output, so these indented lines carry neither the prefix nor a time
    // stamp.
    for (const auto& device : devices) std::cout << "  " << describeDevice(device) << std::endl;
    return 0;
}

// Collections by their size, dictionaries member by member.
std::string summarize(const KQValue& value) {
    // An array of three prints as "3". A dictionary whose member a is that array and whose member
    // b is a dictionary with a two-element array c gives "a=3" and "b={c=2}", with a space between
    // members. Braces are added for nested dictionaries only.
    if (value.isArray()) return std::to_string(value.arrayValue().count());
    if (!value.isDictionary()) return value.description();
    std::string out;
    for (const auto& [key, member] : value.dictionaryValue()) {
        if (!out.empty()) out += " ";
        out += key.stringValue() + "=" + (member.isDictionary() ? "{" + summarize(member) + "}" : summarize(member));
    }
    return out;
}

// What the simulated watch holds, as watchsim's control socket tells it.
int runWatch() {
    std::string error;
    auto status = simulatorStatus(error);
    if (!status) {
        say(error);
        return 1;
    }
    for (const KQValue& entry : status->get("radio").arrayValue()) {
        KQDictionary radio = entry.dictionaryValue();
        std::cout << "  radio " << radio.get("name").stringValue() << ": paired="
                  << (radio.get("paired").boolValue() ? "yes" : "no") << std::endl;
    }
    for (const auto& [service, count] : status->get("receivedCounts").dictionaryValue())
        std::cout << "  received on " << service.stringValue() << ": " << count.unsignedValue() << " messages"
                  << std::endl;
    // Two levels deep: each device holds domains, and each domain holds its values, of which only
    // the number is printed.
    for (const auto& [device, domains] : status->get("syncedDomains").dictionaryValue())
        for (const auto& [domain, values] : domains.dictionaryValue())
            std::cout << "  synced domain " << domain.stringValue() << " of " << device.stringValue() << ": "
                      << values.dictionaryValue().count() << " keys" << std::endl;
    // The watch-side peers, each collection by its size.
    for (const auto& [peer, record] : status->get("peers").dictionaryValue())
        std::cout << "  " << peer.stringValue() << ": " << summarize(record) << std::endl;
    return 0;
}

}  // namespace

// Accepts an optional 0x prefix after leading space, and space anywhere between digits: " 0x0A ff"
// collects "0Aff" and gives the two bytes 0x0A and 0xFF. Any other character or an odd number of
// digits gives none; text without digits gives empty data.
std::optional<KQData> decodeHex(const std::string& text) {
    std::string digits;
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    // `start` may equal the size here; compare() allows that and finds no prefix in the empty
    // rest.
    if (text.compare(start, 2, "0x") == 0 || text.compare(start, 2, "0X") == 0) start += 2;
    for (size_t i = start; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) continue;
        if (!std::isxdigit(c)) return std::nullopt;
        digits.push_back(static_cast<char>(c));
    }
    if (digits.size() % 2 != 0) return std::nullopt;
    KQData out;
    // Two digits are at most 0xFF and all of them were checked above, so stoi cannot throw and the
    // cast loses nothing.
    for (size_t i = 0; i < digits.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Takes the length and not the secret, so the value cannot reach the output through here: 0 gives
// "absent", 1 gives "present (1 byte)", 6 gives "present (6 bytes)".
std::string describeSecret(size_t length) {
    return length == 0 ? std::string("absent") : "present (" + std::to_string(length) + (length == 1 ? " byte)" : " bytes)");
}

std::optional<Options> parseArguments(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Moves `i` on, so the loop does not see the value as an argument of its own. The next
        // word is taken whatever it looks like: in "--name --key" the name becomes "--key".
        auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) {
                error = a + " needs a value";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        if (a == "--watchsim") {
            options.fromWatchsim = true;
        } else if (a == "--from-watch") {
            options.fromWatch = true;
        } else if (a == "--manual") {
            if (!value(options.manualName)) return std::nullopt;
        } else if (a == "--peer") {
            if (!value(options.peer)) return std::nullopt;
        } else if (a == "--name") {
            if (!value(options.name)) return std::nullopt;
        } else if (a == "--key") {
            if (!value(options.keyText)) return std::nullopt;
        } else if (a == "--passcode") {
            if (!value(options.passcode)) return std::nullopt;
        } else if (a == "--timings") {
            options.timings = true;
        } else if (a == "--no-sync") {
            options.waitForSync = false;
        } else if (a == "--leave-configure") {
            options.leaveConfigure = true;
        } else if (a == "--timeout") {
            std::string text;
            if (!value(text)) return std::nullopt;
            char* end = nullptr;
            options.timeoutSeconds = std::strtod(text.c_str(), &end);
            // Each test catches something else. Empty text leaves `end` on the terminator and
            // would pass for a full parse, "5s" stops at the s, and the negated comparison refuses
            // NaN along with zero and negative numbers.
            if (text.empty() || *end != '\0' || !(options.timeoutSeconds > 0)) {
                error = "--timeout needs a positive number of seconds";
                return std::nullopt;
            }
        } else if (a.starts_with("--")) {
            error = "unknown option " + a;
            return std::nullopt;
        } else {
            // Only words starting with two dashes are options, so a single dash or "-x" lands
            // here. Commands and options may come in any order.
            positional.push_back(a);
        }
    }
    if (positional.empty()) {
        error = "no command";
        return std::nullopt;
    }
    options.command = positional[0];
    const size_t extra = positional.size() - 1;
    const std::string& c = options.command;
    if (c == "pair") {
        if (extra) {
            error = "pair takes options only";
            return std::nullopt;
        }
        if (!options.manualName.empty()) {
            if (options.fromWatch || options.fromWatchsim || !options.keyText.empty() || !options.name.empty()) {
                error = "pair --manual takes neither --watchsim, --from-watch, --name nor --key";
                return std::nullopt;
            }
            if (options.passcode.empty()) {
                error = "pair --manual needs --passcode";
                return std::nullopt;
            }
        } else if (options.fromWatch) {
            if (options.fromWatchsim || !options.keyText.empty()) {
                error = "pair --from-watch takes neither --watchsim nor --key";
                return std::nullopt;
            }
        } else if (options.fromWatchsim == (!options.name.empty() || !options.keyText.empty())) {
            // The two sides are equal when both sources are given or neither is. "--watchsim
            // --name x" is refused as true == true and a bare "pair" as false == false; "--name x"
            // alone passes here and is caught below for its missing key.
            error = "pair needs --watchsim, or --name and --key";
            return std::nullopt;
        }
        if (options.manualName.empty() && !options.fromWatch && !options.fromWatchsim &&
            (options.name.empty() || options.keyText.empty())) {
            error = "pair needs both --name and --key";
            return std::nullopt;
        }
        // An empty passcode is let through, because whether the watch asks for one is known only
        // during the pairing.
        if (!options.passcode.empty() && !allDigits(options.passcode)) {
            error = "a passcode is digits only";
            return std::nullopt;
        }
    } else if (c == "passcode") {
        // The ID is parsed here just to check it; run() parses the same text again and
        // dereferences the result without testing it, so this check must stay.
        if (extra != 2 || !KQUUID::initWithUUIDString(positional[1]) || !allDigits(positional[2])) {
            error = "passcode needs a pairing ID and digits";
            return std::nullopt;
        }
        options.pairingID = positional[1];
        options.passcode = positional[2];
    } else if (c == "abort") {
        if (extra > 1) {
            error = "abort takes at most a reason";
            return std::nullopt;
        }
        if (extra) options.reason = positional[1];
    } else if (c == "unpair") {
        if (extra > 1 || (extra && !KQUUID::initWithUUIDString(positional[1]))) {
            error = "unpair takes at most a pairing ID";
            return std::nullopt;
        }
        if (extra) options.pairingID = positional[1];
    } else if (c == "continue" || c == "list" || c == "watch") {
        if (extra) {
            error = c + " takes no arguments";
            return std::nullopt;
        }
    } else {
        error = "unknown command " + c;
        return std::nullopt;
    }
    return options;
}

int run(const Options& options) {
    gTimings = options.timings;
    // Comes before the backend is installed, because this command talks to watchsim alone and
    // works without a launch host.
    if (options.command == "watch") return runWatch();
    // Other processes' notifications (the registry's changes) come through the launch host.
    if (!KQLaunchHostClient::installKelpraBackend()) {
        say("no launch host answers under " + KQRoot::path());
        return 1;
    }
    const std::string& c = options.command;
    if (c == "pair") return runPair(options);
    if (c == "unpair") return runUnpair(options);
    if (c == "list") return runList();
    if (c == "watch") return runWatch();
    // The commands left are passcode, continue and abort. Each makes its call over this connection
    // and needs no run loop.
    std::shared_ptr<KQQIPCConnection> connection;
    auto service = pairingService(connection);
    if (c == "passcode") {
        service->qipcNotifyPasscodeWithDeviceID(options.passcode, *KQUUID::initWithUUIDString(options.pairingID));
        // The call before it brings no reply, so this round trip is what allows the success line.
        // On failure the connection's error handler has already printed the reason.
        if (!flushed(*service)) return 1;
        say("passcode sent: " + describeSecret(options.passcode.size()));
    } else if (c == "continue") {
        service->qipcPairingShouldContinue();
        if (!flushed(*service)) return 1;
        say("told the pairing to continue");
    } else if (c == "abort") {
        bool answered = false;
        // This call has a reply of its own, so it needs no round trip behind it. The proxy is
        // synchronous, so `answered` is settled when the call returns.
        service->qipcAbortPairingReasonWithBlock(options.reason, [&] { answered = true; });
        if (!answered) return 1;
        say("pairing aborted");
    }
    connection->invalidate();
    return 0;
}

}  // namespace kq::kqpair
