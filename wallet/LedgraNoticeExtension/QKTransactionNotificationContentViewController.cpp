/*
 * Turns a payment notification into a column of centred rows. didReceiveNotification takes two
 * identifiers from it and asks the payment service for the transaction; the answer moves to the
 * main queue, where _setupWithTransactionPass fills, adds and removes rows. viewDidLayoutSubviews
 * then stacks the rows it finds and reports the size they need. The steps share no visibility
 * flags: a row is shown when it is a subview of containerView_. The callbacks that lead back to
 * the controller hold it weakly, so an answer that comes after it is gone does nothing.
 */
#include "wallet/LedgraNoticeExtension/QKTransactionNotificationContentViewController.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QKTransactionNotificationContentViewController)

namespace {

// Card name, subtitle and date share the subheadline style.
constexpr const char* kSubheadlineStyle = UXFontTextStyleSubheadline;
// Used for the map view's frame and for the snapshot's size, so the two have to stay equal for the
// picture to fit.
constexpr double kMapHeight = 120;

std::shared_ptr<KQBundle> extensionBundle() {
    return KQBundle::bundleForClass(QKTransactionNotificationContentViewController::kqClass());
}

// Falls back to the key itself when the bundle isn't found.
std::string paymentText(const char* key) {
    auto bundle = extensionBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Payment") : key;
}

UXColorRef lightGrey() { return UXColor::colorWithWhiteAlpha(0.85, 1); }

UXFontRef styled(const char* style, bool bold) {
    UXFontRef font = UXFont::preferredFontForTextStyle(style);
    if (!bold) return font;
    // The text style sets the size, and only the weight is changed: the font is rebuilt from its
    // own descriptor at the point size it already had.
    UXFontDescriptor descriptor = font->fontDescriptor();
    descriptor.weight = UXFontWeight::Bold;
    return UXFont::fontWithDescriptorSize(descriptor, font->pointSize());
}

std::shared_ptr<UXLabel> label(UXFontRef font, int64_t lines) {
    auto l = UXLabel::initWithFrame({});
    l->setFont(std::move(font));
    l->setNumberOfLines(lines);
    l->setTextAlignment(UXTextAlignment::Center);
    return l;
}

// A line is just a grey view; viewDidLayoutSubviews gives it its height of 1.
std::shared_ptr<UXView> rule() {
    auto v = UXView::initWithFrame({});
    v->setBackgroundColor(lightGrey());
    return v;
}

// Looks at the characters and parses nothing: "0.00" is zero and "0.05" is not, because of its 5.
// Signs, separators and currency marks don't matter, and an empty string counts as zero.
bool isZeroAmount(const std::string& amount) {
    for (char c : amount)
        if (c >= '1' && c <= '9') return false;
    return true;
}

}  // namespace

std::shared_ptr<QKTransactionNotificationContentViewController> QKTransactionNotificationContentViewController::init() {
    auto c = std::shared_ptr<QKTransactionNotificationContentViewController>(new QKTransactionNotificationContentViewController());
    // No layout name is given, because viewDidLoad builds the views in code.
    c->_initWithLayoutNameBundle(std::nullopt, nullptr);
    c->paymentService_ = QKPaymentService::init();
    c->peerPaymentService_ = QKPeerPaymentService::sharedInstance();
    c->passLibrary_ = &QKPassLibrary::sharedInstance();
    c->transactionDateFormatter_ = KQDateFormatter::init();
    c->transactionDateFormatter_->setDateStyle(KQDateFormatterStyle::Long);
    c->transactionDateFormatter_->setTimeStyle(KQDateFormatterStyle::Short);
    return c;
}

QKTransactionNotificationContentViewController::~QKTransactionNotificationContentViewController() {
    // Ends the account subscription. The token is still in its default state if the pass wasn't
    // the peer-payment one.
    KQNotificationCenter::defaultCenter().removeObserver(accountObserver_);
}

