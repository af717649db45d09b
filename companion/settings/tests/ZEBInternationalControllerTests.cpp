/*
 * Checks how the international pane reads, validates and writes the watch's language, locale,
 * numbering system and calendar. The fixture hands the pane a fixed description of the watch's
 * locales by calling its answer handler directly, so a test decides whether a step happens before
 * or after the answer. Values are stored and read back through accessors on the watch's global
 * domain, while the manager's journal and the posted notification names show what was sent and
 * announced. Many tests put a starting locale in that domain first, because the pane works out its
 * results from the stored values.
 */
#include <gtest/gtest.h>

#include "companion/settings/international/ZEBInternationalController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/intl/KQLocale.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// The answer used by most tests, with entries chosen to conflict or fall short. Arabic has two
// numbering systems, English one and French none. Thailand has a region-wide calendar default and
// a different one for its exact locale. The default for SA, islamic, is missing from the supported
// calendars.
KQDictionary localesInfo() {
    return KQDictionary{
        {kJUSLocalesInfoSystemLanguagesKey, KQArray{"en", "en-GB", "fr", "pt", "ja"}},
        {kJUSLocalesInfoAvailableLocaleIdentifiers, KQArray{"en", "en_US", "en_GB", "fr", "fr_FR", "ar", "ar_EG", "th_TH"}},
        {kJUSLocalesInfoDefaultNumberingSystems, KQDictionary{{"ar", KQArray{"arab", "latn"}}, {"en", KQArray{"latn"}}}},
        {kJUSLocalesInfoSupportedCalendars, KQArray{"gregorian", "japanese", "buddhist"}},
        {kJUSLocalesInfoDefaultCalendars, KQDictionary{{"*_TH", "buddhist"}, {"th_TH", "gregorian"}, {"*_SA", "islamic"}}},
    };
}

// Keeps a pane on a navigation stack with its rows and table already built, plus helpers to seed
// the watch's domain and to read what was written, pushed and posted.
class ZEBInternationalControllerTests : public ZEBSettingsListTestBase {
protected:
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        startWatch();
        // A long timeout keeps the request for locales from expiring while a test holds back the
        // answer.
        JUSManagerTesting::setTimeout(60);
        pane_ = ZEBInternationalController::init();
        // The pane is pushed over a plain root list, so that pages it opens have a stack to land
        // on.
        nav_ = UXNavigationController::initWithRootViewController(XTListController::init());
        nav_->pushViewControllerAnimated(pane_, false);
        // Rows and sections are built here because taps and index path lookups need them.
        pane_->specifiers();
        pane_->table()->numberOfSections();
    }
    // Calls the handler directly, so no message has to travel and the answer has been handled on
    // return.
    void answer() { pane_->handleLocalesInfoError(localesInfo(), nullptr); }
    // Each call makes a new accessor, so a check does not depend on values another accessor is
    // holding.
    std::shared_ptr<QEJDomainAccessor> domain() { return QEJDomainAccessor::initWithDomainOrNoWatch(ZEBTrovikGlobalDomain); }
    // Writes behind the pane's back, straight into the domain, and synchronizes so the next reader
    // finds the value.
    void store(const std::string& key, const KQValue& value) {
        auto d = domain();
        d->setObjectForKey(value, key);
        d->synchronize();
    }
    KQValue stored(const std::string& key) {
        auto d = domain();
        d->synchronize();
        return d->objectForKey(key);
    }
    // The keys pushed, one line per request.
    static std::vector<std::string> pushes() {
        std::vector<std::string> out;
        for (const auto& request : QEJManager::journal()) {
            std::string line;
            // Keys sent together are joined by a space, so a single line with two names means one
            // request carrying both.
            for (const auto& key : request.keys) line += (line.empty() ? "" : " ") + key;
            out.push_back(line);
        }
        return out;
    }
    static std::vector<std::string> posted() {
        auto names = KQKelpraTesting::postedNames();
        // Keeps just the names that begin with this prefix, so unrelated posts do not upset the
        // exact comparisons.
        std::erase_if(names, [](const std::string& n) { return n.find("com.orvane.veska.watch") != 0; });
        return names;
    }
    // The two keys contradict each other, but storing both shows whether a change removes both or
    // only one. Clearing the journal afterwards leaves the later push checks with what the pane
    // itself sends.
    void storeHourCycleKeys() {
        store(ZEBForce12HourTimeKey, true);
        store(ZEBForce24HourTimeKey, true);
        QEJManager::clearJournal();
    }
    std::shared_ptr<ZEBInternationalController> pane_;
    std::shared_ptr<UXNavigationController> nav_;
};

