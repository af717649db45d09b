/*
 * Exercises the settings list from end to end: rows come from code or a row file, become table
 * cells, and write their values back through setters or the preferences. The fixture puts a
 * ZEBTestPane in a navigation controller; a test hands it a rowsToMake function, asks for its
 * table, and then selects, toggles or deletes through the test driver. What happened is read from
 * the pane's call log, the stored preferences, the table's recorded updates and the navigation
 * stack. Small subclasses replace the language and locale sources, so that the results don't
 * depend on the machine.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/settingskit/XTInternational.h"
#include "platform/settingskit/XTListAppearance.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/ui/UXTestDriver.h"

// A pane of the tests: rows from code, a getter and setter by name.
class ZEBTestPane : public XTListController {
    KQ_CLASS(ZEBTestPane, XTListController)

public:
    static std::shared_ptr<ZEBTestPane> init() {
        // _initListController() has to run on the finished object, so init() calls it after
        // construction instead of leaving it to the constructor.
        auto pane = std::shared_ptr<ZEBTestPane>(new ZEBTestPane());
        pane->_initListController();
        return pane;
    }
    std::vector<XTSpecifierRef> specifiers() override {
        // Counts how often the rows are asked for, not how often they are made. rowsToMake runs
        // while the pane holds none, and the held list answers afterwards, so the same row objects
        // come back until a reload drops them.
        ++built;
        if (!hasSpecifiers()) mutableSpecifiers() = rowsToMake();
        return mutableSpecifiers();
    }
    // The tests' functions often capture local variables by reference. The pane may therefore be
    // asked for rows only while those locals are alive.
    std::function<std::vector<XTSpecifierRef>()> rowsToMake = [] { return std::vector<XTSpecifierRef>{}; };
    int built = 0;
    bool switchOn = true;
    std::vector<std::string> calls;
};

// Registration ties the names "isOn:", "setOn:specifier:" and "openLink:" to these functions,
// which is how rows naming them as text reach the pane. A getter receives the row as its first
// argument; a setter receives the new value first and the row second. Each call is logged, so a
// test can compare both the order and the number of calls.
KQ_REGISTER_CLASS(ZEBTestPane)
KQ_REGISTER_METHOD(ZEBTestPane, "isOn:", [](ZEBTestPane& self, const KQArray& args) {
    self.calls.push_back("get " + args.get(0).objectAs<XTSpecifier>()->identifier());
    return KQValue(self.switchOn);
})
KQ_REGISTER_METHOD(ZEBTestPane, "setOn:specifier:", [](ZEBTestPane& self, const KQArray& args) {
    self.switchOn = args.get(0).boolValue();
    self.calls.push_back("set " + args.get(1).objectAs<XTSpecifier>()->identifier());
})
KQ_REGISTER_METHOD(ZEBTestPane, "openLink:", [](ZEBTestPane& self, const KQArray&) { self.calls.push_back("link"); })

class ZEBTestDetail : public XTListController {
    KQ_CLASS(ZEBTestDetail, XTListController)

public:
    static std::shared_ptr<ZEBTestDetail> init() {
        auto page = std::shared_ptr<ZEBTestDetail>(new ZEBTestDetail());
        page->_initListController();
        return page;
    }
};

// Registering the class makes it reachable by its name, and the link row test opens it from the
// text "ZEBTestDetail" alone.
KQ_REGISTER_CLASS(ZEBTestDetail)

namespace {

class XTListControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        // The base fixture is set up before the pane exists, so the pane is created inside the
        // prepared environment.
        KQTestEnvironment::SetUp();
        pane = ZEBTestPane::init();
        // Detail pages are pushed on this stack, and the tests look at its top controller to see
        // what a row opened.
        navigation = UXNavigationController::initWithRootViewController(pane);
    }

    // A bundle folder with a row file and its strings table.
    std::shared_ptr<KQBundle> rowFileBundle(const KQDictionary& rows) {
        std::string dir = pathUnderRoot("Fixture.bundle");
        // Encoding gives an optional result that is dereferenced without a check, so the rows
        // passed in have to be values a property list can hold.
        writeFile(dir + "/Fixture.plist", *KQPlist::dataFromValue(rows, KQPlistFormat::XML));
        // The strings table carries the same base name as the row file. Labels such as "SOUNDS"
        // are keys into it, while "Kept" has no entry and stays as it is.
        writeFile(dir + "/en.lang/Fixture.strings",
                  *KQPlist::dataFromValue(KQDictionary{{"SOUNDS", "Sounds"}, {"SOUNDS_FOOTER", "Plays a sound."},
                                                       {"LOUD", "Loud"}, {"QUIET", "Quiet"}},
                                          KQPlistFormat::XML));
        return KQBundle::bundleWithPath(dir);
    }
    static KQDictionary item(std::initializer_list<std::pair<const KQValue, KQValue>> entries) { return KQDictionary(entries); }

    std::shared_ptr<ZEBTestPane> pane;
    std::shared_ptr<UXNavigationController> navigation;
};

TEST_F(XTListControllerTest, RowFilesLoadLocalisedAndLookupsAgreeAcrossSections) {
    // Six items are listed: two groups and four rows. One of them asks for a watch capability, to
    // show that such a row is dropped before positions are counted.
    KQDictionary rows{{"items", KQArray{item({{"cell", "XTGroupCell"}, {"label", "SOUNDS"}, {"footerText", "SOUNDS_FOOTER"}}),
                                       item({{"cell", "XTSwitchCell"}, {"label", "LOUD"}, {"key", "loud"}}),
                                       item({{"cell", "XTSwitchCell"}, {"label", "QUIET"}, {"id", "quietRow"}}),
                                       item({{"cell", "XTGroupCell"}, {"id", "more"}}),
                                       item({{"cell", "XTLinkCell"}, {"label", "UNTRANSLATED"},
                                             {XKTRequiredWatchCapabilitiesKey, KQArray{"cap"}}}),
                                       item({{"cell", "XTButtonCell"}, {"label", "Kept"}})}}};
    auto bundle = rowFileBundle(rows);
    // The check lets through just the rows that require nothing, so the row asking for "cap" fails
    // it.
    XTSetCustomWatchCapabilityCheck([](const KQArray& required, const KQArray&) { return required.empty(); });
    auto loaded = pane->loadSpecifiersFromPlistNameTargetBundle("Fixture", pane, bundle);
    ASSERT_EQ(loaded.size(), 5u);  // the row needing a capability is dropped
    EXPECT_EQ(loaded[0]->name(), "Sounds");
    EXPECT_EQ(loaded[0]->propertyForKey(XTFooterTextGroupKey), KQValue("Plays a sound."));
    EXPECT_EQ(loaded[1]->identifier(), "Loud");  // the name when no identifier
    EXPECT_EQ(loaded[2]->identifier(), "quietRow");
    EXPECT_EQ(loaded[2]->cellType(), XTCellType::Switch);
    EXPECT_EQ(loaded[1]->target(), pane);

    // The pane now shows exactly the loaded objects, so the lookups below can be compared by
    // identity and not merely by name.
    pane->rowsToMake = [&] { return loaded; };
    EXPECT_EQ(pane->specifierForID("quietRow"), loaded[2]);
    // Flat positions count the groups too: 0 is Sounds, 1 Loud, 2 quietRow, 3 the second group and
    // 4 Kept. Index paths don't, so Kept is section 1, row 0, and section 0, row 1 is position 2.
    EXPECT_EQ(pane->indexOfSpecifierID("Kept"), 4);
    EXPECT_EQ(pane->indexPathForSpecifier(loaded[4]), (UXIndexPath{1, 0}));
    EXPECT_EQ(pane->indexForIndexPath({0, 1}), 2);
    EXPECT_EQ(pane->specifierAtIndex(pane->indexForIndexPath({1, 0})), loaded[4]);
    EXPECT_FALSE(pane->indexPathForIndex(3));  // a group has no row of its own
    // The group of a row is the nearest group before it, here two positions back. The group's own
    // list leaves out the group itself, hence 2.
    EXPECT_EQ(pane->groupSpecifierForSpecifier(loaded[2]), loaded[0]);
    EXPECT_EQ(pane->specifiersInGroup(loaded[0]).size(), 2u);
    auto table = pane->table();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->titleForHeaderInSection(0), "Sounds");
    EXPECT_EQ(table->titleForFooterInSection(0), "Plays a sound.");
    // A row file that doesn't exist gives an empty list rather than a failure.
    EXPECT_TRUE(pane->loadSpecifiersFromPlistNameTargetBundle("Missing", pane, bundle).empty());
}

TEST_F(XTListControllerTest, RowsAreKeptUntilReloadSpecifiers) {
    int made = 0;
    pane->rowsToMake = [&] {
        ++made;
        return std::vector<XTSpecifierRef>{XTSpecifier::groupSpecifierWithName("G")};
    };
    // Holding the first row keeps its memory in use, so a row made later can't have the same
    // address and the comparison at the end means something.
    auto first = pane->specifierAtIndex(0);
    EXPECT_EQ(pane->specifierAtIndex(0), first);
    EXPECT_EQ(made, 1);
    pane->reloadSpecifiers();
    // The reload makes the new rows itself: the count is 2 before anybody asks for a row again.
    EXPECT_EQ(made, 2);
    EXPECT_NE(pane->specifierAtIndex(0), first);
}

// What the URL code sees of a list, through the position and suspended-state protocols alone.
TEST_F(XTListControllerTest, AListTakesItsWantedPositionOnceShownAndAWantedRowOnceItHoldsIt) {
    auto row = [](const char* name) {
        auto made = XTSpecifier::init();
        made->setName(name);
        made->setCellType(XTCellType::Link);
        return made;
    };
    std::vector<XTSpecifierRef> rows{row("A"), row("B"), row("C")};
    pane->rowsToMake = [&] { return rows; };
    // The page is held as a plain view controller and its abilities are found by cast, so this
    // passes only while the list class really implements both protocols.
    const std::shared_ptr<UXViewController> page = pane;
    auto position = std::dynamic_pointer_cast<XTViewControllerOffsetProtocol>(page);
    auto suspended = std::dynamic_pointer_cast<XTSuspendedStateProtocol>(page);
    ASSERT_TRUE(position && suspended);
    EXPECT_TRUE(suspended->canBeShownFromSuspendedState());
    // Without a recorded scroll this yields section -1, row -1, so a comparison fails cleanly
    // instead of reading an empty optional.
    auto scrolledRow = [&] { return pane->table()->lastScrolledRow().value_or(std::make_pair(UXIndexPath{-1, -1}, int64_t(0))); };

    // Off screen both wait; the list takes them as it appears.
    position->setDesiredVerticalContentOffset(120);
    position->setDesiredVerticalContentOffsetItemNamed("C");
    // The table hasn't moved yet, though the position already answers 120. A caller that saves the
    // position before the page is shown thus gets the wanted one and not 0.
    EXPECT_EQ(pane->table()->contentOffset().y, 0);
    EXPECT_EQ(position->verticalContentOffset(), 120) << "where it is about to be";
    EXPECT_FALSE(pane->table()->lastScrolledRow());
    auto window = UXWindow::initWithFrame({0, 0, 320, 480});
    window->makeKeyAndVisible();
    window->setRootViewController(navigation);
    // The layout pass brings the page on screen, and with that the waiting offset and row are
    // applied.
    window->layoutIfNeeded();
    EXPECT_EQ(pane->table()->contentOffset().y, 120);
    EXPECT_EQ(scrolledRow(), std::make_pair(UXIndexPath{0, 2}, int64_t(1))) << "to the top";
    EXPECT_EQ(pane->desiredVerticalContentOffsetItemName(), "") << "taken once";

    // On screen: at once; a row the list lacks waits for the reload that brings it.
    position->setDesiredVerticalContentOffset(40);
    EXPECT_EQ(pane->table()->contentOffset().y, 40);
    // Moves the table itself, past the wanted 40. The position must now follow the table and
    // answer 64, not repeat the last value it was given.
    UXTableViewScrollToContentOffset(*pane->table(), {0, 64});
    EXPECT_EQ(position->verticalContentOffset(), 64);
    // There is no row "D" yet, so the last scroll remains the one to "C" at row 2.
    position->setDesiredVerticalContentOffsetItemNamed("D");
    EXPECT_EQ(scrolledRow().first, (UXIndexPath{0, 2}));
    // rowsToMake captured the list by reference, so the added row appears with the next reload.
    // The name still waiting is then found, and the table scrolls to row 3.
    rows.push_back(row("D"));
    pane->reloadSpecifiers();
    EXPECT_EQ(scrolledRow().first, (UXIndexPath{0, 3}));
}

TEST_F(XTListControllerTest, TheRadioCheckMovesAndGettersAndSettersGetTheRow) {
    auto group = XTSpecifier::groupSpecifierWithID("choice");
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    auto a = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("A", nullptr, {}, {}, nullptr, XTCellType::ListItem, nullptr);
    auto b = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("B", nullptr, {}, {}, nullptr, XTCellType::ListItem, nullptr);
    // A row that names its accessory keeps it whether checked or not.
    auto c = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("C", nullptr, {}, {}, nullptr, XTCellType::ListItem, nullptr);
    c->setPropertyForKey(int64_t(UXTableViewCellAccessoryType::DetailButton), XTAccessoryKey);
    // The group holds the checked row itself, as an object, so checking another row means
    // replacing this property.
    group->setPropertyForKey(KQValue(a), XTRadioGroupCheckedSpecifierKey);
    auto toggle = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Toggle", pane, "setOn:specifier:", "isOn:",
                                                                                nullptr, XTCellType::Switch, nullptr);
    // The second group ends the radio rows, which puts the switch at section 1, row 0.
    pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{group, a, b, c, XTSpecifier::emptyGroupSpecifier(), toggle}; };
    auto table = pane->table();
    // Cells are fetched anew on each use, so the checks see the cell the table has now and not one
    // from before a selection.
    auto cellAt = [&](int64_t row) { return kq::as<XTTableCell>(table->cellForRowAtIndexPath({0, row})); };
    EXPECT_TRUE(cellAt(0)->isChecked());
    EXPECT_EQ(cellAt(0)->accessoryType(), UXTableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(cellAt(2)->accessoryType(), UXTableViewCellAccessoryType::DetailButton);
    ASSERT_TRUE(UXTestDriver::selectRow(*table, {0, 1}));
    // The selection has to move the group's property along with the check marks; otherwise cells
    // made later would mark the old row.
    EXPECT_EQ(group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectValue(), b);
    EXPECT_FALSE(cellAt(0)->isChecked());
    EXPECT_EQ(cellAt(0)->accessoryType(), UXTableViewCellAccessoryType::None);
    EXPECT_TRUE(cellAt(1)->isChecked());
    ASSERT_TRUE(UXTestDriver::selectRow(*table, {0, 2}));
    // Checked state and accessory are separate: row C is checked but goes on showing its detail
    // button instead of a check mark.
    EXPECT_TRUE(cellAt(2)->isChecked());
    EXPECT_EQ(cellAt(2)->accessoryType(), UXTableViewCellAccessoryType::DetailButton);

    auto cell = kq::as<XTControlTableCell>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(cell && cell->switchControl());
    EXPECT_TRUE(cell->switchControl()->isOn());
    UXTestDriver::toggleSwitch(*cell->switchControl());
    EXPECT_FALSE(pane->switchOn);
    // One read fills the switch when its cell is made, and one write follows the toggle. A second
    // read after the write would show up here as an extra entry.
    EXPECT_EQ(pane->calls, (std::vector<std::string>{"get Toggle", "set Toggle"}));

    toggle->clearGetterAndSetter();
    // Without a getter and setter the row answers nil and reports false, and it doesn't call the
    // pane.
    EXPECT_TRUE(toggle->performGetter().isNil());
    EXPECT_FALSE(toggle->performSetter(true));
}

TEST_F(XTListControllerTest, LinkRowsOpenTheirDetailPageOrLogAndOpenNothing) {
    auto link = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("More", pane, {}, {}, nullptr, XTCellType::Link, nullptr);
    // The page is named as text and looked up among the registered classes. The next row names a
    // class that isn't registered, to reach the failing branch.
    link->setPropertyForKey("ZEBTestDetail", XTDetailClassKey);
    auto broken = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Broken", pane, {}, {}, nullptr, XTCellType::Link, nullptr);
    broken->setPropertyForKey("ZEBNoSuchPage", XTDetailClassKey);
    auto button = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Go", pane, {}, {}, nullptr, XTCellType::Button, nullptr);
    button->setButtonAction("openLink:");
    pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{link, broken, button}; };
    auto table = pane->table();

    ASSERT_TRUE(UXTestDriver::selectRow(*table, {0, 0}));
    auto detail = std::dynamic_pointer_cast<ZEBTestDetail>(navigation->topViewController());
    ASSERT_TRUE(detail);
    // A page opened from a row is told both who opened it and which row it was, and the choice
    // lists use this to write back.
    EXPECT_EQ(detail->parentController(), pane);
    EXPECT_EQ(detail->specifier(), link);
    // Back to the pane without animation, so the check after the next selection starts with the
    // pane on top.
    navigation->popViewControllerAnimated(false);

    UXTestDriver::selectRow(*table, {0, 1});
    // Nothing was pushed. The failure is told by a single log line that gives the row's name and
    // the class it asked for.
    EXPECT_EQ(navigation->topViewController(), pane);
    EXPECT_EQ(log().count("Row Broken opens no page (ZEBNoSuchPage)"), 1u);
    UXTestDriver::selectRow(*table, {0, 2});
    EXPECT_EQ(pane->calls, std::vector<std::string>{"link"});

    // The parent is held weakly.
    std::weak_ptr<ZEBTestPane> weakPane = pane;
    // The three rows naming the pane as their target and the table are still held when it goes.
    // That the pane ends all the same shows that neither they nor the opened page kept it alive.
    detail.reset();
    navigation.reset();
    pane.reset();
    EXPECT_TRUE(weakPane.expired());
}

TEST_F(XTListControllerTest, AConfirmationRowAsksBeforeItsAction) {
    // The row carries its question and its button text along with the ordinary action; the action
    // has to wait until the question is answered.
    auto erase = XTConfirmationSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Erase", pane, {}, {}, nullptr,
                                                                                            XTCellType::Button, nullptr);
    erase->setButtonAction("openLink:");
    erase->title = "Erase all?";
    erase->okButton = "Erase";
    erase->destructive = true;
    pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{erase}; };
    auto table = pane->table();
    // Cancel comes first on purpose. The empty log is checked again when the second alert appears,
    // which proves that cancelling ran nothing, and the single "link" at the end belongs to Erase.
    for (const char* answer : {"Cancel", "Erase"}) {
        ASSERT_TRUE(UXTestDriver::selectRow(*table, {0, 0}));
        auto alert = std::dynamic_pointer_cast<UXAlertController>(pane->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->actionTitled("Erase")->style(), UXAlertActionStyle::Destructive);
        EXPECT_TRUE(pane->calls.empty());
        ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, answer));
    }
    EXPECT_EQ(pane->calls, std::vector<std::string>{"link"});
}

TEST_F(XTListControllerTest, ABundleRowFindsItsPaneOnlyInTheConfiguredFolders) {
    // The device's path is mapped below the root folder of the test, so the bundle is copied there
    // and not into the real system.
    std::string folder = pathUnderRoot("/System/Share/VeskaPreferenceBundles/Applications");
    std::filesystem::create_directories(folder);
    std::filesystem::copy(KQ_TEST_PANE_BUNDLE, folder + "/ZEBFixturePane.bundle", std::filesystem::copy_options::recursive);
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Fixture", pane, {}, {}, nullptr,
                                                                             XTCellType::Link, nullptr);
    // The row gives a bare bundle name, which is searched for in the configured folders.
    row->setPropertyForKey("ZEBFixturePane", XTBundlePathKey);
    auto escape = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Escape", pane, {}, {}, nullptr,
                                                                                XTCellType::Link, nullptr);
    // A name that climbs out of the folders with ".." must open no page.
    escape->setPropertyForKey("../../../../Fixture", XTBundlePathKey);
    auto page = std::dynamic_pointer_cast<XTListController>(pane->controllerForSpecifier(row));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->className(), "ZEBFixturePaneController");
    EXPECT_EQ(page->parentController(), pane);
    EXPECT_EQ(page->specifier(), row);
    EXPECT_EQ(page->navigationItem()->title(), "Fixture") << "titled by its row until it names itself";
    EXPECT_FALSE(pane->controllerForSpecifier(escape));
    // With the folder list emptied, the row that worked a moment ago finds nothing. The earlier
    // success may therefore not be remembered in place of a new search.
    XTListController::setBundleFolders({});
    EXPECT_FALSE(pane->controllerForSpecifier(row));
}

TEST_F(XTListControllerTest, ValuesLandInTheRowsDomainAndFallBackToTheDefault) {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Count", nullptr, {}, {}, nullptr,
                                                                             XTCellType::TitleValue, nullptr);
    // The domain, the key and the default together describe where a value lives: the row reads
    // "count" in its domain and falls back to 5 while nothing is stored.
    row->setPropertyForKey("com.orvane.test.pane", XTDefaultsKey);
    row->setPropertyForKey("count", XTKeyNameKey);
    row->setPropertyForKey(5, XTDefaultValueKey);
    EXPECT_EQ(pane->readPreferenceValue(row), KQValue(5));
    pane->setPreferenceValueSpecifier(9, row);
    // Read straight from the preferences, so the test sees that the value was stored and not just
    // kept in the row or the pane.
    EXPECT_EQ(KQPreferences::sharedInstance()->valueForKey("com.orvane.test.pane", "count"), KQValue(9));
    EXPECT_EQ(pane->readPreferenceValue(row), KQValue(9));
    pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{row}; };
    // The number is turned into text for the cell's detail label.
    EXPECT_EQ(pane->table()->cellForRowAtIndexPath({0, 0})->detailText(), "9");
}

TEST_F(XTListControllerTest, ChoiceListsWriteThroughTheOpeningRowAndReloadIt) {
    auto choice = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Volume", pane, {}, {}, nullptr,
                                                                                XTCellType::LinkList, nullptr);
    // Values and titles belong together by position: 1 is shown as Low and 2 as High.
    choice->setValuesTitles(KQArray{1, 2}, KQArray{"Low", "High"});
    choice->setPropertyForKey("com.orvane.test.pane", XTDefaultsKey);
    choice->setPropertyForKey("volume", XTKeyNameKey);
    choice->setPropertyForKey(1, XTDefaultValueKey);
    pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{choice}; };
    auto table = pane->table();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->detailText(), "Low");
    UXTestDriver::selectRow(*table, {0, 0});
    // The row names no detail class; its cell type alone leads to the choice page.
    auto list = std::dynamic_pointer_cast<XTListItemsController>(navigation->topViewController());
    ASSERT_TRUE(list);
    // The stored value is still missing, so the default 1 decides which choice starts out checked.
    EXPECT_TRUE(kq::as<XTTableCell>(list->table()->cellForRowAtIndexPath({0, 0}))->isChecked());
    // Forgets the updates recorded so far, so that those found below come from making the choice.
    table->clearUpdates();
    UXTestDriver::selectRow(*list->table(), {0, 1});
    EXPECT_EQ(KQPreferences::sharedInstance()->valueForKey("com.orvane.test.pane", "volume"), KQValue(2));
    ASSERT_FALSE(table->updates().empty());
    // The opening row lies on the page underneath. Reloading it makes its text go from Low to High
    // without rebuilding the whole list.
    EXPECT_EQ(table->updates().back().kind, UXTableViewUpdate::Kind::ReloadRows);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->detailText(), "High");
}

TEST_F(XTListControllerTest, EditingStylesAndACommittedDeleteRemovesTheRow) {
    auto list = XTEditableListController::init();
    auto nav = UXNavigationController::initWithRootViewController(list);
    std::vector<XTSpecifierRef> rows;
    for (const char* name : {"one", "two"})
        rows.push_back(XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, nullptr, {}, {}, nullptr,
                                                                                      XTCellType::Default, nullptr));
    // The rows are handed over directly, with no subclass that makes them, and the delete below
    // takes one out of this list.
    list->setSpecifiers(rows);
    auto table = list->table();
    struct Case {
        XTEditingStyle style;
        UXTableViewCellEditingStyle cell;
    };
    // Each list style has to come out as the matching cell style. The loop ends on Delete, so that
    // style is in force for the swipe further down.
    for (const Case& c : {Case{XTEditingStyle::None, UXTableViewCellEditingStyle::None},
                          Case{XTEditingStyle::Insert, UXTableViewCellEditingStyle::Insert},
                          Case{XTEditingStyle::Delete, UXTableViewCellEditingStyle::Delete}}) {
        list->setEditingStyle(c.style);
        EXPECT_EQ(list->tableViewEditingStyleForRowAtIndexPath(*table, {0, 0}), c.cell);
    }
    auto edit = list->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->systemItem(), UXBarButtonSystemItem::Edit);
    // One tap has to put both the list and its table into editing. The button is then fetched
    // again, because the one held in edit is still the Edit item and not the Done item that took
    // its place.
    UXTestDriver::tapBarButton(*edit);
    EXPECT_TRUE(list->isEditing());
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(list->navigationItem()->rightBarButtonItem()->systemItem(), UXBarButtonSystemItem::Done);
    list->setEditingButtonHiddenAnimated(true, false);
    // Hiding the button takes it off the bar altogether, even while the list is still editing.
    EXPECT_FALSE(list->navigationItem()->rightBarButtonItem());

    table->clearUpdates();
    ASSERT_TRUE(UXTestDriver::swipeDelete(*table, {0, 0}));
    // The row leaves the list's data as well as the table. The exact count of one update, a row
    // deletion, rules out a reload of the whole table.
    EXPECT_EQ(list->specifiers().size(), 1u);
    EXPECT_EQ(list->specifierAtIndex(0)->name(), "two");
    ASSERT_EQ(table->updates().size(), 1u);
    EXPECT_EQ(table->updates()[0].kind, UXTableViewUpdate::Kind::DeleteRows);
}

TEST_F(XTListControllerTest, TheHyperlinkFooterCallsItsTargetOnlyWhileItLives) {
    struct Case {
        const char* range;
        bool linked;
    };
    // "Learn more" has 10 characters. {6, 4} covers "more" and ends exactly at 10, while {6, 5}
    // would end at 11 and is refused. Spaces inside the braces are accepted; a missing length,
    // missing braces, a negative start and an empty range give no link.
    for (const Case& c : {Case{"{6, 4}", true}, Case{"{ 0,10 }", true}, Case{"{6, 5}", false}, Case{"{6}", false},
                          Case{"6, 4", false}, Case{"{-1, 2}", false}, Case{"{0, 0}", false}}) {
        SCOPED_TRACE(c.range);
        auto group = XTSpecifier::emptyGroupSpecifier();
        group->setPropertyForKey("XTFooterHyperlinkView", XTFooterCellClassGroupKey);
        group->setPropertyForKey("Learn more", XTFooterHyperlinkViewTitleKey);
        group->setPropertyForKey(c.range, XTFooterHyperlinkViewLinkRangeKey);
        // The target goes in through a weak reference, so the group's properties don't keep the
        // pane alive.
        group->setPropertyForKey(KQValue(XTWeakReference::make(pane)), XTFooterHyperlinkViewTargetKey);
        group->setPropertyForKey("openLink:", XTFooterHyperlinkViewActionKey);
        auto footer = XTFooterHyperlinkView::initWithSpecifier(group);
        EXPECT_EQ(footer->linkRange().has_value(), c.linked);
        // The same pane serves all the cases, so its log is emptied to count this case's tap
        // alone.
        pane->calls.clear();
        // The return value tells whether the tap reached a target, which without a link range it
        // can't.
        EXPECT_EQ(footer->_tapLink(), c.linked);
        EXPECT_EQ(pane->calls.size(), c.linked ? 1u : 0u);
    }
    auto group = XTSpecifier::emptyGroupSpecifier();
    group->setPropertyForKey("XTFooterHyperlinkView", XTFooterCellClassGroupKey);
    group->setPropertyForKey("Learn more", XTFooterHyperlinkViewTitleKey);
    group->setPropertyForKey("{0, 5}", XTFooterHyperlinkViewLinkRangeKey);
    // A second pane serves as the target, since the fixture's own pane has to stay alive to show
    // the footer.
    auto gone = ZEBTestPane::init();
    group->setPropertyForKey(KQValue(XTWeakReference::make(gone)), XTFooterHyperlinkViewTargetKey);
    group->setPropertyForKey("openLink:", XTFooterHyperlinkViewActionKey);
    pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{group}; };
    auto footer = std::dynamic_pointer_cast<XTFooterHyperlinkView>(pane->table()->footerViewForSection(0));
    ASSERT_TRUE(footer);
    // That was the last strong reference to the target. The range is still valid, so a false
    // answer now comes from the target being gone.
    gone.reset();
    EXPECT_FALSE(footer->_tapLink());
}

// The host's colours for lists (appearance values of the list controller's class) show in the table
// and its rows as the page enters a window and when they change; a row that colours its own text keeps it.
TEST_F(XTListControllerTest, TheHostsListColoursShowInTheTableAndRowsUnlessARowSetsItsOwn) {
    auto plain = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Plain", nullptr, {}, {}, nullptr, XTCellType::TitleValue,
                                                                               nullptr);
    auto own = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Own", nullptr, {}, {}, nullptr, XTCellType::Default, nullptr);
    auto button = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Press", nullptr, {}, {}, nullptr, XTCellType::Button, nullptr);
    plain->setPropertyForKey("Value", XTDefaultValueKey);
    pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{plain, own, button}; };
    // The appearance store takes plain object values, so the colour is converted to the base
    // object type before it is wrapped.
    auto colour = [](double white) { return KQValue(std::static_pointer_cast<const KQObject>(UXColor::colorWithWhiteAlpha(white, 1))); };
    const KQClass* list = XTListController::kqClass();
    // Each setting gets its own shade of grey, so the number a check reads tells which setting
    // reached that place. A mix-up of text and button colour, for example, would show as 1 against
    // 0.7.
    UXAppearance::setValueForKey(list, {}, "backgroundColor", colour(0));
    UXAppearance::setValueForKey(list, {}, "foregroundColor", colour(0.11));
    UXAppearance::setValueForKey(list, {}, "textColor", colour(1));
    UXAppearance::setValueForKey(list, {}, "altTextColor", colour(0.56));
    UXAppearance::setValueForKey(list, {}, "buttonTextColor", colour(0.7));
    UXAppearance::setValueForKey(list, {}, "separatorColor", colour(0.3));
    UXAppearance::setValueForKey(list, {}, "cellHighlightColor", colour(0.2));
    auto table = pane->table();
    auto ownCell = table->cellForRowAtIndexPath({0, 1});
    // Set before the page enters the window, so that applying the host's colours afterwards has a
    // chance to overwrite it and must not.
    ownCell->textLabel()->setTextColor(UXColor::redColor());
    auto window = UXWindow::initWithFrame({0, 0, 320, 480});
    window->makeKeyAndVisible();
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    // For a grey the red part equals the white value. A missing colour gives -1, which matches
    // none of the expected shades.
    auto grey = [](const UXColorRef& c) { return c ? c->red() : -1.0; };
    auto cell = [&](int64_t row) { return table->cellForRowAtIndexPath({0, row}); };
    // The cell is laid out before its colour is read, so that a colour applied during layout is
    // already in place.
    auto title = [&](int64_t row) {
        cell(row)->layoutIfNeeded();
        return grey(cell(row)->textLabel()->textColor());
    };
    EXPECT_DOUBLE_EQ(grey(table->backgroundColor()), 0);
    EXPECT_DOUBLE_EQ(grey(table->_appearanceSeparatorColor()), 0.3);
    EXPECT_NEAR(grey(cell(0)->backgroundColor()), 0.11, 1e-9);
    EXPECT_NEAR(grey(cell(0)->_selectionAppearanceColor()), 0.2, 1e-9) << "a selected row's grey is the host's";
    EXPECT_DOUBLE_EQ(title(0), 1);
    cell(0)->layoutIfNeeded();
    EXPECT_NEAR(grey(cell(0)->detailTextLabel()->textColor()), 0.56, 1e-9) << "the row's value";
    EXPECT_TRUE(UXColorEqual(cell(1)->textLabel()->textColor(), UXColor::redColor())) << "the row's own colour";
    EXPECT_NEAR(title(2), 0.7, 1e-9) << "a button row";
    // A light sheet's page turns the list text black, then back.
    XTListAppearanceSetTextColor(UXColor::blackColor());
    // The change of text colour reaches the visible rows through the queue, so it is run before
    // the cells are read.
    runUntilIdle();
    EXPECT_DOUBLE_EQ(title(0), 0);
    EXPECT_TRUE(UXColorEqual(cell(1)->textLabel()->textColor(), UXColor::redColor()));
    EXPECT_TRUE(UXColorEqual(XTListController::appearance().textColor, UXColor::blackColor()));
}

// On a dark list a footer with a link shows its text as a footer title, the link in the list's link colour and
// centred when its group says so, as tall as its lines; a switch row's off switch takes the list's line colour.
TEST_F(XTListControllerTest, OnADarkListAFooterShowsItsTextAndLinkAndASwitchIsThePalettes) {
    // The question at the start is exactly 29 characters long, question mark included, so the
    // range {0, 29} links it and leaves the rest as plain text.
    const std::string text = "Forgot Orvane ID or Password? Reset it on the phone where you signed in";
    auto group = XTSpecifier::emptyGroupSpecifier();
    group->setPropertyForKey("XTFooterHyperlinkView", XTFooterCellClassGroupKey);
    group->setPropertyForKey(text, XTFooterHyperlinkViewTitleKey);
    group->setPropertyForKey("{0, 29}", XTFooterHyperlinkViewLinkRangeKey);
    // The value 1 asks for centred text, as the paragraph style checked below confirms.
    group->setPropertyForKey(int64_t(1), XTFooterAlignmentGroupKey);
    auto toggle = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Wake", nullptr, {}, {}, nullptr, XTCellType::Switch, nullptr);
    pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{group, toggle}; };
    auto colour = [](const UXColorRef& c) { return KQValue(std::static_pointer_cast<const KQObject>(c)); };
    const UXColorRef link = UXColor::colorWithRedGreenBlueAlpha(1, 0.584, 0, 1), line = UXColor::colorWithWhiteAlpha(0.24, 1);
    const KQClass* list = XTListController::kqClass();
    // The theme and the colours are set before the window shows the page, so the footer and the
    // switch are made with them.
    UXAppearance::setValueForKey(list, {}, "usesDarkTheme", KQValue(true));
    UXAppearance::setValueForKey(list, {}, "separatorColor", colour(line));
    UXAppearance::setValueForKey(list, {}, "footerHyperlinkColor", colour(link));
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->makeKeyAndVisible();
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    auto table = pane->table();
    auto footer = std::dynamic_pointer_cast<XTFooterHyperlinkView>(table->footerViewForSection(0));
    ASSERT_TRUE(footer);
    const GRRect room = table->rectForFooterInSection(0);
    const auto font = UXTableViewFooterTitleFont();
    // The height must come from the wrapped text: two lines of the footer font plus the padding
    // above and below. A fixed height would cut off or crowd a longer text.
    EXPECT_DOUBLE_EQ(room.height(), 2 * font->lineHeight() + 2 * UXTableViewFooterTitlePadding) << "two lines at the table's width";
    // The footer gets the table's measured area, so the label's frame below can be checked against
    // the same numbers: inset on both sides and padded at top and bottom.
    footer->setFrame(room);
    footer->layoutIfNeeded();
    const auto shown = footer->textLabel()->attributedText();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->string(), text);
    EXPECT_EQ(footer->textLabel()->frame(), GRRect(UXTableViewTitleInset, UXTableViewFooterTitlePadding, 375 - 2 * UXTableViewTitleInset,
                                                   room.height() - 2 * UXTableViewFooterTitlePadding));
    // Position 3 lies inside the linked question and position 40 well after its end at 29, so the
    // two show both kinds of text.
    const auto inLink = shown->attributesAtIndex(3), after = shown->attributesAtIndex(40);
    EXPECT_TRUE(UXColorEqual(inLink.foregroundColor, link)) << "the link";
    EXPECT_TRUE(UXColorEqual(after.foregroundColor, UXTableViewFooterTitleColor())) << "the rest as a footer title";
    ASSERT_TRUE(after.paragraphStyle);
    EXPECT_EQ(after.paragraphStyle->alignment, UXTextAlignment::Center);
    EXPECT_EQ(footer->_pictureTitle(), text);
    // The hyperlink group is not a row, so the switch is row 0 of section 0.
    auto cell = std::dynamic_pointer_cast<XTControlTableCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell && cell->switchControl());
    EXPECT_TRUE(UXColorEqual(cell->switchControl()->tintColor(), line)) << "off, a border in the list's line colour, not white";
}

// A slider row's range comes from its row; one whose minimum lies above its maximum keeps 0 to 1.
TEST_F(XTListControllerTest, ASliderRowTakesItsRangeFromTheRow) {
    // min, max and value go into the row; low, high and shown are what its slider must then have.
    // An empty min or max stands for a row that doesn't set one.
    struct Case {
        const char* name;
        KQValue min, max, value;
        double low, high, shown;
    };
    // A value of 9 in the range 0 to 5 is held at 5. With a minimum of 4 above a maximum of 2, the
    // range falls back to 0 to 1, and the value 3 is then held at 1.
    const Case cases[] = {
        {"none: 0 to 1", {}, {}, 0.5, 0, 1, 0.5},
        {"1 to 3 at 2", 1, 3, 2, 1, 3, 2},
        {"a value past the end is held at it", 0, 5, 9, 0, 5, 5},
        {"min above max", 4, 2, 3, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("", nullptr, {}, {}, nullptr, XTCellType::Slider, nullptr);
        row->setPropertyForKey(c.min, XTMinValueKey);
        row->setPropertyForKey(c.max, XTMaxValueKey);
        // Nothing is stored under this row's key in the test, so the default supplies the slider's
        // value.
        row->setPropertyForKey(c.value, XTDefaultValueKey);
        row->setPropertyForKey("com.orvane.test.pane", XTDefaultsKey);
        row->setPropertyForKey("level", XTKeyNameKey);
        pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{row}; };
        // The pane still holds the row of the case before; the reload makes it take the new one.
        pane->reloadSpecifiers();
        auto slider = kq::as<XTControlTableCell>(pane->table()->cellForRowAtIndexPath({0, 0}))->slider();
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->minimumValue(), c.low);
        EXPECT_EQ(slider->maximumValue(), c.high);
        EXPECT_EQ(slider->value(), c.shown);
    }
}

// A slider row without a title spans the row inside its margins; one with a title keeps its own
// width after the title, also when the row was made for the other kind first.
TEST_F(XTListControllerTest, ATitlelessSliderRowSpansTheRow) {
    auto slider = [](const char* name) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, nullptr, {}, {}, nullptr, XTCellType::Slider, nullptr);
        row->setPropertyForKey("com.orvane.test.pane", XTDefaultsKey);
        row->setPropertyForKey("level", XTKeyNameKey);
        return row;
    };
    // In a row 375 points wide with margins of 15, a slider without a title gets 375 - 30 = 345.
    // With a title it is 200 wide and starts at 375 - 15 - 200 = 160. The first case is repeated
    // last to catch a width left over from the titled row.
    const struct {
        const char* title;
        double x, width;
    } cases[] = {{"", 15, 345}, {"Level", 160, 200}, {"", 15, 345}};
    // One cell is used for the three cases, as a table would reuse it, so each refresh has to undo
    // the layout of the one before.
    auto cell = XTControlTableCell::initWithSpecifierWriter(slider(""), nullptr);
    cell->setFrame({0, 0, 375, 44});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        cell->refreshCellContentsWithSpecifier(slider(c.title), 0.5);
        // The cell's frame doesn't change between cases, so the layout is asked for explicitly.
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        const GRRect shown = cell->slider()->bounds();
        EXPECT_EQ(shown.width(), c.width);
        EXPECT_EQ(375 - 15 - shown.width(), c.x) << "where the accessory starts";
    }
}

// An editable text row: its title at the left and the field after it, never over it; a long title
// narrows the field down to a floor and is cut itself past that; a row without a title is all field,
// also when the cell showed a titled row before.
TEST_F(XTListControllerTest, AnEditableTextRowPutsItsFieldAfterItsTitleOrAcrossTheRow) {
    auto textRow = [](const std::string& name) {
        return XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, nullptr, {}, {}, nullptr, XTCellType::EditText,
                                                                              nullptr);
    };
    // A width of 0 stands for one that depends on the measured title; it is then checked to lie
    // between 100 and 200. wholeTitle tells whether the title may be shown in full, which the
    // longest one may not.
    const struct {
        std::string title;
        double width;
        bool wholeTitle;
    } cases[] = {
        {"", 345, true},
        {"Name", 200, true},
        {"A title of middling length", 0, true},
        {"A title far too long to stand whole beside any field at all", 100, false},
        {"", 345, true},
    };
    // Again a single cell for all the cases: the untitled row at the end follows a titled one and
    // must get back its full 345 points.
    auto cell = XTEditableTextCell::initWithSpecifierWriter(textRow(""), nullptr);
    cell->setFrame({0, 0, 375, 44});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        cell->refreshCellContentsWithSpecifier(textRow(c.title), KQValue("Watch"));
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        const double width = cell->textField()->bounds().width();
        // The field ends at the right margin, so its start follows from its width: 375 - 15 - 200
        // = 160 for "Name".
        const double fieldX = 375 - 15 - width;
        if (c.width > 0) {
            EXPECT_EQ(width, c.width);
        }
        if (c.title.empty()) {
            EXPECT_EQ(fieldX, 15) << "where the field starts: the row's margin";
            // The checks below compare the title with the field, and there is no title here.
            continue;
        }
        const auto& title = cell->textLabel();
        EXPECT_EQ(title->frame().x(), 15);
        EXPECT_LE(title->frame().maxX(), fieldX) << "the field after the title";
        // Compares the width the title was given with the width it needs by itself. The two sides
        // must agree in both directions, so a long title that wasn't cut would fail as well.
        EXPECT_EQ(title->frame().width() >= title->sizeThatFits({0, 0}).width, c.wholeTitle);
        if (c.width == 0) {
            EXPECT_GT(width, 100);
            EXPECT_LT(width, 200) << "narrowed for the title";
        }
        // However long the title, the field keeps at least 100 points, so there is still room to
        // type.
        EXPECT_GE(width, 100);
    }
}

// Group rows' names are the grouped table's section titles, each with room above its rows; a group
// without a name leaves none.
TEST_F(XTListControllerTest, NamedGroupsTitleTheirSectionsWithRoomAboveTheRows) {
    auto named = XTSpecifier::groupSpecifierWithID("BRIGHTNESS");
    // Name and identifier differ in their letters, so the title check shows that the header is
    // taken from the name.
    named->setName("Brightness");
    auto row = [](const char* name) {
        return XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, nullptr, {}, {}, nullptr, XTCellType::Default, nullptr);
    };
    pane->rowsToMake = [&] {
        return std::vector<XTSpecifierRef>{named, row("Level"), XTSpecifier::emptyGroupSpecifier(), row("Bold Text")};
    };
    auto table = pane->table();
    table->setFrame({0, 0, 320, 480});
    EXPECT_EQ(table->titleForHeaderInSection(0), std::optional<std::string>("Brightness"));
    EXPECT_GT(table->rectForHeaderInSection(0).height(), 30) << "room for the title over the rows";
    // The header and the first row meet without a gap or an overlap, so the title has its space to
    // itself.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).y(), table->rectForHeaderInSection(0).maxY());
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 0) << "an unnamed group";
    // The title is drawn there, in capitals.
    UXGraphicsContext context({320, 480}, false, 1);
    // Draws into a context of the table's size that records its operations, so the text can be
    // looked up without comparing pixels.
    table->_drawAppearanceInContext(context);
    // The title is kept as "Brightness" but drawn as "BRIGHTNESS", so the search is for the
    // capitals. Operations without text are passed over.
    bool drawn = false;
    for (const auto& op : context.operations())
        drawn |= op.kind == UXDrawOperation::Kind::DrawText && op.text && op.text->string() == "BRIGHTNESS";
    EXPECT_TRUE(drawn);
}

// A radio group from a row file names no checked row: the row whose value is the group's stored one is
// checked (its "value", else its identifier); a group that stores nothing checks none.
TEST_F(XTListControllerTest, ARadioGroupChecksTheRowOfItsStoredValue) {
    struct Case {
        const char* name;
        KQValue stored;
        int64_t checked;  // -1: none
    };
    // The number 2 matches the "value" of High, at row 1. Low has no value of its own, so its
    // identifier "LOW_ID" is what the stored text matches, at row 0. The -1 equals no row number,
    // so both rows are then expected to be unchecked.
    const Case cases[] = {{"by value", 2, 1}, {"by identifier", "LOW_ID", 0}, {"nothing stored", {}, -1}, {"a value no row has", 7, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = XTSpecifier::groupSpecifierWithID("VOLUME_GROUP");
        group->setPropertyForKey(true, XTIsRadioGroupKey);
        group->setPropertyForKey("com.orvane.test.pane", XTDefaultsKey);
        group->setPropertyForKey("volume", XTKeyNameKey);
        auto low = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Low", nullptr, {}, {}, nullptr, XTCellType::ListItem, nullptr);
        low->setIdentifier("LOW_ID");
        auto high = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("High", nullptr, {}, {}, nullptr, XTCellType::ListItem, nullptr);
        high->setPropertyForKey(2, XTValueKey);
        // Stored before the reload, so that the rows made next are judged by this case's value.
        // The empty value also has to clear the "LOW_ID" left by the case before it.
        KQPreferences::sharedInstance()->setValueForKey("com.orvane.test.pane", "volume", c.stored);
        pane->rowsToMake = [&] { return std::vector<XTSpecifierRef>{group, low, high}; };
        pane->reloadSpecifiers();
        for (int64_t row = 0; row < 2; ++row)
            EXPECT_EQ(kq::as<XTTableCell>(pane->table()->cellForRowAtIndexPath({0, row}))->isChecked(), row == c.checked) << row;
    }
}

// The language and region lists check the one in force: the first preferred language (or its base
// language), the current locale's region.
class FixedLanguages : public XTLanguageSelector {
public:
    // Replaces the device's languages with fixed ones: the preferred list differs from case to
    // case, while the languages the watch offers stay at German, English and French.
    static std::shared_ptr<FixedLanguages> make(std::vector<std::string> preferred) {
        auto made = std::shared_ptr<FixedLanguages>(new FixedLanguages());
        made->preferred = std::move(preferred);
        return made;
    }
    std::vector<std::string> preferredLanguages() override { return preferred; }
    std::vector<std::string> systemLanguages() override { return {"de", "en", "fr"}; }
    std::vector<std::string> preferred;
};

class FixedLocale : public XTLocaleSelector {
public:
    // The regions on offer have a default, so a test that cares only about the current locale can
    // leave them out, and the sorting test passes its own.
    static std::shared_ptr<FixedLocale> make(std::string identifier, std::vector<std::string> available = {"de_DE", "en_GB", "en_US"}) {
        auto made = std::shared_ptr<FixedLocale>(new FixedLocale());
        made->identifier = std::move(identifier);
        made->available = std::move(available);
        return made;
    }
    std::shared_ptr<KQLocale> currentLocale() override { return KQLocale::localeWithIdentifier(identifier); }
    std::vector<std::string> availableLocaleIdentifiers() override { return available; }
    std::string identifier;
    std::vector<std::string> available;
};

class LanguagePage : public XTInternationalLanguageController {
public:
    static std::shared_ptr<LanguagePage> make(std::shared_ptr<XTLanguageSelector> selector) {
        auto page = std::shared_ptr<LanguagePage>(new LanguagePage());
        page->_initListController();
        // Until this line languageSelector() answers null, so the selector has to be in place
        // before the page is asked for its table or rows.
        page->selector = std::move(selector);
        return page;
    }
    std::shared_ptr<XTLanguageSelector> languageSelector() override { return selector; }
    std::shared_ptr<XTLanguageSelector> selector;
};

class RegionPage : public XTLocaleController {
public:
    static std::shared_ptr<RegionPage> make(std::shared_ptr<XTLocaleSelector> selector) {
        auto page = std::shared_ptr<RegionPage>(new RegionPage());
        page->_initListController();
        // The same order as for the language page: the list is initialised first, and the selector
        // is set before the rows are asked for.
        page->selector = std::move(selector);
        return page;
    }
    std::shared_ptr<XTLocaleSelector> localeSelector() override { return selector; }
    std::shared_ptr<XTLocaleSelector> selector;
};

TEST_F(XTListControllerTest, TheLanguageAndRegionListsCheckTheOneInForce) {
    // The page is given as a function, so each one is made inside its own case and starts without
    // rows from another.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<XTListController>()> page;
        std::string checked;  // the checked row's identifier; empty: none
    };
    // "de-AT" isn't offered, so its base language "de" is checked. "ja" has neither itself nor a
    // base on offer and checks nothing. For regions the second part of the locale counts, so
    // "en_GB" checks "GB".
    const Case cases[] = {
        {"a preferred language the watch shows", [] { return LanguagePage::make(FixedLanguages::make({"fr", "en"})); }, "fr"},
        {"its base language", [] { return LanguagePage::make(FixedLanguages::make({"de-AT"})); }, "de"},
        {"a language the watch lacks", [] { return LanguagePage::make(FixedLanguages::make({"ja"})); }, ""},
        {"the locale's region", [] { return RegionPage::make(FixedLocale::make("en_GB")); }, "GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = c.page();
        auto table = page->table();
        std::string checked;
        for (int64_t row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell = kq::as<XTTableCell>(table->cellForRowAtIndexPath({0, row}));
            // Identifiers are strung together, so a second checked row would show: with "fr" and
            // "en" both preferred, checking both would give a longer text than the expected "fr".
            if (cell->isChecked()) checked += cell->specifier()->identifier();
        }
        EXPECT_EQ(checked, c.checked);
    }
}

TEST_F(XTListControllerTest, RegionsStandInTheOrderOfTheUsersLanguage) {
    // The regions go in unsorted and with different languages in front, while the names come out
    // in the English of "en_US". The order must therefore follow the names shown and not the
    // identifiers.
    auto page = RegionPage::make(FixedLocale::make("en_US", {"en_ZW", "sv_AX", "ar_OM", "de_AT"}));
    auto table = page->table();
    // Names are collected from the cells, so the order compared is the one on screen. Sorting by
    // bytes would fail here: the first byte of Åland is 0xC3, which is greater than the 0x5A of Z.
    std::vector<std::string> names;
    for (int64_t row = 0; row < table->numberOfRowsInSection(0); ++row)
        names.push_back(kq::as<XTTableCell>(table->cellForRowAtIndexPath({0, row}))->specifier()->name());
    // Åland with the a's, not after Zimbabwe.
    EXPECT_EQ(names, (std::vector<std::string>{"\xC3\x85land Islands", "Austria", "Oman", "Zimbabwe"}));
}

}  // namespace
