#include "platform/tools/watchsim/KQWatchSimulator.h"

#include <cstdio>
#include <string>

#include "platform/core/KQCommandLine.h"
#include "platform/ipc/KQSocketFrames.h"

int main(int argc, char** argv) {
    const std::string usage = "usage: watchsim [--script <watch.plist>]\n"
                              "       watchsim --code <radio peer>\n"
                              "       watchsim --radio-event <radio peer> <event>\n"
                              "  the simulated watch of the state root ($KQ_ROOT): the device link's other end and\n"
                              "  the radio's scripted watch; the script defaults to <root>/etc/watchsim.plist.\n"
                              "  --code asks the running simulator for the pairing code that peer's watch shows;\n"
                              "  --radio-event has it play a radio event of that peer (requestPairing: its watch asks to pair).";
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    std::string script, codePeer, eventPeer, event;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--script" && i + 1 < argc) script = argv[++i];
        else if (std::string(argv[i]) == "--code" && i + 1 < argc) codePeer = argv[++i];
        else if (std::string(argv[i]) == "--radio-event" && i + 2 < argc) eventPeer = argv[++i], event = argv[++i];
        else return kq::usageStatus(usage, false);
    }
    if (!eventPeer.empty()) {
        if (!script.empty() || !codePeer.empty()) return kq::usageStatus(usage, false);
        auto answer = kq::detail::socketAsk("watchsim.sock", KQDictionary{{"op", "radioEvent"}, {"peer", eventPeer}, {"event", event}});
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
        const std::string code = answer ? answer->get("code").stringValue() : std::string();
        if (code.empty()) {
            std::fprintf(stderr, "watchsim: no pairing code for %s (is the simulator running on this root?)\n", codePeer.c_str());
            return 1;
        }
        std::printf("%s\n", code.c_str());
        return 0;
    }
    return kq::watchsim::runWatchSimulator(script);
}
