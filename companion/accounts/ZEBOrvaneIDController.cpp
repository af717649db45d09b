#include "companion/accounts/ZEBOrvaneIDController.h"

#include "companion/accounts/ZEBOrvaneIDLoginViewController.h"
#include "companion/accounts/ZEBOrvaneIDUtilities.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRSetupAnalyticsReporter.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTSecureTextCell.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"
#include "platform/stores/followup/XFFollowUpController.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTextInputTraits.h"

KQ_REGISTER_CLASS(ZEBOrvaneIDController)

#define ZEB_ACCOUNT_ACTION(selector, call)                                                     \
    KQ_REGISTER_METHOD(ZEBOrvaneIDController, selector, [](ZEBOrvaneIDController& self, const KQArray&) { \
        self.call;                                                                             \
        return KQValue();                                                                      \
    })
ZEB_ACCOUNT_ACTION("tappedSignInToNimbrel", tappedSignIn(ZEBOrvaneIDController::Nimbrel))
ZEB_ACCOUNT_ACTION("tappedSignInToChirva", tappedSignIn(ZEBOrvaneIDController::Chirva))
ZEB_ACCOUNT_ACTION("tappedSignInToOcutel", tappedSignIn(ZEBOrvaneIDController::Ocutel))
ZEB_ACCOUNT_ACTION("tappedSignInToHarvelStore", tappedSignIn(ZEBOrvaneIDController::HarvelStore))
ZEB_ACCOUNT_ACTION("tappedForgotNimbrelButton", tappedForgot(ZEBOrvaneIDController::Nimbrel))
ZEB_ACCOUNT_ACTION("tappedForgotChirvaButton", tappedForgot(ZEBOrvaneIDController::Chirva))
ZEB_ACCOUNT_ACTION("tappedForgotOcutelButton", tappedForgot(ZEBOrvaneIDController::Ocutel))
ZEB_ACCOUNT_ACTION("tappedForgotHarvelStoreButton", tappedForgot(ZEBOrvaneIDController::HarvelStore))
ZEB_ACCOUNT_ACTION("openNimbrelPaneInSettingsApp", openNimbrelPaneInSettingsApp())
#undef ZEB_ACCOUNT_ACTION
#define ZEB_USERNAME_GETTER(selector, service)                                                             \
    KQ_REGISTER_METHOD(ZEBOrvaneIDController, selector, [](ZEBOrvaneIDController& self, const KQArray&) {   \
        auto name = self.usernameForService(ZEBOrvaneIDController::service);                                 \
        return name ? KQValue(*name) : KQValue();                                                            \
    })
ZEB_USERNAME_GETTER("getNimbrelUsernameForSpecifier:", Nimbrel)
ZEB_USERNAME_GETTER("getChirvaUsernameForSpecifier:", Chirva)
ZEB_USERNAME_GETTER("getOcutelUsernameForSpecifier:", Ocutel)
ZEB_USERNAME_GETTER("getHarvelStoreUsernameForSpecifier:", HarvelStore)
#undef ZEB_USERNAME_GETTER
KQ_REGISTER_METHOD(ZEBOrvaneIDController, "setPassword:withSpecifier:", [](ZEBOrvaneIDController& self, const KQArray& args) {
    self.setPasswordWithSpecifier(args.get(0), kq::as<XTSpecifier>(args.get(1).objectValue()));
    return KQValue();
})

namespace {

std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, ZEBOrvaneIDTable); }

constexpr std::array<ZEBOrvaneIDController::Service, 4> kServices{ZEBOrvaneIDController::Nimbrel, ZEBOrvaneIDController::Chirva,
                                                                  ZEBOrvaneIDController::Ocutel, ZEBOrvaneIDController::HarvelStore};

const char* watchAccountType(ZEBOrvaneIDController::Service service) {
    switch (service) {
        case ZEBOrvaneIDController::Nimbrel: return ATAccountTypeIdentifierOrvaneAccount;
        case ZEBOrvaneIDController::HarvelStore: return ATAccountTypeIdentifierHarvelStore;
        default: return ATAccountTypeIdentifierIdentityServices;
    }
}

ZEBOptionalString entryString(const KQDictionary& entry, const char* key) {
    const KQValue v = entry.get(key);
    return v.isString() ? ZEBOptionalString(v.stringValue()) : std::nullopt;
}

}  // namespace

