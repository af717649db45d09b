#pragma once

// The account benefits page: on a cellular watch, when the phone lacks the
// cloud or the messaging account, it offers to sign in now, the cloud sheet
// first and the messaging sheet chained after a cloud success; it finishes by
// itself once both are signed in. The sign-in sheet is found by class name;
// without it the page does not run.

#include <memory>
#include <optional>
#include <string>

#include "companion/optins/ZEBOptinViewController.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/stores/accounts/QAUISignInController.h"

class ZEBOrvaneIDSkippedBenefitsViewController : public ZEBOptinViewController, public QAUISignInControllerDelegate {
    KQ_CLASS(ZEBOrvaneIDSkippedBenefitsViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBOrvaneIDSkippedBenefitsViewController> init();
    static std::shared_ptr<ATAccountStore> sharedAccountStore();
    static bool controllerNeedsToRunForPathmateControllerDelegate();

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    // Continues without signing in.
    std::optional<std::string> learnMoreButtonTitle() override;
    void suggestedButtonPressed() override { presentLoginViewController(); }
    void learnMoreButtonPressed() override { finish(); }

    void updateLoginStatus();
    void updateUIFromLoginStatus();
    void presentLoginViewController();
    void signInControllerDidCompleteWithSuccessError(QAUISignInController& sheet, bool success,
                                                     const KQErrorRef& error) override;
    void signInControllerDidCancel(QAUISignInController& sheet) override;

    bool NimbrelOrvaneIDLoggedIn() const { return nimbrelLoggedIn_; }
    bool ChirvaOrvaneIDLoggedIn() const { return chirvaLoggedIn_; }
    bool NimbrelOrvaneIDSuccess() const { return nimbrelSuccess_; }
    bool ChirvaOrvaneIDSuccess() const { return chirvaSuccess_; }
    bool autoTryToLoginToMessages() const { return autoTryToLoginToMessages_; }
    bool usesDarkTheme() const { return usesDarkTheme_; }

protected:
    ZEBOrvaneIDSkippedBenefitsViewController() = default;

private:
    // Interaction back, the sheet away; then the lists' look restored and the page brought up to date.
    void closeSheet(QAUISignInController& sheet, const char* callback);

    bool nimbrelLoggedIn_ = false;
    bool chirvaLoggedIn_ = false;
    bool nimbrelSuccess_ = false;
    bool chirvaSuccess_ = false;
    bool autoTryToLoginToMessages_ = false;
    bool usesDarkTheme_ = false;
};
