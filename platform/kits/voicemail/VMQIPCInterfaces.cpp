/*
 * Describes the voicemail protocols to the connection layer, in both directions. For each
 * direction a remote proxy turns typed calls into named messages, and an operation table ties the
 * same names to the protocol's methods. The account and greeting tables are templates, used both
 * for their own small interfaces and for the full server interface, so their names cannot drift
 * apart. Adding an operation to the server or client protocol means changing the proxy and the
 * table together, with identical names. Each interface is built on first use and then shared by
 * later callers.
 */
#include "platform/kits/voicemail/VMQIPCInterfaces.h"

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCLastingInterface.h"

// A boolean counts as it is and a number counts when it is not zero, so 1 grants and 0 does not.
// Any other kind of value, text included, grants nothing.
bool VMEntitlementValueGrants(const KQValue& value) {
    if (value.isBool()) return value.boolValue();
    if (value.isNumber()) return value.doubleValue() != 0;
    return false;
}

namespace {


// The proxy for calls towards the daemon. Each override passes its arguments on in the order of
// the colons in the operation name, with the reply block, where there is one, last. The name is a
// plain string that the compiler does not compare with the table in voicemailServerQIPCInterface,
// so a rename has to be made in both places.
class VMServerRemote : public KQQIPCRemoteProxy<VMServerQIPCProtocol> {
public:
    void accounts(std::function<void(std::vector<VMAccountRef>)> r) override { call("accounts:", std::move(r)); }
    void isPasscodeChangeSupportedForAccountUUIDReply(KQUUID a, std::function<void(bool)> r) override {
        call("isPasscodeChangeSupportedForAccountUUID:reply:", a, std::move(r));
    }
    void minimumPasscodeLengthForAccountUUIDReply(KQUUID a, std::function<void(int64_t)> r) override {
        call("minimumPasscodeLengthForAccountUUID:reply:", a, std::move(r));
    }
    void maximumPasscodeLengthForAccountUUIDReply(KQUUID a, std::function<void(int64_t)> r) override {
        call("maximumPasscodeLengthForAccountUUID:reply:", a, std::move(r));
    }
    void setPasscodeForAccountUUIDReply(std::string p, KQUUID a, std::function<void(bool, KQErrorRef)> r) override {
        call("setPasscode:forAccountUUID:reply:", p, a, std::move(r));
    }
    void isGreetingChangeSupportedForAccountUUIDReply(KQUUID a, std::function<void(bool)> r) override {
        call("isGreetingChangeSupportedForAccountUUID:reply:", a, std::move(r));
    }
    void maximumGreetingDurationForAccountUUIDReply(KQUUID a, std::function<void(double)> r) override {
        call("maximumGreetingDurationForAccountUUID:reply:", a, std::move(r));
    }
    void greetingForAccountUUIDReply(KQUUID a, std::function<void(VMVoicemailGreetingRef, KQErrorRef)> r) override {
        call("greetingForAccountUUID:reply:", a, std::move(r));
    }
    void setGreetingForAccountUUIDReply(VMVoicemailGreetingRef g, KQUUID a,
                                        std::function<void(bool, KQErrorRef)> r) override {
        call("setGreeting:forAccountUUID:reply:", g, a, std::move(r));
    }
    void requestInitialState(InitialStateReply r) override { call("requestInitialState:", std::move(r)); }
    void requestTranscriptionProgress(std::function<void(bool)> r) override {
        call("requestTranscriptionProgress:", std::move(r));
    }
    // This takes no reply block, so the caller learns nothing from the call itself about when or
    // whether the work was done. The same holds for the operations below that change, retrieve or
    // report on voicemails.
    void synchronize() override { call("synchronize"); }
    void allVoicemails(VoicemailsReply r) override { call("allVoicemails:", std::move(r)); }
    // KQArray does not tell the compiler what its elements are; the table narrows them with
    // identifierArrayClasses.
    void setTrashedForIdentifiers(KQArray ids) override { call("setTrashedForIdentifiers:", ids); }
    void removeVoicemailFromTrashWithIdentifier(int64_t id) override {
        call("removeVoicemailFromTrashWithIdentifier:", id);
    }
    void setDeletedForIdentifier(int64_t id) override { call("setDeletedForIdentifier:", id); }
    void setDeletedForIdentifiers(KQArray ids) override { call("setDeletedForIdentifiers:", ids); }
    void setReadForIdentifier(int64_t id) override { call("setReadForIdentifier:", id); }
    void setReadForIdentifiers(KQArray ids) override { call("setReadForIdentifiers:", ids); }
    void retrieveDataForIdentifier(int64_t id) override { call("retrieveDataForIdentifier:", id); }
    void removeAllVoicemails() override { call("removeAllVoicemails"); }
    void reportTranscriptionProblemForIdentifier(int64_t id) override {
        call("reportTranscriptionProblemForIdentifier:", id);
    }
    // The rating comes before the identifier, as in the operation name. A bool and an integer
    // convert into each other silently, so a caller who swaps them still compiles.
    void reportTranscriptionRatedAccurateForIdentifier(bool accurate, int64_t id) override {
        call("reportTranscriptionRatedAccurate:forIdentifier:", accurate, id);
    }
    void obliterate() override { call("obliterate"); }
};

// The proxy for the opposite direction, used to push state to a client. None of its operations has
// a reply, so the sender gets no answer about what the client did with a value. The names must
// match the table in voicemailClientQIPCInterface.
class VMClientRemote : public KQQIPCRemoteProxy<VMClientQIPCProtocol> {
public:
    void setCapabilities(VMVoicemailCapabilitiesRef c) override { call("setCapabilities:", c); }
    void setStorageUsage(uint64_t u) override { call("setStorageUsage:", u); }
    void voicemailsUpdated(std::vector<VMVoicemailRef> v) override { call("voicemailsUpdated:", v); }
    void setSubscribed(bool v) override { call("setSubscribed:", v); }
    void setOnline(bool v) override { call("setOnline:", v); }
    void setTranscribing(bool v) override { call("setTranscribing:", v); }
    void setSyncInProgress(bool v) override { call("setSyncInProgress:", v); }
    void updateAccounts(std::vector<VMAccountRef> a) override { call("updateAccounts:", a); }
    // Both numbers travel in one message, so 3 of 10 arrives as a pair and the receiver never
    // combines a new count with an old total.
    void transcriptionProgressDidChange(int64_t completed, int64_t total) override {
        call("transcriptionProgressDidChange:total:", completed, total);
    }
};

// Identifier lists: an array whose elements are numbers (others are skipped by the daemon).
const KQClassSet& identifierArrayClasses() {
    // Built at the first call and then shared, so the three operations that take identifier lists
    // accept the same classes.
    static const KQClassSet classes{KQValueClasses::array(), KQValueClasses::number()};
    return classes;
}

// The halves' operations, as operations of the protocol `P` that adopts them.
template <class P>
std::vector<KQQIPCOperation> accountOperations() {
    using A = VMAccountManagerQIPCServer;
    using F1 = void (P::*)(std::function<void(std::vector<VMAccountRef>)>);
    using F2 = void (P::*)(KQUUID, std::function<void(bool)>);
    using F3 = void (P::*)(KQUUID, std::function<void(int64_t)>);
    using F4 = void (P::*)(std::string, KQUUID, std::function<void(bool, KQErrorRef)>);
    // The pointers are taken from the account half and cast to members of P, so that one list can
    // hold them beside P's own operations. The casts compile only when P is that half or derives
    // from it, and they spell out the full signature, so a changed parameter in the protocol stops
    // the build here.
    return {
        KQQIPCOperation("accounts:", static_cast<F1>(&A::accounts)),
        KQQIPCOperation("isPasscodeChangeSupportedForAccountUUID:reply:",
                        static_cast<F2>(&A::isPasscodeChangeSupportedForAccountUUIDReply)),
        KQQIPCOperation("minimumPasscodeLengthForAccountUUID:reply:",
                        static_cast<F3>(&A::minimumPasscodeLengthForAccountUUIDReply)),
        KQQIPCOperation("maximumPasscodeLengthForAccountUUID:reply:",
                        static_cast<F3>(&A::maximumPasscodeLengthForAccountUUIDReply)),
        KQQIPCOperation("setPasscode:forAccountUUID:reply:", static_cast<F4>(&A::setPasscodeForAccountUUIDReply)),
    };
}

// Works like accountOperations, but names the methods through P. For an inherited method such a
// pointer still has the type of the class that declares it, which is why the casts to P are needed
// here too.
template <class P>
std::vector<KQQIPCOperation> greetingOperations() {
    using F1 = void (P::*)(KQUUID, std::function<void(bool)>);
    using F2 = void (P::*)(KQUUID, std::function<void(double)>);
    using F3 = void (P::*)(KQUUID, std::function<void(VMVoicemailGreetingRef, KQErrorRef)>);
    using F4 = void (P::*)(VMVoicemailGreetingRef, KQUUID, std::function<void(bool, KQErrorRef)>);
    return {
        KQQIPCOperation("isGreetingChangeSupportedForAccountUUID:reply:",
                        static_cast<F1>(&P::isGreetingChangeSupportedForAccountUUIDReply)),
        KQQIPCOperation("maximumGreetingDurationForAccountUUID:reply:",
                        static_cast<F2>(&P::maximumGreetingDurationForAccountUUIDReply)),
        KQQIPCOperation("greetingForAccountUUID:reply:", static_cast<F3>(&P::greetingForAccountUUIDReply)),
        KQQIPCOperation("setGreeting:forAccountUUID:reply:", static_cast<F4>(&P::setGreetingForAccountUUIDReply)),
    };
}

}  // namespace

