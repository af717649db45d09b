/*
 * Shows the emergency call settings of the watch: the contacts, the long-press switch and, on
 * watches that support it, a switch that can ask for confirmation before it turns on. Contacts
 * come from one of two sources, chosen once by useMedicalEmergencyContacts(): an asynchronous
 * fetch kept in emergencyContacts_, or a direct read of the legacy manager while the rows are
 * built. Setters store the value and reload, so switches and footers are redrawn from what was
 * stored. Background answers hop to the main queue and hold the pane weakly.
 */
#include "companion/settings/sos/ZEBSOSSettingsViewController.h"

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/core/KQURL.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/onboarding/KQPrivacySplashPresenter.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/sos/SOSFallDetection.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXLabel.h"

// Rows and footer links reach these methods by string alone, so the names must match those used in
// specifiers() and its helpers. "learnMore" is such a link action.
KQ_REGISTER_CLASS(ZEBSOSSettingsViewController)
KQ_REGISTER_METHOD(ZEBSOSSettingsViewController, "getContactDestination:", [](ZEBSOSSettingsViewController& self, const KQArray& args) {
    return self.getContactDestination(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSOSSettingsViewController, "longPressTriggersEmergencySOS:",
                   [](ZEBSOSSettingsViewController& self, const KQArray& args) {
                       return self.longPressTriggersEmergencySOS(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBSOSSettingsViewController, "setLongPressTriggersEmergencySOS:forSpecifier:",
                   [](ZEBSOSSettingsViewController& self, const KQArray& args) {
                       self.setLongPressTriggersEmergencySOSForSpecifier(args.get(0).boolValue(), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBSOSSettingsViewController, "tessanTriggersEmergencySOS:",
                   [](ZEBSOSSettingsViewController& self, const KQArray& args) {
                       return self.tessanTriggersEmergencySOS(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBSOSSettingsViewController, "setTessanTriggersEmergencySOS:forSpecifier:",
                   [](ZEBSOSSettingsViewController& self, const KQArray& args) {
                       self.setTessanTriggersEmergencySOSForSpecifier(args.get(0).boolValue(), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBSOSSettingsViewController, "learnMore", [](ZEBSOSSettingsViewController& self, const KQArray&) { self.learnMore(); })
KQ_REGISTER_METHOD(ZEBSOSSettingsViewController, "openHealthApp",
                   [](ZEBSOSSettingsViewController& self, const KQArray&) { self.openHealthApp(); })

namespace {

std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, ZEBSOSStringsTable); }

// Asked for at each use and null when no watch is active, so callers have to allow for that.
VXPairedDeviceRegistry::DeviceRef activeWatch() { return VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice(); }

}  // namespace

std::shared_ptr<ZEBSOSSettingsViewController> ZEBSOSSettingsViewController::init() {
    auto pane = std::shared_ptr<ZEBSOSSettingsViewController>(new ZEBSOSSettingsViewController());
    pane->_initListController();
    // Both managers are made before the observer is added and before the first fetch, which calls
    // sosContactsManager_ without a null check.
    pane->sosContactsManager_ = SOSContactsManager::init();
    pane->sosLegacyContactsManager_ = SOSLegacyContactsManager::init();
    std::weak_ptr<ZEBSOSSettingsViewController> weak = pane;
    // The block holds the pane weakly. A strong reference would keep the pane alive through the
    // notification center, and the destructor that removes the observer would never run.
    pane->contactsObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        SOSContactsChangedNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->sosContactsChanged();
        });
    // The legacy contacts need no fetch here, since specifiers() reads them directly.
    if (pane->useMedicalEmergencyContacts()) pane->_updateSOSContactsList();
    // Starting values for when nothing better is known: wrist detection counts as on, so no
    // needless warning appears, and confirmation counts as required until the eligibility check
    // says otherwise.
    pane->wristDetectionEnabled_ = true;
    pane->tessanRequiresConfirmation_ = true;
    if (auto watch = activeWatch()) {
        auto loopra = QEJDomainAccessor::initWithDomainPairedDevice("com.orvane.Loopra", watch);
        loopra->synchronize();
        const KQValue disabled = loopra->objectForKey("DisableWristDetection");
        // The preference is stored the other way round: DisableWristDetection true gives
        // wristDetectionEnabled_ false. An unset key leaves the default of true.
        if (!disabled.isNil()) pane->wristDetectionEnabled_ = !disabled.boolValue();
    }
    // The answer arrives later. A switch turned on before then still asks for confirmation, which
    // is the more careful of the two outcomes.
    SOSFallDetectionManager::init()->checkEligibilityForAutoEnableWithCompletion([weak](bool eligible) {
        KQQueue::main()->async([weak, eligible] {
            if (auto self = weak.lock()) self->tessanRequiresConfirmation_ = !eligible;
        });
    });
    return pane;
}

ZEBSOSSettingsViewController::~ZEBSOSSettingsViewController() { KQNotificationCenter::defaultCenter().removeObserver(contactsObserver_); }

bool ZEBSOSSettingsViewController::useMedicalEmergencyContacts() {
    // Worked out once and kept for the life of the pane, so the fetch and the row building agree
    // on one contact source even if the active watch changes meanwhile.
    if (!haveSetUseMedicalEmergencyContacts_) {
        auto watch = activeWatch();
        deviceSupportsMedicalContacts_ = watch && watch->supportsCapability(ZEBMedicalContactsCapabilityUUID);
        useMedicalEmergencyContacts_ = deviceSupportsMedicalContacts_ && SOSManager::sharedInstance()->isAllowedToMessageSOSContacts();
        haveSetUseMedicalEmergencyContacts_ = true;
    }
    return useMedicalEmergencyContacts_;
}

void ZEBSOSSettingsViewController::sosContactsChanged() {
    std::weak_ptr<ZEBSOSSettingsViewController> weak = kq::as<ZEBSOSSettingsViewController>(shared_from_this());
    // The fetch starts from the main queue whichever thread posted the change.
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->_updateSOSContactsList();
    });
}

void ZEBSOSSettingsViewController::_updateSOSContactsList() {
    if (!useMedicalEmergencyContacts()) return;
    std::weak_ptr<ZEBSOSSettingsViewController> weak = kq::as<ZEBSOSSettingsViewController>(shared_from_this());
    sosContactsManager_->SOSContactsWithTimeoutAndCompletion(5, [weak](std::optional<std::vector<SOSContact>> contacts) {
        KQQueue::main()->async([weak, contacts] {
            auto self = weak.lock();
            if (!self) return;
            // No answer within the time-out is treated like an empty list: contacts shown before
            // are replaced, not kept.
            self->emergencyContacts_ = contacts.value_or(std::vector<SOSContact>{});
            self->reloadSpecifiers();
        });
    });
}

std::vector<XTSpecifierRef> ZEBSOSSettingsViewController::specifiers() {
    // Rows are built once and reused. Changes to contacts or switches become visible because their
    // handlers call reloadSpecifiers().
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    auto rows = XTSpecifierDataSource::loadSpecifiersFromPlistInBundleTargetStringsTable("SOSSettings", KQBundle::mainBundle(),
                                                                                       shared_from_this(), ZEBSOSStringsTable);
    // Searches by identifier, since positions shift once contact rows are inserted. A missing
    // group gives rows.end(), and its section is then skipped.
    auto find = [&](const std::string& id) {
        return std::find_if(rows.begin(), rows.end(), [&](const XTSpecifierRef& r) { return r->identifier() == id; });
    };
    const bool medical = useMedicalEmergencyContacts();
    if (auto group = find("SOS_CONTACTS_GROUP_ID"); group != rows.end()) {
        // A copy of the pointer, not the iterator: the insert below can move the vector's storage
        // and leaves the iterator unusable, yet the group is needed again for its footer.
        auto contactsGroup = *group;
        if (medical) contactsGroup->setName(text("SOS_EMERGENCY_CONTACTS_HEADER"));
        const std::vector<SOSContact> contacts = medical ? emergencyContacts_ : sosLegacyContactsManager_->SOSLegacyContacts();
        if (contacts.empty()) {
            // With no contacts the heading is blanked, even the one just set for the medical case.
            // The footer with its link is still added, so the group remains useful.
            contactsGroup->setName("");
        } else {
            std::vector<XTSpecifierRef> contactRows;
            for (const auto& contact : contacts) {
                auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
                    contact.name, shared_from_this(), {}, KQSelector("getContactDestination:"), nullptr, XTCellType::TitleValue, nullptr);
                row->setPropertyForKey(contact.phoneNumber, ZEBEmergencySOSFormattedDestinationKey);
                if (medical)
                    row->setPropertyForKey(KQDictionary{{"name", contact.name}, {"phoneNumber", contact.phoneNumber}}, ZEBEmergencyContactObjKey);
                contactRows.push_back(row);
            }
            // Contact rows go directly below their group: with the group at index 0 and two
            // contacts they land at 1 and 2, and everything after moves down by two.
            rows.insert(group + 1, contactRows.begin(), contactRows.end());
        }
        addFooterFormatFooterLinkToSpecifierWithAction(text("SOS_CONTACTS_GROUP_FOOTER"), text("SOS_ADD_EMERGENCY_CONTACT_LINK"),
                                                      contactsGroup, "learnMore");
    }
    if (auto group = find("LONG_PRESS_TRIGGERS_SOS_GROUP_ID"); group != rows.end()) {
        (*group)->setPropertyForKey(text(SOSUtilities::longPressTriggersEmergencySOS() ? "PRESS_AND_HOLD_FOOTER_ON" : "PRESS_AND_HOLD_FOOTER_OFF"),
                                    XTFooterTextGroupKey);
        (*group)->setName(text("AUTO_DIAL_HEADER"));
    }
    // Runs last and appends to the end, so this group closes the list.
    if (XKTDeviceHasCapabilityForString(activeWatch(), XKTTessanCapabilityKey)) appendTessanSpecifierToSpecifiers(rows);
    setSpecifiers(rows);
    return XTListController::specifiers();
}

// Group and row are pushed in this order because a row belongs to the group before it.
void ZEBSOSSettingsViewController::appendTessanSpecifierToSpecifiers(std::vector<XTSpecifierRef>& rows) {
    auto group = XTSpecifier::groupSpecifierWithID("FALL_DETECT_TRIGGERS_SOS_GROUP_ID");
    addFooterFormatFooterLinkToSpecifierWithAction(text("TESSAN_FOOTER"), text("SOS_ADD_EMERGENCY_CONTACT_LINK"), group, "learnMore");
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        text("FALL_DETECT_TRIGGERS_SOS_LABEL"), shared_from_this(), KQSelector("setTessanTriggersEmergencySOS:forSpecifier:"),
        KQSelector("tessanTriggersEmergencySOS:"), nullptr, XTCellType::Switch, nullptr);
    row->setIdentifier("FALL_DETECT_TRIGGERS_SOS_ID");
    rows.push_back(group);
    rows.push_back(row);
}

// Finds where the link text will stand once it has replaced the placeholder. Text before the
// placeholder does not change, so its place in the format is also the link's place in the result:
// "See %@." with "Learn more" gives location 4 and length 10.
KQRange ZEBSOSSettingsViewController::rangeOfReplacementStringInFormatString(const std::string& replacement, const std::string& format) {
    // The search counts UTF-8 bytes while the range counts UTF-16 units, hence the conversion. In
    // "é %@" the placeholder is at byte 3 but at unit 2; without this a link after accented text
    // would be shifted.
    const auto location = UXUTF16OffsetOfUTF8Offset(format, format.find("%@"));
    if (!location) return {};
    return {*location, KQString::utf16Length(replacement)};
}

void ZEBSOSSettingsViewController::addFooterFormatFooterLinkToSpecifierWithAction(const std::string& format, const std::string& link,
                                                                                  const XTSpecifierRef& group, const std::string& action) {
    if (!group) return;
    // Measured on the unfilled format, because the placeholder is gone after formatting.
    const KQRange range = rangeOfReplacementStringInFormatString(link, format);
    group->setPropertyForKey(std::string("XTFooterHyperlinkView"), XTFooterCellClassGroupKey);
    group->setPropertyForKey(KQFormat(format, link), XTFooterHyperlinkViewTitleKey);
    // The range is passed on as text, for example "{4, 10}", in the order location, length.
    group->setPropertyForKey(KQFormat("{%@, %@}", std::to_string(range.location), std::to_string(range.length)),
                             XTFooterHyperlinkViewLinkRangeKey);
    // A weak reference, so that the group does not keep the pane that owns it alive.
    group->setPropertyForKey(KQValue(XTWeakReference::make(shared_from_this())), XTFooterHyperlinkViewTargetKey);
    group->setPropertyForKey(action, XTFooterHyperlinkViewActionKey);
}

KQValue ZEBSOSSettingsViewController::getContactDestination(const XTSpecifierRef& row) const {
    // The number was put on the row when it was built, so no contact lookup is needed. A null row
    // gives an empty value.
    return row ? row->propertyForKey(ZEBEmergencySOSFormattedDestinationKey) : KQValue();
}

KQValue ZEBSOSSettingsViewController::longPressTriggersEmergencySOS(const XTSpecifierRef&) const {
    return SOSUtilities::longPressTriggersEmergencySOS();
}

void ZEBSOSSettingsViewController::setLongPressTriggersEmergencySOSForSpecifier(bool value, const XTSpecifierRef&) {
    SOSUtilities::setLongPressTriggersEmergencySOS(value);
    reloadSpecifiers();
}

KQValue ZEBSOSSettingsViewController::tessanTriggersEmergencySOS(const XTSpecifierRef&) const {
    return SOSUtilities::tessanTriggersEmergencySOS();
}

// Also used to turn the switch back: after a cancelled confirmation the stored value is false, and
// the reload redraws the switch that the user had already moved.
void ZEBSOSSettingsViewController::applyTessan(bool value) {
    SOSUtilities::init()->setTessanTriggersEmergencySOS(value);
    reloadSpecifiers();
}

// Turning on passes up to two questions, turning off none. With value true, confirmation required
// and wrist detection off, the user sees the confirmation, then the wrist notice, and only then is
// true stored. With value false both tests fail and the value is stored at once.
void ZEBSOSSettingsViewController::setTessanTriggersEmergencySOSForSpecifier(bool value, const XTSpecifierRef&) {
    std::weak_ptr<ZEBSOSSettingsViewController> weak = kq::as<ZEBSOSSettingsViewController>(shared_from_this());
    auto apply = [weak](bool b) {
        if (auto self = weak.lock()) self->applyTessan(b);
    };
    // Kept as a closure because it runs either right away or later from the confirmation's button.
    // The pane is locked only when it runs, so an alert that outlives the pane changes nothing.
    auto wristCheck = [weak, value, apply] {
        auto self = weak.lock();
        if (!self) return;
        // The notice informs and does not refuse: its single button stores the value all the same.
        // Nothing is stored until it is pressed.
        if (value && !self->wristDetectionEnabled_) {
            auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
                text("SOS_WRIST_DETECTION_OFF_TITLE"), text("SOS_WRIST_DETECTION_OFF_DETAIL"), UXAlertControllerStyle::Alert);
            alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("SOS_WRIST_DETECTION_OK"), UXAlertActionStyle::Default,
                                                                        [apply, value](UXAlertAction&) { apply(value); }));
            self->presentViewControllerAnimatedCompletion(alert, true, nullptr);
        } else {
            apply(value);
        }
    };
    if (value && tessanRequiresConfirmation_) {
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            text("SOS_MODE_TESSAN_CONFIRM_TITLE"), text("SOS_MODE_TESSAN_CONFIRM_DETAIL"), UXAlertControllerStyle::Alert);
        // Cancelling stores false explicitly instead of doing nothing; otherwise the switch would
        // stay on while the setting is off.
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("SOS_MODE_TESSAN_CONFIRM_CANCEL"), UXAlertActionStyle::Cancel,
                                                                    [apply](UXAlertAction&) { apply(false); }));
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("SOS_MODE_TESSAN_CONFIRM_OK"), UXAlertActionStyle::Default,
                                                                    [wristCheck](UXAlertAction&) { wristCheck(); }));
        presentViewControllerAnimatedCompletion(alert, true, nullptr);
    } else {
        wristCheck();
    }
}

