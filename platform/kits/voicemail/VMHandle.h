#pragma once

// Value types of the daemon's accounts: a mailbox handle (the login the
// carrier knows the account by) and what the carrier lets the account do.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

class VMHandle : public KQObject {
    KQ_CLASS(VMHandle, KQObject)

public:
    // Type 1 is a carrier login.
    static std::shared_ptr<VMHandle> initWithTypeValue(uint64_t type, std::string value) {
        auto handle = std::shared_ptr<VMHandle>(new VMHandle());
        handle->type_ = type;
        handle->value_ = std::move(value);
        return handle;
    }
    uint64_t type() const { return type_; }
    const std::string& value() const { return value_; }
    // The value is a login: it stays out of descriptions.
    std::string description() const override { return "<VMHandle type=" + std::to_string(type_) + ">"; }

protected:
    VMHandle() = default;

private:
    uint64_t type_ = 0;
    std::string value_;
};

class VMCapabilities : public KQObject {
    KQ_CLASS(VMCapabilities, KQObject)

public:
    static std::shared_ptr<VMCapabilities> initWithGreetingChangeMaximumDuration(bool greetingChangeSupported,
                                                                               double maximumGreetingDuration) {
        auto c = std::shared_ptr<VMCapabilities>(new VMCapabilities());
        c->greetingChange_ = greetingChangeSupported;
        c->maximumDuration_ = maximumGreetingDuration;
        return c;
    }
    bool isGreetingChangeSupported() const { return greetingChange_; }
    double maximumGreetingDuration() const { return maximumDuration_; }

protected:
    VMCapabilities() = default;

private:
    bool greetingChange_ = false;
    double maximumDuration_ = 0;
};
