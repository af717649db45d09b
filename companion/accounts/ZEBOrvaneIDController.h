#pragma once

// The account pane of the watch settings: for each account service the
// phone is signed into (cloud, messaging, video calling, media store), it
// shows whether the active watch is signed into the same identity and lets
// the user sign the watch in or recover a forgotten password. The watch is
// asked for its accounts once, when the pane is made.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "companion/accounts/ZEBOrvaneIDAuthController.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTListController.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXTextFieldReturn.h"

inline constexpr const char ZEBOrvaneIDTable[] = "OrvaneID";
inline constexpr const char ZEBOrvaneIDFollowUpIdentifier[] = "OrvaneID-FollowUp";
class ZEBOrvaneIDController : public XTListController,
                              public ZEBOrvaneIDAuthControllerDelegate,
                              public UXTextFieldDelegate,
                              public UXTextFieldReturnDelegate {
    KQ_CLASS(ZEBOrvaneIDController, XTListController)

public:
    enum Service : size_t { Nimbrel = 0, Chirva = 1, Ocutel = 2, HarvelStore = 3 };
    struct RowIDs {
        const char* group;
        const char* login;
        const char* password;
        const char* signIn;
        const char* forgotAction;
        const char* signInAction;
        const char* usernameGetter;  // the login row's getter
    };
    static const RowIDs& rowIDs(Service service);

    static std::shared_ptr<ZEBOrvaneIDController> init();
    ~ZEBOrvaneIDController() override;

    std::vector<XTSpecifierRef> specifiers() override;
    void queryWatchForAccountsInfo();
    void handleAccountsInfoReplyError(const std::optional<KQDictionary>& reply, const KQErrorRef& error);

    std::optional<std::string> usernameForService(Service service) const;
    bool signingIn() const { return signingIn_[Nimbrel] || signingIn_[Chirva]; }
    void enableSignInButtons(bool enabled);
    void startNetworkRequest();
    void stopNetworkRequest();
    void openNimbrelPaneInSettingsApp();
    void tappedSignIn(Service service);
    void tappedForgot(Service service);
    void setPasswordWithSpecifier(const KQValue& value, const XTSpecifierRef& row);

    void orvaneIDAuthControllerDidSignInWithSuccessError(ZEBOrvaneIDAuthController& controller, bool success,
                                                         const KQErrorRef& error) override;
    std::optional<std::shared_ptr<UXViewController>> orvaneIDAuthControllerRequestsPresentingViewController(
        ZEBOrvaneIDAuthController&) override;
    void loggedInSuccessfullyToAccount(const std::shared_ptr<ATAccount>& account);
    // Both clear the one follow-up item the cloud and store setup pages post; each is called where its
    // service is found or made signed in.
    void _removeOrvaneIDFollowUp();
    void _removeStoreFollowUp();

    // A text-field row's cell gets its field wired (password rows) or styled (login rows).
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void textFieldValueDidChange(UXTextField& field);
    // The return key: ends editing, and signs in when the field has text.
    bool textFieldShouldReturn(UXTextField& field) override;
    void viewWillDisappear(bool animated) override;

    bool hasFetchedAccountsInfo() const { return hasFetchedAccountsInfo_; }
    bool watchIsSignedIn(Service service) const { return signedIn_[service]; }
    bool displaysPasswordTextField(Service service) const { return displayPassword_[service]; }
    const std::shared_ptr<ATAccount>& account(Service service) const { return accounts_[service]; }
    const std::shared_ptr<ZEBOrvaneIDAuthController>& authController() const { return authController_; }
    const std::shared_ptr<UXTextField>& passwordTextField(Service service) const { return passwordFields_[service]; }
    bool watchSupportsOcutel() const { return watchSupportsOcutel_; }
    bool watchSupportsHarvelStore() const { return watchSupportsHarvelStore_; }

protected:
    ZEBOrvaneIDController() = default;

private:
    // Same identity of the phone's accounts of two services (both present).
    bool sameIdentity(Service a, Service b) const;
    bool ofCloudIdentity(Service service) const { return sameIdentity(Nimbrel, service); }
    bool matchesEntry(Service service, const KQDictionary& entry) const;
    XTSpecifierRef newPasswordTextFieldSpecifierWithID(const std::string& identifier);
    void addForgotPasswordFooterToSpecifierWithActionSelector(const XTSpecifierRef& group, const std::string& action);
    void removeForgotPasswordFooterFromSpecifier(const XTSpecifierRef& group);
    void addServiceRows(std::vector<XTSpecifierRef>& rows, Service service, std::optional<std::string> title,
                        bool withSignInRows);
    void removeSignInRows(Service service);
    std::optional<Service> serviceOfField(const UXTextField& field) const;
    void tappedForgotButton();
    void removeFollowUpItem(const char* service);
    std::shared_ptr<UXViewController> self() { return kq::as<UXViewController>(shared_from_this()); }

    std::shared_ptr<const VXDevice> pairedWatch_;
    JUSManagerRef jusManager_;
    std::shared_ptr<ATAccountStore> accountStore_;
    std::array<std::shared_ptr<ATAccount>, 4> accounts_;
    bool watchSupportsOcutel_ = false, watchSupportsHarvelStore_ = false;
    bool hasFetchedAccountsInfo_ = false;
    std::array<bool, 4> signedIn_{}, signingIn_{}, recovering_{}, displayPassword_{};
    std::shared_ptr<ZEBOrvaneIDAuthController> authController_;
    std::array<std::shared_ptr<UXTextField>, 4> passwordFields_;
    std::array<KQObserverToken, 4> fieldObservers_{};
};