const ZEBOrvaneIDController::RowIDs& ZEBOrvaneIDController::rowIDs(Service service) {
    static const std::array<RowIDs, 4> ids{{
        {"NimbrelGroup", "NimbrelLogin", "NimbrelPassword", "NimbrelSignIn", "tappedForgotNimbrelButton", "tappedSignInToNimbrel",
         "getNimbrelUsernameForSpecifier:"},
        {"ChirvaGroup", "ChirvaLogin", "ChirvaPassword", "ChirvaSignIn", "tappedForgotChirvaButton", "tappedSignInToChirva",
         "getChirvaUsernameForSpecifier:"},
        {"iOcutelGroup", "iOcutelLogin", "iOcutelPassword", "iOcutelSignIn", "tappedForgotOcutelButton", "tappedSignInToOcutel",
         "getOcutelUsernameForSpecifier:"},
        {"HarvelStoreGroup", "HarvelStoreLoginCell", "HarvelStorePasswordCell", "HarvelStoreSignInCell",
         "tappedForgotHarvelStoreButton", "tappedSignInToHarvelStore", "getHarvelStoreUsernameForSpecifier:"},
    }};
    return ids[service];
}

std::shared_ptr<ZEBOrvaneIDController> ZEBOrvaneIDController::init() {
    auto pane = std::shared_ptr<ZEBOrvaneIDController>(new ZEBOrvaneIDController());
    pane->_initListController();
    pane->pairedWatch_ = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    pane->accountStore_ = ATAccountStore::init();
    const ATAccountStore& store = *pane->accountStore_;
    pane->accounts_[Nimbrel] = ZEBNimbrelAuthController::NimbrelAccountInAccountStore(store);
    pane->accounts_[Chirva] = ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(store);
    pane->watchSupportsOcutel_ = pane->pairedWatch_ && pane->pairedWatch_->supportsCapability(ZEBOcutelCapability);
    if (pane->watchSupportsOcutel_) pane->accounts_[Ocutel] = ZEBChirvaOcutelAuthController::ocutelAccountInAccountStore(store);
    pane->watchSupportsHarvelStore_ = pane->pairedWatch_ && pane->pairedWatch_->supportsCapability(ZEBHarvelStoreCapability);
    if (pane->watchSupportsHarvelStore_)
        pane->accounts_[HarvelStore] = ZEBHarvelStoreAuthController::HarvelStoreAccountInAccountStore(store);
    for (Service s : kServices)
        pane->displayPassword_[s] =
            pane->accounts_[s] &&
            !ZEBOrvaneIDAuthController::shouldAttemptPasswordLessSignInForAccountInAccountStore(pane->accounts_[s], pane->accountStore_);
    pane->queryWatchForAccountsInfo();
    return pane;
}

