/*
 * Exports the health store as two XML documents and copied records in one folder, then packs that
 * folder into an archive. A run is started on a concurrent queue and goes through its steps in a
 * fixed order, blocking until each one has been written. Query handlers collect samples and pass
 * them to outputSerialQueue_, so that batches reach the documents in the order they were queued.
 * Steps that answer later signal sem_, once on success and once on failure, because the run waits
 * for exactly one signal per step. The failed flag is the shared stop sign: queries, writes and
 * cancelling set it, the run tests it between steps, and _finish clears it.
 */
#include "health/Models/Export/QVExportManager.h"
#include "health/Models/Export/QVExportElementText.h"

#include <fcntl.h>
#include <libxml/xmlwriter.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJMedicalIDData.h"
#include "platform/stores/health/XJSafeObject.h"
#include "platform/ui/UXApplication.h"

namespace {

constexpr int64_t kBatchLimit = 2000;
// Counted in samples: with full batches of 2000 the reader waits for the writer after every fifth
// batch.
constexpr int64_t kDrainThreshold = 10000;

KQSortDescriptor byEndDate() { return KQSortDescriptor{XJSampleSortIdentifierEndDate, true}; }

// Builds a formatter for one fixed offset, without daylight saving rules. An offset of -12600
// seconds has magnitude 12600, so 3 hours and 1800 / 60 = 30 minutes, which gives the zone name
// "GMT-03:30". If no zone exists under that name, plain GMT is used.
std::shared_ptr<KQDateFormatter> fixedOffsetFormatter(const std::string& pattern, int64_t offsetSeconds) {
    auto formatter = KQDateFormatter::init();
    formatter->setDateFormat(pattern);
    // The sign is taken off first because / and % keep it: -12600 % 3600 would give negative
    // minutes.
    int64_t magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char name[32];
    std::snprintf(name, sizeof name, "GMT%c%02lld:%02lld", offsetSeconds < 0 ? '-' : '+', (long long)(magnitude / 3600),
                  (long long)(magnitude % 3600 / 60));
    auto zone = KQTimeZone::timeZoneWithName(name);
    formatter->setTimeZone(zone ? zone : KQTimeZone::timeZoneWithName("GMT"));
    return formatter;
}

}  // namespace

// ---- tables

bool QVExportLayOutFixedOffsetDate(const KQDate& date, int64_t offsetSeconds, QVExportDateText& text) {
    // Seconds since 1970, moved by the offset so that plain division below yields local fields.
    // floor rather than truncation keeps a time of -0.5 in second -1 instead of moving it forward
    // to second 0.
    const double seconds = std::floor(date.timeIntervalSinceReferenceDate()) + double(offsetSeconds) + kKQTimeIntervalSince1970;
    // Before 1583 the formatter's calendar is not the proleptic one computed here.
    if (!std::isfinite(seconds) || seconds < -12212553600.0 || seconds > 253402300799.0) return false;
    // Has to follow the range test: converting a NaN or a double too large for int64_t is
    // undefined.
    const int64_t whole = int64_t(seconds);
    int64_t days = whole / 86400, rest = whole % 86400;
    // Division truncates towards zero, so times before 1970 leave a negative remainder. For -1 it
    // gives day 0 and rest -1, corrected here to day -1 and rest 86399, which is 23:59:59 on
    // 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    // Years are 1583 to 9999, so every field but the offset's hours has its
    // fixed width; digits are placed by hand as this runs twice per sample.
    auto two = [](char* out, int64_t value) {
        // Holds for 0 to 99 only, 7 becoming "07"; a value of 100 would put ':' in the first
        // place. No terminator is written.
        out[0] = char('0' + value / 10);
        out[1] = char('0' + value % 10);
    };
    // Samples come in runs on one day: the day and the zone stay as they were laid out.
    if (!text.dayLaidOut || text.day != days || text.offsetSeconds != offsetSeconds) {
        // Civil date from days since 1970-01-01.
        const int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097, doe = z - era * 146097;
        // Years are counted from 1 March, which puts a leap day at the very end of one. For day 0,
        // z is 719468, era 4 and doe 135080; that gives yoe 369 and doy 306.
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // Five months from March on last 153 days, hence the factors. A doy of 306 gives mp 1532 /
        // 153 = 10 and day 306 - 306 + 1 = 1; mp 10 is past December, so month is 1.
        const int64_t mp = (5 * doy + 2) / 153, day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
        // January and February still belong to the March year before, so one is added for them:
        // 369 + 4 * 400 + 1 = 1970.
        const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        const int64_t magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
        const int64_t offsetHours = magnitude / 3600;
        char zone[24];
        // The zone is sign, hours and minutes without a colon: -12600 seconds becomes "-0330".
        char* out = zone;
        *out++ = offsetSeconds < 0 ? '-' : '+';
        // More than 99 hours do not fit two digits, so they are written at their full length and
        // the texts grow by as much.
        if (offsetHours > 99) {
            const std::string hours = std::to_string(offsetHours);
            out = std::copy(hours.begin(), hours.end(), out);
        } else {
            two(out, offsetHours);
            out += 2;
        }
        two(out, magnitude % 3600 / 60);
        out += 2;
        // "yyyy-MM-dd HH:mm:ss ZZZ" and "yyyyMMddHHmmssZZZ".
        std::memcpy(text.full, "0000-00-00 00:00:00 ", 20);
        // Only digits are overwritten; the dashes, colons and spaces of the copied pattern stay.
        // The year goes in as two pairs, 2024 as 20 and 24, because two() takes no more than 99.
        two(text.full, year / 100);
        two(text.full + 2, year % 100);
        two(text.full + 5, month);
        two(text.full + 8, day);
        // Copies the digits just placed, so it must come after them: "2024-03-05" supplies
        // "20240305".
        std::memcpy(text.compact, text.full, 4);
        std::memcpy(text.compact + 4, text.full + 5, 2);
        std::memcpy(text.compact + 6, text.full + 8, 2);
        // The zone follows 20 characters in the full text and 14 in the compact one. With a
        // five-character zone the lengths are 25 and 19.
        text.fullLength = size_t(std::copy(zone, out, text.full + 20) - text.full);
        text.compactLength = size_t(std::copy(zone, out, text.compact + 14) - text.compact);
        text.full[text.fullLength] = text.compact[text.compactLength] = '\0';
        // These three fields are what the next call compares to decide whether the day part can be
        // reused. Whoever puts other text into the buffers has to clear dayLaidOut, as _dateText
        // does.
        text.day = days;
        text.offsetSeconds = offsetSeconds;
        text.dayLaidOut = true;
    }
    // Written on every call, also when the day was reused, since the buffers still hold the
    // previous sample's time. A rest of 86399 gives 23, 59 and 59.
    const int64_t hour = rest / 3600, minute = rest % 3600 / 60, second = rest % 60;
    two(text.full + 11, hour);
    two(text.full + 14, minute);
    two(text.full + 17, second);
    two(text.compact + 8, hour);
    two(text.compact + 10, minute);
    two(text.compact + 12, second);
    return true;
}

