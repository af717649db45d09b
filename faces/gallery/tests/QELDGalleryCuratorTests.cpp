/*
 * Checks the gallery curators against a simulated paired watch whose OS version and device facts
 * each test chooses. The fixture writes property lists under a test root, asks a curator for its
 * faces and flattens each face to one line of text, so that a whole face can be compared as a
 * string. The first tests cover what the curators share: single instances, the decision to refill
 * a store, colours, slot filling and random types. The later ones run the families over a table of
 * watches and then vary hardware colours, the number system and complication pools. After a
 * version change the tests run pending work before they ask for a list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "faces/gallery/QELDCompanionGalleryFacesCurator.h"
#include "faces/gallery/QELDGalleryFamilyCurators.h"
#include "faces/store/QELDCollectionStore.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

using Curator = QELDCompanionGalleryFacesCurator;
using Table = Curator::ComplicationTable;

// "style [mode=option ...] {slot=complication ...}" of a face.
std::string signature(const std::shared_ptr<QELFace>& face) {
    // Only the text after an option's colon is kept: "QELFaceColorEditOption:7" in mode 10 prints
    // as " 10=7". A mode with no selected option prints nothing, so a missing entry in an expected
    // string means that nothing was selected. Mode 14 is not among the modes printed.
    std::string out = std::to_string(face->faceStyle());
    for (int64_t mode : {10, 11, 12, 13, 15})
        if (auto option = face->selectedOptionForCustomEditModeSlot(mode, std::nullopt))
            out += " " + std::to_string(mode) + "=" + option->substr(option->find(':') + 1);
    // Slots appear in the order the face enumerates them, and the expected strings rely on that
    // order being alphabetical. A slot without a real complication still prints, as
    // "complication-0", while a face with no slots ends in " {}".
    std::string slots;
    face->enumerateComplicationSlotsWithBlock([&](const std::string& slot, bool&) {
        slots += (slots.empty() ? "" : " ") + slot + "=" + face->complicationForSlot(slot)->identifier();
    });
    return out + " {" + slots + "}";
}

// A fixture for one watch described by records on disk. Tests change the records or the registry,
// then read the resulting list as signatures, so a failure shows the style, options and slots of
// the face at once.
class GalleryCuratorTest : public VXPairedWatchTest {
protected:
    // The base set-up goes first because the registry and the watch belong to the base class. The
    // hardware model must stay equal to the key that deviceFacts() writes under, or the facts
    // would describe some other watch. Version 4.0 gives the legacy lists until a test sets a
    // later one.
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        registry->setHardwareModel(watch, "Wrist1,1");
        registry->setSystemVersion(watch, "4.0");
    }
    // The parent folder is created first because the test root need not contain it. Each call
    // writes the whole file, so contents are not merged with an earlier record of the same name.
    void record(const std::string& file, const KQDictionary& contents) {
        const std::string path = pathUnderRoot("/etc/faces/" + file);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        KQPlist::write(contents, path, KQPlistFormat::XML);
    }
    // The record holds just this one model, so passing empty facts also clears what the previous
    // case set. The family table depends on this to return to a plain watch between cases.
    void deviceFacts(KQDictionary facts) { record("devices.plist", {{"Wrist1,1", facts}}); }
    std::shared_ptr<ZLVDevice> device() { return ZLVDevice::deviceForVXDeviceUUID(watch); }
    QELDCollectionStoreRef store(const std::string& collection) {
        return QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(collection, watch);
    }
    // The list a family curator gives this watch now.
    std::vector<std::string> curated(const std::shared_ptr<Curator>& curator) {
        // One store is made on first use and shared by every later call in the test. The curator
        // is asked for its list directly, without the refill decision, so nothing here depends on
        // what the store already holds.
        if (!listStore_) listStore_ = store("Lists");
        std::vector<std::string> out;
        for (const auto& face : curator->_defaultFacesForStore(listStore_)) out.push_back(signature(face));
        return out;
    }
    QELDCollectionStoreRef listStore_;
    int stores_ = 0;
    // Parsing stops at the first character that is not part of the number, so "14 10=102 11=3
    // {...}" yields 14, the face style that signature() puts first.
    static std::vector<int64_t> styles(const std::vector<std::string>& faces) {
        std::vector<int64_t> out;
        for (const auto& f : faces) out.push_back(std::stoll(f));
        return out;
    }
};

// ---- the base ----------------------------------------------------------------------------------

TEST_F(GalleryCuratorTest, OneCuratorPerClassRegisteredAtCreation) {
    // Four threads race to create the same curator. Each writes its own element of a vector that
    // is already at full size, so no lock is needed, and all are joined before the pointers are
    // compared.
    std::vector<std::shared_ptr<QELDCompanionGalleryUpNextFacesCurator>> seen(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = QELDCompanionGalleryUpNextFacesCurator::sharedInstance(); });
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
    // Both pointers are cast to the base type because the two families are unrelated classes whose
    // pointers could not be compared directly.
    EXPECT_NE(std::static_pointer_cast<Curator>(seen[0]),
              std::static_pointer_cast<Curator>(QELDCompanionGalleryPrideFacesCurator::sharedInstance()));

    // Registered: the coordinator's first checkout curates the store.
    QELDCollectionStoreRef checked;
    // The test never calls the curator itself. One face in the store and a finished initial setup
    // therefore show that creating the instance was enough for the coordinator to find it. The
    // handler's result is read only after pending work has run.
    QELDCollectionCoordinator::sharedInstance()->checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
        QELCollectionIdentifierUpNextFaces, watch, [&](const QELDCollectionStoreRef& s) { checked = s; });
    runUntilIdle();
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->orderedUUIDs().size(), 1u);
    EXPECT_TRUE(checked->isInitialSetupComplete());
}

// A store is refilled if it was never set up, if it has no faces, or if it carries another build
// version. Only a store that is set up, not empty and of the current build keeps its faces. Each
// of the three refill cases breaks just one of those conditions.
TEST_F(GalleryCuratorTest, TheCurationDecision) {
    struct Case {
        const char* name;
        bool setUp;
        int extraFaces;
        const char* build;  // none: the current one
        bool refilled;
    };
    auto curator = QELDCompanionGalleryUpNextFacesCurator::sharedInstance();
    for (const Case& c : {Case{"never set up", false, 2, nullptr, true}, Case{"current", true, 2, nullptr, false},
                          Case{"emptied", true, 0, nullptr, true}, Case{"other build", true, 2, "OLD1", true}}) {
        SCOPED_TRACE(c.name);
        // The first two letters of the case name make the collection identifier: "current" gives
        // "Casecu" and "emptied" gives "Caseem". Each case thus has a store of its own, and a new
        // case needs a name that starts with a different pair.
        auto s = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(std::string("Case") + c.name[0] + c.name[1], watch);
        std::vector<KQUUID> old;
        for (int i = 0; i < c.extraFaces; ++i) {
            // Style 99 and remembered random identifiers mark the old faces, so they can be told
            // from the single style 21 face that a refill brings.
            old.push_back(KQUUID::random());
            s->addFaceForUUID(QELFace::faceWithStyle(99), old.back());
        }
        s->setBuildVersion(c.build ? c.build : QELBuildVersion());
        if (c.setUp) s->markInitialSetupComplete();
        runUntilIdle();
        int completions = 0;
        curator->curateCollectionStoreCompletion(s, [&] { ++completions; });
        runUntilIdle();
        // The completion has to run exactly once on both paths, including the one where the store
        // is left as it was.
        EXPECT_EQ(completions, 1);
        auto order = s->orderedUUIDs();
        if (c.refilled) {
            ASSERT_EQ(order.size(), 1u);
            EXPECT_EQ(s->faceForUUID(order[0])->faceStyle(), 21);
            // A refill replaces the old faces instead of adding to them: the count is one, and its
            // identifier is none of the old ones. The build version and the setup mark are also
            // brought up to date, without which the next curation would refill again.
            for (const auto& u : old) EXPECT_NE(order[0], u);
            EXPECT_EQ(s->buildVersion(), QELBuildVersion());
            EXPECT_TRUE(s->isInitialSetupComplete());
        } else {
            // Comparing the whole order shows that no face was added, dropped, moved or given a
            // new identifier.
            EXPECT_EQ(order, old);
        }
    }
}

TEST_F(GalleryCuratorTest, TheListByOSVersionWithItsFallBacks) {
    struct Case {
        const char* version;
        std::vector<int64_t> solar;  // legacy: no complications; Gleven: the table
        size_t solarSlotsFilled;
        size_t newFaces;             // legacy 4 on this watch; Gleven B adds one
    };
    // The versions sit on both sides of each boundary. 4.255.255 still gets the legacy list, 5.0
    // and 5.0.255 get the Gleven one, and 5.1 is the first for Gleven B. The solar family gives
    // the same single face at 5.1 as at 5.0, with both slots filled, while the new-faces family
    // stays at four until 5.1 makes it five.
    for (const Case& c : {Case{"4.255.255", {8}, 0, 4}, Case{"5.0", {8}, 2, 4}, Case{"5.0.255", {8}, 2, 4},
                          Case{"5.1", {8}, 2, 5}}) {
        SCOPED_TRACE(c.version);
        registry->setSystemVersion(watch, c.version);
        runUntilIdle();
        auto solar = curated(QELDCompanionGallerySolarFacesCurator::sharedInstance());
        ASSERT_EQ(styles(solar), c.solar);
        const size_t filled = c.solarSlotsFilled;
        EXPECT_EQ(solar[0].find("complication-1") != std::string::npos && solar[0].find("complication-10") != std::string::npos,
                  filled == 2)
            << solar[0];
        EXPECT_EQ(curated(QELDCompanionGalleryNewFacesCurator::sharedInstance()).size(), c.newFaces);
    }
}

TEST_F(GalleryCuratorTest, StandardColoursByVersionAreBuiltOnce) {
    auto colors = [&](const char* version) {
        registry->setSystemVersion(watch, version);
        runUntilIdle();
        return Curator::standardColorsWithColorClassForDevice(QELFaceColorEditOption, device());
    };
    auto values = [](const std::shared_ptr<const Curator::Options>& options) {
        std::vector<int64_t> out;
        for (const auto& o : *options) out.push_back(o->value());
        return out;
    };
    // The second request for the same version is compared by pointer, not by value. It passes only
    // if the same list object comes back, although the device is looked up again for every call.
    // From 5.0 the list shares no colour with the legacy one.
    auto legacy = colors("4.255.255");
    EXPECT_EQ(values(legacy), (std::vector<int64_t>{32, 19, 20, 17, 21, 1, 9, 6}));
    EXPECT_EQ(colors("4.255.255"), legacy);
    EXPECT_EQ(values(colors("5.0")), (std::vector<int64_t>{45, 47, 49, 50, 51, 46, 48, 52}));
}

TEST_F(GalleryCuratorTest, FillingSlotsFromATable) {
    // Style 100 is defined just for this test: three slots, with complication type 9 disabled. The
    // pool for type 5 has two entries, one fewer than the slots, so that filling all three has to
    // wrap around.
    record("styles.plist", {{"100", KQDictionary{{"Slots", KQArray{"a", "b", "c"}}, {"DisabledComplicationTypes", KQArray{9}}}}});
    record("complications.plist", {{"5", KQArray{"p1", "p2"}}});
    struct Case {
        const char* name;
        std::optional<Table> table;
        bool repeats;
        std::string expected;
    };
    // Slot b prefers 10 and then 7. Without repeats slot a has already used 10, so b gets 7; with
    // repeats it gets 10 as well. Slot c wants only the disabled type 9 and stays at
    // complication-0. With type 5 everywhere the pool is dealt in order, p1, p2 and then p1 again.
    // Without a table all slots stay at complication-0.
    for (const Case& c : {
             Case{"no repeats", Table{{"a", {10}}, {"b", {10, 7}}, {"c", {9}}}, false,
                  "100 {a=complication-10 b=complication-7 c=complication-0}"},
             Case{"repeats", Table{{"a", {10}}, {"b", {10, 7}}, {"c", {9}}}, true,
                  "100 {a=complication-10 b=complication-10 c=complication-0}"},
             Case{"pool of type 5", Table{{"a", {5}}, {"b", {5}}, {"c", {5}}}, true, "100 {a=p1 b=p2 c=p1}"},
             Case{"no table", std::nullopt, false, "100 {a=complication-0 b=complication-0 c=complication-0}"},
         }) {
        // The face is made anew for every case, so slots filled by one table cannot influence the
        // next.
        auto face = QELFace::defaultFaceOfStyle(100, device());
        Curator::_setComplicationsOnFaceCanRepeat(c.table, face, c.repeats);
        EXPECT_EQ(signature(face), c.expected) << c.name;
    }
}

TEST_F(GalleryCuratorTest, ColourHandOutRandomTypesAndTheirPairing) {
    auto face = QELFace::defaultFaceOfStyle(1, device());
    Curator::Options none, alsoNone;
    const auto updateColor =
        Curator::_updateFaceColorForGalleryFaceColorEditOptionClassAvailableHardwareSpecificColorOptionsAvailableColorOptions;
    // With both lists empty there is no colour to give: the call returns false and leaves mode 10
    // unselected.
    EXPECT_FALSE(updateColor(face, QELFaceColorEditOption, none, alsoNone));
    EXPECT_FALSE(face->selectedOptionForCustomEditModeSlot(10, std::nullopt));
    Curator::Options hardware{QELFaceColorEditOption.optionWithFaceColor(7, device())};
    Curator::Options further{QELFaceColorEditOption.optionWithFaceColor(3, device()),
                             QELFaceColorEditOption.optionWithFaceColor(7, device())};
    // The hardware list is served first, so the face gets 7 although the further list begins with
    // 3. The chosen colour is then removed from both lists, which leaves 3 alone in the second.
    // Callers can pass the same lists for face after face without handing out a colour twice.
    EXPECT_TRUE(updateColor(face, QELFaceColorEditOption, hardware, further));
    EXPECT_EQ(face->selectedOptionForCustomEditModeSlot(10, std::nullopt), "QELFaceColorEditOption:7");
    EXPECT_TRUE(hardware.empty());
    ASSERT_EQ(further.size(), 1u);
    EXPECT_EQ(further[0]->value(), 3);

    // A result of 0 means that none of the supported types may be drawn, as with 2, 6 and 99. With
    // 2 and 17 the answer has to be 17 each time; the call is repeated because one random draw
    // could hit it by chance.
    EXPECT_EQ(Curator::_randomComplicationTypeWithSupportedComplicationTypesUsedComplicationTypes({2, 6, 99}, {}), 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Curator::_randomComplicationTypeWithSupportedComplicationTypesUsedComplicationTypes({2, 17}, {}), 17u);
    // The fixed seed makes the draws repeatable, so the check that 50 of them reach all three
    // types cannot fail now and then.
    QELRandomTesting::seed(7);
    std::set<uint64_t> drawn;
    for (int i = 0; i < 50; ++i) drawn.insert(Curator::_randomComplicationTypeWithSupportedComplicationTypesUsedComplicationTypes({1, 3, 4}, {}));
    EXPECT_EQ(drawn, (std::set<uint64_t>{1, 3, 4}));
    // Types 10 and 22 count as a pair: using either marks both as used. Adding 22 to a set with 4
    // gives 4, 10 and 22, and adding 10 to an empty set gives 10 and 22.
    EXPECT_EQ(Curator::_addUsedComplicationTypeToUsedComplicationTypes(22, {4}), (std::set<uint64_t>{4, 10, 22}));
    EXPECT_EQ(Curator::_addUsedComplicationTypeToUsedComplicationTypes(10, {}), (std::set<uint64_t>{10, 22}));
}

// ---- the families --------------------------------------------------------------------------------

TEST_F(GalleryCuratorTest, FamilyListsByWatch) {
    // Each row pairs a watch with the styles a family must give it, in order. The curator is held
    // as a function, not as an instance, so it is fetched only after the row's facts and version
    // are in place.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Curator>()> curator;
        const char* version;
        KQDictionary facts;
        std::vector<int64_t> styles;
        std::string first;  // the first face's signature ("" not checked)
    };
    const KQDictionary brintel{{"Brintel", true}};
    // The restricted options are listed per option class, so one watch can offer different
    // hardware colours to different families. Color 32 is also in the legacy standard list and 61
    // is not, which is why the color family grows by one face, from eight to nine, and not by two.
    const KQDictionary twoHardwareColours{
        {"RestrictedOptions", KQDictionary{{"QELFaceColorModularEditOption", KQArray{60, 61}},
                                           {"QELFaceColorEditOption", KQArray{61, 32}},
                                           {"QELPaletteColorEditOption", KQArray{9}}}}};
    // Rows for the same family show what a fact changes. The tavrek list grows from five faces to
    // nine with both facts set. The new-faces list keeps 27, 32, 31, 28 on every watch and puts
    // 30, 29, 23 before them on a brintel one, led by 14 or 19 depending on the collection type.
    // Option counts set the length of a sweep: three themes give three time-lapse faces, two
    // vistas give two astronomy faces, and no style options give an empty laurex analog list.
    const std::vector<Case> cases{
        {"modular, no hardware colours", [] { return QELDCompanionGalleryModularFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(8, 4),
         "4 10=200 {bottom-center=complication-7 bottom-left=complication-19 bottom-right=complication-15 "
         "center=complication-10 top-left=complication-1}"},
        {"modular, two hardware colours", [] { return QELDCompanionGalleryModularFacesCurator::sharedInstance(); }, "4.0",
         twoHardwareColours, std::vector<int64_t>(9, 4), ""},
        {"color, hardware colour in the standard list", [] { return QELDCompanionGalleryColorFacesCurator::sharedInstance(); },
         "4.0", twoHardwareColours, std::vector<int64_t>(9, 3), ""},
        {"chronograph", [] { return QELDCompanionGalleryChronograhFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(8, 2), ""},
        {"extra large", [] { return QELDCompanionGalleryExtraLargeFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(8, 12), "12 10=32 {}"},
        {"tavrek, plain watch", [] { return QELDCompanionGalleryTavrekFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(5, 14), "14 10=102 11=3 13=1 {bottom=complication-1 top=complication-11}"},
        {"tavrek, brintel and pathkin", [] { return QELDCompanionGalleryTavrekFacesCurator::sharedInstance(); }, "4.0",
         {{"Brintel", true}, {"Pathkin", true}}, std::vector<int64_t>(9, 14), ""},
        {"new, plain watch", [] { return QELDCompanionGalleryNewFacesCurator::sharedInstance(); }, "4.0", {}, {27, 32, 31, 28}, ""},
        {"new, brintel laurex edition, 5.1", [] { return QELDCompanionGalleryNewFacesCurator::sharedInstance(); }, "5.1",
         {{"Brintel", true}, {"CollectionType", 6}}, {19, 30, 29, 23, 27, 32, 31, 28, 3, 3}, ""},
        {"new, tavrek edition", [] { return QELDCompanionGalleryNewFacesCurator::sharedInstance(); }, "4.0",
         {{"Brintel", true}, {"CollectionType", 5}}, {14, 30, 29, 23, 27, 32, 31, 28}, ""},
        {"laurex analog, gleven", [] { return QELDCompanionGalleryLaurexAnalogFacesCurator::sharedInstance(); }, "5.0", {},
         std::vector<int64_t>(11, 19),
         "19 10=2 11=3 {bottom-center=laurex-app-launcher top-left=complication-22 top-right=complication-7}"},
        {"laurex analog, no style options", [] { return QELDCompanionGalleryLaurexAnalogFacesCurator::sharedInstance(); }, "4.0",
         {{"OptionCounts", KQDictionary{{"QELLaurexAnalogStyleEditOption", 0}}}}, {}, ""},
        {"laurex digital, gleven", [] { return QELDCompanionGalleryLaurexDigitalFacesCurator::sharedInstance(); }, "5.0", {},
         std::vector<int64_t>(4, 20), "20 10=2 13=3 {bottom=laurex-app-launcher slot1=complication-7 slot2=complication-22}"},
        {"utility, date rule", [] { return QELDCompanionGalleryUtilityFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(4, 0),
         "0 11=3 {bottom-center=complication-10 date=date-style-4 top-left=complication-7 top-right=complication-19}"},
        {"numerals, other number system", [] { return QELDCompanionGalleryNumeralsFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(7, 18), "18 10=19 13=0 {slot1=complication-7}"},
        {"color, gleven B with four styles", [] { return QELDCompanionGalleryColorFacesCurator::sharedInstance(); }, "5.1", {},
         std::vector<int64_t>(12, 3), ""},
        {"smoke, one colourless option", [] { return QELDCompanionGallerySmokeFacesCurator::sharedInstance(); }, "4.0",
         {{"Brintel", true}, {"ColorlessOptions", KQDictionary{{"QELSmokeColorEditOption", KQArray{2}}}}},
         std::vector<int64_t>(6, 28), "28 10=0 15=1 {bottom-center=complication-1 top-left=complication-22 top-right=complication-12}"},
        {"glenmoor analog, one type 5", [] { return QELDCompanionGalleryGlenmoorAnalogFacesCurator::sharedInstance(); }, "4.0",
         {}, std::vector<int64_t>(4, 30), ""},
        {"glenmoor digital, one type 5", [] { return QELDCompanionGalleryGlenmoorDigitalFacesCurator::sharedInstance(); }, "4.0",
         {}, std::vector<int64_t>(4, 29), ""},
        {"breathe", [] { return QELDCompanionGalleryBreatheFacesCurator::sharedInstance(); }, "4.0", {}, {27, 27, 27},
         "27 12=0 {bottom-center=complication-19 top-left=complication-15 top-right=complication-22}"},
        {"pathkin", [] { return QELDCompanionGalleryPathkinFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(4, 24),
         "24 11=3 {bottom-center=complication-10 top-left=complication-24 top-right=complication-25}"},
        {"activity", [] { return QELDCompanionGalleryActivityFacesCurator::sharedInstance(); }, "4.0", {}, {16, 16, 17},
         "16 11=1 {bottom-center=complication-15 top-left=complication-22 top-right=complication-18}"},
        {"dapper pair", [] { return QELDCompanionGalleryDapperPairFacesCurator::sharedInstance(); }, "4.0", {}, {10, 10},
         "10 12=0 {bottom-center=complication-8 top-left=complication-1 top-right=complication-10}"},
        {"motion, date rule", [] { return QELDCompanionGalleryMotionFacesCurator::sharedInstance(); }, "4.0", {}, {6, 6, 6},
         "6 12=1 {bottom=complication-15 date=date-style-4 top-right=complication-10}"},
        {"time-lapse sweep", [] { return QELDCompanionGalleryTimelapseFacesCurator::sharedInstance(); }, "4.0",
         {{"OptionCounts", KQDictionary{{"QELTimelapseThemeEditOption", 3}}}}, {7, 7, 7}, ""},
        {"kaleidoscope sweep", [] { return QELDCompanionGalleryKaleidoscopeFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(4, 23),
         "23 12=0 15=0 {bottom-center=complication-1 top-left=complication-19 top-right=complication-15}"},
        {"up next", [] { return QELDCompanionGalleryUpNextFacesCurator::sharedInstance(); }, "5.1", {}, {21}, ""},
        {"infinity", [] { return QELDCompanionGalleryInfinityFacesCurator::sharedInstance(); }, "4.0", {}, {25},
         "25 {bottom=complication-0 top-right=complication-1}"},
        {"pride", [] { return QELDCompanionGalleryPrideFacesCurator::sharedInstance(); }, "4.0", {}, {26}, ""},
        {"metallic, plain watch", [] { return QELDCompanionGalleryMetallicFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(4, 31), "31 10=0 15=0 {bottom-center=complication-1 top-left=complication-22 top-right=complication-12}"},
        {"fire and water, brintel", [] { return QELDCompanionGalleryFireWaterFacesCurator::sharedInstance(); }, "4.0", brintel,
         std::vector<int64_t>(8, 32), ""},
        {"laurex digital, legacy", [] { return QELDCompanionGalleryLaurexDigitalFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(4, 20), "20 13=3 {bottom=laurex-app-launcher slot1=complication-7 slot2=complication-22}"},
        {"laurex analog, legacy on a pathkin watch", [] { return QELDCompanionGalleryLaurexAnalogFacesCurator::sharedInstance(); },
         "4.0", {{"Pathkin", true}}, std::vector<int64_t>(4, 19),
         "19 10=100 11=3 {bottom-center=laurex-app-launcher top-left=complication-22 top-right=complication-7}"},
        {"color, legacy", [] { return QELDCompanionGalleryColorFacesCurator::sharedInstance(); }, "4.0", {},
         std::vector<int64_t>(8, 3),
         "3 10=32 15=0 {bottom-left=complication-17 bottom-right=complication-15 top-left=complication-19 top-right=complication-7}"},
        {"simple, hardware colour on every face", [] { return QELDCompanionGallerySimpleFacesCurator::sharedInstance(); }, "4.0",
         twoHardwareColours, std::vector<int64_t>(4, 1),
         "1 10=61 11=3 {bottom-left=complication-17 bottom-right=complication-12 date=complication-0 top-left=complication-2 "
         "top-right=complication-22}"},
        {"solar, gleven", [] { return QELDCompanionGallerySolarFacesCurator::sharedInstance(); }, "5.0", {}, {8},
         "8 {bottom=complication-10 top-right=complication-1}"},
        {"astronomy, legacy", [] { return QELDCompanionGalleryAstronomyFacesCurator::sharedInstance(); }, "4.0", {}, {9},
         "9 {bottom=complication-0 top-right=complication-0}"},
        {"astronomy, gleven sweep", [] { return QELDCompanionGalleryAstronomyFacesCurator::sharedInstance(); }, "5.0",
         {{"OptionCounts", KQDictionary{{"QELAstronomyVistaEditOption", 2}}}}, {9, 9}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deviceFacts(c.facts);
        registry->setSystemVersion(watch, c.version);
        runUntilIdle();
        // Several rows use the same shared curator under different facts, so its list has to
        // follow the watch as it is now and not as it was in an earlier row.
        auto faces = curated(c.curator());
        EXPECT_EQ(styles(faces), c.styles);
        // A wrong style list is reported without ending the test, so the list may be empty here
        // even when a signature is expected. The check keeps the first element from being read in
        // that case.
        if (!c.first.empty() && !faces.empty()) {
            EXPECT_EQ(faces[0], c.first);
        }
    }
}

TEST_F(GalleryCuratorTest, HardwareColoursComeFirstAndOnce) {
    deviceFacts({{"RestrictedOptions", KQDictionary{{"QELFaceColorModularEditOption", KQArray{60, 19}}}}});
    auto faces = curated(QELDCompanionGalleryModularFacesCurator::sharedInstance());
    ASSERT_EQ(faces.size(), 9u);
    // Cuts out the text between "10=" and the next space, so "4 10=200 {...}" gives "200". Options
    // are printed before slots, so the first match is the colour mode.
    auto colour = [](const std::string& f) { return f.substr(f.find("10=") + 3, f.find(' ', f.find("10=")) - f.find("10=") - 3); };
    std::vector<std::string> colours;
    for (const auto& f : faces) colours.push_back(colour(f));
    // 19 is also a standard colour: used once.
    EXPECT_EQ(colours, (std::vector<std::string>{"200", "60", "19", "32", "20", "17", "21", "1", "9"}));
}

TEST_F(GalleryCuratorTest, NumbersAndPoolsChangeTheLists) {
    // With this record the list has eight faces and begins with style 7. The family table, which
    // writes no locale record, expects seven faces beginning with style 0.
    record("locale.plist", {{"NumberSystem", 1}});
    auto numerals = curated(QELDCompanionGalleryNumeralsFacesCurator::sharedInstance());
    ASSERT_EQ(numerals.size(), 8u);
    EXPECT_NE(numerals[0].find("13=7"), std::string::npos);

    struct Case {
        int pool;
        size_t analog, digital;
        std::string analogThird, digitalFifth;
    };
    // The pool size decides whether a late face can use type 5. The fifth digital face falls back
    // to complication-39 with two entries and takes a pool entry from three on. The third analog
    // face needs four and shows complication-1 below that. Both lists have five faces at each
    // size, against four in the family table, where no pool is recorded.
    for (const Case& c : {Case{2, 5, 5, "bezel=complication-1", "bottom-center=complication-39"},
                          Case{3, 5, 5, "bezel=complication-1", "bottom-center=p"},
                          Case{4, 5, 5, "bezel=p", "bottom-center=p"}}) {
        SCOPED_TRACE(c.pool);
        KQArray pool;
        // The entries are named p0, p1 and so on, and the expectations end in just "p", so they
        // accept any pool entry and do not fix which one is dealt.
        for (int i = 0; i < c.pool; ++i) pool.add("p" + std::to_string(i));
        record("complications.plist", {{"5", pool}});
        auto analog = curated(QELDCompanionGalleryGlenmoorAnalogFacesCurator::sharedInstance());
        auto digital = curated(QELDCompanionGalleryGlenmoorDigitalFacesCurator::sharedInstance());
        // The sizes are asserted, not merely expected, because the third analog and the fifth
        // digital face are read by index next.
        ASSERT_EQ(analog.size(), c.analog);
        ASSERT_EQ(digital.size(), c.digital);
        EXPECT_NE(analog[2].find(c.analogThird), std::string::npos) << analog[2];
        EXPECT_NE(digital[4].find(c.digitalFifth), std::string::npos) << digital[4];
        EXPECT_NE(digital[4].find("date=date-style-8"), std::string::npos);
    }
}

TEST_F(GalleryCuratorTest, TheChronographPaletteIsRebuiltOnlyForAnotherDevice) {
    // This device is kept for the whole test, so the last call, which looks the same watch up
    // again, has to work with a different object. The palette is tied to the device object and not
    // to the watch: the same object returns the same palette pointer, another object a new one.
    auto first = device();
    auto palette = QELDChronographOrderedColorEditOptionsForDevice(first);
    ASSERT_EQ(palette->size(), 8u);
    EXPECT_EQ((*palette)[1]->value(), 4);
    EXPECT_EQ(QELDChronographOrderedColorEditOptionsForDevice(first), palette);
    EXPECT_NE(QELDChronographOrderedColorEditOptionsForDevice(device()), palette);
}

}  // namespace
