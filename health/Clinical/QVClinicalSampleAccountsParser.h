#pragma once

// Reads one sample account file ("<name>.json" among the app's resources).
// Every failure is an invalid-argument error of the health domain; one bad
// element fails the whole file.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "health/Clinical/QVClinicalSampleAccount.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

class QVClinicalSampleAccountsParser : public KQObject {
    KQ_CLASS(QVClinicalSampleAccountsParser, KQObject)

public:
    static std::shared_ptr<QVClinicalSampleAccountsParser> initWithAccountFilename(std::string accountFilename);
    std::optional<std::vector<QVClinicalSampleAccountRef>> parsedAccountsWithError(KQErrorRef* error) const;

    std::optional<std::vector<QVClinicalSampleAccountRef>> _parseAccountsFromJSONData(const std::string& jsonData,
                                                                                      KQErrorRef* error) const;
    std::shared_ptr<QVClinicalSampleAccountProvider> _parseProviderFromSampleAccountJSONDict(const nlohmann::json& dict,
                                                                                             KQErrorRef* error) const;
    std::shared_ptr<QVClinicalSampleAccountProviderGateway> _parseGatewayFromProviderJSONDict(const nlohmann::json& dict,
                                                                                              KQErrorRef* error) const;
    std::optional<std::vector<QVClinicalSampleAccountDataBatchRef>> _parseBatchesFromSampleAccountJSONDict(
        const nlohmann::json& dict, KQErrorRef* error) const;

    // The object itself (no key) or the object under `subElement`; nil with a
    // type error naming the key (or the whole object) otherwise.
    static const nlohmann::json* _jsonDictionaryFromJSONObjectSubElement(const nlohmann::json& object,
                                                                          const std::optional<std::string>& subElement,
                                                                          KQErrorRef* error);
    static QVClinicalSampleProperties _stringOnlyDictionaryFromJSONDictionary(const nlohmann::json& object);

    const std::string& accountFilename() const { return accountFilename_; }
    void setAccountFilename(std::string accountFilename) { accountFilename_ = std::move(accountFilename); }

protected:
    QVClinicalSampleAccountsParser() = default;

private:
    std::string accountFilename_;
};
