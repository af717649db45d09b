#pragma once

// The export of all health data: one run at a time reads the store type by
// type on a background thread and streams what it reads into the main
// document (with its inline DTD) and a CDA document at once, adds one FHIR
// file per health record and the stored CDA documents, packs the folder into
// a zip archive beside it and hands back the archive's file URL, once, off
// the main thread. Every write into the two documents after their opening
// runs on the output queue.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/stores/health/XJCDADocument.h"
#include "platform/stores/health/XJExportSupport.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXActivityViewController.h"

class QVProfile;
class QVExportElementText;
class QVExportElementTemplate;
class KQDateFormatter;
class XJUnit;
struct _xmlTextWriter;

inline constexpr const char QVExportErrorDomain[] = "HealthExport";
inline constexpr int64_t QVExportErrorFilesNotCreated = 100;
inline constexpr int64_t QVExportErrorInProgress = 101;

// A value of a document: a number, a text, or nothing.
using QVExportValue = std::variant<std::monostate, double, std::string>;

// The word of a category or characteristic value by the type's code; none
// when the table has none.
std::optional<std::string> QVExportCategoryValueString(int64_t typeCode, int64_t value);
// 0 vital signs, 1 results, 2 not in the CDA document.
int64_t QVExportCDAClassOfType(int64_t typeCode);
// The word of a workout event type (1 to 8); none for another.
std::optional<std::string> QVExportWorkoutEventTypeString(int64_t eventType);
// Whether the code names an ordinary type (read by the plain per-type steps).
bool QVExportIsOrdinaryTypeCode(int64_t code);
// The internal subset of the main document's DTD.
const std::string& QVExportDTD();
// "%g" and the 16-significant-digit rendering.
std::string QVExportFormatG(double value);
// A value's text ("%g" for a number); none for nothing.
std::optional<std::string> QVExportValueText(const QVExportValue& value);
std::string QVExportFormatDouble16(double value);
// A date at a fixed offset from GMT, as "yyyy-MM-dd HH:mm:ss ZZZ" or, compact,
// "yyyyMMddHHmmssZZZ" (whole seconds); none before 1583 or past 9999, where
// the run's formatters write it.
std::optional<std::string> QVExportFormatFixedOffsetDate(const KQDate& date, int64_t offsetSeconds, bool compact);
// Both texts of a date at once, into fixed space; false where the formatters
// write it. A text laid out again for a date of the same day at the same
// offset rewrites only its time.
struct QVExportDateText {
    char full[48], compact[48];
    size_t fullLength = 0, compactLength = 0;
    int64_t day = 0, offsetSeconds = 0;
    bool dayLaidOut = false;
    std::string_view fullText() const { return {full, fullLength}; }
    std::string_view compactText() const { return {compact, compactLength}; }
};
bool QVExportLayOutFixedOffsetDate(const KQDate& date, int64_t offsetSeconds, QVExportDateText& text);

class QVExportManager : public KQObject {
    KQ_CLASS(QVExportManager, KQObject)

public:
    using Completion = std::function<void(const std::optional<std::string>& fileURL, KQErrorRef error)>;
    static std::shared_ptr<QVExportManager> initWithProfile(const std::shared_ptr<QVProfile>& profile);
    ~QVExportManager() override;

    virtual void createExportFileWithCompletion(Completion completion);
    // Marks a running export failed; it then ends with neither URL nor error.
    virtual void cancelCurrentExport();
    // Removes the export folder and the archive; `error` is left unset.
    virtual bool cleanupExportFilesWithError(KQErrorRef* error);

    bool exportInProgress() const { return exportInProgress_.load(); }
    void setExportInProgress(bool value) { exportInProgress_.store(value); }
    bool exportFailed() const { return exportFailed_.load(); }
    void setExportFailed(bool value) { exportFailed_.store(value); }

    const std::string& documentsPath() const { return documentsPath_; }
    const std::string& exportPath() const { return exportPath_; }
    const std::string& filePath() const { return filePath_; }
    const std::string& CDAFilePath() const { return CDAFilePath_; }
    const std::string& archivePath() const { return archivePath_; }
    // The record folder's path (inside the export folder).
    std::string medicalRecordsPath() const;
    const KQQueueRef& outputSerialQueue() const { return outputSerialQueue_; }

