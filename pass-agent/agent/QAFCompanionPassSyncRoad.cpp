/*
 * Keeps the watch's pass database in step with two sources on the companion, the pass library and
 * the payment pass directory, and sends the differences to the watch. Reconciliation compares
 * stored passes with a source by hash and queues a handler call for each difference; the handlers
 * save or remove the pass, take the new library hash, ask for a changed catalog and send the
 * message. Single changes, incremental syncs and full syncs run as items on the agent's work
 * queue, and each item passes its completion down the chain so that later items wait for it.
 * Callbacks hold the agent weakly and lock it again when they run, because the road is a member of
 * the agent and goes away with it. A sync session ends either here, when there was nothing to
 * send, or when the watch reports that it received the newest hash.
 */
#include "pass-agent/agent/QAFCompanionPassSyncRoad.h"

#include <cstdlib>

#include "pass-agent/agent/QAFCompanionAgent.h"
#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "pass-agent/stores/QKPassLibraryQAFCompanionAgent.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QKImage.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QAFWorkQueue.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "pass-agent/stores/QAFCompanionCatalogManager.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/security/KQCrypto.h"
#include "platform/archive/KQBoxedValue.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

#include <algorithm>

namespace {

using Done = QAFCompanionPassSyncRoad::Done;

// An absent ID is logged as (null), which keeps it apart from a real ID of 0.
std::string idText(std::optional<uint32_t> id) { return id ? std::to_string(*id) : std::string("(null)"); }

// The separator test counts the opening brace: out has size 1 before the first ID, so {a, b} gets
// one comma and an empty set gives {}.
std::string setText(const std::set<std::string>& ids) {
    std::string out = "{";
    for (const auto& id : ids) out += (out.size() > 1 ? ", " : "") + id;
    return out + "}";
}

std::string hashText(const std::optional<KQData>& hash) {
    if (!hash) return "(null)";
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Two digits per byte, high half first, so the byte 0x0A becomes "0a" and the leading zero is
    // kept.
    for (uint8_t byte : *hash) out += {digits[byte >> 4], digits[byte & 15]};
    return out;
}

std::string passText(const std::shared_ptr<QKPass>& pass) { return pass ? pass->uniqueID : std::string("(null)"); }

std::string catalogText(const std::shared_ptr<QKCatalog>& catalog) {
    return catalog ? catalog->description() : std::string("(null)");
}

// A null pass counts as not a payment pass, so callers can hand in the result of a failed lookup.
bool isPaymentPass(const std::shared_ptr<QKPass>& pass) { return pass && pass->passType == int64_t(QKPassType::Payment); }

// In either demo mode the handlers below still update the database but send no message to the
// watch.
bool inDemoMode() { return QAFIsRunningInUIOnlyDemoMode() || QAFIsRunningInStoreDemoMode(); }

// Completions are optional, and calling an empty std::function would throw, so the calls that may
// hold none go through here.
void callDone(const Done& done) {
    if (done) done();
}

}  // namespace

// Folds four random bytes into one number, first byte highest: 01 02 03 04 gives 0x01020304. The
// whole 32-bit range can come out, 0 included, so "no sync ID" has to be an empty optional and not
// a special number.
uint32_t QAFRandomSyncID() {
    const KQData bytes = KQCrypto::randomBytes(4);
    uint32_t value = 0;
    for (uint8_t byte : bytes) value = (value << 8) | byte;
    return value;
}

// Null when the agent is gone, has no coordinator or no session is running; callers must test the
// result before they report progress to it.
std::shared_ptr<XTYServiceSyncSession> QAFCompanionPassSyncRoad::activeSession() const {
    auto agent = this->agent();
    return agent && agent->twinSyncCoordinator_ ? agent->twinSyncCoordinator_->activeSyncSession() : nullptr;
}

// ---- reconciliation

void QAFCompanionPassSyncRoad::reconcilePassesInDatabase(PassTest test, const std::set<std::string>& newPassUniqueIDs,
                                                         PassAccessor accessor, PassHandler added, PassHandler updated,
                                                         RemovedHandler removed, Done completion) {
    // Each wanted ID starts as an add and is struck off when the scan meets it in the database.
    // With {A, B, C} wanted and {B, C, D} stored, all within the test, where C's hash differs and
    // the accessor has no D, the result is add A, update C, remove D.
    std::set<std::string> toAdd = newPassUniqueIDs, toUpdate, toRemove;
    // The lambda fills local sets by reference and they are read right after this call, so the
    // scan has to be finished when it returns.
    QAFTrovikDatabase::sharedDatabase()->enumerateAllPassesWithBlockIncludeImageSets(
        [&](const std::shared_ptr<QKPass>& watchPass, bool*) {
            if (!watchPass || watchPass->uniqueID.empty()) return;
            const std::string& uniqueID = watchPass->uniqueID;
            // The test limits the run to the passes its source answers for. A stored pass that
            // fails it is neither updated nor removed, which is how the library run leaves stored
            // payment passes alone.
            if (test(watchPass)) {
                auto source = accessor(uniqueID);
                if (!source) {
                    toRemove.insert(uniqueID);
                } else {
                    // Both sides are hashed at the same version; hashes made at different versions
                    // could differ for an unchanged pass.
                    const int64_t version = QAFCompanionAgent::versionForCompleteHash();
                    auto sourceHash = qafCompleteHashForBriselVersion(*source, version);
                    // A source pass without a hash cannot be shown to be equal, so it counts as an
                    // update. A stored pass without a hash differs from a source hash that is
                    // present and is updated too.
                    if (!sourceHash || sourceHash != qafCompleteHashForBriselVersion(*watchPass, version))
                        toUpdate.insert(uniqueID);
                }
            }
            // Stands outside the test on purpose: an ID that is already stored is no add, even if
            // its stored pass is not one this run may change.
            toAdd.erase(uniqueID);
        },
        false);

    // A queue of its own lets the run's items follow one another while the caller's item on the
    // agent's queue stays open. Two runs may draw the same number without harm, since the set
    // below holds the queue and not its name.
    auto queue = QAFWorkQueue::initWithName(KQFormat("reconcile-%d", std::rand() % 1000), KQQueue::main());
    // Keeps the queue alive after this method returns; the last item takes it out again.
    reconcileWorkQueues_.insert(queue);
    // The item keeps the bare pointer to the log line and runs later, so the line must be a string
    // literal or something else that lasts as long.
    auto enqueuePass = [&](const std::string& uniqueID, const char* line, const PassHandler& handler) {
        queue->performWork([uniqueID, line, test, accessor, handler](QAFWorkQueue::Completion done) {
            QAFNotice(QAFLogGeneral(), line, uniqueID);
            // The source is asked again because time may have passed since the scan: the handler
            // gets the pass as it is now, and one that has gone meanwhile is logged and skipped.
            auto pass = accessor(uniqueID);
            if (!pass) {
                QAFError(QAFLogGeneral(), "Accessor did not provide pass for unique ID %@!", uniqueID);
                return done();
            }
            // The handler takes over the completion and must call it, or the items behind this one
            // wait. A null handler, or a pass that no longer meets the test, ends the item at
            // once.
            if (handler && test(pass)) return handler(pass, std::move(done));
            done();
        });
    };
    for (const auto& uniqueID : toAdd)
        enqueuePass(uniqueID, "Reconcile: on work queue for added pass with unique ID %@", added);
    for (const auto& uniqueID : toUpdate)
        enqueuePass(uniqueID, "Reconcile: on work queue for updated pass with unique ID %@", updated);
    // No accessor call here, since the source no longer has the pass; the handler works from the
    // ID alone. With a null handler a removal is just logged.
    for (const auto& uniqueID : toRemove)
        queue->performWork([uniqueID, removed](QAFWorkQueue::Completion done) {
            QAFNotice(QAFLogGeneral(), "Reconcile: on work queue for removed pass with unique ID %@", uniqueID);
            if (removed) return removed(uniqueID, std::move(done));
            done();
        });
    std::weak_ptr<QAFCompanionAgent> weak = agent_;
    std::weak_ptr<QAFWorkQueue> weakQueue = queue;
    // Queued last, so that the completion runs after the adds, updates and removals before it. The
    // item holds its own queue weakly, as a strong reference would make the queue keep itself
    // alive through its item.
    queue->performWork([this, weak, weakQueue, completion](QAFWorkQueue::Completion done) {
        QAFNotice(QAFLogGeneral(), "Reconcile work queue complete");
        callDone(completion);
        // This road lives inside the agent, so its set may be touched only while the agent can
        // still be locked.
        if (weak.lock())
            if (auto q = weakQueue.lock()) reconcileWorkQueues_.erase(q);
        done();
    });
    // These are the numbers queued, not the numbers done: an item may still be skipped when it
    // looks its pass up again.
    QAFNotice(QAFLogGeneral(), "Reconciled passes with pass library: %u adds; %u updates; %u removals",
              int64_t(toAdd.size()), int64_t(toUpdate.size()), int64_t(toRemove.size()));
}

