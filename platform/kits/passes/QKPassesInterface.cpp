#include "platform/kits/passes/QKPassesInterface.h"

#include "platform/core/KQString.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/kits/passes/QKPassesTesting.h"

namespace {

std::string orNone(const std::optional<std::string>& s) { return s ? *s : "none"; }
void record(std::string call) { QKPassesTesting::record(std::move(call)); }
void later(std::function<void()> completion) {
    if (completion) KQQueue::main()->async(std::move(completion));
}

}  // namespace

std::shared_ptr<QKGroupStackView> QKGroupStackView::init() {
    auto view = std::shared_ptr<QKGroupStackView>(new QKGroupStackView());
    view->_initWithFrame({});
    return view;
}
void QKGroupStackView::gotoBaseTestState() { record("groupStackView gotoBaseTestState"); }
void QKGroupStackView::beginScrollCardListTest() { record("groupStackView beginScrollCardListTest"); }
void QKGroupStackView::beginSelectCardTest() { record("groupStackView beginSelectCardTest"); }

std::shared_ptr<QKPassPresentationContext> QKPassPresentationContext::init() {
    return std::shared_ptr<QKPassPresentationContext>(new QKPassPresentationContext());
}

std::shared_ptr<QKPassGroupsViewController> QKPassGroupsViewController::init() {
    auto c = std::shared_ptr<QKPassGroupsViewController>(new QKPassGroupsViewController());
    c->_initWithLayoutNameBundle(std::nullopt, nullptr);
    c->stack_ = QKGroupStackView::init();
    return c;
}

