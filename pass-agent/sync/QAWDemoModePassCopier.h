#pragma once

// In store demo mode the watch gets the phone's payment cards by copying: the
// copier saves the phone's payment passes into the watch's companion
// payment-pass database, from which the ordinary sync carries them on.
// Outside demo mode every call does nothing and reads nothing.

#include <memory>

class QAWCompanionPaymentPassDatabase;
class QKPass;
class QKPassLibrary;
class QKPaymentPass;

class QAWDemoModePassCopier {
public:
    static std::shared_ptr<QAWDemoModePassCopier> initWithCompanionPaymentPassDatabase(
        std::shared_ptr<QAWCompanionPaymentPassDatabase> database);

    // Copies every phone payment pass the database lacks or holds in an older version.
    void performFullSyncWithPassLibrary(QKPassLibrary& library);
    // Copies that pass if it is such a payment pass.
    void noteCompanionPassAddedOrUpdated(const std::shared_ptr<QKPass>& pass);

    void _addCompanionPaymentPass(const std::shared_ptr<QKPaymentPass>& pass);
    // Existing (the database's) or phone pass may be none.
    static bool _shouldReplaceExistingPaymentPassWithCompanionPass(const std::shared_ptr<QKPaymentPass>& existing,
                                                                   const std::shared_ptr<QKPaymentPass>& phone);

    const std::shared_ptr<QAWCompanionPaymentPassDatabase>& database() const { return database_; }

private:
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database_;
};