// Works on a new text for each call, so nothing is reused between calls. The result is nullopt for
// a date that is not finite or whose year at this offset lies outside 1583 to 9999.
std::optional<std::string> QVExportFormatFixedOffsetDate(const KQDate& date, int64_t offsetSeconds, bool compact) {
    QVExportDateText text;
    if (!QVExportLayOutFixedOffsetDate(date, offsetSeconds, text)) return std::nullopt;
    return std::string(compact ? text.compactText() : text.fullText());
}

// Below 59 every code but 6 and 11 passes; from 59 on only the listed ones do, so 59 is refused
// and 60 accepted. Code 139 is absent because _writeHRVAndTachograms exports it in a step of its
// own; listing it here could write its samples twice.
bool QVExportIsOrdinaryTypeCode(int64_t code) {
    if (code < 0 || code > 156) return false;
    if (code < 59) return code != 6 && code != 11;
    static const std::set<int64_t> listed = {60, 61, 62, 63, 64, 65, 66, 70, 71, 72, 73, 75, 78, 80, 81, 83, 87, 88, 89, 90,
                                             91, 92, 95, 96, 97, 99, 110, 111, 113, 114, 118, 124, 125, 137, 138, 140, 147, 156};
    return listed.count(code) > 0;
}

// Class 1 fills resultsTypes_ and class 0 fills vitalsTypes_. Class 2, which is also the answer
// for an unknown code, keeps a quantity type out of the CDA document, while its samples still go
// into the main one.
int64_t QVExportCDAClassOfType(int64_t typeCode) {
    switch (typeCode) {
        case 0: case 2: case 3: case 5: case 14: case 16: case 17: case 61: case 62: return 0;
        case 15: case 18: case 19: case 71: case 72: case 73: case 87: return 1;
        default: return 2;
    }
}

// Looks up the type first and the value second, and returns nullopt if either is missing. Type 63
// with value 1 gives the Asleep word; type 91 starts at 1, so value 0 has no word. The callers
// still write the record then, without assigning a word to it.
std::optional<std::string> QVExportCategoryValueString(int64_t typeCode, int64_t value) {
    static const std::map<int64_t, std::map<int64_t, std::string>> words = {
        {63, {{0, "XJCategoryValueSleepAnalysisInBed"}, {1, "XJCategoryValueSleepAnalysisAsleep"}, {2, "XJCategoryValueSleepAnalysisAwake"}}},
        {64, {{0, "XJBiologicalSexNotSet"}, {1, "XJBiologicalSexFemale"}, {2, "XJBiologicalSexMale"}, {3, "XJBiologicalSexOther"}}},
        {66, {{0, "XJBloodTypeNotSet"}, {1, "XJBloodTypeAPositive"}, {2, "XJBloodTypeANegative"}, {3, "XJBloodTypeBPositive"},
              {4, "XJBloodTypeBNegative"}, {5, "XJBloodTypeABPositive"}, {6, "XJBloodTypeABNegative"}, {7, "XJBloodTypeOPositive"},
              {8, "XJBloodTypeONegative"}}},
        {70, {{0, "XJCategoryValueOrvaneStandHourStood"}, {1, "XJCategoryValueOrvaneStandHourIdle"}}},
        {88, {{0, "XJFitzpatrickSkinTypeNotSet"}, {1, "XJFitzpatrickSkinTypeI"}, {2, "XJFitzpatrickSkinTypeII"},
              {3, "XJFitzpatrickSkinTypeIII"}, {4, "XJFitzpatrickSkinTypeIV"}, {5, "XJFitzpatrickSkinTypeV"}, {6, "XJFitzpatrickSkinTypeVI"}}},
        {91, {{1, "XJCategoryValueCervicalMucusQualityDry"}, {2, "XJCategoryValueCervicalMucusQualitySticky"},
              {3, "XJCategoryValueCervicalMucusQualityCreamy"}, {4, "XJCategoryValueCervicalMucusQualityWatery"},
              {5, "XJCategoryValueCervicalMucusQualityEggWhite"}}},
        {92, {{1, "XJCategoryValueOvulationTestResultNegative"}, {2, "XJCategoryValueOvulationTestResultPositive"},
              {3, "XJCategoryValueOvulationTestResultIndeterminate"}}},
        {95, {{1, "XJCategoryValueMenstrualFlowUnspecified"}, {2, "XJCategoryValueMenstrualFlowLight"}, {3, "XJCategoryValueMenstrualFlowMedium"},
              {4, "XJCategoryValueMenstrualFlowHeavy"}, {5, "XJCategoryValueMensturalFlowNone"}}},
        {96, {{0, "XJCategoryValueNotApplicable"}}},
        {97, {{0, "XJCategoryValueNotApplicable"}}},
    };
    auto type = words.find(typeCode);
    if (type == words.end()) return std::nullopt;
    auto word = type->second.find(value);
    if (word == type->second.end()) return std::nullopt;
    return word->second;
}

std::optional<std::string> QVExportWorkoutEventTypeString(int64_t eventType) {
    static const char* const words[] = {"XJWorkoutEventTypePause",        "XJWorkoutEventTypeResume",
                                        "XJWorkoutEventTypeLap",          "XJWorkoutEventTypeMarker",
                                        "XJWorkoutEventTypeMotionPaused", "XJWorkoutEventTypeMotionResumed",
                                        "XJWorkoutEventTypeSegment",      "XJWorkoutEventTypePauseOrResumeRequest"};
    // Event types start at 1 and the array at 0, so type 1 takes words[0] and type 8 takes
    // words[7]. The upper bound has to change together with the array. For other types the workout
    // writer falls back to an empty text.
    if (eventType < 1 || eventType > 8) return std::nullopt;
    return std::string(words[eventType - 1]);
}

