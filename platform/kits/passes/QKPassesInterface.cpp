/*
 * Turns calls on the pass screens into recorded lines of text; most present-style calls do nothing
 * else beyond running their completion. The groups controller owns one stack view, fills it from
 * the pass library once its view is loaded, and opens the card set-up when the stack's button is
 * tapped. Completions go through a queue, so the caller gets control back first. Payment services
 * share one process-wide transaction list behind a lock, while the peer-payment account lives in a
 * singleton that posts a notification when it is set.
 */
#include "platform/kits/passes/QKPassesInterface.h"

#include "platform/core/KQString.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/kits/passes/QKPassesTesting.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"

namespace {

// An absent value and a present "none" give the same text, while a present empty string gives
// nothing at all.
std::string orNone(const std::optional<std::string>& s) { return s ? *s : "none"; }
void record(std::string call) { QKPassesTesting::record(std::move(call)); }
// An empty completion is dropped here, because calling an empty std::function would throw. Callers
// can therefore pass nullptr freely.
void later(std::function<void()> completion) {
    if (completion) KQQueue::main()->async(std::move(completion));
}

}  // namespace

// The constructor is protected, which std::make_shared could not reach, so the object goes
// straight into a shared_ptr. That ownership is also what shared_from_this in _showPasses depends
// on.
std::shared_ptr<QKGroupStackView> QKGroupStackView::init() {
    auto view = std::shared_ptr<QKGroupStackView>(new QKGroupStackView());
    view->_initWithFrame({});
    return view;
}
namespace {
// A card's share of the stack's width as its height, and how much of each card shows above the next.
constexpr double kCardAspect = 0.63;
constexpr double kCardPeek = 56;
constexpr double kCardInset = 16;
constexpr double kStackTop = 64;
}  // namespace

// Rebuilds the content from nothing at each call instead of comparing it with what is shown. The
// passes must be non-null, since each one is read directly.
void QKGroupStackView::_showPasses(const std::vector<std::shared_ptr<QKPass>>& passes, bool welcome) {
    // Old views have to leave the hierarchy before the vectors are cleared: the vectors are how
    // this method finds them, and clearing first would leave stale cards on screen.
    for (const auto& view : cards_) view->removeFromSuperview();
    for (const auto& label : welcome_) label->removeFromSuperview();
    cards_.clear();
    welcome_.clear();
    for (const auto& pass : passes) {
        auto card = UXView::initWithFrame({});
        card->setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(0.2, 0.33, 0.55, 1));
        card->layer()->setCornerRadius(10);
        auto name = UXLabel::initWithFrame({});
        // A pass without a description is labelled with its serial number, so its card does not
        // come out blank.
        name->setText(pass->localizedDescription.empty() ? pass->serialNumber : pass->localizedDescription);
        name->setFont(UXFont::systemFontOfSizeWeight(17, UXFontWeight::Semibold));
        name->setTextColor(UXColor::whiteColor());
        // The name label must stay the card's first subview, because layoutSubviews finds it with
        // front(). A view inserted ahead of it would receive the label's frame instead.
        card->addSubview(name);
        // Cards are added in pass order, so a later card lies over the lower part of the one
        // before it and leaves just the strip with the name visible.
        addSubview(card);
        cards_.push_back(card);
    }
    if (passes.empty() && welcome) {
        auto title = UXLabel::initWithFrame({});
        title->setText("No Passes Yet");
        title->setFont(UXFont::systemFontOfSizeWeight(22, UXFontWeight::Bold));
        auto line = UXLabel::initWithFrame({});
        line->setText("Cards and passes you add show here.");
        line->setFont(UXFont::systemFontOfSize(15));
        line->setTextColor(UXColor::systemGrayColor());
        // The order matters: layoutSubviews places index 0 as the title and index 1 as the line
        // below it.
        for (const auto& label : {title, line}) {
            label->setTextAlignment(UXTextAlignment::Center);
            addSubview(label);
            welcome_.push_back(label);
        }
        // The button is built on first need and then kept, so its tap action is registered once
        // however often the welcome state comes and goes.
        if (!addCardButton_) {
            addCardButton_ = UXButton::initWithFrame({});
            addCardButton_->_setButtonType(UXButtonType::System);
            addCardButton_->setTitleForState("Add Card", UXControlState::Normal);
            // The view owns the button and the button owns this closure. A strong capture would
            // close that loop and keep the view alive for good.
            std::weak_ptr<QKGroupStackView> weak = std::static_pointer_cast<QKGroupStackView>(shared_from_this());
            addCardButton_->addActionForControlEvents(
                [weak](UXControl&) {
                    // The handler is looked up at the moment of the tap, so one set or replaced
                    // after the button was built still takes effect. Without a handler the tap
                    // does nothing.
                    if (auto self = weak.lock(); self && self->addCard_) self->addCard_();
                },
                UXControlEvents::TouchUpInside);
        }
        addSubview(addCardButton_);
    } else if (addCardButton_) {
        // The button is in neither cards_ nor welcome_, so the loops at the top do not take it
        // down; this branch does when the welcome state ends.
        addCardButton_->removeFromSuperview();
    }
    // The views were created with empty frames and get their real ones in layoutSubviews.
    setNeedsLayout();
}