void QAFCompanionPassSyncRoad::reconcileDatabaseWithPaymentPassDirectory(PassHandler added, PassHandler updated,
                                                                         RemovedHandler removed, Done completion) {
    auto agent = this->agent();
    // Without a payment database nothing is compared. Going on with an empty ID set would make
    // each stored payment pass look removed.
    if (!agent || !agent->companionPaymentPassDatabase_) return callDone(completion);
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    reconcilePassesInDatabase(
        [](const std::shared_ptr<QKPass>& pass) { return pass->passType == int64_t(QKPassType::Payment); },
        agent->companionPaymentPassDatabase_->uniqueIDs(),
        [weak](const std::string& uniqueID) -> std::shared_ptr<QKPass> {
            // The accessor also runs from queued items, after this method has returned, so it
            // locks the agent and checks the database on each call.
            auto agent = weak.lock();
            if (!agent || !agent->companionPaymentPassDatabase_) return nullptr;
            return agent->companionPaymentPassDatabase_->paymentPassWithUniqueID(uniqueID);
        },
        std::move(added), std::move(updated), std::move(removed), std::move(completion));
}

void QAFCompanionPassSyncRoad::reconcileDatabaseWithCompanionPassLibrary(PassHandler added, PassHandler updated,
                                                                         RemovedHandler removed, Done completion) {
    auto agent = this->agent();
    if (!agent) return callDone(completion);
    QKPassLibrary* library = &agent->passLibrary();
    std::set<std::string> ids;
    // The IDs are not filtered by the test. A library payment pass that is not stored is therefore
    // queued as an add and dropped when its item applies the test, so the logged add count can be
    // higher than the adds handled.
    for (const auto& pass : library->passes()) ids.insert(pass->uniqueID);
    reconcilePassesInDatabase(
        [](const std::shared_ptr<QKPass>& pass) { return shouldSyncPassFromCompanionPassLibrary(pass); }, ids,
        [library](const std::string& uniqueID) { return qafPassWithUniqueID(*library, uniqueID); }, std::move(added),
        std::move(updated), std::move(removed), std::move(completion));
}

void QAFCompanionPassSyncRoad::checkHasCandidateRelevantPasses(Done completion) {
    auto agent = this->agent();
    if (!agent) return callDone(completion);
    // The answer is taken here, before the hop to the main queue, where the flag is compared and
    // set.
    const bool has = !agent->temporarilyRetainedPassLibrary().relevantPassUniqueIDs().empty();
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    KQQueue::main()->async([this, weak, has, completion] {
        auto agent = weak.lock();
        if (!agent) return;
        QAFNotice(QAFLogGeneral(), "has candidate passes %d", int64_t(has));
        // Only a change is passed on: the answers false, true, true after a false flag lead to one
        // call. The handler gets an empty notification because no real one stands behind this
        // check.
        if (has != hasCandidateRelevantPasses_) {
            hasCandidateRelevantPasses_ = has;
            agent->relevantPasses_.handleRelevantPassesDidChange(KQNotification{});
        }
        callDone(completion);
    });
}

// ---- preparing a pass

std::pair<double, double> QAFCompanionPassSyncRoad::trovikScreenSize() {
    // Width and height are maximised separately over the devices: 320 x 400 and 340 x 380 give 340
    // x 400, a size that neither of them has. It stays 0 x 0 when no device has a usable value,
    // which the image resize treats as "no screen size".
    double width = 0, height = 0;
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getAllDevices()) {
        const KQValue value = device->valueForProperty(VXDevicePropertyScreenSize);
        if (value.isNil()) continue;
        auto boxed = value.objectAs<KQBoxedValue>();
        if (!boxed) {
            // A wrong kind of value would end the process at every start: the device is skipped instead.
            QAFError(QAFLogGeneral(),
                     "*** QAFAssertion failure in %{public}@, %{public}s:%ld (reason: VXPairedDeviceRegistry vended screen "
                     "size value not of type KQValue: %@)",
                     std::string("QAFCompanionAgent"), "trovikScreenSize", int64_t(__LINE__), value);
            continue;
        }
        // The boxed type is checked before the size is read; a box that holds something else is
        // passed over without a log line.
        if (boxed->objCType() != "{GRSize=dd}") continue;
        auto size = boxed->sizeValue();
        if (!size) continue;
        width = std::max(width, size->first);
        height = std::max(height, size->second);
    }
    QAFNotice(QAFLogGeneral(), "Retrieved trovik screen size of %f x %f", width, height);
    return {width, height};
}

// Unlike the size, this is no maximum: the last device with a numeric scale wins, and the default
// stays when there is none.
double QAFCompanionPassSyncRoad::trovikScreenScale() {
    double scale = QAFDefaultTrovikScreenScale;
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getAllDevices()) {
        const KQValue value = device->valueForProperty(VXDevicePropertyScreenScale);
        if (value.isNil()) continue;
        if (!value.isNumber()) {
            // As with the screen size: logged, that device skipped, the process kept.
            QAFError(QAFLogGeneral(),
                     "*** QAFAssertion failure in %{public}@, %{public}s:%ld (reason: VXPairedDeviceRegistry vended screen "
                     "scale not of type KQNumber: %@)",
                     std::string("QAFCompanionAgent"), "trovikScreenScale", int64_t(__LINE__), value);
            continue;
        }
        // Passing through float rounds to single precision, so 2.0 stays exact while 1.1 comes
        // back as about 1.10000002.
        scale = double(float(value.doubleValue()));
    }
    QAFNotice(QAFLogGeneral(), "Retrieved trovik screen scale %f", scale);
    return scale;
}

