#include "platform/diagnostics/KQDiagnosticReports.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

namespace {

struct State {
    std::mutex mutex;
    std::vector<std::string> reports;
    std::vector<std::string> collected;
    bool failNext = false;
};

State& state() {
    static State* made = [] {
        kq::detail::addTestResetHook([] { KQDiagnosticReportsTesting::reset(); });
        return new State();
    }();
    return *made;
}

}  // namespace

std::optional<std::vector<std::string>> KQDiagnosticReports::recentReportIdentifiers(int64_t source, int64_t limit, KQErrorRef* error) {
    std::lock_guard lock(state().mutex);
    if (source != KQDiagnosticReportSourceDevice || state().failNext) {
        state().failNext = false;
        if (error) *error = KQError::make(KQDiagnosticReportsErrorDomain, 1, {{"source", source}});
        return std::nullopt;
    }
    std::vector<std::string> newest(state().reports.rbegin(), state().reports.rend());
    if (limit >= 0 && newest.size() > size_t(limit)) newest.resize(size_t(limit));
    return newest;
}

std::optional<std::string> KQDiagnosticReports::collectReport(const std::string& identifier, const KQDictionary& metadata, KQErrorRef* error) {
    auto fail = [&]() -> std::optional<std::string> {
        if (error) *error = KQError::make(KQDiagnosticReportsErrorDomain, 2, {{"identifier", identifier}});
        return std::nullopt;
    };
    {
        std::lock_guard lock(state().mutex);
        if (std::find(state().reports.begin(), state().reports.end(), identifier) == state().reports.end()) return fail();
    }
    const std::string folder = KQRoot::resolve(KQDiagnosticReportsCollectedFolder);
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {}, nullptr);
    auto path = KQRoot::joinConfined(folder, identifier + ".plist");
    if (!path) return fail();
    KQDictionary report{{"identifier", identifier}, {"metadata", metadata}};
    if (!KQPlist::write(report, *path, KQPlistFormat::XML)) return fail();
    std::lock_guard lock(state().mutex);
    state().collected.push_back(identifier);
    return path;
}

void KQDiagnosticReportsTesting::setDeviceReports(std::vector<std::string> identifiers) {
    std::lock_guard lock(state().mutex);
    state().reports = std::move(identifiers);
}

std::vector<std::string> KQDiagnosticReportsTesting::collected() {
    std::lock_guard lock(state().mutex);
    return state().collected;
}

void KQDiagnosticReportsTesting::failNextIdentifierRequest() {
    std::lock_guard lock(state().mutex);
    state().failNext = true;
}

void KQDiagnosticReportsTesting::reset() {
    std::lock_guard lock(state().mutex);
    state().reports.clear();
    state().collected.clear();
    state().failNext = false;
}
