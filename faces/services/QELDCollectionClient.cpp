/*
 * Runs the traffic between one connected process and its face store on a serial queue.
 * Registration checks a store out from the coordinator; requests that come earlier wait in
 * actionsEnqueuedWhileWaitingForStore_ and run in arrival order once it is there. The store's
 * callbacks hop to the same queue before they send, so messages leave in the order the callbacks
 * came. That queue also guards collectionStore_, invalidated_, checkoutsPending_ and connection_,
 * so code that touches them after setup has to run on it. Invalidation gives the store back, at
 * once or as soon as a pending checkout has delivered it.
 */
#include "faces/services/QELDCollectionClient.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "faces/services/QELDFaceNames.h"
#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDStoreFiles.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "platform/core/KQException.h"
#include "platform/fs/KQReadableTree.h"
#include "platform/kits/faces/QELDefines.h"

namespace {

const char* const kRegisterTransaction = "com.orvane.qeld.collectionclient.register";
// The header spells this name out again for actionsEnqueuedWhileWaitingForStore_; change both
// together to keep held requests and outgoing sends under one name.
const char* const kBusyTransaction = "com.orvane.qeld.collectionclient.busy";

KQLogHandle logClient() { return QELLoggingObjectForDomain(8); }

std::string uuidText(const std::optional<KQUUID>& uuid) { return uuid ? uuid->UUIDString() : std::string("(null)"); }

std::string seqText(std::optional<uint64_t> seqId) { return seqId ? std::to_string(*seqId) : std::string("(null)"); }

KQArray uuidArray(const std::vector<KQUUID>& uuids) {
    KQArray array;
    for (const auto& uuid : uuids) array.add(uuid);
    return array;
}

std::string describe(const std::shared_ptr<KQObject>& object) {
    return object ? object->description() : std::string("(null)");
}

// Called by the process's reply and by the error handler: the store hears once.
std::function<void()> once(QELDAcknowledge acknowledge) {
    // The flag is shared because copying a std::function copies the lambda: the reply and the
    // error handler hold copies, and with a flag of its own each would acknowledge. The atomic
    // exchange lets one caller through even when both come at the same moment on different
    // threads.
    auto called = std::make_shared<std::atomic<bool>>(false);
    return [acknowledge = std::move(acknowledge), called] {
        if (!called->exchange(true) && acknowledge) acknowledge();
    };
}

}  // namespace

std::shared_ptr<QELDCollectionClient> QELDCollectionClient::initWithConnection(
    const std::shared_ptr<KQQIPCConnection>& connection) {
    // Built with new because the constructor is protected and std::make_shared cannot reach it.
    auto client = std::shared_ptr<QELDCollectionClient>(new QELDCollectionClient());
    client->queue_ = qeld::serialQueueForObject("com.orvane.qeld.collectionclient", client.get());
    client->connection_ = connection;
    // Read once here, so that peerMayReadDirectory can use it later off the queue without touching
    // connection_.
    client->peerUID_ = connection->effectiveUserIdentifier();
    connection->setRemoteObjectInterface(QELCollectionClientInterface());
    connection->setExportedInterface(QELCollectionServerInterface());
    connection->setExportedObject(client);
    // A weak pointer, so that the handler does not keep the client alive after _handleInvalidation
    // has cleared the exported object.
    std::weak_ptr<QELDCollectionClient> weak = client;
    connection->setInvalidationHandler([weak] {
        if (auto strong = weak.lock()) strong->_handleInvalidation();
    });
    return client;
}

// shared_from_this gives a base pointer, so it is cast back down. It needs a shared_ptr that
// already owns the client, so it works once initWithConnection has made it and not in the
// constructor.
std::shared_ptr<QELDCollectionClient> QELDCollectionClient::self() {
    return std::static_pointer_cast<QELDCollectionClient>(shared_from_this());
}

// Stores the handler without a hop to the queue. QELDAddClientForConnection calls this before it
// resumes the connection, so the handler is in place when traffic starts.
void QELDCollectionClient::setInvalidationHandler(InvalidationHandler handler) {
    invalidationHandler_ = std::move(handler);
}