// Makes the views once but adds only the container; the rows join it when there is a transaction
// to show. The view members are null before this, which is why didReceiveNotification and
// _setupWithTransactionPass both call loadViewIfNeeded first.
void QKTransactionNotificationContentViewController::viewDidLoad() {
    containerView_ = UXView::initWithFrame({});
    // Transparent until a size transition fades it in, which keeps the rows unseen while they are
    // being filled.
    containerView_->setAlpha(0);
    mapImageView_ = UXImageView::initWithImage(nullptr);
    mapHairline_ = rule();
    amountLabel_ = label(UXFont::systemFontOfSizeWeight(56, UXFontWeight::Semibold), 1);
    // A long amount shrinks to stay on its single line.
    amountLabel_->setAdjustsFontSizeToFitWidth(true);
    cardNameLabel_ = label(styled(kSubheadlineStyle, true), 1);
    subtitleLabel_ = label(styled(kSubheadlineStyle, true), 2);
    dateLabel_ = label(styled(kSubheadlineStyle, false), 1);
    bottomRule_ = rule();
    balanceLabel_ = label(styled(UXFontTextStyleBody, false), 1);
    view()->addSubview(containerView_);
}

bool QKTransactionNotificationContentViewController::shown(const std::shared_ptr<UXView>& v) const {
    return v && v->superview() == containerView_;
}

// Stacks the shown rows from the top, with y as the bottom edge of what has been placed so far.
// Rows that aren't in the container are skipped and leave no gap.
void QKTransactionNotificationContentViewController::viewDidLayoutSubviews() {
    const double width = view()->bounds().size.width;
    double y = 0;
    if (shown(mapImageView_)) {
        mapImageView_->setFrame({0, 0, width, kMapHeight});
        mapHairline_->setFrame({0, kMapHeight, width, 1});
        y = kMapHeight + 1;
    }
    bool first = true;
    for (const auto& l : {amountLabel_, cardNameLabel_, subtitleLabel_, dateLabel_}) {
        if (!shown(l)) continue;
        // The gap of 10 goes above the first row shown, whichever it is, and 3 above the others.
        // Under a map the text starts at 120 + 1 + 10 = 131, without one at 10.
        y += first ? 10 : 3;
        first = false;
        // A margin of 16 on both sides takes 32 off the width. The height limit is so large that
        // only the width and the label's line count hold the text back.
        const GRSize fit = l->sizeThatFits({width - 32, 1e6});
        l->setFrame({16, y, width - 32, fit.height});
        y += fit.height;
    }
    const bool balance = shown(balanceLabel_);
    if (balance) {
        // The line lies 23 below the text and the balance 16 below the line. Text that ends at 200
        // puts the line at 223 and the balance at 223 + 1 + 16 = 240.
        bottomRule_->setFrame({0, y + 23, width, 1});
        const GRSize fit = balanceLabel_->sizeThatFits({width, 1e6});
        balanceLabel_->setFrame({0, y + 23 + 1 + 16, width, fit.height});
        y = y + 23 + 1 + 16 + fit.height;
    }
    containerView_->setFrame({0, 0, width, y + (balance ? 16 : 23)});
    // y is still 0 when a layout comes before any row is added. The preferred size is then left
    // alone, as the frame would be an empty strip 23 high.
    if (y > 0) setPreferredContentSize(containerView_->frame().size);
}

void QKTransactionNotificationContentViewController::viewWillTransitionToSizeWithTransitionCoordinator(
    GRSize size, const UXTransitionCoordinatorRef& coordinator) {
    UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
    // A size without height has nothing to reveal, and without a coordinator there is no animation
    // to join, so the container keeps its alpha.
    if (size.height <= 0 || !coordinator) return;
    // Held weakly, so a transition still under way doesn't keep the container alive.
    std::weak_ptr<UXView> container = containerView_;
    coordinator->animateAlongsideTransitionCompletion(
        [container](const UXViewControllerTransitionCoordinator&) {
            if (auto c = container.lock()) c->setAlpha(1);
        },
        nullptr);
}

