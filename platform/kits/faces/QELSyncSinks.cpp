/*
 * Turns each hand-off from the face sync into one line of text in a process-wide list that tests
 * can read. The submit functions format their arguments and go through record(), which takes the
 * lock and bounds the list.
 */
#include "platform/kits/faces/QELSyncSinks.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Sinks {
    std::mutex mutex;
    std::vector<std::string> records;
};

// Allocated once and never deleted; a test reset empties the records but keeps the object.
Sinks& sinks() {
    static Sinks* instance = [] {
        auto* s = new Sinks();
        kq::detail::addTestResetHook([s] {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->records.clear();
        });
        return s;
    }();
    return *instance;
}

void record(std::string text) {
    auto& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Dropping the oldest entry before adding keeps the size at 256 or less: the 257th record
    // pushes out the first.
    if (s.records.size() >= 256) s.records.erase(s.records.begin());
    s.records.push_back(std::move(text));
}

}  // namespace

void QELSubmitSyncMessage(const std::string& messageDescription) { record("message " + messageDescription); }

void QELSubmitSyncSession(const QELSyncSessionMetrics& m) {
    // std::to_string turns the flags into 0 or 1, as in "session reset=1 sent=3 bytes=120
    // success=1".
    record("session reset=" + std::to_string(m.isResetSync) + " sent=" + std::to_string(m.sentChangeCount) +
           " bytes=" + std::to_string(m.sentChangeByteCount) + " success=" + std::to_string(m.succeeded));
}

void QELPhotosConfirmMemoryWasViewed(const std::string& collectionIdentifier) { record("memory " + collectionIdentifier); }

void QELUpNextFileSnagbookWithData(const std::string& data) { record("upnext " + data); }

void QELSubmitClockFacesValidation(bool matched) { record("validation " + std::to_string(matched)); }

std::vector<std::string> QELSyncSinksTesting::records() {
    auto& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Copied while locked, so later records do not alter what the caller holds.
    return s.records;
}