// A null store is allowed and gives "(null),(null)"; a store without a device gives its identifier
// followed by "(null)".
std::string QELDCollectionClient::storeText(const QELDCollectionStoreRef& store) const {
    if (!store) return "(null),(null)";
    return store->collectionIdentifier() + "," + uuidText(store->deviceUUID());
}

// Outgoing sends go through here and incoming requests through _performOrEnqueueAction; both end
// up on queue_, which is why the client's fields need no lock.
void QELDCollectionClient::_onQueue(std::function<void()> block) {
    QELDAsyncInTransaction(queue_, kBusyTransaction, std::move(block));
}

// The request is wrapped before the hop, so its transaction is open from the moment it arrives and
// not just once the queue gets to it. The wrapped block holds the client strongly, which keeps the
// client alive while requests wait. It reads collectionStore_ when it runs, not when it was made,
// so a held request finds the store that came later.
void QELDCollectionClient::_performOrEnqueueAction(std::function<void(const QELDCollectionStoreRef&)> action) {
    auto me = self();
    auto wrapped = actionsEnqueuedWhileWaitingForStore_.wrap([me, action = std::move(action)] {
        if (me->collectionStore_) action(me->collectionStore_);
    });
    queue_->async([me, wrapped = std::move(wrapped)] {
        // An invalidated client with checkoutsPending_ at 1 still holds the request, because that
        // checkout will run it. At 0 nothing would be left to run or drop it, and its transaction
        // would stay open.
        if (me->collectionStore_ || (me->invalidated_ && me->checkoutsPending_ == 0)) {
            wrapped();  // after invalidation with no store coming it only closes its transaction
        } else {
            me->actionsEnqueuedWhileWaitingForStore_.hold(wrapped);
        }
    });
}

// ---- requests ---------------------------------------------------------------------

void QELDCollectionClient::registerForCollectionIdentifierDeviceUUIDWithSeqId(std::string collectionIdentifier,
                                                                              std::optional<KQUUID> deviceUUID,
                                                                              std::optional<uint64_t> seqId) {
    // Checked before the transaction opens, so the early return has nothing to close. The process
    // gets no answer, but the connection stays up and a later valid registration still works.
    if (!QELDCollectionStore::isValidCollectionIdentifier(collectionIdentifier)) {
        KQLogError(logClient(), "refusing register for invalid collection identifier '%@' (device %@)",
                   collectionIdentifier, uuidText(deviceUUID));
        return;
    }
    // Opened on the calling thread so that the wait for the queue is covered too. It ends when the
    // checkout call returns, which may be before the store arrives; held requests have
    // transactions of their own.
    QELDBeginTransaction(kRegisterTransaction);
    auto me = self();
    queue_->async([me, collectionIdentifier, deviceUUID, seqId] {
        KQLogDefault(logClient(), "register for <%@,%@> with seqId %@", collectionIdentifier, uuidText(deviceUUID),
                     seqText(seqId));
        // Raised before the checkout call, so that an invalidation that runs before the store
        // arrives sees one on its way and keeps the held requests.
        ++me->checkoutsPending_;
        QELDCollectionCoordinator::sharedInstance()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
            collectionIdentifier, deviceUUID, [me, seqId](const QELDCollectionStoreRef& store) {
                // Back to the client's queue, whichever thread the coordinator answers on. The hop
                // also lets the block that started the checkout finish first, even if the answer
                // comes during the call.
                me->queue_->async([me, store, seqId] {
                    --me->checkoutsPending_;
                    me->collectionStore_ = store;
                    // Observing comes before the held requests run, so the process first gets the
                    // state it starts from and then the changes its own requests make. For an
                    // empty store and one held add, that is a load with number 0 and then the add
                    // with number 1.
                    store->addObserverWithSeqId(me, seqId);
                    me->actionsEnqueuedWhileWaitingForStore_.runAll();
                    // The peer left while the store was on its way: its requests have reached the
                    // store, and nobody is left to follow it.
                    if (me->invalidated_) me->_leaveStore();
                });
            });
        QELDEndTransaction(kRegisterTransaction);
    });
}

void QELDCollectionClient::setSelectedFaceUUID(std::optional<KQUUID> uuid) {
    auto me = self();
    _performOrEnqueueAction([me, uuid](const QELDCollectionStoreRef& store) {
        KQLogDefault(logClient(), "<%@> setSelectedFaceUUID: %@", me->storeText(store), uuidText(uuid));
        store->setSelectedUUID(uuid);
    });
}

