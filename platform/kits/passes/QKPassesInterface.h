#pragma once

// The pass framework's interface half, as far as the wallet app calls it:
// the pass-groups root controller and its stack view, the controllers the
// app tests for, the edit-passes screen, the pass library and the groups
// controller. The screens draw nothing; every call the app makes is recorded
// (QKPassesTesting::calls) and the state the app reads is settable.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

class QKGroupStackView : public UXView {
    KQ_CLASS(QKGroupStackView, UXView)

public:
    static std::shared_ptr<QKGroupStackView> init();
    bool isPresentingPassViewFront() const { return presentingFront_; }
    void _setPresentingPassViewFront(bool presenting) { presentingFront_ = presenting; }
    // Test entry points: recorded; the view reports the test's end itself.
    void gotoBaseTestState();
    void beginScrollCardListTest();
    void beginSelectCardTest();
    // What the stack shows: a card for each pass, first at the top, each
    // with its description; with no pass and the welcome state on, a title,
    // a line saying where passes will show and an "Add Card" button that runs
    // the add-card handler; else nothing.
    void _showPasses(const std::vector<std::shared_ptr<QKPass>>& passes, bool welcome);
    void setAddCardHandler(std::function<void()> handler) { addCard_ = std::move(handler); }
    const std::shared_ptr<class UXButton>& _addCardButton() const { return addCardButton_; }
    void layoutSubviews() override;

protected:
    QKGroupStackView() = default;

private:
    bool presentingFront_ = false;
    std::vector<std::shared_ptr<UXView>> cards_;
    std::vector<std::shared_ptr<class UXLabel>> welcome_;
    std::shared_ptr<class UXButton> addCardButton_;
    std::function<void()> addCard_;
};

class QKPassPresentationContext : public KQObject {
    KQ_CLASS(QKPassPresentationContext, KQObject)

public:
    static std::shared_ptr<QKPassPresentationContext> init();
    bool animated() const { return animated_; }
    void setAnimated(bool animated) { animated_ = animated; }
    bool persistentCardEmulation() const { return persistent_; }
    void setPersistentCardEmulation(bool persistent) { persistent_ = persistent; }

protected:
    QKPassPresentationContext() = default;

private:
    bool animated_ = false;
    bool persistent_ = false;
};

class QKPassGroupsViewController : public UXViewController {
    KQ_CLASS(QKPassGroupsViewController, UXViewController)

public:
    using Completion = std::function<void()>;
    static std::shared_ptr<QKPassGroupsViewController> init();

    void setWelcomeStateEnabled(bool enabled);
    void presentOffscreenAnimatedWithCompletionHandler(bool animated, Completion completion);
    void presentInitialState();
    bool passesAreOutdated() const { return outdated_; }
    void setPassesAreOutdated(bool outdated);
    void reloadPasses();
    // The completions run on the next main-queue turn.
    void reloadPassesWithCompletion(Completion completion);
    void updatePassesIfNecessaryWithCompletion(Completion completion);
    void updateRegionSupportIfNecessary();
    const std::shared_ptr<QKGroupStackView>& groupStackView() const { return stack_; }
    bool presentingPass() const { return presentingPass_; }
    void _setPresentingPass(bool presenting) { presentingPass_ = presenting; }

    void presentDefaultPaymentPassAnimatedCompletionHandler(bool animated, Completion completion);
    void presentPassWithUniqueIDAnimatedCompletionHandler(const std::string& uniqueID, bool animated, Completion completion);
    void presentPassWithUniqueIDAnimatedDismissVCCompletionHandler(const std::string& uniqueID, bool animated,
                                                                   bool dismiss, Completion completion);
    void presentPassWithUniqueIDContextDismissVCCompletionHandler(
        const std::string& uniqueID, const std::shared_ptr<QKPassPresentationContext>& context, bool dismiss,
        Completion completion);
    void presentPassDetailsWithUniqueIDAnimatedCompletionHandler(const std::string& uniqueID, bool animated,
                                                                 Completion completion);
    void presentPaymentPassDetailsWithUniqueIDAnimatedCompletionHandler(const std::string& uniqueID, bool animated,
                                                                        Completion completion);
    void presentActionViewControllerWithUniqueIDActionType(const std::string& uniqueID, int64_t actionType);
    void presentTransactionDetailsForTransactionWithIdentifier(const std::string& identifier);
    void presentTransactionDetailsForTransactionWithServiceIdentifier(const std::string& identifier);
    void presentPassWithUpdateUserNotificationIdentifier(const std::string& identifier);
    void presentAutomaticPresentationControllerForPassWithUniqueID(const std::string& uniqueID);
    void addVASPassWithIdentifier(const std::string& identifier);
    void presentPaymentSetupInModeReferrerIdentifierPaymentNetwork(int64_t mode, std::optional<std::string> referrer,
                                                                  std::optional<std::string> network);
    void presentPeerPaymentTopUp();
    void presentPeerPaymentSetupWithCurrencyAmountFlowStateSenderAddress(std::optional<QKCurrencyAmount> amount,
                                                                         std::optional<int64_t> flowState,
                                                                         std::optional<std::string> senderAddress);

