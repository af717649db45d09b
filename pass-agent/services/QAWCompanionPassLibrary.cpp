/*
 * Serves a client process, over an IPC connection, the payment passes kept in a companion
 * database, and tells that client when they change. A whitelist built from the connection's peer
 * identity decides what the client sees. A read by unique ID takes the pass from the database,
 * completes it with device and settings data, and filters it last, so a refused pass looks like a
 * missing one. Additions and removals are handed to a delegate. Database notifications run a copy
 * of the pass through the same preparation, then go by the library's serial queue and the main
 * queue to the client. The connection setup must come first, since it creates the filter and the
 * queue that the rest relies on.
 */
#include "pass-agent/services/QAWCompanionPassLibrary.h"

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFProtoSend.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/passes/QKPaymentWebService.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/prefs/QEJDomainAccessor.h"

KQ_REGISTER_CLASS(QAWPassLibrary)
KQ_REGISTER_CLASS(QAWCompanionPassLibrary)

namespace {

// Lets log lines take a null pass without a check at each call.
std::string idOf(const std::shared_ptr<QKPass>& pass) { return pass ? pass->uniqueID : std::string("(null)"); }

// A bundle resource is one plain file name of the pass's own bundle: nothing
// that could name a path.
bool isPlainResourceName(const std::string& name, const std::string& extension) {
    // Only the name must be non-empty. An empty extension is fine, because the lookup then uses
    // the name alone.
    if (name.empty()) return false;
    for (const std::string* part : {&name, &extension})
        if (part->find('/') != std::string::npos || part->find('\0') != std::string::npos ||
            part->find("..") != std::string::npos)
            return false;
    // A single dot has no slash and no double dot, so the loop lets it through, yet without an
    // extension it would name the directory itself.
    return name != ".";
}

}  // namespace

// ---- filter

std::shared_ptr<QAFPassLibraryFilter> QAFPassLibraryFilter::initWithConnection(
    const std::shared_ptr<KQQIPCConnection>& connection) {
    // The identity comes from the connection's peer, not from anything the client sends in a call.
    // With no connection the filter holds a default-constructed whitelist.
    return std::make_shared<QAFPassLibraryFilter>(
        connection ? QKEntitlementWhitelist::initWithPeerIdentity(connection->peerIdentity()) : QKEntitlementWhitelist{});
}

// One match is enough: the pass type, the team, or one associated type. Associated identifiers are
// compared with the whitelisted pass types only. With "pass.a" whitelisted, a pass of type
// "pass.b" that lists "pass.a" as associated is allowed.
bool QAFPassLibraryFilter::_entitledForPassTypeIDTeamIDAssociatedPassTypeIdentifiers(
    const std::string& passTypeIdentifier, const std::string& teamID, const std::set<std::string>& associated) const {
    if (whitelist_.passesAllAccess) return true;
    if (whitelist_.passTypeIDs.count(passTypeIdentifier)) return true;
    if (whitelist_.teamIDs.count(teamID)) return true;
    for (const auto& id : associated)
        if (whitelist_.passTypeIDs.count(id)) return true;
    return false;
}

bool QAFPassLibraryFilter::_entitledForObject(const std::shared_ptr<KQObject>& object) const {
    // Full access is decided before the object is looked at, so the type test below matters only
    // for clients without it.
    if (whitelist_.passesAllAccess) return true;
    auto pass = kq::as<QKPass>(object);
    if (!pass) return false;
    if (_entitledForPassTypeIDTeamIDAssociatedPassTypeIdentifiers(pass->passTypeIdentifier, pass->teamID,
                                                                  pass->associatedPassTypeIdentifiers))
        return true;
    // Passes of type 1 have a second way in: the pass itself lists the client's application. A
    // client without an application ID can't use it, and the optional must be tested before it is
    // dereferenced.
    if (pass->passType == 1)
        return whitelist_.applicationID && pass->associatedApplicationIdentifiers.count(*whitelist_.applicationID) > 0;
    return false;
}