// With nothing stored the pane falls back to "en" and "en_US". A value of the wrong kind is not
// converted: a bare string in place of a language array gives the fallback again, and a number or
// a 200-character identifier gives no locale.
TEST_F(ZEBInternationalControllerTests, StoredValuesFallBackWhenAbsentOrMalformed) {
    EXPECT_EQ(pane_->languageSelector()->orvaneLanguages(), (std::vector<std::string>{"en"}));
    EXPECT_EQ(pane_->localeSelector()->currentLocaleIdentifier(), "en_US");
    store(ZEBOrvaneLanguagesKey, "fr");
    store(ZEBOrvaneLocaleKey, 42);
    EXPECT_EQ(pane_->languageSelector()->orvaneLanguages(), (std::vector<std::string>{"en"}));
    EXPECT_FALSE(pane_->localeSelector()->currentLocale());
    store(ZEBOrvaneLocaleKey, std::string(200, 'a'));
    EXPECT_FALSE(pane_->localeSelector()->currentLocaleIdentifier());
}

TEST_F(ZEBInternationalControllerTests, ALanguageIsStoredWithItsCJFallbackPushedAndAnnounced) {
    KQLocale::setCurrentLocaleIdentifier("en_US");
    // Without a fallback the stored array has one entry, and with one it has two, the chosen
    // language first. Each call makes one push and one announcement.
    pane_->languageSelector()->setLanguageFallback("fr", std::nullopt);
    EXPECT_EQ(stored(ZEBOrvaneLanguagesKey), KQValue(KQArray{"fr"}));
    pane_->languageSelector()->setLanguageFallback("fr", std::string("zh-Hant"));
    EXPECT_EQ(stored(ZEBOrvaneLanguagesKey), KQValue(KQArray{"fr", "zh-Hant"}));
    EXPECT_EQ(pushes(), (std::vector<std::string>{"OrvaneLanguages", "OrvaneLanguages"}));
    EXPECT_EQ(posted(), (std::vector<std::string>{ZEBWatchLanguageChangedNotification, ZEBWatchLanguageChangedNotification}));
}

// Both numbering changes keep the language and region, so the user's 12 or 24 hour choice stays.
// Moving to fr_FR changes them, and the choice is dropped.
TEST_F(ZEBInternationalControllerTests, ANumberingOnlyChangeKeepsTheHourCycleKeysAnyOtherLocaleChangeRemovesBoth) {
    answer();
    store(ZEBOrvaneLocaleKey, "ar_EG");
    storeHourCycleKeys();
    // Arabic lists arab first, which makes it the default. Choosing latn therefore needs a keyword
    // in the identifier, while going back to arab removes it.
    pane_->setNumberingSystemSpecifier("latn", nullptr);
    EXPECT_EQ(stored(ZEBOrvaneLocaleKey), KQValue("ar_EG@numbers=latn"));
    EXPECT_EQ(stored(ZEBForce12HourTimeKey), KQValue(true));
    EXPECT_EQ(pushes(), (std::vector<std::string>{"OrvaneLocale"}));
    // The default numbering system drops the keyword.
    pane_->setNumberingSystemSpecifier("arab", nullptr);
    EXPECT_EQ(stored(ZEBOrvaneLocaleKey), KQValue("ar_EG"));

    QEJManager::clearJournal();
    pane_->localeSelector()->setLocale("fr_FR");
    EXPECT_TRUE(stored(ZEBForce12HourTimeKey).isNil());
    EXPECT_TRUE(stored(ZEBForce24HourTimeKey).isNil());
    // The locale goes out first, and the two removed hour-cycle keys follow together in a second
    // request.
    EXPECT_EQ(pushes(), (std::vector<std::string>{"OrvaneLocale", "OrvaneICUForce12HourTime OrvaneICUForce24HourTime"}));
    EXPECT_EQ(posted().back(), ZEBWatchLocaleChangedNotification);
}