namespace {

// The logo set sized for the watch's screen; runs on the main queue before the set's load counts as done.
void resizeImageSetForTrovik(QKPass& pass) {
    auto set = pass.imageSetLoadedIfNeeded(QKImageSetTypeNotification);
    const auto [width, height] = QAFCompanionPassSyncRoad::trovikScreenSize();
    // One positive dimension is enough to go on. Without any, the set keeps its loaded size and
    // the pass is still saved and sent, because the caller leaves its group either way.
    if (!(width > 0 || height > 0)) {
        QAFError(QAFLogGeneral(), "Adding pass to database, but have no screen size for scaling assets!");
        return;
    }
    // Applies to passes backed by files on disk, as it needs a bundle path. It comes before the
    // crop and the resize so that both work on whatever art it brings in.
    if (auto files = kq::as<QKFileDataAccessor>(pass.dataAccessor())) set->loadPDFArtFromBundle(files->bundlePath());
    if (auto logo = set->logo()) {
        // If cropping gives no image, the logo stays as it was. The crop precedes the resize so
        // that the final size is worked out without the transparent edge.
        if (UXImageRef cropped = QAFCreateImageByCroppingTransparentPadding(logo->imageRef(), 1.0))
            set->setLogo(QKImage::initWithGRImageScaleOrientation(cropped, 1.0, 1));
    }
    set->resizeWithScreenSize(GRSize{width, height});
}

}  // namespace

// Prepares a pass for the watch, saves it and hands it to the completion on the main queue. Three
// loads run side by side under one group, and the save waits for all of them. The completion gets
// the pass, the old pass's hash if the images were left out, and the library hash after the save.
// The pass must not be null: the completion is not called for one.
void QAFCompanionPassSyncRoad::addPassToDatabaseAndPrepareForTransmissionToTrovik(const std::shared_ptr<QKPass>& pass,
                                                                          bool isUpdate, PreparedCompletion completion) {
    auto agent = this->agent();
    if (!agent || !pass) return;
    auto group = KQGroup::create();
    // Each enter comes before its load starts and is matched by one leave in that load's callback;
    // a missing leave would keep the notify block from ever running.
    group->enter();
    // Scale and suffix are set before the flush, and the flush before the loads. Sets already
    // loaded with other settings are thus dropped and read again for the watch.
    pass->setPreferredImageScale(QAFTrovikScreenScale());
    pass->setPreferredImageSuffix(QAFWatchSpecificAssetSuffix);
    auto payment = kq::as<QKPaymentPass>(pass);
    if (payment) payment->updateDevicePaymentApplicationsWithSecureElementIdentifiers(QAFPairedDeviceSecureElementIdentifiers());
    pass->flushLoadedImageSets();
    pass->loadImageSetAsyncPreheatWithCompletion(QKImageSetTypeNotification, true, [pass, group](std::shared_ptr<QKImageSet>) {
        // The group is left only after the resize on the main queue, so the notify block cannot
        // save a set that still has its unfitted size.
        KQQueue::main()->async([pass, group] {
            resizeImageSetForTrovik(*pass);
            group->leave();
        });
    });
    group->enter();
    pass->loadContentAsyncWithCompletion([group](std::shared_ptr<QKContent>) { group->leave(); });
    group->enter();
    pass->loadImageSetAsyncPreheatWithCompletion(QKImageSetTypeFace, true, [group](std::shared_ptr<QKImageSet>) { group->leave(); });
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    // Holds the pass strongly, since nothing else here keeps it until the loads end.
    group->notify(KQQueue::main(), [weak, pass, payment, isUpdate, completion] {
        auto agent = weak.lock();
        if (!agent) return;
        auto content = pass->contentLoadedIfNeeded();
        if (content->barcode() && content->barcode()->format == 4) {
            // Changed before the save, so that the stored pass and the one sent carry the same
            // barcode. If no supported replacement is found, the original stays.
            if (auto replacement = QAFSupportedBarcodeFromDataAccessor(pass->dataAccessor())) {
                QAFNotice(QAFLogGeneral(), "Replacing 1D barcode with barcode of format %d", replacement->format);
                content->setBarcode(replacement);
            }
        }
        if (payment) QAFIdentifyDevicePaymentApplicationsForPass(*payment, QAFPairedDeviceSecureElementIdentifiers());
        auto database = QAFTrovikDatabase::sharedDatabase();
        // Read before the save below, which stores the new pass under the same unique ID;
        // afterwards there would be nothing left to compare the images with.
        auto old = database->passForUniqueID(pass->uniqueID);
        database->savePassIsLocalPass(pass, false);
        const int64_t version = QAFCompanionAgent::versionForCompleteHash();
        // Taken after the save, so the hash sent along already counts this pass.
        std::optional<KQData> libraryHash = database->libraryHashForBriselMajorVersion(version);
        std::optional<KQData> previous;
        const bool peerPayment = payment && payment->hasAssociatedPeerPaymentAccount;
        // Images are left out only for an update with a stored predecessor, no peer payment
        // account and both image sets equal. An update that changes just its text goes without
        // images and with the old hash; if the face set alone differs, the full pass goes and the
        // previous hash stays empty.
        if (!peerPayment && old && isUpdate &&
            pass->imageSetLoadedIfNeeded(QKImageSetTypeNotification)->isEqual(*old->imageSetLoadedIfNeeded(QKImageSetTypeNotification)) &&
            pass->imageSetLoadedIfNeeded(QKImageSetTypeFace)->isEqual(*old->imageSetLoadedIfNeeded(QKImageSetTypeFace))) {
            QAFNotice(QAFLogGeneral(), "Not sending over image set to trovik because it hasn't changed.");
            // Saved with its images; the message goes without them, under the bundle's hash.
            pass->flushLoadedImageSets();
            pass->dropImageFiles();
            // Set on this path alone, so for the completion a previous hash means that the pass it
            // got no longer has its images.
            previous = qafCompleteHashForBriselVersion(*old, version);
        }
        if (completion) completion(pass, previous, libraryHash);
    });
}

// ---- single changes

bool QAFCompanionPassSyncRoad::shouldSyncPassFromCompanionPassLibrary(const std::shared_ptr<QKPass>& pass) {
    // A pass without a complete hash could not be compared on a later reconcile, so it is not
    // synced. Payment passes are excluded because they come through the payment pass directory.
    // Null gives false.
    return pass && qafCompleteHashForBriselVersion(*pass, QAFCompanionAgent::versionForCompleteHash()) &&
           pass->passType != int64_t(QKPassType::Payment);
}

// Saves the pass and then sends it as an add, calling the completion after the message has been
// handed over. When messages are to be dropped it ends at once and does not even save.
void QAFCompanionPassSyncRoad::handleAddAndSendToTrovikForPass(const std::shared_ptr<QKPass>& pass,
                                                       std::optional<uint32_t> syncID, Done completion) {
    auto agent = this->agent();
    if (!agent || agent->shouldDropQLXMessages()) return callDone(completion);
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    addPassToDatabaseAndPrepareForTransmissionToTrovik(
        pass, false,
        [weak, syncID, completion](const std::shared_ptr<QKPass>& pass, std::optional<KQData>, std::optional<KQData> hash) {
            auto agent = weak.lock();
            if (!agent) return;
            // Checked after the save on purpose: a standalone watch gets its passes another way,
            // but the local database must still match the source, or each reconcile would find the
            // same add again.
            if (QAFIsPairedDeviceStandalone()) {
                QAFNotice(QAFLogGeneral(), "Paired device is standalone; not sending add to trovik using legacy code path");
                return callDone(completion);
            }
            if (inDemoMode()) return callDone(completion);
            // The catalog may come back null, in which case the add goes out without one.
            agent->fetchCatalogIfChanged([weak, pass, hash, syncID, completion](std::shared_ptr<QKCatalog> catalog) {
                if (auto agent = weak.lock()) {
                    if (isPaymentPass(pass))
                        QAFNotice(QAFLogPayment(), "Sending add for payment pass ID %@ to trovik", pass->uniqueID);
                    QAFNotice(QAFLogGeneral(), "Sending add to trovik; pass %@, new library hash %@, new catalog %@",
                              pass->uniqueID, hashText(hash), catalogText(catalog));
                    // The false keeps the library hash in the message, as a single add is complete
                    // in itself and no later message would bring the hash. The last argument is
                    // empty because this does not answer a resync.
                    auto data = agent->passMessages().serializedAddPassWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                        pass, hash, false, catalog, syncID, std::nullopt);
                    agent->passMessages().sendMessage(QAFGeneralMessageType::AddPass, std::move(data));
                }
                callDone(completion);
            });
        });
}

