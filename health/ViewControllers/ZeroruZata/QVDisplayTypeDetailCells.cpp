/*
 * Builds the plain rows of a display type's page and keeps two of them in step with their data.
 * Each static initializer allocates the cell, runs the base initializer with the reuse identifier
 * and then sets the row's fixed text or state. The description cell rebuilds its subview whenever
 * its type is set. The favourite cell links a switch to the favourites controller in both
 * directions: a flip writes to the controller, and a controller update comes back through the main
 * queue to move the switch.
 */
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailCells.h"

#include "health/Utilities/QVUtilities.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXFont.h"

std::shared_ptr<QVShowAllDataTableViewCell> QVShowAllDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                   std::string reuseIdentifier) {
    // Plain new is used because the constructor is protected, which std::make_shared could not
    // reach.
    std::shared_ptr<QVShowAllDataTableViewCell> cell(new QVShowAllDataTableViewCell());
    cell->_initShowAllRow(style, std::move(reuseIdentifier));
    return cell;
}

void QVShowAllDataTableViewCell::_initShowAllRow(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    setText(QVLocalizedString("SHOW_ALL_DATA"));
    // The text is set on the cell and then copied to the label, so a change to one has to be
    // repeated for the other.
    textLabel()->setText(text());
    setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
}

// The style asked for is ignored: the row needs Value1, which has the detail label on the right
// where the unit's name goes.
std::shared_ptr<QVUnitTableViewCell> QVUnitTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle,
                                                                                     std::string reuseIdentifier) {
    std::shared_ptr<QVUnitTableViewCell> cell(new QVUnitTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, std::move(reuseIdentifier));
    cell->setText(QVLocalizedString("UNIT"));
    cell->textLabel()->setText(cell->text());
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

std::shared_ptr<QVDisplayTypeDescriptionTableViewCell> QVDisplayTypeDescriptionTableViewCell::initWithDisplayTypeShowAttributionTextReuseIdentifier(
    XJDisplayTypeRef displayType, bool showAttributionText, std::string reuseIdentifier) {
    std::shared_ptr<QVDisplayTypeDescriptionTableViewCell> cell(new QVDisplayTypeDescriptionTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    // Must come before setDisplayType, which builds the description view at once and reads this
    // flag while doing so.
    cell->showAttributionText_ = showAttributionText;
    cell->setDisplayType(std::move(displayType));
    return cell;
}

std::shared_ptr<QVDisplayTypeDescriptionTableViewCell> QVDisplayTypeDescriptionTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle, std::string reuseIdentifier) {
    return initWithDisplayTypeShowAttributionTextReuseIdentifier(nullptr, true, std::move(reuseIdentifier));
}

void QVDisplayTypeDescriptionTableViewCell::setDisplayType(XJDisplayTypeRef displayType) {
    displayType_ = std::move(displayType);
    setupSubviews();
}

void QVDisplayTypeDescriptionTableViewCell::setupSubviews() {
    // The old view has to leave the cell first, or a reused cell would stack a second description
    // over the first.
    if (descriptionView_) descriptionView_->removeFromSuperview();
    descriptionView_ = nullptr;
    // A null type leaves the row empty, and descriptionLabel() then gives null.
    if (!displayType_) return;
    descriptionView_ = QVDisplayTypeDescriptionView::initWithDisplayTypeShowAttributionTextStyle(displayType_, showAttributionText_, 0);
    QVDisplayTypeDescriptionView::addToContainerWithSideMargin(descriptionView_, *contentView(), kSideMargin);
}

std::shared_ptr<XJFavoriteSwitchTableViewCell> XJFavoriteSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                         std::string reuseIdentifier) {
    std::shared_ptr<XJFavoriteSwitchTableViewCell> cell(new XJFavoriteSwitchTableViewCell());
    cell->_initSwitchCell(style, std::move(reuseIdentifier));
    cell->setDisplayText(QVLocalizedString("ADD_TO_FAVORITES"));
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    // The cell is its own delegate, so a flip of the switch arrives in switchCellValueChanged
    // below.
    cell->setDelegate(cell);
    return cell;
}

XJFavoriteSwitchTableViewCell::~XJFavoriteSwitchTableViewCell() = default;  // the controller holds observers weakly

void XJFavoriteSwitchTableViewCell::setFavoriteDisplayTypesController(std::shared_ptr<QVFavoriteDisplayTypesController> controller) {
    favorites_ = std::move(controller);
    updateSwitchValue();
}

void XJFavoriteSwitchTableViewCell::setDisplayType(XJDisplayTypeRef displayType) {
    displayType_ = std::move(displayType);
    updateSwitchValue();
}

void XJFavoriteSwitchTableViewCell::updateSwitchValue() {
    // The controller and the type may be set in either order. The first setter stops here and the
    // second one moves the switch; with either of them null the switch keeps its position.
    if (!favorites_ || !displayType_) return;
    setOn(favorites_->displayTypeIsFavorited(displayType_));
    if (displayType_->canBecomeFavorite())
        favorites_->addObserver(std::static_pointer_cast<XJFavoriteSwitchTableViewCell>(shared_from_this()));
}

void XJFavoriteSwitchTableViewCell::switchCellValueChanged(XJSwitchTableViewCell&, bool value) {
    if (favorites_ && displayType_) favorites_->setIsFavoritedDisplayType(value, displayType_);
}

void XJFavoriteSwitchTableViewCell::favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController& controller) {
    // Held weakly, so a queued update does not keep alive a cell that the table has dropped.
    std::weak_ptr<XJFavoriteSwitchTableViewCell> weak = std::static_pointer_cast<XJFavoriteSwitchTableViewCell>(shared_from_this());
    // Held strongly, so the controller still exists when the block asks it for the state.
    auto updating = std::static_pointer_cast<QVFavoriteDisplayTypesController>(controller.shared_from_this());
    KQQueue::main()->async([weak, updating] {
        auto self = weak.lock();
        // The type is read when the block runs, not when it was queued, so a cell given another
        // type meanwhile shows that type's state.
        if (self && self->displayType_) self->setOn(updating->displayTypeIsFavorited(self->displayType_));
    });
}