void QKPassGroupsViewController::setWelcomeStateEnabled(bool enabled) { record(std::string("setWelcomeStateEnabled ") + KQString::yesNo(enabled)); }
void QKPassGroupsViewController::presentOffscreenAnimatedWithCompletionHandler(bool animated, Completion completion) {
    record(std::string("presentOffscreen animated=") + KQString::yesNo(animated));
    later(std::move(completion));
}
void QKPassGroupsViewController::presentInitialState() { record("presentInitialState"); }
void QKPassGroupsViewController::setPassesAreOutdated(bool outdated) {
    record(std::string("setPassesAreOutdated ") + KQString::yesNo(outdated));
    outdated_ = outdated;
}
void QKPassGroupsViewController::reloadPasses() {
    record("reloadPasses");
    outdated_ = false;
}
void QKPassGroupsViewController::reloadPassesWithCompletion(Completion completion) {
    record("reloadPassesWithCompletion");
    outdated_ = false;
    later(std::move(completion));
}
void QKPassGroupsViewController::updatePassesIfNecessaryWithCompletion(Completion completion) {
    record("updatePassesIfNecessary");
    later(std::move(completion));
}
void QKPassGroupsViewController::updateRegionSupportIfNecessary() { record("updateRegionSupportIfNecessary"); }
void QKPassGroupsViewController::presentDefaultPaymentPassAnimatedCompletionHandler(bool animated, Completion completion) {
    record(std::string("presentDefaultPaymentPass animated=") + KQString::yesNo(animated));
    later(std::move(completion));
}
void QKPassGroupsViewController::presentPassWithUniqueIDAnimatedCompletionHandler(const std::string& id, bool animated,
                                                                                  Completion completion) {
    record("presentPass " + id + " animated=" + KQString::yesNo(animated));
    later(std::move(completion));
}
void QKPassGroupsViewController::presentPassWithUniqueIDAnimatedDismissVCCompletionHandler(const std::string& id,
                                                                                           bool animated, bool dismiss,
                                                                                           Completion completion) {
    record("presentPass " + id + " animated=" + KQString::yesNo(animated) + " dismiss=" + KQString::yesNo(dismiss));
    later(std::move(completion));
}
void QKPassGroupsViewController::presentPassWithUniqueIDContextDismissVCCompletionHandler(
    const std::string& id, const std::shared_ptr<QKPassPresentationContext>& context, bool dismiss, Completion completion) {
    record("presentPass " + id + " context animated=" + KQString::yesNo(context && context->animated()) +
           " persistent=" + KQString::yesNo(context && context->persistentCardEmulation()) + " dismiss=" + KQString::yesNo(dismiss));
    later(std::move(completion));
}
void QKPassGroupsViewController::presentPassDetailsWithUniqueIDAnimatedCompletionHandler(const std::string& id,
                                                                                         bool animated,
                                                                                         Completion completion) {
    record("presentPassDetails " + id + " animated=" + KQString::yesNo(animated));
    later(std::move(completion));
}
void QKPassGroupsViewController::presentPaymentPassDetailsWithUniqueIDAnimatedCompletionHandler(const std::string& id,
                                                                                                bool animated,
                                                                                                Completion completion) {
    record("presentPaymentPassDetails " + id + " animated=" + KQString::yesNo(animated));
    later(std::move(completion));
}
void QKPassGroupsViewController::presentActionViewControllerWithUniqueIDActionType(const std::string& id, int64_t type) {
    record("presentActionViewController " + id + " type=" + std::to_string(type));
}
void QKPassGroupsViewController::presentTransactionDetailsForTransactionWithIdentifier(const std::string& id) {
    record("presentTransactionDetails identifier=" + id);
}
void QKPassGroupsViewController::presentTransactionDetailsForTransactionWithServiceIdentifier(const std::string& id) {
    record("presentTransactionDetails serviceIdentifier=" + id);
}
void QKPassGroupsViewController::presentPassWithUpdateUserNotificationIdentifier(const std::string& id) {
    record("presentPassWithUpdateUserNotificationIdentifier " + id);
}
void QKPassGroupsViewController::presentAutomaticPresentationControllerForPassWithUniqueID(const std::string& id) {
    record("presentAutomaticPresentationController " + id);
}
void QKPassGroupsViewController::addVASPassWithIdentifier(const std::string& id) { record("addVASPass " + id); }
void QKPassGroupsViewController::presentPaymentSetupInModeReferrerIdentifierPaymentNetwork(
    int64_t mode, std::optional<std::string> referrer, std::optional<std::string> network) {
    record("presentPaymentSetup mode=" + std::to_string(mode) + " referrer=" + orNone(referrer) +
           " network=" + orNone(network));
}
void QKPassGroupsViewController::presentPeerPaymentTopUp() { record("presentPeerPaymentTopUp"); }
void QKPassGroupsViewController::presentPeerPaymentSetupWithCurrencyAmountFlowStateSenderAddress(
    std::optional<QKCurrencyAmount> amount, std::optional<int64_t> flowState, std::optional<std::string> sender) {
    record("presentPeerPaymentSetup amount=" + (amount ? amount->amount + " " + amount->currency : std::string("none")) +
           " flowState=" + (flowState ? std::to_string(*flowState) : std::string("none")) + " sender=" + orNone(sender));
}

std::shared_ptr<QKPaymentSetupNavigationController> QKPaymentSetupNavigationController::initWithRootViewController(
    const std::shared_ptr<UXViewController>& root) {
    auto c = std::shared_ptr<QKPaymentSetupNavigationController>(new QKPaymentSetupNavigationController());
    c->_initWithLayoutNameBundle(std::nullopt, nullptr);
    if (root) c->pushViewControllerAnimated(root, false);
    return c;
}

#define QK_PLAIN_CONTROLLER(Name)                                         \
    std::shared_ptr<Name> Name::init() {                                  \
        auto c = std::shared_ptr<Name>(new Name());                       \
        c->_initWithLayoutNameBundle(std::nullopt, nullptr);                 \
        return c;                                                         \
    }
QK_PLAIN_CONTROLLER(QKPaymentPassDetailViewController)
QK_PLAIN_CONTROLLER(QKPerformActionViewController)
QK_PLAIN_CONTROLLER(QKPeerPaymentPerformActionViewController)
QK_PLAIN_CONTROLLER(QKEditPassesViewController)