TEST_F(ZEBInternationalControllerTests, NumberingSystemsComeThroughTheParentChainAndTheRowNeedsTwo) {
    store(ZEBOrvaneLocaleKey, "ar_EG");
    // Before the answer the pane knows no numbering systems, so there is no row, even for an
    // Arabic locale.
    EXPECT_FALSE(pane_->numberingSystemSpecifier());
    answer();
    // The table has no entry for ar_EG, so the lookup moves up to its parent, ar, and finds two
    // systems.
    EXPECT_EQ(pane_->numberingSystemsValues(), (KQArray{"arab", "latn"}));
    ASSERT_TRUE(pane_->numberingSystemSpecifier());
    const auto rows = ids(pane_->specifiers());
    EXPECT_EQ(*(std::find(rows.begin(), rows.end(), "LOCALE") + 1), "NUMBERING_SYSTEM");
    EXPECT_EQ(pane_->numberingSystem(nullptr).stringValue(), "arab");
    EXPECT_EQ(pane_->numberingSystemsTitles().size(), 2u);
    // The store bypasses the pane, so the row has to be reloaded explicitly. The parent of en_GB
    // is en, which has one system and so offers no choice.
    store(ZEBOrvaneLocaleKey, "en_GB");
    pane_->reloadNumberingSystemSpecifier();
    EXPECT_FALSE(pane_->numberingSystemSpecifier());
    // Neither fr_FR nor its parent fr is in the table, which gives an empty list and not an error.
    store(ZEBOrvaneLocaleKey, "fr_FR");
    EXPECT_EQ(pane_->numberingSystemsValues().size(), 0u);
}

TEST_F(ZEBInternationalControllerTests, CalendarsFollowTheRegionWideDefaultAndTheWatchsSupport) {
    answer();
    EXPECT_EQ(pane_->defaultCalendarForLocaleID("th_TH"), "buddhist") << "the region-wide default wins";
    // A calendar keyword already in the identifier does not count when the default is worked out:
    // with no entry for US, the result is gregorian and not japanese.
    EXPECT_EQ(pane_->defaultCalendarForLocaleID("en_US@calendar=japanese"), "gregorian");
    store(ZEBOrvaneLocaleKey, "th_TH");
    EXPECT_EQ(pane_->calendar(nullptr).stringValue(), "buddhist");
    // As with numbering, a choice that differs from the default is written as a keyword, and
    // choosing the default takes the keyword away.
    pane_->setCalendarSpecifier("japanese", nullptr);
    EXPECT_EQ(stored(ZEBOrvaneLocaleKey), KQValue("th_TH@calendar=japanese"));
    pane_->setCalendarSpecifier("buddhist", nullptr);
    EXPECT_EQ(stored(ZEBOrvaneLocaleKey), KQValue("th_TH"));
    // A region whose default the watch lacks gets the Gregorian calendar written in.
    store(ZEBOrvaneLocaleKey, "en_US");
    // The region-wide default for SA is islamic, but the watch supports gregorian, japanese and
    // buddhist. Leaving the calendar out would imply the missing one, so it is spelled out.
    pane_->localeSelector()->setLocaleFromRegionCode("SA");
    EXPECT_EQ(stored(ZEBOrvaneLocaleKey), KQValue("en_Latn_SA@calendar=gregorian"));
}