void QELDCollectionClient::setOrderedFaceUUIDs(KQArray uuids) {
    try {
        // One value of the wrong class refuses the whole array, so the store gets no partial
        // order. Past this point uuidValue() can be called on each element.
        QELValidateArray(KQValue(uuids), {QELValueClass::UUID});
    } catch (const KQException& exception) {
        // Refused here, on the connection's thread; the daemon goes on serving.
        KQLogError(logClient(), "refusing setOrderedFaceUUIDs: %@", exception.reason());
        return;
    }
    std::vector<KQUUID> order;
    for (const auto& value : uuids) order.push_back(value.uuidValue());
    auto me = self();
    // uuids goes along for the log line; the store is given the vector.
    _performOrEnqueueAction([me, order, uuids](const QELDCollectionStoreRef& store) {
        KQLogDefault(logClient(), "<%@> setOrderedFaceUUIDs: %@", me->storeText(store), uuids.description());
        store->setOrderedUUIDs(order);
    });
}

void QELDCollectionClient::updateFaceForUUIDWithConfiguration(KQUUID uuid,
                                                              std::shared_ptr<QELFaceConfiguration> configuration) {
    auto me = self();
    _performOrEnqueueAction([me, uuid, configuration](const QELDCollectionStoreRef& store) {
        KQLogDefault(logClient(), "<%@> updateFaceForUUID: %@ withConfiguration: %@", me->storeText(store),
                     uuid.UUIDString(), describe(configuration));
        store->updateFaceForUUIDWithConfiguration(uuid, configuration);
    });
}

// Runs on the caller's thread before the request is queued, and reads no field but peerUID_, which
// is set at setup. No directory passes, since there is nothing to read, and the request then goes
// on without one. On a refusal the caller has to return, so that the path does not reach the
// store.
bool QELDCollectionClient::peerMayReadDirectory(const std::optional<std::string>& directory, const char* request) {
    if (!directory) return true;
    std::string reason;
    if (KQUserCanReadTree(*directory, peerUID_, &reason)) return true;
    KQLogError(logClient(), "refusing %s: resource directory not readable by uid %u (%@)", request, peerUID_, reason);
    return false;
}

void QELDCollectionClient::updateFaceForUUIDWithResourceDirectory(KQUUID uuid,
                                                                  std::optional<std::string> resourceDirectory) {
    if (!peerMayReadDirectory(resourceDirectory, "updateFaceForUUID:withResourceDirectory:")) return;
    auto me = self();
    _performOrEnqueueAction([me, uuid, resourceDirectory](const QELDCollectionStoreRef& store) {
        KQLogDefault(logClient(), "<%@> updateFaceForUUID: %@ withResourceDirectory: %@", me->storeText(store),
                     uuid.UUIDString(), resourceDirectory.value_or("(null)"));
        store->updateFaceForUUIDWithResourceDirectory(uuid, resourceDirectory);
    });
}

void QELDCollectionClient::upgradeFaceForUUID(std::shared_ptr<QELFace> face, KQUUID uuid) {
    auto me = self();
    _performOrEnqueueAction([me, face, uuid](const QELDCollectionStoreRef& store) {
        KQLogDefault(logClient(), "<%@> upgradeFace:ForUUID: %@  face: %@ ", me->storeText(store), uuid.UUIDString(),
                     describe(face));
        store->upgradeFaceForUUID(face, uuid);
    });
}

void QELDCollectionClient::addFaceForUUID(std::shared_ptr<QELFace> face, KQUUID uuid) {
    // A null face has no directory to check and is passed on as it is.
    if (face && !peerMayReadDirectory(face->resourceDirectory(), "addFace:forUUID:")) return;
    auto me = self();
    _performOrEnqueueAction([me, face, uuid](const QELDCollectionStoreRef& store) {
        KQLogDefault(logClient(), "<%@> addFaceForUUID: %@ face: %@", me->storeText(store), uuid.UUIDString(),
                     describe(face));
        store->addFaceForUUID(face, uuid);
    });
}