void QKTransactionNotificationContentViewController::didReceiveNotification(const UXNotification& notification) {
    const KQDictionary& info = notification.content.userInfo;
    const std::string transactionID = info.get(KQValue(QKUserNotificationTransactionIdentifierContextKey)).stringValue();
    const std::string passID = info.get(KQValue(QKUserNotificationPassUniqueIdentifierContextKey)).stringValue();
    // Both identifiers are needed, one for the transaction and one for the pass. A notification
    // that lacks either is dropped before the view is loaded.
    if (transactionID.empty() || passID.empty()) return;
    loadViewIfNeeded();
    // The first usable notification ties the controller to its transaction. Whether the pass is
    // the peer-payment one is settled here once, so the account observer is added at most once.
    if (!transactionIdentifier_) {
        transactionIdentifier_ = transactionID;
        auto account = peerPaymentService_->account();
        isPeerPaymentPass_ = account && account->associatedPassUniqueID == passID;
        if (isPeerPaymentPass_) {
            // A strong reference in the observer block would keep the controller alive, and the
            // destructor that removes the observer would not run.
            std::weak_ptr<QKTransactionNotificationContentViewController> weak =
                std::static_pointer_cast<QKTransactionNotificationContentViewController>(shared_from_this());
            accountObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
                QKPeerPaymentServiceAccountChangedNotification, peerPaymentService_.get(), KQQueue::main(),
                [weak](const KQNotification&) {
                    if (auto self = weak.lock()) self->_handlePeerPaymentAccountChanged();
                });
        }
    }
    // A notification for another transaction is ignored, while a repeat for the same one goes on
    // and refreshes the rows.
    if (transactionID != *transactionIdentifier_) return;
    // Read again for each accepted notification, as the balance may have changed since the last.
    if (isPeerPaymentPass_) account_ = peerPaymentService_->account();
    const std::shared_ptr<QKPass> pass = passLibrary_->passWithUniqueID(passID);
    std::weak_ptr<QKTransactionNotificationContentViewController> weak =
        std::static_pointer_cast<QKTransactionNotificationContentViewController>(shared_from_this());
    paymentService_->transactionWithTransactionIdentifierCompletion(
        transactionID, [weak, pass](std::optional<QKPaymentTransaction> transaction) {
            // Views may only be touched on the main queue, whichever queue the service answers on.
            // An absent transaction is passed on too, so the pass can still fill its row.
            KQQueue::main()->async([weak, pass, transaction] {
                if (auto self = weak.lock()) self->_setupWithTransactionPass(transaction, pass);
            });
        });
}

std::string QKTransactionNotificationContentViewController::balanceText(const QKCurrencyBalance& balance) const {
    auto bundle = extensionBundle();
    // Without the bundle the formatted amount is shown by itself, with no localized text around
    // it.
    if (!bundle) return balance.formattedStringValue();
    return bundle->localizedStringWithFormat("PEER_PAYMENT_IN_APP_BALANCE_FORMAT", "PeerPayment",
                                             balance.formattedStringValue());
}