std::string QVExportFormatG(double value) {
    // Whole numbers of up to six digits, "%g"'s own text without the call.
    if (value == std::trunc(value) && std::fabs(value) < 1e6 && !(value == 0 && std::signbit(value)))
        return std::to_string(int64_t(value));
    // Takes what the shortcut leaves: fractions, large numbers, NaN, infinities and negative zero,
    // whose sign an int64_t would lose. "%g" keeps six significant digits, so 1234567 becomes
    // "1.23457e+06".
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// nullopt means that the value holds neither a number nor a text, which callers can tell apart
// from an empty text. Numbers get the short six-digit form.
std::optional<std::string> QVExportValueText(const QVExportValue& value) {
    if (auto number = std::get_if<double>(&value)) return QVExportFormatG(*number);
    if (auto text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
}

// Sixteen significant digits keep far more than QVExportFormatG: 1234567.25 stays whole here. A
// seventeenth would show 0.1 as 0.10000000000000001.
std::string QVExportFormatDouble16(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.16g", value);
    return text;
}

// ---- making the manager

std::string QVExportManager::_localizedExportName(const std::string& key) {
    // Names used when the localised text cannot serve as a single path component. A text such as
    // "a/b" or ".." is refused, as it would move the export to another folder. A key that is not
    // in this map ends up as "export".
    static const std::map<std::string, std::string> ours = {{"EXPORT_DATA_DIRECTORY", "rivora_export"},
                                                            {"EXPORT_DATA_FILE_XML", "export"},
                                                            {"EXPORT_DATA_FILE_CDA", "export_cda"},
                                                            {"EXPORT_DATE_FILE_ZIP", "export"},
                                                            {"EXPORT_DATA_CR_DIRECTORY", "clinical-records"}};
    std::string text = QVLocalizedString(key);
    // An empty or missing name would make the documents folder itself the export folder.
    bool usable = !text.empty() && text != key && text != "." && text != ".." && text.find('/') == std::string::npos;
    if (usable) return text;
    auto found = ours.find(key);
    return found != ours.end() ? found->second : "export";
}

std::shared_ptr<QVExportManager> QVExportManager::initWithProfile(const std::shared_ptr<QVProfile>& profile) {
    // Once, before any thread writes: libxml2's per-thread state is then freed with its thread.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    auto manager = std::shared_ptr<QVExportManager>(new QVExportManager());
    manager->profile_ = profile;
    manager->outputSerialQueue_ = XJCreateSerialDispatchQueue(manager.get(), "");
    // The numbers are indent depths: start() puts depth plus open elements spaces before a tag, so
    // a record begins after one space and an entry after five. They have to follow the nesting of
    // the documents, or the hand-made text stops matching the text writer's layout.
    manager->recordTexts_ = std::make_shared<QVExportElementText>(1);
    manager->entryTexts_ = std::make_shared<QVExportElementText>(5);
    manager->recordTemplate_ = std::make_shared<QVExportElementTemplate>();
    manager->entryTemplate_ = std::make_shared<QVExportElementTemplate>();
    manager->documentsPath_ = KQRoot::resolve("/var/owner/Documents");
    manager->exportPath_ = manager->documentsPath_ + "/" + _localizedExportName("EXPORT_DATA_DIRECTORY");
    manager->filePath_ = manager->exportPath_ + "/" + _localizedExportName("EXPORT_DATA_FILE_XML") + ".xml";
    manager->CDAFilePath_ = manager->exportPath_ + "/" + _localizedExportName("EXPORT_DATA_FILE_CDA") + ".xml";
    // The archive lies beside the export folder and not in it, so packing the folder cannot take
    // in the archive itself. Removing the folder leaves the archive too, which is why cleanup
    // handles both paths.
    manager->archivePath_ = manager->documentsPath_ + "/" + _localizedExportName("EXPORT_DATE_FILE_ZIP") + ".zip";
    // What an earlier process left behind is never offered again.
    manager->cleanupExportFilesWithError(nullptr);
    return manager;
}

QVExportManager::~QVExportManager() {
    if (writer_) xmlFreeTextWriter(writer_);
    if (writerCDA_) xmlFreeTextWriter(writerCDA_);
}

std::string QVExportManager::medicalRecordsPath() const {
    return exportPath_ + "/" + _localizedExportName("EXPORT_DATA_CR_DIRECTORY");
}

const std::vector<XJObjectTypeRef>& QVExportManager::allSupportedMedicalTypes() {
    // Built once, on the first call, and shared afterwards. The order is the one in which
    // _writeMedicalRecords queries and writes the types.
    static const std::vector<XJObjectTypeRef> types = [] {
        std::vector<XJObjectTypeRef> out{XJObjectType::typeForIdentifier(XJAccountOwnerTypeIdentifier)};
        out.push_back(XJClinicalType::medicationOrderType());
        out.push_back(XJClinicalType::medicationDispenseRecordType());
        out.push_back(XJClinicalType::medicationRecordType());
        out.push_back(XJClinicalType::diagnosticTestReportType());
        out.push_back(XJClinicalType::diagnosticTestResultType());
        out.push_back(XJClinicalType::conditionRecordType());
        out.push_back(XJClinicalType::procedureRecordType());
        out.push_back(XJClinicalType::vaccinationRecordType());
        out.push_back(XJClinicalType::allergyRecordType());
        out.push_back(XJClinicalType::unknownRecordType());
        return out;
    }();
    return types;
}

void QVExportManager::_getAllOrdinaryDataTypesOfClassWithArray(XJObjectKind kind, std::vector<XJObjectTypeRef>& array) {
    // The end of this loop repeats the upper limit in QVExportIsOrdinaryTypeCode; raising only one
    // of them would leave the new codes out.
    for (int64_t code = 0; code <= 156; ++code) {
        if (!QVExportIsOrdinaryTypeCode(code)) continue;
        auto type = XJObjectType::dataTypeWithCode(code);
        // Codes without a type object are passed over. Matches are appended in ascending order of
        // code and the array is not cleared, which _runWithCompletion relies on when it adds class
        // 2 to the types already gathered.
        if (type && type->kind() == kind) array.push_back(type);
    }
}

void QVExportManager::_getAllOrdinaryDataTypesOfCategoryWithArray(int64_t cdaClass, std::vector<XJObjectTypeRef>& array) {
    std::vector<XJObjectTypeRef> quantities;
    _getAllOrdinaryDataTypesOfClassWithArray(XJObjectKind::Quantity, quantities);
    for (const auto& type : quantities)
        if (QVExportCDAClassOfType(type->code()) == cdaClass) array.push_back(type);
}

// ---- files

namespace {

// Writes the protection's name as an extended attribute on an existing item. Directories and files
// made through open() need this separate step, while _writeProtectedFile passes the protection
// along with the data.
void recordCompleteProtection(const std::string& path) {
    KQFileManager::defaultManager()->setExtendedAttributeAtPath(path, "kq.protection",
                                                                KQDataWithString(KQFileProtectionName(KQFileProtection::Complete)));
}

}  // namespace

bool QVExportManager::_createProtectedDirectory(const std::string& path, KQErrorRef* error) {
    auto files = KQFileManager::defaultManager();
    if (!files->createDirectoryAtPath(path, true, KQDictionary{{KQFilePosixPermissions, KQValue(int64_t(0700))}}, error))
        return false;
    // Only after creation has succeeded, as the attribute needs an existing directory to sit on.
    recordCompleteProtection(path);
    return true;
}

bool QVExportManager::_writeProtectedFile(const KQData& data, const std::string& path, KQErrorRef* error) {
    return KQFileManager::defaultManager()->writeData(
        data, path, KQDataWritingAtomic | KQDataWritingOwnerOnly | KQDataWritingOptionForProtection(KQFileProtection::Complete), error);
}

bool QVExportManager::_createProtectedEmptyFile(const std::string& path) {
    // Written again at once: an empty file has nothing to make durable first.
    ::unlink(path.c_str());
    // O_EXCL makes the call fail if the name exists again after the unlink, and O_NOFOLLOW refuses
    // a symbolic link in the last component, so the descriptor belongs to a newly made file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode given to open is reduced by the process's umask; fchmod sets exactly 0600, and does
    // so on the descriptor, whatever happens to the path.
    const bool owned = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    recordCompleteProtection(path);
    return owned;
}

// Used when the manager is made, at the start of a run and after a failed one. Paths that do not
// exist are skipped, so calling it again does no harm. The error argument is not used and the
// answer is true in each case.
bool QVExportManager::cleanupExportFilesWithError(KQErrorRef*) {
    auto files = KQFileManager::defaultManager();
    // Never the documents folder itself, whatever the names came to.
    if (!exportPath_.empty() && exportPath_ != documentsPath_ && files->fileExistsAtPath(exportPath_))
        files->removeItemAtPath(exportPath_);
    if (!archivePath_.empty() && files->fileExistsAtPath(archivePath_)) files->removeItemAtPath(archivePath_);
    return true;
}

// libxml2's writer calls return a byte count, where 0 is a success, or -1 on failure. A failure
// sets the flag that stops the run at its next test, so callers need not look at the result
// themselves.
bool QVExportManager::_checked(int result) {
    if (result >= 0) return true;
    setExportFailed(true);
    // exchange returns the previous value, so only the first failure of a run is logged; later
    // writes may fail by the thousand. createExportFileWithCompletion resets the flag.
    if (!writeFailureLogged_.exchange(true)) KQLogError(XJLogQuillmere(), "Writing the export documents failed (%d)", result);
    return false;
}

// ---- starting and running

void QVExportManager::createExportFileWithCompletion(Completion completion) {
    if (exportInProgress()) {
        // Answered at once, off the main thread, so the caller is never left waiting.
        XJDispatchAsyncOnGlobalConcurrentQueue(25, [completion = std::move(completion)] {
            completion(std::nullopt, KQError::make(QVExportErrorDomain, QVExportErrorInProgress,
                                                   KQDictionary{{KQLocalizedDescriptionKey, "Export already in progress"}}));
        });
        // Leaves before any of the fields below are touched, as the running export still uses the
        // offset and the formatters.
        return;
    }
    if (auto app = UXApplication::sharedApplication()) app->setIdleTimerDisabled(true);
    setExportInProgress(true);
    writeFailureLogged_.store(false);
    auto zone = KQTimeZone::systemTimeZone();
    // One offset, taken now, serves the whole run. A sample recorded under the other daylight
    // saving offset is therefore written with today's, and every date in the documents can be
    // compared directly.
    int64_t offset = zone ? zone->secondsFromGMTForDate(KQDate::now()) : 0;
    dateOffsetSeconds_ = offset;
    // The patterns repeat the two layouts of QVExportLayOutFixedOffsetDate, and the offset is the
    // same, so a date that has to go through a formatter looks like its neighbours.
    xmlDateFormatter_ = fixedOffsetFormatter("yyyy-MM-dd HH:mm:ss ZZZ", offset);
    cdaDateFormatter_ = fixedOffsetFormatter("yyyyMMddHHmmssZZZ", offset);
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    // Capturing self keeps the manager alive until the run has ended, even if the caller lets go
    // of it.
    XJDispatchAsyncOnGlobalConcurrentQueue(25, [self, completion = std::move(completion)] { self->_runWithCompletion(completion); });
}

// Nothing is interrupted here: the run sees the flag at its next test, closes the documents,
// removes the files and completes with neither URL nor error. The test for a running export
// matters because the flag is cleared in _finish; set while idle, it would carry over to the next
// export.
void QVExportManager::cancelCurrentExport() {
    if (exportInProgress()) setExportFailed(true);
}

void QVExportManager::_finish(const Completion& completion, std::optional<std::string> url, KQErrorRef error) {
    KQQueue::main()->async([] {
        if (auto app = UXApplication::sharedApplication()) app->setIdleTimerDisabled(false);
    });
    completion(url, error);
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    // Queued behind any writing still waiting, so the flags change only after it. As this follows
    // the completion, a caller that starts another export directly from inside its completion is
    // still answered with QVExportErrorInProgress.
    outputSerialQueue_->async([self] {
        self->setExportInProgress(false);
        self->setExportFailed(false);
    });
}

// Blocks its thread on sem_ and on sync calls to outputSerialQueue_. It must not be run on that
// queue, where such a sync would wait for itself.
void QVExportManager::_runWithCompletion(const Completion& completion) {
    auto files = KQFileManager::defaultManager();
    // Held until the run returns. The steps below dereference profile_.lock() without a test,
    // which works because this pointer keeps the profile alive while they are waited for.
    auto profile = profile_.lock();
    // 1-2: a fresh folder with the three files, nothing stale beside it.
    cleanupExportFilesWithError(nullptr);
    bool made = _createProtectedDirectory(exportPath_, nullptr);
    made = made && _createProtectedEmptyFile(filePath_);
    made = made && _createProtectedEmptyFile(CDAFilePath_);
    if (made) _createProtectedEmptyFile(archivePath_);
    if (!profile || !files->fileExistsAtPath(filePath_) || !files->fileExistsAtPath(CDAFilePath_)) {
        KQLogError(XJLogLegacy(), "File(s) not created: %@; %@", filePath_, CDAFilePath_);
        if (exportPath_ != documentsPath_) files->removeItemAtPath(exportPath_);
        files->removeItemAtPath(archivePath_);
        // This failure carries an error. One that happens later, like a cancelled run, gives the
        // completion neither a URL nor an error.
        _finish(completion, std::nullopt,
                KQError::make(QVExportErrorDomain, QVExportErrorFilesNotCreated,
                              KQDictionary{{KQLocalizedDescriptionKey, "Export file(s) could not be created."}}));
        return;
    }
    const auto& store = profile->healthStore();
    // A new semaphore at zero for each run, so that a signal left from an earlier one cannot
    // release a wait too early.
    sem_ = KQSemaphore::create(0);
    resultsSectionOpen_ = vitalsSectionOpen_ = false;
    // Returns only when the ranges have been stored, which _writeQuantityType looks up for each
    // type.
    _queryForDateRanges();
    // If the main document does not open, the CDA one is not tried. The run does not return here:
    // it skips the sample steps and still reaches the closing and cleaning up below.
    if (!_openMainDocument() || !_openCDADocument()) setExportFailed(true);

    // 7: the characteristics.
    KQErrorRef error;
    std::optional<KQDate> birthDate;
    if (auto components = store->dateOfBirthComponentsWithError(&error)) birthDate = XJDateFromDateComponents(*components);
    if (error) KQLogError(XJLogLegacy(), "Error getting birth date: %@", error);
    // The same variable serves four reads, so it is emptied after each; otherwise an old error
    // would be logged again under the next heading.
    error = nullptr;
    // A characteristic that cannot be read is logged and stays 0 without failing the export. In
    // the tables of QVExportCategoryValueString, 0 is the NotSet word for codes 64, 66 and 88.
    int64_t sex = 0, bloodType = 0, skinType = 0;
    if (auto value = store->biologicalSexWithError(&error)) sex = value->biologicalSex();
    if (error) KQLogError(XJLogLegacy(), "Error getting biological sex: %@", error);
    error = nullptr;
    if (auto value = store->bloodTypeWithError(&error)) bloodType = value->bloodType();
    if (error) KQLogError(XJLogLegacy(), "Error getting blood type: %@", error);
    error = nullptr;
    if (auto value = store->fitzpatrickSkinTypeWithError(&error)) skinType = value->skinType();
    if (error) KQLogError(XJLogLegacy(), "Error getting fitzpatrick skin type: %@", error);

    _writeXMLPerson(birthDate, sex, bloodType, skinType);

    // 9: the CDA header goes to the output queue before anything else of it.
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    XJFetchMedicalIDData(store, [self, birthDate, sex](XJMedicalIDDataRef medicalID, KQErrorRef) {
        std::optional<std::string> name;
        if (medicalID) name = medicalID->name;
        // Queued before the signal. When the wait below returns, the header is already in the
        // serial queue, and quantity batches queued later come after it even if it has not been
        // written yet. Without a medical ID the header is still written, with no name.
        self->outputSerialQueue_->async([self, name, birthDate, sex] { self->_writeCDAHeader(name, birthDate, sex); });
        self->sem_->signal();
    });
    sem_->wait();

    // 10: results, then vital signs, then the rest.
    resultsTypes_.clear();
    vitalsTypes_.clear();
    _getAllOrdinaryDataTypesOfCategoryWithArray(1, resultsTypes_);
    _getAllOrdinaryDataTypesOfCategoryWithArray(0, vitalsTypes_);
    // Types of one class have to stay next to each other, since samples are written in the order
    // of this list: class 1 first, then class 0, and last the types that are not in the CDA
    // document.
    std::vector<XJObjectTypeRef> quantities = resultsTypes_;
    quantities.insert(quantities.end(), vitalsTypes_.begin(), vitalsTypes_.end());
    _getAllOrdinaryDataTypesOfCategoryWithArray(2, quantities);

    if (!exportFailed()) {
        for (const auto& type : quantities) {
            // No wait on sem_ here: _writeQuantityType returns only after its own writing has
            // drained, and it does not signal. Adding a wait would block the run for good.
            _writeQuantityType(std::dynamic_pointer_cast<const XJQuantityType>(type));
            if (exportFailed()) break;
        }
    }
    if (!exportFailed()) {
        std::vector<XJObjectTypeRef> categories;
        _getAllOrdinaryDataTypesOfClassWithArray(XJObjectKind::Category, categories);
        for (const auto& type : categories) {
            _writeCategoryType(std::dynamic_pointer_cast<const XJCategoryType>(type));
            // Waits for the one signal the category step gives, either from its failed query or
            // after its last record. Until then completedRecords_ belongs to that step.
            sem_->wait();
            if (exportFailed()) break;
        }
    }
    if (!exportFailed()) {
        std::vector<XJObjectTypeRef> correlations;
        _getAllOrdinaryDataTypesOfClassWithArray(XJObjectKind::Correlation, correlations);
        for (const auto& type : correlations) {
            _writeCorrelationType(std::dynamic_pointer_cast<const XJCorrelationType>(type));
            sem_->wait();
            if (exportFailed()) break;
        }
    }
    // Each of these steps must signal sem_ once per call on every path. A missing signal would
    // hang the run, and an additional one would let the next step start while this one is still
    // writing.
    for (auto step : {&QVExportManager::_writeWorkoutType, &QVExportManager::_writeActivitySummaries,
                      &QVExportManager::_writeHRVAndTachograms, &QVExportManager::_writeMedicalRecords}) {
        if (exportFailed()) break;
        (this->*step)();
        sem_->wait();
    }

    // 15: both documents close and the stored documents are copied whatever happened.
    outputSerialQueue_->sync([] {});
    _completeAndCloseStreamingXML();
    _exportHealthRecords();

    if (!exportFailed()) {
        if (!_archiveExportDirectoryToFile(exportPath_, archivePath_)) setExportFailed(true);
    }
    file_.reset();
    fileCDA_.reset();
    // Tested again because closing, copying or archiving may have failed since the last test. A
    // failed run leaves neither folder nor archive behind; after success both stay until the next
    // cleanup.
    if (exportFailed()) {
        cleanupExportFilesWithError(nullptr);
        _finish(completion, std::nullopt, nullptr);
        return;
    }
    _finish(completion, KQURL::fileURLWithPath(archivePath_).absoluteString(), nullptr);
}

void QVExportManager::_queryForDateRanges() {
    auto profile = profile_.lock();
    // A semaphore of its own, so the count of sem_, which belongs to the later steps, is not
    // touched. The ranges are moved into the member before the signal, so the waiting thread sees
    // them complete.
    auto semaphore = KQSemaphore::create(0);
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    auto query = XJDateRangeQuery::initWithHandler(
        [self, semaphore](const std::shared_ptr<XJDateRangeQuery>&, std::optional<std::map<std::string, XJDateRange>> ranges,
                          KQErrorRef error) {
            if (ranges) {
                self->timePeriodsBySampleType_ = std::move(*ranges);
            } else {
                self->setExportFailed(true);
                KQLogError(XJLogQuillmere(), "Failed to retrieve date ranges during export: %{public}@", error);
            }
            semaphore->signal();
        });
    profile->healthStore()->executeQuery(query);
    semaphore->wait();
    profile->healthStore()->stopQuery(query);
}

// Reads a type in batches, each query starting from the anchor the previous one returned. A short
// batch does not end the loop, only an empty one does: 4500 samples take four queries, with 2000,
// 2000, 500 and 0 results. The batch handler runs on the query's thread while the caller is
// blocked here, which is why it can be captured by reference.
void QVExportManager::_queryForSamplesOfTypeBatchHandler(const XJObjectTypeRef& type,
                                                         const std::function<void(const std::vector<XJSampleRef>&)>& batchHandler) {
    auto store = profile_.lock()->healthStore();
    struct State {
        std::optional<XJQueryAnchor> anchor;
        bool done = false, failed = false;
    };
    auto state = std::make_shared<State>();
    auto semaphore = KQSemaphore::create(0);
    do {
        KQLogDefault(XJLogQuillmere(), "Querying for %@ starting with anchor: %@", type->identifier(),
                     state->anchor ? std::to_string(state->anchor->value) : std::string("(null)"));
        auto query = XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(
            type, std::nullopt, state->anchor, kBatchLimit,
            [state, semaphore, type, &batchHandler](const std::shared_ptr<XJAnchoredObjectQuery>&,
                                                    std::optional<std::vector<XJSampleRef>> samples,
                                                    std::optional<std::vector<XJDeletedObject>>, std::optional<XJQueryAnchor> anchor,
                                                    KQErrorRef error) {
                KQLogDefault(XJLogQuillmere(), "Got %lld samples with anchor: %@", (long long)(samples ? samples->size() : 0),
                             anchor ? std::to_string(anchor->value) : std::string("(null)"));
                if (error) {
                    KQLogError(XJLogDefault(), "Query for '%@' failed during export attempt: %{public}@", type->identifier(), error);
                    // Ends the loop as well, since the anchor was not moved and another round
                    // would repeat the same query. The export's flag is set after the loop.
                    state->done = state->failed = true;
                } else {
                    // The anchor moves on together with the batch, so the next query begins after
                    // these samples.
                    state->anchor = anchor;
                    if (samples && !samples->empty()) batchHandler(*samples);
                    else state->done = true;
                }
                semaphore->signal();
            });
        store->executeQuery(query);
        semaphore->wait();
        store->stopQuery(query);
    } while (!state->done && !exportFailed());
    if (state->failed) setExportFailed(true);
}

// Takes the user's unit for the type's display type, in which the blood pressure types are treated
// as one. Without a preference a quantity type falls back to its canonical unit; other types give
// null, as do a missing type and a profile that is gone. Callers have to test the result.
std::shared_ptr<const XJUnit> QVExportManager::_preferredUnitForObjectType(const XJObjectTypeRef& type) const {
    auto profile = profile_.lock();
    if (!profile || !type) return nullptr;
    auto displayType = profile->displayTypeController()->displayTypeForObjectTypeUnifyingBloodPressureTypes(type);
    XJUnitRef unit = profile->unitController()->unitForDisplayType(displayType);
    if (!unit)
        if (auto quantity = std::dynamic_pointer_cast<const XJQuantityType>(type)) unit = quantity->canonicalUnit();
    return unit;
}

std::string QVExportManager::_descriptionOfDevice(const XJObject& object) const {
    return object.device() ? object.device()->description() : std::string();
}

void QVExportManager::_writeQuantityType(const XJQuantityTypeRef& type) {
    if (!type) return;
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    int64_t total = 0, pending = 0;
    // Read and written only in blocks on the output queue, which may run after the batch handler
    // has returned; hence the shared pointer. Beginning with the first batch means that a type
    // without samples writes nothing at all.
    auto began = std::make_shared<bool>(false);
    std::optional<KQDate> start, end;
    if (auto range = timePeriodsBySampleType_.find(type->identifier()); range != timePeriodsBySampleType_.end()) {
        start = range->second.startDate;
        end = range->second.endDate;
    }
    _queryForSamplesOfTypeBatchHandler(type, [&](const std::vector<XJSampleRef>& batch) {
        total += int64_t(batch.size());
        pending += int64_t(batch.size());
        outputSerialQueue_->async([self, type, batch, began, start, end] {
            if (!*began) {
                *began = true;
                self->_outputSerialQueue_beginWritingQuantityType(type, start, end);
            }
            self->_outputSerialQueue_writeSamplesForQuantityType(batch, type);
        });
        // Reading waits for the writer every so many samples, so that queued batches stay few.
        if (pending >= kDrainThreshold) {
            // Holding up the batch handler also holds up its signal, so no further query is
            // started until the queue is empty. With full batches this happens at 5 * 2000 = 10000
            // samples.
            outputSerialQueue_->sync([] {});
            pending = 0;
        }
    });
    // The closing part is queued only if a beginning was, and it runs after the last batch because
    // the queue is serial.
    if (total > 0 && !exportFailed())
        outputSerialQueue_->async([self, type, total] { self->_outputSerialQueue_finishWritingQuantityType(type, total); });
    // Drains the queue before returning. This is what lets _runWithCompletion go on to the next
    // type without waiting on sem_.
    outputSerialQueue_->sync([] {});
}

void QVExportManager::_outputSerialQueue_writeSamplesForQuantityType(const std::vector<XJSampleRef>& samples,
                                                                     const XJQuantityTypeRef& type) {
    auto unit = _preferredUnitForObjectType(type);
    std::string unitText = unit ? unit->description() : std::string();
    bool inCDA = QVExportCDAClassOfType(type->code()) != 2;
    // Filtered into a list first, so that first and last below refer to samples that are really
    // written. The raw pointers stay valid because samples holds the owners.
    std::vector<const XJQuantitySample*> quantitySamples;
    quantitySamples.reserve(samples.size());
    for (const auto& sample : samples)
        if (auto quantitySample = dynamic_cast<const XJQuantitySample*>(sample.get())) quantitySamples.push_back(quantitySample);
    // The text writer writes the first and the last sample of a batch itself;
    // those between go to it as text of the same bytes, in few raw writes.
    const std::string noName;
    // Declared outside the loop on purpose: the day laid out for one sample is reused by the next
    // when both fall on the same day.
    QVExportDateText start, end;
    for (size_t i = 0; i < quantitySamples.size(); ++i) {
        const XJQuantitySample& sample = *quantitySamples[i];
        QVExportValue value;
        if (unit && sample.quantity()) value = sample.quantity()->doubleValueForUnit(*unit);
        const std::string& sourceName = sample.source() ? sample.source()->name() : noName;
        const std::string version = sample.sourceRevision().version;
        const std::string device = _descriptionOfDevice(sample);
        // In a batch of five, samples 1, 2 and 3 are between; a batch of one or two has none. The
        // dates are laid out last in the condition, and start and end are used below only if all
        // of it held.
        const bool between = i > 0 && i + 1 < quantitySamples.size() && _dateText(sample.startDate(), start) &&
                             _dateText(sample.endDate(), end);
        const std::optional<std::string> text = QVExportValueText(value);
        if (!between || !_appendXMLRecordText(type->identifier(), sourceName, version, device, unitText, sample.metadata(),
                                              start.fullText(), end.fullText(), text)) {
            // Texts gathered so far belong to earlier samples, so they go to the writer before
            // this sample is written directly; otherwise the order in the document would change.
            // The direct way also takes the samples whose texts need escaping.
            _flushElementTexts();
            _writeXMLRecord(type->identifier(), sourceName, version, device, unitText, sample.metadata(), std::nullopt, std::nullopt,
                            sample.startDate(), sample.endDate(), value);
        }
        // Decided separately from the main document, so one sample may go as text into one and
        // through the writer into the other. A sample without a value passes an empty text here.
        if (inCDA && (!between || !_appendCDAEntryText(text.value_or(""), *type, sourceName, version, device, unitText,
                                                       sample.metadata(), start.compactText(), end.compactText()))) {
            _flushElementTexts();
            _writeCDAEntry(value, *type, sourceName, version, device, unitText, sample.metadata(), sample.startDate(), sample.endDate());
        }
    }
    _flushElementTexts();
}

bool QVExportManager::_dateText(const KQDate& date, QVExportDateText& text) const {
    if (QVExportLayOutFixedOffsetDate(date, dateOffsetSeconds_, text)) return true;
    // Dates outside the range computed by hand go through the formatters instead. If the result
    // does not fit the fixed buffers with its terminator, the answer is false and the sample is
    // written by the text writer.
    const std::string full = _xmlDate(date), compact = _cdaDate(date);
    if (full.size() >= sizeof text.full || compact.size() >= sizeof text.compact) return false;
    // The buffers no longer hold the day that was laid out in them, so the next call must not
    // reuse it and only overwrite the time.
    text.dayLaidOut = false;
    text.fullLength = full.copy(text.full, full.size());
    text.compactLength = compact.copy(text.compact, compact.size());
    text.full[text.fullLength] = text.compact[text.compactLength] = '\0';
    return true;
}

// Common path for steps that need all samples of a type at once. If the query fails, the writer
// does not run and sem_ is signalled here; otherwise the writer has to signal it when done. A
// query that gives neither results nor an error counts as empty, so the writer still runs and the
// wait still ends.
void QVExportManager::_runSampleQueryThenWrite(const XJObjectTypeRef& type, KQOptionalPredicate predicate,
                                               std::function<void(std::vector<XJSampleRef>)> writer) {
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        type, predicate, 0, {byEndDate()},
        [self, writer](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef error) {
            if (!results && error) {
                self->setExportFailed(true);
                self->sem_->signal();
                return;
            }
            auto samples = results.value_or(std::vector<XJSampleRef>{});
            self->outputSerialQueue_->async([writer, samples] { writer(samples); });
        });
    profile_.lock()->healthStore()->executeQuery(query);
}

void QVExportManager::_writeCategoryType(const XJCategoryTypeRef& type) {
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    _runSampleQueryThenWrite(type, std::nullopt, [self, type](std::vector<XJSampleRef> samples) {
        // completedRecords_ is shared by several steps. It is filled and emptied within one block
        // on the serial queue, and the run waits for sem_ before starting the next step, so two
        // steps do not meet in it.
        self->completedRecords_ = std::move(samples);
        self->_writeDataForCategoryType(type);
    });
}

void QVExportManager::_writeDataForCategoryType(const XJCategoryTypeRef& type) {
    for (const auto& sample : completedRecords_) {
        auto category = std::dynamic_pointer_cast<const XJCategorySample>(sample);
        QVExportValue value;
        // A value without a word does not drop the record; it is written without one.
        if (category)
            if (auto word = QVExportCategoryValueString(type->code(), category->value())) value = *word;
        _writeXMLRecord(type->identifier(), sample->source() ? sample->source()->name() : std::string(), sample->sourceRevision().version, _descriptionOfDevice(*sample),
                        {}, sample->metadata(), std::nullopt, std::nullopt, sample->startDate(), sample->endDate(), value);
    }
    // Emptied before the signal, because the run may start the next step as soon as it is
    // released.
    completedRecords_.clear();
    sem_->signal();
}

void QVExportManager::_writeCorrelationType(const XJCorrelationTypeRef& type) {
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    auto query = XJCorrelationQuery::initWithTypePredicateSamplePredicatesCompletion(
        type, std::nullopt, {},
        [self, type](const std::shared_ptr<XJCorrelationQuery>&, std::optional<std::vector<XJCorrelationRef>> results, KQErrorRef error) {
            if (!results && error) {
                self->setExportFailed(true);
                self->sem_->signal();
                return;
            }
            std::vector<XJSampleRef> samples;
            // Correlations are stored as plain samples to fit completedRecords_; the writer casts
            // them back and skips what is not a correlation.
            if (results) samples.assign(results->begin(), results->end());
            self->outputSerialQueue_->async([self, type, samples] {
                self->completedRecords_ = samples;
                self->_writeDataForCorrelationType(type);
            });
        });
    profile_.lock()->healthStore()->executeQuery(query);
}

void QVExportManager::_writeDataForCorrelationType(const XJCorrelationTypeRef& type) {
    for (const auto& sample : completedRecords_) {
        auto correlation = std::dynamic_pointer_cast<const XJCorrelation>(sample);
        if (!correlation) continue;
        _writeXMLCorrelationStart(type->identifier(), sample->source() ? sample->source()->name() : std::string(), sample->sourceRevision().version,
                                  _descriptionOfDevice(*sample), sample->metadata(), std::nullopt, sample->startDate(), sample->endDate());
        // The members are written as whole records between the start and the end of the
        // correlation, so both calls must enclose this loop. The unit text is set only together
        // with a converted value.
        for (const auto& member : correlation->objects()) {
            QVExportValue value;
            std::string unitText;
            if (auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(member)) {
                auto unit = _preferredUnitForObjectType(member->sampleType());
                if (unit && quantity->quantity()) {
                    value = quantity->quantity()->doubleValueForUnit(*unit);
                    unitText = unit->description();
                }
            } else if (auto category = std::dynamic_pointer_cast<const XJCategorySample>(member)) {
                if (auto word = QVExportCategoryValueString(member->sampleType()->code(), category->value())) value = *word;
            }
            _writeXMLRecord(member->sampleType()->identifier(), member->source() ? member->source()->name() : std::string(), member->sourceRevision().version,
                            _descriptionOfDevice(*member), unitText, member->metadata(), std::nullopt, std::nullopt,
                            member->startDate(), member->endDate(), value);
        }
        _writeXMLCorrelationEnd();
    }
    completedRecords_.clear();
    sem_->signal();
}

void QVExportManager::_writeWorkoutType() {
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    _runSampleQueryThenWrite(XJWorkoutType::workoutType(), std::nullopt, [self](std::vector<XJSampleRef> samples) {
        self->completedRecords_ = std::move(samples);
        self->_writeDataForWorkoutType();
    });
}

void QVExportManager::_writeDataForWorkoutType() {
    // One distance unit and one energy unit, those of walking and running distance and of active
    // energy, serve all workouts whatever their activity. A missing total or unit gives 0 below.
    auto distanceUnit = _preferredUnitForObjectType(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierDistanceWalkingRunning));
    auto energyUnit = _preferredUnitForObjectType(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned));
    auto minute = XJUnit::minuteUnit();
    for (const auto& sample : completedRecords_) {
        auto workout = std::dynamic_pointer_cast<const XJWorkout>(sample);
        if (!workout) continue;
        double distance = workout->totalDistance() && distanceUnit ? workout->totalDistance()->doubleValueForUnit(*distanceUnit) : 0;
        double energy = workout->totalEnergyBurned() && energyUnit ? workout->totalEnergyBurned()->doubleValueForUnit(*energyUnit) : 0;
        // Durations are divided by 60 to fit the minute unit passed along: 1830 seconds become
        // 30.5. The events below do the same with the time between their start and end.
        _writeXMLWorkoutStart(_XJWorkoutActivityNameForActivityType(workout->workoutActivityType()), workout->duration() / 60.0,
                              minute->description(), distance, distanceUnit ? distanceUnit->description() : std::string(), energy,
                              energyUnit ? energyUnit->description() : std::string(),
                              sample->source() ? sample->source()->name() : std::string(), sample->sourceRevision().version, _descriptionOfDevice(*sample),
                              sample->metadata(), std::nullopt, sample->startDate(), sample->endDate());
        for (const auto& event : workout->workoutEvents()) {
            auto word = QVExportWorkoutEventTypeString(int64_t(event->type()));
            _writeXMLWorkoutEvent(word.value_or(""), event->startDate(), event->endDate().timeIntervalSinceDate(event->startDate()) / 60.0,
                                  minute->description());
        }
        auto semaphore = KQSemaphore::create(0);
        _writeWorkoutRouteForWorkoutSemaphore(workout, semaphore);
        // This blocks outputSerialQueue_ until the routes are written inside the open workout
        // element. Route writing therefore runs on a queue of its own; sent to outputSerialQueue_,
        // it would wait for this very block.
        semaphore->wait();
        _writeXMLWorkoutEnd();
    }
    completedRecords_.clear();
    sem_->signal();
}