void QELDCollectionClient::removeFaceForUUID(KQUUID uuid) {
    auto me = self();
    _performOrEnqueueAction([me, uuid](const QELDCollectionStoreRef& store) {
        KQLogDefault(logClient(), "<%@> removeFaceForUUID: %@", me->storeText(store), uuid.UUIDString());
        store->removeFaceForUUID(uuid);
    });
}

void QELDCollectionClient::resetCollection() {
    auto me = self();
    _performOrEnqueueAction([me](const QELDCollectionStoreRef& store) {
        KQLogDefault(logClient(), "<%@> resetCollection", me->storeText(store));
        // Goes through the coordinator and not straight to the store. The process hears
        // resetClientCollection only if resetCollectionStore is then called on this client.
        QELDCollectionCoordinator::sharedInstance()->resetStoreDefaults(store);
    });
}

void QELDCollectionClient::flushUpdatesWithIdentifier(std::string identifier) {
    auto me = self();
    _performOrEnqueueAction([me, identifier](const QELDCollectionStoreRef& store) {
        KQLogDefault(logClient(), "<%@> flushUpdatesWithIdentifier: %@", me->storeText(store), identifier);
        // Two steps: the store calls back, then _onQueue puts the answer behind the sends already
        // waiting on queue_. After two adds and a selection the process therefore gets those three
        // changes first and its identifier last.
        store->flushWithObserverCallback([me, identifier] {
            me->_onQueue([me, identifier] {
                me->sendToProcess([identifier](QELCollectionClient& process) {
                    process.flushCompleteForIdentifier(identifier);
                });
            });
        });
    });
}

void QELDCollectionClient::faceNamesForStylesCompletion(KQArray styles, std::function<void(KQDictionary names)> completion) {
    // Reads none of the client's fields, so it answers on the calling thread without a
    // registration. Values that are not integers and styles without a title are left out, and a
    // repeated style sets the same key again. Keys are decimal text: for 22, 23 and 999, with no
    // title for 999, the answer has the keys "22" and "23".
    KQDictionary names;
    for (const auto& style : styles) {
        if (!style.isInteger()) continue;
        if (auto name = QELDFaceStyleName(style.integerValue())) names.set(std::to_string(style.integerValue()), *name);
    }
    if (completion) completion(std::move(names));
}

// ---- notifications ------------------------------------------------------------------

void QELDCollectionClient::sendToProcess(std::function<void(QELCollectionClient&)> send) {
    // The locked pointer keeps the connection alive for the length of the send. After invalidation
    // it is null and the change is dropped.
    auto connection = connection_.lock();
    if (!connection) return;
    if (auto proxy = connection->remoteObjectProxy<QELCollectionClient>()) send(*proxy);
}

void QELDCollectionClient::sendAcknowledgedToProcess(
    QELDAcknowledge acknowledge, std::function<void(QELCollectionClient&, std::function<void()>)> send) {
    auto acknowledgeOnce = once(std::move(acknowledge));
    auto connection = connection_.lock();
    auto proxy = connection ? connection->remoteObjectProxyWithErrorHandler<QELCollectionClient>(
                                  [acknowledgeOnce](KQErrorRef) { acknowledgeOnce(); })
                            : nullptr;
    // Covers both a connection that is gone and one that gives no proxy. Without the call here the
    // store would get no acknowledgement, as neither a reply nor an error can follow.
    if (!proxy) {
        acknowledgeOnce();  // nobody is left to answer
        return;
    }
    send(*proxy, acknowledgeOnce);
}

void QELDCollectionClient::collectionStoreLoadOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdAcknowledge(
    const QELDCollectionStoreRef& store, const std::vector<KQUUID>& orderedUUIDs,
    const std::optional<KQUUID>& selectedUUID, const QELDFacesByUUID& facesByUUID, uint64_t seqId,
    QELDAcknowledge acknowledge) {
    auto me = self();
    // The arguments are references that need not outlive the call, so the block captures copies.
    // The message therefore carries the order, selection and number as they were when the store
    // called.
    _onQueue([me, store, orderedUUIDs, selectedUUID, facesByUUID, seqId, acknowledge] {
        KQLogDefault(logClient(), "outgoing to client: <%@> load %lu faces (seqId = %@)", me->storeText(store),
                     static_cast<unsigned long>(facesByUUID.size()), std::to_string(seqId));
        KQDictionary faces;
        for (const auto& [uuid, face] : facesByUUID) {
            // A UUID without a face is left out of the dictionary but stays in the order if it is
            // listed there, so the process can get more ordered UUIDs than faces. The count in the
            // log line includes such entries.
            if (face) faces.set(uuid, face);
        }
        KQArray order = uuidArray(orderedUUIDs);
        me->sendAcknowledgedToProcess(acknowledge, [order, selectedUUID, faces, seqId](QELCollectionClient& process,
                                                                                      std::function<void()> done) {
            process.loadFullCollectionWithOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdCompletion(order, selectedUUID, faces,
                                                                                             seqId, std::move(done));
        });
    });
}