// Hands back the same pointer, not a copy, or null when access is refused, so callers can return
// the result directly.
std::shared_ptr<QKPass> QAFPassLibraryFilter::filterPassIfNeeded(const std::shared_ptr<QKPass>& pass) const {
    return allowAccessToPass(pass) ? pass : nullptr;
}

std::vector<std::shared_ptr<QKPass>> QAFPassLibraryFilter::entitlementFilteredPasses(
    const std::vector<std::shared_ptr<QKPass>>& passes) const {
    // For lists, paymentAllAccess opens everything just as passesAllAccess does, while
    // _entitledForObject doesn't consult it. Otherwise the kept passes stay in their input order.
    if (whitelist_.passesAllAccess || whitelist_.paymentAllAccess) return passes;
    std::vector<std::shared_ptr<QKPass>> out;
    for (const auto& pass : passes)
        if (_entitledForObject(pass)) out.push_back(pass);
    return out;
}

// ---- general library

void QAWPassLibrary::initWithConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    connection_ = connection;
    // The whitelist is built once here and serves for the life of the library, so a right the
    // client gains later isn't seen until a new connection is set up.
    filter_ = QAFPassLibraryFilter::initWithConnection(connection);
    applicationIdentifier_ = filter_->whitelist().applicationID;
    remoteProcessIdentifier_ = connection ? connection->processIdentifier() : 0;
    if (connection) {
        connection->setRemoteObjectInterface(QKPassLibraryInterface());
        connection->setExportedInterface(QKPassLibraryServiceInterface());
    }
    // The service starts out active, so broadcasts go out without a first serviceResumed.
    serviceActive_ = true;
    // The resume, suspend and broadcast methods use this queue without a null check, so none of
    // them may run before this method has finished.
    queue_ = KQQueue::serial(QAWPassLibraryQueueLabel);
}

void QAWPassLibrary::serviceResumed() {
    auto self = std::static_pointer_cast<QAWPassLibrary>(shared_from_this());
    // After setup the flag is written on the serial queue, where broadcast also reads it, so it
    // needs no lock and changes take effect in the order they were queued. The captured pointer
    // keeps the library alive until the step has run; getting it requires that a shared_ptr
    // already owns the library.
    queue_->async([self] { self->serviceActive_ = true; });
}

void QAWPassLibrary::serviceSuspended() {
    auto self = std::static_pointer_cast<QAWPassLibrary>(shared_from_this());
    queue_->async([self] { self->serviceActive_ = false; });
}

void QAWPassLibrary::broadcastPassAdded(const std::shared_ptr<QKPass>& pass) { broadcast(Change::Added, pass); }
void QAWPassLibrary::broadcastPassUpdated(const std::shared_ptr<QKPass>& pass) { broadcast(Change::Updated, pass); }
void QAWPassLibrary::broadcastPassRemoved(const std::shared_ptr<QKPass>& pass) { broadcast(Change::Removed, pass); }

void QAWPassLibrary::broadcast(Change change, const std::shared_ptr<QKPass>& pass) {
    // The word points to a string literal, so the queued steps and the error handler can hold the
    // bare pointer after this method has returned.
    const char* word = change == Change::Added ? "added" : change == Change::Updated ? "updated" : "removed";
    QAFNotice(QAFLogGeneral(), std::string("Pass ") + word + ": %@", idOf(pass));
    // Tested on the caller's thread before anything is queued. The notice above is written even
    // for passes this client won't hear about.
    if (!filter_->allowAccessToPass(pass)) return;
    auto self = std::static_pointer_cast<QAWPassLibrary>(shared_from_this());
    // The queued steps keep the library alive, never its connection.
    queue_->async([self, change, pass, word] {
        // The flag is read when the step runs, not when it was queued. A broadcast queued after a
        // suspension is dropped, while one queued before it still goes on to the main queue.
        if (!self->serviceActive_) return;
        // The flag isn't read again after this hop, so a suspension that falls between the two
        // queues doesn't hold the message back.
        KQQueue::main()->async([self, change, pass, word] {
            // The connection is held weakly and may have gone by now; the broadcast then ends
            // quietly.
            auto connection = self->connection_.lock();
            if (!connection) return;
            auto proxy = connection->remoteObjectProxyWithErrorHandler<QKPassLibraryClientProtocol>([word](KQErrorRef error) {
                QAFError(QAFLogGeneral(), std::string("Unable to broadcast pass ") + word + ": %@",
                         error ? error->description() : std::string("(null)"));
            });
            if (!proxy) return;
            if (change == Change::Added) proxy->passAdded(pass);
            else if (change == Change::Updated) proxy->passUpdated(pass);
            else proxy->passRemoved(pass);
        });
    });
}

