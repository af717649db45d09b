/*
 * Draws the partner app's row with icon, names and an install button, and keeps the button in step
 * with the installation. A tap starts the installation controller, whose callbacks then move the
 * button between its modes. The callbacks do not touch the button directly but go through
 * setModeAnimated(), where a device management ban on installing overrides the wanted mode.
 */
#include "companion/update-and-apps/ZEBLaurexAppCell.h"

#include <cmath>

#include "companion/shell/ZEBLog.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBLaurexAppCell)

namespace {

std::string laurexString(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "KestrabelLocalizable-laurex");
}

}  // namespace

// Observing and the weak capture both need a cell owned by a shared pointer, so the setup happens
// here after construction and not in the constructor.
std::shared_ptr<ZEBLaurexAppCell> ZEBLaurexAppCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle style, std::string reuse,
                                                                                         const XTSpecifierRef& specifier) {
    auto cell = std::shared_ptr<ZEBLaurexAppCell>(new ZEBLaurexAppCell());
    cell->_initWithSpecifier(style, std::move(reuse), specifier);
    cell->installController_ = ZEBAppInstallationController::initWithBundleIDAndStoreIdentifier(ZEBLaurexAppBundleID(), ZEBLaurexStoreID());
    cell->installController_->addObserver(cell);
    cell->iconView_ = UXImageView::initWithImage(UXImage::imageNamedInBundleScale("LaurexPhoneIcon", nullptr, UXScreen::mainScreen()->scale()));
    cell->contentView()->addSubview(cell->iconView_);
    cell->appTitleLabel_ = UXLabel::initWithFrame(GRRect::zero());
    cell->appTitleLabel_->setText(laurexString("LAUREX_APP_NAME"));
    cell->appTitleLabel_->setNumberOfLines(1);
    cell->appTitleLabel_->setFont(UXFont::systemFontOfSizeWeight(16, UXFontWeight::Bold));
    cell->appTitleLabel_->setTextColor(UXColor::whiteColor());
    cell->contentView()->addSubview(cell->appTitleLabel_);
    cell->companyLabel_ = UXLabel::initWithFrame(GRRect::zero());
    cell->companyLabel_->setText(laurexString("LAUREX_COMPANY_NAME"));
    cell->companyLabel_->setFont(UXFont::systemFontOfSize(13));
    cell->companyLabel_->setTextColor(UXColor::systemMidGrayColor());
    cell->contentView()->addSubview(cell->companyLabel_);
    cell->getButton_ = ZEBAppInstallButton::initWithFrame(GRRect::zero());
    cell->getButton_->_setButtonType(UXButtonType::System);
    // The button belongs to the cell and keeps this action, so a strong capture would form a cycle
    // and the cell would never be freed.
    std::weak_ptr<ZEBLaurexAppCell> weak = cell;
    cell->getButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->pressedGet();
        },
        UXControlEvents::TouchUpInside);
    // Needs getButton_ to exist already. Going through setModeAnimated() applies a management ban
    // from the first display on.
    cell->setModeAnimated(cell->installController_->isInstalled() ? ZEBAppInstallButtonMode::Installed : ZEBAppInstallButtonMode::Install,
                          true);
    cell->contentView()->addSubview(cell->getButton_);
    return cell;
}

ZEBLaurexAppCell::~ZEBLaurexAppCell() {
    // Null if setup stopped before the controller was made. The raw pointer is used because no
    // shared pointer to the cell can be obtained during destruction.
    if (installController_) installController_->removeObserver(this);
}

void ZEBLaurexAppCell::setModeAnimated(ZEBAppInstallButtonMode mode, bool animated) {
    // The ban wins over any requested mode: even Installed is shown as Unavailable while
    // installing is forbidden.
    if (KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(KQDeviceManagementSettingAllowAppInstallation) ==
        KQRestrictionValue::Forbidden)
        mode = ZEBAppInstallButtonMode::Unavailable;
    getButton_->setModeAnimated(mode, animated);
}

void ZEBLaurexAppCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    // Hidden again after the base class refresh, because the cell's own two labels take the place
    // of the standard one.
    textLabel()->setHidden(true);
    if (!installController_->isInstalled()) {
        // The status is only logged here; the button reacts to availability through
        // appIsAvailableStateDidChange().
        const ZEBAppAvailabilityStatus status = installController_->isAvailableInStore();
        KQLogDefault(zeb_log(), "App Available In Current Store: %@", std::to_string(status));
    }
}

// Leaves the button as it is. It changes to Installing only when didInitiatePurchase() reports
// back.
void ZEBLaurexAppCell::pressedGet() {
    installController_->startInstalling();
    KQLogDefault(zeb_log(), "Began Installing Laurex");
}

void ZEBLaurexAppCell::didInitiatePurchase() { setModeAnimated(ZEBAppInstallButtonMode::Installing, true); }

void ZEBLaurexAppCell::didBeginInstallationWithSuccess(bool success) {
    // Success needs no change, since the button is already meant to show Installing; a failure
    // offers the install again.
    if (!success) setModeAnimated(ZEBAppInstallButtonMode::Install, true);
}

void ZEBLaurexAppCell::didCompleteInstallationWithSuccess(bool success) {
    setModeAnimated(success ? ZEBAppInstallButtonMode::Installed : ZEBAppInstallButtonMode::Install, true);
    KQLogDefault(zeb_log(), "Did Complete Installing Laurex");
}

void ZEBLaurexAppCell::appIsAvailableStateDidChange(ZEBAppAvailabilityStatus status) {
    // Only the unavailable status has an effect; other values do not bring an earlier mode back.
    if (status == ZEBAppAvailabilityUnavailable) setModeAnimated(ZEBAppInstallButtonMode::Unavailable, true);
}

void ZEBLaurexAppCell::layoutSubviews() {
    XTTableCell::layoutSubviews();
    textLabel()->setHidden(true);
    iconView_->setFrame({10, 10, 55, 55});
    const GRSize title = appTitleLabel_->sizeThatFits({1e6, 1e6});
    const GRSize company = companyLabel_->sizeThatFits({1e6, 1e6});
    // Centres the two labels, with a gap of 1 between them, on the 55-point icon that starts at
    // 10. With heights 20 and 16 the rest is 55 - 20 - 16 - 1 = 18, half is 9, so the title starts
    // at 19 and the company name at 40. Rounding down keeps the start on a whole point.
    const double top = 10 + std::floor((55 - title.height - company.height - 1) / 2);
    appTitleLabel_->setFrame({75, top, title.width, title.height});
    companyLabel_->setFrame({75, top + title.height + 1, company.width, company.height});
    const GRSize button = getButton_->sizeThatFits(bounds().size);
    // Right-aligned with a margin of 10 and as tall as the cell: in a cell 320 wide, a button 60
    // wide starts at 250.
    getButton_->setFrame({bounds().size.width - 10 - button.width, 0, button.width, bounds().size.height});
}