// May run more than once for the same transaction, so each row is either added when it is missing
// or removed when it no longer applies. An absent transaction is read as an empty one, which
// spares the code below a second path.
void QKTransactionNotificationContentViewController::_setupWithTransactionPass(
    const std::optional<QKPaymentTransaction>& transaction, const std::shared_ptr<QKPass>& pass) {
    loadViewIfNeeded();
    const QKPaymentTransaction empty;
    const QKPaymentTransaction& t = transaction ? *transaction : empty;
    if (_transactionHasLocation(t)) {
        if (!shown(mapImageView_)) {
            containerView_->addSubview(mapImageView_);
            containerView_->addSubview(mapHairline_);
        }
        // The pattern is the view's background, so it shows until an image is set over it and
        // stays if none arrives.
        if (auto placeholder = QKPassesInterfaceImageNamed("MapTilePlaceholder"))
            mapImageView_->setBackgroundColor(UXColor::colorWithPatternImage(placeholder));
        std::weak_ptr<UXImageView> imageView = mapImageView_;
        _mapImageForTransactionCompletion(t, [imageView](UXImageRef image) {
            auto view = imageView.lock();
            if (!view || !image) return;
            UXView::animateWithDuration(0.33, [view, image] { view->setImage(image); });
        });
    } else {
        mapImageView_->removeFromSuperview();
        mapHairline_->removeFromSuperview();
        // With the map gone, a snapshot still being made has nowhere to go.
        if (snapshotter_) snapshotter_->cancel();
        snapshotter_.reset();
    }
    // The check keeps a row already in the container from being added again. The order of adding
    // doesn't set the order on screen, as the layout code places each row.
    auto place = [&](const std::shared_ptr<UXView>& v, bool show) {
        if (show && !shown(v)) containerView_->addSubview(v);
        if (!show) v->removeFromSuperview();
    };
    const bool hasAmount = t.amount && !isZeroAmount(*t.amount);
    if (hasAmount) {
        // The transaction's amount only decides whether the row shows. The text is the subtotal if
        // it is there and not empty, else the adjustment amount, else nothing.
        const auto subtotal = t.formattedBalanceAdjustmentSubtotalAmount;
        amountLabel_->setText(subtotal && !subtotal->empty() ? *subtotal : t.formattedBalanceAdjustmentAmount.value_or(""));
    }
    place(amountLabel_, hasAmount);
    const std::string description = pass ? pass->localizedDescription : "";
    cardNameLabel_->setText(description);
    // Left out when it would repeat the pass's notification centre title. Without a pass the row
    // stays, with empty text.
    place(cardNameLabel_, !(pass && description == pass->notificationCenterTitle));
    subtitleLabel_->setText(_subtitleForTransactionPass(t, pass));
    place(subtitleLabel_, true);
    // Tests the optional and not t, because the empty transaction has a date field as well and
    // that would be formatted like a real date.
    dateLabel_->setText(transaction ? transactionDateFormatter_->stringFromDate(t.transactionDate).value_or("") : "");
    place(dateLabel_, true);
    std::optional<std::string> balance;
    // The peer-payment pass takes its balance from the account or shows none; it doesn't go on to
    // the transit branch, even when the account is missing.
    if (isPeerPaymentPass_) {
        if (account_) balance = balanceText(account_->currentBalance);
    } else if (t.transactionType == 2 && pass && pass->transitProperties) {
        balance = balanceText({pass->transitProperties->transitBalance, pass->transitProperties->transitBalanceCurrencyCode});
    }
    if (balance) balanceLabel_->setText(*balance);
    // The line has no layout check of its own, so it has to come and go together with the balance.
    place(bottomRule_, balance.has_value());
    place(balanceLabel_, balance.has_value());
    // Rows may have come or gone, and the others only move, and the preferred size only changes,
    // in the next layout.
    view()->setNeedsLayout();
}

std::string QKTransactionNotificationContentViewController::_subtitleForTransactionPass(
    const QKPaymentTransaction& transaction, const std::shared_ptr<QKPass>& pass) const {
    switch (transaction.transactionType) {
        // With no pass to ask, the message is made without suppressing the no-charge amount.
        case 2: return transaction.formattedTransitTransactionMessage(pass && pass->shouldSuppressNoChargeAmount);
        case 5: return paymentText("TRANSACTION_TYPE_WITHDRAWAL");
        case 6: return paymentText("TRANSACTION_TYPE_TOP_UP");
        case 7: return paymentText("TRANSACTION_TYPE_ADJUSTMENT");
        // Other types show the merchant's name, or empty text if there is no merchant.
        default: return transaction.merchant ? transaction.merchant->displayName : "";
    }
}

void QKTransactionNotificationContentViewController::_mapImageForTransactionCompletion(
    const QKPaymentTransaction& transaction, std::function<void(UXImageRef)> completion) {
    if (!completion) return;
    // Kept in a member so that _setupWithTransactionPass can cancel it if the transaction turns
    // out to have no location.
    snapshotter_ = QKPaymentTransactionLocationSnapshotter::initWithTransactionRadiusSnapshotSizeShowsMerchantAnnotation(
        transaction, 500, {view()->bounds().size.width, kMapHeight}, true);
    snapshotter_->snapshotWithCompletion([completion](UXImageRef image) {
        // The completion sets an image on a view, so it is moved to the main queue.
        KQQueue::main()->async([completion, image] { completion(image); });
    });
}

// Changes the label's text and leaves it to _setupWithTransactionPass whether the row shows. If
// the account is gone, the last text stays.
void QKTransactionNotificationContentViewController::_handlePeerPaymentAccountChanged() {
    if (!isPeerPaymentPass_) return;
    account_ = peerPaymentService_->account();
    if (account_) balanceLabel_->setText(balanceText(account_->currentBalance));
}

bool QKTransactionNotificationContentViewController::_transactionHasLocation(const QKPaymentTransaction& t) {
    // A merchant counts only with both a postal address and a location, while for transit either
    // station's location is enough.
    return (t.merchant && t.merchant->postalAddress && t.merchant->location) || t.startStationLocation ||
           t.endStationLocation;
}
