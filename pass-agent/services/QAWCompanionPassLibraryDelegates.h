#pragma once

// What a watch pass-library object asks of the agent: its delegate carries
// out additions and deletions on the watch's companion payment-pass
// database, its data source answers the watch's secure elements and the
// payment web service.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAWCompanionPassLibrary;
class QKPass;
class QKPaymentWebService;

class QAWPassLibraryDelegate {
public:
    virtual ~QAWPassLibraryDelegate() = default;
    // Only the companion database forgets the card: the watch's secure element
    // is not told and the default card is not chosen again.
    virtual void passLibraryRequestsDeletionOfPassWithUniqueIDCompletion(const std::shared_ptr<QAWCompanionPassLibrary>& library,
                                                                         const std::string& uniqueID,
                                                                         std::function<void()> completion) = 0;
    // Payment passes are saved; the completion runs on the main queue once every save completed.
    virtual void passLibraryRequestsAdditionOfPassesCompletion(const std::shared_ptr<QAWCompanionPassLibrary>& library,
                                                               const std::vector<std::shared_ptr<QKPass>>& passes,
                                                               std::function<void()> completion) = 0;
    virtual void passLibraryRequestsMigrateData(const std::shared_ptr<QAWCompanionPassLibrary>& library) = 0;
};

class QAWCompanionPassLibraryDataSource {
public:
    virtual ~QAWCompanionPassLibraryDataSource() = default;
    // The paired watch's secure elements; nil when it reports none.
    virtual std::optional<std::vector<std::string>> secureElementIdentifiers() = 0;
    virtual std::shared_ptr<QKPaymentWebService> paymentWebService() = 0;
};