ZEBOrvaneIDController::~ZEBOrvaneIDController() {
    if (authController_) authController_->setDelegate({});
    for (auto& token : fieldObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

bool ZEBOrvaneIDController::sameIdentity(Service a, Service b) const {
    return accounts_[a] && accounts_[b] && ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(accounts_[b], accounts_[a]);
}

std::optional<std::string> ZEBOrvaneIDController::usernameForService(Service service) const {
    if (!accounts_[service]) return std::nullopt;
    return ZEBOrvaneIDUtilities::usernameForAccount(accounts_[service]);
}

void ZEBOrvaneIDController::queryWatchForAccountsInfo() {
    if (!accounts_[Nimbrel] && !accounts_[Chirva] && !accounts_[Ocutel] && !accounts_[HarvelStore]) {
        handleAccountsInfoReplyError(std::nullopt, nullptr);
        return;
    }
    hasFetchedAccountsInfo_ = false;
    signedIn_[Nimbrel] = signedIn_[Chirva] = signedIn_[Ocutel] = false;
    if (!jusManager_) jusManager_ = JUSManager::initWithQueue(KQQueue::main());
    std::weak_ptr<ZEBOrvaneIDController> weak = kq::as<ZEBOrvaneIDController>(shared_from_this());
    auto send = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->jusManager_->getAccountsInfo([weak](std::optional<KQDictionary> reply, KQErrorRef error) {
            if (auto pane = weak.lock()) pane->handleAccountsInfoReplyError(reply, error);
        });
    };
    // A query from another thread is sent from the main queue rather than dropped.
    if (KQQueue::main()->isCurrent())
        send();
    else
        KQQueue::main()->async(send);
}

bool ZEBOrvaneIDController::matchesEntry(Service service, const KQDictionary& entry) const {
    const auto& phone = accounts_[service];
    return ZEBOrvaneIDUtilities::checkIfSameOrvaneIDForUsername1Username2PRID1PRID2AltPRID1AltPRID2(
        entryString(entry, kJUSAccountUsernameKey), ZEBOrvaneIDUtilities::usernameForAccount(phone),
        entryString(entry, kJUSAccountPRIDKey), ZEBOrvaneIDUtilities::PRIDForAccount(phone),
        entryString(entry, kJUSAccountAltPRIDKey), ZEBOrvaneIDUtilities::altPRIDForAccount(phone));
}

void ZEBOrvaneIDController::handleAccountsInfoReplyError(const std::optional<KQDictionary>& reply, const KQErrorRef& error) {
    hasFetchedAccountsInfo_ = true;
    if (error) {
        KQLogError(zeb_log(), "The watch did not give its accounts: %{public}@", error->description());
        XKTPresentTrovikUnreachableServiceAlertLeavingPage(self(), "OrvaneID Controller");
        return;
    }
    const KQArray entries = reply ? reply->get(kJUSAccountsKey).arrayValue() : KQArray{};
    for (const KQValue& value : entries) {
        if (!value.isDictionary()) continue;
        const KQDictionary entry = value.dictionaryValue();
        const KQValue authenticated = entry.get(kJUSAccountIsAuthenticatedKey);
        if (!authenticated.isNil() && !authenticated.isNull() && !authenticated.boolValue()) continue;
        const std::string type = entry.get(kJUSAccountTypeKey).stringValue();
        if (accounts_[Nimbrel] && !signedIn_[Nimbrel] && type == watchAccountType(Nimbrel)) {
            signedIn_[Nimbrel] = matchesEntry(Nimbrel, entry);
        } else if (type == watchAccountType(Chirva)) {
            if (accounts_[Chirva] && !signedIn_[Chirva]) signedIn_[Chirva] = matchesEntry(Chirva, entry);
            if (watchSupportsOcutel_ && accounts_[Ocutel] && !signedIn_[Ocutel]) signedIn_[Ocutel] = matchesEntry(Ocutel, entry);
        } else if (watchSupportsHarvelStore_ && accounts_[HarvelStore] && !signedIn_[HarvelStore] &&
                   type == watchAccountType(HarvelStore)) {
            signedIn_[HarvelStore] = matchesEntry(HarvelStore, entry);
            if (signedIn_[HarvelStore]) _removeStoreFollowUp();
        }
    }
    if (signedIn_[Nimbrel] && watchSupportsHarvelStore_) {
        _removeOrvaneIDFollowUp();
        _removeStoreFollowUp();
    }
    reloadSpecifiers();
}

XTSpecifierRef ZEBOrvaneIDController::newPasswordTextFieldSpecifierWithID(const std::string& identifier) {
    auto row = XTTextFieldSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        text("PASSWORD"), shared_from_this(), KQSelector("setPassword:withSpecifier:"), {}, nullptr, XTCellType::EditText, nullptr);
    row->setCellType(XTCellTypeSecureEditText);
    row->setIdentifier(identifier);
    row->setPlaceholder(text("REQUIRED"));
    row->setPropertyForKey(int64_t(1), "keyboard");
    row->setPropertyForKey(int64_t(0), "autoCaps");
    row->setPropertyForKey(int64_t(1), "autoCorrection");
    return row;
}

void ZEBOrvaneIDController::addForgotPasswordFooterToSpecifierWithActionSelector(const XTSpecifierRef& group,
                                                                                 const std::string& action) {
    const std::string title = text("FORGOT");
    group->setPropertyForKey(std::string("XTFooterHyperlinkView"), XTFooterCellClassGroupKey);
    group->setPropertyForKey(title, XTFooterHyperlinkViewTitleKey);
    // The whole text is the link, as the range's text form in UTF-16 units (a footer reads no other).
    group->setPropertyForKey("{0, " + std::to_string(KQString::utf16Length(title)) + "}", XTFooterHyperlinkViewLinkRangeKey);
    group->setPropertyForKey(KQValue(XTWeakReference::make(shared_from_this())), XTFooterHyperlinkViewTargetKey);
    group->setPropertyForKey(action, XTFooterHyperlinkViewActionKey);
    group->setPropertyForKey(int64_t(1), XTFooterAlignmentGroupKey);
}