// ---- companion library

std::shared_ptr<QAWCompanionPassLibrary> QAWCompanionPassLibrary::initWithConnectionCompanionPaymentPassDatabaseDataSource(
    const std::shared_ptr<KQQIPCConnection>& connection, std::shared_ptr<QAWCompanionPaymentPassDatabase> database,
    std::weak_ptr<QAWCompanionPassLibraryDataSource> dataSource) {
    auto library = std::shared_ptr<QAWCompanionPassLibrary>(new QAWCompanionPassLibrary());
    // Must precede the observer registration below: a notification may arrive as soon as an
    // observer exists, and its handling needs the filter and the queue made here.
    library->initWithConnection(connection);
    library->database_ = std::move(database);
    library->dataSource_ = std::move(dataSource);
    // The observers get a weak pointer. A strong one would let the notification center keep the
    // library alive, and the destructor, which removes the observers, would not run.
    std::weak_ptr<QAWCompanionPassLibrary> weak = library;
    for (const char* name : {QAWCompanionPaymentPassDatabasePassAddedNotification,
                             QAWCompanionPaymentPassDatabasePassUpdatedNotification,
                             QAWCompanionPaymentPassDatabasePassRemovedNotification})
        library->observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            name, library->database_.get(), nullptr, [weak](const KQNotification& notification) {
                if (auto l = weak.lock()) l->_handleCompanionPassDatabaseNotification(notification);
            }));
    QAFNotice(QAFLogGeneral(), "QAWCompanionPassLibrary initialized: %@", library->description());
    return library;
}

QAWCompanionPassLibrary::~QAWCompanionPassLibrary() {
    // Each token from registration is given back here. A block that still runs during destruction
    // finds its weak pointer expired and does nothing.
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    QAFNotice(QAFLogGeneral(), "QAWCompanionPassLibrary deallocated: %@", description());
}

// Unlike the base versions, this and the suspend method below only log. They leave serviceActive_
// as initWithConnection set it, so a suspension doesn't stop this library's broadcasts.
void QAWCompanionPassLibrary::serviceResumed() { QAFNotice(QAFLogGeneral(), "Companion pass library service resumed"); }

void QAWCompanionPassLibrary::serviceSuspended() { QAFNotice(QAFLogGeneral(), "Companion pass library service suspended"); }

// Gives an empty string, not an error, when no paired device is active; passes then carry an empty
// device name.
std::string QAWCompanionPassLibrary::_deviceName() {
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    return device ? device->valueForProperty(VXDevicePropertyName).stringValue() : std::string();
}

// The shared last stage for passes read by ID and for notifications. It changes the given pass in
// place, so a caller must not hand in an object that others are also using. Null in gives null
// out, which lets callers pass a failed lookup straight through.
std::shared_ptr<QKPass> QAWCompanionPassLibrary::_filteredAndConfiguredPassForPaymentPassDeviceName(
    const std::shared_ptr<QKPaymentPass>& pass, const std::string& deviceName) {
    if (!pass) return nullptr;
    // The data source is weak and its identifiers are optional. If either is missing, the step is
    // skipped and the pass keeps its payment applications as they came.
    if (auto source = dataSource())
        if (auto elements = source->secureElementIdentifiers()) QAFIdentifyDevicePaymentApplicationsForPass(*pass, *elements);
    auto watch = QAFTrovikDatabase::sharedDatabase();
    QAFUpdateTransitPassPropertiesForPass(*pass, watch->transitStateForPassWithUniqueID(pass->uniqueID));
    // Settings come from this second database, not from the incoming pass. A pass unknown there
    // gets 0, even if it arrived with another value.
    auto stored = watch->passForUniqueID(pass->uniqueID);
    pass->settings = stored ? stored->settings : 0;
    const auto& whitelist = filter()->whitelist();
    // Either of the two broad rights spares the payment applications from being sanitized. The
    // result depends on this client, which is another reason the pass object can't be shared
    // between libraries.
    if (!whitelist.passesAllAccess && !whitelist.paymentAllAccess) pass->sanitizePaymentApplications();
    pass->remotePass = true;
    pass->deviceName = deviceName;
    pass->passLibraryServiceName = QKCompanionWatchPassLibraryConnServiceName;
    return filter()->filterPassIfNeeded(pass);
}