    // The stack fills the view and shows the library's passes.
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    QKPassGroupsViewController() = default;

private:
    void showLibrary();

    std::shared_ptr<QKGroupStackView> stack_;
    bool welcome_ = false;
    bool outdated_ = false;
    bool presentingPass_ = false;
};

// Controllers the app recognises among what is presented.
class QKPaymentSetupNavigationController : public UXNavigationController {
    KQ_CLASS(QKPaymentSetupNavigationController, UXNavigationController)

public:
    static std::shared_ptr<QKPaymentSetupNavigationController> initWithRootViewController(
        const std::shared_ptr<UXViewController>& root);
    // The card set-up a wallet presents: its first page ("Add Card", what a card added does,
    // Continue) with Cancel, which closes it.
    static std::shared_ptr<QKPaymentSetupNavigationController> paymentSetup();

protected:
    QKPaymentSetupNavigationController() = default;
};

class QKPaymentPassDetailViewController : public UXViewController {
    KQ_CLASS(QKPaymentPassDetailViewController, UXViewController)

public:
    static std::shared_ptr<QKPaymentPassDetailViewController> init();

protected:
    QKPaymentPassDetailViewController() = default;
};

class QKPerformActionViewController : public UXViewController {
    KQ_CLASS(QKPerformActionViewController, UXViewController)

public:
    static std::shared_ptr<QKPerformActionViewController> init();

protected:
    QKPerformActionViewController() = default;
};

class QKPeerPaymentPerformActionViewController : public UXViewController {
    KQ_CLASS(QKPeerPaymentPerformActionViewController, UXViewController)

public:
    static std::shared_ptr<QKPeerPaymentPerformActionViewController> init();

protected:
    QKPeerPaymentPerformActionViewController() = default;
};

// The edit-passes list, with its test entry points (recorded).
class QKEditPassesViewController : public UXViewController {
    KQ_CLASS(QKEditPassesViewController, UXViewController)

public:
    static std::shared_ptr<QKEditPassesViewController> init();
    void beginScrollingTestWithTestName(const std::string& name);
    void beginPassSelectionTestWithTestName(const std::string& name);
    void beginPassDeletionTestWithTestName(const std::string& name);

protected:
    QKEditPassesViewController() = default;
};

class QKEditPassesNavigationController : public UXNavigationController {
    KQ_CLASS(QKEditPassesNavigationController, UXNavigationController)

public:
    // A navigation stack with a QKEditPassesViewController at its root.
    static std::shared_ptr<QKEditPassesNavigationController> init();

protected:
    QKEditPassesNavigationController() = default;
};

class QKGroupsController : public KQObject {
    KQ_CLASS(QKGroupsController, KQObject)

public:
    static std::shared_ptr<QKGroupsController> init();
    void loadGroupsSynchronously();
    size_t groupCount() const { return groups_; }

protected:
    QKGroupsController() = default;

private:
    size_t groups_ = 0;
};

// Forgets the application's shared authentication context (recorded).
void QKUIResetSharedRootAuthenticationContext();

// Pass geometry and masks, per pass style.
struct QKEdgeInsets {
    GRFloat top = 0, left = 0, bottom = 0, right = 0;
};
GRSize QKPassViewFrontSize(int64_t passStyle);
QKEdgeInsets QKPassFaceShadowInsets(int64_t passStyle);
// The rounded-card mask of the style's front, the size of that front.
UXImageRef QKPassMaskImageForPassStyle(int64_t passStyle);
// Images of the framework's interface bundle ("TransitCardType103",
// "MapTilePlaceholder"); nullptr for other names.
UXImageRef QKPassesInterfaceImageNamed(const std::string& name);

// A payment-setup product: its card-art assets (owned by the product),
// their URLs, its payment options and provisioning metadata.
inline constexpr const char* QKPaymentProvisioningMethodReaderMode = "readerMode";
inline constexpr const char* QKPaymentProvisioningMethodReaderModeAnimationKey = "animation";

struct QKPaymentSetupProductImageAssets {
    UXImageRef digitalCardImage, plasticCardImage, thumbnailImage, logoImage;
};
struct QKPaymentSetupProductImageAssetURLs {
    std::optional<KQURL> digitalCardImageUrl, thumbnailImageUrl, logoImageUrl;
};
struct QKPaymentSetupProductPaymentOption {
    int64_t cardType = 0;
};
struct QKPaymentProvisioningMethodMetadata {
    KQDictionary readerModeResources;
};

