#include "watchapp-connectivity/daemon/JVDContentStore.h"

#include <filesystem>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/connectivity/JVContainerFolders.h"
#include "platform/kits/connectivity/JVDashboard.h"
#include "platform/libs/usageprediction/KQUsagePrediction.h"
#include "platform/stores/telephony/KQTelephonyClient.h"
#include "watchapp-connectivity/daemon/JVDDeviceLinkErrors.h"
#include "watchapp-connectivity/daemon/JVDIndexManager.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"
#include "watchapp-connectivity/messages/JVDPayloadSendType.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"

namespace {

KQLogHandle logger() { return JVDLogDaemon(); }
std::shared_ptr<JVDSystemMonitor> monitor() { return JVDSystemMonitor::sharedSystemMonitor(); }
std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }

void missingInfo(const std::optional<std::string>& container, const std::optional<std::string>& pairingID) {
    KQLogError(logger(), "missing info (data container: %{public}@, pairingID: %{public}@)", container.value_or("(null)"),
               pairingID.value_or("(null)"));
}

// A received file keeps its own name unless that name could not be one.
std::string storedName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    bool control = false;
    for (unsigned char c : name) control |= c < 0x20 || c == 0x7f;
    return name.empty() || name == "." || name == ".." || control ? std::string("file") : name;
}

bool isDirectoryCreated(const std::string& path, KQErrorRef* error) {
    return files()->createDirectoryAtPath(path, true, {}, error);
}

std::shared_ptr<JVDClient> clientFor(const std::string& communicationID) {
    return WristlaneDaemon::sharedDaemon()->clientForCommunicationID(communicationID);
}

}  // namespace

bool JVDWriteProtectedFile(const KQData& data, const std::string& path, KQErrorRef* error) {
    return files()->writeData(data, path,
                              KQDataWritingAtomic | KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication, error);
}

struct JVDContentStore::ResultKind {
    std::optional<std::string> (*outgoing)(const std::string&, const std::string&);
    const char* indexType;
    const char* resultFile;
    const char* errorKey;
    const char* transferFile;
    const char* creation;
    const char* archiving;
    const char* writing;
};

static const JVDContentStore::ResultKind* fileResults();
static const JVDContentStore::ResultKind* userInfoResults();

std::shared_ptr<JVDContentStore> JVDContentStore::init() {
    return std::shared_ptr<JVDContentStore>(new JVDContentStore());
}

