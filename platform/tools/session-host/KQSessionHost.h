#pragma once

// What the bundle hosts share: the command line `<bundle> [--option value]…`
// (for the hosts that play a session `[--width w] [--session script.json
// --report file] [--png file]`), the session's steps and the loop over them,
// the JSON report and the failure line.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

namespace kq::tools {

// The command line `<bundle> [--option value]…`: each pair goes to `take`,
// which answers false for one it does not accept. The bundle, or the exit
// status after the usage went out (0 for --help, 2 for a bad command line).
std::variant<std::string, int> parseBundleCommandLine(
    int argc, char** argv, const std::string& usage,
    const std::function<bool(const std::string& option, const std::string& value)>& take);

// The whole text as a number from `low` to `high`.
bool parseNumberIn(const std::string& text, double low, double high, double& number);

struct SessionHostOptions {
    std::string bundle;
    double width = 0;
    std::optional<std::string> session, report, picture;
};

// The options, or the exit status after the usage went out (0 for --help, 2
// for a bad command line). Width is 100 to 2000 points; the session and the
// report come together unless `sessionRequired` makes both mandatory.
std::variant<SessionHostOptions, int> parseSessionHostOptions(int argc, char** argv, const char* usage,
                                                              double defaultWidth, bool sessionRequired);

// Plays the steps of the session file through `play`, which answers false
// for a step it does not know; `failure` names a file that is no
// {"steps": [...]} or the first unknown step. Returns the steps played.
size_t playSession(const std::string& path, std::string& failure,
                   const std::function<bool(const KQDictionary& step, const std::string& name)>& play);

// The report as JSON into the file, or as one line onto standard output
// (flushed) without one.
bool writeReport(const KQDictionary& report, const std::optional<std::string>& path, KQErrorRef* error = nullptr);

// "<tool>: <the error, or `otherwise` without one>" on standard error; returns 1.
int reportFailure(const char* tool, const KQErrorRef& error, const std::string& otherwise);

}  // namespace kq::tools