void QVExportManager::_writeWorkoutRouteForWorkoutSemaphore(const XJWorkoutRef& workout, const KQSemaphoreRef& semaphore) {
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    auto routeQueue = XJCreateSerialDispatchQueue(this, "routes");
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJSeriesType::workoutRouteType(), XJQuery::predicateForObjectsFromWorkout(*workout), 0, {byEndDate()},
        [self, routeQueue, semaphore](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results,
                                      KQErrorRef error) {
            if (results || !error) {
                auto routes = results.value_or(std::vector<XJSampleRef>{});
                // Handed to the route queue so that the query's handler can return. Writing the
                // routes waits for further answers from the store and would otherwise hold up the
                // thread this handler was called on.
                routeQueue->async([self, routes, semaphore] { self->_writeDataForWorkoutRoutesSemaphore(routes, semaphore); });
                return;
            }
            self->setExportFailed(true);
            semaphore->signal();
        });
    profile_.lock()->healthStore()->executeQuery(query);
}

void QVExportManager::_writeDataForWorkoutRoutesSemaphore(const std::vector<XJSampleRef>& routes, const KQSemaphoreRef& semaphore) {
    auto store = profile_.lock()->healthStore();
    for (const auto& sample : routes) {
        auto route = std::dynamic_pointer_cast<const XJWorkoutRoute>(sample);
        if (!route) continue;
        _writeXMLWorkoutRouteStart(*route);
        auto routeDone = KQSemaphore::create(0);
        auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
        // The handler may be called several times for one route, each time with some of its
        // locations, and writes them as they come. Only the last call or an error releases the
        // wait, so the end of the route element follows its last location.
        auto query = XJWorkoutRouteQuery::initWithRouteDataHandler(
            route, [self, routeDone](const std::shared_ptr<XJWorkoutRouteQuery>&, std::optional<std::vector<XJRouteLocation>> locations,
                                     bool done, KQErrorRef error) {
                if (locations)
                    for (const auto& location : *locations) self->_writeXMLWorkoutRouteLocation(location);
                // A route that cannot be read ends here; the export goes on.
                if (done || error) routeDone->signal();
            });
        store->executeQuery(query);
        routeDone->wait();
        store->stopQuery(query);
        _writeXMLWorkoutRouteEnd();
    }
    // One signal for the whole list, given also when it is empty; the workout writer waits for it
    // before closing the workout.
    semaphore->signal();
}

