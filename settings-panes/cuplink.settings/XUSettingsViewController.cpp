/*
 * Builds the walkie-talkie pane's rows, shows a contact's card and runs the edit mode that removes
 * contacts. The data source holds the list: _whitelistSpecifiers turns it into rows, each with its
 * contact as user info, and the table methods recognise a contact row by that. A change of the
 * list arrives through the data source's delegate calls and ends in _reload. editing_ is the one
 * record of edit mode; after a change to it _updateForEditingState has to run, so that edit
 * button, back button and table agree.
 */
#include "settings-panes/cuplink.settings/XUSettingsViewController.h"

#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/ui/UXNavigationController.h"

// The contact rows name their action by this string, so it must stay equal to the one given to
// setButtonAction; the lambda unpacks the row from the first argument.
KQ_REGISTER_CLASS(XUSettingsViewController)
KQ_REGISTER_METHOD(XUSettingsViewController, "_displayContactForSpecifier:", [](XUSettingsViewController& self, const KQArray& args) {
    self._displayContactForSpecifier(args.get(0).objectAs<XTSpecifier>());
})

namespace {

std::string localized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(XUSettingsViewController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}) : std::string();
}

// Null for a missing row and for a row whose user info is no contact, such as those from the row
// file. The table methods rely on this to tell the two kinds apart.
PCContactRef contactOf(const XTSpecifierRef& row) {
    return row ? std::dynamic_pointer_cast<const PCContact>(row->userInfo().objectValue()) : nullptr;
}

}  // namespace

// The pane is put in a shared_ptr first, because the delegate and the observer both need a weak
// reference to it. The store comes before the data source, which is built on it.
std::shared_ptr<XUSettingsViewController> XUSettingsViewController::init() {
    auto pane = std::shared_ptr<XUSettingsViewController>(new XUSettingsViewController());
    pane->_initNotificationAppController();
    pane->store_ = PCContactStore::init();
    pane->formatter_ = PCContactFormatter::init();
    pane->formatter_->setStyle(0);
    pane->formatter_->setFallbackStyle(-1);
    pane->dataSource_ = XUSContactsDataSource::initWithContactStoreContacts(pane->store_, XUSContacts::init());
    pane->dataSource_->setDelegate(kq::weakAs<XUSContactsDataSourceDelegate>(pane.get()));
    std::weak_ptr<XUSettingsViewController> weak = pane;
    // The closure holds the pane weakly, so the centre does not keep it alive; the raw pointer is
    // the key by which the destructor removes the observer.
    KQKelpraCenter::sharedCenter().addObserver(pane.get(), KQPersonNamePreferencesDidChangeNotification, [weak](const std::string&) {
        if (auto self = weak.lock()) self->_handleNamePreferencesChangeNotification();
    });
    return pane;
}

XUSettingsViewController::~XUSettingsViewController() { KQKelpraCenter::sharedCenter().removeEveryObserver(this); }

std::string XUSettingsViewController::localizedPaneTitle() { return localized("CUPLINK_NAV_TITLE"); }

std::optional<std::vector<XTSpecifierRef>> XUSettingsViewController::applicationGroupSpecifiers() {
    if (settingsMode() == 1) return std::nullopt;
    return _whitelistSpecifiers();
}

// Makes a new group at each call, so _whitelistGroupSpecifier refers to the group of the latest
// build. The contacts go in after the group because a group takes in the rows that follow it.
std::vector<XTSpecifierRef> XUSettingsViewController::_whitelistSpecifiers() {
    auto self = shared_from_this();
    auto rows = loadSpecifiersFromPlistNameTarget("CuplinkSettings", self);
    _whitelistGroupSpecifier = XTSpecifier::groupSpecifierWithName(localized("CUPLINK_WHITELIST_HEADER"));
    _updateFooterTextForWhitelistGroupSpecifier(_whitelistGroupSpecifier);
    rows.push_back(_whitelistGroupSpecifier);
    for (const auto& contact : dataSource_->sortedContacts()) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            formatter_->stringFromContact(*contact).value_or(""), self, {}, {}, nullptr, XTCellType::LinkList, nullptr);
        row->setIdentifier(contact->identifier());
        row->setButtonAction("_displayContactForSpecifier:");
        row->setUserInfo(KQValue(std::shared_ptr<const KQObject>(contact)));
        row->setPropertyForKey(true, XTEnabledKey);
        rows.push_back(row);
    }
    return rows;
}

