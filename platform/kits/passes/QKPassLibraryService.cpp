/*
 * Describes the two directions of the pass library connection and reads a peer's entitlements. The
 * remote classes turn typed C++ calls into named messages: requests to the service, with a handler
 * for the answer where there is one, and notices of pass changes to the client. The two interface
 * functions pair each protocol with its remote class and with a table that maps the same message
 * names to protocol methods. Separately, the whitelist factory converts a peer's entitlement
 * values into plain flags and sets.
 */
#include "platform/kits/passes/QKPassLibraryService.h"

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/kits/passes/QKPass.h"

namespace {

// A value of another type counts as not granted: the number 1 gives true, while the number 0 and
// the string "1" give false.
bool trueNumber(const KQValue& value) { return value.isNumber() && value.integerValue() != 0; }

// Elements that aren't strings are skipped rather than failing the whole list, and duplicates
// collapse in the set: ["a", 7, "a"] gives {"a"}.
std::set<std::string> strings(const KQValue& value) {
    std::set<std::string> out;
    for (const KQValue& v : value.arrayValue())
        if (v.isString()) out.insert(v.stringValue());
    return out;
}

// Each override passes on its message name and its arguments in declaration order, with the
// handler last. The name is a plain string that the compiler can't compare with the table in
// QKPassLibraryServiceInterface, so a rename must change both. The colons give the argument count:
// "getPassesOfType:handler:" has two, for the type and the handler. A new protocol method needs an
// override here and a row there.
class PassLibraryServiceRemote : public KQQIPCRemoteProxy<QKPassLibraryServiceProtocol> {
public:
    // This and serviceSuspended take no handler, so the caller gets no reply through them.
    void serviceResumed() override { call("serviceResumed"); }
    void serviceSuspended() override { call("serviceSuspended"); }
    void replacePassWithPassDataHandler(KQData a, std::function<void(bool)> h) override { call("replacePassWithPassData:handler:", std::move(a), std::move(h)); }
    // KQArray doesn't fix its element type, so the compiler won't notice wrong elements here; the
    // handler receives a number, not a bool as in the replace call.
    void addPassesWithDataHandler(KQArray a, std::function<void(uint64_t)> h) override { call("addPassesWithData:handler:", std::move(a), std::move(h)); }
    // The handler takes no arguments: it can signal completion but can't tell the caller whether a
    // pass was removed.
    void removePassWithUniqueIDDiagnosticReasonHandler(std::string a, std::string b, std::function<void()> h) override { call("removePassWithUniqueID:diagnosticReason:handler:", std::move(a), std::move(b), std::move(h)); }
    void removePassesWithUniqueIDsDiagnosticReasonHandler(KQArray a, std::string b, std::function<void()> h) override { call("removePassesWithUniqueIDs:diagnosticReason:handler:", std::move(a), std::move(b), std::move(h)); }
    void getPassesWithHandler(std::function<void(Passes)> h) override { call("getPassesWithHandler:", std::move(h)); }
    // Unlike getPassesWithHandler, the reply is optional, so a handler must tell nullopt apart
    // from an empty result.
    void getPassesOfTypeHandler(uint64_t a, std::function<void(std::optional<Passes>)> h) override { call("getPassesOfType:handler:", a, std::move(h)); }
    // Both results arrive in one handler call, and the catalog is a pointer that can be null
    // independently of the passes.
    void getPassesAndCatalogOfPassTypesLimitResultsWithHandler(uint64_t a, bool b, std::function<void(Passes, std::shared_ptr<QKCatalog>)> h) override { call("getPassesAndCatalogOfPassTypes:limitResults:withHandler:", a, b, std::move(h)); }
    void peerPaymentPassUniqueIDWithHandler(std::function<void(std::optional<std::string>)> h) override { call("peerPaymentPassUniqueIDWithHandler:", std::move(h)); }
    void canAddFelicaPassWithHandler(std::function<void(bool)> h) override { call("canAddFelicaPassWithHandler:", std::move(h)); }
    // The hash is optional but the number beside it isn't, so a handler must test the hash before
    // using it. The two leading strings have the same type; swapping them compiles and sends the
    // wrong query.
    void getManifestHashAndSettingsForPassTypeIDSerialNumberHandler(std::string a, std::string b, std::function<void(std::optional<KQData>, uint64_t)> h) override { call("getManifestHashAndSettingsForPassTypeID:serialNumber:handler:", std::move(a), std::move(b), std::move(h)); }
    void getPassWithPassTypeIDSerialNumberHandler(std::string a, std::string b, std::function<void(std::shared_ptr<QKPass>)> h) override { call("getPassWithPassTypeID:serialNumber:handler:", std::move(a), std::move(b), std::move(h)); }
    // The reply type allows a null pointer, so handlers must test it before use; the same holds
    // for the other calls that answer with a single object.
    void getPassWithUniqueIDHandler(std::string a, std::function<void(std::shared_ptr<QKPass>)> h) override { call("getPassWithUniqueID:handler:", std::move(a), std::move(h)); }
    void getContentForUniqueIDHandler(std::string a, std::function<void(std::shared_ptr<QKContent>)> h) override { call("getContentForUniqueID:handler:", std::move(a), std::move(h)); }
    void getImageSetForUniqueIDOfTypeDisplayProfileHandler(std::string a, int64_t b, KQDictionary c, std::function<void(std::shared_ptr<QKImageSet>)> h) override { call("getImageSetForUniqueID:ofType:displayProfile:handler:", std::move(a), b, std::move(c), std::move(h)); }
    // Three strings in a row: resource name, extension, then object identifier. The order must
    // follow the message name, as the compiler can't catch a swap.
    void getDataForBundleResourceNamedWithExtensionObjectUniqueIdentifierHandler(std::string a, std::string b, std::string c, std::function<void(std::optional<KQData>)> h) override { call("getDataForBundleResourceNamed:withExtension:objectUniqueIdentifier:handler:", std::move(a), std::move(b), std::move(c), std::move(h)); }
    void isPaymentPassActivationAvailableWithHandler(std::function<void(bool)> h) override { call("isPaymentPassActivationAvailableWithHandler:", std::move(h)); }
    // The pass ID is the third argument, after the code and its data, as the message name spells
    // out. The reply carries both a flag and an error.
    void submitVerificationCodeVerificationDataForPassWithUniqueIDHandler(std::string a, KQData b, std::string c, std::function<void(bool, KQErrorRef)> h) override { call("submitVerificationCode:verificationData:forPassWithUniqueID:handler:", std::move(a), std::move(b), std::move(c), std::move(h)); }
    void hasPassesOfTypeHandler(uint64_t a, std::function<void(bool)> h) override { call("hasPassesOfType:handler:", a, std::move(h)); }
    void canAddPassesOfTypeHandler(uint64_t a, std::function<void(bool)> h) override { call("canAddPassesOfType:handler:", a, std::move(h)); }
    void countPassesOfTypeHandler(uint64_t a, std::function<void(uint64_t)> h) override { call("countPassesOfType:handler:", a, std::move(h)); }
    void defaultPaymentPassWithHandler(std::function<void(std::shared_ptr<QKPaymentPass>)> h) override { call("defaultPaymentPassWithHandler:", std::move(h)); }
    void expressFelicaTransitPassWithHandler(std::function<void(std::shared_ptr<QKPaymentPass>)> h) override { call("expressFelicaTransitPassWithHandler:", std::move(h)); }
    void passWithDPANIdentifierHandler(std::string a, std::function<void(std::shared_ptr<QKPaymentPass>)> h) override { call("passWithDPANIdentifier:handler:", std::move(a), std::move(h)); }
    void passWithFPANIdentifierHandler(std::string a, std::function<void(std::shared_ptr<QKPaymentPass>)> h) override { call("passWithFPANIdentifier:handler:", std::move(a), std::move(h)); }
    void migrateDataWithHandler(std::function<void(bool)> h) override { call("migrateDataWithHandler:", std::move(h)); }
    void sortedTransitPassesForAppletDataFormatHandler(std::string a, std::function<void(KQArray)> h) override { call("sortedTransitPassesForAppletDataFormat:handler:", std::move(a), std::move(h)); }
    // The sole argument is the handler itself, so the name ends in one colon without a "handler:"
    // part. The table must use this exact spelling.
    void supportedTransitPartnersForDigitalIssuance(std::function<void(KQArray)> h) override { call("supportedTransitPartnersForDigitalIssuance:", std::move(h)); }
};

// Carries notices the other way, from the service to its client. None takes a handler, so the
// sender learns nothing about how a notice was handled.
class PassLibraryClientRemote : public KQQIPCRemoteProxy<QKPassLibraryClientProtocol> {
public:
    void passAdded(std::shared_ptr<QKPass> pass) override { call("passAdded:", std::move(pass)); }
    void passUpdated(std::shared_ptr<QKPass> pass) override { call("passUpdated:", std::move(pass)); }
    void passRemoved(std::shared_ptr<QKPass> pass) override { call("passRemoved:", std::move(pass)); }
};

}  // namespace

