#pragma once

// Health-records accounts as the health-records store keeps them: the
// provider gateways they log in through, the brands those show, the owner of
// an account and the private source its records carry. Accounts, gateways and
// brands are immutable once made; an account is copied, never changed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/stores/health/XJSource.h"

class XJClinicalBrand : public KQObject {
    KQ_CLASS(XJClinicalBrand, KQObject)

public:
    static std::shared_ptr<const XJClinicalBrand> brandWithExternalIDTitle(std::string externalID, std::string title);
    // The batch ID names the directory batch the brand came in (empty when unknown).
    static std::shared_ptr<const XJClinicalBrand> brandWithExternalIDBatchIDTitle(std::string externalID, std::string batchID,
                                                                                  std::string title);
    const std::string& externalID() const { return externalID_; }
    const std::string& batchID() const { return batchID_; }
    const std::string& title() const { return title_; }
    std::string description() const override;

protected:
    XJClinicalBrand() = default;

private:
    std::string externalID_, batchID_, title_;
};
using XJClinicalBrandRef = std::shared_ptr<const XJClinicalBrand>;

// Anything shown with a provider's logo.
class XJClinicalBrandable {
public:
    virtual ~XJClinicalBrandable() = default;
    virtual XJClinicalBrandRef brand() const = 0;
};

// Gateway status: 0 unknown, 1 active, 2 disabled, 3 removed.
inline constexpr int64_t XJClinicalGatewayStatusUnknown = 0;
inline constexpr int64_t XJClinicalGatewayStatusActive = 1;
inline constexpr int64_t XJClinicalGatewayStatusDisabled = 2;
inline constexpr int64_t XJClinicalGatewayStatusRemoved = 3;

inline constexpr int64_t XJClinicalGatewayTypeUnknown = 0;
inline constexpr int64_t XJClinicalGatewayTypePortal = 1;
inline constexpr int64_t XJClinicalGatewayTypeStatic = 2;

class XJClinicalGateway : public KQObject, public XJClinicalBrandable {
    KQ_CLASS(XJClinicalGateway, KQObject)

public:
    struct Fields {
        std::string externalID{};
        std::string title{};
        std::string subtitle{};
        int64_t status = XJClinicalGatewayStatusActive;
        // Where the provider's login page is; the store adds the session's state.
        std::string loginURL{};
        XJClinicalBrandRef brand{};
        // What the provider says of its portal, shown under the gateway's title.
        std::string displayableDescription{};
        // 0 unknown, 1 a provider's portal, 2 a static (simulated) gateway.
        int64_t type = XJClinicalGatewayTypeUnknown;
        // The provider's own page about connecting, from the provider directory: outside text.
        std::optional<std::string> informationURL{};
    };
    static std::shared_ptr<const XJClinicalGateway> gatewayWithFields(Fields fields);
    const std::string& externalID() const { return fields_.externalID; }
    const std::string& title() const { return fields_.title; }
    const std::string& subtitle() const { return fields_.subtitle; }
    int64_t status() const { return fields_.status; }
    const std::string& loginURL() const { return fields_.loginURL; }
    const std::string& displayableDescription() const { return fields_.displayableDescription; }
    int64_t type() const { return fields_.type; }
    const std::optional<std::string>& informationURL() const { return fields_.informationURL; }
    XJClinicalBrandRef brand() const override { return fields_.brand; }
    std::string description() const override;

protected:
    XJClinicalGateway() = default;

private:
    Fields fields_;
};
using XJClinicalGatewayRef = std::shared_ptr<const XJClinicalGateway>;

