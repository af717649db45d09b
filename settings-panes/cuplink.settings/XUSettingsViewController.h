/*
 * Puts the notification pane and the delegate of the contact list into one object. The base class
 * takes the title, the extra rows and the suppress flags from the overrides, the data source
 * reports changes through the two delegate calls, and the table calls cover selection and removal.
 * The underscore methods are the steps these entry points share, and they meet in editing_ and
 * _whitelistGroupSpecifier.
 */
#pragma once

// The walkie-talkie app's settings pane: besides the notification rows, the
// rows of its own row file and the contacts that may reach the user by
// walkie-talkie. A contact opens in a contact card; an edit mode of the
// pane's own removes contacts from the list.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/walkietalkie/XUSContactsDataSource.h"

class XUSettingsViewController : public XKTNotificationAppController, public XUSContactsDataSourceDelegate {
    KQ_CLASS(XUSettingsViewController, XKTNotificationAppController)

public:
    // The way to create a pane: the constructor is protected and leaves store, formatter and data
    // source null, and building the rows uses the last two unchecked.
    static std::shared_ptr<XUSettingsViewController> init();
    ~XUSettingsViewController() override;

    std::string applicationBundleIdentifier() override { return XUSCuplinkAppBundleIdentifier; }
    std::string localizedPaneTitle() override;
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override;
    bool suppressMirrorOption() override { return true; }
    bool suppressAlertSpecifiers() override { return false; }
    bool suppressSendToNotificationCenterOption() override { return false; }

    // Both changes rebuild the rows, since membership and order alike come from sortedContacts.
    void contactsDidChange(XUSContactsDataSource&) override { _reload(); }
    void recencyDidChange(XUSContactsDataSource&) override { _reload(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(UXTableView& table, UXIndexPath path);
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style, UXIndexPath path) override;

    void _reload();
    std::vector<XTSpecifierRef> _whitelistSpecifiers();
    void _updateEditDoneButton();
    void _updateForEditingState();
    void _editDoneButtonTapped();
    bool _specifierAtIndexPathIsContact(UXIndexPath path);
    void _removeContactFromSpecifier(const XTSpecifierRef& row);
    static bool _contactIsUnknown(const PCContactRef& contact);
    void _displayContactForSpecifier(const XTSpecifierRef& row);
    void _handleNamePreferencesChangeNotification();
    bool _hasWalkieTalkieContacts();
    void _updateFooterTextForWhitelistGroupSpecifier(const XTSpecifierRef& group);

    bool isEditing() const { return editing_; }
    const XTSpecifierRef& whitelistGroupSpecifier() const { return _whitelistGroupSpecifier; }
    const std::shared_ptr<XUSContactsDataSource>& contactsDataSource() const { return dataSource_; }

protected:
    XUSettingsViewController() = default;

private:
    // Null until the rows are first built, then replaced at each build; a pointer copied earlier
    // may name a group no longer shown.
    XTSpecifierRef _whitelistGroupSpecifier;
    // Set this and then call _updateForEditingState; the table and the buttons do not follow by
    // themselves.
    bool editing_ = false;
    PCContactStoreRef store_;
    std::shared_ptr<PCContactFormatter> formatter_;
    // Owned here, while it refers back to the pane only weakly as its delegate.
    std::shared_ptr<XUSContactsDataSource> dataSource_;
};
