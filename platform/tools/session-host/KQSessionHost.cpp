#include "platform/tools/session-host/KQSessionHost.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/KQCommandLine.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQJSON.h"

namespace kq::tools {

std::variant<std::string, int> parseBundleCommandLine(
    int argc, char** argv, const std::string& usage,
    const std::function<bool(const std::string& option, const std::string& value)>& take) {
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    if (argc < 2 || argv[1][0] == '-') return kq::usageStatus(usage, false);
    for (int i = 2; i < argc; i += 2)
        if (i + 1 >= argc || !take(argv[i], argv[i + 1])) return kq::usageStatus(usage, false);
    return std::string(argv[1]);
}

bool parseNumberIn(const std::string& text, double low, double high, double& number) {
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    return !*end && number >= low && number <= high;
}

std::variant<SessionHostOptions, int> parseSessionHostOptions(int argc, char** argv, const char* usage,
                                                              double defaultWidth, bool sessionRequired) {
    SessionHostOptions options;
    options.width = defaultWidth;
    auto bundle = parseBundleCommandLine(argc, argv, usage, [&](const std::string& option, const std::string& value) {
        if (option == "--width") return parseNumberIn(value, 100, 2000, options.width);
        if (option == "--session") options.session = value;
        else if (option == "--report") options.report = value;
        else if (option == "--png") options.picture = value;
        else return false;
        return true;
    });
    if (auto* status = std::get_if<int>(&bundle)) return *status;
    options.bundle = std::get<std::string>(bundle);
    if (options.session.has_value() != options.report.has_value()) return kq::usageStatus(usage, false);
    if (sessionRequired && !options.session) return kq::usageStatus(usage, false);
    return options;
}

size_t playSession(const std::string& path, std::string& failure,
                   const std::function<bool(const KQDictionary& step, const std::string& name)>& play) {
    KQErrorRef readError;
    auto data = KQFileManager::defaultManager()->contentsAtPath(path);
    KQValue script = data ? KQJSON::valueWithData(*data, &readError) : KQValue();
    if (!script.isDictionary() || !script.dictionaryValue().get("steps").isArray()) {
        failure = "the session is no {\"steps\": [...]}";
        return 0;
    }
    size_t played = 0;
    for (const auto& value : script.dictionaryValue().get("steps").arrayValue()) {
        const auto step = value.dictionaryValue();
        const std::string name = step.get("step").stringValue();
        if (!play(step, name)) {
            failure = "step " + std::to_string(played + 1) + ": unknown step \"" + name + "\"";
            break;
        }
        ++played;
    }
    return played;
}

bool writeReport(const KQDictionary& report, const std::optional<std::string>& path, KQErrorRef* error) {
    auto json = KQJSON::dataWithValue(KQValue(report), error);
    if (!json) return false;
    if (!path) {
        std::fwrite(json->data(), 1, json->size(), stdout);
        std::printf("\n");
        std::fflush(stdout);
        return true;
    }
    return KQFileManager::defaultManager()->writeData(*json, *path);
}

int reportFailure(const char* tool, const KQErrorRef& error, const std::string& otherwise) {
    std::fprintf(stderr, "%s: %s\n", tool, error ? error->description().c_str() : otherwise.c_str());
    return 1;
}

}  // namespace kq::tools