void QKEditPassesViewController::beginScrollingTestWithTestName(const std::string& name) {
    record("editPasses beginScrollingTest " + name);
}
void QKEditPassesViewController::beginPassSelectionTestWithTestName(const std::string& name) {
    record("editPasses beginPassSelectionTest " + name);
}
void QKEditPassesViewController::beginPassDeletionTestWithTestName(const std::string& name) {
    record("editPasses beginPassDeletionTest " + name);
}

std::shared_ptr<QKEditPassesNavigationController> QKEditPassesNavigationController::init() {
    auto c = std::shared_ptr<QKEditPassesNavigationController>(new QKEditPassesNavigationController());
    c->_initWithLayoutNameBundle(std::nullopt, nullptr);
    c->pushViewControllerAnimated(QKEditPassesViewController::init(), false);
    return c;
}

std::shared_ptr<QKGroupsController> QKGroupsController::init() {
    return std::shared_ptr<QKGroupsController>(new QKGroupsController());
}

void QKGroupsController::loadGroupsSynchronously() {
    record("groupsController loadGroupsSynchronously");
    groups_ = QKPassLibrary::sharedInstance().passes().size();
}

void QKUIResetSharedRootAuthenticationContext() { record("resetSharedRootAuthenticationContext"); }

GRSize QKPassViewFrontSize(int64_t passStyle) {
    // Payment and transit fronts share the card's proportions.
    return passStyle == 6 || passStyle == 5 ? GRSize{288, 182} : GRSize{288, 366};
}

QKEdgeInsets QKPassFaceShadowInsets(int64_t) { return QKEdgeInsets{2, 3, 4, 3}; }

UXImageRef QKPassMaskImageForPassStyle(int64_t passStyle) {
    const GRSize size = QKPassViewFrontSize(passStyle);
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::FillPath;
    op.path = UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, size.width, size.height}, 10);
    op.color = UXColor::blackColor();
    op.colorWasChosen = true;
    return UXImage::imageWithOperations(size, 2, false, {op});
}

UXImageRef QKPassesInterfaceImageNamed(const std::string& name) {
    GRSize size;
    if (name == "TransitCardType103") {
        size = {288, 182};
    } else if (name == "MapTilePlaceholder") {
        size = {64, 64};
    } else {
        return nullptr;
    }
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::FillPath;
    op.path = UXBezierPath::bezierPathWithRect({0, 0, size.width, size.height});
    op.color = UXColor::colorWithWhiteAlpha(0.6, 1);
    op.colorWasChosen = true;
    return UXImage::imageWithOperations(size, 2, true, {op});
}

std::shared_ptr<QKPaymentSetupProduct> QKPaymentSetupProduct::init() {
    return std::shared_ptr<QKPaymentSetupProduct>(new QKPaymentSetupProduct());
}

std::optional<QKPaymentProvisioningMethodMetadata> QKPaymentSetupProduct::provisioningMethodMetadataForType(
    const std::string& type) const {
    auto found = metadata_.find(type);
    if (found == metadata_.end()) return std::nullopt;
    return found->second;
}

void QKPaymentSetupProduct::_setProvisioningMethodMetadata(const std::string& type,
                                                           QKPaymentProvisioningMethodMetadata metadata) {
    metadata_[type] = std::move(metadata);
}

std::shared_ptr<const KQObject> QKPaymentSetupProduct::associatedObject(const std::string& key) const {
    auto found = associated_.find(key);
    return found == associated_.end() ? nullptr : found->second;
}

void QKPaymentSetupProduct::setAssociatedObject(const std::string& key, std::shared_ptr<const KQObject> object) {
    associated_[key] = std::move(object);
}

std::shared_ptr<QKPeerPaymentController> QKPeerPaymentController::init() {
    return std::shared_ptr<QKPeerPaymentController>(new QKPeerPaymentController());
}