void QVExportManager::_writeActivitySummaries() {
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    auto query = XJActivitySummaryQuery::initWithPredicateResultsHandler(
        std::nullopt, [self](const std::shared_ptr<XJActivitySummaryQuery>&, std::optional<std::vector<XJActivitySummaryRef>> results,
                             KQErrorRef error) {
            if (!results && error) {
                self->setExportFailed(true);
                self->sem_->signal();
                return;
            }
            // No result and no error is treated as an empty list, so the writing block still runs
            // and signals sem_.
            auto summaries = results.value_or(std::vector<XJActivitySummaryRef>{});
            self->outputSerialQueue_->async([self, summaries] { self->_writeDataForActivitySummaries(summaries); });
        });
    profile_.lock()->healthStore()->executeQuery(query);
}

void QVExportManager::_writeDataForActivitySummaries(const std::vector<XJActivitySummaryRef>& summaries) {
    auto energyUnit = _preferredUnitForObjectType(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned));
    for (const auto& summary : summaries) _writeXMLActivitySummary(*summary, energyUnit);
    completedRecords_.clear();
    sem_->signal();
}

void QVExportManager::_writeHRVAndTachograms() {
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    _runSampleQueryThenWrite(XJObjectType::dataTypeWithCode(139), std::nullopt, [self](std::vector<XJSampleRef> samples) {
        self->completedRecords_ = std::move(samples);
        self->_writeDataForHRVAndTachograms();
    });
}

