#pragma once

// The voicemail daemon's connection service, declared once for the daemon
// and its clients: what the daemon exports (VMServerQIPCProtocol with its
// account and greeting halves) and what a client exports to hear of changes
// (VMClientQIPCProtocol). Record identifiers travel as signed 64-bit
// integers, lists of them as arrays of numbers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQProgress.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/kits/voicemail/VMVoicemail.h"

inline constexpr const char VMQIPCConnServiceName[] = "com.orvane.voicemail.daemon";
// System-wide: the daemon serves again.
inline constexpr const char VMQIPCConnectionAvailable[] = "com.orvane.voicemail.daemon.available";
// A client holds this entitlement as a true boolean or a non-zero number.
inline constexpr const char VMVoicemailClientEntitlement[] = "com.orvane.merrowly.client";

// Whether an entitlement value grants: only a true boolean or a non-zero number does.
bool VMEntitlementValueGrants(const KQValue& value);

class VMAccountManagerQIPCServer {
public:
    virtual ~VMAccountManagerQIPCServer() = default;
    virtual void accounts(std::function<void(std::vector<VMAccountRef>)> reply) = 0;
    virtual void isPasscodeChangeSupportedForAccountUUIDReply(KQUUID account, std::function<void(bool)> reply) = 0;
    virtual void minimumPasscodeLengthForAccountUUIDReply(KQUUID account, std::function<void(int64_t)> reply) = 0;
    virtual void maximumPasscodeLengthForAccountUUIDReply(KQUUID account, std::function<void(int64_t)> reply) = 0;
    virtual void setPasscodeForAccountUUIDReply(std::string passcode, KQUUID account,
                                                std::function<void(bool, KQErrorRef)> reply) = 0;
};

class VMGreetingManagerQIPCServer {
public:
    virtual ~VMGreetingManagerQIPCServer() = default;
    virtual void isGreetingChangeSupportedForAccountUUIDReply(KQUUID account, std::function<void(bool)> reply) = 0;
    virtual void maximumGreetingDurationForAccountUUIDReply(KQUUID account, std::function<void(double)> reply) = 0;
    virtual void greetingForAccountUUIDReply(KQUUID account,
                                             std::function<void(VMVoicemailGreetingRef, KQErrorRef)> reply) = 0;
    virtual void setGreetingForAccountUUIDReply(VMVoicemailGreetingRef greeting, KQUUID account,
                                                std::function<void(bool, KQErrorRef)> reply) = 0;
};

class VMServerQIPCProtocol : public VMAccountManagerQIPCServer, public VMGreetingManagerQIPCServer {
public:
    using InitialStateReply = std::function<void(VMVoicemailCapabilitiesRef capabilities,
                                                 std::vector<VMVoicemailRef> voicemails, bool subscribed, bool online,
                                                 bool syncInProgress, bool transcribing)>;
    using VoicemailsReply = std::function<void(std::vector<VMVoicemailRef>)>;

    // The greeting half's operations again, as this protocol's own: the operations table calls them
    // through member pointers of this class, and one taken from the second base carries that base's
    // offset, which the sanitizer's type check on the call reads as a wrong object.
    void isGreetingChangeSupportedForAccountUUIDReply(KQUUID account, std::function<void(bool)> reply) override = 0;
    void maximumGreetingDurationForAccountUUIDReply(KQUUID account, std::function<void(double)> reply) override = 0;
    void greetingForAccountUUIDReply(KQUUID account,
                                     std::function<void(VMVoicemailGreetingRef, KQErrorRef)> reply) override = 0;
    void setGreetingForAccountUUIDReply(VMVoicemailGreetingRef greeting, KQUUID account,
                                        std::function<void(bool, KQErrorRef)> reply) override = 0;

    virtual void requestInitialState(InitialStateReply reply) = 0;
    // Served through the progress mirror: the client's progress follows the
    // daemon's through transcriptionProgressDidChange pushes.
    virtual void requestTranscriptionProgress(std::function<void(bool)> reply) = 0;
    virtual void synchronize() = 0;
    virtual void allVoicemails(VoicemailsReply reply) = 0;
    virtual void setTrashedForIdentifiers(KQArray identifiers) = 0;
    virtual void removeVoicemailFromTrashWithIdentifier(int64_t identifier) = 0;
    virtual void setDeletedForIdentifier(int64_t identifier) = 0;
    virtual void setDeletedForIdentifiers(KQArray identifiers) = 0;
    virtual void setReadForIdentifier(int64_t identifier) = 0;
    virtual void setReadForIdentifiers(KQArray identifiers) = 0;
    virtual void retrieveDataForIdentifier(int64_t identifier) = 0;
    virtual void removeAllVoicemails() = 0;
    virtual void reportTranscriptionProblemForIdentifier(int64_t identifier) = 0;
    virtual void reportTranscriptionRatedAccurateForIdentifier(bool accurate, int64_t identifier) = 0;
    virtual void obliterate() = 0;
};

class VMClientQIPCProtocol {
public:
    virtual ~VMClientQIPCProtocol() = default;
    virtual void setCapabilities(VMVoicemailCapabilitiesRef capabilities) = 0;
    virtual void setStorageUsage(uint64_t usage) = 0;
    virtual void voicemailsUpdated(std::vector<VMVoicemailRef> voicemails) = 0;
    virtual void setSubscribed(bool subscribed) = 0;
    virtual void setOnline(bool online) = 0;
    virtual void setTranscribing(bool transcribing) = 0;
    virtual void setSyncInProgress(bool syncInProgress) = 0;
    virtual void updateAccounts(std::vector<VMAccountRef> accounts) = 0;
    // The progress mirror: the daemon's transcription progress counts.
    virtual void transcriptionProgressDidChange(int64_t completed, int64_t total) = 0;
};

std::shared_ptr<KQQIPCInterface> VMAccountManagerQIPCServerInterface();
std::shared_ptr<KQQIPCInterface> VMGreetingManagerQIPCServerInterface();
// Every operation of the three halves: what the daemon exports and its clients call.
std::shared_ptr<KQQIPCInterface> voicemailServerQIPCInterface();
std::shared_ptr<KQQIPCInterface> voicemailClientQIPCInterface();
