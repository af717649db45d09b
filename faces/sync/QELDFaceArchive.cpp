/*
 * Packs a face into ZIP data and builds a face back from such data, using a temporary folder as
 * the staging area in both directions. Packing is synchronous and removes its folder before
 * returning. Unpacking continues in the archivist's completion handler, where failures share one
 * exit that logs, removes the folder and reports no face, while success hands the folder on with
 * the face. On internal builds a failed unzip also keeps the raw data and may offer a bug report,
 * which runs through an alert and background queues to a URL opened in the bug reporter.
 */
#include "faces/sync/QELDFaceArchive.h"

#include <atomic>

#include "platform/core/KQException.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQUUID.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/launch/KQUserAlert.h"
#include "platform/plist/KQJSON.h"
#include "platform/prefs/KQPreferences.h"

namespace {

KQLogHandle logArchive() { return QELLoggingObjectForDomain(1); }

std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }

// Shared by the whole process, so unzip failures prompt at most once per run.
std::atomic<bool> gPromptedForUnzipFailure{false};

std::string setting(const char* key, const char* fallback) {
    return KQPreferences::sharedInstance()->stringForKey(QELDaemonPreferencesDomain, key).value_or(fallback);
}

// Internal builds keep what did not unzip, for analysis.
void keepUnzippableData(const KQData& data) {
    if (!QELInternalBuild()) return;
    // A fresh UUID per failure keeps one failure's data from overwriting another's.
    std::string folder = QELHomeDirectory() + "/tmp/" + KQUUID::UUID().UUIDString();
    files()->createDirectoryAtPath(folder, true, {});
    std::string path = folder + "/data";
    if (files()->writeData(data, path, KQDataWritingAtomic)) {
        KQLogDefault(logArchive(), "unzip failed, data written to disk for analysis: %@", path);
    }
    // exchange returns the previous value, so when two failures race, only the first sees false
    // and prompts. The data is kept for later failures too.
    if (!gPromptedForUnzipFailure.exchange(true)) {
        KQLogDefault(logArchive(), "prompting to raise a snagbook re: unzip failure");
        QELDPromptToFileBugReport("Clock Face Sync Error",
                                  "A rare face sync error occurred. Tap OK to file a bug (internal only).",
                                  "Sync: New Face Failed to Unzip After Syncing from Trovik (via Prompt)");
    }
}

}  // namespace

std::shared_ptr<QELDZIPArchivist> QELDSharedZIPArchivist() {
    // Callers that pass no archivist all end up with the one held here.
    struct Holder {
        std::shared_ptr<QELDZIPArchivist> archivist = QELDZIPArchivist::init();
    };
    return KQShared<Holder>::get([] { return std::make_shared<Holder>(); })->archivist;
}

std::optional<KQData> QELDZippedDataForFace(const std::shared_ptr<QELFace>& face,
                                            std::shared_ptr<QELDZIPArchivist> archivist) {
    if (!face) return std::nullopt;
    if (!archivist) archivist = QELDSharedZIPArchivist();
    KQErrorRef error;
    auto json = KQJSON::dataWithValue(face->JSONObjectRepresentation(), &error);
    if (!json) {
        KQLogError(logArchive(), "Unable to make face JSON: %@", error ? error->description() : std::string());
        return std::nullopt;
    }
    // The unique name keeps simultaneous calls from writing into each other's staging folder. The
    // JSON is made earlier, so its early return leaves nothing to remove.
    std::string folder = files()->temporaryDirectory() + "/" + KQUUID::UUID().UUIDString();
    files()->createDirectoryAtPath(folder, true, {});
    std::optional<KQData> zipped;
    if (files()->writeData(*json, folder + "/face.json", KQDataWritingAtomic, &error)) {
        // The link's result is not checked: if it fails, the archive is still made, with
        // "face.json" alone.
        if (auto resources = face->resourceDirectory()) files()->linkItemAtPath(*resources, folder + "/Resources");
        zipped = archivist->zippedDataForPath(folder);
    } else {
        KQLogError(logArchive(), "Unable to write face.json: %@", error ? error->description() : std::string());
    }
    // Reached whether or not the write succeeded, and only after zipping, which needs the folder's
    // contents.
    files()->removeItemAtPath(folder);
    return zipped;
}

