#pragma once

// What the full data export reads of the health store beyond its plain
// queries: the date range of every sample type, the private metadata test,
// the heartbeat series behind a heart-rate-variability sample with its
// instantaneous readings, the exported properties of a health record and
// the zip archive creator.

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuery.h"

class XJHealthStore;
class XJHealthRecordsStore;
struct zip;

// Workout event type 8, beside the seven of XJWorkoutEventType.
inline constexpr XJWorkoutEventType XJWorkoutEventTypePauseOrResumeRequest = XJWorkoutEventType(8);

// Whether a metadata key is the store's own, never shown outside it.
bool _XJMetadataKeyIsPrivate(const std::string& key);

// The health-record type of the account owner, first of the record types
// the export walks; no record kind of the store has it yet.
inline constexpr const char XJAccountOwnerTypeIdentifier[] = "XJAccountOwnerType";

struct XJDateRange {
    KQDate startDate, endDate;
};

// The earliest start and latest end of the stored samples of each sample
// type, by type identifier; types without samples have no entry.
class XJDateRangeQuery : public XJQuery {
    KQ_CLASS(XJDateRangeQuery, XJQuery)

public:
    using Handler = std::function<void(const std::shared_ptr<XJDateRangeQuery>& query,
                                       std::optional<std::map<std::string, XJDateRange>> ranges, KQErrorRef error)>;
    static std::shared_ptr<XJDateRangeQuery> initWithHandler(Handler handler);

protected:
    XJDateRangeQuery() = default;
    friend class XJHealthStore;
    Handler handler_;
};

// One beat-to-beat reading: beats per minute, and the beat's time in seconds
// since the reference date.
struct XJInstantaneousBPMReading {
    double bpm = 0;
    double time = 0;
};

namespace XJHeartRateVariabilityUtilities {
// The heartbeat series the sample was computed from (the one that starts
// with it and ends within it), or none; once, on a store queue.
void queryForParentSequenceOfHRVHealthStoreCompletion(const XJSampleRef& sample, const std::shared_ptr<XJHealthStore>& store,
                                                      std::function<void(std::shared_ptr<const XJHeartbeatSeriesSample>)> completion);
// A reading per beat that follows another without a gap.
std::vector<XJInstantaneousBPMReading> instantaneousBPMsForHeartbeatSequence(const XJHeartbeatSeriesSample& series);
}  // namespace XJHeartRateVariabilityUtilities

// Keys of a health record's exported properties.
inline constexpr const char XJMedicalRecordExportedResourceTypeKey[] = "XJMedicalRecordExportedResourceTypeKey";
inline constexpr const char XJMedicalRecordExportedResourceIdentifierKey[] = "XJMedicalRecordExportedResourceIdentifierKey";
inline constexpr const char XJMedicalRecordExportedSourceURLKey[] = "XJMedicalRecordExportedSourceURLKey";
inline constexpr const char XJMedicalRecordExportedReceivedDateKey[] = "XJMedicalRecordExportedReceivedDateKey";
inline constexpr const char XJMedicalRecordExportedFHIRVersionKey[] = "XJMedicalRecordExportedFHIRVersionKey";
inline constexpr const char XJMedicalRecordExportedJSONStringKey[] = "XJMedicalRecordExportedJSONStringKey";

// The record's FHIR resource as the provider sent it: resource type and
// identifier, source URL, received date, FHIR version and the JSON text
// (byte for byte). Once, on the store's queue; none and an error on failure.
void fetchExportedPropertiesForHealthRecordCompletion(const std::shared_ptr<XJHealthRecordsStore>& store,
                                                      const XJMedicalRecordRef& record,
                                                      std::function<void(std::optional<KQDictionary> properties, KQErrorRef error)> completion);

// A file written front to back while its deflated copy (what the archive
// stores for it) is made on a queue of its own, so the archive copies the
// copy instead of compressing the file after it is closed. The copy is an
// unnamed file beside it and goes with this object; the writes wait when the
// copy falls more than a few chunks behind, so memory stays flat.
class _XJDeflatedFile : public KQObject {
    KQ_CLASS(_XJDeflatedFile, KQObject)

public:
    // Opens `path` for writing, emptied; none when it cannot be opened.
    static std::shared_ptr<_XJDeflatedFile> initWithPath(const std::string& path);
    ~_XJDeflatedFile() override;
    // Bytes are gathered and written in chunks; false once a write of the
    // file failed (a full disk, a size limit).
    bool write(const char* bytes, size_t length);
    // Closes the file and waits for the copy; false when the file's last
    // write or its close failed.
    bool close();
    const std::string& path() const { return path_; }
    // Whether the copy is whole and still matches the file on disk.
    bool copyMatchesFile() const;

protected:
    _XJDeflatedFile() = default;

private:
    friend class _XJArchiveCreator;
    struct Copy;
    void _handOver(bool last);
    std::string path_;
    int fd_ = -1;
    // Where the next chunk goes in the file.
    off_t offset_ = 0;
    bool writeFailed_ = false, closed_ = false;
    // When the file was last written, as it was closed.
    struct timespec closedModified_ {};
    std::string gathered_;
    std::shared_ptr<Copy> copy_;
};

// A zip archive written file by file from disk (libzip streams each file
// when the archive is closed; Zip64 where sizes need it). Type 0 is zip.
class _XJArchiveCreator : public KQObject {
    KQ_CLASS(_XJArchiveCreator, KQObject)

public:
    // None when the file cannot be made or the type is not 0.
    static std::shared_ptr<_XJArchiveCreator> initWithURLArchiveType(const std::string& fileURL, int64_t archiveType);
    ~_XJArchiveCreator() override;
    // `pathInArchive` is taken as it is; adding a file that cannot be read
    // makes the archive invalid.
    void addFileToArchivePathInArchive(const std::string& fileURL, const std::string& pathInArchive);
    // The same for a closed file with its deflated copy, which is stored as
    // it is when it matches the file (else the file is compressed again).
    void addDeflatedFileToArchivePathInArchive(const std::shared_ptr<_XJDeflatedFile>& file, const std::string& pathInArchive);
    bool archiveIsValid() const { return valid_; }
    // Writes the archive out; false (and invalid) when that fails.
    bool closeArchive();

protected:
    _XJArchiveCreator() = default;

private:
    zip* archive_ = nullptr;
    bool valid_ = false;
};