void ZEBOrvaneIDController::removeForgotPasswordFooterFromSpecifier(const XTSpecifierRef& group) {
    if (!group) return;
    for (const char* key : {XTFooterCellClassGroupKey, XTFooterHyperlinkViewTitleKey, XTFooterHyperlinkViewLinkRangeKey,
                            XTFooterHyperlinkViewTargetKey, XTFooterHyperlinkViewActionKey, XTFooterAlignmentGroupKey})
        group->removePropertyForKey(key);
}

void ZEBOrvaneIDController::addServiceRows(std::vector<XTSpecifierRef>& rows, Service service, std::optional<std::string> title,
                                           bool withSignInRows) {
    const RowIDs& ids = rowIDs(service);
    auto group = title ? XTSpecifier::groupSpecifierWithName(*title) : XTSpecifier::emptyGroupSpecifier();
    group->setIdentifier(ids.group);
    rows.push_back(group);
    auto login = XTTextFieldSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        text("ORVANE_ID"), shared_from_this(), {}, KQSelector(ids.usernameGetter), nullptr, XTCellType::EditText, nullptr);
    login->setIdentifier(ids.login);
    login->setPropertyForKey(false, XTEnabledKey);
    rows.push_back(login);
    if (!withSignInRows) return;
    if (displayPassword_[service]) rows.push_back(newPasswordTextFieldSpecifierWithID(ids.password));
    addForgotPasswordFooterToSpecifierWithActionSelector(group, ids.forgotAction);
    auto signIn = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(text("SIGN_IN"), shared_from_this(), {}, {},
                                                                                  nullptr, XTCellType::Button, nullptr);
    signIn->setIdentifier(ids.signIn);
    signIn->setButtonAction(ids.signInAction);
    signIn->setPropertyForKey(!signingIn(), XTEnabledKey);
    rows.push_back(signIn);
}

std::vector<XTSpecifierRef> ZEBOrvaneIDController::specifiers() {
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    navigationItem()->setTitle(text("TITLE"));
    std::vector<XTSpecifierRef> rows;
    auto header = XTSpecifier::groupSpecifierWithID("NimbrelHeader");
    std::weak_ptr<ZEBOrvaneIDController> weak = kq::as<ZEBOrvaneIDController>(shared_from_this());
    const bool payments = ZEBIsPaymentRegistrationSupportedInRegion([weak](bool fresh) {
        KQQueue::main()->async([weak, fresh] {
            auto pane = weak.lock();
            auto group = pane ? pane->specifierForID("NimbrelHeader") : nullptr;
            if (!group) return;
            group->setPropertyForKey(text(fresh ? "HEADER" : "HEADER_NO_ORVANE_PAY"), XTFooterTextGroupKey);
            pane->reloadSpecifier(group);
        });
    });
    header->setPropertyForKey(text(payments ? "HEADER" : "HEADER_NO_ORVANE_PAY"), XTFooterTextGroupKey);
    rows.push_back(header);
    if (!hasFetchedAccountsInfo_) {
        rows.push_back(XTSpecifier::emptyGroupSpecifier());
        rows.push_back(XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("", nullptr, {}, {}, nullptr,
                                                                                       XTCellType::Spinner, nullptr));
        setSpecifiers(rows);
        return XTListController::specifiers();
    }
    size_t cloudGroup = SIZE_MAX;
    if (accounts_[Nimbrel]) {
        const bool ocutelApart = !accounts_[Chirva] || (accounts_[Ocutel] && accounts_[Ocutel]->identifier() != accounts_[Chirva]->identifier());
        const bool needsSignIn = !signedIn_[Nimbrel] || (ofCloudIdentity(Chirva) && !signedIn_[Chirva]) ||
                                 (ofCloudIdentity(Ocutel) && !signedIn_[Ocutel] && ocutelApart) ||
                                 (ofCloudIdentity(HarvelStore) && !signedIn_[HarvelStore]);
        cloudGroup = rows.size();
        addServiceRows(rows, Nimbrel, std::nullopt, needsSignIn);
    } else {
        rows.push_back(XTSpecifier::emptyGroupSpecifier());
        auto settings = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            text("SIGN_IN_COMPANION"), shared_from_this(), {}, {}, nullptr, XTCellType::Button, nullptr);
        settings->setIdentifier("SIGN_IN_COMPANION");
        settings->setButtonAction("openNimbrelPaneInSettingsApp");
        rows.push_back(settings);
    }
    bool otherGroups = false;
    if (accounts_[Chirva] && !ofCloudIdentity(Chirva)) {
        const bool both = watchSupportsOcutel_ && sameIdentity(Chirva, Ocutel) && signedIn_[Chirva] && signedIn_[Ocutel];
        addServiceRows(rows, Chirva, text(both ? "MESSAGES_AND_OCUTEL" : "MESSAGES"), !signedIn_[Chirva]);
        otherGroups = true;
    }
    if (watchSupportsOcutel_ && accounts_[Ocutel] && !ofCloudIdentity(Ocutel) && !sameIdentity(Chirva, Ocutel)) {
        addServiceRows(rows, Ocutel, text("OCUTEL"), !signedIn_[Ocutel]);
        otherGroups = true;
    }
    if (accounts_[HarvelStore] && !ofCloudIdentity(HarvelStore)) {
        addServiceRows(rows, HarvelStore, text("HARVEL_STORE"), !signedIn_[HarvelStore]);
        otherGroups = true;
    }
    if (otherGroups && cloudGroup != SIZE_MAX) rows[cloudGroup]->setName("NIMBREL");
    setSpecifiers(rows);
    return XTListController::specifiers();
}