// Follows the add, but prepares the pass as an update, so unchanged images may stay behind and the
// previous hash tells of it. It also ends earlier: the completion is called once the catalog is
// requested, not when the message is sent.
void QAFCompanionPassSyncRoad::handleUpdateAndSendToTrovikForPass(const std::shared_ptr<QKPass>& pass,
                                                          std::optional<uint32_t> syncID, Done completion) {
    auto agent = this->agent();
    if (!agent || agent->shouldDropQLXMessages()) return callDone(completion);
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    addPassToDatabaseAndPrepareForTransmissionToTrovik(
        pass, true,
        [weak, syncID, completion](const std::shared_ptr<QKPass>& pass, std::optional<KQData> previous,
                                   std::optional<KQData> hash) {
            auto agent = weak.lock();
            if (!agent) return;
            if (QAFIsPairedDeviceStandalone()) {
                QAFNotice(QAFLogGeneral(), "Paired device is standalone; not sending update to trovik using legacy code path");
                return callDone(completion);
            }
            if (inDemoMode()) return callDone(completion);
            agent->fetchCatalogIfChanged([weak, pass, previous, hash, syncID](std::shared_ptr<QKCatalog> catalog) {
                auto agent = weak.lock();
                if (!agent) return;
                if (isPaymentPass(pass))
                    QAFNotice(QAFLogPayment(), "Sending update for payment pass ID %@ to trovik", pass->uniqueID);
                QAFNotice(QAFLogGeneral(),
                          "Sending update to trovik; previous pass hash %@, new pass %@, new library hash %@, new catalog %@",
                          hashText(previous), pass->uniqueID, hashText(hash), catalogText(catalog));
                // The previous hash is empty when the pass goes with its images.
                auto data =
                    agent->passMessages()
                        .serializedUpdatePassFromPassWithManifestHashWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                            pass, previous, hash, false, catalog, syncID, std::nullopt);
                agent->passMessages().sendMessage(QAFGeneralMessageType::UpdatePass, std::move(data));
            });
            // The update's item ends once its catalog is asked for, as the single-change order expects.
            callDone(completion);
        });
}

// Deletes the stored pass and tells the watch. Only the ID is needed, as the pass is already gone
// from its source.
void QAFCompanionPassSyncRoad::handleRemovalAndSendToTrovikForPassWithUniqueID(const std::string& uniqueID,
                                                                       std::optional<uint32_t> syncID, Done completion) {
    auto agent = this->agent();
    if (!agent || agent->shouldDropQLXMessages()) return callDone(completion);
    // Comes before the library hash is read further down, so that the hash sent describes the
    // library without this pass. It also runs for standalone devices and in demo mode, where just
    // the message is left out.
    QAFTrovikDatabase::sharedDatabase()->removePassWithUniqueID(uniqueID);
    if (QAFIsPairedDeviceStandalone()) {
        QAFNotice(QAFLogGeneral(), "Paired device is standalone; not sending removal to trovik using legacy code path");
        return callDone(completion);
    }
    if (inDemoMode()) return callDone(completion);
    auto hash = agent->libraryHash();
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    agent->fetchCatalogIfChanged([weak, uniqueID, hash, syncID, completion](std::shared_ptr<QKCatalog> catalog) {
        if (auto agent = weak.lock()) {
            QAFNotice(QAFLogGeneral(), "Sending removal to trovik for pass ID %@; new library hash %@, new catalog %@",
                      uniqueID, hashText(hash), catalogText(catalog));
            auto data = agent->passMessages().serializedRemovePassWithUniqueIDWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                uniqueID, hash, false, catalog, syncID, std::nullopt);
            agent->passMessages().sendMessage(QAFGeneralMessageType::RemovePass, std::move(data), uniqueID);
        }
        callDone(completion);
    });
}

// Queues work on the agent's queue and gives it a locked agent for the length of the call. The
// work must call done itself, at once or from a later callback. If the agent is gone when the item
// comes up, the item ends without running the work.
void QAFCompanionPassSyncRoad::performWhileAgentLives(
    std::function<void(const std::shared_ptr<QAFCompanionAgent>& agent, std::function<void()> done)> work) {
    auto agent = this->agent();
    if (!agent) return;
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    agent->workQueue_->performWork([weak, work = std::move(work)](QAFWorkQueue::Completion done) {
        auto agent = weak.lock();
        if (!agent) return done();
        work(agent, std::move(done));
    });
}

// Tells whether the pass goes on to the watch, after passing it to the bulletin scheduler and the
// demo copier. Those two come first because they also want passes that are not synced from the
// library: an activated payment pass is noted here and still gives false. A null pass also gives
// false.
bool QAFCompanionPassSyncRoad::noteCompanionPassToSync(QAFCompanionAgent& agent, const std::shared_ptr<QKPass>& pass,
                                                       const std::string& uniqueID) {
    // A phone card activated (on its add or a later update) may now get its add-to-watch reminder.
    auto payment = kq::as<QKPaymentPass>(pass);
    if (isPaymentPass(pass) && payment && payment->activationState == 0 && agent.bulletinScheduler_)
        agent.bulletinScheduler_->noteCompanionPaymentPassActivatedWithUniqueID(uniqueID);
    if (pass && agent.demoModePassCopier_) agent.demoModePassCopier_->noteCompanionPassAddedOrUpdated(pass);
    if (shouldSyncPassFromCompanionPassLibrary(pass)) return true;
    QAFNotice(QAFLogGeneral(), "Not saving pass ID %@", uniqueID);
    return false;
}

// The pass is looked up when the item runs, not when the change is reported. If it was removed in
// between, the lookup gives null, nothing is sent and the removal's own item does the rest.
void QAFCompanionPassSyncRoad::handleCompanionPassAddedWithID(const std::string& uniqueID) {
    performWhileAgentLives([uniqueID](const std::shared_ptr<QAFCompanionAgent>& agent, std::function<void()> done) {
        QAFNotice(QAFLogGeneral(), "Pass add with ID %@", uniqueID);
        auto pass = qafPassWithUniqueID(agent->passLibrary(), uniqueID);
        // The add is noted before noteCompanionPassToSync may note the same card as activated, so
        // the scheduler hears of the card first.
        if (isPaymentPass(pass) && agent->bulletinScheduler_)
            agent->bulletinScheduler_->noteCompanionPaymentPassAddedWithUniqueID(uniqueID);
        if (!noteCompanionPassToSync(*agent, pass, uniqueID)) return done();
        agent->syncRoad_.handleAddAndSendToTrovikForPass(pass, std::nullopt, std::move(done));
    });
}

// Also used for settings changes. As with the add, the item works on the pass as the library has
// it when its turn comes.
void QAFCompanionPassSyncRoad::handleCompanionPassUpdatedWithID(const std::string& uniqueID) {
    performWhileAgentLives([uniqueID](const std::shared_ptr<QAFCompanionAgent>& agent, std::function<void()> done) {
        QAFNotice(QAFLogGeneral(), "Pass update with ID %@", uniqueID);
        auto pass = qafPassWithUniqueID(agent->passLibrary(), uniqueID);
        if (!noteCompanionPassToSync(*agent, pass, uniqueID)) return done();
        agent->syncRoad_.handleUpdateAndSendToTrovikForPass(pass, std::nullopt, std::move(done));
    });
}