void ZEBSOSSettingsViewController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell,
                                                                            UXIndexPath path) {
    // The base class goes first, so the label change below is applied on top of its setup.
    XTListController::tableViewWillDisplayCellForRowAtIndexPath(table, cell, path);
    auto row = specifierAtIndex(indexForIndexPath(path));
    // Lets this one label shrink to fit its width instead of being cut off. Cells without a text
    // label are passed over.
    if (row && row->identifier() == "LONG_PRESS_TRIGGERS_SOS_ID" && cell.textLabel()) cell.textLabel()->setAdjustsFontSizeToFitWidth(true);
}

// Hands over to another app through its URL scheme and ignores whether it opened. A URL that does
// not parse ends the call quietly.
void ZEBSOSSettingsViewController::openHealthApp() {
    if (auto url = KQURL::URLWithString("x-orvane-health:MedicalID"))
        UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
}

void ZEBSOSSettingsViewController::learnMore() {
    auto presenter = KQPrivacySplashPresenter::init()->presenterForPrivacySplashWithIdentifier("com.orvane.onboarding.emergencysos");
    // Without a presenter for this identifier the link does nothing.
    if (!presenter) return;
    presenter->setDarkMode(true);
    // The presenter needs to know which controller to present from, so this has to be set before
    // present().
    presenter->setPresentingViewController(shared_from_this());
    presenter->present();
}
