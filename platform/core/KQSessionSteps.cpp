#include "platform/core/KQSessionSteps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/KQShared.h"

namespace kq::detail {
namespace {

struct StepTable {
    std::mutex mutex;
    std::map<std::string, KQSessionSteps::Handler> handlers;
    std::map<std::string, std::string> summaries;
};

// Registrations live as long as the process, like the class registry.
StepTable& stepTable()
{
    static StepTable* table = new StepTable();
    return *table;
}

}  // namespace
}  // namespace kq::detail

void KQSessionSteps::registerStep(const std::string& name, const std::string& summary, Handler handler)
{
    auto& table = kq::detail::stepTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.handlers[name] = std::move(handler);
    table.summaries[name] = summary;
}

std::optional<KQSessionSteps::Handler> KQSessionSteps::handlerFor(const std::string& name)
{
    auto& table = kq::detail::stepTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.handlers.find(name);
    if (found == table.handlers.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> KQSessionSteps::names()
{
    auto& table = kq::detail::stepTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::vector<std::string> out;
    for (const auto& [name, handler] : table.handlers) out.push_back(name);
    return out;
}

std::vector<std::pair<std::string, std::string>> KQSessionSteps::summaries()
{
    auto& table = kq::detail::stepTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return {table.summaries.begin(), table.summaries.end()};
}

std::optional<std::string> KQSessionSteps::unknownArgument(const KQDictionary& arguments,
                                                           const std::vector<std::string>& allowed)
{
    for (const auto& [key, value] : arguments) {
        std::string name = key.stringValue();
        if (name != "step" && std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            return "unknown argument \"" + name + "\"";
    }
    return std::nullopt;
}

std::optional<double> KQSessionSteps::number(const KQDictionary& arguments, const std::string& name,
                                             std::optional<double> fallback, std::optional<std::string>& error)
{
    KQValue value = arguments.get(KQValue(name));
    if (value.isNil() && fallback) return fallback;
    auto number = value.finiteNumberValue();
    if (!number && !error) error = "\"" + name + "\" must be a number";
    return number;
}

std::optional<std::string> KQSessionSteps::string(const KQDictionary& arguments, const std::string& name,
                                                  std::optional<std::string>& error)
{
    KQValue value = arguments.get(KQValue(name));
    if (value.isNil()) return std::nullopt;
    if (!value.isString()) {
        if (!error) error = "\"" + name + "\" must be a string";
        return std::nullopt;
    }
    return value.stringValue();
}

namespace {

struct ReportText {
    std::mutex mutex;
    std::string text;
    std::vector<std::pair<std::string, std::vector<std::string>>> noted;
};

ReportText& reportText() {
    static ReportText* made = [] {
        auto* text = new ReportText();
        kq::detail::addTestResetHook([text] {
            std::lock_guard lock(text->mutex);
            text->noted.clear();
        });
        return text;
    }();
    return *made;
}

}  // namespace

void KQSessionSteps::appendToReport(const std::string& text) {
    auto& r = reportText();
    std::lock_guard lock(r.mutex);
    r.text += text;
    if (!text.empty() && text.back() != '\n') r.text += '\n';
}

std::string KQSessionSteps::takeReportText() {
    auto& r = reportText();
    std::lock_guard lock(r.mutex);
    return std::exchange(r.text, std::string());
}

void KQSessionSteps::noteForReports(const std::string& key, const std::string& text) {
    auto& r = reportText();
    std::lock_guard lock(r.mutex);
    for (auto& [noted, texts] : r.noted)
        if (noted == key) return texts.push_back(text);
    r.noted.push_back({key, {text}});
}

std::string KQSessionSteps::notedReportLines() {
    auto& r = reportText();
    std::lock_guard lock(r.mutex);
    std::string lines;
    for (const auto& [key, texts] : r.noted) {
        lines += key + "=";
        for (size_t i = 0; i < texts.size(); ++i) lines += (i ? "," : "") + texts[i];
        lines += "\n";
    }
    return lines;
}