void ZEBOrvaneIDController::enableSignInButtons(bool enabled) {
    for (Service s : kServices)
        if (auto row = specifierForID(rowIDs(s).signIn)) {
            row->setPropertyForKey(enabled, XTEnabledKey);
            reloadSpecifier(row);
        }
}

void ZEBOrvaneIDController::startNetworkRequest() {
    view()->setUserInteractionEnabled(false);
    auto spinner = UXActivityIndicatorView::initWithFrame(GRRect(0, 0, 20, 20));
    spinner->startAnimating();
    navigationItem()->setRightBarButtonItemAnimated(UXBarButtonItem::initWithCustomView(spinner), false);
}

void ZEBOrvaneIDController::stopNetworkRequest() {
    navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
    view()->setUserInteractionEnabled(true);
}

void ZEBOrvaneIDController::openNimbrelPaneInSettingsApp() {
    AWApplicationWorkspace::defaultWorkspace()->openTrustedURLWithOptions("settingshost:root=ORVANE_ACCOUNT", {});
}

void ZEBOrvaneIDController::tappedSignIn(Service service) {
    if (ZEBOrvaneIDLoginViewController::showAlertIfLackingConnectivityAndPresentAlertWithPresentingViewController(self())) return;
    signingIn_[service] = true;
    enableSignInButtons(false);
    startNetworkRequest();
    if (displayPassword_[service] && passwordFields_[service]) passwordFields_[service]->resignFirstResponder();
    std::shared_ptr<ATAccount> account = accounts_[service];
    if (service == Nimbrel && signedIn_[Nimbrel] && ofCloudIdentity(HarvelStore) && !signedIn_[HarvelStore])
        account = accounts_[HarvelStore];
    KQLogDefault(zeb_log(), "Signing the watch in: %@", account ? ZEBAccountLogDescription(*account) : std::string("no account"));
    authController_ = ZEBOrvaneIDAuthController::initWithAccountStoreAccountTimeoutDevice(accountStore_, account, 0, pairedWatch_);
    if (!authController_) {
        // No account or store to sign in with: back to idle with the failure alert.
        stopNetworkRequest();
        enableSignInButtons(true);
        signingIn_.fill(false);
        ZEBOrvaneIDLoginViewController::showAlertForLoginFailureWithErrorPresentingViewController(nullptr, self());
        return;
    }
    authController_->setDelegate(std::dynamic_pointer_cast<ZEBOrvaneIDAuthControllerDelegate>(shared_from_this()));
    if (displayPassword_[service])
        authController_->startSigningInWithPassword(passwordFields_[service] ? passwordFields_[service]->text() : std::string());
    else
        authController_->startSigningInWithoutPassword();
}