void QVExportManager::_writeDataForHRVAndTachograms() {
    auto type = XJObjectType::dataTypeWithCode(139);
    auto unit = _preferredUnitForObjectType(type);
    auto store = profile_.lock()->healthStore();
    for (const auto& sample : completedRecords_) {
        // Samples are handled one at a time: the output queue stands still here while the
        // completion writes the record from wherever it is called. Without the wait, several
        // completions could use the same text writer at once.
        auto done = KQSemaphore::create(0);
        auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
        XJHeartRateVariabilityUtilities::queryForParentSequenceOfHRVHealthStoreCompletion(
            sample, store, [self, sample, unit, type, done](std::shared_ptr<const XJHeartbeatSeriesSample> series) {
                std::optional<std::vector<XJInstantaneousBPMReading>> readings;
                // Without a parent series the readings stay empty and the record is still written,
                // with its value alone.
                if (series) readings = XJHeartRateVariabilityUtilities::instantaneousBPMsForHeartbeatSequence(*series);
                QVExportValue value;
                auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(sample);
                if (quantity && unit && quantity->quantity()) value = quantity->quantity()->doubleValueForUnit(*unit);
                self->_writeXMLRecord(type->identifier(), sample->source() ? sample->source()->name() : std::string(), sample->sourceRevision().version,
                                      self->_descriptionOfDevice(*sample), unit ? unit->description() : std::string(), sample->metadata(),
                                      readings, std::nullopt, sample->startDate(), sample->endDate(), value);
                // Comes after the record is written, since the loop goes on to the next sample at
                // once.
                done->signal();
            });
        done->wait();
    }
    completedRecords_.clear();
    sem_->signal();
}

