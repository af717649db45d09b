/*
 * Keeps a sorted list of section controllers and lays their views out in one column under a
 * heading with the item's name. Item and sections can be set before or after the view loads:
 * earlier ones wait in the fields until loadView uses them, later ones change the label or run
 * arrange at once. arrange rebuilds the constraints from the list each time, so the list alone
 * decides the order on screen.
 */
#include "platform/kits/mapsinterface/PlaceViewController.h"

#include <algorithm>

#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(PlaceViewController)

namespace {
constexpr double kMargin = 16;
}

std::shared_ptr<PlaceViewController> PlaceViewController::init() {
    return std::shared_ptr<PlaceViewController>(new PlaceViewController());
}

std::shared_ptr<PlaceViewController> PlaceViewController::initWithMapItem(std::shared_ptr<WXMapItem> item) {
    auto card = init();
    card->setMapItem(item);
    return card;
}

// Without an item both title and heading become empty. The label exists only once the view has
// loaded; loadView fills it from the stored item.
void PlaceViewController::setMapItem(const std::shared_ptr<WXMapItem>& item) {
    mapItem_ = item;
    navigationItem()->setTitle(item ? item->name() : std::string());
    if (nameLabel_) nameLabel_->setText(item ? item->name() : std::string());
}

void PlaceViewController::addAdditionalViewControllerAtPosition(const std::shared_ptr<UXViewController>& controller,
                                                              int64_t position) {
    if (!controller) return;
    position = std::max<int64_t>(position, 0);
    auto same = [&](const Section& s) { return s.controller == controller; };
    const bool shown = std::any_of(sections_.begin(), sections_.end(), same);
    // The old entry goes first, so that a moved section is placed among the others only. With b at
    // 0 and a, c at 1, moving c to -5 clamps it to 0, and it lands before a: b, c, a.
    std::erase_if(sections_, same);
    // Looks for the first strictly greater position, so a section goes behind those with an equal
    // one.
    auto at = std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return s.position > position; });
    sections_.insert(at, {controller, position});
    // A new child is added before its view is arranged and told of its parent afterwards. One that
    // only moves is already a child and skips both steps.
    if (!shown) addChildViewController(controller);
    if (isViewLoaded()) arrange();
    if (!shown) controller->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

std::vector<std::shared_ptr<UXViewController>> PlaceViewController::additionalViewControllers() const {
    std::vector<std::shared_ptr<UXViewController>> out;
    for (const auto& s : sections_) out.push_back(s.controller);
    return out;
}

void PlaceViewController::loadView() {
    UXViewController::loadView();
    nameLabel_ = UXLabel::initWithFrame({});
    nameLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleTitle2));
    nameLabel_->setNumberOfLines(0);
    nameLabel_->setText(mapItem_ ? mapItem_->name() : std::string());
    arrange();
}

std::vector<std::shared_ptr<UXView>> PlaceViewController::arrangedViews() const { return arranged_; }

// The heading and the sections, each below the one before, the full width of the card.
void PlaceViewController::arrange() {
    auto& root = view();
    // The old constraints tie each view to its former neighbour and would conflict with a new
    // order.
    UXLayoutConstraint::deactivateConstraints(constraints_);
    constraints_.clear();
    std::vector<std::shared_ptr<UXView>> views{nameLabel_};
    for (const auto& s : sections_) views.push_back(s.controller->view());
    for (const auto& old : arranged_)
        if (std::find(views.begin(), views.end(), old) == views.end()) old->removeFromSuperview();
    std::shared_ptr<UXView> above;
    for (const auto& v : views) {
        if (v->superview() != root) root->addSubview(v);
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        const double inset = v == nameLabel_ ? kMargin : 0;
        constraints_.push_back(v->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), inset));
        // Written from the card's edge to the view's, so that a positive inset narrows the view:
        // in a card 320 wide the heading runs from 16 to 304.
        constraints_.push_back(root->trailingAnchor().constraintEqualToAnchor(v->trailingAnchor(), inset));
        constraints_.push_back(above ? v->topAnchor().constraintEqualToAnchor(above->bottomAnchor())
                                     : v->topAnchor().constraintEqualToAnchor(root->topAnchor(), kMargin));
        above = v;
    }
    UXLayoutConstraint::activateConstraints(constraints_);
    arranged_ = std::move(views);
}
