/*
 * Checks the active-watch cell and the two follow-up pages on top of the app test environment. The
 * cell tests wrap a hand-made device in a row, refresh the cell with it and read back its labels
 * and illustration. The follow-up tests post items to the XFFollowUpTesting store, read the rows
 * and buttons the pages build from them, and perform a button's action. That store is static and
 * outlives a test, so it has to be reset between tests.
 */
#include <gtest/gtest.h>

#include "companion/shell/ZEBActiveWatchCell.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXApplication.h"

namespace {

class ZEBActiveWatchCellTests : public ZEBAppTest {
protected:
    // The cell finds its device under ZEBActiveWatchDetailKey. A null pointer is accepted here and
    // makes the row for the nil-device case.
    XTSpecifierRef rowFor(std::shared_ptr<const VXDevice> device) {
        auto row = XTSpecifier::init();
        row->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(device)), ZEBActiveWatchDetailKey);
        return row;
    }
    // The defaults decide what the tests expect: "Wrist1,2" shows as Regular and "Wrist1,1" as
    // Compact, while enclosure material 2 comes back as Steel.
    std::shared_ptr<VXDevice> watch(const std::string& name, int64_t brand, const std::string& productType = "Wrist1,2") {
        auto device = VXDevice::init();
        device->_setValueForProperty(name, VXDevicePropertyName);
        device->_setValueForProperty(productType, VXDevicePropertyProductType);
        device->_setValueForProperty(brand, VXDevicePropertyDeviceBrand);
        device->_setValueForProperty(int64_t(2), VXDevicePropertyEnclosureMaterial);
        return device;
    }
};

TEST_F(ZEBActiveWatchCellTests, NameLinesFollowTheTextSize) {
    struct Case {
        const char* category;
        int64_t lines;
    };
    // Both sides of each step are sampled: one line up to the largest ordinary size, two from the
    // accessibility sizes on, three from AccessibilityExtraExtraLarge.
    for (const Case& c : {Case{UXContentSizeCategoryLarge, 1}, Case{UXContentSizeCategoryExtraExtraExtraLarge, 1},
                          Case{UXContentSizeCategoryAccessibilityMedium, 2}, Case{UXContentSizeCategoryAccessibilityExtraLarge, 2},
                          Case{UXContentSizeCategoryAccessibilityExtraExtraLarge, 3},
                          Case{UXContentSizeCategoryAccessibilityExtraExtraExtraLarge, 3}}) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(ZEBActiveWatchCell::nameLinesForContentSizeCategory(c.category), c.lines);
        // The category must be set before the cell is made, because the new cell is read at once,
        // without a refresh.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(c.category);
        EXPECT_EQ(ZEBActiveWatchCell::init()->watchName()->numberOfLines(), c.lines);
    }
}

TEST_F(ZEBActiveWatchCellTests, DetailsAreEditionAndSizeOrTheSizeAloneAndANilDeviceKeepsTheOldOne) {
    auto cell = ZEBActiveWatchCell::init();
    EXPECT_TRUE(cell->textLabel()->isHidden());
    cell->refreshCellContentsWithSpecifier(rowFor(watch("Laurex watch", 2)), {});
    EXPECT_EQ(cell->watchName()->text(), "Laurex watch");
    // Brand 2 supplies the edition "Laurex" in front of the size; brand 0 below has no edition, so
    // the comma goes as well.
    EXPECT_EQ(cell->watchDetails()->text(), "Laurex, Regular");
    EXPECT_EQ(cell->watchView()->deviceSize(), XKTVariantSize::Regular);
    EXPECT_EQ(cell->watchView()->material(), XKTMaterial::Steel);
    cell->refreshCellContentsWithSpecifier(rowFor(watch("Plain watch", 0, "Wrist1,1")), {});
    EXPECT_EQ(cell->watchDetails()->text(), "Compact") << "no edition: the size alone";

    // The same cell is refreshed again, so the name still there is that of the second watch. The
    // log line shows that the nil branch was taken.
    cell->refreshCellContentsWithSpecifier(rowFor(nullptr), {});
    EXPECT_EQ(cell->watchName()->text(), "Plain watch");
    EXPECT_TRUE(log().contains("Refreshed with nil device, leaving stale device in place instead."));
}

TEST_F(ZEBActiveWatchCellTests, TheSearchIconIsTheIllustrationAtItsSearchSize) {
    auto cell = ZEBActiveWatchCell::init();
    cell->refreshCellContentsWithSpecifier(rowFor(watch("Watch", 0)), {});
    // Layout gives the cell's views their frames before the icon is asked for.
    UXTestDriver::layout(*cell);
    auto icon = cell->searchIconImage();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (GRSize{29.5, 33}));
}

