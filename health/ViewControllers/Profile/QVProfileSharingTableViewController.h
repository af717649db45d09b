/*
 * Declares a one-section table page that is also the delegate of its own switch cells. The factory
 * supplies the profile and characteristic type, and `viewDidLoad` fills the remaining state in one
 * pass: records, then sorted sources, then the header, display type and footer. The accessors only
 * expose that state, so before the view loads the source list is empty and the views are null.
 */
#pragma once

// The apps that asked for one personal characteristic, each with a switch
// that allows or denies reading it; a change reaches the store at once.
// Main thread: the records fetch waits for the store's answer.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "health/ViewControllers/Sources/QVAuthorizationRecord.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDescriptionTableFooterView.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJSwitchTableViewCell.h"
#include "platform/kits/healthinterface/XJTitledIconHeaderView.h"

class QVProfile;

// Instances must be owned by a shared pointer, as the factory arranges, because `_self` relies on
// `shared_from_this`.
class QVProfileSharingTableViewController : public XJTableViewController, public XJSwitchTableViewCellDelegate {
    KQ_CLASS(QVProfileSharingTableViewController, XJTableViewController)

public:
    using Records = std::vector<std::pair<XJSourceRef, std::shared_ptr<QVAuthorizationRecord>>>;

    static std::shared_ptr<QVProfileSharingTableViewController> initWithProfileCharacteristicType(std::shared_ptr<QVProfile> profile,
                                                                                                XJObjectTypeRef characteristicType);
    // Unavailable: raise KQInvalidArgumentException.
    static std::shared_ptr<QVProfileSharingTableViewController> initWithStyle(UXTableViewStyle style);
    static std::shared_ptr<QVProfileSharingTableViewController> initWithLayoutNameBundle(std::optional<std::string>,
                                                                                       std::shared_ptr<KQObject>);

    const XJObjectTypeRef& characteristicType() const { return characteristicType_; }
    const std::vector<XJSourceRef>& characteristicSharingSources() const { return sources_; }
    // Null when the source has no record. The result is the page's own record, not a copy, so a
    // status set on it shows in the page.
    std::shared_ptr<QVAuthorizationRecord> recordForSource(const XJSourceRef& source) const;
    const std::shared_ptr<XJTitledIconHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<QVDisplayTypeDescriptionTableFooterView>& footerView() const { return footerView_; }
    const XJDisplayTypeRef& displayType() const { return displayType_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t section) override;
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t section) override;

    void switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) override;

    // Empty on an error.
    Records _getAuthorizationRecordsForType(const XJObjectTypeRef& type);
    // Depends on its argument alone and gives one entry per record, without merging duplicates.
    static std::vector<XJSourceRef> _sortedSourcesFromAuthorizationRecords(const Records& records);
    void _adjustHeaderHeight();
    void _adjustFooterHeight();

protected:
    QVProfileSharingTableViewController() = default;

private:
    std::shared_ptr<QVProfileSharingTableViewController> _self() {
        return std::static_pointer_cast<QVProfileSharingTableViewController>(shared_from_this());
    }

    std::shared_ptr<QVProfile> profile_;
    // Taken from the profile at creation; it serves both the fetch and the writes.
    std::shared_ptr<XJHealthStore> healthStore_;
    XJObjectTypeRef characteristicType_;
    // Row order: row n shows element n, and a switch change is mapped back the same way.
    std::vector<XJSourceRef> sources_;
    // Kept in the order the store delivered them; search by source, not by row.
    Records records_;
    std::shared_ptr<XJTitledIconHeaderView> headerView_;
    std::shared_ptr<QVDisplayTypeDescriptionTableFooterView> footerView_;
    // May be null, in which case the section footer text uses the characteristic type's own
    // localized name.
    XJDisplayTypeRef displayType_;
    // Unset until the view first appears, and an unset value differs from every category. It lets
    // `traitCollectionDidChange` skip trait changes that leave the text size alone.
    std::optional<std::string> lastContentSizeCategory_;
};