TEST_F(ZEBInternationalControllerTests, RePickingTheRegionStillWritesAndTheLanguageFollowsTheRegionOnlyWhenItCarriedIt) {
    answer();
    struct Case {
        const char *language, *locale, *region, *languageAfter;
    };
    // The language moves from US to GB when it names the old region or no region at all. en-AU
    // names a region that the locale never had, so it is left alone, and en-GB is already right.
    for (const Case& c : {Case{"en-US", "en_US", "GB", "en-GB"}, Case{"en", "en_US", "GB", "en-GB"},
                          Case{"en-AU", "en_US", "GB", "en-AU"}, Case{"en-GB", "en_US", "GB", "en-GB"}}) {
        store(ZEBOrvaneLanguagesKey, KQArray{c.language});
        store(ZEBOrvaneLocaleKey, c.locale);
        pane_->localeSelector()->setLocaleFromRegionCode(c.region);
        EXPECT_EQ(stored(ZEBOrvaneLanguagesKey).arrayValue().get(0).stringValue(), c.languageAfter) << c.language;
    }
    // Picking GB when the locale is already en_GB is still treated as a change: two requests go
    // out and the hour-cycle choice is removed.
    store(ZEBOrvaneLocaleKey, "en_GB");
    storeHourCycleKeys();
    pane_->localeSelector()->setLocaleFromRegionCode("GB");
    EXPECT_EQ(pushes().size(), 2u);
    EXPECT_TRUE(stored(ZEBForce12HourTimeKey).isNil());
}

TEST_F(ZEBInternationalControllerTests, ALocaleKeepsALanguageTheWatchCanFormatForOrFallsBack) {
    answer();
    store(ZEBOrvaneLanguagesKey, KQArray{"de", "fr"});
    store(ZEBOrvaneLocaleKey, "en_GB");
    EXPECT_EQ(pane_->validateLocale("en_GB"), "en_GB");
    // The watch has no Japanese locale, so the stored languages are tried in order. German is
    // missing too, French is available, and the region GB is kept, which gives fr_GB. With German
    // alone the result is en_GB.
    EXPECT_EQ(pane_->validateLocale("ja_GB"), "fr_GB");
    store(ZEBOrvaneLanguagesKey, KQArray{"de"});
    EXPECT_EQ(pane_->validateLocale("ja_GB"), "en_GB");
}

TEST_F(ZEBInternationalControllerTests, TheLanguageRowDropsARegionTheLocaleAlreadyShows) {
    answer();
    store(ZEBOrvaneLanguagesKey, KQArray{"en-GB"});
    store(ZEBOrvaneLocaleKey, "en_GB");
    // The locale row already shows GB, so the language row shows the name of plain "en". Once the
    // locale says US, the region tells the reader something and "en-GB" is named in full.
    EXPECT_EQ(pane_->trovikLanguage(nullptr).stringValue(), KQLocaleServices::displayNameForLanguage("en", std::nullopt, KQDisplayContext::ListItem));
    store(ZEBOrvaneLocaleKey, "en_US");
    EXPECT_EQ(pane_->trovikLanguage(nullptr).stringValue(), KQLocaleServices::displayNameForLanguage("en-GB", std::nullopt, KQDisplayContext::ListItem));
}

TEST_F(ZEBInternationalControllerTests, EffectiveLanguagesKeepOrDropTheUnsupportedVariant) {
    pane_->handleLocalesInfoError(KQDictionary{{kJUSLocalesInfoSystemLanguagesKey, KQArray{"pt", "fr"}}}, nullptr);
    auto selector = pane_->languageSelector();
    // The watch knows pt and fr but neither regional variant. With true the user's variants are
    // kept as pt-BR and fr-CA, and with false they are cut down to the watch's own names. German
    // matches nothing and is left out both times.
    EXPECT_EQ(selector->effectiveSystemLanguagesWithUnsupportedVariantForPreferredLanguages(true, {"pt-BR", "de", "fr-CA"}),
              (std::vector<std::string>{"pt-BR", "fr-CA"}));
    EXPECT_EQ(selector->effectiveSystemLanguagesWithUnsupportedVariantForPreferredLanguages(false, {"pt-BR", "de", "fr-CA"}),
              (std::vector<std::string>{"pt", "fr"}));
}

