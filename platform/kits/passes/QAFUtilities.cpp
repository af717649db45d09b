/*
 * Gives the payment-pass agent its file locations and a set of small helpers. The path functions
 * all start from QAFHomeDirectoryPath, which creates the home folder as it answers, and the four
 * web-service files share one subfolder that QAFWriteOwnerOnlyFile can restrict when it writes
 * there. The rest stand alone: archive helpers that turn exceptions into empty results, a hand-off
 * to the main queue, demo-mode and migration flags, alerts, and the hashes used to compare passes.
 */
#include "platform/kits/passes/QAFUtilities.h"

#include <sys/stat.h>

#include <exception>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQAssert.h"
#include "platform/security/KQCrypto.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQLockState.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/launch/KQUserAlert.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCrypto.h"

KQ_LOG_HANDLE(QAFLogRelevance, "com.orvane.passes", "Relevance")

void QAFAssertionFailure(const std::string& object, const char* function, long line, const std::string& reason) {
    KQLogError(QAFLogGeneral(), "Error: *** QAFAssertion failure in %{public}@, %{public}s:%ld (reason: %{public}@)",
               object, function, line, reason);
    KQFatal("QAFAssertion failure: " + reason);
}

std::string QAFHomeDirectoryPath() {
    // Asking for the path has a side effect: the folder is created on the way, so a caller can
    // place files in it straight away. The subfolders named further down are not created by their
    // path functions.
    const std::string path = KQRoot::resolve("/var/owner/Library/VeskaLedgra");
    KQFileManager::defaultManager()->createDirectoryAtPath(path, true, {});
    return path;
}

namespace {
std::string webServicesFolder() { return QAFHomeDirectoryPath() + "/WebServices"; }
}  // namespace

std::string QAFPaymentWebServiceContextPath() { return webServicesFolder() + "/PaymentWebServiceContext.archive"; }
std::string QAFPaymentWebServiceBackgroundContextPath() {
    return webServicesFolder() + "/PaymentWebServiceBackgroundContext.archive";
}
std::string QAFPeerPaymentWebServiceContextPath() { return webServicesFolder() + "/PeerPaymentWebServiceContext.archive"; }
std::string QAFPeerPaymentAccountPath() { return webServicesFolder() + "/PeerPaymentAccount.archive"; }

bool QAFWriteOwnerOnlyFile(const KQData& data, const std::string& path) {
    const auto slash = path.rfind('/');
    // A path without a slash names no folder to restrict, so it is refused before anything is
    // written.
    if (slash == std::string::npos) return false;
    const std::string folder = path.substr(0, slash);
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, KQDictionary{{KQFilePosixPermissions, int64_t(0700)}});
    // chmod sets the mode whatever the folder had before, so a folder made earlier with wider
    // permissions is narrowed before the data goes in. If that fails, nothing is written.
    if (::chmod(folder.c_str(), 0700) != 0) return false;
    if (!KQFileManager::defaultManager()->writeData(data, path, KQDataWritingAtomic)) return false;
    // The folder is owner-only, so the file is never open to others in between.
    return ::chmod(path.c_str(), 0600) == 0;
}

bool QAFIsCompanionMigrationNeeded() {
    return KQPreferences::sharedInstance()->valueForKey(QAFDefaultsDomain, "CompanionMigrationNeeded").boolValue();
}

void QAFSetCompanionMigrationNeeded(bool needed) {
    KQPreferences::sharedInstance()->setValueForKey(QAFDefaultsDomain, "CompanionMigrationNeeded", KQValue(needed));
}

std::string QAFTrovikDatabasePath() { return QAFHomeDirectoryPath() + "/TrovikDatabase.sqlite"; }

std::string QAFPaymentPassesDirectoryPath() { return QAFHomeDirectoryPath() + "/PaymentPasses"; }

std::optional<KQData> QAFSecureArchiveObject(const KQValue& object) {
    try {
        return KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(object, true);
    } catch (const std::exception& e) {
        // An exception from the archiver ends here; callers test for nullopt and need no try block
        // of their own.
        QAFError(QAFLogGeneral(), "Could not archive %@: %{public}s", object.description(), e.what());
        return std::nullopt;
    }
}

KQValue QAFSecureUnarchiveObject(const KQData& data, const KQClass* cls) {
    try {
        KQErrorRef error;
        return KQKeyedUnarchiver::unarchivedObjectOfClass(cls, data, &error);
    } catch (const std::exception& e) {
        QAFError(QAFLogGeneral(), "Could not unarchive %{public}@: %{public}s", cls ? cls->name() : "", e.what());
        return {};
    }
}

