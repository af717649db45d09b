#pragma once
// What the face sync hands to the watch-face framework: usage metrics of
// messages and sessions, the photos memory the watch showed, and up-next log
// text from the watch. The layer records them (newest 256) for its test face.
#include <cstdint>
#include <string>
#include <vector>

struct QELSyncSessionMetrics {
    bool isResetSync = false;
    uint64_t sentChangeCount = 0;
    uint64_t sentChangeByteCount = 0;
    bool succeeded = false;
};

void QELSubmitSyncMessage(const std::string& messageDescription);
void QELSubmitSyncSession(const QELSyncSessionMetrics& metrics);
void QELPhotosConfirmMemoryWasViewed(const std::string& collectionIdentifier);
void QELUpNextFileSnagbookWithData(const std::string& data);
// Whether the watch's library hash matched the phone's.
void QELSubmitClockFacesValidation(bool matched);

namespace QELSyncSinksTesting {
// "message <description>", "session reset=<0|1> sent=<n> bytes=<n> success=<0|1>",
// "memory <identifier>", "upnext <text>",
// "validation <0|1>".
std::vector<std::string> records();
}  // namespace QELSyncSinksTesting
