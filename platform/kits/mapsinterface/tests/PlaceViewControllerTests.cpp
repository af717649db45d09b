/*
 * Follows one card through its life: made by class name, filled before its view loads, then
 * changed afterwards. Both paths must lead to the same order of controllers and views.
 */
#include <gtest/gtest.h>

#include "platform/kits/mapsinterface/PlaceViewController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXNavigationController.h"

namespace {

class PlaceViewControllerTest : public KQTestEnvironment {};

// A section that records each parent it is told of, so the test can count the notices.
class Section : public UXViewController {
public:
    static std::shared_ptr<Section> init() { return std::shared_ptr<Section>(new Section()); }
    // Weak, because the card holds its children and a strong pointer back would keep both alive.
    std::vector<std::weak_ptr<UXViewController>> movedTo;
    void didMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) override { movedTo.push_back(parent); }
};

TEST_F(PlaceViewControllerTest, ACardMadeByNameShowsTheBusinessAndItsSectionsByPosition) {
    auto card = kq::as<PlaceViewController>(KQClass::named("PlaceViewController")->create());
    ASSERT_TRUE(card);
    card->setMapItem(WXMapItem::initWithName("Corner Bakery"));
    EXPECT_EQ(card->navigationItem()->title(), "Corner Bakery");

    auto a = Section::init(), b = Section::init(), c = Section::init();
    card->addAdditionalViewControllerAtPosition(a, 1);
    card->addAdditionalViewControllerAtPosition(b, 0);
    card->addAdditionalViewControllerAtPosition(c, 1);
    // A null controller is ignored, so the counts below stay at three.
    card->addAdditionalViewControllerAtPosition(nullptr, 0);
    EXPECT_EQ(card->additionalViewControllers(), (std::vector<std::shared_ptr<UXViewController>>{b, a, c}))
        << "lower positions first, ties in the order added";
    EXPECT_EQ(card->childViewControllers().size(), 3u);
    ASSERT_EQ(a->movedTo.size(), 1u);
    EXPECT_EQ(a->movedTo.front().lock(), card);

    // The sections were added before this point, so it is loadView that arranges them.
    card->loadViewIfNeeded();
    EXPECT_EQ(card->nameLabel()->text(), "Corner Bakery");
    auto views = card->arrangedViews();
    // The heading and three sections.
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[0], card->nameLabel()) << "the business's name heads the card";
    EXPECT_EQ(views[1], b->view());
    EXPECT_EQ(views[3], c->view());
    for (const auto& v : views) EXPECT_EQ(v->superview(), card->view());

    // Added again, a section moves and stays one child; a negative position counts as 0, after b's 0.
    card->addAdditionalViewControllerAtPosition(c, -5);
    EXPECT_EQ(card->additionalViewControllers(), (std::vector<std::shared_ptr<UXViewController>>{b, c, a}));
    EXPECT_EQ(card->childViewControllers().size(), 3u);
    // Moving within the card sends no second notice.
    EXPECT_EQ(c->movedTo.size(), 1u);
    EXPECT_EQ(card->arrangedViews()[2], c->view());
    EXPECT_EQ(card->arrangedViews().size(), 4u);

    // The view is loaded now, so the new name must reach the existing label.
    card->setMapItem(WXMapItem::initWithName("Dock Cafe"));
    EXPECT_EQ(card->nameLabel()->text(), "Dock Cafe");
}

}  // namespace