QKPassLibraryServiceProtocol::Passes QAWCompanionPassLibrary::passes() {
    // Read once before the loop, so the registry is asked a single time and all passes of one
    // answer carry the same name.
    const std::string name = _deviceName();
    Passes out;
    // An ID whose pass can't be loaded or isn't visible to the client is left out, so the list can
    // be shorter than the database's: three IDs with one refused give two passes.
    for (const auto& uniqueID : database_->uniqueIDs())
        if (auto pass = _filteredAndConfiguredPassForPaymentPassDeviceName(database_->paymentPassWithUniqueID(uniqueID), name))
            out.push_back(pass);
    return out;
}

std::shared_ptr<QKPass> QAWCompanionPassLibrary::passWithUniqueID(const std::string& uniqueID) {
    return _filteredAndConfiguredPassForPaymentPassDeviceName(database_->paymentPassWithUniqueID(uniqueID), _deviceName());
}

std::shared_ptr<QKPass> QAWCompanionPassLibrary::visiblePassWithPassTypeIDSerialNumber(const std::string& passTypeIdentifier,
                                                                                       const std::string& serialNumber) {
    // Each call prepares the whole list before searching it, so the cost grows with the number of
    // passes. The first match in database order wins.
    for (const auto& pass : passes())
        if (pass->passTypeIdentifier == passTypeIdentifier && pass->serialNumber == serialNumber)
            return filter()->filterPassIfNeeded(pass);
    return nullptr;
}

void QAWCompanionPassLibrary::replacePassWithPassDataHandler(KQData data, std::function<void(bool)> handler) {
    QAFNotice(QAFLogGeneral(), "Replace pass");
    // Captures the handler by reference, so it may be used only before this method returns. The
    // delegate's completion may run later and therefore takes its own copy.
    auto answer = [&handler](bool ok) {
        if (handler) handler(ok);
    };
    auto pass = QKPass::passWithArchiveData(data);
    if (!pass) return answer(false);
    // The lookup filters the stored pass, while allowAccessToPass below tests the identifiers in
    // the new data, so both the old and the new version must be open to the client. New data with
    // a known type and serial number but a different unique ID is refused.
    auto existing = visiblePassWithPassTypeIDSerialNumber(pass->passTypeIdentifier, pass->serialNumber);
    // The replacement must be the same pass and one this client may see, or a
    // client could write any pass into the watch's payment database.
    if (!existing || existing->uniqueID != pass->uniqueID || !filter()->allowAccessToPass(pass)) return answer(false);
    auto delegate = this->delegate();
    if (!delegate) return answer(false);
    // The completion carries no result, so true means that the delegate has called back.
    delegate->passLibraryRequestsAdditionOfPassesCompletion(
        std::static_pointer_cast<QAWCompanionPassLibrary>(shared_from_this()), {pass}, [handler] {
            if (handler) handler(true);
        });
}

