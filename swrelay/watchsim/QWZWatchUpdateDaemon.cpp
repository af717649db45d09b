// The watch's update daemon in the watch simulator ("Peers": ["softwareupdate"]),
// on the relay's device-link service. Its script entry "SoftwareUpdate":
//   {"State": manager state (default 1), "Update": {"ProductVersion",
//    "ProductBuildVersion", "OSName", "Publisher", "DownloadSize", and the documentation's
//    "ReleaseNotesSummary" and "ReleaseNotes" (HTML)} (none: no update),
//    "ScanError": an error code of the relay's domain for every scan}.
// It answers the state query from the script, a scan with the scan result,
// a download with a progress event then a finished one, an install with its
// result; status lists the message types it received.

#include <map>

#include "platform/core/KQURL.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZDescriptor.h"
#include "platform/kits/softwareupdate/QWZDocumentation.h"
#include "platform/kits/softwareupdate/QWZDownload.h"
#include "platform/kits/softwareupdate/QWZProgress.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"
#include "platform/plist/KQPlist.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

// Used both to register the peer and to stamp every outgoing frame, so incoming and outgoing
// traffic stay on the same service.
constexpr const char* kServiceName = "com.orvane.private.meltra.otaupdate";

// Answers each frame from the script alone: a download or an install leaves the scripted state as
// it was. The only thing remembered is the list of received types.
class WatchUpdateDaemon : public kq::watchsim::WatchPeer {
public:
    explicit WatchUpdateDaemon(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    // Decodes the message, records its type, then picks the answer. State queries are answered as
    // responses to the frame; scan, download and install results are sent as messages of their
    // own.
    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        // Responses from the phone are ignored, as nothing sent from here waits for one.
        if (frame.kind != QLXFrameKind::Data || frame.isResponse) return;
        const KQDictionary message = KQPlist::valueFromData(frame.payload).dictionaryValue();
        const std::string type = message.get(QWZMessageTypeKey).stringValue();
        // Recorded before the type is examined, so status also shows types that have no branch
        // below.
        received_[watch].add(type);
        // Looked up for every frame, since each watch has its own entry and one daemon object
        // serves them all.
        const KQDictionary script = host_.watchEntry(watch).get("SoftwareUpdate").dictionaryValue();
        const auto update = scriptedUpdate(script);
        if (type == QWZMessageTypeQueryManagerState) {
            // The nil check separates a missing state from a scripted 0: missing gives 1, while 0
            // is sent as 0.
            const KQValue state = script.get("State");
            KQDictionary answer{{QWZManagerStateKey, state.isNil() ? int64_t{1} : state.intValue()}};
            if (update) answer.set(QWZDescriptorKey, archived(update));
            reply(watch, frame, answer);
        } else if (type == QWZMessageTypeScanForUpdates) {
            KQDictionary result{{QWZMessageTypeKey, QWZMessageTypeScanResult}};
            const KQValue code = script.get("ScanError");
            // A scripted error takes precedence, so with both "ScanError" and "Update" present the
            // result carries only the error. With neither, the bare result means that no update
            // was found.
            if (!code.isNil()) result.set(QWZErrorKey, archived(QWZCreateError(QWZErrorDomain, code.intValue(), nullptr)));
            else if (update) result.set(QWZDescriptorKey, archived(update));
            send(watch, result);
        } else if (type == QWZMessageTypeStartDownload && update) {
            // Two events for each request: first 0.5 complete with 30 remaining and not done, then
            // 1.0 with 0 remaining and done. Without a scripted update this branch is not taken
            // and the request falls to the last one.
            for (bool done : {false, true}) {
                auto progress = QWZProgress::init();
                progress->setPhase(std::string(QWZProgressPhaseDownloading));
                progress->setPortionComplete(done ? 1.0f : 0.5f);
                progress->setEstimatedTimeRemaining(done ? 0 : 30);
                progress->setIsDone(done);
                send(watch, {{QWZMessageTypeKey, QWZMessageTypeDownloadProgress},
                             {QWZDownloadKey, archived(QWZDownload::downloadWithDescriptorAndProgress(update, progress))}});
            }
        } else if (type == QWZMessageTypeInstallUpdate && update) {
            send(watch, {{QWZMessageTypeKey, QWZMessageTypeInstallResult}, {QWZDescriptorKey, archived(update)}});
        } else if (frame.expectsPeerResponse) {
            // Whatever has no branch above, including a download or install without a scripted
            // update, gets an empty answer if the sender expects one, so it is not left waiting.
            // Otherwise it is dropped silently.
            reply(watch, frame, {});
        }
    }