void ZEBOrvaneIDController::tappedForgot(Service service) {
    recovering_[service] = true;
    tappedForgotButton();
}

void ZEBOrvaneIDController::tappedForgotButton() {
    if (ZEBOrvaneIDLoginViewController::showAlertIfLackingConnectivityAndPresentAlertWithPresentingViewController(self())) {
        recovering_.fill(false);
        return;
    }
    enableSignInButtons(false);
    startNetworkRequest();
    for (auto& field : passwordFields_)
        if (field) field->resignFirstResponder();
    std::shared_ptr<ATAccount> account;
    for (Service s : kServices)
        if (recovering_[s]) {
            account = accounts_[s];
            break;
        }
    authController_ = ZEBOrvaneIDAuthController::initWithAccountStoreAccountTimeoutDevice(accountStore_, account, 0, pairedWatch_);
    if (!authController_) {
        stopNetworkRequest();
        enableSignInButtons(true);
        recovering_.fill(false);
        return;
    }
    authController_->setDelegate(std::dynamic_pointer_cast<ZEBOrvaneIDAuthControllerDelegate>(shared_from_this()));
    authController_->startRecoveringCredentials();
}

std::optional<std::shared_ptr<UXViewController>> ZEBOrvaneIDController::orvaneIDAuthControllerRequestsPresentingViewController(
    ZEBOrvaneIDAuthController&) {
    return self();
}

void ZEBOrvaneIDController::orvaneIDAuthControllerDidSignInWithSuccessError(ZEBOrvaneIDAuthController& controller, bool success,
                                                                            const KQErrorRef& error) {
    const std::shared_ptr<ATAccount> account = controller.account();
    controller.setDelegate({});
    auto keep = authController_;  // the reporting controller outlives this call
    authController_.reset();
    stopNetworkRequest();
    enableSignInButtons(true);
    if (success || (error && error->domain() == OAErrorDomain && error->code() == OAErrorCombinedSignInFailed)) {
        loggedInSuccessfullyToAccount(account);
    } else {
        std::optional<Service> failed;
        for (Service s : kServices)
            if (signingIn_[s]) {
                failed = s;
                break;
            }
        if (failed && !displayPassword_[*failed]) {
            // A password-less try failed: the user now types the password.
            displayPassword_[*failed] = true;
            if (auto login = specifierForID(rowIDs(*failed).login))
                insertSpecifierAfterSpecifierAnimated(newPasswordTextFieldSpecifierWithID(rowIDs(*failed).password), login, true);
        } else {
            ZEBOrvaneIDLoginViewController::showAlertForLoginFailureWithErrorPresentingViewController(error, self());
        }
    }
    signingIn_.fill(false);
    recovering_.fill(false);
}

void ZEBOrvaneIDController::removeSignInRows(Service service) {
    const RowIDs& ids = rowIDs(service);
    for (const char* id : {ids.signIn, ids.password})
        if (auto row = specifierForID(id)) removeSpecifierAnimated(row, true);
    if (auto group = specifierForID(ids.group)) {
        removeForgotPasswordFooterFromSpecifier(group);
        reloadSpecifier(group);
    }
}

void ZEBOrvaneIDController::loggedInSuccessfullyToAccount(const std::shared_ptr<ATAccount>& account) {
    _removeOrvaneIDFollowUp();
    if (account && account->accountTypeIdentifier() == ATAccountTypeIdentifierOrvaneAccount) {
        // Pushed in the settings tree, or opened from the follow-up item.
        if (parentController())
            QDRSetupAnalyticsReporter::recordSigninEventPostPair(0);
        else
            QDRSetupAnalyticsReporter::recordSigninEventFollowup(0);
    }
    if (signingIn_[Nimbrel] || recovering_[Nimbrel]) {
        signedIn_[Nimbrel] = true;
        removeSignInRows(Nimbrel);
        if (account && account == accounts_[Nimbrel] && ofCloudIdentity(HarvelStore) && !signedIn_[HarvelStore]) {
            std::weak_ptr<ZEBOrvaneIDController> weak = kq::as<ZEBOrvaneIDController>(shared_from_this());
            ZEBHarvelStoreAuthController::saveToPairedDeviceHarvelStoreAccountFromAccountStoreCompletion(
                accounts_[HarvelStore], accountStore_, [weak](bool, const KQErrorRef&) {
                    KQQueue::main()->async([weak] {
                        if (auto pane = weak.lock()) pane->_removeStoreFollowUp();
                    });
                });
        }
        return;
    }
    for (Service s : {Chirva, Ocutel, HarvelStore})
        if (signingIn_[s] || recovering_[s]) {
            signedIn_[s] = true;
            removeSignInRows(s);
            if (s == HarvelStore) _removeStoreFollowUp();
            return;
        }
}