void QAFCompanionPassSyncRoad::handleCompanionPassRemovedWithID(const std::string& uniqueID) {
    performWhileAgentLives([uniqueID](const std::shared_ptr<QAFCompanionAgent>& agent, std::function<void()> done) {
        // The library has already lost the pass, so its type is read from the stored copy, before
        // the removal deletes that too. Without a stored copy there is nothing to take off the
        // watch.
        auto copy = QAFTrovikDatabase::sharedDatabase()->passForUniqueID(uniqueID);
        QAFNotice(QAFLogGeneral(), "Pass remove with ID %@ pass %@", uniqueID, passText(copy));
        if (copy && copy->passType == int64_t(QKPassType::Payment) && agent->bulletinScheduler_)
            agent->bulletinScheduler_->noteCompanionPaymentPassRemovedWithUniqueID(uniqueID);
        // A payment pass gets as far as the bulletin note above and stops here; its removal from
        // the watch is left to the payment pass directory.
        if (copy && shouldSyncPassFromCompanionPassLibrary(copy))
            return agent->syncRoad_.handleRemovalAndSendToTrovikForPassWithUniqueID(uniqueID, std::nullopt, std::move(done));
        done();
    });
}

// ---- resync and syncs

void QAFCompanionPassSyncRoad::resyncPassUniqueIDUpdatesAndRemovals(const std::set<std::string>& updates,
                                                                    const std::set<std::string>& removals,
                                                                    std::optional<uint32_t> resyncID, Done completion) {
    // Sends a batch under one sync ID, removals first and then adds. Only the final message
    // carries the library hash and the catalog. With two removals and one pass the total is 3:
    // messages 1 and 2 leave the hash out, and message 3 waits for the catalog and brings both.
    auto agent = this->agent();
    if (!agent || agent->shouldDropQLXMessages() || QAFIsPairedDeviceStandalone()) return callDone(completion);
    const uint32_t syncID = QAFRandomSyncID();
    QAFNotice(QAFLogGeneral(), "Resyncing with sync ID: %@ pass updates: %@ removals: %@", int64_t(syncID),
              setText(updates), setText(removals));
    auto database = QAFTrovikDatabase::sharedDatabase();
    // Updates the watch pass database lacks cannot be sent as adds: they are left out of the batch.
    std::vector<std::shared_ptr<QKPass>> passes;
    for (const auto& uniqueID : updates) {
        if (auto pass = database->passForUniqueID(uniqueID)) passes.push_back(pass);
        else QAFWarning(QAFLogGeneral(), "ReSync: no pass with unique ID %@ in the database; not sending it", uniqueID);
    }
    // Counts the passes found, not the IDs asked for. With updates {A, B}, B not stored and no
    // removals, the total is 1 and A is the final message; counting B would leave the batch
    // without a final message and the completion uncalled.
    const size_t total = passes.size() + removals.size();
    if (inDemoMode()) return callDone(completion);
    // Recorded before the first message goes out, and not at all if the resync was turned away
    // above.
    agent->lastKnownResyncID_ = resyncID;
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    auto& messages = agent->passMessages();
    if (total == 0) {
        QAFNotice(QAFLogGeneral(),
                  "We have zero adds / removes to send; the companion just probably has an outdated expected hash.  "
                  "Sending new expected hash (resync ID %@).",
                  idText(resyncID));
        auto data = messages.serializedNewLibraryHashSyncIDResyncID(
            database->libraryHashForBriselMajorVersion(QAFCompanionAgent::versionForCompleteHash()), syncID, resyncID);
        messages.sendMessage(QAFGeneralMessageType::NewLibraryHash, std::move(data));
        // The completion is put off to the main queue here instead of being called from inside
        // this method, so a caller on that queue finishes its own steps first.
        return KQQueue::main()->async([completion] { callDone(completion); });
    }
    size_t count = 0;
    // The completion waits for the final message, whichever kind it is, so nothing queued after the resync
    // overtakes the message that carries the hash.
    auto finalSent = [completion] { callDone(completion); };
    for (const auto& uniqueID : removals) {
        QAFNotice(QAFLogGeneral(), "ReSync: sending removal for unique ID %@ (resync ID %@)", uniqueID, idText(resyncID));
        // One counter runs through both loops, so a removal can be the final message only when
        // there are no passes to add.
        if (++count < total) {
            messages.sendMessage(QAFGeneralMessageType::RemovePass,
                                 messages.serializedRemovePassWithUniqueIDWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                                     uniqueID, std::nullopt, true, nullptr, syncID, resyncID));
            continue;
        }
        // The library hash is read inside this callback, so it is the one that holds when the
        // message is sent and not when the batch began.
        agent->fetchCatalogIfChanged([weak, uniqueID, syncID, resyncID, finalSent](std::shared_ptr<QKCatalog> catalog) {
            if (auto agent = weak.lock())
                agent->passMessages().sendMessage(
                    QAFGeneralMessageType::RemovePass,
                    agent->passMessages().serializedRemovePassWithUniqueIDWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                        uniqueID, agent->libraryHash(), false, catalog, syncID, resyncID));
            finalSent();
        });
    }
    // These passes come from the database, where they were saved with images already fitted to the
    // watch, so they are not prepared a second time.
    for (const auto& pass : passes) {
        QAFNotice(QAFLogGeneral(), "ReSync: sending add for unique ID %@ (resync ID %@)", pass->uniqueID, idText(resyncID));
        if (++count < total) {
            messages.sendMessage(QAFGeneralMessageType::AddPass,
                                 messages.serializedAddPassWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                                     pass, std::nullopt, true, nullptr, syncID, resyncID));
            continue;
        }
        agent->fetchCatalogIfChanged([weak, pass, syncID, resyncID, finalSent](std::shared_ptr<QKCatalog> catalog) {
            if (auto agent = weak.lock()) {
                QAFNotice(QAFLogGeneral(), "Catalog fetched; sending final add for resync ID %@ (unique ID %@)",
                          idText(resyncID), pass->uniqueID);
                agent->passMessages().sendMessage(
                    QAFGeneralMessageType::AddPass,
                    agent->passMessages().serializedAddPassWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                        pass, agent->libraryHash(), false, catalog, syncID, resyncID));
            }
            finalSent();
        });
    }
}

