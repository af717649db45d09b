#include "platform/core/KQSessionSteps.h"

#include <map>
#include <mutex>

namespace kq::detail {
namespace {

struct StepTable {
    std::mutex mutex;
    std::map<std::string, KQSessionSteps::Handler> handlers;
};

// Registrations live as long as the process, like the class registry.
StepTable& stepTable()
{
    static StepTable* table = new StepTable();
    return *table;
}

}  // namespace
}  // namespace kq::detail

void KQSessionSteps::registerStep(const std::string& name, Handler handler)
{
    auto& table = kq::detail::stepTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.handlers[name] = std::move(handler);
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
