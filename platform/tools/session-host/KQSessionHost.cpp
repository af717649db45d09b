#include "platform/tools/session-host/KQSessionHost.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/KQCommandLine.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQJSON.h"

namespace kq::tools {

std::variant<SessionHostOptions, int> parseSessionHostOptions(int argc, char** argv, const char* usage,
                                                              double defaultWidth, bool sessionRequired) {
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    if (argc < 2 || argv[1][0] == '-') return kq::usageStatus(usage, false);
    SessionHostOptions options;
    options.bundle = argv[1];
    options.width = defaultWidth;
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return kq::usageStatus(usage, false);
        if (option == "--width") {
            char* end = nullptr;
            options.width = std::strtod(argv[i + 1], &end);
            if (*end || !(options.width >= 100 && options.width <= 2000)) return kq::usageStatus(usage, false);
        } else if (option == "--session") {
            options.session = argv[i + 1];
        } else if (option == "--report") {
            options.report = argv[i + 1];
        } else if (option == "--png") {
            options.picture = argv[i + 1];
        } else {
            return kq::usageStatus(usage, false);
        }
    }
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

bool writeReport(const KQDictionary& report, const std::optional<std::string>& path) {
    auto json = KQJSON::dataWithValue(KQValue(report));
    if (!json) return false;
    if (!path) {
        std::fwrite(json->data(), 1, json->size(), stdout);
        std::printf("\n");
        return true;
    }
    return KQFileManager::defaultManager()->writeData(*json, *path);
}

}  // namespace kq::tools
