/*
 * Holds one account's identifier, texts, country code, provisioned flag and carrier handle as a
 * mutable object. An account is created with its identifier alone and completed through setters;
 * there is no setter for the identifier, so it stays fixed. Copies and comparisons work on the
 * contents, which lets a holder keep a snapshot and later tell whether anything differs. There is
 * no locking here, so an object that is still being changed must not be used from several threads
 * at once.
 */
#pragma once

// The daemon's account value: one voicemail account per subscription.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/voicemail/VMHandle.h"

class VMMutableAccount : public KQObject {
    KQ_CLASS(VMMutableAccount, KQObject)

public:
    static std::shared_ptr<VMMutableAccount> initWithUUID(const KQUUID& uuid) {
        // The constructor is protected, so std::make_shared could not reach it; the object is
        // created with new inside the class.
        auto account = std::shared_ptr<VMMutableAccount>(new VMMutableAccount());
        account->uuid_ = uuid;
        return account;
    }
    const KQUUID& UUID() const { return uuid_; }
    const std::string& accountDescription() const { return description_; }
    void setAccountDescription(std::string text) { description_ = std::move(text); }
    const std::string& abbreviatedAccountDescription() const { return abbreviated_; }
    void setAbbreviatedAccountDescription(std::string text) { abbreviated_ = std::move(text); }
    const std::string& isoCountryCode() const { return country_; }
    void setIsoCountryCode(std::string code) { country_ = std::move(code); }
    bool isProvisioned() const { return provisioned_; }
    void setProvisioned(bool provisioned) { provisioned_ = provisioned; }
    const std::shared_ptr<VMHandle>& handle() const { return handle_; }
    void setHandle(std::shared_ptr<VMHandle> handle) { handle_ = std::move(handle); }

    // The copy shares the handle object with the original. VMHandle has no setters, and setHandle
    // only swaps the pointer of one account, so later changes to either account do not show in the
    // other.
    std::shared_ptr<VMMutableAccount> mutableCopy() const {
        return std::shared_ptr<VMMutableAccount>(new VMMutableAccount(*this));
    }
    // Handles match by content, not by address: two separate handles of type 1 with the same value
    // are equal, two absent handles are equal, and an absent one never equals a present one. A new
    // field must be added here, or changes to it go unnoticed.
    bool isEqualToAccount(const VMMutableAccount& other) const {
        bool sameHandle = (!handle_ && !other.handle_) || (handle_ && other.handle_ && handle_->type() == other.handle_->type() &&
                                                           handle_->value() == other.handle_->value());
        return uuid_ == other.uuid_ && description_ == other.description_ && abbreviated_ == other.abbreviated_ &&
               country_ == other.country_ && provisioned_ == other.provisioned_ && sameHandle;
    }
    // An object of another class makes the cast yield null and compares unequal.
    bool isEqual(const KQObject& other) const override {
        auto* o = dynamic_cast<const VMMutableAccount*>(&other);
        return o && isEqualToAccount(*o);
    }
    // The login stays out: the handle describes only its type.
    std::string description() const override {
        return "<VMMutableAccount " + uuid_.UUIDString() + " provisioned=" + (provisioned_ ? "1" : "0") +
               (handle_ ? ' ' + handle_->description() : std::string()) + ">";
    }

protected:
    VMMutableAccount() = default;
    VMMutableAccount(const VMMutableAccount& other) = default;

private:
    KQUUID uuid_;
    std::string description_, abbreviated_, country_;
    // An account counts as unprovisioned until setProvisioned says otherwise.
    bool provisioned_ = false;
    std::shared_ptr<VMHandle> handle_;
};
using VMMutableAccountRef = std::shared_ptr<VMMutableAccount>;