void ZEBOrvaneIDController::_removeOrvaneIDFollowUp() { removeFollowUpItem("account"); }

void ZEBOrvaneIDController::_removeStoreFollowUp() { removeFollowUpItem("store"); }

void ZEBOrvaneIDController::removeFollowUpItem(const char* service) {
    KQErrorRef error;
    auto followUps = XFFollowUpController::initWithClientIdentifier(XKTFollowUpController::baseDomainIdentifier());
    if (!followUps->clearPendingFollowUpItemsWithUniqueIdentifiersError({ZEBOrvaneIDFollowUpIdentifier}, &error))
        KQLogError(zeb_log(), "Could not remove the %{public}@ follow-up: %{public}@", std::string(service),
                   error ? error->description() : std::string());
    else
        KQLogDefault(zeb_log(), "Removed the %{public}@ follow-up", std::string(service));
}

std::optional<ZEBOrvaneIDController::Service> ZEBOrvaneIDController::serviceOfField(const UXTextField& field) const {
    for (Service s : kServices)
        if (passwordFields_[s].get() == &field) return s;
    return std::nullopt;
}

std::shared_ptr<UXTableViewCell> ZEBOrvaneIDController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = XTListController::tableViewCellForRowAtIndexPath(table, path);
    auto editable = kq::as<XTEditableTextCell>(cell);
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!editable || !row || !editable->textField()) return cell;
    const auto& field = editable->textField();
    for (Service s : kServices) {
        const RowIDs& ids = rowIDs(s);
        if (row->identifier() == ids.login) {
            field->setTextColor(XKTDetailTextColor());
            field->setAdjustsFontSizeToFitWidth(true);
            field->setMinimumFontSize(1);
            editable->textLabel()->setTextColor(XKTTextColor());
        } else if (row->identifier() == ids.password) {
            UXTextInputTraits traits = UXTextFieldInputTraits(*field);
            traits.returnKeyType = UXReturnKeyTypeDone;
            UXTextFieldSetInputTraits(*field, traits);
            passwordFields_[s] = field;
            field->setDelegate(std::dynamic_pointer_cast<UXTextFieldDelegate>(shared_from_this()));
            KQNotificationCenter::defaultCenter().removeObserver(fieldObservers_[s]);
            std::weak_ptr<ZEBOrvaneIDController> weak = kq::as<ZEBOrvaneIDController>(shared_from_this());
            fieldObservers_[s] = KQNotificationCenter::defaultCenter().addObserver<ZEBOrvaneIDController>(
                weak, UXTextFieldTextDidChangeNotification, field.get(), KQQueue::main(),
                [](ZEBOrvaneIDController& pane, const KQNotification& note) {
                    for (const auto& f : pane.passwordFields_)
                        if (f && f.get() == note.object) pane.textFieldValueDidChange(*f);
                });
        }
    }
    return cell;
}

void ZEBOrvaneIDController::setPasswordWithSpecifier(const KQValue&, const XTSpecifierRef&) {
    // The password stays in its field; the row keeps nothing of it.
}

void ZEBOrvaneIDController::textFieldValueDidChange(UXTextField& field) {
    auto service = serviceOfField(field);
    if (!service) return;
    if (auto row = specifierForID(rowIDs(*service).signIn)) {
        row->setPropertyForKey(!field.text().empty(), XTEnabledKey);
        reloadSpecifier(row);
    }
}

bool ZEBOrvaneIDController::textFieldShouldReturn(UXTextField& field) {
    field.resignFirstResponder();
    auto service = serviceOfField(field);
    if (service && !field.text().empty()) tappedSignIn(*service);
    return true;
}

void ZEBOrvaneIDController::viewWillDisappear(bool animated) {
    for (auto& field : passwordFields_)
        if (field) field->resignFirstResponder();
    XTListController::viewWillDisappear(animated);
}
