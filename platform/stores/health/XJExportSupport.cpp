#include "platform/stores/health/XJExportSupport.h"

#include <zip.h>

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJExportSupportTesting.h"
#include "platform/stores/health/XJHealthStore.h"

bool _XJMetadataKeyIsPrivate(const std::string& key) { return key.rfind("_XJPrivate", 0) == 0; }

std::shared_ptr<XJDateRangeQuery> XJDateRangeQuery::initWithHandler(Handler handler) {
    struct Made : XJDateRangeQuery {};
    auto query = std::make_shared<Made>();
    query->handler_ = std::move(handler);
    return query;
}

// ---- heart rate variability

void XJHeartRateVariabilityUtilities::queryForParentSequenceOfHRVHealthStoreCompletion(
    const XJSampleRef& sample, const std::shared_ptr<XJHealthStore>& store,
    std::function<void(std::shared_ptr<const XJHeartbeatSeriesSample>)> completion) {
    if (!sample || !store) {
        KQQueue::global()->async([completion] { completion(nullptr); });
        return;
    }
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJSeriesType::heartbeatSeriesType(), std::nullopt, 0, {},
        [completion, sample](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef) {
            std::shared_ptr<const XJHeartbeatSeriesSample> series;
            for (const auto& candidate : results.value_or(std::vector<XJSampleRef>{}))
                if (candidate->startDate() == sample->startDate() && candidate->endDate() <= sample->endDate()) {
                    series = std::dynamic_pointer_cast<const XJHeartbeatSeriesSample>(candidate);
                    if (series) break;
                }
            completion(series);
        });
    store->executeQuery(query);
}

std::vector<XJInstantaneousBPMReading> XJHeartRateVariabilityUtilities::instantaneousBPMsForHeartbeatSequence(
    const XJHeartbeatSeriesSample& series) {
    std::vector<XJInstantaneousBPMReading> readings;
    const auto& beats = series.beats();
    for (size_t i = 1; i < beats.size(); ++i) {
        double interval = beats[i].timeSinceSeriesStart - beats[i - 1].timeSinceSeriesStart;
        if (beats[i].precededByGap || interval <= 0) continue;
        readings.push_back({60.0 / interval, series.startDate().timeIntervalSinceReferenceDate() + beats[i].timeSinceSeriesStart});
    }
    return readings;
}

// ---- exported properties of health records

namespace {

struct ExportedState {
    std::mutex mutex;
    std::map<KQUUID, KQDictionary> seeded;
    KQErrorRef failure;
};

ExportedState& exportedState() {
    static ExportedState* made = [] {
        auto* state = new ExportedState();
        kq::detail::addTestResetHook([] { XJExportSupportTesting::reset(); });
        return state;
    }();
    return *made;
}

std::string resourceTypeOf(const XJMedicalRecord& record) {
    static const std::vector<std::pair<XJClinicalTypeRef, const char*>> names = {
        {XJClinicalType::medicationOrderType(), "MedicationOrder"},
        {XJClinicalType::medicationDispenseRecordType(), "MedicationDispense"},
        {XJClinicalType::medicationRecordType(), "MedicationStatement"},
        {XJClinicalType::diagnosticTestReportType(), "DiagnosticReport"},
        {XJClinicalType::diagnosticTestResultType(), "Observation"},
        {XJClinicalType::conditionRecordType(), "Condition"},
        {XJClinicalType::procedureRecordType(), "Procedure"},
        {XJClinicalType::vaccinationRecordType(), "Immunization"},
        {XJClinicalType::allergyRecordType(), "AllergyIntolerance"},
    };
    for (const auto& [type, name] : names)
        if (type && record.sampleType() && type->isEqual(*record.sampleType())) return name;
    return "Basic";
}

KQDictionary propertiesMadeFrom(const XJMedicalRecord& record) {
    std::string type = resourceTypeOf(record);
    std::string json = "{\"resourceType\":\"" + type + "\",\"id\":\"" + record.FHIRIdentifier() + "\"}";
    return KQDictionary{{XJMedicalRecordExportedResourceTypeKey, type},
                        {XJMedicalRecordExportedResourceIdentifierKey, record.FHIRIdentifier()},
                        {XJMedicalRecordExportedSourceURLKey, ""},
                        {XJMedicalRecordExportedReceivedDateKey, KQValue(record.modifiedDate())},
                        {XJMedicalRecordExportedFHIRVersionKey, "1.0.2"},
                        {XJMedicalRecordExportedJSONStringKey, json}};
}

}  // namespace

void XJExportSupportTesting::seedExportedProperties(const KQUUID& record, KQDictionary properties) {
    auto& state = exportedState();
    std::lock_guard lock(state.mutex);
    state.seeded[record] = std::move(properties);
}

void XJExportSupportTesting::failNextExportedProperties(KQErrorRef error) {
    auto& state = exportedState();
    std::lock_guard lock(state.mutex);
    state.failure = std::move(error);
}

void XJExportSupportTesting::reset() {
    auto& state = exportedState();
    std::lock_guard lock(state.mutex);
    state.seeded.clear();
    state.failure = nullptr;
}

void fetchExportedPropertiesForHealthRecordCompletion(const std::shared_ptr<XJHealthRecordsStore>& store,
                                                      const XJMedicalRecordRef& record,
                                                      std::function<void(std::optional<KQDictionary>, KQErrorRef)> completion) {
    auto& state = exportedState();
    std::optional<KQDictionary> properties;
    KQErrorRef error;
    {
        std::lock_guard lock(state.mutex);
        if (state.failure) {
            error = std::exchange(state.failure, nullptr);
        } else if (!record) {
            error = KQError::make(XJErrorDomain, XJErrorCodeInvalidArgument, {{KQLocalizedDescriptionKey, "No record"}});
        } else if (auto found = state.seeded.find(record->UUID()); found != state.seeded.end()) {
            properties = found->second;
        } else {
            properties = propertiesMadeFrom(*record);
        }
    }
    KQQueueRef queue = store ? store->queue() : KQQueue::global();
    queue->async([completion = std::move(completion), properties, error] { completion(properties, error); });
}

// ---- archive creator

std::shared_ptr<_XJArchiveCreator> _XJArchiveCreator::initWithURLArchiveType(const std::string& fileURL, int64_t archiveType) {
    if (archiveType != 0) return nullptr;
    auto url = KQURL::URLWithString(fileURL);
    std::string path = url && url->isFileURL() ? url->path() : fileURL;
    int error = 0;
    zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return nullptr;
    struct Made : _XJArchiveCreator {};
    auto creator = std::make_shared<Made>();
    creator->archive_ = archive;
    creator->valid_ = true;
    return creator;
}

_XJArchiveCreator::~_XJArchiveCreator() {
    if (archive_) zip_discard(archive_);
}

void _XJArchiveCreator::addFileToArchivePathInArchive(const std::string& fileURL, const std::string& pathInArchive) {
    if (!archive_ || !valid_) return;
    auto url = KQURL::URLWithString(fileURL);
    std::string path = url && url->isFileURL() ? url->path() : fileURL;
    // Read from disk only when the archive is written, so no file is held in memory.
    zip_source_t* source = zip_source_file(archive_, path.c_str(), 0, 0);
    if (!source) {
        valid_ = false;
        return;
    }
    if (zip_file_add(archive_, pathInArchive.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        valid_ = false;
    }
}

bool _XJArchiveCreator::closeArchive() {
    if (!archive_) return valid_;
    zip* archive = std::exchange(archive_, nullptr);
    if (!valid_) {
        zip_discard(archive);
        return false;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        valid_ = false;
    }
    return valid_;
}