// Places whichever set of views _showPasses left. With bounds 320 wide, cards are 320 - 32 = 288
// wide and 288 * 0.63 = 181.44 high, and their tops lie at 64, 120, 176 and so on, 56 apart.
void QKGroupStackView::layoutSubviews() {
    UXView::layoutSubviews();
    const GRSize size = bounds().size;
    // Bounds narrower than the two insets would give a negative width: 20 - 32 = -12 becomes 0.
    const double width = std::max(0.0, size.width - 2 * kCardInset);
    for (size_t i = 0; i < cards_.size(); ++i) {
        cards_[i]->setFrame({kCardInset, kStackTop + double(i) * kCardPeek, width, width * kCardAspect});
        cards_[i]->subviews().front()->setFrame({16, 12, std::max(0.0, width - 32), 24});
    }
    // welcome_ holds either nothing or both labels, so this test tells whether the welcome state
    // is showing. In bounds 600 high the title starts at 260, the line at 300 and the button at
    // 336.
    if (welcome_.size() == 2) {
        welcome_[0]->setFrame({20, size.height / 2 - 40, std::max(0.0, size.width - 40), 30});
        welcome_[1]->setFrame({20, size.height / 2, std::max(0.0, size.width - 40), 20});
        if (addCardButton_) addCardButton_->setFrame({20, size.height / 2 + 36, std::max(0.0, size.width - 40), 44});
    }
}

void QKGroupStackView::gotoBaseTestState() { record("groupStackView gotoBaseTestState"); }
void QKGroupStackView::beginScrollCardListTest() { record("groupStackView beginScrollCardListTest"); }
void QKGroupStackView::beginSelectCardTest() { record("groupStackView beginSelectCardTest"); }

std::shared_ptr<QKPassPresentationContext> QKPassPresentationContext::init() {
    return std::shared_ptr<QKPassPresentationContext>(new QKPassPresentationContext());
}

// The stack exists from here on, before any view is loaded, so groupStackView() can be used at
// once and viewDidLoad can rely on it.
std::shared_ptr<QKPassGroupsViewController> QKPassGroupsViewController::init() {
    auto c = std::shared_ptr<QKPassGroupsViewController>(new QKPassGroupsViewController());
    c->_initWithLayoutNameBundle(std::nullopt, nullptr);
    c->stack_ = QKGroupStackView::init();
    // The controller owns the stack, which owns the handler, so the handler holds the controller
    // weakly to avoid a cycle.
    std::weak_ptr<QKPassGroupsViewController> weak = c;
    c->stack_->setAddCardHandler([weak] {
        if (auto self = weak.lock()) self->presentPaymentSetupInModeReferrerIdentifierPaymentNetwork(0, std::nullopt, std::nullopt);
    });
    return c;
}

void QKPassGroupsViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    stack_->setFrame(view()->bounds());
    view()->addSubview(stack_);
    // Calls made before the view was loaded changed state without drawing it. This one brings the
    // stack up to date with the current welcome_ and library.
    showLibrary();
}
void QKPassGroupsViewController::viewDidLayoutSubviews() { stack_->setFrame(view()->bounds()); }
// A request before the view is loaded is dropped, not queued; viewDidLoad makes its own call
// later.
void QKPassGroupsViewController::showLibrary() {
    if (isViewLoaded()) stack_->_showPasses(QKPassLibrary::sharedInstance()._passesUnrecorded(), welcome_);
}
void QKPassGroupsViewController::setWelcomeStateEnabled(bool enabled) {
    record(std::string("setWelcomeStateEnabled ") + KQString::yesNo(enabled));
    // Stored before the refresh, which reads it. While the library has passes the flag changes
    // nothing on screen.
    welcome_ = enabled;
    showLibrary();
}
// Nothing is presented, yet the completion still runs, so a caller that waits for it can go on.
// The other present methods that take a completion work the same way.
void QKPassGroupsViewController::presentOffscreenAnimatedWithCompletionHandler(bool animated, Completion completion) {
    record(std::string("presentOffscreen animated=") + KQString::yesNo(animated));
    later(std::move(completion));
}
void QKPassGroupsViewController::presentInitialState() {
    record("presentInitialState");
    showLibrary();
}
void QKPassGroupsViewController::setPassesAreOutdated(bool outdated) {
    record(std::string("setPassesAreOutdated ") + KQString::yesNo(outdated));
    // Setting the flag does not refresh the stack; it stays set until one of the reload methods
    // clears it or this setter is called with false.
    outdated_ = outdated;
}
void QKPassGroupsViewController::reloadPasses() {
    record("reloadPasses");
    outdated_ = false;
    showLibrary();
}
void QKPassGroupsViewController::reloadPassesWithCompletion(Completion completion) {
    record("reloadPassesWithCompletion");
    outdated_ = false;
    showLibrary();
    later(std::move(completion));
}
// Refreshes the stack whatever outdated_ says and leaves that flag as it was, unlike the reload
// methods.
void QKPassGroupsViewController::updatePassesIfNecessaryWithCompletion(Completion completion) {
    record("updatePassesIfNecessary");
    showLibrary();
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
    // A null context is allowed and is recorded as if both of its flags were false; the && keeps
    // it from being read.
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
    // Recorded ahead of the checks below, so a request that shows nothing still leaves its trace.
    // In those checks isViewLoaded comes first, so view() is not asked for on a controller without
    // a view.
    record("presentPaymentSetup mode=" + std::to_string(mode) + " referrer=" + orNone(referrer) +
           " network=" + orNone(network));
    // The set-up shows over the passes, once at a time, when they are on screen.
    if (!isViewLoaded() || !view()->window() || presentedViewController()) return;
    presentViewControllerAnimatedCompletion(QKPaymentSetupNavigationController::paymentSetup(), true, nullptr);
}
void QKPassGroupsViewController::presentPeerPaymentTopUp() { record("presentPeerPaymentTopUp"); }
void QKPassGroupsViewController::presentPeerPaymentSetupWithCurrencyAmountFlowStateSenderAddress(
    std::optional<QKCurrencyAmount> amount, std::optional<int64_t> flowState, std::optional<std::string> sender) {
    // The parentheses are needed because + binds tighter than ?:. An amount of 12.50 in EUR with
    // nothing else given is recorded as "amount=12.50 EUR flowState=none sender=none", with the
    // amount before the currency, the reverse of QKNumberFormatterForCurrencyCode.
    record("presentPeerPaymentSetup amount=" + (amount ? amount->amount + " " + amount->currency : std::string("none")) +
           " flowState=" + (flowState ? std::to_string(*flowState) : std::string("none")) + " sender=" + orNone(sender));
}

// The page is filled first and then wrapped. Cancel comes last because its action needs the
// finished navigation controller. Widths are worked out once, from the view's bounds at this
// moment.
std::shared_ptr<QKPaymentSetupNavigationController> QKPaymentSetupNavigationController::paymentSetup() {
    auto page = UXViewController::init();
    page->navigationItem()->setTitle("Add Card");
    auto& root = page->view();
    root->setBackgroundColor(UXColor::whiteColor());
    const double width = root->bounds().width();
    auto line = UXLabel::initWithFrame({20, 120, std::max(0.0, width - 40), 66});
    line->setText("Add a credit, debit or store card to pay with this phone and your watch.");
    line->setNumberOfLines(0);
    line->setTextAlignment(UXTextAlignment::Center);
    // The text above ends at 120 + 66 = 186, so a top of 206 leaves a gap of 20. Changing the
    // label's height means moving this too.
    auto next = UXButton::initWithFrame({20, 206, std::max(0.0, width - 40), 44});
    next->_setButtonType(UXButtonType::System);
    next->setTitleForState("Continue", UXControlState::Normal);
    root->addSubview(line);
    root->addSubview(next);
    auto made = initWithRootViewController(page);
    // The navigation controller holds the page, whose bar item holds the action, so the action
    // refers back weakly.
    std::weak_ptr<QKPaymentSetupNavigationController> weak = made;
    page->navigationItem()->setLeftBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction("Cancel", UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto self = weak.lock()) self->dismissViewControllerAnimatedCompletion(true, nullptr);
                                                  }),
        false);
    return made;
}

