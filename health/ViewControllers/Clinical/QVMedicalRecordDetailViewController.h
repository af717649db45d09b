/*
 * Declares the page for one record together with the state it keeps for its lifetime. The class
 * plays three parts at once: table view controller, judge of which rows may be highlighted, and
 * delegate of its own data provider. Everything it holds is filled in by the static factory, and
 * the accessors hand out references to those same members without copying them.
 */
#pragma once

// One clinical record in full, as the record detail data provider lays it
// out; only the last row, the record's source data, reacts to touch.

#include <memory>
#include <optional>
#include <string>

#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDetailDataProvider.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/ui/UXTableViewHighlighting.h"

class QVProfile;

// The footer below the last section.
inline constexpr double QVMedicalRecordDetailFooterSpacing = 20.0;

// Instances must be owned by a shared_ptr, since the update callback calls shared_from_this to
// reach the page later.
class QVMedicalRecordDetailViewController : public XJTableViewController,
                                            public UXTableViewHighlightDelegate,
                                            public QVMedicalRecordDetailDataProviderDelegate {
    KQ_CLASS(QVMedicalRecordDetailViewController, XJTableViewController)

public:
    // Looks up the record's account and owner once, here.
    static std::shared_ptr<QVMedicalRecordDetailViewController> initWithProfileMedicalRecord(std::shared_ptr<QVProfile> profile,
                                                                                             XJMedicalRecordRef record);
    void viewDidLoad() override;

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    // Plain number for callers that need a definite height; the override below wraps it in the
    // optional the table expects.
    double tableViewHeightForFooterInSection(UXTableView& table, int64_t section);
    // The table asks under its own name.
    std::optional<double> tableViewHeightForFooterInSectionOfTable(UXTableView& table, int64_t section) override {
        return tableViewHeightForFooterInSection(table, section);
    }
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXView> tableViewViewForFooterInSection(UXTableView& table, int64_t section) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // May arrive while the page is closing; the reload is queued and dropped if the page has gone
    // by then.
    void detailDataProviderHasDisplayItemUpdate(QVMedicalRecordDetailDataProvider& provider) override;

    // Null when the record's source belongs to no known account, so callers must check it.
    const XJClinicalAccountRef& account() const { return account_; }
    const XJAccountOwnerRef& accountOwner() const { return accountOwner_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const XJMedicalRecordRef& medicalRecord() const { return record_; }
    const QVMedicalRecordDetailDataProviderRef& medicalRecordDataProvider() const { return provider_; }

protected:
    // Keeps callers on the factory, because a page made directly would have no provider and the
    // table callbacks use it unchecked.
    QVMedicalRecordDetailViewController() = default;

private:
    // Asks the provider each time instead of storing the index, so the answer stays right when an
    // update adds or removes sections.
    bool isSourceDataSection(int64_t section) { return section == provider_->sectionFHIRSourceData(); }
    XJClinicalAccountRef account_;
    // Set only if account_ is set too.
    XJAccountOwnerRef accountOwner_;
    std::shared_ptr<QVProfile> profile_;
    XJMedicalRecordRef record_;
    // Never null once the factory has returned.
    QVMedicalRecordDetailDataProviderRef provider_;
};
