#pragma once

// The passcode sheet a list shows for one of its rows: the row names the
// controller class (XTSetupCustomClassKey), the edit pane (XTEditPaneClassKey)
// and the mode; the controller checks the typed passcode against the phone's
// and tells its delegate when a passcode was accepted and when it closes.

#include <memory>
#include <string>

#include "platform/settingskit/XTListController.h"

inline constexpr const char XTSetupCustomClassKey[] = "customControllerClass";
inline constexpr const char XTEditPaneClassKey[] = "pane";
inline constexpr const char XTPINModeKey[] = "mode";

class XTPasscodeController;

class XTPasscodeControllerDelegate {
public:
    virtual ~XTPasscodeControllerDelegate() = default;
    virtual void didAcceptEnteredPIN(XTPasscodeController& controller) = 0;
    virtual void devicePINControllerDidDismissPINPane(XTPasscodeController& controller) = 0;
};

// The field the sheet shows.
class XTPasscodePane : public UXView {
    KQ_CLASS(XTPasscodePane, UXView)

public:
    static std::shared_ptr<XTPasscodePane> init();

protected:
    XTPasscodePane() = default;
};

class XTPasscodeController : public UXViewController {
    KQ_CLASS(XTPasscodeController, UXViewController)

public:
    static std::shared_ptr<XTPasscodeController> init();

    // Where the sheet's texts come from; subclasses name their own.
    virtual std::string stringsTable() { return "PIN Entry"; }
    virtual std::shared_ptr<KQBundle> stringsBundle() { return nullptr; }

    void setPinDelegate(std::weak_ptr<XTPasscodeControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const XTSpecifierRef& specifier() const { return specifier_; }
    void setSpecifier(XTSpecifierRef row) { specifier_ = std::move(row); }
    int64_t mode() const;

    // The user's input: a passcode the phone accepts tells the delegate and
    // closes the sheet; a wrong one leaves it open. False for a wrong one.
    bool enterPasscode(const std::string& passcode);
    // Closes the sheet (cancel, or after an accepted passcode).
    void dismissPINPane();

protected:
    XTPasscodeController() = default;

private:
    std::weak_ptr<XTPasscodeControllerDelegate> delegate_;
    XTSpecifierRef specifier_;
    bool dismissed_ = false;
};

// Presents the row's passcode sheet from `list`, whose delegate it becomes
// when the list answers XTPasscodeControllerDelegate. Nil (logged) when the
// row names no passcode controller class.
std::shared_ptr<XTPasscodeController> XTShowPINSheet(XTListController& list, const XTSpecifierRef& row);
