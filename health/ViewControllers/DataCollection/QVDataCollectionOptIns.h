#pragma once

#include <functional>

// The health app's data-collection questions: the diagnostics request (an
// alert that the user must answer: closing its privacy sheet brings it
// back), and the health-records improvement opt-in with its link cell and
// about-privacy page. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXTableView.h"

class QVProfile;

inline constexpr const char QVImproveHealthPrivacyIdentifier[] = "com.orvane.onboarding.improvehealth";

class QVFitnessDiagnosticsRequestViewController : public UXAlertController {
    KQ_CLASS(QVFitnessDiagnosticsRequestViewController, UXAlertController)

public:
    static std::shared_ptr<QVFitnessDiagnosticsRequestViewController> fitnessDiagnosticsRequestViewController();
    // Never in store demo mode or when diagnostics are forbidden; else only while the choice is not set.
    static bool needsRequestedPermission();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void _showDataCollectionAdditionalInfo();
    // The request on screen, if one is.
    static std::shared_ptr<QVFitnessDiagnosticsRequestViewController> shownRequest();
    // Runs `block` on the main queue once the shown request has gone, or at once when none shows.
    static void performWhenNoRequestShows(std::function<void()> block);

protected:
    QVFitnessDiagnosticsRequestViewController() = default;
};

// Presents `sheet` from `presenter`, or, while the data-collection request is up, once it is answered: the app
// never covers an alert of its own that the person has not answered with a sheet.
void QVPresentViewControllerClearOfTheRequest(const std::shared_ptr<UXViewController>& presenter, std::shared_ptr<UXViewController> sheet,
                                             bool animated = true);

class QVImprovementDataCollectionOptInViewControllerLinkCell : public UXTableViewCell {
    KQ_CLASS(QVImprovementDataCollectionOptInViewControllerLinkCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "QVImprovementDataCollectionOptInViewControllerLinkCell"; }
    static std::shared_ptr<QVImprovementDataCollectionOptInViewControllerLinkCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                              std::string reuseIdentifier);
    const std::shared_ptr<UXButton>& linkButton() const { return linkButton_; }
    void setLinkButton(std::shared_ptr<UXButton> button) { linkButton_ = std::move(button); }

protected:
    QVImprovementDataCollectionOptInViewControllerLinkCell() = default;

private:
    std::shared_ptr<UXButton> linkButton_;
};

class QVImprovementDataCollectionAboutPrivacyViewController : public XJViewController, public UXInterfaceOrientationSource {
    KQ_CLASS(QVImprovementDataCollectionAboutPrivacyViewController, XJViewController)

public:
    static std::shared_ptr<QVImprovementDataCollectionAboutPrivacyViewController> init();
    void viewDidLoad() override;
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    void done();

protected:
    QVImprovementDataCollectionAboutPrivacyViewController() = default;
};

class QVImprovementDataCollectionOptInViewController : public XJViewController,
                                                       public UXTableViewDataSource,
                                                       public UXTableViewDelegate,
                                                       public UXInterfaceOrientationSource {
    KQ_CLASS(QVImprovementDataCollectionOptInViewController, XJViewController)

public:
    static std::shared_ptr<QVImprovementDataCollectionOptInViewController> init();
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }
    const std::vector<std::vector<std::string>>& sections() const { return sections_; }
    const std::shared_ptr<UXButton>& allowButton() const { return allowButton_; }
    const std::shared_ptr<UXButton>& doNotAllowButton() const { return doNotAllowButton_; }
    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UXView>& footerView() const { return footerView_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }

    int64_t numberOfSectionsInTableView(UXTableView&) override { return int64_t(sections_.size()); }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    void allowButtonTapped();
    void doNotAllowButtonTapped();
    void aboutPrivacyButtonTapped();
    void cancelButtonTapped();
    void _setOptInStatus(int64_t status);

protected:
    QVImprovementDataCollectionOptInViewController() = default;

private:
    void _answer(const std::shared_ptr<UXButton>& tapped, int64_t status);

    std::shared_ptr<QVProfile> profile_;
    std::vector<std::vector<std::string>> sections_;
    std::shared_ptr<UXButton> allowButton_, doNotAllowButton_;
    std::shared_ptr<UXTableView> tableView_;
    std::shared_ptr<UXView> footerView_;
};