void QAWCompanionPassLibrary::addPassesWithDataHandler(KQArray data, std::function<void(uint64_t)> handler) {
    QAFNotice(QAFLogGeneral(), "Companion pass library: Add %d passes", int64_t(data.size()));
    auto delegate = this->delegate();
    // Adding takes full access; being allowed to see a pass isn't enough. The handler receives 0
    // both here and after the delegate's completion, so the number doesn't tell the two apart.
    if (!filter()->whitelist().passesAllAccess || !delegate) {
        if (handler) handler(0);
        return;
    }
    Passes passes;
    for (const KQValue& item : data.values()) {
        // An item that isn't data or can't be decoded is logged and skipped without stopping the
        // others: of three items with one bad, two reach the delegate. If none can be read, the
        // delegate is still called with an empty list.
        auto pass = item.isData() ? QKPass::passWithArchiveData(item.dataValue()) : nullptr;
        if (!pass) {
            QAFError(QAFLogGeneral(), "Cannot add pass: pass cannot be instantiated from data.");
            continue;
        }
        passes.push_back(pass);
    }
    delegate->passLibraryRequestsAdditionOfPassesCompletion(
        std::static_pointer_cast<QAWCompanionPassLibrary>(shared_from_this()), passes, [handler] {
            QAFNotice(QAFLogPayment(), "Added passes successfully.");
            if (handler) handler(0);
        });
}

void QAWCompanionPassLibrary::removePassWithUniqueIDDiagnosticReasonHandler(std::string uniqueID, std::string reason,
                                                                           std::function<void()> handler) {
    (void)reason;
    QAFNotice(QAFLogGeneral(), "Companion pass library: Remove pass with uniqueID %@", uniqueID);
    auto delegate = this->delegate();
    // Removal takes full access too. The handler has no argument and also runs on refusal, so its
    // call doesn't prove that the pass is gone.
    if (!filter()->whitelist().passesAllAccess || !delegate) {
        if (handler) handler();
        return;
    }
    delegate->passLibraryRequestsDeletionOfPassWithUniqueIDCompletion(
        std::static_pointer_cast<QAWCompanionPassLibrary>(shared_from_this()), uniqueID, [handler] {
            if (handler) handler();
        });
}

void QAWCompanionPassLibrary::removePassesWithUniqueIDsDiagnosticReasonHandler(KQArray, std::string,
                                                                              std::function<void()> handler) {
    if (handler) handler();
}

void QAWCompanionPassLibrary::getPassesWithHandler(std::function<void(Passes)> handler) {
    QAFNotice(QAFLogGeneral(), "Companion pass library: get passes");
    auto all = passes();
    if (handler) handler(all);
}

void QAWCompanionPassLibrary::getPassesOfTypeHandler(uint64_t type, std::function<void(std::optional<Passes>)> handler) {
    QAFNotice(QAFLogGeneral(), "Companion pass library: get passes of type %llu", type);
    // A type other than 1 is answered with no value, which differs from the empty list that type 1
    // gives when no pass is visible.
    std::optional<Passes> answer;
    if (type == 1) answer = passes();
    if (handler) handler(answer);
}

void QAWCompanionPassLibrary::getPassesAndCatalogOfPassTypesLimitResultsWithHandler(
    uint64_t mask, bool, std::function<void(Passes, std::shared_ptr<QKCatalog>)> handler) {
    Passes answer;
    // A mask of 0 means no restriction; otherwise the lowest bit must be set. A mask of 3 returns
    // the passes, since 3 & 1 is 1, while 2 gives an empty list. The catalog is null in both
    // cases.
    if (mask == 0 || (mask & 1)) answer = passes();
    if (handler) handler(answer, nullptr);
}

void QAWCompanionPassLibrary::peerPaymentPassUniqueIDWithHandler(std::function<void(std::optional<std::string>)> handler) {
    if (handler) handler(std::nullopt);
}

void QAWCompanionPassLibrary::canAddFelicaPassWithHandler(std::function<void(bool)> handler) {
    if (!handler) return;
    handler(VXDeviceSupportsCapability(QAFPairedOrPairingDevice(), QAWExpressFelicaTransitCapability));
}