// Each field is read from its own entitlement, and none implies another: a peer with
// passesAllAccess set still has paymentAllAccess false unless it holds that entitlement too.
QKEntitlementWhitelist QKEntitlementWhitelist::initWithPeerIdentity(const KQPeerIdentity& identity) {
    QKEntitlementWhitelist whitelist;
    whitelist.passesAllAccess = trueNumber(identity.valueForEntitlement(QKEntitlementPassesAllAccess));
    whitelist.paymentAllAccess = trueNumber(identity.valueForEntitlement(QKEntitlementPaymentAllAccess));
    whitelist.passesAddSilently = trueNumber(identity.valueForEntitlement(QKEntitlementAddPassesSilently));
    whitelist.passTypeIDs = strings(identity.valueForEntitlement(QKEntitlementPassTypeIdentifiers));
    whitelist.teamIDs = strings(identity.valueForEntitlement(QKEntitlementTeamIdentifiers));
    const KQValue application = identity.valueForEntitlement(QKEntitlementApplicationIdentifier);
    // With a missing or non-string value, applicationID keeps its default instead of taking on a
    // converted value.
    if (application.isString()) whitelist.applicationID = application.stringValue();
    return whitelist;
}

std::shared_ptr<KQQIPCInterface> QKPassLibraryServiceInterface() {
    using P = QKPassLibraryServiceProtocol;
    // Built on the first call and shared by later ones; C++ guarantees that a local static is
    // initialised once even when threads race. Member pointers are checked against the protocol at
    // compile time, but the names beside them are not.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, PassLibraryServiceRemote>(
        "QKPassLibraryServiceProtocol",
        {
            KQQIPCOperation("serviceResumed", &P::serviceResumed),
            KQQIPCOperation("serviceSuspended", &P::serviceSuspended),
            KQQIPCOperation("replacePassWithPassData:handler:", &P::replacePassWithPassDataHandler),
            KQQIPCOperation("addPassesWithData:handler:", &P::addPassesWithDataHandler),
            KQQIPCOperation("removePassWithUniqueID:diagnosticReason:handler:", &P::removePassWithUniqueIDDiagnosticReasonHandler),
            KQQIPCOperation("removePassesWithUniqueIDs:diagnosticReason:handler:", &P::removePassesWithUniqueIDsDiagnosticReasonHandler),
            KQQIPCOperation("getPassesWithHandler:", &P::getPassesWithHandler),
            KQQIPCOperation("getPassesOfType:handler:", &P::getPassesOfTypeHandler),
            KQQIPCOperation("getPassesAndCatalogOfPassTypes:limitResults:withHandler:", &P::getPassesAndCatalogOfPassTypesLimitResultsWithHandler),
            KQQIPCOperation("peerPaymentPassUniqueIDWithHandler:", &P::peerPaymentPassUniqueIDWithHandler),
            KQQIPCOperation("canAddFelicaPassWithHandler:", &P::canAddFelicaPassWithHandler),
            KQQIPCOperation("getManifestHashAndSettingsForPassTypeID:serialNumber:handler:", &P::getManifestHashAndSettingsForPassTypeIDSerialNumberHandler),
            KQQIPCOperation("getPassWithPassTypeID:serialNumber:handler:", &P::getPassWithPassTypeIDSerialNumberHandler),
            KQQIPCOperation("getPassWithUniqueID:handler:", &P::getPassWithUniqueIDHandler),
            KQQIPCOperation("getContentForUniqueID:handler:", &P::getContentForUniqueIDHandler),
            KQQIPCOperation("getImageSetForUniqueID:ofType:displayProfile:handler:", &P::getImageSetForUniqueIDOfTypeDisplayProfileHandler),
            KQQIPCOperation("getDataForBundleResourceNamed:withExtension:objectUniqueIdentifier:handler:", &P::getDataForBundleResourceNamedWithExtensionObjectUniqueIdentifierHandler),
            KQQIPCOperation("isPaymentPassActivationAvailableWithHandler:", &P::isPaymentPassActivationAvailableWithHandler),
            KQQIPCOperation("submitVerificationCode:verificationData:forPassWithUniqueID:handler:", &P::submitVerificationCodeVerificationDataForPassWithUniqueIDHandler),
            KQQIPCOperation("hasPassesOfType:handler:", &P::hasPassesOfTypeHandler),
            KQQIPCOperation("canAddPassesOfType:handler:", &P::canAddPassesOfTypeHandler),
            KQQIPCOperation("countPassesOfType:handler:", &P::countPassesOfTypeHandler),
            KQQIPCOperation("defaultPaymentPassWithHandler:", &P::defaultPaymentPassWithHandler),
            KQQIPCOperation("expressFelicaTransitPassWithHandler:", &P::expressFelicaTransitPassWithHandler),
            KQQIPCOperation("passWithDPANIdentifier:handler:", &P::passWithDPANIdentifierHandler),
            KQQIPCOperation("passWithFPANIdentifier:handler:", &P::passWithFPANIdentifierHandler),
            KQQIPCOperation("migrateDataWithHandler:", &P::migrateDataWithHandler),
            KQQIPCOperation("sortedTransitPassesForAppletDataFormat:handler:", &P::sortedTransitPassesForAppletDataFormatHandler),
            KQQIPCOperation("supportedTransitPartnersForDigitalIssuance:", &P::supportedTransitPartnersForDigitalIssuance),
        }));
    // Returns a copy of the shared pointer, so callers all hold the same interface object and a
    // change made through one is seen by the others.
    return iface;
}

std::shared_ptr<KQQIPCInterface> QKPassLibraryInterface() {
    using P = QKPassLibraryClientProtocol;
    // The registered name differs from the C++ protocol's name here, unlike in the service
    // interface, so it can't be derived from P.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, PassLibraryClientRemote>(
        "QKPassLibraryInterface", {
                                      KQQIPCOperation("passAdded:", &P::passAdded),
                                      KQQIPCOperation("passUpdated:", &P::passUpdated),
                                      KQQIPCOperation("passRemoved:", &P::passRemoved),
                                  }));
    return iface;
}