class QKPaymentSetupProduct : public KQObject {
    KQ_CLASS(QKPaymentSetupProduct, KQObject)

public:
    static std::shared_ptr<QKPaymentSetupProduct> init();
    QKPaymentSetupProductImageAssets& imageAssets() { return imageAssets_; }
    QKPaymentSetupProductImageAssetURLs& imageAssetURLs() { return imageAssetURLs_; }
    std::vector<QKPaymentSetupProductPaymentOption>& paymentOptions() { return paymentOptions_; }
    std::optional<QKPaymentProvisioningMethodMetadata> provisioningMethodMetadataForType(const std::string& type) const;
    void _setProvisioningMethodMetadata(const std::string& type, QKPaymentProvisioningMethodMetadata metadata);
    // Objects other code attaches to the product by key.
    std::shared_ptr<const KQObject> associatedObject(const std::string& key) const;
    void setAssociatedObject(const std::string& key, std::shared_ptr<const KQObject> object);

protected:
    QKPaymentSetupProduct() = default;

private:
    QKPaymentSetupProductImageAssets imageAssets_;
    QKPaymentSetupProductImageAssetURLs imageAssetURLs_;
    std::vector<QKPaymentSetupProductPaymentOption> paymentOptions_;
    std::map<std::string, QKPaymentProvisioningMethodMetadata> metadata_;
    std::map<std::string, std::shared_ptr<const KQObject>> associated_;
};

// The peer-payment screen's controller (the wallet app adds one operation).
class QKPeerPaymentController : public KQObject {
    KQ_CLASS(QKPeerPaymentController, KQObject)

public:
    static std::shared_ptr<QKPeerPaymentController> init();

protected:
    QKPeerPaymentController() = default;
};

// Transactions and the services that fetch them.
struct QKMerchant {
    std::string displayName;
    std::optional<std::string> postalAddress;
    std::optional<std::pair<double, double>> location;  // latitude, longitude
};
struct QKPaymentTransaction {
    std::string identifier;
    int64_t transactionType = 0;  // 2 transit, 5 withdrawal, 6 top-up, 7 adjustment
    std::optional<std::string> amount;  // decimal text; none when the transaction has none
    std::optional<std::string> formattedBalanceAdjustmentSubtotalAmount;
    std::optional<std::string> formattedBalanceAdjustmentAmount;
    KQDate transactionDate;
    std::optional<QKMerchant> merchant;
    std::optional<std::pair<double, double>> startStationLocation;
    std::optional<std::pair<double, double>> endStationLocation;
    std::string transitMessage;
    std::string transitNoChargeMessage;
    // The transit line, or its no-charge form when the pass suppresses no-charge amounts.
    std::string formattedTransitTransactionMessage(bool suppressNoChargeAmount) const {
        return suppressNoChargeAmount && !transitNoChargeMessage.empty() ? transitNoChargeMessage : transitMessage;
    }
};

class QKPaymentService : public KQObject {
    KQ_CLASS(QKPaymentService, KQObject)

public:
    static std::shared_ptr<QKPaymentService> init();
    // Answers on a queue of its own.
    void transactionWithTransactionIdentifierCompletion(const std::string& identifier,
                                                        std::function<void(std::optional<QKPaymentTransaction>)> completion);
    // Test face: the transactions it knows.
    static void _setTransactions(std::vector<QKPaymentTransaction> transactions);

protected:
    QKPaymentService() = default;

private:
    KQQueueRef queue_;
};

struct QKCurrencyBalance {
    std::string amount;
    std::string currency;
    std::string formattedStringValue() const;
};
struct QKPeerPaymentAccount {
    std::string associatedPassUniqueID;
    QKCurrencyBalance currentBalance;
};

inline constexpr const char* QKPeerPaymentServiceAccountChangedNotification = "QKPeerPaymentServiceAccountChangedNotification";

class QKPeerPaymentService : public KQObject {
    KQ_CLASS(QKPeerPaymentService, KQObject)

public:
    static std::shared_ptr<QKPeerPaymentService> sharedInstance();
    std::optional<QKPeerPaymentAccount> account() const;
    // Test face: a new account posts the change notification (object: the service).
    void _setAccount(std::optional<QKPeerPaymentAccount> account);

protected:
    QKPeerPaymentService() = default;

private:
    mutable std::mutex mutex_;
    std::optional<QKPeerPaymentAccount> account_;
};

// Formats an amount in a currency ("EUR 12.50").
std::string QKNumberFormatterForCurrencyCode(const std::string& currencyCode, const std::string& amount);

// Map snapshots of where a transaction happened, answered on a queue of its own.
class QKPaymentTransactionLocationSnapshotter : public KQObject {
    KQ_CLASS(QKPaymentTransactionLocationSnapshotter, KQObject)

public:
    static std::shared_ptr<QKPaymentTransactionLocationSnapshotter> initWithTransactionRadiusSnapshotSizeShowsMerchantAnnotation(
        const QKPaymentTransaction& transaction, double radius, GRSize size, bool showsMerchantAnnotation);
    void snapshotWithCompletion(std::function<void(UXImageRef)> completion);
    void cancel();
    double radius() const { return radius_; }
    GRSize snapshotSize() const { return size_; }
    bool isCancelled() const { return cancelled_; }

protected:
    QKPaymentTransactionLocationSnapshotter() = default;

private:
    double radius_ = 0;
    GRSize size_;
    bool annotation_ = false;
    std::atomic<bool> cancelled_{false};
};