    // The eleven health-record types, in the export's order.
    static const std::vector<XJObjectTypeRef>& allSupportedMedicalTypes();
    // Ordinary types of one kind (quantity, category, correlation) by code.
    static void _getAllOrdinaryDataTypesOfClassWithArray(XJObjectKind kind, std::vector<XJObjectTypeRef>& array);
    static void _getAllOrdinaryDataTypesOfCategoryWithArray(int64_t cdaClass, std::vector<XJObjectTypeRef>& array);

    // The localised name of a key, or ours when the table has none.
    static std::string _localizedExportName(const std::string& key);

protected:
    QVExportManager() = default;
    std::weak_ptr<QVProfile> profile_;

private:
    // ---- the run
    void _runWithCompletion(const Completion& completion);
    void _queryForDateRanges();
    void _queryForSamplesOfTypeBatchHandler(const XJObjectTypeRef& type,
                                            const std::function<void(const std::vector<XJSampleRef>&)>& batchHandler);
    void _writeQuantityType(const XJQuantityTypeRef& type);
    // Runs a sample query of `type` (end date ascending unless `sorted` is
    // false); results go to `writer` on the output queue, which must signal `sem`.
    void _runSampleQueryThenWrite(const XJObjectTypeRef& type, KQOptionalPredicate predicate,
                                  std::function<void(std::vector<XJSampleRef>)> writer);
    void _writeCategoryType(const XJCategoryTypeRef& type);
    void _writeCorrelationType(const XJCorrelationTypeRef& type);
    void _writeWorkoutType();
    void _writeWorkoutRouteForWorkoutSemaphore(const XJWorkoutRef& workout, const KQSemaphoreRef& semaphore);
    void _writeActivitySummaries();
    void _writeHRVAndTachograms();
    void _writeMedicalRecords();
    void _outputSerialQueue_writeSamplesForQuantityType(const std::vector<XJSampleRef>& samples, const XJQuantityTypeRef& type);
    void _writeDataForCategoryType(const XJCategoryTypeRef& type);
    void _writeDataForCorrelationType(const XJCorrelationTypeRef& type);
    void _writeDataForWorkoutType();
    void _writeDataForWorkoutRoutesSemaphore(const std::vector<XJSampleRef>& routes, const KQSemaphoreRef& semaphore);
    void _writeDataForActivitySummaries(const std::vector<XJActivitySummaryRef>& summaries);
    void _writeDataForHRVAndTachograms();
    std::shared_ptr<const XJUnit> _preferredUnitForObjectType(const XJObjectTypeRef& type) const;
    std::string _descriptionOfDevice(const XJObject& object) const;
    void _finish(const Completion& completion, std::optional<std::string> url, KQErrorRef error);

