#pragma once

// What the bundle hosts that play a session share: the command line
// `<bundle> [--width w] [--session script.json --report file] [--png file]`,
// the session's steps and the loop over them, and the JSON report.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "platform/core/KQValue.h"

namespace kq::tools {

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

// The report as JSON into the file, or onto standard output without one.
bool writeReport(const KQDictionary& report, const std::optional<std::string>& path);

}  // namespace kq::tools
