// What an export holds besides its two documents: one FHIR JSON file per
// health record with its ClinicalRecord entry, copies of the stored CDA
// documents, and the zip archive of the whole folder.

#include <sys/stat.h>

#include <regex>

#include "health/Models/Export/QVExportManager.h"
#include "health/QVProfile.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSafeObject.h"

namespace {

// Adds the health records, the stored CDA documents and the final zip archive to an export folder.
// Records and documents arrive through asynchronous callbacks, but each method blocks on a
// semaphore until its callback has signalled, so the work is finished when it returns. Most
// failures are logged and set the shared export-failed flag, which stops the loop over the
// records. The archive step walks the folder as it is on disk, so it has to run after the files
// are written.
std::string lastPathComponent(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A resource type becomes part of a file name only in this form.
bool isResourceTypeName(const std::string& type) {
    // Compiled once, on first use. The whole name must match: one letter, then up to 63 letters or
    // digits. Observation passes, while an empty name or one with a slash, dot or hyphen doesn't.
    static const std::regex form("^[A-Za-z][A-Za-z0-9]{0,63}$");
    return std::regex_match(type, form);
}

}  // namespace

// Handles the records strictly one after another, so their entries are written in the order of the
// list. A failure ends the export of records, but files already written stay in the folder.
void QVExportManager::_writeDataForMedicalRecords(const std::vector<XJSampleRef>& records) {
    const std::string folder = medicalRecordsPath();
    KQErrorRef error;
    if (!_createProtectedDirectory(folder, &error)) {
        KQLogError(XJLogDefault(), "Unable to create directory for medical records (%{public}@)", error);
        setExportFailed(true);
        return;
    }
    auto profile = profile_.lock();
    auto recordsStore = profile ? profile->healthRecordsStore() : nullptr;
    // The completion holds this strong reference, which keeps the manager alive until the callback
    // has run.
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    for (const auto& sample : records) {
        // Sees a failure set by the previous record's completion as well as one from elsewhere in
        // the export.
        if (exportFailed()) {
            KQLogError(XJLogQuillmere(), "Export failed while attempting to export medical records; aborting.");
            return;
        }
        auto record = std::dynamic_pointer_cast<const XJMedicalRecord>(sample);
        // Samples of another kind are passed over without counting as an error.
        if (!record) continue;
        // Starts at zero, so the wait below blocks until the completion signals. Each way out of
        // the completion must signal exactly once; a return without it would leave this thread
        // waiting forever.
        auto done = KQSemaphore::create(0);
        fetchExportedPropertiesForHealthRecordCompletion(
            recordsStore, record, [self, record, folder, done](std::optional<KQDictionary> properties, KQErrorRef error) {
                if (!properties) {
                    KQLogError(XJLogQuillmere(), "Unable to export properties for medical record (%{public}@)", error);
                    self->setExportFailed(true);
                    done->signal();
                    return;
                }
                struct Expected {
                    const char* key;
                    XJSafeObjectKind kind;
                    const char* description;
                };
                // All six properties are checked for their kind before one is read, because the
                // code below calls stringValue and dateValue without further tests. One that
                // doesn't fit fails the whole export, not just this record.
                static const Expected expected[] = {
                    {XJMedicalRecordExportedResourceTypeKey, XJSafeObjectKind::String, "exported medical record resource type"},
                    {XJMedicalRecordExportedResourceIdentifierKey, XJSafeObjectKind::String, "exported medical record resource identifier"},
                    {XJMedicalRecordExportedSourceURLKey, XJSafeObjectKind::String, "exported medical record source URL"},
                    {XJMedicalRecordExportedReceivedDateKey, XJSafeObjectKind::Date, "exported medical record received date"},
                    {XJMedicalRecordExportedFHIRVersionKey, XJSafeObjectKind::String, "exported medical record FHIR version"},
                    {XJMedicalRecordExportedJSONStringKey, XJSafeObjectKind::String, "exported medical record json blog string"},
                };
                for (const auto& entry : expected) {
                    KQErrorRef kindError;
                    if (!XJSafeObject(properties->get(entry.key), entry.kind, entry.description, &kindError)) {
                        KQLogError(XJLogQuillmere(), "Did not export all expected properties for medical record (%{public}@)", kindError);
                        self->setExportFailed(true);
                        done->signal();
                        return;
                    }
                }
                std::string type = properties->get(XJMedicalRecordExportedResourceTypeKey).stringValue();
                // Stays empty if the type name is refused or if the join fails, and joinError then
                // holds the reason, so both cases share one failure branch. A good path ends in
                // the type, a hyphen, the UUID of the record and .json; the UUID keeps two records
                // of the same type apart.
                std::optional<std::string> path;
                KQErrorRef joinError;
                if (isResourceTypeName(type))
                    path = KQRoot::joinConfined(folder, KQFormat("%@-%@.json", type, record->UUID().UUIDString()), &joinError);
                else
                    joinError = KQError::make(XJErrorDomain, XJErrorCodeInvalidArgument,
                                              {{KQLocalizedDescriptionKey, "Expected exported medical record resource type to be a "
                                                                           "FHIR resource type name"}});
                if (!path) {
                    KQLogError(XJLogQuillmere(), "Did not export all expected properties for medical record (%{public}@)", joinError);
                    self->setExportFailed(true);
                    done->signal();
                    return;
                }
                // The provider's bytes, as they came.
                KQErrorRef writeError;
                std::string json = properties->get(XJMedicalRecordExportedJSONStringKey).stringValue();
                // The file is written before its XML entry, so the document never points to a
                // record whose file could not be written.
                if (!self->_writeProtectedFile(KQDataWithString(json), *path, &writeError)) {
                    KQLogError(XJLogQuillmere(), "Unable to write JSON file for medical record (%{public}@)", writeError);
                    self->setExportFailed(true);
                    done->signal();
                    return;
                }
                // The last argument is a path relative to the export, made from the last two
                // components. A folder /tmp/e/records and a file Observation-1.json give
                // /records/Observation-1.json. A record without a source gets an empty source
                // name.
                self->_writeXMLMedicalRecord(type, properties->get(XJMedicalRecordExportedResourceIdentifierKey).stringValue(),
                                             record->source() ? record->source()->name() : std::string(),
                                             properties->get(XJMedicalRecordExportedSourceURLKey).stringValue(),
                                             properties->get(XJMedicalRecordExportedFHIRVersionKey).stringValue(),
                                             self->_xmlDate(properties->get(XJMedicalRecordExportedReceivedDateKey).dateValue()),
                                             '/' + lastPathComponent(folder) + '/' + lastPathComponent(*path));
                done->signal();
            });
        // Blocks the calling thread, so the completion must not depend on that same thread being
        // free.
        done->wait();
    }
}

// The folder is created before the query runs, so it exists even if there turn out to be no
// documents.
void QVExportManager::_exportHealthRecords() {
    const std::string folder = exportPath_ + "/documents";
    KQErrorRef error;
    if (!_createProtectedDirectory(folder, &error)) {
        KQLogError(XJLogDefault(), "Unable to create document directory: %{public}@", error);
        setExportFailed(true);
        return;
    }
    // Results can come in several batches, and the names must stay unique across all of them. The
    // set is shared with the handler for that reason.
    auto names = std::make_shared<std::set<std::string>>();
    auto self = std::static_pointer_cast<QVExportManager>(shared_from_this());
    auto done = KQSemaphore::create(0);
    // Document data is asked for explicitly, since a document that comes without it is skipped
    // when the copies are written.
    auto query = XJDocumentQuery::initWithDocumentTypePredicateLimitSortDescriptorsIncludeDocumentDataResultsHandler(
        XJDocumentType::documentTypeForIdentifier(XJDocumentTypeIdentifierCDA), std::nullopt, 0, {}, true,
        [self, folder, names, done](const std::shared_ptr<XJDocumentQuery>&, std::optional<std::vector<XJCDADocumentSampleRef>> batch,
                                    bool finished, KQErrorRef error) {
            // Only an error fails the export; no documents is an empty answer.
            if (error) {
                KQLogError(XJLogDefault(), "Query for health record documents failed: %{public}@", error);
                self->setExportFailed(true);
                // An error ends the wait at once, whether or not the query reports itself
                // finished.
                done->signal();
                return;
            }
            // A batch may be absent, and the last batch may arrive together with the finished
            // flag, so the two are tested separately and the documents are written before the
            // signal.
            if (batch)
                for (const auto& document : *batch) self->_writeHealthRecordDocumentDirectoryFileNamesInUse(document, folder, *names);
            if (finished) done->signal();
        });
    auto store = profile_.lock()->healthStore();
    store->executeQuery(query);
    done->wait();
    // Reached only after the handler has signalled, by an error or by the end of the results.
    store->stopQuery(query);
}

// Names a copy after the day the document ends. A document without data is skipped silently and
// uses up no name.
void QVExportManager::_writeHealthRecordDocumentDirectoryFileNamesInUse(const XJCDADocumentSampleRef& document,
                                                                        const std::string& directory,
                                                                        std::set<std::string>& fileNamesInUse) {
    if (!document || !document->document() || !document->document()->documentData()) return;
    auto calendar = KQGregorianCalendar::calendarWithTimeZone(nullptr);
    auto day = calendar->componentsFromDate(KQCalendarUnitEra | KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay,
                                            document->endDate());
    // A component the calendar doesn't supply counts as 0, so a name can still be formed.
    long year = long(day.year.value_or(0)), month = long(day.month.value_or(0)), dayOfMonth = long(day.day.value_or(0));
    std::string name = KQFormat("cda_%ld%02ld%02ld.xml", year, month, dayOfMonth);
    // The first document of a day has no counter. For 5 March 2024 the names run cda_20240305.xml,
    // cda_20240305_01.xml, cda_20240305_02.xml.
    for (long counter = 1; fileNamesInUse.count(name); ++counter)
        name = KQFormat("cda_%ld%02ld%02ld_%02ld.xml", year, month, dayOfMonth, counter);
    // The name is taken before the write, so it stays reserved even if that copy fails.
    fileNamesInUse.insert(name);
    // A copy that cannot be written is left out; the export goes on.
    _writeProtectedFile(*document->document()->documentData(), directory + "/" + name, nullptr);
}

// The name of the exported folder becomes the top-level folder in the archive, and everything is
// stored below it.
bool QVExportManager::_archiveExportDirectoryToFile(const std::string& directory, const std::string& file) {
    auto archive = _XJArchiveCreator::initWithURLArchiveType(KQURL::fileURLWithPath(file).absoluteString(), 0);
    bool ok = archive && _addSourceDirectoryAsPathArchive(directory, lastPathComponent(directory), *archive);
    // The archive is closed even when adding files failed, and a failed close alone is enough to
    // fail the export.
    if (archive && !archive->closeArchive()) ok = false;
    if (!ok) {
        KQLogError(XJLogDefault(), "Failed to generate archive for export data");
        setExportFailed(true);
        return false;
    }
    ::chmod(file.c_str(), 0600);
    return true;
}

// Walks the tree depth first and stops at the first failure, which is handed up through all
// levels. Folders get no entry of their own; they show only in the paths of their files, so an
// empty one leaves no trace.
bool QVExportManager::_addSourceDirectoryAsPathArchive(const std::string& directory, const std::string& pathInArchive,
                                                       _XJArchiveCreator& archive) {
    auto files = KQFileManager::defaultManager();
    KQErrorRef error;
    auto entries = files->contentsOfDirectoryAtPath(directory, &error);
    if (!entries) {
        KQLogError(XJLogDefault(), "Unable to list archive directory: %{public}@", error);
        return false;
    }
    for (const auto& entry : *entries) {
        if (entry.empty() || entry[0] == '.') continue;  // hidden files stay out
        std::string path = directory + "/" + entry;
        std::string inArchive = pathInArchive + "/" + entry;
        auto attributes = files->attributesOfItemAtPath(path);
        // An entry whose attributes can't be read is left out and doesn't fail the archive.
        if (!attributes) continue;
        // Only folders and regular files are taken; an entry of any other kind is passed over.
        std::string kind = attributes->get(KQFileType).stringValue();
        if (kind == KQFileTypeDirectory) {
            if (!_addSourceDirectoryAsPathArchive(path, inArchive, archive)) return false;
        } else if (kind == KQFileTypeRegular) {
            // The two documents were deflated while they were written.
            std::shared_ptr<_XJDeflatedFile> deflated = path == filePath_ ? file_ : path == CDAFilePath_ ? fileCDA_ : nullptr;
            // The match above compares path strings exactly, so the stored document paths must be
            // spelled the way this walk builds them. Otherwise, or if no deflated file is held,
            // the document is added from disk like the rest.
            if (deflated) archive.addDeflatedFileToArchivePathInArchive(deflated, inArchive);
            else archive.addFileToArchivePathInArchive(KQURL::fileURLWithPath(path).absoluteString(), inArchive);
            // The result of adding a file isn't used here, so the state of the archive is tested
            // after each one.
            if (!archive.archiveIsValid()) return false;
        }
    }
    return true;
}
