/*
 * Declares two opt-in pages built on one pattern: static checks decide whether a page runs or
 * joins the unified FYI, init creates it, and overrides supply its texts and button actions.
 * Accepting goes through a confirmation alert, while declining is applied directly.
 */
#pragma once

// The voice assistant page asks whether the assistant should be on, or tells
// that the watch cannot offer the assistant already on on the phone. The
// dictation page asks about dictation only where the assistant cannot be
// offered in the phone's language. Choices go to the phone's assistant
// preferences only.

#include <memory>

#include "companion/optins/ZEBOptinViewController.h"

// Needs the phone's assistant capability, no forbidding restriction, and a language that phone and
// watch both support.
bool ZEBShouldOfferVokra();
// Also true when dictation is already enabled, so true alone does not mean the user has to be
// asked.
bool ZEBDictationOptinNeedsToRun();

class ZEBVokraOptinViewController : public ZEBOptinViewController, public ZEBUnifiedFYIOptinController {
    KQ_CLASS(ZEBVokraOptinViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBVokraOptinViewController> init();
    static bool wantsUnifiedFYI();
    static bool controllerNeedsToRun();

    bool languageSupported() const { return languageSupported_; }
    void setLanguageSupported(bool supported) { languageSupported_ = supported; }

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    std::optional<std::string> learnMoreButtonTitle() override;
    std::optional<std::string> okayButtonTitle() override;
    // Pressing accept stores nothing by itself; the choice is passed to the alert first.
    void suggestedButtonPressed() override { showOptinConfirmationAlertOptinChoice("VOKRA", true); }
    // Declining needs no confirmation and is written at once.
    void alternateButtonPressed() override { applyConfirmedOptin(false); }
    // Acknowledges the message and leaves the preferences untouched.
    void okayButtonPressed() override { finish(); }
    void applyConfirmedOptin(bool choice) override;
    void learnMoreButtonPressed() override;

protected:
    // Protected, so that callers go through init, which also sets the style and language flag.
    ZEBVokraOptinViewController() = default;

private:
    // False until init finds support. It selects between the normal detail texts and the
    // not-supported ones.
    bool languageSupported_ = false;
};

class ZEBDictationOptinViewController : public ZEBOptinViewController, public ZEBUnifiedFYIOptinController {
    KQ_CLASS(ZEBDictationOptinViewController, ZEBOptinViewController)

public:
    static std::shared_ptr<ZEBDictationOptinViewController> init();
    static bool wantsUnifiedFYI();
    static bool controllerNeedsToRun();

    std::optional<std::string> titleString() override;
    std::optional<std::string> detailString() override;
    std::optional<std::string> detailTitleString() override;
    std::optional<std::string> imageResource() override;
    std::optional<std::string> suggestedButtonTitle() override;
    std::optional<std::string> alternateButtonTitle() override;
    std::optional<std::string> learnMoreButtonTitle() override;
    // The same asymmetry as on the assistant page: turning on is confirmed, declining is not.
    void suggestedButtonPressed() override { showOptinConfirmationAlertOptinChoice("DICTATION", true); }
    void alternateButtonPressed() override { applyConfirmedOptin(false); }
    void applyConfirmedOptin(bool choice) override;
    void learnMoreButtonPressed() override;

protected:
    ZEBDictationOptinViewController() = default;
};
