// The display-type and category registries read from the kit's file: the
// identifiers the app's pages name with the kinds they assume, fixed orders,
// lookups by object type, rows read back, and a file that breaks the rules
// refused with its reason.

#include <gtest/gtest.h>

#include <set>

#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQJSON.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Lookups go to the shared controllers, while the tests of broken rows work on dictionaries parsed
// from the registry's text and hand the checker a text of their own.
class XJDisplayTypeRegistryTest : public KQTestEnvironment {
protected:
    std::shared_ptr<XJDisplayTypeController> types = XJDisplayTypeController::sharedInstance();
    std::shared_ptr<XJDisplayCategoryController> categories = XJDisplayCategoryController::sharedInstance();

    // Parses the text anew at each call, so a change made for one case does not carry over into
    // the next.
    static KQDictionary file() {
        const std::string text = XJDisplayTypeRegistryText();
        return KQJSON::valueWithData(KQData(text.begin(), text.end())).dictionaryValue();
    }
    // Turns a changed dictionary back into the text form the checker reads. The data is
    // dereferenced at once, so the dictionary must hold only values that JSON can write.
    static std::string text(const KQDictionary& root) {
        auto data = KQJSON::dataWithValue(KQValue(root));
        return std::string(data->begin(), data->end());
    }
    // The shipped file with one display-type row changed.
    static std::optional<std::string> checkWithRow(int64_t id, const std::function<void(KQDictionary&)>& change) {
        KQDictionary root = file();
        KQArray rows = root.get("displayTypes").arrayValue();
        // Rows stand in identifier order from 1 without gaps, so the row of identifier 77 is at
        // index 76. The identifier must lie between 1 and the number of rows.
        KQDictionary row = rows[size_t(id - 1)].dictionaryValue();
        change(row);
        // The change was made on the local row, so it has to be put back into the array, and the
        // array into the root, before the text is written.
        rows.set(size_t(id - 1), row);
        root.set("displayTypes", rows);
        // An empty result means the text was accepted; otherwise it holds the reason for the
        // refusal.
        return XJHealthInterfaceTesting::checkDisplayTypeRegistryText(text(root));
    }
};

TEST_F(XJDisplayTypeRegistryTest, EveryIdentifierTheAppNamesHasTheKindItAssumes) {
    struct Case {
        int64_t id;
        const char* kind;
        // Checked apart from the kind's name, because the kind is a text in the row while this
        // looks at the class of the object type behind it.
        bool isCategoryType;
    };
    const Case cases[] = {
        {3, "quantity", false},     {6, "quantity", false},  {13, "correlation", false}, {58, "category", true},
        {72, "workout", false},     {73, "quantity", false}, {75, "category", true},     {77, "category", true},
        {78, "category", true},     {79, "category", true},  {80, "category", true},     {81, "quantity", false},
        {82, "category", true},     {87, "document", false}, {90, "category", true},     {95, "quantity", false},
        {96, "quantity", false},    {97, "quantity", false}, {100, "quantity", false},   {101, "category", true},
        {102, "none", false},       {104, "quantity", false}, {105, "category", true},   {113, "none", false},
        {7, "quantity", false},     {8, "quantity", false},  {71, "quantity", false},    {88, "quantity", false},
        {91, "quantity", false},    {98, "quantity", false}, {85, "quantity", false},    {92, "characteristic", false},
    };
    for (const auto& c : cases) {
        auto type = types->displayTypeWithIdentifier(c.id);
        // Stops the test here for an identifier that is not found, as the lines below go through
        // the pointer.
        ASSERT_TRUE(type) << c.id;
        EXPECT_EQ(type->kind(), c.kind) << c.id;
        // A cast of a null sample type gives null, so a type of kind none without one counts as no
        // category type.
        EXPECT_EQ(bool(std::dynamic_pointer_cast<const XJCategoryType>(type->sampleType())), c.isCategoryType) << c.id;
    }
    EXPECT_EQ(types->displayTypeWithIdentifier(77)->xj_enumeratedValueLabels().size(), 5u);
    EXPECT_EQ(types->displayTypeWithIdentifier(78)->xj_enumeratedValueLabels().size(), 3u);
    EXPECT_EQ(types->displayTypeWithIdentifier(58)->chartingRules()->chartStyleForTimeScope(3), XJChartStyleStackedInterval);
    EXPECT_TRUE(types->displayTypeWithIdentifier(75)->showAllDataHierarchically());
    // Identifiers start at 1, so 0 finds nothing, and the constant that marks the end of the
    // numbering is no type either.
    EXPECT_FALSE(types->displayTypeWithIdentifier(0));
    EXPECT_FALSE(types->displayTypeWithIdentifier(XJDisplayTypeIdentifierEnding));
}

