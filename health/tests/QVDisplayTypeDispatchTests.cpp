// The display-type dispatch: every row of its tables, new objects on every
// answer, the programming-error cases and unregistered classes answering
// none with their fault lines.

#include <gtest/gtest.h>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/ViewControllers/DataLists/QVDataListViewControllerDataProvider.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// What a stand-in was made with.
struct Made {
    std::string className;
    std::vector<int64_t> displayTypes = {};
    // Two values mean no category: -1 is left where the factory records none, and 0 is what a
    // factory stores when it was given a null category. The detail page cases rely on the
    // difference.
    int64_t category = -1;
    std::string title = {};
    std::optional<KQDate> date = {};
    // Set by the data list factory alone; for the other pages it stays false.
    bool hasProvider = false;
};

// Plays each of the pages the dispatch can make. It also takes a preferred display type, as the
// dispatch sets one on the heart room after making it.
class Page : public UXViewController, public QVPreferredDisplayTypeSelecting {
    KQ_CLASS(Page, UXViewController)
public:
    static std::shared_ptr<Page> make(Made made) {
        auto page = std::shared_ptr<Page>(new Page());
        // Creation has two steps: the object is constructed and then run through the base
        // initialiser, with no layout and no bundle, before the record is stored.
        page->_initWithLayoutNameBundle(std::nullopt, nullptr);
        page->made = std::move(made);
        return page;
    }
    void setPreferredSelectedDisplayType(const XJDisplayTypeRef& type) override { preferred = type->displayTypeIdentifier(); }
    Made made;
    // Stays 0 until the dispatch names a preferred type.
    int64_t preferred = 0;
};

// Just className is of interest. The other members give empty answers to fill the interface, and
// they agree with each other: one section holding no objects.
struct Provider : QVDataListViewControllerDataProvider {
    std::string className;
    std::string titleForSection(uint64_t) override { return {}; }
    uint64_t numberOfObjectsForSection(uint64_t) override { return 0; }
    std::shared_ptr<const KQObject> objectAtIndexForSection(uint64_t, uint64_t) override { return nullptr; }
    std::string textForObject(const std::shared_ptr<const KQObject>&) override { return {}; }
    std::string secondaryTextForObject(const std::shared_ptr<const KQObject>&) override { return {}; }
    void customizeTableView(UXTableView&) override {}
    std::shared_ptr<UXTableViewCell> customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>&, UXIndexPath,
                                                                          UXTableView&) override {
        return nullptr;
    }
    void startCollectingDataWithUpdateHandler(std::function<void()>) override {}
    void stopCollectingData() override {}
    void deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath, const std::shared_ptr<XJHealthStore>&, uint64_t,
                                                              Completion) override {}
    void removeObjectAtIndexForSectionSectionRemoved(uint64_t, uint64_t, bool*) override {}
    void deleteAllData() override {}
    void viewControllerIsNearEndOfScreen() override {}
    std::shared_ptr<UXViewController> viewControllerForItemAtIndexPath(UXIndexPath) override { return nullptr; }
    std::optional<KQPredicate> defaultQueryPredicate() const override { return std::nullopt; }
    void setDefaultQueryPredicate(std::optional<KQPredicate>) override {}
    int64_t cellStyle() const override { return 0; }
    uint64_t numberOfSections() const override { return 1; }
    bool textAdjustsFontSizeToFitWidth() const override { return false; }
    double customCellHeight() const override { return 0; }
    double customEstimatedCellHeight() const override { return 0; }
};

// Keeps the order of the types, so the list can be compared directly with an expected vector.
std::vector<int64_t> ids(const std::vector<XJDisplayTypeRef>& types) {
    std::vector<int64_t> out;
    for (const auto& t : types) out.push_back(t->displayTypeIdentifier());
    return out;
}