std::optional<std::string> JVDContentStore::container(const std::string& bundleID) const {
    auto url = monitor()->dataContainerURLForBundleID(bundleID);
    if (!url) return std::nullopt;
    std::string path = url->path();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// ---- application context

void JVDContentStore::persistAppContextBundleIDPairingID(const KQData& context, const std::string& bundleID,
                                                         const std::optional<std::string>& pairingID) {
    KQLogDefault(logger(), "appContextDataSize: %ld, bundleID: %{public}@, pairingID: %{public}@", long(context.size()),
                 bundleID, pairingID.value_or("(null)"));
    auto box = container(bundleID);
    auto folder = box && pairingID ? JVInboxAppContextFolderURLInContainer(*box, *pairingID) : std::nullopt;
    if (!folder) {
        missingInfo(box, pairingID);
        return;
    }
    if (!isDirectoryCreated(*folder, nullptr)) {
        KQLogFault(logger(), "error creating application context folder %{public}@", *folder);
        return;
    }
    const std::string file = *folder + "/" + JVApplicationContextFileName;
    if (!JVDWriteProtectedFile(context, file, nullptr))
        KQLogFault(logger(), "error writing application context data to file %{public}@", file);
}

// ---- received files

void JVDContentStore::handleIncomingFileURL(const std::string& path, const std::string& communicationID,
                                            const std::optional<std::string>& pairingID, const std::string& sendID,
                                            const KQDictionary& metadata) {
    KQLogDefault(logger(),
                 "fileURL: %{public}@, communicationID: %{public}@, pairingID: %{public}@, sendID: %{public}@, "
                 "hasMetadata: %s",
                 path, communicationID, pairingID.value_or("(null)"), sendID, KQString::yesNo(metadata.get("u").isData()));
    const std::string bundleID = WristlaneDaemon::bundleIDForCommunicationID(communicationID);
    if (!pairingID || communicationID.empty() || bundleID.empty()) {
        KQLogError(logger(), "missing required values. communicationID: %{public}@, bundleID: %{public}@, pairingID: %{public}@",
                   communicationID, bundleID, pairingID.value_or("(null)"));
        return;
    }
    if (!JVDIsCanonicalUUIDString(sendID)) {
        KQLogError(logger(), "dropping file with identifier %{public}@: not a UUID", sendID);
        return;
    }
    KQValue info = metadata.get("u");
    KQErrorRef error;
    auto stored = moveFileToClientInbox(path, bundleID, pairingID, sendID,
                                        info.isData() ? std::optional<KQData>(info.dataValue()) : std::nullopt, &error);
    if (!stored) {
        KQLogError(logger(), "failed to move file to client %{public}@ inbox. error: %{public}@", bundleID, error);
        return;
    }
    // A client without a connection collects it when its app next binds.
    if (auto client = clientFor(communicationID)) client->handleIncomingFileWithPairingID(*pairingID);
}

std::shared_ptr<JVSessionFile> JVDContentStore::moveFileToClientInbox(const std::string& path, const std::string& bundleID,
                                                                      const std::optional<std::string>& pairingID,
                                                                      const std::string& fileIdentifier,
                                                                      const std::optional<KQData>& userInfoData,
                                                                      KQErrorRef* error) {
    KQLogDefault(logger(), "incomingFileURL: %{public}@, bundleID: %{public}@, fileIdentifier: %{public}@, hasUserInfoData: %s",
                 path, bundleID, fileIdentifier, KQString::yesNo(userInfoData.has_value()));
    auto box = container(bundleID);
    auto filesFolder = box && pairingID ? JVTransferredFilesURLInContainer(*box, *pairingID) : std::nullopt;
    auto recordsFolder = box && pairingID ? JVSessionFilesURLInContainer(*box, *pairingID) : std::nullopt;
    if (!filesFolder || !recordsFolder) {
        missingInfo(box, pairingID);
        return nullptr;
    }
    const std::string fileFolder = *filesFolder + "/" + fileIdentifier;
    const std::string destination = fileFolder + "/" + storedName(path);
    const std::string recordFolder = *recordsFolder + "/" + fileIdentifier;
    // The identifier's folder, not only the name: undoing a second delivery must never remove the first.
    if (files()->fileExistsAtPath(destination) || files()->fileExistsAtPath(fileFolder)) {
        KQLogDefault(logger(), "file already exists, duplicate delivery? %{public}@", fileIdentifier);
        return nullptr;
    }
    if (!isDirectoryCreated(fileFolder, error)) {
        KQLogFault(logger(), "error creating file folder %{public}@", fileFolder);
        return nullptr;
    }
    if (!isDirectoryCreated(recordFolder, error)) {
        KQLogFault(logger(), "error creating metadata folder %{public}@", recordFolder);
        files()->removeItemAtPath(fileFolder);
        return nullptr;
    }
    if (!files()->moveItemAtPath(path, destination, error)) {
        KQLogFault(logger(), "error moving file into Inbox %{public}@", destination);
        files()->removeItemAtPath(fileFolder);
        return nullptr;
    }
    auto sessionFile = JVSessionFile::initWithIdentifierRelativePath(fileIdentifier, destination);
    if (userInfoData && !sessionFile->updateUserInfoDataError(*userInfoData, error)) {
        KQLogFault(logger(), "error deserializing user info data %{public}@", fileIdentifier);
        files()->removeItemAtPath(fileFolder);
        return nullptr;
    }
    auto index = JVDIndexManager::sharedManager()->fileIndexForBundleIDPairingID(bundleID, *pairingID);
    if (index) index->addContentIdentifier(fileIdentifier);
    const std::string record = recordFolder + "/" + JVSessionFilePersistentFileName;
    auto archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(sessionFile), true, error);
    if (!archive || !JVDWriteProtectedFile(*archive, record, error)) {
        KQLogFault(logger(), "error archiving session file to path %{public}@ %{public}@ due to %{public}@",
                   sessionFile->description(), record, error ? *error : KQErrorRef());
        files()->removeItemAtPath(fileFolder);
        files()->removeItemAtPath(record);
        if (index) index->removeContentIdentifier(fileIdentifier);
        return nullptr;
    }
    return sessionFile;
}