void QAWCompanionPassLibrary::getManifestHashAndSettingsForPassTypeIDSerialNumberHandler(
    std::string passTypeIdentifier, std::string serialNumber, std::function<void(std::optional<KQData>, uint64_t)> handler) {
    QAFNotice(QAFLogGeneral(), "Companion pass library get manifest hash and settings: %@ %@", passTypeIdentifier,
              serialNumber);
    auto pass = visiblePassWithPassTypeIDSerialNumber(passTypeIdentifier, serialNumber);
    if (!handler) return;
    // A settings value of 0 can also belong to a real pass, so the absent hash is what tells the
    // caller that nothing was found.
    if (pass) handler(pass->manifestHash(), pass->settings);
    else handler(std::nullopt, 0);
}

void QAWCompanionPassLibrary::getPassWithPassTypeIDSerialNumberHandler(std::string passTypeIdentifier,
                                                                       std::string serialNumber,
                                                                       std::function<void(std::shared_ptr<QKPass>)> handler) {
    QAFNotice(QAFLogGeneral(), "Companion pass library get pass: %@ %@", passTypeIdentifier, serialNumber);
    auto pass = visiblePassWithPassTypeIDSerialNumber(passTypeIdentifier, serialNumber);
    if (handler) handler(pass);
}

void QAWCompanionPassLibrary::getPassWithUniqueIDHandler(std::string uniqueID,
                                                         std::function<void(std::shared_ptr<QKPass>)> handler) {
    QAFNotice(QAFLogGeneral(), "Companion pass library get pass with unique ID %@", uniqueID);
    auto pass = passWithUniqueID(uniqueID);
    if (handler) handler(pass);
}

void QAWCompanionPassLibrary::getContentForUniqueIDHandler(std::string uniqueID,
                                                           std::function<void(std::shared_ptr<QKContent>)> handler) {
    QAFNotice(QAFLogGeneral(), "Companion pass library get content for unique ID %@", uniqueID);
    auto pass = passWithUniqueID(uniqueID);
    if (handler) handler(pass ? pass->contentLoadedIfNeeded() : nullptr);
}

void QAWCompanionPassLibrary::getImageSetForUniqueIDOfTypeDisplayProfileHandler(
    std::string uniqueID, int64_t type, KQDictionary displayProfile, std::function<void(std::shared_ptr<QKImageSet>)> handler) {
    QAFNotice(QAFLogGeneral(), "Companion pass library get image set for unique ID %@ %llu %@", uniqueID, uint64_t(type),
              KQValue(displayProfile));
    // The display profile is only logged; the image set is chosen by type alone.
    auto pass = passWithUniqueID(uniqueID);
    if (handler) handler(pass ? pass->imageSetLoadedIfNeeded(type) : nullptr);
}

void QAWCompanionPassLibrary::getDataForBundleResourceNamedWithExtensionObjectUniqueIdentifierHandler(
    std::string name, std::string extension, std::string uniqueID, std::function<void(std::optional<KQData>)> handler) {
    if (!handler) return;
    QAFNotice(QAFLogGeneral(), "Companion pass library get getDataForBundleResourceNamed %@.%@ for unique ID %@", name,
              extension, uniqueID);
    // Tested before the pass is looked up, so a refused name never gets as far as a bundle.
    if (!isPlainResourceName(name, extension)) {
        QAFError(QAFLogGeneral(), "Refusing bundle resource that is not a plain file name for unique ID %@", uniqueID);
        return handler(std::nullopt);
    }
    // A missing or hidden pass leaves the accessor null and the answer empty. "logo" with "png"
    // asks for "logo.png"; with an empty extension it asks for "logo", with no trailing dot.
    auto pass = passWithUniqueID(uniqueID);
    auto accessor = pass ? pass->dataAccessor() : nullptr;
    // The accessor reads only the bundle's own plain files, never through a link.
    handler(accessor ? accessor->dataForFileNamed(extension.empty() ? name : name + "." + extension) : std::nullopt);
}

void QAWCompanionPassLibrary::isPaymentPassActivationAvailableWithHandler(std::function<void(bool)> handler) {
    QAFNotice(QAFLogGeneral(), "Is payment pass activation available? Always.");
    if (handler) handler(true);
}