class ZEBFollowUpPagesTests : public ZEBAppTest {
protected:
    void TearDown() override {
        // Posted items, injected errors and recorded requests are cleared here, or the next test
        // would start with them.
        XFFollowUpTesting::reset();
        ZEBAppTest::TearDown();
    }
    // Each pair is a label and a URL. The title is derived from the identifier, so "a" becomes
    // "Title a", the text the tests compare.
    std::shared_ptr<const XFFollowUpItem> post(const std::string& id, std::vector<std::pair<std::string, std::string>> actions) {
        std::vector<std::shared_ptr<const XFFollowUpAction>> made;
        for (const auto& [label, url] : actions) made.push_back(XFFollowUpAction::initWithLabelURL(label, url));
        auto item = XFFollowUpItem::initWithIdentifierTitleActions(id, "Title " + id, made);
        XFFollowUpTesting::postItem(ZEBFollowUpClientIdentifier, item);
        return item;
    }
};

TEST_F(ZEBFollowUpPagesTests, OneRowPerItemAndOneButtonPerAction) {
    post("a", {{"Open", "zizazi:root=GENERAL"}, {"Later", "zizazi:root=PRIVACY"}});
    post("b", {});
    // This item belongs to another client, so three items are posted but the list must show two.
    XFFollowUpTesting::postItem("com.example.other", XFFollowUpItem::initWithIdentifierTitleActions("c", "Other", {}));
    auto list = ZEBFollowUpDetailViewController::init();
    auto rows = list->specifiers();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->name(), "Title a");
    EXPECT_EQ(rows[0]->cellType(), XTCellType::LinkList);
    EXPECT_EQ(rows[0]->detailControllerClass(), ZEBFollupUpItemDetailViewController::kqClass());
    // Posted after the first specifiers() call, so the same controller still answers with the two
    // rows it built then.
    post("d", {});
    EXPECT_EQ(list->specifiers().size(), 2u) << "built once";

    auto page = ZEBFollupUpItemDetailViewController::init();
    // The page gets its item from the row the list built, so this also checks that the row carries
    // the item.
    page->setSpecifier(rows[0]);
    auto buttons = page->specifiers();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1]->name(), "Later");
    EXPECT_EQ(buttons[1]->cellType(), XTCellType::Button);
    EXPECT_EQ(buttons[1]->propertyForKey(ZEBFollowUpURLKey).stringValue(), "zizazi:root=PRIVACY");

    // An unreadable list shows nothing.
    XFFollowUpTesting::setListError(KQError::errorWithDomain("XFFollowUpErrorDomain", 1, {}));
    // A new controller is needed to see the error, as the first one keeps its rows.
    EXPECT_TRUE(ZEBFollowUpDetailViewController::init()->specifiers().empty());
}

TEST_F(ZEBFollowUpPagesTests, CompletingClearsTheItemAndOpensTheURLEvenWhenTheClearFails) {
    // Both fakes are reset in each round, so the requests compared below come from that round
    // alone.
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        XFFollowUpTesting::reset();
        KQApplicationTesting::reset();
        auto item = post("a", {{"Open", "zizazi:root=GENERAL"}});
        if (fails) XFFollowUpTesting::setClearError(KQError::errorWithDomain("XFFollowUpErrorDomain", 2, {}));
        auto row = XTSpecifier::init();
        // The row is made by hand with the item under its key, so the list page plays no part
        // here.
        row->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(item)), ZEBFollowUpItemKey);
        auto page = ZEBFollupUpItemDetailViewController::init();
        page->setSpecifier(row);
        auto button = page->specifiers().at(0);
        // Performs the action on the button's target as a tap would, with the button's specifier
        // as the one argument.
        KQSelectors::perform(button->target(), button->buttonAction(), KQArray{KQValue(button)});
        EXPECT_EQ(XFFollowUpTesting::requests(), (std::vector<std::string>{"clear com.orvane.Zizazi a"}));
        auto left = XFFollowUpController::initWithClientIdentifier(ZEBFollowUpClientIdentifier)->pendingFollowUpItems();
        // A failed clear leaves the item pending, so one remains in the second round and none in
        // the first.
        EXPECT_EQ(left->size(), fails ? 1u : 0u);
        // The text is matched up to "(Error ", since what follows depends on whether the clear
        // failed.
        EXPECT_TRUE(log().contains("Completed Task! Title a (Error "));
        bool opened = false;
        // Other requests may be recorded too, so the loop looks for one that has both this URL and
        // the TrustedURL option set.
        for (const auto& request : KQApplicationTesting::requests())
            if (request.url == "zizazi:root=GENERAL" && request.options.get("TrustedURL").boolValue()) opened = true;
        EXPECT_TRUE(opened);
        EXPECT_TRUE(log().contains("url? zizazi:root=GENERAL Success? "));
    }
}

}  // namespace