std::shared_ptr<QKPaymentSetupNavigationController> QKPaymentSetupNavigationController::initWithRootViewController(
    const std::shared_ptr<UXViewController>& root) {
    auto c = std::shared_ptr<QKPaymentSetupNavigationController>(new QKPaymentSetupNavigationController());
    c->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // A null root gives a navigation controller with an empty stack. The first push is not
    // animated, as there is no earlier page to move from.
    if (root) c->pushViewControllerAnimated(root, false);
    return c;
}

// Defines init() for a controller that needs no set-up of its own. The class must declare a static
// init() and be default-constructible from its own members. The expansion is a complete function
// definition, so uses take no semicolon.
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

// The count is a snapshot: it is 0 before the first call and does not follow later library changes
// until this runs again. Each pass counts as one group, so three passes give 3.
void QKGroupsController::loadGroupsSynchronously() {
    record("groupsController loadGroupsSynchronously");
    groups_ = QKPassLibrary::sharedInstance().passes().size();
}

void QKUIResetSharedRootAuthenticationContext() { record("resetSharedRootAuthenticationContext"); }

// Styles 5 and 6 get the wide front; any other number, including one not known here, falls through
// to the tall one.
GRSize QKPassViewFrontSize(int64_t passStyle) {
    // Payment and transit fronts share the card's proportions.
    return passStyle == 6 || passStyle == 5 ? GRSize{288, 182} : GRSize{288, 366};
}

// The style is ignored, so every front gets the same insets: 2 at the top, 3 at each side and 4 at
// the bottom.
QKEdgeInsets QKPassFaceShadowInsets(int64_t) { return QKEdgeInsets{2, 3, 4, 3}; }

UXImageRef QKPassMaskImageForPassStyle(int64_t passStyle) {
    // Taking the size from the same function as the front keeps mask and front equal when a size
    // changes. The radius of 10 used below matches the cards in the stack view.
    const GRSize size = QKPassViewFrontSize(passStyle);
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::FillPath;
    op.path = UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, size.width, size.height}, 10);
    op.color = UXColor::blackColor();
    op.colorWasChosen = true;
    return UXImage::imageWithOperations(size, 2, false, {op});
}

// Names are matched exactly, case included. The known ones differ just in size, as both are filled
// with one flat grey.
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

// Returns a copy, so changing the result does not alter the product. The lookup uses find because
// operator[] would insert an entry and cannot be used in a const method.
std::optional<QKPaymentProvisioningMethodMetadata> QKPaymentSetupProduct::provisioningMethodMetadataForType(
    const std::string& type) const {
    auto found = metadata_.find(type);
    if (found == metadata_.end()) return std::nullopt;
    return found->second;
}

void QKPaymentSetupProduct::_setProvisioningMethodMetadata(const std::string& type,
                                                           QKPaymentProvisioningMethodMetadata metadata) {
    // A second call for the same type replaces the earlier metadata.
    metadata_[type] = std::move(metadata);
}

// A key that was never set and a key set to null both give nullptr, so callers cannot tell them
// apart.
std::shared_ptr<const KQObject> QKPaymentSetupProduct::associatedObject(const std::string& key) const {
    auto found = associated_.find(key);
    return found == associated_.end() ? nullptr : found->second;
}

void QKPaymentSetupProduct::setAssociatedObject(const std::string& key, std::shared_ptr<const KQObject> object) {
    // Passing null keeps the key with an empty value; it does not erase the entry. The product
    // shares ownership of what it stores.
    associated_[key] = std::move(object);
}

std::shared_ptr<QKPeerPaymentController> QKPeerPaymentController::init() {
    return std::shared_ptr<QKPeerPaymentController>(new QKPeerPaymentController());
}

