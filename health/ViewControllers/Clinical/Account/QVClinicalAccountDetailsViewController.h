/*
 * Declares the account page, the two custom cells its table registers, and the function that opens
 * a provider's web address. The page keeps the account, the strings derived from it and the row
 * keys derived from those strings. A change has to flow in that order: setAccount, then
 * _computeSections, then a reload of the table. The accessors hand this state out as const, so it
 * changes only through the page's own methods.
 */
#pragma once

// One health-records account: its provider, patient, last update and status,
// and its removal (with a second question while cloud sync is on). Main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/ui/UXProgressHUD.h"

class QVProfile;

// The provider header of the page.
class QVClinicalAccountSourceCell : public QVClinicalLocationCell {
    KQ_CLASS(QVClinicalAccountSourceCell, QVClinicalLocationCell)

public:
    static std::shared_ptr<QVClinicalAccountSourceCell> initWithReuseIdentifier(std::string reuseIdentifier);
    // Call this each time the cell is handed to a row, since the tap handler and the link both
    // work from the account stored here.
    void setAccountDataProvider(XJClinicalAccountRef account, std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider);
    const XJClinicalAccountRef& account() const { return account_; }
    // In the stack only while the account's gateway has an information address.
    const std::shared_ptr<UXButton>& webLinkButton() const { return webLinkButton_; }
    void willDisplay() override;
    void _handleWebLinkTapped();

protected:
    QVClinicalAccountSourceCell() = default;
    void _setupSubviews() override;
    // Title 1, body and body fonts of tight leading, capped at `category`, and the stack's spacing scaled to it.
    void _updateForContentSizeCategory(const std::string& category) override;

private:
    // Null until setAccountDataProvider is called, and the link code checks for that.
    XJClinicalAccountRef account_;
    // Keeps the button and its action alive while it is out of the stack, so the same button can
    // be put back.
    std::shared_ptr<UXButton> webLinkButton_;
};

// Opens a provider's information address when it is a web address (https or
// http); any other scheme is logged, marked sensitive, and nothing opens.
// Whether it was handed to the application.
bool QVOpenProviderInformationURL(const std::string& address, std::function<void(bool success)> completion = {});

// Looks like a button but is an ordinary row: the tap arrives through the page's row selection,
// not through a control action.
class QVAccountDetailDeleteButtonCell : public UXTableViewCell {
    KQ_CLASS(QVAccountDetailDeleteButtonCell, UXTableViewCell)

public:
    static std::shared_ptr<QVAccountDetailDeleteButtonCell> initWithReuseIdentifier(std::string reuseIdentifier);
    void layoutSubviews() override;

protected:
    QVAccountDetailDeleteButtonCell() = default;
};

// Must be owned by a shared_ptr, which initWithProfileAccount sees to, because weakPage relies on
// shared_from_this.
class QVClinicalAccountDetailsViewController : public XJTableViewController, public QVUserActivityResponder {
    KQ_CLASS(QVClinicalAccountDetailsViewController, XJTableViewController)

public:
    static std::shared_ptr<QVClinicalAccountDetailsViewController> initWithProfileAccount(std::shared_ptr<QVProfile> profile,
                                                                                         XJClinicalAccountRef account);
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Reads patientIdentifier_, so it belongs after setAccount. The table must be reloaded
    // afterwards.
    void _computeSections();
    // Fetched anew on each call rather than kept, so two calls may give different owners. May be
    // null.
    XJAccountOwnerRef accountOwner() const;
    // Null is allowed and empties the page's strings.
    void setAccount(XJClinicalAccountRef account);

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewShouldDrawTopSeparatorForSection(UXTableView&, int64_t) override { return false; }
    bool tableViewShouldDrawBottomSeparatorForSection(UXTableView&, int64_t) override { return true; }

    void _scrollClinicalRecordsRootViewControllerToTop();
    void _popToClinicalRecordsRootViewController();
    void dismiss();
    void _presentRemoveAccountConfirmation();
    void _deleteAccountPromptingForNimbrelConfirmationIfNeeded();
    void _presentDeleteAccountFromNimbrelConfirmation();
    // Asks nothing itself, so reach it through the confirmation steps.
    void _deleteAccount();
    void showActivityInProgressUIWithMessage(const std::string& message);
    void hideActivityInProgressUI();
    // The page adds nothing of its own to a user activity.
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

    const XJClinicalAccountRef& account() const { return account_; }
    const std::vector<std::vector<std::string>>& sections() const { return sections_; }
    const std::optional<std::string>& patientIdentifier() const { return patientIdentifier_; }
    const std::optional<std::string>& lastUpdate() const { return lastUpdate_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::shared_ptr<UXProgressHUD>& hud() const { return hud_; }
    bool activityInProgress() const { return activityInProgress_; }

protected:
    QVClinicalAccountDetailsViewController() = default;

private:
    // Shared by the scroll and the pop, so both act on the same page.
    std::shared_ptr<UXViewController> _clinicalRootViewController() const;
    std::weak_ptr<QVClinicalAccountDetailsViewController> weakPage();
    std::shared_ptr<QVProfile> profile_;
    XJClinicalAccountRef account_;
    // The outer index is the table section and the inner one the row. Empty until _computeSections
    // has run.
    std::vector<std::vector<std::string>> sections_;
    // Without patientIdentifier_ the patient row and the raw resource row are left out.
    // lastUpdate_ has a value whenever there is an account, if only a dash.
    std::optional<std::string> patientIdentifier_, lastUpdate_, status_;
    // Set only while the progress overlay is shown.
    std::shared_ptr<UXProgressHUD> hud_;
    // True between show and hide, and tells hide whether there is a block on touches to lift.
    bool activityInProgress_ = false;
};
