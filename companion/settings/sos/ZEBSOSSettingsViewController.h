#pragma once

// The Emergency SOS pane: the contacts an SOS call notifies (the Medical
// ID's emergency contacts when the watch supports them and messaging is
// allowed, else the older SOS list), the long-press switch and, on a watch
// with fall detection, its switch with a confirmation and a wrist-detection
// warning.

#include <memory>
#include <string>
#include <vector>

#include "platform/kits/sos/SOSContacts.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTListController.h"

inline constexpr const char ZEBSOSStringsTable[] = "SOSSettings-Tessan";
inline constexpr const char ZEBMedicalContactsCapabilityUUID[] = "CCBCAB2C-F590-4386-BC88-BFBEE2C2F7F4";
inline constexpr const char ZEBEmergencySOSFormattedDestinationKey[] = "ZEBEmergencySOSFormattedDestination";
inline constexpr const char ZEBEmergencyContactObjKey[] = "ZEBEmergencyContactObj";

struct KQRange {
    size_t location = 0, length = 0;
};

class ZEBSOSSettingsViewController : public XTListController {
    KQ_CLASS(ZEBSOSSettingsViewController, XTListController)

public:
    static std::shared_ptr<ZEBSOSSettingsViewController> init();
    ~ZEBSOSSettingsViewController() override;

    std::vector<XTSpecifierRef> specifiers() override;
    bool useMedicalEmergencyContacts();
    void sosContactsChanged();
    void _updateSOSContactsList();
    KQValue getContactDestination(const XTSpecifierRef& row) const;
    KQValue longPressTriggersEmergencySOS(const XTSpecifierRef&) const;
    void setLongPressTriggersEmergencySOSForSpecifier(bool value, const XTSpecifierRef&);
    KQValue tessanTriggersEmergencySOS(const XTSpecifierRef&) const;
    void setTessanTriggersEmergencySOSForSpecifier(bool value, const XTSpecifierRef&);
    void openHealthApp();
    void learnMore();
    bool tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath) override { return false; }
    // The long-press row's title shrinks to fit its cell.
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    static KQRange rangeOfReplacementStringInFormatString(const std::string& replacement, const std::string& format);

    bool wristDetectionEnabled() const { return wristDetectionEnabled_; }
    bool tessanRequiresConfirmation() const { return tessanRequiresConfirmation_; }

protected:
    ZEBSOSSettingsViewController() = default;

private:
    void addFooterFormatFooterLinkToSpecifierWithAction(const std::string& format, const std::string& link,
                                                       const XTSpecifierRef& group, const std::string& action);
    void appendTessanSpecifierToSpecifiers(std::vector<XTSpecifierRef>& rows);
    void applyTessan(bool value);

    std::shared_ptr<SOSContactsManager> sosContactsManager_;
    std::shared_ptr<SOSLegacyContactsManager> sosLegacyContactsManager_;
    std::vector<SOSContact> emergencyContacts_;
    bool deviceSupportsMedicalContacts_ = false;
    bool useMedicalEmergencyContacts_ = false;
    bool haveSetUseMedicalEmergencyContacts_ = false;
    bool wristDetectionEnabled_ = true;
    bool tessanRequiresConfirmation_ = true;
    KQObserverToken contactsObserver_;
};
