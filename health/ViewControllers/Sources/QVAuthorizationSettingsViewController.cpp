/*
 * Adds a section with a single row to the platform's authorization page and opens the app's stored
 * data from it. sectionsForAuthController puts the section's number into the page's list, and the
 * table methods compare the number behind a table index with it. They answer for that section
 * themselves and pass the others to the base class. The profile kept at creation goes on to the
 * page that a tap opens.
 */
#include "health/ViewControllers/Sources/QVAuthorizationSettingsViewController.h"

#include <algorithm>

#include "health/QVProfile.h"
#include "health/ViewControllers/Sources/QVStoredDataByCategoryViewController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVAuthorizationSettingsViewController)

std::shared_ptr<QVAuthorizationSettingsViewController> QVAuthorizationSettingsViewController::initWithProfileStyle(
    std::shared_ptr<QVProfile> profile, UXTableViewStyle style) {
    std::shared_ptr<QVAuthorizationSettingsViewController> page(new QVAuthorizationSettingsViewController());
    // The health store is taken from the profile before the profile is moved into the page, so the
    // two lines cannot be swapped. The profile must not be null.
    page->_initWithHealthStoreStyle(profile->healthStore(), style);
    page->profile_ = std::move(profile);
    return page;
}

std::vector<int64_t> QVAuthorizationSettingsViewController::sectionsForAuthController(const XJSourceAuthorizationController* controller) {
    auto numbers = XJAuthorizationSettingsViewController::sectionsForAuthController(controller);
    numbers.push_back(QVAuthorizationSectionViewAllData);
    // Sorting places the section by its number and not at the end: if the base gives 0, 1 and 4,
    // the result is 0, 1, 3, 4.
    std::ranges::sort(numbers);
    return numbers;
}

std::optional<std::string> QVAuthorizationSettingsViewController::tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) {
    if (authorizationSectionForSection(section) == QVAuthorizationSectionViewAllData) return std::nullopt;
    return XJAuthorizationSettingsViewController::tableViewTitleForHeaderInSection(table, section);
}

int64_t QVAuthorizationSettingsViewController::tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) {
    // The table passes an index, not a section number, so it is translated first. In a list of 0,
    // 1, 3, 4 the added section has index 2 and number 3.
    if (authorizationSectionForSection(section) == QVAuthorizationSectionViewAllData) return 1;
    return XJAuthorizationSettingsViewController::tableViewNumberOfRowsInSection(table, section);
}

std::shared_ptr<UXTableViewCell> QVAuthorizationSettingsViewController::specialCellWithIdentifierTextLabelText(UXTableView& table,
                                                                                                              const std::string& identifier,
                                                                                                              const std::string& text) {
    // A reused cell comes back with its earlier content, so the text is set on both paths; the
    // accessory is left to the caller.
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
    cell->textLabel()->setText(text);
    return cell;
}

std::shared_ptr<UXTableViewCell> QVAuthorizationSettingsViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (authorizationSectionForSection(path.section) != QVAuthorizationSectionViewAllData) {
        return XJAuthorizationSettingsViewController::tableViewCellForRowAtIndexPath(table, path);
    }
    auto cell = specialCellWithIdentifierTextLabelText(table, "ViewDataCell", XJHealthInterfaceLocalizedString("VIEW_ALL_DATA"));
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void QVAuthorizationSettingsViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (authorizationSectionForSection(path.section) != QVAuthorizationSectionViewAllData) {
        return XJAuthorizationSettingsViewController::tableViewDidSelectRowAtIndexPath(table, path);
    }
    auto page = QVSourceStoredDataViewController::init();
    page->setSource(source());
    page->setProfile(profile_);
    // The back button on a pushed page takes its title from the page below it, so the item is set
    // on this page and not on the new one.
    navigationItem()->setBackBarButtonItem(
        UXBarButtonItem::initWithTitleStyleAction(XJHealthInterfaceLocalizedString("BACK_TO_SOURCE_PERMISSIONS"), UXBarButtonItemStyle::Plain, nullptr));
    // Without a navigation controller the tap opens nothing.
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
}