TEST_F(XJDisplayTypeRegistryTest, OrdersAreFixedAndNamesDistinctWithinACategory) {
    const auto& all = types->allDisplayTypes();
    ASSERT_EQ(all.size(), 113u);
    // The position gives the identifier: the first entry is 1 and the last, at index 112, is 113.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->displayTypeIdentifier(), int64_t(i + 1));
    // The order is a fixed one and not numeric, so the whole list is compared. Category 7 is not
    // among the top-level ones and comes only in the full list below.
    EXPECT_EQ(categories->topLevelCategoryIdentifiers(), (std::vector<int64_t>{2, 6, 8, 11, 10, 4, 3, 5, 1, 12, 9}));
    std::vector<int64_t> listed;
    for (const auto& category : categories->allDisplayCategories()) listed.push_back(category->categoryID());
    EXPECT_EQ(listed, (std::vector<int64_t>{2, 6, 8, 11, 10, 4, 3, 5, 1, 12, 9, 7})) << "the top-level ones, then the user's own";
    EXPECT_EQ(categories->categoryWithID(5)->displayName(), "Sleep");
    EXPECT_FALSE(categories->categoryWithID(0));

    for (const auto& category : categories->allDisplayCategories()) {
        std::set<std::string> names;
        // Starts again for each category. Identifiers must rise strictly within it, which also
        // rules out the same type listed twice.
        int64_t last = 0;
        for (const auto& type : types->displayTypesForCategoryIdentifier(category->categoryID())) {
            // The insertion reports false for a name already in the set, so a repeated name fails
            // and is printed.
            EXPECT_TRUE(names.insert(type->displayName()).second) << type->displayName();
            EXPECT_GT(type->displayTypeIdentifier(), last);
            last = type->displayTypeIdentifier();
            // A type without an icon of its own shows its category's (a card or a sources page is never bare).
            EXPECT_FALSE(type->listIcon().empty()) << type->displayName();
        }
    }
    struct Icon {
        int64_t type;
        const char* list;
    };
    for (const auto& c : {Icon{18, "vitals_list_icon"}, Icon{9, "activity_list_icon"}, Icon{15, "steps_list_icon"}}) {
        EXPECT_EQ(types->displayTypeWithIdentifier(c.type)->listIcon(), c.list) << c.type;
        // The share icon is held to the same name as the list icon, so both must agree on where
        // the name comes from.
        EXPECT_EQ(types->displayTypeWithIdentifier(c.type)->shareIcon(), c.list) << c.type;
    }
    for (int64_t id : {103, 106, 107, 108, 109, 110, 111, 112}) EXPECT_FALSE(types->displayTypeWithIdentifier(id)->isSearchable()) << id;
    // Type 102 is of kind none and still searchable, so the kind alone does not keep a type out of
    // search.
    EXPECT_TRUE(types->displayTypeWithIdentifier(102)->isSearchable());
}