// With contacts in the list there is no footer; with an empty list the text depends on whether the
// phone has a contact. A missing store counts as a phone without contacts.
void XUSettingsViewController::_updateFooterTextForWhitelistGroupSpecifier(const XTSpecifierRef& group) {
    if (_hasWalkieTalkieContacts()) {
        group->removePropertyForKey(XTFooterTextGroupKey);
        return;
    }
    bool phoneHasContacts = false;
    // No keys are asked for and the walk stops at the first contact, since only its existence
    // matters.
    if (store_)
        store_->enumerateContactsWithFetchRequestError(PCContactFetchRequest::initWithKeysToFetch({}), nullptr,
                                                      [&](const PCContactRef&, bool* stop) {
                                                          phoneHasContacts = true;
                                                          *stop = true;
                                                      });
    group->setPropertyForKey(localized(phoneHasContacts ? "CUPLINK_WHITELIST_NO_CONTACTS" : "CUPLINK_WHITELIST_NO_CONTACTS_ON_PHONE"),
                             XTFooterTextGroupKey);
}

bool XUSettingsViewController::_hasWalkieTalkieContacts() { return !dataSource_->sortedContacts().empty(); }

void XUSettingsViewController::_updateEditDoneButton() {
    if (!_hasWalkieTalkieContacts() || settingsMode() == 1) {
        navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
        return;
    }
    // The pane holds the navigation item, which holds the button and its closure; a strong
    // reference here would close a cycle and keep the pane alive.
    std::weak_ptr<XUSettingsViewController> weak = std::static_pointer_cast<XUSettingsViewController>(shared_from_this());
    auto button = UXBarButtonItem::initWithTitleStyleAction(
        localized(editing_ ? "CUPLINK_WHITELIST_DONE" : "CUPLINK_WHITELIST_EDIT"),
        editing_ ? UXBarButtonItemStyle::Done : UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->_editDoneButtonTapped();
        });
    navigationItem()->setRightBarButtonItemAnimated(button, false);
}

void XUSettingsViewController::_updateForEditingState() {
    _updateEditDoneButton();
    navigationItem()->setHidesBackButtonAnimated(editing_, true);
    table()->setEditingAnimated(editing_, true);
}

void XUSettingsViewController::_editDoneButtonTapped() {
    editing_ = !editing_;
    _updateForEditingState();
}

bool XUSettingsViewController::_specifierAtIndexPathIsContact(UXIndexPath path) {
    return contactOf(specifierAtIndex(indexForIndexPath(path))) != nullptr;
}

bool XUSettingsViewController::tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return _specifierAtIndexPathIsContact(path);
}

bool XUSettingsViewController::tableViewShouldIndentWhileEditingRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return _specifierAtIndexPathIsContact(path);
}

UXTableViewCellEditingStyle XUSettingsViewController::tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return _specifierAtIndexPathIsContact(path) ? UXTableViewCellEditingStyle::Delete : UXTableViewCellEditingStyle::None;
}

std::optional<std::string> XUSettingsViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UXTableView&,
                                                                                                               UXIndexPath path) {
    if (!_specifierAtIndexPathIsContact(path)) return std::nullopt;
    return localized("CUPLINK_WHITELIST_REMOVE");
}

