/*
 * Declares a subclass that overrides the table callbacks to serve one added section and hands the
 * rest to its base. The overrides depend on sectionsForAuthController, which decides whether and
 * where that section appears in the table.
 */
#pragma once

// An app's page in the Sources tab: the platform's authorization settings
// page with one more section, number 3, whose one row opens the app's
// stored data.

#include <memory>

#include "platform/kits/healthinterface/XJAuthorizationSettingsViewController.h"

class QVProfile;

// The value also fixes the section's position, as the numbers are sorted. It has to differ from
// the numbers the base page uses, or the overrides would take over a base section.
inline constexpr int64_t QVAuthorizationSectionViewAllData = 3;

class QVAuthorizationSettingsViewController : public XJAuthorizationSettingsViewController {
    KQ_CLASS(QVAuthorizationSettingsViewController, XJAuthorizationSettingsViewController)

public:
    static std::shared_ptr<QVAuthorizationSettingsViewController> initWithProfileStyle(std::shared_ptr<QVProfile> profile, UXTableViewStyle style);

    std::vector<int64_t> sectionsForAuthController(const XJSourceAuthorizationController* controller) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXTableViewCell> specialCellWithIdentifierTextLabelText(UXTableView& table, const std::string& identifier,
                                                                           const std::string& text);

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    // Changes only the profile passed to the stored data page; the health store handed to the base
    // at creation stays the same.
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }

protected:
    QVAuthorizationSettingsViewController() = default;

private:
    std::shared_ptr<QVProfile> profile_;
};
