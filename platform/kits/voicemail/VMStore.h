#pragma once

// The voicemail store: one SQLite file, "/var/owner/Library/Voicemail/
// voicemail.db" under the state root, with each message's audio beside it
// ("<identifier>.amr") and the greetings in "Greetings/<account UUID>.amr".
// The daemon writes it; clients read it. Every change that is saved posts
// the system-wide VMStoreChangedExternallyNotification.
//
// Each VMStore is its own connection to the file; identifiers and every
// other value reach SQL only as bound parameters.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"

inline constexpr const char VMStoreChangedExternallyNotification[] = "com.orvane.voicemail.store.changed";
inline constexpr const char VMStoreDirectory[] = "/var/owner/Library/Voicemail";

// Record flags.
inline constexpr uint32_t kVMFlagRead = 1;
inline constexpr uint32_t kVMFlagDeleted = 4;
inline constexpr uint32_t kVMFlagTrashed = 8;
inline constexpr uint32_t kVMFlagHandedToService = 16;
inline constexpr uint32_t kVMFlagDetached = 64;
// Ours: the user rated the message's transcript; the transcription service is transcribing the message now;
// it has begun transcribing the message at some time (kept after it stops, with or without a transcript).
inline constexpr uint32_t kVMFlagTranscriptionRated = 256;
inline constexpr uint32_t kVMFlagTranscribing = 512;
inline constexpr uint32_t kVMFlagTranscriptionAttempted = 1024;

struct VMStoreRecord {
    uint64_t identifier = 0;
    uint32_t flags = 0;
    std::string sender, senderISOCountryCode, receiver, receiverISOCountryCode, callback;
    KQDate date;
    double duration = 0;
    bool dataAvailable = false;
    bool temporary = false;
    // Transcript text and confidence, when transcribed.
    std::optional<std::string> transcript;
    float transcriptConfidence = 0;
    bool blocked = false;
    bool operator==(const VMStoreRecord&) const = default;
};

class VMStore {
public:
    // A new connection to the store file (created with its folder when
    // missing); none with the error when it cannot be opened.
    static std::shared_ptr<VMStore> open(KQErrorRef* error = nullptr);
    // The process's connection.
    static std::shared_ptr<VMStore> shared();
    // Drops the process's connection, so the next shared() opens the file
    // anew (after the folder was removed).
    static void reopenShared();
    ~VMStore();

    static std::string directoryPath();
    // Where a message's audio lives (it may not exist).
    static std::string audioPathForIdentifier(uint64_t identifier);
    static std::string greetingPathForAccountUUID(const KQUUID& account);
    // Whether `path` lies inside the store folder (no "..", no link out).
    static bool isPathInsideStore(const std::string& path);

    // Records, newest first: with every bit of `required`, none of
    // `excluded`, at most `limit` (0: all).
    std::vector<VMStoreRecord> copyOfAllRecordsWithFlags(uint32_t required, uint32_t excluded, uint32_t limit);
    std::optional<VMStoreRecord> copyRecordWithIdentifier(uint64_t identifier);
    // Sets or clears one flag; false for an unknown identifier.
    bool setFlagForRecord(uint64_t identifier, uint32_t flag, bool on);
    // Adds or replaces the record (by identifier).
    bool insertRecord(const VMStoreRecord& record);
    bool removeRecord(uint64_t identifier);
    // Removes every record whose flags hold all of `flags` (0: every record)
    // with its audio.
    void removeAllRecords(uint32_t flags);
    // Posts the store-changed notification; writes are already on disk.
    void save();

private:
    VMStore() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The store's C face.
std::vector<VMStoreRecord> VMStoreCopyOfAllRecordsWithFlags(uint32_t required, uint32_t excluded, uint32_t limit);
void VMStoreRemoveAllRecords(uint32_t flags);
void VMStoreSave();
// The stored greeting's audio; empty when none is stored.
std::string VMStoreCopyGreetingPath(const KQUUID& account);
