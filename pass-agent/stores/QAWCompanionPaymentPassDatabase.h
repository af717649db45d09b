#pragma once

// The payment cards of one watch, kept on the phone as whole pass bundles in
// that watch's directory. Every read and write runs on the database's queue;
// notifications and completions arrive on the main queue, in the order
// PassAdded / PassUpdated / PassRemoved, Changed, completion.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/registry/VXDevice.h"

inline constexpr const char* QAWCompanionPaymentPassDatabasePassAddedNotification =
    "com.orvane.VeskaCardvane.QAWCompanionPaymentPassDatabase.PassAdded";
inline constexpr const char* QAWCompanionPaymentPassDatabasePassUpdatedNotification =
    "com.orvane.VeskaCardvane.QAWCompanionPaymentPassDatabase.PassUpdated";
inline constexpr const char* QAWCompanionPaymentPassDatabasePassRemovedNotification =
    "com.orvane.VeskaCardvane.QAWCompanionPaymentPassDatabase.PassRemoved";
inline constexpr const char* QAWCompanionPaymentPassDatabaseChangedNotification =
    "com.orvane.VeskaCardvane.QAWCompanionPaymentPassDatabase.Changed";
inline constexpr const char* QAWCompanionPaymentPassDatabasePassKey = "Pass";

class QAWCompanionPaymentPassDatabase : public KQObject {
    KQ_CLASS(QAWCompanionPaymentPassDatabase, KQObject)

public:
    static constexpr const char* kQueueLabel = "com.orvane.QAWCompanionPaymentPassDatabase";

    static std::shared_ptr<QAWCompanionPaymentPassDatabase> initWithDevice(const std::shared_ptr<const VXDevice>& device);
    // On the paired-or-pairing watch.
    static std::shared_ptr<QAWCompanionPaymentPassDatabase> init();

    void savePaymentPassAtURLWithUniqueIDCompletion(const KQURL& url, const std::string& uniqueID,
                                                    std::function<void(bool success)> completion);
    // (YES, NO) for the skip cases, (NO, NO) when the pass's files are not in a bundle.
    void savePaymentPassRequireExistingRequireNewerCompletion(const std::shared_ptr<QKPaymentPass>& pass,
                                                              bool requireExisting, bool requireNewer,
                                                              std::function<void(bool success, bool didSave)> completion);
    void removePaymentPassWithUniqueIDCompletion(const std::string& uniqueID,
                                                 std::function<void(bool success, KQErrorRef error)> completion);
    // Not from the queue itself.
    std::set<std::string> uniqueIDs();
    std::shared_ptr<QKPaymentPass> paymentPassWithUniqueID(const std::string& uniqueID);

    const std::string& paymentPassDirectoryPath() const { return directory_; }
    KQQueueRef queue() const { return queue_; }

    // On the queue.
    std::shared_ptr<QKPaymentPass> _paymentPassWithUniqueID(const std::string& uniqueID);
    bool _savePaymentLockedPassAtURLWithUniqueID(const KQURL& url, const std::string& uniqueID);
    std::shared_ptr<QKPaymentPass> _paymentPassFromURL(const KQURL& url);
    void _postPaymentPassDatabaseChanged();

protected:
    QAWCompanionPaymentPassDatabase() = default;

private:
    void post(const char* name, const std::shared_ptr<QKPass>& pass);
    std::string directory_;
    KQQueueRef queue_;
};