// Empties the watch database, fills it again from the library and then from the payment directory,
// and sends the whole content as one resync. The steps are chained through completions inside one
// work queue item, which ends when the resync completes.
void QAFCompanionPassSyncRoad::doFullSyncWithResyncID(std::optional<uint32_t> resyncID) {
    auto agent = this->agent();
    if (!agent) return;
    // There is no return after this: the sync engine is asked to sync and the local database is
    // rebuilt as well. The batch itself is then held back by the standalone check in the resync.
    if (QAFIsPairedDeviceStandalone()) {
        QAFNotice(QAFLogGeneral(), "Telling sync engine to sync (full sync was requested with resync ID %@)",
                  idText(resyncID));
        if (agent->passSyncService_) agent->passSyncService_->initiateSync();
    }
    QAFNotice(QAFLogGeneral(), "Performing full sync with resync ID %@", idText(resyncID));
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    // The block may run much later, once the device has been unlocked and syncing is allowed, so
    // it locks the agent afresh.
    agent->_performAfterFirstDeviceUnlockAndTwinSyncAllowed([weak, resyncID] {
        auto agent = weak.lock();
        if (!agent) return;
        agent->workQueue_->performWork([weak, resyncID](QAFWorkQueue::Completion done) {
            auto agent = weak.lock();
            if (!agent) return done();
            auto database = QAFTrovikDatabase::sharedDatabase();
            // Must be taken before the rebuild empties the database, as it carries over data that
            // the sources cannot supply; it is run after the refill.
            auto restore = database->restoreBlockForVolatilePassData();
            database->rebuildDatabaseWithPasses({});
            // The kept catalog may be one whose send failed: forget it, so the final message carries it. Through
            // the manager's own rule, under its mutex, so the archive goes too and a restart does not bring it back.
            if (agent->companionCatalogManager_) agent->companionCatalogManager_->needsUpdateForNewCatalog(nullptr);
            // Shared because the callbacks that set and read it run after this block has returned.
            auto added = std::make_shared<bool>(false);
            // Serves for adds and updates alike. After the database is emptied, what the sources
            // hold turns up as adds, and nothing is left to remove, hence the null removal
            // handlers below.
            PassHandler store = [weak, added](const std::shared_ptr<QKPass>& pass, Done passDone) {
                auto agent = weak.lock();
                if (!agent) return passDone();
                *added = true;
                QAFNotice(QAFLogGeneral(), "Got pass %@ from full sync", pass->uniqueID);
                // Saves without sending: the hashes are ignored here, and the passes go out
                // together once both sources are in.
                agent->syncRoad_.addPassToDatabaseAndPrepareForTransmissionToTrovik(
                    pass, false, [passDone](const std::shared_ptr<QKPass>& pass, std::optional<KQData>, std::optional<KQData>) {
                        QAFNotice(QAFLogGeneral(), "Loaded data for pass %@", pass->uniqueID);
                        passDone();
                    });
            };
            // The payment directory is compared only in this run's completion, so the two
            // reconciles never change the database at the same time within a full sync.
            agent->syncRoad_.reconcileDatabaseWithCompanionPassLibrary(store, store, nullptr, [weak, store, restore, added,
                                                                                               resyncID, done] {
                auto agent = weak.lock();
                if (!agent) return done();
                agent->syncRoad_.reconcileDatabaseWithPaymentPassDirectory(store, store, nullptr, [weak, restore, added,
                                                                                                   resyncID, done] {
                    auto agent = weak.lock();
                    if (!agent) return done();
                    agent->syncRoad_.checkHasCandidateRelevantPasses([weak, restore, added, resyncID, done] {
                        auto agent = weak.lock();
                        if (!agent) return done();
                        auto database = QAFTrovikDatabase::sharedDatabase();
                        // Runs after both reconciles, when the passes it restores data for exist
                        // again, and before the IDs and the hash are read for sending.
                        if (restore) restore();
                        std::set<std::string> ids;
                        // The list is taken from the database and not from the sources, so just
                        // those passes are sent that were really saved.
                        for (const auto& description : database->passDescriptions()) ids.insert(description->uniqueID);
                        // Hands the item's completion on, so the next item on the agent's queue
                        // waits until the final message has been sent.
                        agent->syncRoad_.resyncPassUniqueIDUpdatesAndRemovals(ids, {}, resyncID, done);
                        QAFNotice(QAFLogGeneral(), "Notifying paired sync coordinator that full sync did complete sending");
                        auto session = agent->syncRoad_.activeSession();
                        if (session) session->syncDidCompleteSending();
                        // If passes went out, the session is completed later, when the watch
                        // reports that it has the newest hash. With none added it is completed
                        // right here.
                        if (!*added) {
                            QAFNotice(QAFLogGeneral(),
                                      "No added passes; notifying paired sync coordinator that full sync is complete");
                            if (session) session->syncDidComplete();
                        }
                    });
                });
            });
        });
    });
}

// An incremental sync: compares the stored passes with the pass library only and sends each
// difference as its own message. Payment passes are handled by the run for the payment directory.
void QAFCompanionPassSyncRoad::doSync() {
    auto agent = this->agent();
    if (!agent) return;
    QAFNotice(QAFLogGeneral(), "Sync requested");
    // Here too the comparison below goes on for a standalone device; the handlers then update the
    // database and hold their messages back.
    if (QAFIsPairedDeviceStandalone() && agent->passSyncService_) agent->passSyncService_->initiateSync();
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    agent->_performAfterFirstDeviceUnlockAndTwinSyncAllowed([weak] {
        auto agent = weak.lock();
        if (!agent) return;
        agent->workQueue_->performWork([weak](QAFWorkQueue::Completion done) {
            auto agent = weak.lock();
            if (!agent) return done();
            // One ID for the whole run, so the messages that belong together share it.
            const uint32_t syncID = QAFRandomSyncID();
            QAFNotice(QAFLogGeneral(), "Performing sync with ID: %@", int64_t(syncID));
            auto changed = std::make_shared<bool>(false);
            auto& road = agent->syncRoad_;
            // Single changes queued earlier on the agent's queue have had their turn by now, so
            // what this finds is what they missed, which is why the handlers log warnings. A
            // handler passes passDone on to the send method, or calls it itself when the agent is
            // gone; otherwise the reconcile queue would stop at that pass.
            road.reconcileDatabaseWithCompanionPassLibrary(
                [weak, changed, syncID](const std::shared_ptr<QKPass>& pass, Done passDone) {
                    *changed = true;
                    QAFWarning(QAFLogGeneral(), "found missed pass to add %@", pass->uniqueID);
                    if (auto agent = weak.lock()) return agent->syncRoad_.handleAddAndSendToTrovikForPass(pass, syncID, passDone);
                    passDone();
                },
                [weak, changed, syncID](const std::shared_ptr<QKPass>& pass, Done passDone) {
                    *changed = true;
                    QAFWarning(QAFLogGeneral(), "found missed pass to update %@", pass->uniqueID);
                    if (auto agent = weak.lock()) return agent->syncRoad_.handleUpdateAndSendToTrovikForPass(pass, syncID, passDone);
                    passDone();
                },
                [weak, changed, syncID](const std::string& uniqueID, Done passDone) {
                    *changed = true;
                    QAFWarning(QAFLogGeneral(), "found missed pass to remove %@", uniqueID);
                    if (auto agent = weak.lock())
                        return agent->syncRoad_.handleRemovalAndSendToTrovikForPassWithUniqueID(uniqueID, syncID, passDone);
                    passDone();
                },
                [weak, changed, done] {
                    auto agent = weak.lock();
                    if (!agent) return done();
                    // Reached after the last handler's item, so the relevant-pass check sees the
                    // outcome of the whole run.
                    agent->syncRoad_.checkHasCandidateRelevantPasses([weak, changed, done] {
                        auto agent = weak.lock();
                        if (!agent) return done();
                        // Told only now, when the removals found by this run have been taken out
                        // of the database.
                        QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore()->notePassDatabaseReconciled();
                        QAFNotice(QAFLogGeneral(), "Notifying paired sync coordinator that incremental sync did complete sending");
                        auto session = agent->syncRoad_.activeSession();
                        if (session) session->syncDidCompleteSending();
                        // Without changes nothing was sent, so the watch has no new hash to
                        // confirm, and the session would stay open if it were not completed here.
                        if (!*changed) {
                            QAFNotice(QAFLogGeneral(),
                                      "No changes; notifying paired sync coordinator that incremental sync is complete");
                            if (session) session->syncDidComplete();
                        }
                        done();
                    });
                });
        });
    });
}

// ---- library changes