// ---- received user info

void JVDContentStore::handleIncomingUserInfoURL(const std::string& path, const std::string& communicationID,
                                                const std::optional<std::string>& pairingID, const std::string& sendID) {
    KQLogDefault(logger(), "userInfoURL: %{public}@, communicationID: %{public}@, pairingID: %{public}@, sendID: %{public}@",
                 path, communicationID, pairingID.value_or("(null)"), sendID);
    const std::string bundleID = WristlaneDaemon::bundleIDForCommunicationID(communicationID);
    if (communicationID.empty() || bundleID.empty()) {
        KQLogError(logger(), "missing required values. communicationID: %{public}@, bundleID: %{public}@, pairingID: %{public}@",
                   communicationID, bundleID, pairingID.value_or("(null)"));
        return;
    }
    if (!JVDIsCanonicalUUIDString(sendID)) {
        KQLogError(logger(), "dropping user info with identifier %{public}@: not a UUID", sendID);
        return;
    }
    if (!moveUserInfoToClientInbox(path, bundleID, pairingID, sendID)) return;
    if (auto client = clientFor(communicationID)) client->handleIncomingUserInfoWithPairingID(*pairingID);
}

std::optional<std::string> JVDContentStore::moveUserInfoToClientInbox(const std::string& path, const std::string& bundleID,
                                                                      const std::optional<std::string>& pairingID,
                                                                      const std::string& userInfoIdentifier) {
    KQLogDefault(logger(), "incomingUserInfoURL: %{public}@, bundleID: %{public}@, pairingID: %{public}@, userInfoIdentifier: %{public}@",
                 path, bundleID, pairingID.value_or("(null)"), userInfoIdentifier);
    auto box = container(bundleID);
    auto inbox = box && pairingID ? JVTransferredUserInfoInboxURLInContainer(*box, *pairingID) : std::nullopt;
    if (!inbox) {
        missingInfo(box, pairingID);
        return std::nullopt;
    }
    const std::string folder = *inbox + "/" + userInfoIdentifier;
    const std::string object = folder + "/" + JVUserInfoTransferObjectFileName;
    if (complicationUserInfoPathInDataContainer(*box, *pairingID) == object) {
        KQLogDefault(logger(), "user info is duplicate of complication user info");
        return std::nullopt;
    }
    if (files()->fileExistsAtPath(object)) {
        KQLogDefault(logger(), "file already exists, duplicate delivery? %{public}@", userInfoIdentifier);
        return object;
    }
    if (!isDirectoryCreated(folder, nullptr)) {
        KQLogError(logger(), "error creating user info folder in the inbox %{public}@", folder);
        return std::nullopt;
    }
    auto transfer = JVSessionUserInfoTransfer::initWithProtoBufFileURL(path);
    if (!transfer) {
        KQLogError(logger(), "error creating user info transfer from file");
        return std::nullopt;
    }
    auto index = JVDIndexManager::sharedManager()->userInfoIndexForBundleIDPairingID(bundleID, *pairingID);
    if (index) index->addContentIdentifier(userInfoIdentifier);
    KQErrorRef error;
    auto archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(transfer), true, &error);
    if (!archive || !JVDWriteProtectedFile(*archive, object, &error)) {
        KQLogError(logger(), "error archiving user info file to inbox: %{public}@", error);
        if (index) index->removeContentIdentifier(userInfoIdentifier);
        return std::nullopt;
    }
    return object;
}