void QAWCompanionPassLibrary::submitVerificationCodeVerificationDataForPassWithUniqueIDHandler(
    std::string code, KQData verificationData, std::string uniqueID, std::function<void(bool, KQErrorRef)> handler) {
    QAFNotice(QAFLogGeneral(), "Submitting verification code for pass with unique ID %@", uniqueID);
    auto answer = [&handler](bool ok, KQErrorRef error) {
        if (handler) handler(ok, std::move(error));
    };
    // Going through the filtered lookup means a client can submit a code only for a pass it may
    // see. The cast also turns away passes of another class.
    auto pass = std::dynamic_pointer_cast<QKPaymentPass>(passWithUniqueID(uniqueID));
    if (!pass) return answer(false, KQError::make(QAFErrorDomain, -1002));
    // From here on, -1003 stands for having nothing to submit through, whether no device is paired
    // or no web service is available. A pass that wasn't found got -1002 above.
    if (VXPairedDeviceRegistry::sharedInstance()->getAllDevices().empty())
        return answer(false, KQError::make(QAFErrorDomain, -1003));
    auto source = dataSource();
    auto service = source ? source->paymentWebService() : nullptr;
    if (!service) return answer(false, KQError::make(QAFErrorDomain, -1003));
    // The completion takes a copy of the handler, because the submission may end after this method
    // has returned. Only a result of 1 counts as success; the service's error is passed on in
    // either case.
    service->submitVerificationCodeVerificationDataForPassCompletion(code, verificationData, pass,
                                                                     [handler](int64_t result, KQErrorRef error) {
                                                                         if (handler) handler(result == 1, error);
                                                                     });
}

void QAWCompanionPassLibrary::hasPassesOfTypeHandler(uint64_t type, std::function<void(bool)> handler) {
    QAFNotice(QAFLogGeneral(), "%llu", type);
    // The type is tested first, so other types don't pay for building the list.
    const bool has = type == 1 && !passes().empty();
    if (handler) handler(has);
}

void QAWCompanionPassLibrary::canAddPassesOfTypeHandler(uint64_t type, std::function<void(bool)> handler) {
    QAFNotice(QAFLogGeneral(), "%llu", type);
    if (handler) handler(false);
}

void QAWCompanionPassLibrary::countPassesOfTypeHandler(uint64_t type, std::function<void(uint64_t)> handler) {
    QAFNotice(QAFLogGeneral(), "%llu", type);
    // Counts what this client may see, not what is stored: three stored passes with one refused
    // give 2.
    const uint64_t count = type == 1 ? passes().size() : 0;
    if (handler) handler(count);
}

// Reads the setting anew on each call, so a changed default is picked up at the next request. Null
// can mean that no default is set, that its pass is missing or hidden from this client, or that it
// isn't a payment pass.
std::shared_ptr<QKPaymentPass> QAWCompanionPassLibrary::paymentPassForSyncedDefault(const char* key) {
    auto uniqueID = QEJDomainAccessor::initWithDomainOrNoWatch(QAFDefaultsDomain)->stringForKey(key);
    if (!uniqueID) return nullptr;
    return std::dynamic_pointer_cast<QKPaymentPass>(passWithUniqueID(*uniqueID));
}

void QAWCompanionPassLibrary::defaultPaymentPassWithHandler(std::function<void(std::shared_ptr<QKPaymentPass>)> handler) {
    auto pass = paymentPassForSyncedDefault(QAFDefaultPaymentPassDefault);
    if (handler) handler(pass);
}

void QAWCompanionPassLibrary::expressFelicaTransitPassWithHandler(std::function<void(std::shared_ptr<QKPaymentPass>)> handler) {
    auto pass = paymentPassForSyncedDefault(QAFExpressFelicaTransitPaymentPassUniqueIDDefault);
    if (handler) handler(pass);
}

