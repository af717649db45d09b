#pragma once

// The participants of a call with several remote parties: one row per
// contact in the order given, titled with the contact's full name, else the
// row's handle, else the unknown-caller text; a tap opens that participant's
// card with the row's handle. Made by class name from the recent-call cards.
// Main thread only.

#include <memory>
#include <vector>

#include "phone/Recents/XNRecentsTableViewController.h"
#include "phone/shared/Contacts/PHContactTableViewCell.h"
#include "phone/shared/PHTableViewController.h"
#include "platform/contactsinterface/PCAvatarViewController.h"
#include "platform/stores/contacts/PCContactFormatter.h"

class PHContactsTableViewCell : public PHContactTableViewCell {
    KQ_CLASS(PHContactsTableViewCell, PHContactTableViewCell)

public:
    static std::shared_ptr<PHContactsTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                std::string reuseIdentifier);

protected:
    PHContactsTableViewCell() = default;
};

class PHContactsTableViewController : public PHTableViewController,
                                      public UXTableViewDataSource,
                                      public XNParticipantsListing,
                                      public PCAvatarViewControllerDelegate {
    KQ_CLASS(PHContactsTableViewController, PHTableViewController)

public:
    static std::shared_ptr<PHContactsTableViewController> initWithContactArrayContactHandles(std::vector<PCContactRef> contacts,
                                                                                           std::vector<QYHandle> handles);
    // Empty lists, for creation by class name; the maker then sets them.
    static std::shared_ptr<PHContactsTableViewController> init() { return initWithContactArrayContactHandles({}, {}); }
    void setContactArrayContactHandles(const std::vector<PCContactRef>& contacts, const std::vector<QYHandle>& handles) override;

    const std::vector<PCContactRef>& contactArray() const { return contacts_; }
    const std::vector<QYHandle>& contactHandles() const { return handles_; }
    PCContactRef contactAtIndex(int64_t index) const;
    std::optional<QYHandle> handleAtIndex(int64_t index) const;

    void viewDidLoad() override;
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return static_cast<int64_t>(contacts_.size()); }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView& table, UXIndexPath path) override {
        tableViewDidSelectRowAtIndexPath(table, path);
    }
    std::shared_ptr<UXViewController> presentingViewControllerForAvatarViewController(PCAvatarViewController&) override;

protected:
    PHContactsTableViewController() = default;

private:
    std::vector<PCContactRef> contacts_;
    std::vector<QYHandle> handles_;
    std::shared_ptr<PCContactFormatter> formatter_;
};
