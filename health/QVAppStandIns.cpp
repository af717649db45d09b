/*
 * Keeps one process-wide table of factories by class name: registering overwrites, exchanging
 * swaps and returns the old entry, and making looks the name up and calls what it finds.
 */
#include "health/QVAppStandIns.h"

#include <map>

namespace {

// A function-local static is built on first call, so factories registered during static
// initialisation find a constructed table.
std::map<std::string, QVNamedFactory>& factories() {
    static std::map<std::string, QVNamedFactory> table;
    return table;
}

}  // namespace

void QVRegisterNamedFactory(const std::string& className, QVNamedFactory factory) { factories()[className] = std::move(factory); }

QVNamedFactory QVExchangeNamedFactory(const std::string& className, QVNamedFactory factory) {
    auto& table = factories();
    QVNamedFactory previous;
    if (auto it = table.find(className); it != table.end()) {
        previous = std::move(it->second);
        table.erase(it);
    }
    // Storing an empty factory would make `QVMakeNamed` throw when it calls it; leaving the name
    // out gives null.
    if (factory) table[className] = std::move(factory);
    return previous;
}

std::shared_ptr<KQObject> QVMakeNamed(const std::string& className, const std::shared_ptr<QVProfile>& profile) {
    if (auto it = factories().find(className); it != factories().end()) return it->second(profile);
    return nullptr;
}