void QAFGuaranteeMainThread(std::function<void()> block) {
    if (!block) return;
    // On the main thread the block has finished when this returns; from elsewhere it may not have
    // started yet. Callers must not rely on its effects after the call, and whatever it captures
    // has to stay valid until it runs.
    if (KQQueue::main()->isCurrent())
        block();
    else
        KQQueue::main()->async(std::move(block));
}

bool QAFProtectedDataAvailable() { return KQLockState::isProtectedDataAvailable(); }

bool QAFIsRunningInStoreDemoMode() { return KQDeviceAnswers::boolAnswer("StoreDemoMode"); }
bool QAFIsRunningInUIOnlyDemoMode() { return KQDeviceAnswers::boolAnswer("UIOnlyDemoMode"); }
bool QAFIsRunningInDemoMode() { return QAFIsRunningInStoreDemoMode() || QAFIsRunningInUIOnlyDemoMode(); }

bool QAFPresentUserNotification(const KQDictionary& dictionary, std::function<void(uint32_t responseFlags)> handler) {
    int32_t error = 0;
    std::shared_ptr<KQUserNotification> note =
        KQUserNotification::create(0, KQUserNotificationPlainAlertLevel, dictionary, &error);
    if (!note) {
        QAFError(QAFLogGeneral(), "Could not present user notification (%d)", error);
        // False means the handler will not be called. True means that the alert was made, not that
        // it was answered.
        return false;
    }
    // The alert lives until it is answered.
    note->setResponseHandler([note, handler = std::move(handler)](uint32_t flags) mutable {
        if (handler) handler(flags);
        // The note holds this handler and the handler holds the note, which keeps the alert alive.
        // Dropping the captured reference breaks that cycle, and it comes last so the note
        // outlives the caller's handler.
        note.reset();
    });
    return true;
}

KQValue qafCompleteHash(const KQArray& hashes) {
    // Nothing to hash gives nil, not the digest of empty input, so callers can tell the two apart.
    if (hashes.empty()) return {};
    KQData input;
    for (const KQValue& v : hashes) {
        if (v.isData()) {
            const KQData bytes = v.dataValue();
            // Members are joined end to end in array order: "ab" followed by "c" feeds the three
            // bytes abc to the digest.
            input.insert(input.end(), bytes.begin(), bytes.end());
        } else {
            const std::string text = v.isString() ? v.stringValue() : v.description();
            input.insert(input.end(), text.begin(), text.end());
        }
    }
    return KQCrypto::sha256(input);
}

KQArray qafComprehension(const KQArray& array, const std::function<KQValue(const KQValue&)>& transform) {
    KQArray out;
    for (const KQValue& v : array) {
        KQValue mapped = transform(v);
        // Dropped nils shorten the result, so an index in the output need not match the same index
        // in the input; the order is kept.
        if (!mapped.isNil()) out.add(std::move(mapped));
    }
    return out;
}

KQData qafCompleteHash(const QKPass& pass) { return pass.manifestHash(); }

std::optional<KQData> qafCompleteHashForBriselVersion(const QKPass& pass, int64_t version) {
    // The stored hash comes first because dropImageFiles takes it before removing the images;
    // hashing the reduced bundle would give a different value for the same pass.
    std::optional<KQData> hash = pass.storedManifestHash;
    if (!hash && pass.dataAccessor()) hash = pass.manifestHash();
    if (!hash || version < 2) return hash;
    // Version 2 and above hash the character '2', the unique ID, a zero byte and the manifest
    // hash. For the ID "ab" and a 32-byte hash that is 1 + 2 + 1 + 32 = 36 bytes. The zero marks
    // where the ID ends.
    KQData input{'2'};
    input.insert(input.end(), pass.uniqueID.begin(), pass.uniqueID.end());
    input.push_back(0);
    input.insert(input.end(), hash->begin(), hash->end());
    return KQCrypto::sha256(input);
}

void QAFUpdateTransitPassPropertiesForPass(QKPass& pass, const KQDictionary& transitAppletState) {
    const KQValue balance = transitAppletState.get("balance");
    // A state without balance text returns before the assignment, so an earlier balance and its
    // currency stay together.
    if (!balance.isString()) return;
    pass.transitProperties = QKTransitProperties{balance.stringValue(), transitAppletState.get("currencyCode").stringValue()};
}