class XJAccountOwner : public KQObject {
    KQ_CLASS(XJAccountOwner, KQObject)

public:
    static std::shared_ptr<const XJAccountOwner> ownerWithNameBirthDate(std::optional<std::string> name, XJMedicalDateRef birthDate);
    // The same, with the provider's patient resource as a record of its own.
    static std::shared_ptr<const XJAccountOwner> ownerWithNameBirthDatePatientRecord(std::optional<std::string> name, XJMedicalDateRef birthDate,
                                                                                    XJMedicalRecordRef patientRecord);
    const std::optional<std::string>& name() const { return name_; }
    const XJMedicalDateRef& birthDate() const { return birthDate_; }
    // Nil when the provider sent no patient resource.
    const XJMedicalRecordRef& patientRecord() const { return patientRecord_; }

protected:
    XJAccountOwner() = default;

private:
    std::optional<std::string> name_;
    XJMedicalDateRef birthDate_;
    XJMedicalRecordRef patientRecord_;
};
using XJAccountOwnerRef = std::shared_ptr<const XJAccountOwner>;

// Account state: 0 pending, 1 shown by its gateway's status, 2 inactive, 3 error.
inline constexpr int64_t XJClinicalAccountStatePending = 0;
inline constexpr int64_t XJClinicalAccountStateGateway = 1;
inline constexpr int64_t XJClinicalAccountStateInactive = 2;
inline constexpr int64_t XJClinicalAccountStateError = 3;

class XJClinicalAccount : public KQObject, public XJClinicalBrandable {
    KQ_CLASS(XJClinicalAccount, KQObject)

public:
    struct Fields {
        KQUUID identifier;
        std::string title;
        std::string subtitle;
        XJClinicalBrandRef brand;
        XJClinicalGatewayRef gateway;
        int64_t state = XJClinicalAccountStateGateway;
        bool needsRelogin = false;
        std::optional<KQDate> lastFetchDate;
        std::optional<KQDate> lastFullFetchDate;
        // The source the account's records carry; no app shares it.
        XJSourceRef clinicalSource;
        XJAccountOwnerRef owner;
    };
    static std::shared_ptr<const XJClinicalAccount> accountWithFields(Fields fields);
    // A new account of the same fields (accounts are never changed in place).
    std::shared_ptr<KQObject> copy() const override;

    const KQUUID& identifier() const { return fields_.identifier; }
    const std::string& title() const { return fields_.title; }
    const std::string& subtitle() const { return fields_.subtitle; }
    XJClinicalBrandRef brand() const override { return fields_.brand; }
    const XJClinicalGatewayRef& gateway() const { return fields_.gateway; }
    int64_t state() const { return fields_.state; }
    bool needsRelogin() const { return fields_.needsRelogin; }
    bool hasErrorState() const { return fields_.state == XJClinicalAccountStateError; }
    const std::optional<KQDate>& lastFetchDate() const { return fields_.lastFetchDate; }
    const std::optional<KQDate>& lastFullFetchDate() const { return fields_.lastFullFetchDate; }
    const XJSourceRef& clinicalSource() const { return fields_.clinicalSource; }
    const XJAccountOwnerRef& owner() const { return fields_.owner; }
    const Fields& fields() const { return fields_; }
    std::string description() const override;

protected:
    XJClinicalAccount() = default;

private:
    Fields fields_;
};
using XJClinicalAccountRef = std::shared_ptr<const XJClinicalAccount>;

// What ending a login session brought: the account made or refreshed (none
// when the login gave none), and the persistent ID of another credential that
// the provider offered in place of the account's.
struct XJClinicalLoginResult {
    XJClinicalAccountRef account;
    std::optional<std::string> alternateCredentialPersistentID;
};

// Ingestion state: 0 idle, 1 ingesting.
inline constexpr int64_t XJHealthRecordsIngestionStateIdle = 0;
inline constexpr int64_t XJHealthRecordsIngestionStateIngesting = 1;

class XJHealthRecordsIngestionStateListener {
public:
    virtual ~XJHealthRecordsIngestionStateListener() = default;
    virtual void healthRecordsIngestionStateDidChange(int64_t state) = 0;
};

// Errors of the accounts half, in XJHealthRecordsErrorDomain.
inline constexpr int64_t XJHealthRecordsErrorLoginSession = 4;
inline constexpr int64_t XJHealthRecordsErrorInvalidDocument = 5;
inline constexpr int64_t XJHealthRecordsErrorBrandLogoNotFound = 608;

// How long a begun login session may be ended.
inline constexpr double XJClinicalLoginSessionLifetime = 15 * 60.0;