std::optional<std::string> JVDContentStore::complicationUserInfoPathInDataContainer(const std::string& box,
                                                                                    const std::string& pairingID) const {
    auto inbox = JVTransferredUserInfoInboxURLInContainer(box, pairingID);
    if (!inbox) return std::nullopt;
    auto bytes = files()->contentsAtPath(*inbox + "/" + JVComplicationUserInfoIDFileName);
    if (!bytes) return std::nullopt;
    const std::string identifier(bytes->begin(), bytes->end());
    // Only an identifier the daemon wrote names a folder.
    if (!JVDIsCanonicalUUIDString(identifier)) return std::nullopt;
    std::string path = *inbox + "/" + identifier + "/" + JVUserInfoTransferObjectFileName;
    KQLogDefault(logger(), "loaded complication user info path %{public}@", path);
    return path;
}

void JVDContentStore::handleIncomingUserInfoTransferProto(const std::shared_ptr<JVDProtoUserInfoTransfer>& message,
                                                          const std::string& communicationID,
                                                          const std::optional<std::string>& pairingID,
                                                          const std::string& sendID) {
    const std::string transferID = message ? message->transferIdentifier().value_or("") : std::string();
    KQLogDefault(logger(), "communicationID: %{public}@, pairingID: %{public}@, sendID: %{public}@, userInfoID: %{public}@",
                 communicationID, pairingID.value_or("(null)"), sendID, transferID);
    auto transfer = JVSessionUserInfoTransfer::initWithTranferIdentifierComplicationTransferIdentifierCurrentComplication(
        transferID, sendID, true);
    KQErrorRef error;
    if (!transfer->updateUserInfoDataError(message ? message->clientData().value_or(KQData{}) : KQData{}, &error))
        KQLogError(logger(), "error setting user info data. error: %{public}@", error);
    if (JVDIsCanonicalUUIDString(transferID)) {
        storeComplicationUserInfoTransfer(transfer, WristlaneDaemon::bundleIDForCommunicationID(communicationID),
                                          pairingID);
    } else {
        KQLogFault(logger(), "complication user info without a transfer identifier; please capture diagnostics on "
                             "both phone and watch and file a bug report");
        if (KQDeviceAnswers::isInternalInstall()) {
            JVDashboardLogJSON(KQDictionary{{"_cat", "JV"}, {"_op", "complicationUserInfoWithoutTransferIdentifier"}});
            WristlaneDaemon::sharedDaemon()->neighbours().alerts->showInternalBugReportAlert(
                "complicationUserInfoWithoutTransferIdentifier");
        }
    }
    auto client = clientFor(communicationID);
    if (client && pairingID) client->handleIncomingUserInfoWithPairingID(*pairingID);
}

void JVDContentStore::storeComplicationUserInfoTransfer(const std::shared_ptr<JVSessionUserInfoTransfer>& transfer,
                                                        const std::string& bundleID,
                                                        const std::optional<std::string>& pairingID) {
    KQLogDefault(logger(), "userInfoTransfer: %{public}@, bundleID: %{public}@, pairingID: %{public}@",
                 transfer->description(), bundleID, pairingID.value_or("(null)"));
    auto box = container(bundleID);
    auto inbox = box && pairingID ? JVTransferredUserInfoInboxURLInContainer(*box, *pairingID) : std::nullopt;
    if (!inbox) {
        missingInfo(box, pairingID);
        return;
    }
    const std::string idFile = *inbox + "/" + JVComplicationUserInfoIDFileName;
    const std::string folder = *inbox + "/" + transfer->transferIdentifier;
    const std::string object = folder + "/" + JVUserInfoTransferObjectFileName;
    KQErrorRef error;
    if (!isDirectoryCreated(folder, &error)) {
        KQLogError(logger(), "error creating user info folder in the inbox %{public}@ due to %{public}@", folder, error);
        return;
    }
    auto index = JVDIndexManager::sharedManager()->userInfoIndexForBundleIDPairingID(bundleID, *pairingID);
    if (index) index->addContentIdentifier(transfer->transferIdentifier);
    auto archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(transfer), true, &error);
    if (!archive || !JVDWriteProtectedFile(*archive, object, &error)) {
        if (index) index->removeContentIdentifier(transfer->transferIdentifier);
        KQLogError(logger(), "error moving user info file to inbox %{public}@ due to %{public}@", object, error);
        return;
    }
    files()->removeItemAtPath(idFile);
    const std::string& id = transfer->transferIdentifier;
    if (JVDWriteProtectedFile(KQData(id.begin(), id.end()), idFile, &error))
        KQLogDefault(logger(), "persisted complication user info transfer id %{public}@ with complication/send ID %{public}@",
                     id, transfer->complicationTransferIdentifier);
    else
        KQLogError(logger(), "error writing current complication identifier at %{public}@ due to %{public}@", idFile,
                   error);
}

