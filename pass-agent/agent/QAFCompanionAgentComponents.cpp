#include "pass-agent/agent/QAFCompanionAgentComponents.h"

#include <mutex>

#include "platform/kits/passes/QAFLogging.h"


namespace {

struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;
};

Journal& journal() {
    static Journal* j = new Journal;
    return *j;
}

}  // namespace

std::vector<std::string> QAFStandInJournal() {
    std::lock_guard lock(journal().mutex);
    return journal().entries;
}

void QAFStandInClearJournal() {
    std::lock_guard lock(journal().mutex);
    journal().entries.clear();
}

void QAFStandInRecord(std::string entry) {
    QAFNotice(QAFLogGeneral(), "Stand-in call: %{public}@", entry);
    std::lock_guard lock(journal().mutex);
    journal().entries.push_back(std::move(entry));
}

