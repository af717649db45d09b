/*
 * Declares a table row that is also a ZEBAppInstallationDelegate, so one object holds the
 * installation controller and the button and can itself receive the purchase, installation and
 * availability callbacks. Presses enter through pressedGet and outcomes return through the four
 * delegate overrides, while setModeAnimated is the way in for changing the button's mode.
 */
#pragma once

// The partner-edition app's row: its icon, name and maker, and the
// four-state button that installs the partner's phone app from the store.
// Device management forbidding app installation shows it unavailable.

#include <memory>

#include "companion/update-and-apps/ZEBAppInstallButton.h"
#include "companion/update-and-apps/ZEBAppInstallationController.h"
#include "platform/settingskit/XTTableCell.h"

class ZEBLaurexAppCell : public XTTableCell, public ZEBAppInstallationDelegate {
    KQ_CLASS(ZEBLaurexAppCell, XTTableCell)

public:
    static std::shared_ptr<ZEBLaurexAppCell> initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle style, std::string reuse,
                                                                                   const XTSpecifierRef& specifier);
    ~ZEBLaurexAppCell() override;
    void setModeAnimated(ZEBAppInstallButtonMode mode, bool animated);
    void layoutSubviews() override;
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    void pressedGet();
    // Goes straight through getButton_ with no null test, so the button must exist before this is
    // called.
    void _accessibilitySetInterfaceStyleIntent(int64_t intent) { getButton_->_accessibilitySetInterfaceStyleIntent(intent); }

    void didInitiatePurchase() override;
    void didBeginInstallationWithSuccess(bool success) override;
    void didCompleteInstallationWithSuccess(bool success) override;
    void appIsAvailableStateDidChange(ZEBAppAvailabilityStatus status) override;

    // These accessors return references to the cell's own pointers: copy the pointer to keep the
    // object longer than the cell.
    const std::shared_ptr<ZEBAppInstallationController>& installController() const { return installController_; }
    const std::shared_ptr<UXImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<UXLabel>& appTitleLabel() const { return appTitleLabel_; }
    const std::shared_ptr<UXLabel>& companyLabel() const { return companyLabel_; }
    const std::shared_ptr<ZEBAppInstallButton>& getButton() const { return getButton_; }

protected:
    // Leaves the pointers null; being protected, it sends outside callers to the factory above.
    ZEBLaurexAppCell() = default;

private:
    std::shared_ptr<ZEBAppInstallationController> installController_;
    std::shared_ptr<UXImageView> iconView_;
    std::shared_ptr<UXLabel> appTitleLabel_, companyLabel_;
    std::shared_ptr<ZEBAppInstallButton> getButton_;
};