void QELDCollectionClient::collectionStoreDidUpdateSelectedUUIDSeqId(const QELDCollectionStoreRef& store,
                                                                     const std::optional<KQUUID>& selectedUUID,
                                                                     uint64_t seqId) {
    auto me = self();
    _onQueue([me, store, selectedUUID, seqId] {
        KQLogDefault(logClient(), "outgoing to client: <%@> update selected uuid to %@ (seqId = %@)",
                     me->storeText(store), uuidText(selectedUUID), std::to_string(seqId));
        // A plain send: if it fails, the store is not told. The load, resource directory and
        // removal callbacks differ, as they carry an acknowledgement that has to run.
        me->sendToProcess([selectedUUID, seqId](QELCollectionClient& process) {
            process.updateSelectedFaceUUIDSeqId(selectedUUID, seqId);
        });
    });
}

void QELDCollectionClient::collectionStoreDidUpdateOrderedUUIDsSeqId(const QELDCollectionStoreRef& store,
                                                                     const std::vector<KQUUID>& orderedUUIDs,
                                                                     uint64_t seqId) {
    auto me = self();
    _onQueue([me, store, order = uuidArray(orderedUUIDs), seqId] {
        KQLogDefault(logClient(), "outgoing to client: <%@> update ordered uuids to %@ (seqId = %@)",
                     me->storeText(store), order.description(), std::to_string(seqId));
        me->sendToProcess([order, seqId](QELCollectionClient& process) { process.updateOrderedFaceUUIDsSeqId(order, seqId); });
    });
}

void QELDCollectionClient::collectionStoreDidUpdateFaceForUUIDWithConfigurationSeqId(
    const QELDCollectionStoreRef& store, const KQUUID& uuid, const std::shared_ptr<QELFaceConfiguration>& configuration,
    uint64_t seqId) {
    auto me = self();
    _onQueue([me, store, uuid, configuration, seqId] {
        KQLogDefault(logClient(), "outgoing to client: <%@> update face for UUID %@ to config %@ (seqId = %@)",
                     me->storeText(store), uuid.UUIDString(), describe(configuration), std::to_string(seqId));
        me->sendToProcess([uuid, configuration, seqId](QELCollectionClient& process) {
            process.updateFaceForUUIDWithConfigurationSeqId(uuid, configuration, seqId);
        });
    });
}

void QELDCollectionClient::collectionStoreDidUpdateFaceForUUIDWithResourceDirectorySeqIdAcknowledge(
    const QELDCollectionStoreRef& store, const KQUUID& uuid, const std::optional<std::string>& resourceDirectory,
    uint64_t seqId, QELDAcknowledge acknowledge) {
    auto me = self();
    _onQueue([me, store, uuid, resourceDirectory, seqId, acknowledge] {
        KQLogDefault(logClient(),
                     "outgoing to client: <%@> update face for UUID %@ with resource directory %@ (seqId = %@)",
                     me->storeText(store), uuid.UUIDString(), resourceDirectory.value_or("(null)"),
                     std::to_string(seqId));
        me->sendAcknowledgedToProcess(acknowledge, [uuid, resourceDirectory, seqId](QELCollectionClient& process,
                                                                                   std::function<void()> done) {
            process.updateFaceForUUIDWithResourceDirectorySeqIdCompletion(uuid, resourceDirectory, seqId, std::move(done));
        });
    });
}