const char* const kProviders[] = {"QVBloodPressureListDataProvider", "QVSleepListDataProvider", "QVWorkoutListDataProvider",
                                  "QVOrvaneStandHourStatisticsListDataProvider", "QVSexualActivityListDataProvider",
                                  "QVDocumentListDataProvider", "QVMindfulSessionListDataProvider",
                                  "QVInsulinDeliveryListDataProvider", "QVHeartRateVariabilityDataProvider",
                                  "QVHeartRateVariabilityListStatisticsDataProvider", "QVTachycardiaListDataProvider",
                                  "QVQuantityListDataProvider", "QVBradycardiaListDataProvider", "QVCategoryListDataProvider",
                                  "QVQuantityListStatisticsDataProvider"};

class QVDisplayTypeDispatchTest : public KQTestEnvironment {
protected:
    QVProfileRef profile;  // the dispatch only hands it on
    // A fixed moment instead of the present time, so a page's recorded date can be compared for
    // equality.
    const KQDate date = KQDate(kStartWallTime);

    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
        using namespace QVDisplayTypeFactories;
        beginTestingOverrides();
        // The lambda copies the pointer, not the text. That holds up after the loop because the
        // names are string literals, which live as long as the program.
        for (const char* name : kProviders)
            registerProvider(name, [name](const XJDisplayTypeRef&, const QVProfileRef&) {
                // Made anew on each call; a shared instance here would break the check that two
                // answers are different objects.
                auto provider = std::make_shared<Provider>();
                provider->className = name;
                return provider;
            });
        // Notes whether a provider came along without keeping it, which is enough to show that the
        // list page was not made empty-handed.
        registerDataList("QVDataListViewController", [](const XJDisplayTypeRef& t, const QVProfileRef&, const QVDataProviderRef& p) {
            return Page::make({"QVDataListViewController", {t->displayTypeIdentifier()}, -1, "", std::nullopt, p != nullptr});
        });
        registerTypeCategoryDate("QVDisplayTypeDetailViewController", typeCategoryDate("QVDisplayTypeDetailViewController"));
        registerTypeCategoryDate("QVWorkoutsDetailViewController", typeCategoryDate("QVWorkoutsDetailViewController"));
        registerTypesDateTitleCategory("QVSleepRoomViewController",
                                       [](const std::vector<XJDisplayTypeRef>& t, const QVProfileRef&, const QVOptionalDate& d,
                                          const std::string& title, const XJDisplayCategoryRef& c) {
                                           return Page::make({"QVSleepRoomViewController", ids(t), c ? c->categoryID() : 0, title, d});
                                       });
        registerTypesTitleCategory("QVDocumentOverviewViewController",
                                   [](const std::vector<XJDisplayTypeRef>& t, const QVProfileRef&, const std::string& title,
                                      const XJDisplayCategoryRef& c) {
                                       return Page::make({"QVDocumentOverviewViewController", ids(t), c ? c->categoryID() : 0, title});
                                   });
        // These factories receive no category, so the record keeps -1 for both pages. The names
        // are literals and outlive the loop variable.
        for (const char* name : {"QVTachycardiaOverviewViewController", "QVBradycardiaOverviewViewController"})
            registerTypeProfile(name, [name](const XJDisplayTypeRef& t, const QVProfileRef&) {
                return Page::make({name, {t->displayTypeIdentifier()}});
            });
        registerProfile("QVMedicalRecordCategoryViewController",
                        [](const QVProfileRef&) { return Page::make({"QVMedicalRecordCategoryViewController"}); });
        // The heart room is made from profile and date alone. Its list of types stays empty; the
        // type reaches it through setPreferredSelectedDisplayType.
        registerProfileDate("QVHeartRoomViewController", [](const QVProfileRef&, const QVOptionalDate& d) {
            return Page::make({"QVHeartRoomViewController", {}, -1, "", d});
        });
    }
    // Builds the factory for the pages that take a type, a category and a date. The name is
    // captured as a pointer, so callers must pass a literal or something equally long-lived.
    static QVDisplayTypeFactories::TypeCategoryDate typeCategoryDate(const char* name) {
        return [name](const XJDisplayTypeRef& t, const XJDisplayCategoryRef& c, const QVProfileRef&, const QVOptionalDate& d) {
            return Page::make({name, {t->displayTypeIdentifier()}, c ? c->categoryID() : 0, "", d});
        };
    }
    // An id the controller does not know gets a made-up type with no kind, so the dispatch can
    // also be asked about ids such as 200. A misspelt id therefore gives no null; it shows up in
    // the expected answers instead.
    static XJDisplayTypeRef type(int64_t id) {
        if (auto known = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(id)) return known;
        return XJDisplayType::initFromDictionary(KQDictionary{{"id", id}, {"name", "Made up"}, {"kind", "none"}});
    }
    // The cast is not checked, so it holds just for providers made by the registrations in SetUp.
    // A null provider reads as "none", which matches no expected name and so fails clearly.
    static std::string providerName(const QVDataProviderRef& provider) {
        return provider ? static_cast<Provider&>(*provider).className : "none";
    }
    static std::optional<Made> made(const QVPageRef& page) {
        if (auto p = std::dynamic_pointer_cast<Page>(page)) return p->made;
        return std::nullopt;
    }
};