// Returning no path refuses the tap, so a contact's card cannot open during editing. A tap on
// another row ends editing first and then goes through as usual.
std::optional<UXIndexPath> XUSettingsViewController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (!editing_) return path;
    if (_specifierAtIndexPathIsContact(path)) return std::nullopt;
    editing_ = false;
    _updateForEditingState();
    return path;
}

void XUSettingsViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (contactOf(row)) {
        _displayContactForSpecifier(row);
        return;
    }
    XKTNotificationAppController::tableViewDidSelectRowAtIndexPath(table, path);
}

void XUSettingsViewController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle style,
                                                                            UXIndexPath path) {
    if (style != UXTableViewCellEditingStyle::Delete) return;
    if (auto row = specifierAtIndex(indexForIndexPath(path))) _removeContactFromSpecifier(row);
}

// The data source drops the contact first, because the check for an empty list reads it again.
// With two contacts, the first removal leaves editing on; the second turns it off and gives the
// group its footer back.
void XUSettingsViewController::_removeContactFromSpecifier(const XTSpecifierRef& row) {
    dataSource_->removeContact(contactOf(row));
    removeSpecifierAnimated(row, true);
    if (!_hasWalkieTalkieContacts()) {
        editing_ = false;
        if (_whitelistGroupSpecifier) {
            _updateFooterTextForWhitelistGroupSpecifier(_whitelistGroupSpecifier);
            reloadSpecifier(_whitelistGroupSpecifier);
        }
    }
    _updateForEditingState();
}

// Rebuilds the rows after the list has changed; edit mode survives as long as a contact is left.
void XUSettingsViewController::_reload() {
    reloadSpecifiers();
    if (!_hasWalkieTalkieContacts()) editing_ = false;
    _updateForEditingState();
}

// The dynamic type is the mark: a PCMutableContact counts as unknown, whatever its fields hold, so
// a known contact must not reach a row as a mutable object.
bool XUSettingsViewController::_contactIsUnknown(const PCContactRef& contact) {
    return dynamic_cast<const PCMutableContact*>(contact.get()) != nullptr;
}

void XUSettingsViewController::_displayContactForSpecifier(const XTSpecifierRef& row) {
    PCContactRef contact = contactOf(row);
    if (!contact) return;
    std::shared_ptr<PCContactViewController> card;
    if (_contactIsUnknown(contact)) {
        card = PCContactViewController::viewControllerForUnknownContact(contact);
    } else {
        auto keys = PCContactViewController::descriptorForRequiredKeys();
        // A row may hold a contact fetched with fewer keys than the card needs. The fuller one
        // replaces only the local variable, so the row keeps the old one and the next tap fetches
        // again.
        if (!contact->areKeysAvailable(keys)) {
            KQErrorRef error;
            contact = store_ ? store_->unifiedContactWithIdentifierKeysToFetchError(contact->identifier(), keys, &error) : nullptr;
            if (error) {
                _XUSInitializeLogging();
                KQLogError(XUSLogDefault(), "Failed to generate unified contact: %@", error->description());
            }
            if (!contact) return;
        }
        card = PCContactViewController::viewControllerForContact(contact);
        if (card) card->setAllowsEditing(false);
    }
    if (!card) return;
    card->setContactStore(store_);
    card->view()->setTintColor(XKTZizaziTintColor());
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(card, true);
}

void XUSettingsViewController::_handleNamePreferencesChangeNotification() { reloadSpecifiers(); }

void XUSettingsViewController::viewDidLoad() {
    XKTNotificationAppController::viewDidLoad();
    // Without this the table would ignore taps during editing, and
    // tableViewWillSelectRowAtIndexPath could not end it.
    table()->setAllowsSelectionDuringEditing(true);
    _updateEditDoneButton();
}

void XUSettingsViewController::viewWillAppear(bool animated) {
    XKTNotificationAppController::viewWillAppear(animated);
    // editing_ outlasts a visit to a card, and the settings mode may have changed meanwhile, so
    // rows, buttons and table are brought up to date at each appearance.
    reloadSpecifiers();
    _updateForEditingState();
}
