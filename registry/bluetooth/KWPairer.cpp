#include "registry/bluetooth/KWPairer.h"

#include "registry/bluetooth/KWDevice.h"
#include "registry/bluetooth/KWFactory.h"

namespace {
bool isAvailable(const std::shared_ptr<KWResource>& resource) {
    return resource && resource->availability() == KWResourceAvailability::ResourceIsAvailable;
}

// What an answer carries, without the secret itself.
std::string describeAnswerData(const KQDictionary& data) {
    std::string text;
    if (KQValue key = data.get(RVPairingDataOOBTKKey); !key.isNil())
        text += "out-of-band key of " + std::to_string(key.dataValue().size()) + " bytes";
    if (data.contains(RVPairingDataPasskeyKey)) text += text.empty() ? "passkey" : ", passkey";
    return text.empty() ? "none" : text;
}
}  // namespace

// --- KWPairer ------------------------------------------------------------------

KWPairer::KWPairer(std::shared_ptr<KWDevice> device, std::shared_ptr<KWPairerDelegate> delegate,
                   std::shared_ptr<KWPairerList> list)
    : device_(std::move(device)), delegate_(std::move(delegate)), pairerList_(std::move(list)) {
    KQLogDefault(VXLogKWLife(), "init %@[%p]", std::string("KWPairer"), static_cast<const void*>(this));
}

KWPairer::~KWPairer() {
    KQLogDefault(VXLogKWLife(), "dealloc %@[%p]", std::string("KWPairer"), static_cast<const void*>(this));
    pairerList_->removePairer();
}

void KWPairer::start() {
    const bool peripheral = device_->isPeripheral();
    agent_ = KWFactory::sharedFactory()->agentManager()->newAgentWithDelegateFromCentral(
        kq::weakAs<KWResourceOwnerDelegate>(this), peripheral);
    // A watch that connected as a central starts pairing itself.
    if (!peripheral && delegate_)
        KWFactory::queue()->async([KQ_WEAK_SELF] {
            if (auto self = weakSelf.lock()) self->didBeginToPair();
        });
}

void KWPairer::respondWithTypeAcceptData(int64_t type, bool accept, const KQDictionary& data) {
    KQLogDefault(VXLogKWLibrary(), "Tethra KWPairer respondWithType:accept:data: called");
    type_ = type;
    accept_ = accept;
    data_ = data;
    shouldRespond_ = true;
    update();
}

void KWPairer::update() {
    if (!shouldRespond_) return;
    if (!isAvailable(agent_) || !isAvailable(device_->pairingConnector()) || !isAvailable(device_->pipe()) ||
        device_->pairingPhase() != KWPairingPhase::StartToPair)
        return;
    auto agent = agent_->agent();
    if (!agent) return;
    shouldRespond_ = false;
    // Never the key or the passkey itself.
    KQLogDefault(VXLogKWLibrary(), "Tethra KWPairer responding to %@ type %ld accept %{public}@ data %{public}@",
                 device_->uuid().UUIDString(), static_cast<long>(type_), accept_ ? "YES" : "NO",
                 describeAnswerData(data_));
    agent->respondToPairingRequestTypeAcceptData(device_->peer(), static_cast<RVPairingType>(type_), accept_, data_);
}

void KWPairer::invalidateWithError(const KQErrorRef& error) {
    if (error)
        KQLogError(VXLogKWLibrary(), "KWPairer[%p] invalidated with error %{public}@", static_cast<const void*>(this),
                   error);
    else
        KQLogDefault(VXLogKWLibrary(), "KWPairer[%p] invalidated", static_cast<const void*>(this));
    device_->cancelPairingWithError(error);
}

std::shared_ptr<KWResource> KWPairer::newEndpointWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) {
    KQLogDefault(VXLogKWLibrary(), "KWPairer[%p] asking for an endpoint", static_cast<const void*>(this));
    if (!delegate_) return nullptr;
    return delegate_->pairerNewEndpointWithDelegate(std::static_pointer_cast<KWPairer>(shared_from_this()),
                                                    std::move(owner));
}

