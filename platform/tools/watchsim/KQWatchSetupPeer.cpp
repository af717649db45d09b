// The setup side of the watch in the watch simulator ("Peers": ["setup"]):
// it answers the phone's setup controller from the watch's "Setup" entry
// {Languages: [string], Locale, LanguageResult (16-bit, 0 by default),
// WarrantyMarker (bool; answered with the languages and locale), OfflineTerms}, answers that
// it is prepared for the initial sync when asked, and keeps what it was asked. A
// control request {op: "send", answer: name} sends the watch's own news
// (remoteActivity, passcodeCreated, passcodeFailed, unlockPaired, watchReady). Status, per
// watch: {requests: [name], pushed: [type], popped: [type], restoreName,
// languages, locale, crownSide (the last side told; absent until told)}.

#include <map>
#include <optional>
#include <set>

#include "platform/plist/KQPlist.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

// The phone's setup link service (the setup-support kit's QDRZizaziLinkService).
constexpr const char kService[] = "com.orvane.private.zizazi.setup";

class SetupPeer : public kq::watchsim::WatchPeer {
public:
    explicit SetupPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.service != kService || frame.kind != QLXFrameKind::Data) return;
        const KQDictionary request = KQPlist::valueFromData(frame.payload).dictionaryValue();
        const std::string name = request["Request"].stringValue();
        if (name.empty()) return;
        const KQDictionary setup = host_.watchEntry(watch)["Setup"].dictionaryValue();
        State& state = states_[watch];
        // Only the request's name: demo credentials carry a password.
        state.requests.add(name);
        const int64_t sequence = request["Sequence"].integerValue();
        if (name == "push") {
            state.pushed.add(request["Type"].integerValue());
        } else if (name == "crownSide") {
            state.crownSide = request["Side"].integerValue();
        } else if (name == "pop") {
            state.popped.add(request["Type"].integerValue());
        } else if (name == "languageAndLocale") {
            state.languages = setup["Languages"].arrayValue();
            state.locale = setup["Locale"].stringValue();
            answer(watch, &frame, {{"Answer", "languageResult"}, {"Sequence", sequence},
                                  {"Result", setup["LanguageResult"].integerValue()}});
        } else if (name == "warrantyMarker") {
            state.restoreName = request["RestoreName"].stringValue();
            KQDictionary reply{{"Answer", "warrantyMarker"}, {"Sequence", sequence},
                               {"Present", setup["WarrantyMarker"].boolValue()}};
            // The watch's languages and locale travel with the answer when the script gives them.
            if (setup.contains("Languages")) reply.set("Languages", setup["Languages"]);
            if (setup.contains("Locale")) reply.set("Locale", setup["Locale"]);
            answer(watch, &frame, reply);
        } else if (name == "prepareForInitialSync") {
            answer(watch, &frame, {{"Answer", "preparedForInitialSync"}, {"Sequence", sequence}});
        } else if (name == "offlineTerms") {
            KQDictionary reply{{"Answer", "offlineTerms"}, {"Sequence", sequence},
                               {"Terms", setup["OfflineTerms"].stringValue()}};
            if (setup.contains("OfflineMultiterms")) reply.set("Multiterms", setup["OfflineMultiterms"]);
            if (setup.contains("OfflineWarranty")) reply.set("Warranty", setup["OfflineWarranty"]);
            answer(watch, &frame, reply);
        }
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& reply) override {
        static const std::set<std::string> news = {"remoteActivity", "passcodeCreated", "passcodeFailed", "unlockPaired",
                                                   "watchReady"};
        const std::string name = request["answer"].stringValue();
        if (request["op"].stringValue() != "send" || !news.contains(name)) return false;
        answer(watch, nullptr, {{"Answer", name}, {"Sequence", int64_t(0)}});
        reply.set("sent", true);
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_) {
            KQDictionary one{{"requests", s.requests},       {"pushed", s.pushed},       {"popped", s.popped},
                             {"restoreName", s.restoreName}, {"languages", s.languages}, {"locale", s.locale}};
            if (s.crownSide) one.set("crownSide", *s.crownSide);
            out.set(watch.UUIDString(), one);
        }
        return out;
    }

private:
    struct State {
        KQArray requests, pushed, popped, languages;
        std::string restoreName, locale;
        std::optional<int64_t> crownSide;
    };

    void answer(const KQUUID& watch, const QLXFrame* request, const KQDictionary& message) {
        auto data = KQPlist::dataFromValue(message, KQPlistFormat::Binary);
        if (!data) return;
        QLXFrame frame;
        frame.kind = QLXFrameKind::Data;
        frame.service = kService;
        frame.payload = *data;
        if (request) frame.peerResponseIdentifier = request->identifier;
        host_.sendToPhone(watch, std::move(frame));
    }

    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, State> states_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "setup", {kService}, [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<SetupPeer>(host); }}};

}  // namespace