// Unlike the other steps, this one loops on the run's own thread and blocks for each type. sem_ is
// thus signalled before the run reaches its wait, which then passes at once because the semaphore
// keeps the count.
void QVExportManager::_writeMedicalRecords() {
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    for (const auto& type : allSupportedMedicalTypes()) {
        if (exportFailed()) {
            KQLogError(XJLogQuillmere(), "Export failed while attempting to query medical types; aborting.");
            // Leaving early still owes the run its signal; a plain return would leave it waiting.
            sem_->signal();
            return;
        }
        auto typeDone = KQSemaphore::create(0);
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, std::nullopt, 0, {byEndDate()},
            [self, typeDone, type](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef error) {
                if (results || !error) {
                    auto records = results.value_or(std::vector<XJSampleRef>{});
                    self->outputSerialQueue_->async([self, records, typeDone] {
                        self->_writeDataForMedicalRecords(records);
                        // Given after the records are written, so the next type is not queried
                        // before this one is done and the types keep their order.
                        typeDone->signal();
                    });
                    return;
                }
                // The loop goes on after this signal, sees the flag before the next type and stops
                // there. If this was the last type, the signal at the end serves instead.
                self->setExportFailed(true);
                KQLogError(XJLogQuillmere(), "Medical type query failed for type %{public}@ (%{public}@)", type->identifier(), error);
                typeDone->signal();
            });
        profile_.lock()->healthStore()->executeQuery(query);
        typeDone->wait();
    }
    sem_->signal();
}

// ---- the share sheet's item

std::shared_ptr<QVExportSource> QVExportSource::initWithFileURLSubject(std::string fileURL, std::string subject) {
    // Keeps only the two texts and does not open the file. If the URL is an export's archive, that
    // file is removed by the next export's cleanup, so the item has to be used before then.
    auto source = std::shared_ptr<QVExportSource>(new QVExportSource());
    source->fileURL_ = std::move(fileURL);
    source->subject_ = std::move(subject);
    return source;
}

UXActivityItem QVExportSource::activityItem() const {
    UXActivityItem item;
    item.fileURL = fileURL_;
    item.subject = subject_;
    return item;
}