namespace {
// Allocated on first use and never freed, so blocks still running on a queue while the process
// exits do not meet a destroyed mutex. The list below is kept the same way.
std::mutex& transactionsLock() {
    static auto* m = new std::mutex;
    return *m;
}
// Callers must hold transactionsLock() for as long as they use the returned reference.
std::vector<QKPaymentTransaction>& transactions() {
    static auto* v = new std::vector<QKPaymentTransaction>;
    return *v;
}
}  // namespace

std::shared_ptr<QKPaymentService> QKPaymentService::init() {
    auto s = std::shared_ptr<QKPaymentService>(new QKPaymentService());
    // Each service gets its own serial queue, so answers from one service arrive in the order they
    // were asked for, while two services have no order between them.
    s->queue_ = KQQueue::serial("com.orvane.passes.paymentservice");
    return s;
}

// The search runs on the caller's thread, and only the answer is queued. The result is thus fixed
// at the time of the call, and a later _setTransactions does not change it. An unknown identifier
// is answered with nullopt.
void QKPaymentService::transactionWithTransactionIdentifierCompletion(
    const std::string& identifier, std::function<void(std::optional<QKPaymentTransaction>)> completion) {
    record("paymentService transaction " + identifier);
    std::optional<QKPaymentTransaction> found;
    {
        std::lock_guard guard(transactionsLock());
        // The loop does not stop at a match, so with duplicate identifiers the last one in the
        // list wins.
        for (const auto& t : transactions())
            if (t.identifier == identifier) found = t;
    }
    // The block carries its own copy of the result and does not refer to the service, so it needs
    // neither the lock nor a live service object.
    queue_->async([found, completion = std::move(completion)] {
        if (completion) completion(found);
    });
}

// Replaces the whole list for all services at once, since the list belongs to no single instance.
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
    // The copy is made while the lock is held, so the caller gets a whole account even if another
    // thread sets a new one.
    return account_;
}

void QKPeerPaymentService::_setAccount(std::optional<QKPeerPaymentAccount> account) {
    {
        std::lock_guard guard(mutex_);
        account_ = std::move(account);
    }
    // Posted after the lock is released. The mutex is not recursive, so an observer that called
    // account() during the post would otherwise deadlock. The notification goes out for an equal
    // or absent account too.
    KQNotificationCenter::defaultCenter().postNotificationName(QKPeerPaymentServiceAccountChangedNotification, this);
}

std::string QKNumberFormatterForCurrencyCode(const std::string& currencyCode, const std::string& amount) {
    // The amount is joined as text, with no parsing, rounding or currency symbol. An empty
    // currency code leaves a leading space.
    return currencyCode + " " + amount;
}

std::shared_ptr<QKPaymentTransactionLocationSnapshotter>
QKPaymentTransactionLocationSnapshotter::initWithTransactionRadiusSnapshotSizeShowsMerchantAnnotation(
    const QKPaymentTransaction&, double radius, GRSize size, bool showsMerchantAnnotation) {
    auto s = std::shared_ptr<QKPaymentTransactionLocationSnapshotter>(new QKPaymentTransactionLocationSnapshotter());
    s->radius_ = radius;
    s->size_ = size;
    s->annotation_ = showsMerchantAnnotation;
    // The casts cut off fractions in the record alone: a radius of 250.9 is recorded as 250, while
    // radius() still returns 250.9.
    record("snapshotter radius=" + std::to_string(int(radius)) + " size=" + std::to_string(int(size.width)) + "x" +
           std::to_string(int(size.height)) + " annotation=" + KQString::yesNo(showsMerchantAnnotation));
    return s;
}

void QKPaymentTransactionLocationSnapshotter::snapshotWithCompletion(std::function<void(UXImageRef)> completion) {
    // The block holds the snapshotter strongly, so it outlives a caller that lets go of it early.
    // This needs the object to be owned by a shared_ptr already.
    auto self = std::static_pointer_cast<QKPaymentTransactionLocationSnapshotter>(shared_from_this());
    KQQueue::global()->async([self, completion = std::move(completion)] {
        // Cancellation is checked once, when the block starts. A cancelled request gets no
        // callback at all, not a null image, and a cancel that comes after this check does not
        // stop the answer.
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
    // The flag is atomic because it is set on the caller's thread and read on a global queue. It
    // is not reset, so later snapshots from this object stay silent as well.
    cancelled_ = true;
}