TEST_F(QVDisplayTypeDispatchTest, ListProvidersByIdentifierAndFlag) {
    struct Case {
        int64_t id;
        const char* flat;
        const char* hierarchical;
    };
    // Most rows name the same class twice, because the flag makes no difference there. It does for
    // 75, 100 and 4: type 4 lists its samples when flat and statistics when hierarchical.
    const Case cases[] = {
        {13, "QVBloodPressureListDataProvider", "QVBloodPressureListDataProvider"},
        {58, "QVSleepListDataProvider", "QVSleepListDataProvider"},
        {72, "QVWorkoutListDataProvider", "QVWorkoutListDataProvider"},
        {75, "QVCategoryListDataProvider", "QVOrvaneStandHourStatisticsListDataProvider"},
        {79, "QVSexualActivityListDataProvider", "QVSexualActivityListDataProvider"},
        {87, "QVDocumentListDataProvider", "QVDocumentListDataProvider"},
        {90, "QVMindfulSessionListDataProvider", "QVMindfulSessionListDataProvider"},
        {96, "QVInsulinDeliveryListDataProvider", "QVInsulinDeliveryListDataProvider"},
        {100, "QVHeartRateVariabilityDataProvider", "QVHeartRateVariabilityListStatisticsDataProvider"},
        {101, "QVTachycardiaListDataProvider", "QVTachycardiaListDataProvider"},
        {104, "QVQuantityListDataProvider", "QVQuantityListDataProvider"},
        {105, "QVBradycardiaListDataProvider", "QVBradycardiaListDataProvider"},
        {82, "QVCategoryListDataProvider", "QVCategoryListDataProvider"},   // a category type, no entry
        {4, "QVQuantityListDataProvider", "QVQuantityListStatisticsDataProvider"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The flag is passed in here, which bypasses the display type's own setting and lets both
        // columns be checked for each id.
        EXPECT_EQ(providerName(qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(type(c.id), profile, nullptr, false)), c.flat);
        EXPECT_EQ(providerName(qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(type(c.id), profile, nullptr, true)),
                  c.hierarchical);
    }
    // The flag comes from the display type: steps list statistics, weight lists samples.
    EXPECT_EQ(providerName(qv_listViewControllerDataProviderWithProfileUnitController(type(15), profile, nullptr)),
              "QVQuantityListStatisticsDataProvider");
    EXPECT_EQ(providerName(qv_listViewControllerDataProviderWithProfileUnitController(type(4), profile, nullptr)),
              "QVQuantityListDataProvider");
    // The first provider is kept in a variable while the second is made, so the second cannot
    // reuse its address and different pointers mean different objects.
    auto first = qv_listViewControllerDataProviderWithProfileUnitController(type(4), profile, nullptr);
    EXPECT_NE(first, qv_listViewControllerDataProviderWithProfileUnitController(type(4), profile, nullptr)) << "a new object";

    // Goes one step further than the provider: the list page must be made through its factory and
    // be handed the provider that belongs to the type.
    auto page = made(qv_dataListViewControllerWithProfile(type(58), profile));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->className, "QVDataListViewController");
    EXPECT_TRUE(page->hasProvider);
}

