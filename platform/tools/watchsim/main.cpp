/*
 * Either runs the simulated watch in this process or acts as a client of a simulator already
 * running. Each client mode sends one dictionary over the control socket watchsim.sock and turns
 * the answer into output and an exit status. The modes are tested in the order sync, peer, radio
 * event, code, and each refuses a command line that also sets one tested after it or the script,
 * so a conflicting pair ends in the usage text whichever way round it was typed.
 */
#include "platform/tools/watchsim/KQWatchSimulator.h"

#include <cstdio>
#include <string>

#include "platform/core/KQCommandLine.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/plist/KQJSON.h"

namespace {

// A control request's answer as JSON without the socket's own keys: 0, or 1 with `failure` when it was refused.
int printAnswer(const std::optional<KQDictionary>& answer, const std::string& failure) {
    // No answer at all and an answer whose "ok" is not true fail alike. The first test has to come
    // first because the second dereferences the optional. The message goes to stderr, so stdout
    // carries nothing but JSON.
    if (!answer || !answer->get("ok").boolValue()) {
        std::fprintf(stderr, "watchsim: %s\n", failure.c_str());
        return 1;
    }
    // Works on a copy because the answer is const. An answer with "op", "rid", "ok" and "count"
    // prints as an object holding just "count".
    KQDictionary shown = *answer;
    for (const char* key : {"op", "rid", "ok"}) shown.remove(KQValue(key));
    auto text = KQJSON::dataWithValue(KQValue(shown));
    // An answer that cannot be written as JSON prints as {} and still counts as success, since the
    // request itself was taken.
    std::printf("%s\n", text ? std::string(text->begin(), text->end()).c_str() : "{}");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage = "usage: watchsim [--script <watch.plist>]\n"
                              "       watchsim --code <radio peer>\n"
                              "       watchsim --radio-event <radio peer> <event>\n"
                              "       watchsim --peer <hosted peer> <request JSON>\n"
                              "       watchsim --sync <request JSON>\n"
                              "  the simulated watch of the state root ($KQ_ROOT): the device link's other end and\n"
                              "  the radio's scripted watch; the script defaults to <root>/etc/watchsim.plist.\n"
                              "  --code asks the running simulator for the pairing code that peer's watch shows;\n"
                              "  --radio-event has it play a radio event of that peer (requestPairing: its watch asks to pair);\n"
                              "  --peer hands a hosted peer of the default watch a request and prints its answer as JSON;\n"
                              "  --sync hands the simulator a companion-sync request ({\"op\": \"companionSyncSet\", \"service\": ...,\n"
                              "  \"silent\": true} and the others its control socket takes) and prints its answer as JSON.";
    // Asked before the loop below, which takes an option it does not know for a bad command line.
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    // An empty string stands for an option that was not given; the blocks after the loop choose
    // the mode by testing these.
    std::string script, codePeer, eventPeer, event, hostedPeer, request, syncRequest;
    for (int i = 1; i < argc; ++i) {
        // The bounds are part of each condition, so an option short of its values falls through to
        // the usage text: "--radio-event A" has argc 3, and at i = 1 the test 1 + 2 < 3 fails. A
        // value is taken as it stands even if it begins with dashes, and a repeated option keeps
        // its last value.
        if (std::string(argv[i]) == "--script" && i + 1 < argc) script = argv[++i];
        else if (std::string(argv[i]) == "--code" && i + 1 < argc) codePeer = argv[++i];
        else if (std::string(argv[i]) == "--radio-event" && i + 2 < argc) eventPeer = argv[++i], event = argv[++i];
        else if (std::string(argv[i]) == "--peer" && i + 2 < argc) hostedPeer = argv[++i], request = argv[++i];
        else if (std::string(argv[i]) == "--sync" && i + 1 < argc) syncRequest = argv[++i];
        else return kq::usageStatus(usage, false);
    }
    if (!syncRequest.empty()) {
        if (!script.empty() || !codePeer.empty() || !eventPeer.empty() || !hostedPeer.empty()) return kq::usageStatus(usage, false);
        // The rfind from position 0 can match at the very start or not at all, which makes it a
        // prefix test: "companionSyncSet" answers 0, while "xcompanionSync" answers npos and is
        // turned away.
        KQValue asked = KQJSON::valueWithData(KQData(syncRequest.begin(), syncRequest.end()));
        // Only the companion-sync requests: the control socket's others are the tools' and tests' own.
        if (!asked.isDictionary() || asked.dictionaryValue().get("op").stringValue().rfind("companionSync", 0) != 0) {
            std::fprintf(stderr, "watchsim: the request is no JSON object with a companion-sync \"op\"\n");
            return kq::usageStatus(usage, false);
        }
        // The request goes out as the caller wrote it, with its own "op" on the top level, unlike
        // a --peer request, which is wrapped first.
        return printAnswer(kq::detail::socketAsk("watchsim.sock", asked.dictionaryValue()),
                           "the simulator did not take the request (is it running on this root, with that service?)");
    }
    if (!hostedPeer.empty()) {
        if (!script.empty() || !codePeer.empty() || !eventPeer.empty()) return kq::usageStatus(usage, false);
        KQValue asked = KQJSON::valueWithData(KQData(request.begin(), request.end()));
        if (!asked.isDictionary()) {
            std::fprintf(stderr, "watchsim: the request is no JSON object\n");
            return kq::usageStatus(usage, false);
        }
        // The caller's object is nested under "request", so an "op" or "name" of its own cannot
        // clash with the keys that route the message to the peer.
        const KQDictionary message{{"op", "peer"}, {"name", hostedPeer}, {"request", asked.dictionaryValue()}};
        return printAnswer(kq::detail::socketAsk("watchsim.sock", message),
                           hostedPeer + " did not take the request (is the simulator running on this root?)");
    }
    if (!eventPeer.empty()) {
        if (!script.empty() || !codePeer.empty()) return kq::usageStatus(usage, false);
        auto answer = kq::detail::socketAsk("watchsim.sock", KQDictionary{{"op", "radioEvent"}, {"peer", eventPeer}, {"event", event}});
        // Success prints nothing; the exit status alone tells that the event was played.
        if (!answer || !answer->get("ok").boolValue()) {
            std::fprintf(stderr, "watchsim: the simulator did not play %s for %s (is it running on this root?)\n", event.c_str(),
                         eventPeer.c_str());
            return 1;
        }
        return 0;
    }
    if (!codePeer.empty()) {
        if (!script.empty()) return kq::usageStatus(usage, false);
        // Only the control socket gives the code out: it is printed for the one who asked, never logged.
        auto answer = kq::detail::socketAsk("watchsim.sock", KQDictionary{{"op", "radioMagicCode"}, {"peer", codePeer}});
        // A missing answer is folded into an empty code, so the single test below covers both an
        // unreachable simulator and a peer without a code.
        const std::string code = answer ? answer->get("code").stringValue() : std::string();
        if (code.empty()) {
            std::fprintf(stderr, "watchsim: no pairing code for %s (is the simulator running on this root?)\n", codePeer.c_str());
            return 1;
        }
        std::printf("%s\n", code.c_str());
        return 0;
    }
    // Reached when no client mode was chosen. The script is still empty here if none was given,
    // and the simulator's result becomes the exit status.
    return kq::watchsim::runWatchSimulator(script);
}