    KQValue status() const override {
        KQDictionary all;
        // Types are listed per watch in order of arrival, repeats included. A watch that has sent
        // nothing here has no entry.
        for (const auto& [watch, types] : received_) all.set(watch.UUIDString(), KQDictionary{{"received", types}});
        return all;
    }

private:
    template <class T>
    static KQValue archived(const std::shared_ptr<T>& object) {
        // The cast to the base object type lets one helper archive descriptors, downloads and
        // errors alike.
        return QWZArchivedDataForObject(KQValue(std::static_pointer_cast<const KQObject>(object)));
    }
    // Builds a new descriptor on each call, or returns null when the script has no update; receive
    // tests for null before using it.
    static std::shared_ptr<QWZDescriptor> scriptedUpdate(const KQDictionary& script) {
        const KQDictionary entry = script.get("Update").dictionaryValue();
        // An empty "Update" dictionary counts as no update, just like a missing one.
        if (entry.count() == 0) return nullptr;
        auto update = QWZDescriptor::init();
        update->setProductVersion(entry.get("ProductVersion").stringValue());
        update->setProductBuildVersion(entry.get("ProductBuildVersion").stringValue());
        update->setPublisher(entry.get("Publisher").stringValue());
        // Set only when scripted as a string, so otherwise the descriptor keeps whatever name it
        // starts with.
        if (entry.get("OSName").isString()) update->setOsName(entry.get("OSName").stringValue());
        update->setDownloadSize(entry.get("DownloadSize").intValue());
        // "TermsAccepted" is read here too, in addition to the keys listed at the top.
        update->setUserDidAcceptTermsAndConditions(entry.get("TermsAccepted").boolValue());
        // Documented on the watch already, so the relay fetches nothing for it; the bundle's path is the watch's,
        // so on the phone the texts it carries are the ones shown.
        auto documentation = QWZDocumentation::initWithDocumentationBundleURL(KQURL::URLWithString("file:///watch/only/Documentation.bundle"));
        // Turns a scripted text into its raw bytes. A missing, non-string or empty value gives no
        // data at all, so the field reads as absent rather than as an empty page.
        auto html = [&entry](const char* key) -> std::optional<KQData> {
            const KQValue value = entry.get(key);
            const std::string text = value.isString() ? value.stringValue() : std::string();
            if (text.empty()) return std::nullopt;
            return KQData(text.begin(), text.end());
        };
        documentation->setReleaseNotesSummary(html("ReleaseNotesSummary"));
        documentation->setReleaseNotes(html("ReleaseNotes"));
        update->setDocumentation(documentation);
        return update;
    }
    static std::optional<KQData> encode(const KQDictionary& message) {
        return KQPlist::dataFromValue(message, KQPlistFormat::Binary);
    }
    void send(const KQUUID& watch, const KQDictionary& message) {
        QLXFrame frame;
        frame.kind = QLXFrameKind::Data;
        frame.service = kServiceName;
        // If encoding fails, the frame still goes out, with an empty payload.
        frame.payload = encode(message).value_or(KQData{});
        host_.sendToPhone(watch, frame);
    }
    // Differs from send in the two response fields: the identifier copied from the request is what
    // lets the phone match this frame to its waiting call.
    void reply(const KQUUID& watch, const QLXFrame& request, const KQDictionary& message) {
        QLXFrame frame;
        frame.kind = QLXFrameKind::Data;
        frame.service = kServiceName;
        frame.isResponse = true;
        frame.peerResponseIdentifier = request.identifier;
        frame.payload = encode(message).value_or(KQData{});
        host_.sendToPhone(watch, frame);
    }

    // Held by reference, so the host must outlive this object.
    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, KQArray> received_;
};

// Constructed during static initialization, so linking this code in is enough to register the
// peer. The name is the one a "Peers" list uses, and the factory makes a separate daemon for the
// host it is given.
const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "softwareupdate", {kServiceName},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<WatchUpdateDaemon>(host); }}};

}  // namespace
