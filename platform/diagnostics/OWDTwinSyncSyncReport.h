/*
 * Carries the outcome of one sync as thirteen separately optional fields behind plain getters and
 * setters. A setter stores one value and checks nothing against the other fields, so the byte
 * counts agree with each other only if the caller makes them agree. fieldTable() describes the
 * members to the WPCodable base.
 */
#pragma once

// The paired-sync report metric: one activity's or one session's outcome.
// Wire layout (ours), field number: name (type)
//   1 isAutomated (bool), 2 trovikBuild (string), 3 trovikHardware (string),
//   4 activityName (string), 5 syncDuration (uint64, billionths of a second),
//   6 timeoutCount (uint32), 7 syncErrorCode (uint32), 8 syncType (uint64),
//   9 recordCount (uint32), 10 syncByteCount (uint32), 11 defaultByteCount (uint32),
//   12 urgentByteCount (uint32), 13 sawADropout (bool).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/proto/WPCodable.h"

class OWDTwinSyncSyncReport : public WPCodable {
    KQ_CLASS(OWDTwinSyncSyncReport, WPCodable)
    WP_MESSAGE_FACTORIES(OWDTwinSyncSyncReport)

public:
    bool isAutomated() const { return isAutomated_.value; }
    void setIsAutomated(bool v) { isAutomated_.set(v); }
    // An unset build reads as an empty string, the same as one set to ""; only the std::optional
    // member tells the two apart.
    std::string trovikBuild() const { return trovikBuild_.value_or(""); }
    // Once this is called the member counts as present, even with an empty string, and no setter
    // here empties it again.
    void setTrovikBuild(std::string v) { trovikBuild_ = std::move(v); }
    std::string trovikHardware() const { return trovikHardware_.value_or(""); }
    void setTrovikHardware(std::string v) { trovikHardware_ = std::move(v); }
    std::string activityName() const { return activityName_.value_or(""); }
    void setActivityName(std::string v) { activityName_ = std::move(v); }
    uint64_t syncDuration() const { return syncDuration_.value; }
    // A caller holding seconds must scale first: 1.5 s goes in as 1500000000.
    void setSyncDuration(uint64_t v) { syncDuration_.set(v); }
    uint32_t timeoutCount() const { return timeoutCount_.value; }
    void setTimeoutCount(uint32_t v) { timeoutCount_.set(v); }
    uint32_t syncErrorCode() const { return syncErrorCode_.value; }
    void setSyncErrorCode(uint32_t v) { syncErrorCode_.set(v); }
    uint64_t syncType() const { return syncType_.value; }
    void setSyncType(uint64_t v) { syncType_.set(v); }
    uint32_t recordCount() const { return recordCount_.value; }
    void setRecordCount(uint32_t v) { recordCount_.set(v); }
    uint32_t syncByteCount() const { return syncByteCount_.value; }
    // A wider count is cut modulo 2^32 on the way in: 4294967297 would be stored as 1.
    void setSyncByteCount(uint32_t v) { syncByteCount_.set(v); }
    uint32_t defaultByteCount() const { return defaultByteCount_.value; }
    void setDefaultByteCount(uint32_t v) { defaultByteCount_.set(v); }
    uint32_t urgentByteCount() const { return urgentByteCount_.value; }
    void setUrgentByteCount(uint32_t v) { urgentByteCount_.set(v); }
    bool sawADropout() const { return sawADropout_.value; }
    void setSawADropout(bool v) { sawADropout_.set(v); }

    // Returned by reference, so the table has to outlive the call.
    const WPFieldTable& fieldTable() const override;

protected:
    // Protected, so outside code cannot declare an instance directly and goes through the class's
    // factories.
    OWDTwinSyncSyncReport() = default;

private:
    WPOptional<bool> isAutomated_;
    std::optional<std::string> trovikBuild_;
    std::optional<std::string> trovikHardware_;
    std::optional<std::string> activityName_;
    WPOptional<uint64_t> syncDuration_;
    WPOptional<uint32_t> timeoutCount_;
    WPOptional<uint32_t> syncErrorCode_;
    WPOptional<uint64_t> syncType_;
    WPOptional<uint32_t> recordCount_;
    WPOptional<uint32_t> syncByteCount_;
    WPOptional<uint32_t> defaultByteCount_;
    WPOptional<uint32_t> urgentByteCount_;
    WPOptional<bool> sawADropout_;
};
