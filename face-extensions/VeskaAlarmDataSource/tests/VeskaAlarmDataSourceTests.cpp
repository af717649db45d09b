// The alarm plug-in against a seeded alarm store: which alarms give elements,
// what an element holds for each kind of source, the failures that answer an
// empty list, and when the engine is asked again.

#include <gtest/gtest.h>

#include "face-extensions/VeskaAlarmDataSource/VeskaAlarmDataSource.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Stands in for the engine: it counts the requests to ask again and does nothing else, so a test
// can compare exact totals after each step.
class CountingEngine : public ZFElementDataSourceDelegate {
public:
    void invalidateElements() override { ++invalidations; }
    int invalidations = 0;
};

class VeskaAlarmTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The plug-in's classes are linked in: its bundle's texts stand in as the main bundle's.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_VESKAALARM_BUNDLE));
        // Alarms hold only an hour and a minute. With the zone pinned to UTC they name the same
        // instants as at(), whatever zone the test machine is in.
        KQIntlTesting::setSystemTimeZoneName("UTC");
        // 8 * 3600 is 28800 seconds past the start, so an alarm at 07:00 has passed for today and
        // one at 09:00 is an hour ahead.
        advance(8 * 3600);  // 08:00 on the first day
    }
    template <class T>
    static std::shared_ptr<T> make() {
        // Goes through the runtime class instead of a constructor, so a source that its class
        // object cannot create fails here as well.
        return kq::as<T>(T::kqClass()->create());
    }
    // Without extra keys the alarm counts as enabled, on this device and not snoozed; tests add
    // only the key that departs from that.
    static KQDictionary alarm(const std::string& id, int hour, int minute, KQDictionary extra = {}) {
        KQDictionary entry{{"alarmID", id}, {"hour", hour}, {"minute", minute}};
        entry.addEntries(extra);
        return entry;
    }
    // Writes the complete list each time, so a later call has to name the earlier alarms again to
    // keep them.
    void seed(const KQArray& alarms) { writeStore(KQPlist::dataFromValue(KQDictionary{{"alarms", alarms}}, KQPlistFormat::XML).value()); }
    void writeStore(const KQData& data) { writeFile(GQAlarmStorePath, data); }
    // The elements the source hands over, asked once.
    static ZFElementList elementsOf(ZFElementDataSource& source, const std::string& section = ZFDefaultSectionIdentifier) {
        ZFElementList got;
        int calls = 0;
        source.getElementsInSection(section, [&](const ZFElementList& elements) {
            got = elements;
            ++calls;
        });
        // The handler has to run exactly once and before the call returns. Without the count, a
        // source that never answers would look the same as one that answers an empty list.
        EXPECT_EQ(calls, 1);
        return got;
    }
    static std::vector<std::string> identifiers(const ZFElementList& elements) {
        std::vector<std::string> ids;
        for (const auto& element : elements) ids.push_back(element->identifier());
        return ids;
    }
    // Counts from midnight of the first day: at(8, 9) is 8 * 3600 + 9 * 60 = 29340 seconds after
    // kStartWallTime.
    static KQDate at(int hour, int minute, int second = 0) {
        return KQDate(kStartWallTime + hour * 3600 + minute * 60 + second);
    }
};

TEST_F(VeskaAlarmTest, OnlyActiveAlarmsOfThisDeviceRingingLaterTodayGiveElementsInRingOrder) {
    // The clock stands at 08:00. The 07:00 alarm next rings tomorrow, and three others fail on one
    // key each. The snoozed one is placed by the end of its snooze, 08:09, not by its own 07:30,
    // so it comes before nine.
    seed({alarm("late", 23, 59), alarm("passed", 7, 0), alarm("nine", 9, 0), alarm("off", 10, 0, {{"enabled", false}}),
          alarm("watch", 11, 0, {{"thisDevice", false}}), alarm("sleep", 12, 0, {{"sleep", true}}),
          alarm("snoozed", 7, 30, {{"snoozedUntil", at(8, 9)}})});
    auto source = make<VeskaAlarmLiveDataSource>();
    auto elements = elementsOf(*source);
    EXPECT_EQ(identifiers(elements), (std::vector<std::string>{"com.orvane.VeskaAlarm.snoozed", "com.orvane.VeskaAlarm.nine",
                                                               "com.orvane.VeskaAlarm.late"}));
}

TEST_F(VeskaAlarmTest, OnlyTheFirstTwentyAlarmsFromNowAreConsidered) {
    // The enabled alarm is the twentieth from now (kept) or the twenty-first (left out).
    for (const auto& [disabledBefore, kept] : {std::pair{19, true}, std::pair{20, false}}) {
        SCOPED_TRACE(disabledBefore);
        KQArray alarms;
        // The disabled alarms ring at 08:30, ahead of nine, and use up places although they give
        // no element. With 19 of them nine is the twentieth and stays; with 20 it is the
        // twenty-first and drops out. The limit therefore applies before disabled alarms are
        // filtered away.
        for (int i = 0; i < disabledBefore; ++i) alarms.add(alarm("off" + std::to_string(i), 8, 30, {{"enabled", false}}));
        alarms.add(alarm("nine", 9, 0));
        seed(alarms);
        EXPECT_EQ(elementsOf(*make<VeskaAlarmLiveDataSource>()).size(), kept ? 1u : 0u);
    }
}

