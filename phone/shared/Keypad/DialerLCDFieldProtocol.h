#pragma once

// What a keypad's dialer view needs of its number display, so that the
// handset strip and the car screens' plain labels can stand in one place.
// Operations a display has no use for default to doing nothing.

#include <memory>
#include <optional>
#include <string>

#include "platform/stores/telephony/WXCallProvider.h"

class PHHandsetDialerLCDView;
class DialerLCDFieldProtocol;

// What the display tells the dialer view; every message is optional.
class DialerLCDFieldDelegate {
public:
    virtual ~DialerLCDFieldDelegate() = default;
    virtual void dialerLCDFieldTextDidChange(DialerLCDFieldProtocol&) {}
    virtual void dialerFieldStringWasPasted(PHHandsetDialerLCDView&, const std::string& pasted) { (void)pasted; }
    virtual void dialerFieldSenderIdentityWasTapped(PHHandsetDialerLCDView&, const std::string& title) { (void)title; }
    virtual void setDeleteButtonAlpha(double alpha) { (void)alpha; }
};

class DialerLCDFieldProtocol {
public:
    virtual ~DialerLCDFieldProtocol() = default;

    virtual std::string text() const = 0;
    virtual void setTextNeedsFormat(const std::string& text, bool needsFormat) = 0;
    virtual void insertStringAtCurrentPosition(const std::string& s, bool deletingPreviousCharacter = false) = 0;
    virtual void deleteCharacter() = 0;
    virtual bool inCallMode() const = 0;
    virtual void setInCallMode(bool inCall) = 0;
    virtual bool isHighlighted() const = 0;
    virtual void setHighlighted(bool highlighted) = 0;
    virtual void setDelegate(std::weak_ptr<DialerLCDFieldDelegate> delegate) = 0;

    virtual void endEditing() {}
    virtual void setNameNumberLabel(const std::optional<std::string>& name, const std::optional<std::string>& label,
                                    bool suggestion = false) {
        (void)name, (void)label, (void)suggestion;
    }
    // A display without a name line shows the number alone.
    virtual void setTextNeedsFormatNameLabel(const std::string& text, bool needsFormat,
                                             const std::optional<std::string>& name,
                                             const std::optional<std::string>& label) {
        (void)name, (void)label;
        setTextNeedsFormat(text, needsFormat);
    }
    virtual void setSenderIdentity(const WXSenderIdentityRef& identity) { (void)identity; }
};