// ---- the complication copy

bool JVDContentStore::cellUsageAllowedForBundleID(const std::string& bundleID) const {
    auto telephony = KQTelephonyClient::initWithQueueClientName(KQQueue::main(), "com.orvane.jvd");
    if (!telephony) return false;
    auto policy = telephony->cellularDataPolicyForBundleID(bundleID);
    return policy && policy->get(KQTelephonyDataUsageKey).stringValue() == KQTelephonyDataUsageAlwaysAllow;
}

bool JVDContentStore::sendComplicationUserInfo(const KQData& userInfoData, const std::string& transferIdentifier,
                                               const std::string& clientID, const std::optional<std::string>& pairingID,
                                               const std::string& complicationIdentifier,
                                               std::function<void(KQErrorRef)> completion) {
    auto daemon = WristlaneDaemon::sharedDaemon();
    daemon->neighbours().pushes->releaseAssertionForBundleID(clientID);
    if (auto error = daemon->errorIfPreconditionsNotSatisfiedWithClientPairingID(pairingID)) {
        completion(error);
        return false;
    }
    KQLogDefault(logger(), "clientID: %{public}@, identifier: %{public}@, clientPairingID: %{public}@", clientID,
                 complicationIdentifier, pairingID.value_or("(null)"));
    auto budget = monitor()->coupraComplications();
    KQErrorRef admissionError;
    if (!budget || !budget->admissionCheckOnComplicationForRemoteError(clientID, true, &admissionError)) {
        if (admissionError)
            KQLogError(logger(), "admissionCheckOnComplication failed with error. error: %{public}@", admissionError);
        else
            KQLogError(logger(), "clientID: %{public}@, identifier: %{public}@, rejected by admissions check", clientID,
                       complicationIdentifier);
        return false;  // the answer says it; the ordinary user-info copy still goes
    }
    auto uuid = dataFromUUIDString(complicationIdentifier);
    if (!uuid) {
        KQLogError(logger(), "error: complication identifier %{public}@ is not a UUID", complicationIdentifier);
        completion(jvErrorWithCode(JVErrorCodeGenericError));
        return false;
    }
    const bool cell = cellUsageAllowedForBundleID(clientID);
    KQLogDefault(logger(), "Cell %@allowed for complication push for %@", std::string(cell ? "" : "not "), clientID);
    KQDictionary options{{QLXSendMessageOptionQueueOneIdentifierKey, clientID + "-current-complication"},
                         {QLXSendMessageOptionSubServiceKey, clientID},
                         {QLXSendMessageOptionTimeoutKey, QLXMaxMessageTimeout},
                         {QLXSendMessageOptionBypassCoupraKey, true},
                         {QLXSendMessageOptionUUIDKey, *uuid}};
    if (cell) {
        options.set(KQValue(QLXSendMessageOptionAllowCloudDeliveryKey), KQValue(true));
        options.set(KQValue(QLXSendMessageOptionNonCloudWakingKey), KQValue(true));
    }
    auto protobuf = QLXProtobuf::initWithProtobufData(JVUserInfoTransferProtobufData(userInfoData, transferIdentifier),
                                                      uint16_t(JVDPayloadSendType::UserInfoComplication), false);
    std::string sent;
    KQErrorRef error;
    if (daemon->qlxService()->sendProtobufToDestinationsPriorityOptionsIdentifierError(
            protobuf, KQSet{KQValue(QLXDefaultPairedDevice)}, QLXPriorityDefault, options, &sent, &error)) {
        KQLogDefault(logger(), "sent identifier: %{public}@", sent);
    } else {
        KQLogError(logger(), "error: %{public}@", error);
        completion(JVErrorForQLXError(error));
    }
    return true;
}