TEST_F(QVDisplayTypeDispatchTest, AddDataFormsValueOrdersDefaultsChartSectionsAndOptions) {
    struct Form {
        int64_t id;
        const char* name;
    };
    // Several ids share a form: 58, 77, 78, 82 and 90 all get the category one, while 6 and 89 get
    // the general one. The id is printed on failure, since the names alone would not tell these
    // rows apart.
    const Form forms[] = {{3, "QVHeightAddDataViewController"},      {13, "QVBloodPressureAddDataViewController"},
                          {58, "QVCategoryAddDataViewController"},    {77, "QVCategoryAddDataViewController"},
                          {78, "QVCategoryAddDataViewController"},    {82, "QVCategoryAddDataViewController"},
                          {90, "QVCategoryAddDataViewController"},    {72, "QVWorkoutAddDataViewController"},
                          {73, "QVBloodGlucoseAddDataViewController"}, {79, "QVSexualActivityAddDataViewController"},
                          {80, "QVMenstruationAddDataViewController"}, {81, "QVUVExposureAddDataViewController"},
                          {96, "QVInsulinDeliveryAddDataViewController"}, {89, "QVDisplayTypeAddDataViewController"},
                          {6, "QVDisplayTypeAddDataViewController"}};
    for (const auto& f : forms) EXPECT_EQ(_qv_addDataViewControllerClassName(type(f.id)), f.name) << f.id;

    struct Values {
        int64_t id;
        std::vector<int64_t> order;
        // Nothing preselected is a different answer from 0: type 58 starts on the value 0, type 75
        // starts on none.
        std::optional<int64_t> preselected;
    };
    // The order is that of the choices, not of the numbers: type 75 offers 1 before 0, and type 80
    // puts 5 ahead of 1 to 4. Type 79 has no such choice and gives an empty list.
    const Values values[] = {{58, {0, 1}, 0}, {75, {1, 0}, std::nullopt}, {77, {1, 2, 3, 4, 5}, std::nullopt},
                             {78, {1, 2, 3}, std::nullopt}, {80, {5, 1, 2, 3, 4}, std::nullopt}, {79, {}, std::nullopt}};
    for (const auto& v : values) {
        EXPECT_EQ(qv_valueOrderForAddDataViewController(type(v.id)), v.order) << v.id;
        EXPECT_EQ(qv_defaultValueForAddDataViewController(type(v.id)), v.preselected) << v.id;
    }

    // Sleep charts stacked intervals: one section whatever its three labels.
    EXPECT_EQ(qv_stackedChartSectionsCountForTimeScope(type(58), 3), 1);
    // Type 77 gets five sections, as many as it has values in the order above.
    EXPECT_EQ(qv_stackedChartSectionsCountForTimeScope(type(77), 3), 5);
    EXPECT_EQ(qv_stackedChartSectionsCountForTimeScope(type(79), 0), 1) << "no labels";
    // A made-up type with exactly one label covers the lower edge: one label gives one section,
    // the same as no labels at all.
    auto oneLabel = XJDisplayType::initFromDictionary(
        KQDictionary{{"id", 200}, {"name", "One"}, {"kind", "none"}, {"labels", KQDictionary{{"0", "Only"}}}});
    EXPECT_EQ(qv_stackedChartSectionsCountForTimeScope(oneLabel, 2), 1);

    // The options are bits that can be combined: 0x240 for 77 and 78 is 0x200, which 80 has alone,
    // together with 0x40, which 82 has alone. Type 4 sets none.
    const std::pair<int64_t, uint64_t> options[] = {{6, 0x80}, {95, 0x80}, {97, 0x80}, {77, 0x240}, {78, 0x240},
                                                    {80, 0x200}, {82, 0x40}, {96, 0x100}, {4, 0}};
    for (const auto& [id, bits] : options) EXPECT_EQ(qv_interactiveChartOptions(type(id)), bits) << id;

    KQDate start(kStartWallTime);
    // SetUp registers providers and pages but no add form, so this call takes the path where the
    // class name is known and nothing can make it.
    auto form = qv_addDataViewControllerWithProfileUnitControllerInitialStartDate(type(4), profile, nullptr, start);
    EXPECT_FALSE(form) << "no form is registered in this test";
    // The line names both the type and the class, so a missing registration can be found from the
    // log.
    EXPECT_TRUE(log().contains("Display type 4: class QVDisplayTypeAddDataViewController is not available"));
}

