/*
 * Copies payment passes from the phone's library into the companion database, either in one sweep
 * over the library or one at a time as a pass is added or updated. Both entry points check demo
 * mode and the database first, then apply the same sequence-counter rule before saving.
 */
#include "pass-agent/sync/QAWDemoModePassCopier.h"

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "pass-agent/stores/QKPassLibraryQAFCompanionAgent.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"

std::shared_ptr<QAWDemoModePassCopier> QAWDemoModePassCopier::initWithCompanionPaymentPassDatabase(
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database) {
    auto copier = std::make_shared<QAWDemoModePassCopier>();
    copier->database_ = std::move(database);
    return copier;
}

// A pass missing from the database is always copied, and a missing sequence counter on either side
// also means copy. With both counters present only a higher phone counter wins: 4 against 5
// copies, 5 against 5 does not.
bool QAWDemoModePassCopier::_shouldReplaceExistingPaymentPassWithCompanionPass(const std::shared_ptr<QKPaymentPass>& existing,
                                                                               const std::shared_ptr<QKPaymentPass>& phone) {
    if (!existing) return true;
    if (!phone) return false;
    if (!existing->sequenceCounter || !phone->sequenceCounter) return true;
    return *existing->sequenceCounter < *phone->sequenceCounter;
}

void QAWDemoModePassCopier::performFullSyncWithPassLibrary(QKPassLibrary& library) {
    if (!QAFIsRunningInDemoMode() || !database_) return;
    const auto passes = qafPassesOfType(library, 1);
    const auto stored = database_->uniqueIDs();
    // Passes are chosen before the first save, so each choice reads the database as it was before
    // this sweep.
    std::vector<std::shared_ptr<QKPaymentPass>> kept;
    for (const auto& pass : passes) {
        auto payment = std::dynamic_pointer_cast<QKPaymentPass>(pass);
        if (!payment) continue;
        // An ID absent from the stored set is kept without loading a pass from the database.
        if (!stored.count(payment->uniqueID) ||
            _shouldReplaceExistingPaymentPassWithCompanionPass(database_->paymentPassWithUniqueID(payment->uniqueID), payment))
            kept.push_back(payment);
    }
    for (const auto& payment : kept) _addCompanionPaymentPass(payment);
}

void QAWDemoModePassCopier::noteCompanionPassAddedOrUpdated(const std::shared_ptr<QKPass>& pass) {
    if (!QAFIsRunningInDemoMode() || !database_) return;
    // The cast gives null for a null pass as well as for one of another kind, and both end here.
    auto payment = std::dynamic_pointer_cast<QKPaymentPass>(pass);
    if (!payment) return;
    if (_shouldReplaceExistingPaymentPassWithCompanionPass(database_->paymentPassWithUniqueID(payment->uniqueID), payment))
        _addCompanionPaymentPass(payment);
}

// Checks neither demo mode nor the database pointer nor the pass; the callers above do so first.
// Both requirement flags are false because the decision to replace has already been made. The
// completion captures a copy of the ID and not this object.
void QAWDemoModePassCopier::_addCompanionPaymentPass(const std::shared_ptr<QKPaymentPass>& pass) {
    const std::string uniqueID = pass->uniqueID;
    QAFNotice(QAFLogPayment(), "DEMO MODE: saving pass with unique ID %@ from companion pass library", uniqueID);
    database_->savePaymentPassRequireExistingRequireNewerCompletion(pass, false, false, [uniqueID](bool success, bool didSave) {
        QAFNotice(QAFLogPayment(), "DEMO MODE: save pass with unique ID %@ success %d didSave %d", uniqueID,
                  int64_t(success), int64_t(didSave));
    });
}
