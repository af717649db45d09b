/*
 * Defines the value objects that carry parsed sample data as a tree: an account holds one provider
 * and a list of batches, and the provider holds its gateway. They start out empty and are filled
 * through setters by the parser, which gives out an account only once provider, gateway and
 * batches are set. The loader relies on this and follows provider() and gateway() without null
 * checks. The loader keeps the accounts in its cache and hands out shared pointers to the same
 * objects, so a change made through one is seen by later lookups.
 */
#pragma once

// Made-up provider accounts of developer builds, read from the sample account
// files among the app's resources. Sample providers and gateways are known
// everywhere by the prefixes of their identifiers.

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

// The parser joins prefix and identifier with an underscore that is not part of the constant: "42"
// in the file becomes "SIMULATOR_SAMPLE_PROVIDER_BATCH_PREFIX_42".
inline constexpr const char QVClinicalSampleAccountProviderBatchIDPrefix[] = "SIMULATOR_SAMPLE_PROVIDER_BATCH_PREFIX";
inline constexpr const char QVClinicalSampleAccountGatewayIDPrefix[] = "SIMULATOR_SAMPLE_GATEWAY_PREFIX";

using QVClinicalSampleProperties = std::map<std::string, std::string>;

// What a provider and its gateway both carry: the prefixed identifier, the
// title and the text entries of their JSON objects.
class QVClinicalSampleAccountEntry : public KQObject {
    KQ_CLASS(QVClinicalSampleAccountEntry, KQObject)

public:
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // Includes the "identifier" and "title" entries themselves. The "identifier" found here is the
    // bare text of the file, while identifier() has the prefix.
    const QVClinicalSampleProperties& properties() const { return properties_; }
    void setProperties(QVClinicalSampleProperties properties) { properties_ = std::move(properties); }

protected:
    QVClinicalSampleAccountEntry() = default;

private:
    std::string identifier_, title_;
    QVClinicalSampleProperties properties_;
};

class QVClinicalSampleAccountProviderGateway : public QVClinicalSampleAccountEntry {
    KQ_CLASS(QVClinicalSampleAccountProviderGateway, QVClinicalSampleAccountEntry)

public:
    static std::shared_ptr<QVClinicalSampleAccountProviderGateway> init();

protected:
    QVClinicalSampleAccountProviderGateway() = default;
};

class QVClinicalSampleAccountProvider : public QVClinicalSampleAccountEntry {
    KQ_CLASS(QVClinicalSampleAccountProvider, QVClinicalSampleAccountEntry)

public:
    static std::shared_ptr<QVClinicalSampleAccountProvider> init();
    const std::shared_ptr<QVClinicalSampleAccountProviderGateway>& gateway() const { return gateway_; }
    void setGateway(std::shared_ptr<QVClinicalSampleAccountProviderGateway> gateway) { gateway_ = std::move(gateway); }

protected:
    QVClinicalSampleAccountProvider() = default;

private:
    // Null until set. An account has to have its gateway before the loader sees it.
    std::shared_ptr<QVClinicalSampleAccountProviderGateway> gateway_;
};

// One batch of FHIR resources keyed by resource type, passed on unread.
class QVClinicalSampleAccountDataBatch : public KQObject {
    KQ_CLASS(QVClinicalSampleAccountDataBatch, KQObject)

public:
    static std::shared_ptr<QVClinicalSampleAccountDataBatch> init();
    const nlohmann::json& resourceObjectsByResourceType() const { return resources_; }
    void setResourceObjectsByResourceType(nlohmann::json resources) { resources_ = std::move(resources); }

protected:
    QVClinicalSampleAccountDataBatch() = default;

private:
    // Starts as an empty object and not as JSON null, so a batch that was never filled still dumps
    // as {}.
    nlohmann::json resources_ = nlohmann::json::object();
};
using QVClinicalSampleAccountDataBatchRef = std::shared_ptr<QVClinicalSampleAccountDataBatch>;

class QVClinicalSampleAccount : public KQObject {
    KQ_CLASS(QVClinicalSampleAccount, KQObject)

public:
    static std::shared_ptr<QVClinicalSampleAccount> init();
    const QVClinicalSampleProperties& properties() const { return properties_; }
    void setProperties(QVClinicalSampleProperties properties) { properties_ = std::move(properties); }
    const std::shared_ptr<QVClinicalSampleAccountProvider>& provider() const { return provider_; }
    void setProvider(std::shared_ptr<QVClinicalSampleAccountProvider> provider) { provider_ = std::move(provider); }
    const std::vector<QVClinicalSampleAccountDataBatchRef>& batches() const { return batches_; }
    void setBatches(std::vector<QVClinicalSampleAccountDataBatchRef> batches) { batches_ = std::move(batches); }

protected:
    QVClinicalSampleAccount() = default;

private:
    QVClinicalSampleProperties properties_;
    std::shared_ptr<QVClinicalSampleAccountProvider> provider_;
    // Kept in file order, which matters because the loader ingests only the front one. An empty
    // list is allowed here and is reported when the account is connected.
    std::vector<QVClinicalSampleAccountDataBatchRef> batches_;
};
using QVClinicalSampleAccountRef = std::shared_ptr<QVClinicalSampleAccount>;

#include "platform/core/KQError.h"
// The invalid-argument error of the health domain every sample failure is.
KQErrorRef QVClinicalSampleAccountError(const std::string& description);