// ---- outcomes of the app's transfers

static const JVDContentStore::ResultKind* fileResults() {
    static const JVDContentStore::ResultKind kind{
        JVFileTransfersURLInContainer, "file_results", JVFileTransferResultsFileName, JVFileTransferResultErrorKey,
        JVFileTransferDataFileName,
        "error creating outgoing file transfer path %{public}@ due to %{public}@",
        "error serializing file transfer result %{public}@ due to %{public}@",
        "error writing file transfer result to disk %{public}@ due to %{public}@"};
    return &kind;
}

static const JVDContentStore::ResultKind* userInfoResults() {
    static const JVDContentStore::ResultKind kind{
        JVUserInfoTransfersInContainer, "user_info_results", JVUserInfoTransferResultsFileName,
        JVUserInfoTransferResultErrorKey, JVUserInfoTransferObjectFileName,
        "error creating outgoing user info transfer path %{public}@ due to %{public}@",
        "error serializing user info transfer result %{public}@ due to %{public}@",
        "error writing user info transfer result to disk %{public}@ due to %{public}@"};
    return &kind;
}

bool JVDContentStore::transferExists(const ResultKind& kind, const std::string& pairingID, const std::string& identifier,
                                     const std::string& bundleID) const {
    auto box = container(bundleID);
    auto outgoing = box ? kind.outgoing(*box, pairingID) : std::nullopt;
    if (!outgoing) {
        missingInfo(box, pairingID);
        return false;
    }
    if (!JVDIsCanonicalUUIDString(identifier)) return false;
    return files()->fileExistsAtPath(*outgoing + "/" + identifier + "/" + kind.transferFile);
}

bool JVDContentStore::fileTransferExistsForPairingIDIdentifierBundleID(const std::string& pairingID,
                                                                       const std::string& identifier,
                                                                       const std::string& bundleID) const {
    return transferExists(*fileResults(), pairingID, identifier, bundleID);
}

bool JVDContentStore::userInfoExistsForPairingIDIdentifierBundleID(const std::string& pairingID,
                                                                   const std::string& identifier,
                                                                   const std::string& bundleID) const {
    return transferExists(*userInfoResults(), pairingID, identifier, bundleID);
}

void JVDContentStore::persistResult(const ResultKind& kind, const KQErrorRef& error, const std::string& pairingID,
                                    const std::string& bundleID, const std::string& identifier) {
    auto box = container(bundleID);
    auto outgoing = box ? kind.outgoing(*box, pairingID) : std::nullopt;
    if (!outgoing || !JVDIsCanonicalUUIDString(identifier)) {
        missingInfo(box, pairingID);
        return;
    }
    const std::string folder = *outgoing + "/" + identifier;
    KQErrorRef failure;
    if (!isDirectoryCreated(folder, &failure)) {
        KQLogError(logger(), kind.creation, folder, failure);
        return;
    }
    auto index = JVDIndexManager::sharedManager()->contentIndexWithBundleIDTypePairingID(bundleID, kind.indexType, pairingID);
    if (index) index->addContentIdentifier(identifier);
    KQDictionary record;
    if (error) record.set(KQValue(kind.errorKey), KQValue(std::const_pointer_cast<KQError>(error)));
    auto archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(record), true, &failure);
    const std::string file = folder + "/" + kind.resultFile;
    if (!archive) {
        KQLogError(logger(), kind.archiving, identifier, failure);
        // A result that never reaches the disk is not listed.
        if (index) index->removeContentIdentifier(identifier);
        return;
    }
    if (!JVDWriteProtectedFile(*archive, file, &failure)) {
        if (index) index->removeContentIdentifier(identifier);
        KQLogError(logger(), kind.writing, file, failure);
        return;
    }
    KQLogDefault(logger(), "id %{public}@: bundle id: %{public}@ result: %{public}@", identifier, bundleID,
                 error ? error->description() : std::string("SUCCESS"));
}

