/*
 * Keeps the state of one expanded notification: the services it asks, the views for its rows, and
 * the identifier that ties it to a single transaction. Notifications enter through
 * didReceiveNotification and lead to _setupWithTransactionPass, and layout follows from there. The
 * view members are made in viewDidLoad, so the accessors return null pointers before the view is
 * loaded. After that they return the views whether or not these are in the container.
 */
#pragma once

// The wallet's notification content extension: an expanded payment-transaction
// notification shows where it happened, the amount, the card, what it was,
// when, and for the peer-payment or a transit card the balance after it.

#include <memory>
#include <optional>
#include <string>

#include "platform/intl/KQDateFormatter.h"
#include "platform/kits/passes/QKPassesInterface.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNotificationExtensionHost.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

class QKTransactionNotificationContentViewController : public UXViewController, public UXNotificationContentExtension {
    KQ_CLASS(QKTransactionNotificationContentViewController, UXViewController)

public:
    // The way to make one, as the constructor is protected. It sets the services and the
    // formatter, and returns the shared_ptr that shared_from_this in didReceiveNotification relies
    // on.
    static std::shared_ptr<QKTransactionNotificationContentViewController> init();
    ~QKTransactionNotificationContentViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size, const UXTransitionCoordinatorRef& coordinator) override;
    void didReceiveNotification(const UXNotification& notification) override;

    // Call it on the main queue. Either argument may be empty: the rows are then filled from what
    // is left.
    void _setupWithTransactionPass(const std::optional<QKPaymentTransaction>& transaction, const std::shared_ptr<QKPass>& pass);
    std::string _subtitleForTransactionPass(const QKPaymentTransaction& transaction, const std::shared_ptr<QKPass>& pass) const;
    // Does nothing without a completion. Otherwise the completion runs later on the main queue and
    // has to check the image for null.
    void _mapImageForTransactionCompletion(const QKPaymentTransaction& transaction, std::function<void(UXImageRef)> completion);
    void _handlePeerPaymentAccountChanged();
    static bool _transactionHasLocation(const QKPaymentTransaction& transaction);

    // For the host and tests.
    const std::shared_ptr<UXView>& containerView() const { return containerView_; }
    const std::shared_ptr<UXImageView>& mapImageView() const { return mapImageView_; }
    const std::shared_ptr<UXView>& mapHairline() const { return mapHairline_; }
    const std::shared_ptr<UXLabel>& amountLabel() const { return amountLabel_; }
    const std::shared_ptr<UXLabel>& cardNameLabel() const { return cardNameLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXLabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UXView>& bottomRule() const { return bottomRule_; }
    const std::shared_ptr<UXLabel>& balanceLabel() const { return balanceLabel_; }

protected:
    QKTransactionNotificationContentViewController() = default;

private:
    std::string balanceText(const QKCurrencyBalance& balance) const;
    bool shown(const std::shared_ptr<UXView>& view) const;

    std::shared_ptr<QKPaymentService> paymentService_;
    std::shared_ptr<QKPeerPaymentService> peerPaymentService_;
    // Not owned: it points at the shared library, and init sets it.
    QKPassLibrary* passLibrary_ = nullptr;
    std::shared_ptr<KQDateFormatter> transactionDateFormatter_;
    // Present once a map has been asked for, and cleared when the transaction has no location.
    std::shared_ptr<QKPaymentTransactionLocationSnapshotter> snapshotter_;
    std::shared_ptr<UXView> containerView_;
    std::shared_ptr<UXImageView> mapImageView_;
    std::shared_ptr<UXView> mapHairline_;
    std::shared_ptr<UXLabel> amountLabel_;
    std::shared_ptr<UXLabel> cardNameLabel_;
    std::shared_ptr<UXLabel> subtitleLabel_;
    std::shared_ptr<UXLabel> dateLabel_;
    std::shared_ptr<UXView> bottomRule_;
    std::shared_ptr<UXLabel> balanceLabel_;
    // Settled by the first usable notification and not changed by later ones.
    bool isPeerPaymentPass_ = false;
    // Empty until the first usable notification and fixed from then on; it also marks whether that
    // first setup has been done.
    std::optional<std::string> transactionIdentifier_;
    // Filled only for the peer-payment pass, and read again on each accepted notification and each
    // account change.
    std::optional<QKPeerPaymentAccount> account_;
    KQObserverToken accountObserver_;
};
