/*
 * Defines the abstract contracts through which voicemail greetings are read, replaced and watched.
 * The data source answers its two capability questions by return value, while fetching and saving
 * finish through completions. Changes are announced as a will-change and did-change pair, once at
 * the data source's level and once more at the manager's, each naming the sender and the account.
 * Notices have empty default bodies, so an observer overrides only those it needs; the data
 * source's operations must all be implemented.
 */
#pragma once

// How the daemon's greeting manager, its data source and the manager's
// delegates meet.

#include <functional>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/voicemail/VMVoicemail.h"

class VMGreetingDataSource;

class VMGreetingDataSourceDelegate {
public:
    virtual ~VMGreetingDataSourceDelegate() = default;
    virtual void greetingDataSourceGreetingWillChangeForAccountUUID(const std::shared_ptr<VMGreetingDataSource>&,
                                                                    const KQUUID&) {}
    virtual void greetingDataSourceGreetingDidChangeForAccountUUID(const std::shared_ptr<VMGreetingDataSource>&,
                                                                   const KQUUID&) {}
};

class VMGreetingDataSource {
public:
    using FetchCompletion = std::function<void(VMVoicemailGreetingRef, KQErrorRef)>;
    using SaveCompletion = std::function<void(bool, KQErrorRef)>;
    virtual ~VMGreetingDataSource() = default;
    virtual bool isGreetingChangeSupportedForAccountUUID(const KQUUID& account) = 0;
    virtual double maximumGreetingDurationForAccountUUID(const KQUUID& account) = 0;
    // Nothing is returned, so a caller takes the greeting or the error from the completion and
    // must not assume either is ready when the call comes back.
    virtual void greetingForAccountUUIDCompletion(const KQUUID& account, FetchCompletion completion) = 0;
    virtual void setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting, const KQUUID& account,
                                                     SaveCompletion completion) = 0;
};

// A forward declaration is enough because the delegate only names the manager inside a shared_ptr;
// code that uses the sender has to include its definition.
class VMGreetingManager;

class VMGreetingManagerDelegate {
public:
    virtual ~VMGreetingManagerDelegate() = default;
    virtual void greetingManagerGreetingWillChangeForAccountUUID(const std::shared_ptr<VMGreetingManager>&,
                                                                 const KQUUID&) {}
    virtual void greetingManagerGreetingDidChangeForAccountUUID(const std::shared_ptr<VMGreetingManager>&,
                                                                const KQUUID&) {}
};