void QAFCompanionPassSyncRoad::handleCompanionPassLibraryChanged(const KQNotification& notification) {
    auto agent = this->agent();
    if (!agent || agent->shouldDropQLXMessages()) return;
    const std::string& name = notification.name;
    QAFNotice(QAFLogGeneral(), "Companion pass library changed (%@)", name);
    // The change is dropped, not stored up. A later doSync compares the whole library and so still
    // finds it.
    if (!agent->twinSyncAllowed()) {
        QAFNotice(QAFLogGeneral(), "Paired sync restriction in place...suppressing library changed notification");
        return;
    }
    // An ID that is missing or no string becomes an empty string; the settings branch checks the
    // value itself so that it can log what was wrong.
    const KQValue uniqueIDValue = notification.userInfo.get(QKPassLibraryUniqueIDUserInfoKey);
    const std::string uniqueID = uniqueIDValue.isString() ? uniqueIDValue.stringValue() : std::string();
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    // On a standalone device the sync engine is told first, and then the code carries on below, so
    // the local database is updated as well.
    if (QAFIsPairedDeviceStandalone() && agent->passSyncService_) {
        if (name == QKPassSettingsDidChangeNotification) {
            const KQValue settings = notification.userInfo.get(QKPassLibrarySettingsUserInfoKey);
            if (uniqueIDValue.isString() && settings.isInteger())
                agent->passSyncService_->handleSettingsChangedForPassWithUniqueID(uint32_t(settings.integerValue()),
                                                                                  uniqueID);
            else
                QAFWarning(QAFLogGeneral(), "Missing pass unique ID (%@) or settings (%@) in notification", uniqueIDValue,
                           settings);
        } else if (name == QKPassLibraryCatalogDidChangeNotification) {
            // The answer may arrive after the paired device or the service has changed, so both
            // are checked again. A null catalog is not passed on.
            agent->fetchCatalogIfChanged([weak](std::shared_ptr<QKCatalog> catalog) {
                auto agent = weak.lock();
                if (agent && catalog && QAFIsPairedDeviceStandalone() && agent->passSyncService_)
                    agent->passSyncService_->handleCatalogChanged(catalog);
            });
        } else {
            agent->passSyncService_->handlePassLibraryChanged();
        }
    }
    if (name == QKPassLibraryDidAddPassNotification) {
        handleCompanionPassAddedWithID(uniqueID);
    } else if (name == QKPassLibraryDidUpdatePassNotification || name == QKPassSettingsDidChangeNotification) {
        // A settings change takes the same way as an update, so the pass is saved and sent again
        // with its new settings.
        handleCompanionPassUpdatedWithID(uniqueID);
    } else if (name == QKPassLibraryDidRemovePassNotification) {
        handleCompanionPassRemovedWithID(uniqueID);
    } else if (name == QKPassLibraryCatalogDidChangeNotification && !QAFIsPairedDeviceStandalone() && !inDemoMode()) {
        // Sends the catalog alone, as no pass has changed; when the fetch gives none, nothing goes
        // out.
        agent->fetchCatalogIfChanged([weak](std::shared_ptr<QKCatalog> catalog) {
            auto agent = weak.lock();
            if (!agent || !catalog) return;
            agent->passMessages().sendMessage(QAFGeneralMessageType::CatalogChanged,
                                              agent->passMessages().serializedCatalogChanged(catalog));
        });
    }
    // Queued behind the single change above, so that change is already in the database and the
    // comparison sends only what is still different.
    doSync();
}

// Passes true, so listeners hear of the change even when the comparison finds the watch database
// already up to date.
void QAFCompanionPassSyncRoad::handleCompanionPaymentPassDatabaseChanged(const KQNotification& notification) {
    QAFNotice(QAFLogGeneral(), "Companion payment pass database changed: %@", notification.name);
    handleCompanionPaymentPassDatabaseChangedBroadcastUnconditionally(true);
}

// Compares the stored payment passes with the payment directory, sends each difference under one
// sync ID and then posts the broadcast. With false and no difference nothing is posted; with true,
// or after a single add, update or removal, it is.
void QAFCompanionPassSyncRoad::handleCompanionPaymentPassDatabaseChangedBroadcastUnconditionally(bool unconditionally) {
    auto agent = this->agent();
    if (!agent) return;
    QAFNotice(QAFLogGeneral(), "Payment pass directory changed (broadcast unconditionally = %d)", int64_t(unconditionally));
    std::weak_ptr<QAFCompanionAgent> weak = agent;
    agent->workQueue_->performWork([weak, unconditionally](QAFWorkQueue::Completion done) {
        auto agent = weak.lock();
        if (!agent) return done();
        const uint32_t syncID = QAFRandomSyncID();
        QAFNotice(QAFLogGeneral(), "Resyncing with companion payment pass directory with sync ID %@", int64_t(syncID));
        auto changed = std::make_shared<bool>(false);
        agent->syncRoad_.reconcileDatabaseWithPaymentPassDirectory(
            [weak, changed, syncID](const std::shared_ptr<QKPass>& pass, Done passDone) {
                *changed = true;
                auto agent = weak.lock();
                if (!agent) return passDone();
                // The reminder waits for the add's completion, but that is no proof that a message
                // went out: standalone devices, demo mode and dropped messages reach it as well.
                agent->syncRoad_.handleAddAndSendToTrovikForPass(pass, syncID, [weak, pass, passDone] {
                    // A card that waits for verification is reminded of.
                    auto agent = weak.lock();
                    auto payment = kq::as<QKPaymentPass>(pass);
                    if (agent && payment && payment->activationState == 1 && agent->bulletinScheduler_)
                        agent->bulletinScheduler_->noteWatchPaymentPassNeedsVerificationWithUniqueID(pass->uniqueID);
                    passDone();
                });
            },
            [weak, changed, syncID](const std::shared_ptr<QKPass>& pass, Done passDone) {
                *changed = true;
                if (auto agent = weak.lock()) return agent->syncRoad_.handleUpdateAndSendToTrovikForPass(pass, syncID, passDone);
                passDone();
            },
            [weak, changed, syncID](const std::string& uniqueID, Done passDone) {
                *changed = true;
                auto agent = weak.lock();
                if (!agent) return passDone();
                if (agent->bulletinScheduler_) agent->bulletinScheduler_->noteWatchPaymentPassRemovedWithUniqueID(uniqueID);
                agent->syncRoad_.handleRemovalAndSendToTrovikForPassWithUniqueID(uniqueID, syncID, passDone);
            },
            [unconditionally, changed, done] {
                // Read in the reconcile's completion, after the handlers that set the flag have
                // run; checking it earlier would miss their changes.
                if (unconditionally || *changed) {
                    QAFNotice(QAFLogGeneral(),
                              "Something changed or broadcast unconditionally was set, posting distributed notification "
                              "for _QAFCompanionServerPaymentPassesChangedNotification");
                    // Posted when the database already holds the new state, so a listener that
                    // reads it on hearing this does not see the old passes.
                    KQDistributedNotificationCenter::defaultCenter().postNotificationName(
                        _QAFCompanionServerPaymentPassesChangedNotification, "", {});
                }
                QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore()->notePassDatabaseReconciled();
                done();
            });
    });
}

// Passes the change on to listeners under the payment pass notification and does nothing else: no
// comparison, no message to the watch.
void QAFCompanionPassSyncRoad::handleTandemlinkDatabaseChanged() {
    QAFNotice(QAFLogGeneral(), "Companion sync database changed: %@", std::string(QAFTrovikDatabaseChangedNotificationName));
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(_QAFCompanionServerPaymentPassesChangedNotification,
                                                                          "", {});
}

// ---- the watch's requests