// Offers the account operations alone, under the same names as in the full server interface.
// Unlike that one, it is made without naming a proxy class.
std::shared_ptr<KQQIPCInterface> VMAccountManagerQIPCServerInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<VMAccountManagerQIPCServer>(
        "VMAccountManagerQIPCServer", accountOperations<VMAccountManagerQIPCServer>()));
    return iface;
}

// The greeting counterpart, with the four operations that greetingOperations also supplies to the
// full server interface.
std::shared_ptr<KQQIPCInterface> VMGreetingManagerQIPCServerInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<VMGreetingManagerQIPCServer>(
        "VMGreetingManagerQIPCServer", greetingOperations<VMGreetingManagerQIPCServer>()));
    return iface;
}

// Joins the server's 15 own operations with the 5 for accounts and the 4 for greetings, 24 in all,
// which is also the number of overrides in VMServerRemote.
std::shared_ptr<KQQIPCInterface> voicemailServerQIPCInterface() {
    using S = VMServerQIPCProtocol;
    // The table is assembled in several steps, so a lambda called on the spot does it; as the
    // initializer of a static it runs once, even when several threads arrive together.
    static const auto& iface = KQQIPCLastingInterface([] {
        // The index given to replyClasses or argumentClasses counts from 0 within the reply or the
        // arguments. The initial state's reply therefore has the capabilities at 0 and the
        // voicemails at 1. For a list, both the array class and the class of its elements are
        // named.
        std::vector<KQQIPCOperation> ops = {
            KQQIPCOperation("requestInitialState:", &S::requestInitialState)
                .replyClasses(0, {VMVoicemailCapabilities::kqClass()})
                .replyClasses(1, {KQValueClasses::array(), VMVoicemail::kqClass()}),
            KQQIPCOperation("requestTranscriptionProgress:", &S::requestTranscriptionProgress),
            KQQIPCOperation("synchronize", &S::synchronize),
            KQQIPCOperation("allVoicemails:", &S::allVoicemails)
                .replyClasses(0, {KQValueClasses::array(), VMVoicemail::kqClass()}),
            KQQIPCOperation("setTrashedForIdentifiers:", &S::setTrashedForIdentifiers)
                .argumentClasses(0, identifierArrayClasses()),
            KQQIPCOperation("removeVoicemailFromTrashWithIdentifier:", &S::removeVoicemailFromTrashWithIdentifier),
            KQQIPCOperation("setDeletedForIdentifier:", &S::setDeletedForIdentifier),
            KQQIPCOperation("setDeletedForIdentifiers:", &S::setDeletedForIdentifiers)
                .argumentClasses(0, identifierArrayClasses()),
            KQQIPCOperation("setReadForIdentifier:", &S::setReadForIdentifier),
            KQQIPCOperation("setReadForIdentifiers:", &S::setReadForIdentifiers)
                .argumentClasses(0, identifierArrayClasses()),
            KQQIPCOperation("retrieveDataForIdentifier:", &S::retrieveDataForIdentifier),
            KQQIPCOperation("removeAllVoicemails", &S::removeAllVoicemails),
            KQQIPCOperation("reportTranscriptionProblemForIdentifier:", &S::reportTranscriptionProblemForIdentifier),
            KQQIPCOperation("reportTranscriptionRatedAccurate:forIdentifier:",
                            &S::reportTranscriptionRatedAccurateForIdentifier),
            KQQIPCOperation("obliterate", &S::obliterate),
        };
        // The returned vector is a temporary that lives until the loop ends, so its elements can
        // be moved out instead of copied.
        for (auto& op : accountOperations<S>()) ops.push_back(std::move(op));
        for (auto& op : greetingOperations<S>()) ops.push_back(std::move(op));
        // Naming VMServerRemote here binds the proxy to the protocol, so the table and the proxy's
        // strings meet in this interface.
        return KQQIPCInterface::interfaceWithProtocol<S, VMServerRemote>("VMServerQIPCProtocol", std::move(ops));
    }());
    return iface;
}

std::shared_ptr<KQQIPCInterface> voicemailClientQIPCInterface() {
    using C = VMClientQIPCProtocol;
    // These nine entries pair with the nine overrides of VMClientRemote. The table is complete
    // from the start, so it needs no lambda, and no entry names classes for its arguments.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<C, VMClientRemote>(
        "VMClientQIPCProtocol",
        {
            KQQIPCOperation("setCapabilities:", &C::setCapabilities),
            KQQIPCOperation("setStorageUsage:", &C::setStorageUsage),
            KQQIPCOperation("voicemailsUpdated:", &C::voicemailsUpdated),
            KQQIPCOperation("setSubscribed:", &C::setSubscribed),
            KQQIPCOperation("setOnline:", &C::setOnline),
            KQQIPCOperation("setTranscribing:", &C::setTranscribing),
            KQQIPCOperation("setSyncInProgress:", &C::setSyncInProgress),
            KQQIPCOperation("updateAccounts:", &C::updateAccounts),
            KQQIPCOperation("transcriptionProgressDidChange:total:", &C::transcriptionProgressDidChange),
        }));
    return iface;
}