TEST_F(VeskaAlarmTest, ElementsOfEachSourceCarryTheirTextsActionAndOneProvider) {
    seed({alarm("nine", 9, 0), alarm("snoozed", 7, 30, {{"snoozedUntil", at(8, 9)}})});
    auto live = elementsOf(*make<VeskaAlarmLiveDataSource>());
    // The checks below index into the list, so a wrong size has to end the test here.
    ASSERT_EQ(live.size(), 2u);
    // Ring order puts the snooze that ends at 08:09 ahead of 09:00. Both references point at
    // elements owned by the list, which has to stay in scope.
    const auto& snoozed = *live[0];
    const auto& nine = *live[1];

    auto action = kq::as<const ZFElementOpenAction>(nine.action());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->url(), "veskaalarm://list/nine");
    EXPECT_EQ(action->applicationID(), "com.orvane.VeskaAlarm");
    EXPECT_EQ(nine.content()->style(), 1);
    // An alarm that is not snoozed shows its fixed ring time; the snoozed one below shows a date
    // relative to the end of its snooze.
    auto time = kq::as<const ZLVTimeTextProvider>(nine.content()->description1TextProvider);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->date(), at(9, 0));
    EXPECT_EQ(kq::as<const ZLVSimpleTextProvider>(nine.content()->headerTextProvider)->text(), "Alarm");

    auto relative = kq::as<const ZLVRelativeDateTextProvider>(snoozed.content()->description1TextProvider);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->date(), at(8, 9));
    EXPECT_EQ(relative->style(), 2);
    EXPECT_EQ(relative->units(), 0xE0u);
    EXPECT_EQ(kq::as<const ZLVSimpleTextProvider>(snoozed.content()->headerTextProvider)->text(),
              "Snoozing");

    // The live source ties relevance to the ring time as an event date; the demo source below
    // carries the same instant in an absolute provider.
    ASSERT_EQ(nine.relevanceProviders().size(), 1u);
    auto dated = kq::as<const ZFDateRelevanceProvider>(nine.relevanceProviders()[0]);
    ASSERT_TRUE(dated);
    EXPECT_EQ(dated->eventDate(), at(9, 0));

    // The demo source reads the same seeded store. Identifier and action match the live element,
    // and only the kind of relevance provider differs.
    auto demo = elementsOf(*make<VeskaAlarmDemoDataSource>());
    ASSERT_EQ(demo.size(), 2u);
    EXPECT_EQ(demo[1]->identifier(), nine.identifier());
    EXPECT_EQ(kq::as<const ZFElementOpenAction>(demo[1]->action())->url(), "veskaalarm://list/nine");
    ASSERT_EQ(demo[1]->relevanceProviders().size(), 1u);
    auto absolute = kq::as<const ZFAbsoluteRelevanceProvider>(demo[1]->relevanceProviders()[0]);
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->date(), at(9, 0));

    // The two seeded alarms play no part here: the sample source answers its own single element.
    auto sample = elementsOf(*make<VeskaAlarmSampleDataSource>());
    ASSERT_EQ(sample.size(), 1u);
    EXPECT_EQ(kq::as<const ZLVTimeTextProvider>(sample[0]->content()->description1TextProvider)->textAtDate(KQDate::now()),
              "07:00");
    auto position = kq::as<const ZFSampleRelevanceProvider>(sample[0]->relevanceProviders().at(0));
    ASSERT_TRUE(position);
    EXPECT_EQ(position->position(), 1.0);
}

TEST_F(VeskaAlarmTest, AMissingHeaderTextIsEmptyNotItsKey) {
    // A bundle whose table has the plain title only.
    writeFile("Partial.bundle/en.lang/Localizable.strings",
              std::string("<plist version=\"1.0\"><dict><key>UP_NEXT_ALARMS_TITLE</key><string>Alarm</string>"
                          "</dict></plist>"));
    // Replaces the bundle chosen in SetUp, and has to happen before the source is asked for its
    // texts.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(pathUnderRoot("Partial.bundle")));
    seed({alarm("nine", 9, 0), alarm("snoozed", 7, 30, {{"snoozedUntil", at(8, 9)}})});
    auto live = elementsOf(*make<VeskaAlarmLiveDataSource>());
    ASSERT_EQ(live.size(), 2u);
    // The snoozed element comes first, and its title is not in the table. The plain title found on
    // the next line shows that the table itself was loaded.
    EXPECT_EQ(kq::as<const ZLVSimpleTextProvider>(live[0]->content()->headerTextProvider)->text(), "");
    EXPECT_EQ(kq::as<const ZLVSimpleTextProvider>(live[1]->content()->headerTextProvider)->text(), "Alarm");
}