void QELDCreateFaceFromZippedData(const KQData& data, std::shared_ptr<ZLVDevice> device, bool forMigration,
                                  QELDFaceFromArchiveCompletion completion, std::shared_ptr<QELDZIPArchivist> archivist) {
    if (!archivist) archivist = QELDSharedZIPArchivist();
    // Captures the completion by value because the unzip handler may run after this function has
    // returned. The folder is optional since the first failure happens before there is one to
    // remove.
    auto finishFailed = [completion](const std::string& reason, const std::optional<std::string>& folder) {
        KQLogError(logArchive(), "Failed to create face from data: %@", reason);
        if (folder) files()->removeItemAtPath(*folder);
        if (completion) completion(nullptr, std::nullopt);
    };
    auto destination = QELDMakeTemporaryFolder();
    if (!destination) {
        finishFailed("couldn’t unzip", std::nullopt);
        return;
    }
    auto stream = std::make_shared<KQDataInputStream>(data);
    std::string folder = *destination;
    // The handler holds its own copy of the data, so the original bytes can still be kept for
    // analysis when unzipping fails.
    archivist->unzipStreamToPathCompletionHandler(
        stream, folder, [data, device, forMigration, completion, finishFailed, folder](bool success) {
            if (!success) {
                keepUnzippableData(data);
                finishFailed("couldn’t unzip", folder);
                return;
            }
            std::string jsonPath = folder + "/face.json";
            if (!files()->fileExistsAtPath(jsonPath)) return finishFailed("couldn’t find face JSON", folder);
            auto bytes = files()->contentsAtPath(jsonPath);
            if (!bytes) return finishFailed("couldn’t load face data", folder);
            KQErrorRef error;
            KQValue json = KQJSON::valueWithData(*bytes, &error);
            if (json.isNil()) return finishFailed("couldn’t load face JSON", folder);
            std::shared_ptr<QELFace> face;
            // JSON can parse and still not describe a valid face. A KQException is turned into
            // null here so that it joins the ordinary failure path, which cleans up and completes.
            try {
                face = QELFace::faceWithJSONObjectRepresentation(json, device, forMigration);
            } catch (const KQException&) {
                face = nullptr;
            }
            if (!face) return finishFailed("couldn’t create face", folder);
            bool isDirectory = false;
            // Resources are optional, and a plain file of that name is ignored; the face is then
            // delivered without a resource directory.
            if (files()->fileExistsAtPath(folder + "/Resources", &isDirectory) && isDirectory) {
                face->setResourceDirectory(folder + "/Resources");
            }
            // Unlike the failure path, this leaves the folder on disk, because the face may have
            // just been given a path inside it.
            if (completion) completion(face, folder);
        });
}

void QELDPromptToFileBugReport(const std::string& alertTitle, const std::string& alertMessage,
                               const std::string& bugTitle) {
    if (!QELInternalBuild()) return;
    // The strings are captured by value since the caller's references may be gone by the time the
    // block runs.
    KQQueue::global(KQQoS::UserInteractive)->async([alertTitle, alertMessage, bugTitle] {
        KQUserAlertRequest request;
        request.header = alertTitle;
        request.message = alertMessage;
        request.defaultButtonTitle = "OK";
        request.alternateButtonTitle = "Cancel";
        KQUserAlert::displayAlert(request, [bugTitle](KQUserAlertResponse response) {
            // Anything but the default button counts as declining, so nothing is zipped or opened
            // without an OK.
            if (response != KQUserAlertResponse::Default) {
                KQLogDefault(logArchive(), "user declined to file a bug report");
                return;
            }
            // Zipping the home directory can take long, so it is queued again instead of holding
            // up the alert's response handler.
            KQQueue::global(KQQoS::UserInteractive)->async([bugTitle] {
                std::string folder = files()->temporaryDirectory() + "/" + KQUUID::UUID().UUIDString();
                files()->createDirectoryAtPath(folder, true, {});
                std::string archive = folder + "/VeskaTimeKit.zip";
                std::string error;
                bool zipped = KQZipArchive::zipPathToFile(QELHomeDirectory(), archive, &error);
                if (!zipped) KQLogError(logArchive(), "Unable to zip %@: %@", QELHomeDirectory(), error);
                std::string description = "Summary: \n\nSteps to Reproduce: ";
                // A failed zip does not stop the report: the description asks for the files by
                // hand and the "Attachments" field is left out.
                if (!zipped) {
                    description += "\n\nPlease attach the contents of /var/owner/Library/VeskaTimeKit from both devices.";
                }
                std::vector<std::pair<std::string, std::string>> query = {
                    {"ComponentName", setting("BugReporterComponentName", "VeskaTimeKit")},
                    {"ComponentID", setting("BugReporterComponentID", "1")},
                    {"ComponentVersion", "1.0"},
                    {"Classification", "Serious Bug"},
                    {"Reproducibility", "Not Applicable"},
                    {"AutoDiagnostics", "phone,watch"},
                    {"Description", description},
                };
                // Only the archive's path goes into the URL, so the file has to outlive this
                // block.
                if (zipped) query.emplace_back("Attachments", archive);
                query.emplace_back("Title", bugTitle);
                std::string url = setting("BugReporterURLScheme", "snagbook") + "://new?";
                // Only values are encoded, as the names are fixed literals. The separator is
                // skipped for the first pair, giving text such as
                // "ComponentID=1&ComponentVersion=1.0".
                for (size_t i = 0; i < query.size(); ++i) {
                    url += (i ? "&" : "") + query[i].first + "=" + KQURL::percentEncodeQueryValue(query[i].second);
                }
                KQErrorRef openError;
                if (AWApplicationWorkspace::defaultWorkspace()->openURLWithOptions(url, {}, &openError)) {
                    KQLogDefault(logArchive(), "opened bug report URL %@", url);
                } else {
                    KQLogError(logArchive(), "failed to open bug report URL %@: %@", url,
                               openError ? openError->description() : std::string());
                }
            });
        });
    });
}
