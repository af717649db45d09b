/*
 * Holds plain, changeable option values that are created through init(), since the constructors
 * are protected, and then filled in by setters. The setters neither check their argument nor take
 * a lock, so finish setting an object before another thread reads it.
 */
#pragma once

// Options handed to a sync client when its activity begins
// (XTYSyncOptions, archivable: it crosses the client's activity service),
// and the coordinator's own options (XTYOptions).

#include <memory>
#include <optional>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/kits/twinsync/XTYDefines.h"

class XTYSyncOptions : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTYSyncOptions, KQObject)

public:
    // A fresh object is not a dry run, has the Initial type, and carries no identifiers, test
    // input or jobs.
    static std::shared_ptr<XTYSyncOptions> init();
    static std::shared_ptr<XTYSyncOptions> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    bool dryRun() const { return dryRun_; }
    void setDryRun(bool v) { dryRun_ = v; }
    // A property-list value, or nil.
    const KQValue& testInput() const { return testInput_; }
    // The decoder asks for property-list classes only, so keep the value within them if it is to
    // be archived.
    void setTestInput(KQValue v) { testInput_ = std::move(v); }
    const std::optional<KQUUID>& pairingIdentifier() const { return pairingIdentifier_; }
    void setPairingIdentifier(std::optional<KQUUID> v) { pairingIdentifier_ = v; }
    const std::optional<KQUUID>& sessionIdentifier() const { return sessionIdentifier_; }
    void setSessionIdentifier(std::optional<KQUUID> v) { sessionIdentifier_ = v; }
    XTYSyncSessionType syncSessionType() const { return type_; }
    void setSyncSessionType(XTYSyncSessionType v) { type_ = v; }
    // Activity labels a client-requested sync is limited to; empty for all.
    const KQArray& jobs() const { return jobs_; }
    // The decoder keeps string elements only; others do not survive archiving.
    void setJobs(KQArray v) { jobs_ = std::move(v); }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;

protected:
    XTYSyncOptions() = default;

private:
    bool dryRun_ = false;
    KQValue testInput_;
    // Empty means that no identifier was set, which is distinct from any UUID value.
    std::optional<KQUUID> pairingIdentifier_;
    std::optional<KQUUID> sessionIdentifier_;
    XTYSyncSessionType type_ = XTYSyncSessionType::Initial;
    KQArray jobs_;
};

// Has no coder methods, so unlike XTYSyncOptions it cannot be archived.
class XTYOptions : public KQObject {
    KQ_CLASS(XTYOptions, KQObject)

public:
    static std::shared_ptr<XTYOptions> init() { return std::shared_ptr<XTYOptions>(new XTYOptions()); }
    bool dryRun() const { return dryRun_; }
    void setDryRun(bool v) { dryRun_ = v; }

protected:
    XTYOptions() = default;

private:
    bool dryRun_ = false;
};