TEST_F(QVDisplayTypeDispatchTest, DetailPagesByIdentifier) {
    struct Case {
        int64_t id;
        const char* page;
        int64_t category;
    };
    // In the last column 5 and 9 are categories the dispatch passed on, 0 is a category argument
    // that was null, and -1 is a factory that takes no category.
    const Case cases[] = {
        {58, "QVSleepRoomViewController", 5},       {72, "QVWorkoutsDetailViewController", 0},
        {87, "QVDocumentOverviewViewController", 9}, {101, "QVTachycardiaOverviewViewController", -1},
        {105, "QVBradycardiaOverviewViewController", -1}, {102, "QVMedicalRecordCategoryViewController", -1},
        {113, "QVMedicalRecordCategoryViewController", -1}, {13, "QVDisplayTypeDetailViewController", 0},
        {1, "QVDisplayTypeDetailViewController", 0},  {100, "QVDisplayTypeDetailViewController", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The call gives no category, so the 5 for sleep and the 9 for documents must come from
        // the dispatch itself.
        auto page = made(qv_detailViewControllerWithProfileDisplayDate(type(c.id), profile, date));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->className, c.page);
        EXPECT_EQ(page->category, c.category);
    }
    auto sleep = made(qv_detailViewControllerWithProfileDisplayDate(type(58), profile, date));
    EXPECT_EQ(sleep->title, "Sleep Analysis");
    // This factory takes a list of types, so a single type arrives as a list of one.
    EXPECT_EQ(sleep->displayTypes, std::vector<int64_t>{58});
    EXPECT_EQ(sleep->date, date);
    EXPECT_EQ(made(qv_detailViewControllerWithProfileDisplayDate(type(87), profile, date))->title, "Clinical Documents");
    // Both pages are alive during the comparison, so unequal pointers prove that each call made
    // its own.
    EXPECT_NE(qv_detailViewControllerWithProfileDisplayDate(type(1), profile, date),
              qv_detailViewControllerWithProfileDisplayDate(type(1), profile, date));

    // For these ids no page is the expected answer. The list includes 0 and 200, for which type()
    // may have to make a type up.
    for (int64_t none : {9, 12, 54, 60, 99, 0, 115, 200})
        EXPECT_FALSE(qv_detailViewControllerWithProfileDisplayDate(type(none), profile, date)) << none;
    // Looks at the whole log of this test. A plain none has to stay silent, in contrast to the ids
    // of the next test, which log a fault.
    EXPECT_FALSE(log().contains("No detail view controller")) << "those are not errors";
}