void QAWCompanionPassLibrary::passWithDPANIdentifierHandler(std::string identifier,
                                                            std::function<void(std::shared_ptr<QKPaymentPass>)> handler) {
    std::shared_ptr<QKPaymentPass> found;
    // Without full access the search doesn't run and the handler gets null, the same answer as for
    // an unknown identifier.
    if (filter()->whitelist().passesAllAccess) {
        for (const auto& description : QAFTrovikDatabase::sharedDatabase()->passDescriptions()) {
            bool match = false;
            for (const KQValue& application : description->devicePaymentApplications.values()) {
                // An application without a DPAN (or with a number there) matches no identifier, not even "".
                const KQValue dpan = application.dictionaryValue().get("dpanIdentifier");
                if (dpan.isString() && dpan.stringValue() == identifier) {
                    match = true;
                    break;
                }
            }
            if (match) {
                // The descriptions supply only the unique ID; the pass comes from the companion
                // database and may be null if it isn't there. It is handed out as that database
                // returns it, without the preparation that passWithUniqueID does. The search ends
                // at the first match either way.
                found = database_->paymentPassWithUniqueID(description->uniqueID);
                break;
            }
        }
    }
    if (handler) handler(found);
}

void QAWCompanionPassLibrary::passWithFPANIdentifierHandler(std::string identifier,
                                                            std::function<void(std::shared_ptr<QKPaymentPass>)> handler) {
    if (!handler) return;
    std::optional<std::string> uniqueID;
    // The block writes to a local by reference, and the result is read right after the call, so
    // the enumeration has to finish before it returns. It runs over passes the client may not see;
    // nothing but the unique ID is kept from it.
    QAFTrovikDatabase::sharedDatabase()->enumerateAllPassesWithBlockIncludeImageSets(
        [&](const std::shared_ptr<QKPass>& pass, bool* stop) {
            auto payment = std::dynamic_pointer_cast<QKPaymentPass>(pass);
            // A card without an FPAN keeps it empty: the empty identifier names no card.
            if (payment && !payment->primaryAccountIdentifier.empty() && payment->primaryAccountIdentifier == identifier) {
                uniqueID = pass->uniqueID;
                *stop = true;
            }
        },
        false);
    // The second lookup applies the client's filter and needs the pass in the companion database
    // as well. A match that fails either gives null.
    handler(uniqueID ? std::dynamic_pointer_cast<QKPaymentPass>(passWithUniqueID(*uniqueID)) : nullptr);
}

void QAWCompanionPassLibrary::migrateDataWithHandler(std::function<void(bool)> handler) {
    if (handler) handler(true);
}

void QAWCompanionPassLibrary::sortedTransitPassesForAppletDataFormatHandler(std::string, std::function<void(KQArray)> handler) {
    if (handler) handler(KQArray{});
}

void QAWCompanionPassLibrary::supportedTransitPartnersForDigitalIssuance(std::function<void(KQArray)> handler) {
    if (handler) handler(KQArray{});
}

void QAWCompanionPassLibrary::_handleCompanionPassDatabaseNotification(const KQNotification& notification) {
    // The observers were registered for this database only; the test keeps that rule inside the
    // handler too.
    if (notification.object != database_.get()) return;
    auto stored = notification.userInfo.get(QAWCompanionPaymentPassDatabasePassKey).objectAs<QKPass>();
    auto payment = std::dynamic_pointer_cast<QKPaymentPass>(stored);
    // Covers a notification without a pass as well as one whose pass isn't a payment pass.
    if (!payment) return;
    // Prepared on a copy: every library of every client sees the same posted pass.
    auto copy = std::static_pointer_cast<QKPaymentPass>(payment->copyPass());
    // Preparation includes the filter, so a change to a pass this client may not see ends at the
    // null test below.
    auto pass = _filteredAndConfiguredPassForPaymentPassDeviceName(copy, _deviceName());
    if (!pass) return;
    // Observers exist for three names only, so whatever is neither an addition nor an update is a
    // removal. A new observed name would need its own branch, or it would be announced as a
    // removal.
    if (notification.name == QAWCompanionPaymentPassDatabasePassAddedNotification) broadcastPassAdded(pass);
    else if (notification.name == QAWCompanionPaymentPassDatabasePassUpdatedNotification) broadcastPassUpdated(pass);
    else broadcastPassRemoved(pass);
}