TEST_F(VeskaAlarmTest, TheStoresIdentifierStaysOnePathComponentOfTheURL) {
    // Left as they are, the slash would split the path, the question mark would start a query and
    // the hash a fragment. In the URL they become %2F, %3F and %23, while the element identifier
    // keeps the raw text.
    seed({alarm("a/b?c#d", 9, 0)});
    auto elements = elementsOf(*make<VeskaAlarmLiveDataSource>());
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(kq::as<const ZFElementOpenAction>(elements[0]->action())->url(), "veskaalarm://list/a%2Fb%3Fc%23d");
    EXPECT_EQ(elements[0]->identifier(), "com.orvane.VeskaAlarm.a/b?c#d");
}

TEST_F(VeskaAlarmTest, DemoElementsWithoutADateProviderPassUnchanged) {
    auto plain = ZFElement::initWithIdentifier("x", nullptr, nullptr, {ZFUISampleRelevanceProviderForPosition(0.5)});
    auto demo = VeskaAlarmDemoDataSource::_demoElementsFromElements({plain});
    ASSERT_EQ(demo.size(), 1u);
    // Compares pointers: with no date to carry over, the very same element comes back, not a copy.
    EXPECT_EQ(demo[0], plain);
}

TEST_F(VeskaAlarmTest, FailuresOtherSectionsAndTheBaseClassAnswerAnEmptyList) {
    struct Case {
        const char* name;
        std::optional<std::string> store;  // none: no store at all
        const char* section;
    };
    // A valid store whose alarm would give an element, so in the other-section case the empty
    // answer can only come from the section.
    const KQData plist =
        KQPlist::dataFromValue(KQDictionary{{"alarms", KQArray{alarm("nine", 9, 0)}}}, KQPlistFormat::XML).value();
    const std::string oneAlarm(plist.begin(), plist.end());
    const Case cases[] = {
        {"no store", std::nullopt, ZFDefaultSectionIdentifier},
        {"unreadable store", "not a property list", ZFDefaultSectionIdentifier},
        {"no alarms key", "<plist><dict/></plist>", ZFDefaultSectionIdentifier},
        {"other section", oneAlarm, "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case wrote, or the case without a store would read it. The
        // result is ignored because there may be nothing to remove.
        std::remove(KQRoot::resolve(GQAlarmStorePath).c_str());
        if (c.store) writeFile(GQAlarmStorePath, *c.store);
        // elementsOf also checks for one call of the handler, so a failure has to be answered and
        // may not stay silent.
        EXPECT_TRUE(elementsOf(*make<VeskaAlarmLiveDataSource>(), c.section).empty());
        EXPECT_TRUE(elementsOf(*make<VeskaAlarmDemoDataSource>(), c.section).empty());
    }
    // The base class has no alarms and still answers.
    class Base : public VeskaAlarmDataSource {};
    // Built directly because Base declares no runtime class of its own; make would ask for the
    // inherited one.
    auto base = std::make_shared<Base>();
    EXPECT_TRUE(elementsOf(*base).empty());
}

TEST_F(VeskaAlarmTest, TheEngineIsAskedAgainOnlyForChangesBetweenResumeAndPause) {
    seed({alarm("nine", 9, 0)});
    auto engine = std::make_shared<CountingEngine>();
    auto source = make<VeskaAlarmLiveDataSource>();
    source->setDelegate(engine);
    // A change before resume: the delegate is already set, yet the count has to stay at 0.
    seed({alarm("ten", 10, 0)});
    advance(1);
    EXPECT_EQ(engine->invalidations, 0);

    source->resume();
    // The manager exists only between resume and pause.
    ASSERT_TRUE(source->alarmManager());
    seed({alarm("nine", 9, 0), alarm("ten", 10, 0)});
    advance(1);
    // One change gives exactly one call, which also shows that resume itself asks for nothing.
    EXPECT_EQ(engine->invalidations, 1);
    std::remove(KQRoot::resolve(GQAlarmStorePath).c_str());  // the store is reset
    advance(1);
    // Removing the file counts as a change just as a write does, so the total goes from 1 to 2.
    EXPECT_EQ(engine->invalidations, 2);

    source->pause();
    EXPECT_FALSE(source->alarmManager());
    seed({alarm("eleven", 11, 0)});
    advance(1);
    EXPECT_EQ(engine->invalidations, 2);
}

TEST_F(VeskaAlarmTest, OnlyTheSampleKeyNamesAClass) {
    auto configuration = make<VeskaAlarmBundleConfiguration>();
    EXPECT_EQ(configuration->dataSourceClassForKey(ZFSampleDataSourceKey), VeskaAlarmSampleDataSource::kqClass());
    // The empty key and the live one are answered with nullptr, just like an unknown key.
    for (const char* key : {"", "ZFLiveDataSourceClass", "other"})
        EXPECT_EQ(configuration->dataSourceClassForKey(key), nullptr) << key;
}

}  // namespace