TEST_F(XJDisplayTypeRegistryTest, BloodPressureTypesHaveTheirOwnIdentifiersUnlessUnified) {
    auto systolic = XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierBloodPressureSystolic);
    auto diastolic = XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierBloodPressureDiastolic);
    auto correlation = XJObjectType::typeForIdentifier(XJCorrelationTypeIdentifierBloodPressure);
    // The plain lookup keeps the three apart as 16, 17 and 13; the unifying one below answers 13
    // for both parts, the type of the correlation that holds them.
    EXPECT_EQ(types->displayTypeForObjectType(systolic)->displayTypeIdentifier(), 16);
    EXPECT_EQ(types->displayTypeForObjectType(diastolic)->displayTypeIdentifier(), 17);
    EXPECT_EQ(types->displayTypeForObjectType(correlation)->displayTypeIdentifier(), 13);
    EXPECT_EQ(types->displayTypeForObjectTypeUnifyingBloodPressureTypes(systolic)->displayTypeIdentifier(), 13);
    EXPECT_EQ(types->displayTypeForObjectTypeUnifyingBloodPressureTypes(diastolic)->displayTypeIdentifier(), 13);
    EXPECT_EQ(types->displayTypeForObjectType(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierHeartRate))
                  ->displayTypeIdentifier(), 6);
    EXPECT_FALSE(types->displayTypeForObjectType(XJObjectType::typeForIdentifier("XJQuantityTypeIdentifierNoSuchThing")));
    // A null type is a valid question and gets no display type, just as an identifier the store
    // does not know.
    EXPECT_FALSE(types->displayTypeForObjectType(nullptr));
}

TEST_F(XJDisplayTypeRegistryTest, ADictionaryMadeDisplayTypeReadsBackItsKeys) {
    // Identifier 200 lies beyond the registry's 113, so the type can only come from this
    // dictionary.
    KQDictionary row{{XJDisplayTypeLookupKeyIdentifier, 200},
                     {XJDisplayTypeLookupKeyDisplayName, "Pulse"},
                     {XJDisplayTypeLookupKeyCategory, 11},
                     {XJDisplayTypeLookupKeyObjectType, XJQuantityTypeIdentifierHeartRate},
                     {XJDisplayTypeLookupKeyKind, "quantity"},
                     {XJDisplayTypeLookupKeyListIcon, "pulse_icon"},
                     {XJDisplayTypeLookupKeyKeywords, KQArray{"beat"}},
                     {XJDisplayTypeLookupKeyHierarchical, true},
                     {XJDisplayTypeLookupKeyUnits, KQArray{"count/min"}},
                     {XJDisplayTypeLookupKeyChartStyles, KQArray{2, 2, 2, 3, 3}},
                     {XJDisplayTypeLookupKeyColor, "#FF0000"}};
    auto type = XJDisplayType::initFromDictionary(row);
    ASSERT_TRUE(type);
    // Compared with the whole row, so a key that is lost, added or written in another form on the
    // way fails.
    EXPECT_EQ(type->dictionaryRepresentation(), row);
    EXPECT_EQ(type->displayTypeIdentifier(), 200);
    EXPECT_EQ(type->displayName(), "Pulse");
    EXPECT_EQ(type->listIconImageName(), "pulse_icon");
    EXPECT_EQ(type->keywords(), std::vector<std::string>{"beat"});
    // The five styles are one for each time scope, counted from 0, so scope 4 reads the last
    // entry, 3.
    EXPECT_EQ(type->chartingRules()->chartStyleForTimeScope(4), XJChartStylePoint);
    EXPECT_EQ(type->metricUnit()->unitString(), "count/min");
    EXPECT_EQ(type->color(), "#FF0000");
    // The other side is a second object built from the same row, so equality must go by content
    // and not by identity.
    EXPECT_TRUE(type->isEqual(*XJDisplayType::initFromDictionary(row)));

    std::string reason;
    // Heart rate is a count per time and a kilogram is a mass, so the unit contradicts the object
    // type. The row is changed only now because the checks above compare against it.
    row.set(XJDisplayTypeLookupKeyUnits, KQArray{"kg"});
    EXPECT_FALSE(XJDisplayType::initFromDictionary(row, &reason));
    EXPECT_NE(reason.find("does not fit"), std::string::npos) << reason;
}