    // ---- the main document
    bool _openMainDocument();
    void _writeXMLRecord(const std::string& type, const std::string& sourceName, const std::string& sourceVersion,
                         const std::string& device, const std::string& unit, const KQDictionary& metadata,
                         const std::optional<std::vector<XJInstantaneousBPMReading>>& hrvMetadataList,
                         const std::optional<KQDate>& creationDate, const KQDate& startDate, const KQDate& endDate,
                         const QVExportValue& value);
    template <class Sink>
    void _describeXMLRecord(Sink& sink, const std::string& type, const std::string& sourceName, const std::string& sourceVersion,
                            const std::string& device, const std::string& unit, const KQDictionary& metadata,
                            const std::optional<std::vector<XJInstantaneousBPMReading>>& hrvMetadataList,
                            std::optional<std::string_view> creationDate, std::string_view startDate, std::string_view endDate,
                            std::optional<std::string_view> value) const;
    template <class Sink>
    void _describeXMLMetadataEntries(Sink& sink, const KQDictionary& metadata) const;
    // The same Record as text for the batch's raw write; false when one of
    // its texts needs escaping.
    bool _appendXMLRecordText(const std::string& type, const std::string& sourceName, const std::string& sourceVersion,
                              const std::string& device, const std::string& unit, const KQDictionary& metadata,
                              std::string_view startDate, std::string_view endDate, std::optional<std::string_view> value);
    // Both texts of a sample's date; false when they do not fit.
    bool _dateText(const KQDate& date, QVExportDateText& text) const;
    // Hands the gathered element texts of both documents to their writers.
    void _flushElementTexts();
    void _writeXMLCorrelationStart(const std::string& type, const std::string& sourceName, const std::string& sourceVersion,
                                   const std::string& device, const KQDictionary& metadata,
                                   const std::optional<KQDate>& creationDate, const KQDate& startDate, const KQDate& endDate);
    void _writeXMLCorrelationEnd();
    void _writeXMLWorkoutStart(const std::string& activityType, std::optional<double> duration, const std::string& durationUnit,
                               std::optional<double> totalDistance, const std::string& totalDistanceUnit,
                               std::optional<double> totalEnergyBurned, const std::string& totalEnergyBurnedUnit,
                               const std::string& sourceName, const std::string& sourceVersion, const std::string& device,
                               const KQDictionary& metadata, const std::optional<KQDate>& creationDate, const KQDate& startDate,
                               const KQDate& endDate);
    void _writeXMLWorkoutEvent(const std::string& eventType, const std::optional<KQDate>& date, double duration,
                               const std::string& durationUnit);
    void _writeXMLWorkoutEnd();
    // sourceName, sourceVersion and device when not empty, creationDate when given, startDate, endDate.
    void _writeXMLObjectAttributes(const std::string& sourceName, const std::string& sourceVersion, const std::string& device,
                                   const std::optional<KQDate>& creationDate, const KQDate& startDate, const KQDate& endDate);
    void _writeXMLSampleAttributes(const XJSample& sample);
    void _writeXMLMetadataEntries(const KQDictionary& metadata);
    void _writeXMLWorkoutRouteStart(const XJSample& route);
    void _writeXMLWorkoutRouteLocation(const XJRouteLocation& location);
    void _writeXMLWorkoutRouteEnd();
    void _writeXMLActivitySummary(const XJActivitySummary& summary, const std::shared_ptr<const XJUnit>& energyUnit);
    void _writeXMLMedicalRecord(const std::string& type, const std::string& identifier, const std::string& sourceName,
                                const std::string& sourceURL, const std::string& fhirVersion, const std::string& receivedDate,
                                const std::string& jsonFilePath);
    void _writeXMLPerson(const std::optional<KQDate>& dateOfBirth, int64_t biologicalSex, int64_t bloodType, int64_t skinType);
    std::string _formatBPMForBeatToBeatReading(const XJInstantaneousBPMReading& reading) const;
    std::string _formatTimeForBeatToBeatReading(const XJInstantaneousBPMReading& reading) const;
    std::string _xmlDate(const KQDate& date) const;

    // ---- the CDA document
    bool _openCDADocument();
    void _writeCDAHeader(const std::optional<std::string>& name, const std::optional<KQDate>& birthDate, int64_t biologicalSex);
    void _writeCDAResultsHeader();
    void _writeCDAVitalHeader();
    void _writeCDASectionHeader(const char* templateRoot, const char* code, const char* displayName, const char* title);
    void _writeCDASectionFooter();
    void _writeCDAResultsOrganizerStart();
    void _writeCDAVitalsOrganizerStart(const std::optional<KQDate>& startDate, const std::optional<KQDate>& endDate);
    void _writeCDAEffectiveTime(const std::optional<KQDate>& startDate, const std::optional<KQDate>& endDate);
    void _writeCDAOrganizerEnd();
    void _writeCDAEntry(const QVExportValue& value, const XJQuantityType& type, const std::string& sourceName,
                        const std::string& sourceVersion, const std::string& device, const std::string& unit,
                        const KQDictionary& metadata, const KQDate& startDate, const KQDate& endDate);
    template <class Sink>
    void _describeCDAEntry(Sink& sink, std::string_view value, const XJQuantityType& type, const std::string& sourceName,
                           const std::string& sourceVersion, const std::string& device, const std::string& unit,
                           const KQDictionary& metadata, std::string_view startDate, std::string_view endDate) const;
    template <class Sink>
    void _describeCDAEffectiveTime(Sink& sink, std::string_view startDate, std::string_view endDate) const;
    bool _appendCDAEntryText(std::string_view value, const XJQuantityType& type, const std::string& sourceName,
                             const std::string& sourceVersion, const std::string& device, const std::string& unit,
                             const KQDictionary& metadata, std::string_view startDate, std::string_view endDate);
    void _outputSerialQueue_beginWritingQuantityType(const XJQuantityTypeRef& type, const std::optional<KQDate>& startDate,
                                                     const std::optional<KQDate>& endDate);
    void _outputSerialQueue_finishWritingQuantityType(const XJQuantityTypeRef& type, int64_t count);
    std::string _cdaDate(const std::optional<KQDate>& date) const;
    void _completeAndCloseStreamingXML();

