#pragma once

// The maps interface's place card: the page of a business the telephony
// service matched to a number. It shows the business's name at the top and,
// below it, the sections that other screens add as view controllers of their
// own (a recent call's list, say), in the order of their positions; the card
// holds them as its children. Apps make it by class name, then give it the
// item. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/stores/telephony/WXMapItem.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXViewController.h"

class PlaceViewController : public UXViewController {
    KQ_CLASS(PlaceViewController, UXViewController)

public:
    static std::shared_ptr<PlaceViewController> init();
    static std::shared_ptr<PlaceViewController> initWithMapItem(std::shared_ptr<WXMapItem> item);

    const std::shared_ptr<WXMapItem>& mapItem() const { return mapItem_; }
    // The name becomes the card's navigation title and heading.
    void setMapItem(const std::shared_ptr<WXMapItem>& item);
    // A section below the heading; a lower position comes first, equal
    // positions keep the order they were added in, a negative one counts as 0.
    // A controller already shown moves to the new position.
    void addAdditionalViewControllerAtPosition(const std::shared_ptr<UXViewController>& controller, int64_t position);
    // The sections, top to bottom.
    std::vector<std::shared_ptr<UXViewController>> additionalViewControllers() const;

    void loadView() override;
    const std::shared_ptr<UXLabel>& nameLabel() const { return nameLabel_; }
    // The heading's view, then each section's, top to bottom.
    std::vector<std::shared_ptr<UXView>> arrangedViews() const;

protected:
    PlaceViewController() = default;

private:
    struct Section {
        std::shared_ptr<UXViewController> controller;
        int64_t position;
    };
    void arrange();

    std::shared_ptr<WXMapItem> mapItem_;
    std::vector<Section> sections_;
    std::shared_ptr<UXLabel> nameLabel_;
    std::vector<std::shared_ptr<UXView>> arranged_;
    std::vector<UXLayoutConstraintRef> constraints_;
};