void QAFCompanionPassSyncRoad::handleTrovikInitiatedAddPassRequest(const QLXProtobufRef& envelope) {
    auto agent = this->agent();
    if (!agent) return;
    QAFNotice(QAFLogGeneral(), "Trovik sent us an add pass request");
    // A missing envelope, an unreadable request and a request without pass data all leave the pass
    // null and end in the one error below.
    auto request = envelope ? QAFProtoTrovikInitiatedAddPassRequest::initWithData(envelope->data()) : nullptr;
    KQErrorRef error;
    std::shared_ptr<QKPass> pass;
    if (request && request->passData()) pass = QKPass::passWithArchiveData(*request->passData(), &error);
    if (!pass) {
        QAFError(QAFLogGeneral(), "Unable to create pass from data: %@",
                 error ? error->description() : std::string("(null)"));
        return;
    }
    if (auto payment = kq::as<QKPaymentPass>(pass)) {
        auto stored = agent->companionPaymentPassDatabase_
                          ? agent->companionPaymentPassDatabase_->paymentPassWithUniqueID(payment->uniqueID)
                          : nullptr;
        // The incoming pass must be strictly newer, and a missing counter counts as 0. Against a
        // stored 5, a 6 is taken and a 5 is turned away; two passes without counters compare 0
        // with 0, and the incoming one is dropped. With no stored pass there is no such check.
        if (stored && !(payment->sequenceCounter.value_or(0) > stored->sequenceCounter.value_or(0))) {
            QAFNotice(QAFLogPayment(),
                      "Not saving incoming payment pass because its sequence counter (%@) is not newer than what's already "
                      "on disk (%@)",
                      payment->sequenceCounter.value_or(0), stored->sequenceCounter.value_or(0));
            return;
        }
        // Payment passes are handed to this agent and never reach the library calls below.
        if (agent->remoteAdminConnectionServiceAgent_)
            agent->remoteAdminConnectionServiceAgent_->handleTrovikAddedPaymentPass(payment);
        return;
    }
    QKPassLibrary& library = agent->passLibrary();
    bool known = false;
    // A pass is known by its type identifier together with its serial number. Neither is enough
    // alone, since many passes share one type.
    for (const auto& existing : library.passes())
        if (existing->passTypeIdentifier == pass->passTypeIdentifier && existing->serialNumber == pass->serialNumber)
            known = true;
    // Replacing keeps a newer copy of a known pass from being added as a second one.
    if (known) library.replacePassWithPass(pass);
    else library.addPassesWithCompletionHandler({pass}, nullptr);
}

// Removes a pass on the watch's request from the payment database and, if it is no payment pass,
// from the library too. The watch database is not touched here; a later reconcile takes the pass
// out once its source no longer has it.
void QAFCompanionPassSyncRoad::handleTrovikInitiatedDeletePassRequest(const QLXProtobufRef& envelope) {
    auto agent = this->agent();
    if (!agent) return;
    auto request = envelope ? QAFProtoTrovikInitiatedDeletePassRequest::initWithData(envelope->data()) : nullptr;
    const std::string uniqueID = request && request->passID() ? *request->passID() : std::string();
    QAFNotice(QAFLogPayment(), "Trovik sent us a delete request for pass with ID %@", uniqueID);
    // The ID names a bundle folder: one that is no valid path component reaches no store.
    if (!QAWPassBundleURLInCards(uniqueID)) return;
    // The stored copy serves to tell whether this is a payment pass that has to be deprovisioned.
    // Without a copy that step is skipped, and the removals below still run.
    auto copy = QAFTrovikDatabase::sharedDatabase()->passForUniqueID(uniqueID);
    if (auto payment = kq::as<QKPaymentPass>(copy)) {
        if (QAFIsPairedDeviceStandalone())
            QAFError(QAFLogPayment(), "Got trovik-initiated delete pass request for standalone device!");
        else if (agent->remoteAdminConnectionServiceAgent_)
            agent->remoteAdminConnectionServiceAgent_->deprovisionPass(payment);
    }
    // Done for standalone devices as well, although deprovisioning was refused for them above. For
    // an ID that is no payment pass there should be nothing to remove.
    if (agent->companionPaymentPassDatabase_)
        agent->companionPaymentPassDatabase_->removePaymentPassWithUniqueIDCompletion(uniqueID, nullptr);
    auto pass = agent->passLibrary().passWithUniqueID(uniqueID);
    // A payment pass with this ID in the companion's own library is left alone; the watch's
    // request takes only other kinds of pass from there.
    if (pass && pass->passType != int64_t(QKPassType::Payment)) agent->passLibrary().removePass(pass);
}

// The message's content is not read; its arrival is the signal. It completes the sessions that
// doSync and the full sync left open after sending something, and with no session running it does
// nothing.
void QAFCompanionPassSyncRoad::handleTrovikReceivedNewLibraryHashRequest(const QLXProtobufRef& envelope) {
    (void)envelope;
    QAFNotice(QAFLogGeneral(),
              "Heard back from trovik that it received the newest hash, so notifying paired sync coordinator that sync "
              "did complete");
    if (auto session = activeSession()) session->syncDidComplete();
}

// ---- paired-sync sessions

void QAFCompanionPassSyncRoad::beginSyncSession(const std::shared_ptr<XTYServiceSyncSession>& session) {
    auto agent = this->agent();
    if (!agent || !session) return;
    const XTYSyncSessionType type = session->syncSessionType();
    auto device = QAFPairedOrPairingDevice();
    std::string pairingID = "(null)", deviceName = "(null)";
    // The device is looked up for the log line alone; the sync goes ahead without one.
    if (device) {
        if (auto id = device->pairingID()) pairingID = id->UUIDString();
        if (auto name = device->valueForProperty(VXDevicePropertyName); name.isString()) deviceName = name.stringValue();
    }
    QAFNotice(QAFLogGeneral(),
              "Received start sync command from paired sync:\n\tUUID: %@\n\tDevice name: %@\n\tSync type: %d (%@)",
              pairingID, deviceName, int64_t(type), KQStringfromXTYSyncSessionType(type));
    if (agent->remoteAdminConnectionServiceAgent_) agent->remoteAdminConnectionServiceAgent_->updateRegionSupportIfNecessary();
    // The waiting work is done before a sync is asked for below; the sync methods still wait by
    // themselves until the device is unlocked and syncing is allowed.
    agent->_doPostUnlockTwinSyncAllowedWork();
    if (agent->demoModePassCopier_) agent->demoModePassCopier_->performFullSyncWithPassLibrary(agent->passLibrary());
    // An initial session rebuilds and resends the lot, with an empty resync ID because the watch
    // did not ask for it. Any other type just sends differences, and a migration first lets the
    // remote admin agent do its part.
    if (type == XTYSyncSessionType::Initial) {
        doFullSyncWithResyncID(std::nullopt);
    } else if (type == XTYSyncSessionType::Migration) {
        if (agent->remoteAdminConnectionServiceAgent_) agent->remoteAdminConnectionServiceAgent_->handleCompanionMigration();
        doSync();
    } else {
        doSync();
    }
}

// Makes up for changes that were dropped while pushes were limited. LimitPush sets a flag, and the
// next None clears it and starts one sync; a second None in a row starts none. Other restrictions
// leave the flag as it is, so a sync that is owed is not forgotten on the way back to None.
void QAFCompanionPassSyncRoad::syncRestrictionChanged() {
    auto agent = this->agent();
    if (!agent || !agent->twinSyncCoordinator_) return;
    const XTYSyncRestriction restriction = agent->twinSyncCoordinator_->syncRestriction();
    if (restriction == XTYSyncRestriction::None) {
        agent->_doPostUnlockTwinSyncAllowedWork();
        if (agent->wasLimitPush_) {
            agent->wasLimitPush_ = false;
            doSync();
        }
    } else if (restriction == XTYSyncRestriction::LimitPush) {
        agent->wasLimitPush_ = true;
    }
}