void QELDCollectionClient::collectionStoreDidAddFaceForUUIDSeqId(const QELDCollectionStoreRef& store,
                                                                 const std::shared_ptr<QELFace>& face,
                                                                 const KQUUID& uuid, uint64_t seqId) {
    auto me = self();
    _onQueue([me, store, face, uuid, seqId] {
        KQLogDefault(logClient(), "outgoing to client: <%@> add face %@ for UUID %@ (seqId = %@)", me->storeText(store),
                     describe(face), uuid.UUIDString(), std::to_string(seqId));
        me->sendToProcess([face, uuid, seqId](QELCollectionClient& process) { process.addFaceForUUIDSeqId(face, uuid, seqId); });
    });
}

void QELDCollectionClient::collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(
    const QELDCollectionStoreRef& store, int64_t faceStyle, const KQUUID& uuid, uint64_t seqId,
    QELDAcknowledge acknowledge) {
    auto me = self();
    _onQueue([me, store, faceStyle, uuid, seqId, acknowledge] {
        // The style serves the log line alone; the process is told the UUID and the number.
        KQLogDefault(logClient(), "outgoing to client: <%@> remove face of style %@ for UUID %@ (seqId = %@)",
                     me->storeText(store), QELFaceStyleDescription(faceStyle), uuid.UUIDString(), std::to_string(seqId));
        me->sendAcknowledgedToProcess(acknowledge, [uuid, seqId](QELCollectionClient& process, std::function<void()> done) {
            process.removeFaceForUUIDSeqIdCompletion(uuid, seqId, std::move(done));
        });
    });
}

void QELDCollectionClient::collectionStoreDidUpgradeFaceForUUIDSeqId(const QELDCollectionStoreRef& store,
                                                                     const std::shared_ptr<QELFace>& face,
                                                                     const KQUUID& uuid, uint64_t seqId) {
    auto me = self();
    _onQueue([me, store, face, uuid, seqId] {
        KQLogDefault(logClient(), "outgoing to client: <%@> upgrade face %@ for UUID %@ (seqId = %@)",
                     me->storeText(store), describe(face), uuid.UUIDString(), std::to_string(seqId));
        me->sendToProcess([face, uuid, seqId](QELCollectionClient& process) { process.upgradeFaceForUUIDSeqID(face, uuid, seqId); });
    });
}

std::optional<bool> QELDCollectionClient::resetCollectionStore(const QELDCollectionStoreRef& store) {
    auto me = self();
    // The message waits on the queue while the method returns, so the result says nothing about
    // whether the process got it.
    _onQueue([me, store] {
        KQLogDefault(logClient(), "outgoing to client: <%@> reset collection store ", me->storeText(store));
        me->sendToProcess([](QELCollectionClient& process) { process.resetClientCollection(); });
    });
    return true;
}

// ---- invalidation ---------------------------------------------------------------------

void QELDCollectionClient::_leaveStore() {
    // The member is emptied before the calls out, so a second _leaveStore finds null and the
    // checkout is given back once. Observing stops first, so the store is not handed back while
    // this client still follows it.
    if (auto store = std::exchange(collectionStore_, nullptr)) {
        store->removeObserver(self());
        QELDCollectionCoordinator::sharedInstance()->relinquishStore(store);
    }
}

void QELDCollectionClient::_handleInvalidation() {
    auto me = self();
    // The hop puts the invalidation behind requests that were queued before it, so those have run
    // or are held by the time the fields are looked at. invalidated_ is set first, so that a
    // checkout that finishes later knows it must leave again.
    queue_->async([me] {
        me->invalidated_ = true;
        // Ends the connection's hold on this client; me keeps it alive until the block is done.
        if (auto connection = me->connection_.lock()) connection->setExportedObject(nullptr);
        me->connection_.reset();
        // Requests that wait for a store nobody asked for are dropped with their transactions; with a
        // checkout under way they run once its store arrives, so that a change sent just before
        // leaving is not lost.
        if (me->checkoutsPending_ == 0) me->actionsEnqueuedWhileWaitingForStore_.dropAll();
        // Finds no store when the first checkout is still pending; the checkout's own block then
        // does the leaving.
        me->_leaveStore();
        // Moved out before the call, so it cannot run twice, and what it captured is released when
        // this block ends. A moved-from std::function may still hold something, hence the reset to
        // nullptr.
        if (auto handler = std::move(me->invalidationHandler_)) {
            me->invalidationHandler_ = nullptr;
            handler(me);
        }
    });
}