void JVDContentStore::persistFileTransferResult(const KQErrorRef& error, const std::string& pairingID,
                                                const std::string& bundleID, const std::string& identifier) {
    persistResult(*fileResults(), error, pairingID, bundleID, identifier);
}

void JVDContentStore::persistUserInfoTransferResult(const KQErrorRef& error, const std::string& pairingID,
                                                    const std::string& bundleID, const std::string& identifier) {
    persistResult(*userInfoResults(), error, pairingID, bundleID, identifier);
}

bool JVDContentStore::notifyIfFileTransfer(const std::string& communicationID,
                                           const std::optional<std::string>& pairingID, const std::string& sendID,
                                           bool success, const KQErrorRef& error) {
    const std::string bundleID = WristlaneDaemon::bundleIDForCommunicationID(communicationID);
    if (!pairingID) {
        missingInfo(container(bundleID), pairingID);
        return false;
    }
    if (!fileTransferExistsForPairingIDIdentifierBundleID(*pairingID, sendID, bundleID)) return false;
    KQLogDefault(logger(), "sendID: %{public}@, communicationID: %{public}@ found valid file transfer", sendID, communicationID);
    persistFileTransferResult(success ? nullptr : JVErrorForQLXError(error), *pairingID, bundleID, sendID);
    if (auto client = clientFor(communicationID)) client->handleFileResultWithPairingID(*pairingID);
    return true;
}

bool JVDContentStore::notifyIfUserInfoTransfer(const std::string& communicationID,
                                               const std::optional<std::string>& pairingID, const std::string& sendID,
                                               bool success, const KQErrorRef& error) {
    const std::string bundleID = WristlaneDaemon::bundleIDForCommunicationID(communicationID);
    if (!pairingID) {
        missingInfo(container(bundleID), pairingID);
        return false;
    }
    std::optional<std::string> identifier;
    if (success) {
        auto transferID = JVTransferIdentifierFromComplicationIdentifier(sendID);
        if (transferID && userInfoExistsForPairingIDIdentifierBundleID(*pairingID, *transferID, bundleID)) {
            KQLogDefault(logger(), "sendID: %{public}@, communicationID: %{public}@ found valid complication user info",
                         sendID, communicationID);
            WristlaneDaemon::sharedDaemon()->cancelSendWithIdentifier(*transferID);
            identifier = transferID;
        }
    }
    if (!identifier && userInfoExistsForPairingIDIdentifierBundleID(*pairingID, sendID, bundleID)) identifier = sendID;
    if (!identifier) return false;
    // The complication copy may have delivered it already: the ordinary copy's
    // cancellation must not turn that success into a failure.
    if (!success) {
        auto box = container(bundleID);
        auto outgoing = box ? JVUserInfoTransfersInContainer(*box, *pairingID) : std::nullopt;
        if (outgoing && files()->fileExistsAtPath(*outgoing + "/" + *identifier + "/" + JVUserInfoTransferResultsFileName)) {
            KQLogDefault(logger(), "sendID: %{public}@, communicationID: %{public}@ already has a result", sendID,
                         communicationID);
            return true;
        }
    }
    KQLogDefault(logger(), "sendID: %{public}@, communicationID: %{public}@ found valid user info", sendID, communicationID);
    persistUserInfoTransferResult(success ? nullptr : JVErrorForQLXError(error), *pairingID, bundleID, *identifier);
    if (auto client = clientFor(communicationID)) client->handleUserInfoResultWithPairingID(*pairingID);
    return true;
}
