#pragma once

// kqpair: asks the registry service for what the companion app's setup flow
// asks of it, and prints the pairing road as the phone's processes report it.
//   kqpair pair (--watchsim [--peer ID] | --name NAME --key HEX|- | --from-watch [--peer ID] [--name PHONE])
//               [--passcode DIGITS] [--no-sync] [--leave-configure] [--timeout SECONDS] [--timings]
//   kqpair pair --manual NAME --passcode DIGITS [--no-sync] [--leave-configure] [--timeout SECONDS] [--timings]
//   kqpair passcode PAIRING-ID DIGITS
//   kqpair continue
//   kqpair abort [REASON]
//   kqpair unpair [PAIRING-ID] [--timeout SECONDS]
//   kqpair list        the registry's collection
//   kqpair watch       what the simulated watch holds (watchsim's status)
// "--watchsim" reads the pairing data the simulated watch shows (its
// advertised name and out-of-band key) from watchsim's control socket; "--key -"
// reads the key's hex from standard input. "--from-watch" runs the road the
// watch starts: the phone advertises (as PHONE, default "Phone") and shows its
// key, which the simulated watch takes to connect and pair. The key and passcodes never reach
// the output or the log: only whether they are there and their length.
// "--manual" is pairing by hand: the registry discovers the watch advertising
// NAME, pairs with it by passcode and is answered with the passkey DIGITS.
// Without "--leave-configure" kqpair plays setup's part and asks for the normal
// state once the watch is in the configure state; with it kqpair leaves the
// watch there for the companion app's setup and stays the pairing client
// (the daemon unpairs a watch whose pairing client went away mid-pairing).
// pair exits 0 once the initial sync completed with every client, 3 when it
// ended with a client that failed (each one listed), 1 when the pairing failed.
// What reads watchsim's status (pair --watchsim and --from-watch, watch) exits
// 1 and says why when watchsim does not answer it or answers it with an error.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

namespace kq::kqpair {

struct Options {
    std::string command;  // pair, passcode, continue, abort, unpair, list, watch
    bool fromWatchsim = false;
    bool fromWatch = false;    // --from-watch: the watch starts the pairing
    std::string manualName;    // --manual: discovery by this advertised name, passcode pairing
    std::string peer;          // --peer: the watchsim radio peer (default: the first)
    std::string name;          // --name: the watch's advertised name
    std::string keyText;       // --key: hex, or "-" for standard input
    std::string passcode;      // --passcode, or the passcode command's digits
    std::string pairingID;     // passcode and unpair
    std::string reason = "kqpair";  // abort
    bool waitForSync = true;
    bool leaveConfigure = false;  // --leave-configure: setup in the app ends the configure state
    bool timings = false;  // --timings: each line with the seconds since start
    double timeoutSeconds = 120;
};

// Nullopt with `error` set for a command line that is not one of the forms above.
std::optional<Options> parseArguments(const std::vector<std::string>& arguments, std::string& error);

// The bytes of an even-length hex text (blanks and a "0x" prefix allowed); nullopt otherwise.
std::optional<KQData> decodeHex(const std::string& text);

// How a secret is shown: "present (N bytes)" or "absent".
std::string describeSecret(size_t length);

// Runs the command; the process's exit status.
int run(const Options& options);

}  // namespace kq::kqpair