void KWPairer::completedWithError(const KQErrorRef& error) {
    if (error)
        KQLogError(VXLogKWLibrary(), "KWPairer[%p] completed with error %{public}@", static_cast<const void*>(this), error);
    else
        KQLogDefault(VXLogKWLibrary(), "KWPairer[%p] completed", static_cast<const void*>(this));
    // The result is delivered once; later events reach no client.
    if (auto client = std::move(delegate_))
        client->pairerCompletedWithError(std::static_pointer_cast<KWPairer>(shared_from_this()), error);
}

void KWPairer::requestWithTypePasskey(int64_t type, std::optional<uint32_t> passkey) {
    KQLogDefault(VXLogKWLibrary(), "KWPairer[%p] pairing request type %ld passkey %{public}@",
                 static_cast<const void*>(this), static_cast<long>(type), passkey ? "<present>" : "<none>");
    if (delegate_)
        delegate_->pairerRequestWithTypePasskey(std::static_pointer_cast<KWPairer>(shared_from_this()), type, passkey);
}

void KWPairer::didBeginToPair() {
    if (!delegate_) return;
    KQLogDefault(VXLogKWLibrary(), "KWPairer[%p] did begin to pair", static_cast<const void*>(this));
    delegate_->pairerDidBeginToPair(std::static_pointer_cast<KWPairer>(shared_from_this()));
}

// --- KWPairerList --------------------------------------------------------------

std::shared_ptr<KWPairerList> KWPairerList::initWithDeviceInfoWithDelegate(std::shared_ptr<KWDeviceInfo> info,
                                                                         std::weak_ptr<KWDevice> device) {
    return std::shared_ptr<KWPairerList>(new KWPairerList(std::move(info), std::move(device)));
}

std::shared_ptr<KWPairer> KWPairerList::newPairerWithDelegateWithParameters(std::weak_ptr<KWPairerDelegate> delegate,
                                                                          std::optional<KQDictionary> parameters) {
    auto device = info_->device();
    if (!device || pairer()) return nullptr;
    device->setParameters(std::move(parameters));
    auto made = std::shared_ptr<KWPairer>(
        new KWPairer(device, delegate.lock(), std::static_pointer_cast<KWPairerList>(shared_from_this())));
    made->start();
    pairer_ = made;
    update();
    return made;
}

void KWPairerList::update() {
    auto keepAlive = shared_from_this();
    const bool now = !pairer_.expired();
    if (now && !hasPairer_) {
        hasPairer_ = true;
        me_ = std::static_pointer_cast<KWPairerList>(keepAlive);
        strongDelegate_ = delegate_.lock();
        if (strongDelegate_) strongDelegate_->pairerListDidBecomeNonEmpty();
    } else if (!now && hasPairer_) {
        hasPairer_ = false;
        if (auto device = delegate_.lock()) device->pairerListDidBecomeEmpty();
        me_.reset();
        strongDelegate_.reset();
    }
    if (auto p = pairer()) p->update();
}

void KWPairerList::reset() {
    if (auto p = pairer()) p->reset();
    update();
}

std::shared_ptr<KWResource> KWPairerList::pairerNewEndpointWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) {
    auto p = pairer();
    return p ? p->newEndpointWithDelegate(std::move(owner)) : nullptr;
}

void KWPairerList::pairerRequestWithTypePasskey(int64_t type, std::optional<uint32_t> passkey) {
    if (auto p = pairer()) p->requestWithTypePasskey(type, passkey);
}

void KWPairerList::pairerDidBeginToPair() {
    if (auto p = pairer()) p->didBeginToPair();
}

void KWPairerList::pairerCompletedWithError(const KQErrorRef& error) {
    if (auto p = pairer()) p->completedWithError(error);
    reset();
}