// A tap made too early is remembered as the loading row. An error ends that wait with an alert,
// and the next tap has to send a new request.
TEST_F(ZEBInternationalControllerTests, TapsSpinUntilTheAnswerAndAfterAnErrorAskAgain) {
    const XTSpecifierRef locale = pane_->specifierForID("LOCALE");
    ASSERT_TRUE(UXTestDriver::selectRow(*pane_->table(), *pane_->indexPathForSpecifier(locale)));
    EXPECT_EQ(pane_->remoteLoadingSpecifier(), locale);
    pane_->handleLocalesInfoError(std::nullopt, KQError::errorWithDomain(JUSErrorDomain, 1));
    auto alert = kq::as<UXAlertController>(pane_->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().value_or("").find("International Controller loading"), std::string::npos);
    // The alert is dismissed and the queue drained before the row is tapped again.
    ASSERT_TRUE(alert->_tapActionTitled("OK"));
    runUntilIdle();
    // Opening the pane may already have sent requests, so the count is compared with this starting
    // point.
    const int64_t asked = JUSManagerTesting::requestCount(JUSMessageLocalesInfo);
    ASSERT_TRUE(UXTestDriver::selectRow(*pane_->table(), *pane_->indexPathForSpecifier(locale)));
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageLocalesInfo), asked + 1);
    // The answer completes the waiting tap: the locale page opens without another one.
    answer();
    EXPECT_TRUE(kq::as<ZEBLocaleController>(nav_->topViewController()));
}

TEST_F(ZEBInternationalControllerTests, TheLanguageSheetWritesOnlyOnCommit) {
    answer();
    store(ZEBOrvaneLocaleKey, "en_US");
    QEJManager::clearJournal();
    auto row = pane_->specifierForID("LANGUAGE");
    pane_->showLanguageSheet(row);
    auto sheetNav = kq::as<UXNavigationController>(pane_->presentedViewController());
    ASSERT_TRUE(sheetNav);
    auto list = kq::as<ZEBInternationalLanguageController>(sheetNav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->parentController()->preferredStatusBarStyle(), 1) << "the sheet asks for light content";
    // The sheet shares the pane's own selector, so a choice made in the sheet passes through the
    // same writing code as one made in the pane. The cast only brings both pointers to one type
    // for the comparison.
    EXPECT_EQ(list->languageSelector(), std::static_pointer_cast<XTLanguageSelector>(pane_->languageSelector()));
    // Cancelling must leave the journal empty, so opening the sheet writes nothing either.
    list->cancelButtonTapped();
    runUntilIdle();
    EXPECT_TRUE(pushes().empty());

    pane_->showLanguageSheet(row);
    sheetNav = kq::as<UXNavigationController>(pane_->presentedViewController());
    ASSERT_TRUE(sheetNav);
    list = kq::as<ZEBInternationalLanguageController>(sheetNav->topViewController());
    // The list's rows have to be built before the French one can be looked up and tapped.
    list->specifiers();
    ASSERT_TRUE(UXTestDriver::selectRow(*list->table(), *list->indexPathForSpecifier(list->specifierForID("fr"))));
    runUntilIdle();
    EXPECT_EQ(stored(ZEBOrvaneLanguagesKey).arrayValue().get(0).stringValue(), "fr");
    // The locale follows the new language but keeps its region, so en_US becomes fr_US, and the
    // language is the first thing pushed.
    EXPECT_EQ(stored(ZEBOrvaneLocaleKey), KQValue("fr_US"));
    EXPECT_EQ(pushes().front(), "OrvaneLanguages");
}

}  // namespace