TEST_F(XJDisplayTypeRegistryTest, TheShippedFileIsSoundAndBrokenRowsAreRefused) {
    EXPECT_EQ(XJHealthInterfaceTesting::checkDisplayTypeRegistryText(XJDisplayTypeRegistryText()), std::nullopt);
    // The reason is a part of the message to look for, not the whole of it, so the wording around
    // it is free to change.
    struct Case {
        const char* name;
        int64_t id;
        std::function<void(KQDictionary&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"assumed kind", 77, [](KQDictionary& r) {
             // The object type goes along with the kind, so the row agrees with itself and the
             // refusal is about the kind that the app assumes for 77.
             r.remove("type");
             r.set("kind", "none");
         }, "must be of kind category"},
        {"object type twice", 15, [](KQDictionary& r) { r.set("type", XJQuantityTypeIdentifierHeartRate); r.set("units", KQArray{"count/min"}); r.remove("entry"); }, "listed twice"},
        {"kind against the store", 58, [](KQDictionary& r) { r.set("kind", "quantity"); }, "the store's type is category"},
        {"unknown object type", 60, [](KQDictionary& r) { r.set("type", "XJQuantityTypeIdentifierNothing"); }, "the store has no type"},
        {"name repeated", 17, [](KQDictionary& r) { r.set("name", "Systolic Blood Pressure"); }, "name repeated"},
        {"searchable error page", 108, [](KQDictionary& r) { r.remove("searchable"); }, "excluded from search"},
        {"out of order", 40, [](KQDictionary& r) { r.set("id", 41); }, "out of order"},
        {"unknown category", 5, [](KQDictionary& r) { r.set("category", 99); }, "unknown category"},
        {"quantity a part assumes", 104, [](KQDictionary& r) {
             // The type, both units and the entry go with the kind, again leaving a consistent
             // row, so that the assumed kind is the rule that is broken.
             r.remove("type");
             r.set("kind", "none");
             r.remove("units");
             r.remove("imperial");
             r.remove("entry");
         }, "must be of kind quantity"},
    };
    for (const auto& c : cases) {
        auto reason = checkWithRow(c.id, c.change);
        // Stops when a broken row is accepted, because the next line reads the reason.
        ASSERT_TRUE(reason) << c.name;
        EXPECT_NE(reason->find(c.reason), std::string::npos) << c.name << ": " << *reason;
    }
    KQDictionary root = file();
    KQArray rows = root.get("displayTypes").arrayValue();
    // Without its last row the list is still in order from 1 to 112, so this refusal has to come
    // from the missing identifier.
    rows.removeAt(rows.count() - 1);
    root.set("displayTypes", rows);
    EXPECT_TRUE(XJHealthInterfaceTesting::checkDisplayTypeRegistryText(text(root)));

    // A category outside the one numbering every table keys by is refused.
    for (int64_t number : {0, 13}) {
        // The twelve categories are numbered 1 to 12, so 0 and 13 are the numbers just outside on
        // either side. Each pass starts from a newly parsed file.
        KQDictionary renumbered = file();
        KQArray categoryRows = renumbered.get("categories").arrayValue();
        KQDictionary row = categoryRows[categoryRows.count() - 1].dictionaryValue();
        row.set("id", number);
        categoryRows.set(categoryRows.count() - 1, row);
        renumbered.set("categories", categoryRows);
        auto reason = XJHealthInterfaceTesting::checkDisplayTypeRegistryText(text(renumbered));
        ASSERT_TRUE(reason) << number;
        // Asks only that the message speaks of a category, since the wrong number may be caught by
        // more than one rule.
        EXPECT_NE(reason->find("category"), std::string::npos) << *reason;
    }
}

TEST_F(XJDisplayTypeRegistryTest, ALocaleChangeTellsThatDisplayTypeTextsChanged) {
    int heard = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification, nullptr, nullptr,
        [&heard](const KQNotification&) { ++heard; });
    KQLocale::setCurrentLocaleIdentifier("de_DE");
    // The count is read after the queue has run, so a notification delivered later than the change
    // itself is included, and so is a second one too many.
    runUntilIdle();
    EXPECT_EQ(heard, 1);
    // The block holds a reference to the local counter, so it has to be taken off before this
    // function returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
