/*
 * Shows and changes what one app may read of the user's health records, and joins that page with
 * the app's health data page under a two-row menu. The records page keeps no copy of the
 * decisions: its table methods ask the context's controller for the types and their state, and a
 * tap writes back to that controller and reloads the table. Whether the app gave a usage text
 * shifts the section numbers, so the methods that take a section check that first. The menu page
 * builds neither of its two destinations; it pushes whichever page its public fields hold at the
 * time of the tap.
 */
#include "platform/kits/healthinterface/XJSourceAuthorizationPages.h"

#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJClinicalAuthorizationSettingsViewController)
KQ_REGISTER_CLASS(XJSourceAuthorizationFamilyViewController)

namespace {
// A cell taken from the table may still show its previous row, so callers set the text, and the
// accessory where they use one, after this returns.
std::shared_ptr<UXTableViewCell> dequeue(UXTableView& table, const std::string& identifier) {
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    return cell ? cell : UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
}
}  // namespace

std::shared_ptr<XJClinicalAuthorizationSettingsViewController> XJClinicalAuthorizationSettingsViewController::initWithContextStyle(
    std::shared_ptr<XJClinicalAuthorizationSequenceContext> context, UXTableViewStyle style) {
    // The constructor is protected, so std::make_shared could not reach it; a static member calls
    // new directly and then runs the initialiser.
    std::shared_ptr<XJClinicalAuthorizationSettingsViewController> page(new XJClinicalAuthorizationSettingsViewController());
    page->_initWithContextStyle(std::move(context), style);
    return page;
}

// No context, no text and an empty text all count as no description. The table methods must agree
// on this answer, since it decides whether the types are section 1 or section 0.
bool XJClinicalAuthorizationSettingsViewController::_hasDescription() const {
    return context_ && context_->readUsageDescription() && !context_->readUsageDescription()->empty();
}

// Gives an empty list when the context or its controller is missing, so the page then shows a
// types section without rows.
std::vector<XJObjectTypeRef> XJClinicalAuthorizationSettingsViewController::_types() const {
    auto controller = context_ ? context_->authorizationController() : nullptr;
    return controller ? controller->orderedTypesForReading() : std::vector<XJObjectTypeRef>{};
}

int64_t XJClinicalAuthorizationSettingsViewController::numberOfSectionsInTableView(UXTableView&) { return _hasDescription() ? 2 : 1; }

int64_t XJClinicalAuthorizationSettingsViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (_hasDescription() && section == 0) return 1;
    return int64_t(_types().size());
}

std::optional<std::string> XJClinicalAuthorizationSettingsViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    // The usage text stands without a header; the header belongs to the types section, whichever
    // number that has.
    if (_hasDescription() && section == 0) return std::nullopt;
    return XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ALLOW_READ_HEADER");
}

std::shared_ptr<UXTableViewCell> XJClinicalAuthorizationSettingsViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                              UXIndexPath path) {
    if (_hasDescription() && path.section == 0) {
        auto cell = dequeue(table, "XJClinicalAuthorizationDescriptionCell");
        // Zero lines means no limit, so a long usage text wraps instead of being cut.
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setText(*context_->readUsageDescription());
        return cell;
    }
    auto cell = dequeue(table, "XJClinicalAuthorizationTypeCell");
    const auto types = _types();
    // The types are fetched anew on each call, so the row is checked against the current list.
    // With no context or controller the list is empty and this returns before context_ is
    // dereferenced below.
    if (path.row < 0 || path.row >= int64_t(types.size())) return cell;
    const auto& type = types[size_t(path.row)];
    cell->textLabel()->setText(type->identifier());
    const bool enabled = context_->authorizationController()->isTypeEnabled(type);
    cell->setAccessoryType(enabled ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
    return cell;
}

void XJClinicalAuthorizationSettingsViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    // The usage text is not a switch: a tap on it only clears the selection.
    if (_hasDescription() && path.section == 0) return;
    const auto types = _types();
    if (path.row < 0 || path.row >= int64_t(types.size())) return;
    const auto& controller = context_->authorizationController();
    const auto& type = types[size_t(path.row)];
    // Flips the controller's current state rather than what the cell shows; the last argument
    // commits the decision at once.
    controller->setEnabledForTypeCommit(!controller->isTypeEnabled(type), type, true);
    // The checkmark is derived from the controller, so the rows must be built again to show the
    // new state.
    table.reloadData();
}

std::shared_ptr<XJSourceAuthorizationFamilyViewController> XJSourceAuthorizationFamilyViewController::initWithHealthStoreSource(
    std::shared_ptr<XJHealthStore> store, XJSourceRef source) {
    std::shared_ptr<XJSourceAuthorizationFamilyViewController> page(new XJSourceAuthorizationFamilyViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->store_ = std::move(store);
    page->source_ = std::move(source);
    return page;
}

void XJSourceAuthorizationFamilyViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    // Without a source the title is left as it was.
    if (source_) navigationItem()->setTitle(source_->name());
}

int64_t XJSourceAuthorizationFamilyViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return 2; }

std::shared_ptr<UXTableViewCell> XJSourceAuthorizationFamilyViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                          UXIndexPath path) {
    auto cell = dequeue(table, "XJSourceAuthorizationFamilyCell");
    cell->textLabel()->setText(path.row == 0 ? XJHealthInterfaceLocalizedString("HEALTH_DATA_ROW")
                                             : XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ROW"));
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void XJSourceAuthorizationFamilyViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    // Stays null when the owner has not set the field for that row; the tap then only clears the
    // selection. The same happens when this page is not inside a navigation controller.
    std::shared_ptr<UXViewController> page;
    if (path.row == 0) page = zeroruZataAuthorizationSettingsViewController;
    else if (path.row == 1) page = clinicalAuthorizationSettingsViewController;
    auto navigation = navigationController();
    if (page && navigation) navigation->pushViewControllerAnimated(page, true);
}
