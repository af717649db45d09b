/*
 * Shows a source's authorization as a table: a description section, then the types it may update
 * and the types it may read, with a checkmark on those enabled. Sections without types are left
 * out, so a table section is not the same as an authorization section number, and sections_
 * translates between them. It is rebuilt only by reloadAuthorizationSettings, while the rows are
 * read from the controller at each call. A tap changes the controller first and then reloads the
 * table, which draws the new state from it.
 */
#include "platform/kits/healthinterface/XJAuthorizationSettingsViewController.h"

#include <algorithm>

#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJAuthorizationSettingsViewController)

std::shared_ptr<XJAuthorizationSettingsViewController> XJAuthorizationSettingsViewController::initWithHealthStoreStyle(
    std::shared_ptr<XJHealthStore> store, UXTableViewStyle style) {
    std::shared_ptr<XJAuthorizationSettingsViewController> page(new XJAuthorizationSettingsViewController());
    page->_initWithHealthStoreStyle(std::move(store), style);
    return page;
}

void XJAuthorizationSettingsViewController::_initWithHealthStoreStyle(std::shared_ptr<XJHealthStore> store, UXTableViewStyle style) {
    _initWithStyle(style);
    store_ = std::move(store);
}

// The description is listed even without a controller; the other two need at least one type. With
// only readable types the result is description and share, so table section 1 then means share,
// not update.
std::vector<int64_t> XJAuthorizationSettingsViewController::sectionsForAuthController(const XJSourceAuthorizationController* controller) {
    std::vector<int64_t> numbers{XJAuthorizationSectionDescription};
    for (int64_t number : {XJAuthorizationSectionUpdate, XJAuthorizationSectionShare}) {
        if (controller && !controller->typesInSection(number).empty()) numbers.push_back(number);
    }
    return numbers;
}

// Gives -1 for a section outside the current list, so callers can pass on any section number
// without checking it first.
int64_t XJAuthorizationSettingsViewController::authorizationSectionForSection(int64_t section) const {
    return section >= 0 && section < int64_t(sections_.size()) ? sections_[size_t(section)] : -1;
}

void XJAuthorizationSettingsViewController::reloadAuthorizationSettings() {
    sections_ = sectionsForAuthController(controller_.get());
    // Before the view is loaded only the section list is renewed, as asking for the table could
    // load the view early; viewDidLoad calls this method again.
    if (isViewLoaded()) tableView()->reloadData();
}

void XJAuthorizationSettingsViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    reloadAuthorizationSettings();
}

// Returns a list of its own, empty without a controller, so callers can hold on to its elements
// while the controller changes.
std::vector<XJObjectTypeRef> XJAuthorizationSettingsViewController::typesOf(int64_t number) const {
    return controller_ ? controller_->typesInSection(number) : std::vector<XJObjectTypeRef>{};
}

int64_t XJAuthorizationSettingsViewController::numberOfSectionsInTableView(UXTableView&) { return int64_t(sections_.size()); }

int64_t XJAuthorizationSettingsViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    const int64_t number = authorizationSectionForSection(section);
    // The description is text rather than a type, so its single row is counted here and not asked
    // of the controller.
    if (number == XJAuthorizationSectionDescription) return 1;
    return int64_t(typesOf(number).size());
}

std::optional<std::string> XJAuthorizationSettingsViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    switch (authorizationSectionForSection(section)) {
        case XJAuthorizationSectionUpdate: return XJHealthInterfaceLocalizedString("ALLOW_UPDATE_HEADER");
        case XJAuthorizationSectionShare: return XJHealthInterfaceLocalizedString("ALLOW_READ_HEADER");
        default: return std::nullopt;
    }
}

std::shared_ptr<UXTableViewCell> XJAuthorizationSettingsViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const int64_t number = authorizationSectionForSection(path.section);
    // Two identifiers keep the cells apart, so a type row does not reuse a description cell with
    // its unlimited line count.
    const std::string identifier = number == XJAuthorizationSectionDescription ? "XJAuthorizationDescriptionCell" : "XJAuthorizationTypeCell";
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
    if (number == XJAuthorizationSectionDescription) {
        std::string text = shareDescription_.value_or("");
        // Joins the descriptions that are set, with a blank line between them. The separator is
        // left out while the text is still empty, so a missing share description does not leave a
        // gap at the top.
        for (const auto* more : {&readDescription_, &researchDescription_})
            if (*more) text += (text.empty() ? "" : "\n\n") + **more;
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setText(text);
        return cell;
    }
    const auto types = typesOf(number);
    if (path.row >= 0 && path.row < int64_t(types.size())) {
        const auto& type = types[size_t(path.row)];
        cell->textLabel()->setText(type->identifier());
        // The accessory is set in both cases, because a reused cell may still carry the checkmark
        // of another row.
        cell->setAccessoryType(controller_->isTypeEnabledInSection(type, number) ? UXTableViewCellAccessoryType::Checkmark
                                                                                  : UXTableViewCellAccessoryType::None);
    }
    return cell;
}

void XJAuthorizationSettingsViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    const int64_t number = authorizationSectionForSection(path.section);
    const auto types = typesOf(number);
    // The types are fetched anew at the tap, so the row is checked against the current list before
    // it is used as an index.
    if (!controller_ || path.row < 0 || path.row >= int64_t(types.size())) return;
    const auto& type = types[size_t(path.row)];
    // Writes the opposite of the current state, with the commit flag set, so each tap is handed
    // over at once and not gathered for later.
    controller_->setEnabledForTypeInSectionCommit(!controller_->isTypeEnabledInSection(type, number), type, number, true);
    // Records each tap in order, so a type switched on and off again appears twice.
    toggled_.push_back({number, type->identifier()});
    table.reloadData();
}