namespace {
std::mutex& transactionsLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<QKPaymentTransaction>& transactions() {
    static auto* v = new std::vector<QKPaymentTransaction>;
    return *v;
}
}  // namespace

std::shared_ptr<QKPaymentService> QKPaymentService::init() {
    auto s = std::shared_ptr<QKPaymentService>(new QKPaymentService());
    s->queue_ = KQQueue::serial("com.orvane.passes.paymentservice");
    return s;
}

void QKPaymentService::transactionWithTransactionIdentifierCompletion(
    const std::string& identifier, std::function<void(std::optional<QKPaymentTransaction>)> completion) {
    record("paymentService transaction " + identifier);
    std::optional<QKPaymentTransaction> found;
    {
        std::lock_guard guard(transactionsLock());
        for (const auto& t : transactions())
            if (t.identifier == identifier) found = t;
    }
    queue_->async([found, completion = std::move(completion)] {
        if (completion) completion(found);
    });
}

void QKPaymentService::_setTransactions(std::vector<QKPaymentTransaction> list) {
    std::lock_guard guard(transactionsLock());
    transactions() = std::move(list);
}

std::string QKCurrencyBalance::formattedStringValue() const { return QKNumberFormatterForCurrencyCode(currency, amount); }

std::shared_ptr<QKPeerPaymentService> QKPeerPaymentService::sharedInstance() {
    static auto* s = new std::shared_ptr<QKPeerPaymentService>(new QKPeerPaymentService());
    return *s;
}

std::optional<QKPeerPaymentAccount> QKPeerPaymentService::account() const {
    std::lock_guard guard(mutex_);
    return account_;
}

void QKPeerPaymentService::_setAccount(std::optional<QKPeerPaymentAccount> account) {
    {
        std::lock_guard guard(mutex_);
        account_ = std::move(account);
    }
    KQNotificationCenter::defaultCenter().postNotificationName(QKPeerPaymentServiceAccountChangedNotification, this);
}

std::string QKNumberFormatterForCurrencyCode(const std::string& currencyCode, const std::string& amount) {
    return currencyCode + " " + amount;
}

std::shared_ptr<QKPaymentTransactionLocationSnapshotter>
QKPaymentTransactionLocationSnapshotter::initWithTransactionRadiusSnapshotSizeShowsMerchantAnnotation(
    const QKPaymentTransaction&, double radius, GRSize size, bool showsMerchantAnnotation) {
    auto s = std::shared_ptr<QKPaymentTransactionLocationSnapshotter>(new QKPaymentTransactionLocationSnapshotter());
    s->radius_ = radius;
    s->size_ = size;
    s->annotation_ = showsMerchantAnnotation;
    record("snapshotter radius=" + std::to_string(int(radius)) + " size=" + std::to_string(int(size.width)) + "x" +
           std::to_string(int(size.height)) + " annotation=" + KQString::yesNo(showsMerchantAnnotation));
    return s;
}

void QKPaymentTransactionLocationSnapshotter::snapshotWithCompletion(std::function<void(UXImageRef)> completion) {
    auto self = std::static_pointer_cast<QKPaymentTransactionLocationSnapshotter>(shared_from_this());
    KQQueue::global()->async([self, completion = std::move(completion)] {
        if (self->cancelled_ || !completion) return;
        UXDrawOperation op;
        op.kind = UXDrawOperation::Kind::FillPath;
        op.path = UXBezierPath::bezierPathWithRect({0, 0, self->size_.width, self->size_.height});
        op.color = UXColor::colorWithRedGreenBlueAlpha(0.8, 0.9, 0.8, 1);
        op.colorWasChosen = true;
        completion(UXImage::imageWithOperations(self->size_, 2, true, {op}));
    });
}

void QKPaymentTransactionLocationSnapshotter::cancel() {
    record("snapshotter cancel");
    cancelled_ = true;
}