TEST_F(QVDisplayTypeDispatchTest, ProgrammingErrorCasesLogAtFaultLevelAndAnswerNone) {
    // With assertions set to throw, the calls below must still return: an exception out of the
    // dispatch would fail the test.
    setAssertionsThrow(true);
    struct Case {
        int64_t id;
        std::string line;
    };
    // Two kinds of text: 103 and 108 print the type's own description with id and name, while 104
    // and 114 use a fixed text that does not depend on the object passed.
    const Case cases[] = {
        {103, "No detail view controller available for <XJDisplayType 103 Allergies>"},
        {108, "No detail view controller available for <XJDisplayType 108 Conditions>"},
        {104, "Reserved for future view controller"},
        {114, "No detail view controller available for XJDisplayTypeIdentifierEnding"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(qv_detailViewControllerWithProfileDisplayDate(type(c.id), profile, date)) << c.id;
        // The context lookup must give up in the same way as the plain one, and not fall back to
        // some other page.
        EXPECT_FALSE(qv_contextDetailViewControllerWithProfileDisplayDate(type(c.id), profile, date)) << c.id;
        bool found = false;
        // Text and level must match on the same line, and the text in full, not as a part. One
        // match is enough, so this does not tell which of the two calls above logged it.
        for (const auto& line : log().lines())
            found = found || (line.publicText == c.line && line.level == KQLogLevel::Fault);
        EXPECT_TRUE(found) << c.line;
    }
}

TEST_F(QVDisplayTypeDispatchTest, ContextPagesOfTheHeartAreTheHeartRoom) {
    for (int64_t id : {6, 95, 97, 101, 105}) {
        // The cast to Page, not made(), is used because the preferred type is kept on the page
        // itself and not in its record.
        auto room = std::dynamic_pointer_cast<Page>(qv_contextDetailViewControllerWithProfileDisplayDate(type(id), profile, date));
        ASSERT_TRUE(room) << id;
        EXPECT_EQ(room->made.className, "QVHeartRoomViewController");
        EXPECT_EQ(room->made.date, date);
        // Five ids share one page class, so the preferred type is what tells the rooms apart. For
        // id 95 the room must have 95 selected.
        EXPECT_EQ(room->preferred, id);
    }
    // A type outside the heart group falls back to its detail page, and a missing date is accepted
    // on the way.
    EXPECT_EQ(made(qv_contextDetailViewControllerWithProfileDisplayDate(type(13), profile, std::nullopt))->className,
              "QVDisplayTypeDetailViewController");
    // Type 9 has no detail page, and asking for the context page does not produce one either.
    EXPECT_FALSE(qv_contextDetailViewControllerWithProfileDisplayDate(type(9), profile, date));
}

TEST_F(QVDisplayTypeDispatchTest, EveryListClassOfTheTableIsRegisteredAndAnswersWithoutAFaultLine) {
    struct Case {
        int64_t id;
        bool hierarchical;
    };
    // Ids whose class does not depend on the flag appear once, with false. For 75, 100 and 5 the
    // flag chooses the class, so both values are listed.
    const Case cases[] = {{13, false}, {58, false}, {72, false}, {75, true}, {75, false}, {79, false}, {90, false}, {96, false},
                          {100, false}, {100, true}, {101, false}, {104, false}, {105, false}, {5, false}, {5, true}};
    for (const auto& c : cases) {
        const std::string name = _qv_listViewControllerDataProviderClassName(type(c.id), c.hierarchical);
        EXPECT_EQ(_qv_listViewControllerDataProviderClass(type(c.id), c.hierarchical), KQClass::named(name)) << c.id;
        // Needed next to the comparison above, which would also hold if both sides were null for
        // an unregistered name.
        EXPECT_TRUE(KQClass::named(name)) << name;
        // Checked after the lookup, as that is what would write the line. The class name is part
        // of the text, so a line about another class does not count.
        EXPECT_FALSE(log().contains("class " + name + " is not registered")) << name;
    }
    // A registered one answers its class and logs nothing.
    EXPECT_EQ(_qv_addDataViewControllerClass(type(3)), KQClass::named("QVHeightAddDataViewController"));
    // The prefix covers whatever could be logged about type 3 in this test, not just a missing
    // class.
    EXPECT_FALSE(log().contains("Display type 3:"));
}

}  // namespace