    // ---- record files, document copies, archive
    void _writeDataForMedicalRecords(const std::vector<XJSampleRef>& records);
    void _exportHealthRecords();
    void _writeHealthRecordDocumentDirectoryFileNamesInUse(const XJCDADocumentSampleRef& document, const std::string& directory,
                                                           std::set<std::string>& fileNamesInUse);
    bool _archiveExportDirectoryToFile(const std::string& directory, const std::string& file);
    bool _addSourceDirectoryAsPathArchive(const std::string& directory, const std::string& pathInArchive,
                                          _XJArchiveCreator& archive);

    // A text writer into `path` whose deflated copy `file` is made while it is written.
    static _xmlTextWriter* _newDocumentWriter(const std::string& path, std::shared_ptr<_XJDeflatedFile>& file);
    // A libxml2 result: a negative one fails the run, logged once.
    bool _checked(int result);
    template <class>
    friend class QVExportWriterSink;
    // Folders 0700, files 0600, both with complete protection recorded.
    bool _createProtectedDirectory(const std::string& path, KQErrorRef* error);
    bool _writeProtectedFile(const KQData& data, const std::string& path, KQErrorRef* error);
    // An empty file 0600 with complete protection recorded, in place of whatever was at `path`.
    bool _createProtectedEmptyFile(const std::string& path);

    KQQueueRef outputSerialQueue_;
    _xmlTextWriter* writer_ = nullptr;
    _xmlTextWriter* writerCDA_ = nullptr;
    std::shared_ptr<_XJDeflatedFile> file_, fileCDA_;
    // Records and CDA entries gathered for one raw write (at the depth of each).
    static constexpr size_t kElementTextFlushBytes = 256 * 1024;
    std::shared_ptr<QVExportElementText> recordTexts_, entryTexts_;
    // The layouts the last of them shared.
    std::shared_ptr<QVExportElementTemplate> recordTemplate_, entryTemplate_;
    KQSemaphoreRef sem_;
    std::vector<XJObjectTypeRef> resultsTypes_, vitalsTypes_;
    std::vector<XJSampleRef> completedRecords_;
    std::string documentsPath_, exportPath_, filePath_, CDAFilePath_, archivePath_;
    std::shared_ptr<KQDateFormatter> xmlDateFormatter_, cdaDateFormatter_;
    // The run's fixed offset from GMT, which lets dates be written without the formatter.
    int64_t dateOffsetSeconds_ = 0;
    std::map<std::string, XJDateRange> timePeriodsBySampleType_;
    std::atomic<bool> exportInProgress_{false};
    std::atomic<bool> exportFailed_{false};
    std::atomic<bool> writeFailureLogged_{false};
    bool resultsSectionOpen_ = false, vitalsSectionOpen_ = false;
};

// The share sheet's item for the archive: its file URL and the subject a
// mail of it takes, for every activity type.
class QVExportSource : public KQObject {
    KQ_CLASS(QVExportSource, KQObject)

public:
    static std::shared_ptr<QVExportSource> initWithFileURLSubject(std::string fileURL, std::string subject);
    const std::string& url() const { return fileURL_; }
    void setUrl(std::string url) { fileURL_ = std::move(url); }
    const std::string& subject() const { return subject_; }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    const std::string& fileURL() const { return fileURL_; }
    // The share sheet's questions: the archive's URL for every activity type, and the subject.
    const std::string& activityViewControllerPlaceholderItem() const { return fileURL_; }
    const std::string& activityViewControllerItemForActivityType(const std::string&) const { return fileURL_; }
    const std::string& activityViewControllerSubjectForActivityType(const std::string&) const { return subject_; }
    UXActivityItem activityItem() const;

protected:
    QVExportSource() = default;

private:
    std::string fileURL_, subject_;
};
