#include "companion/settings/international/ZEBInternationalController.h"

#include <algorithm>

#include "companion/shell/ZEBLog.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQSelector.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(ZEBLanguageSelector)
KQ_REGISTER_CLASS(ZEBLocaleSelector)
KQ_REGISTER_CLASS(ZEBInternationalController)
KQ_REGISTER_CLASS(ZEBInternationalLanguageSetupController)
KQ_REGISTER_CLASS(ZEBInternationalLanguageController)
KQ_REGISTER_CLASS(ZEBLocaleController)

#define ZEB_INTL_GETTER(sel, fn)                                                                                  \
    KQ_REGISTER_METHOD(ZEBInternationalController, sel, [](ZEBInternationalController& self, const KQArray& args) { \
        return self.fn(args.get(0).objectAs<XTSpecifier>());                                                       \
    })
#define ZEB_INTL_SETTER(sel, fn)                                                                                  \
    KQ_REGISTER_METHOD(ZEBInternationalController, sel, [](ZEBInternationalController& self, const KQArray& args) { \
        self.fn(args.get(0).stringValue(), args.get(1).objectAs<XTSpecifier>());                                   \
    })
ZEB_INTL_GETTER("trovikLanguage:", trovikLanguage)
ZEB_INTL_GETTER("countryForCurrentLocale:", countryForCurrentLocale)
ZEB_INTL_GETTER("numberingSystem:", numberingSystem)
ZEB_INTL_GETTER("calendar:", calendar)
ZEB_INTL_SETTER("setTrovikLanguage:specifier:", setTrovikLanguageSpecifier)
ZEB_INTL_SETTER("setNumberingSystem:specifier:", setNumberingSystemSpecifier)
ZEB_INTL_SETTER("setCalendar:specifier:", setCalendarSpecifier)
KQ_REGISTER_METHOD(ZEBInternationalController, "showLanguageSheet:", [](ZEBInternationalController& self, const KQArray& args) {
    self.showLanguageSheet(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBInternationalController, "numberingSystemsValues",
                   [](ZEBInternationalController& self, const KQArray&) { return KQValue(self.numberingSystemsValues()); })
KQ_REGISTER_METHOD(ZEBInternationalController, "numberingSystemsTitles",
                   [](ZEBInternationalController& self, const KQArray&) { return KQValue(self.numberingSystemsTitles()); })
KQ_REGISTER_METHOD(ZEBInternationalLanguageSetupController, "setLanguage:specifier:",
                   [](ZEBInternationalLanguageSetupController& self, const KQArray& args) {
                       self.setLanguageSpecifier(args.get(0).stringValue(), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBInternationalLanguageSetupController, "commit",
                   [](ZEBInternationalLanguageSetupController& self, const KQArray&) { self.commit(); })

namespace {

std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, ZEBInternationalTable); }

std::string component(const KQLocaleServices::Components& c, const char* key) {
    auto it = c.find(key);
    return it == c.end() ? std::string() : it->second;
}

std::vector<std::string> strings(const KQValue& v) {
    std::vector<std::string> out;
    for (const auto& item : v.arrayValue())
        if (item.isString() && !item.stringValue().empty() && item.stringValue().size() <= KQLocaleServices::kMaximumIdentifierLength)
            out.push_back(item.stringValue());
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

ZEBWatchGlobalDomain::ZEBWatchGlobalDomain(const std::shared_ptr<ZEBInternationalController>& pane)
    : internationalController(pane),
      trovikGlobalDomain(QEJDomainAccessor::initWithDomainOrNoWatch(ZEBTrovikGlobalDomain)),
      syncManager(QEJManager::init()) {}

void ZEBWatchGlobalDomain::write(const std::string& key, const KQValue& value) {
    trovikGlobalDomain->setObjectForKey(value, key);
    trovikGlobalDomain->synchronize();
}

void ZEBWatchGlobalDomain::push(const KQSet& keys) { syncManager->synchronizeVeskaDomainKeys(trovikGlobalDomain->domain(), keys); }

// ---- language selector

std::shared_ptr<ZEBLanguageSelector> ZEBLanguageSelector::initWithInternationalController(const std::shared_ptr<ZEBInternationalController>& pane) {
    auto selector = std::shared_ptr<ZEBLanguageSelector>(new ZEBLanguageSelector());
    selector->domain_ = ZEBWatchGlobalDomain(pane);
    return selector;
}

std::vector<std::string> ZEBLanguageSelector::orvaneLanguages() {
    domain_.trovikGlobalDomain->synchronize();
    const KQValue stored = domain_.trovikGlobalDomain->objectForKey(ZEBOrvaneLanguagesKey);
    if (!stored.isArray()) return {"en"};
    return strings(stored);
}

void ZEBLanguageSelector::setLanguage(const std::string& language) {
    setLanguageFallback(language, KQLocaleServices::mostPreferredLanguageOfWithPreferredLanguages(
                                      KQLocaleServices::supportedCJLanguageIdentifiers(), KQLocale::preferredLanguages(), 1, 4));
}

void ZEBLanguageSelector::setLanguageFallback(const std::string& language, const std::optional<std::string>& fallback) {
    KQArray list;
    if (!language.empty()) list.add(language);
    if (fallback && !fallback->empty()) list.add(*fallback);
    domain_.write(ZEBOrvaneLanguagesKey, list);
    domain_.push(KQSet{std::string(ZEBOrvaneLanguagesKey)});
    KQKelpra::post(ZEBWatchLanguageChangedNotification);
}

std::vector<std::string> ZEBLanguageSelector::systemLanguages() {
    auto pane = domain_.internationalController.lock();
    return pane ? pane->systemLanguages() : std::vector<std::string>{};
}

std::string ZEBLanguageSelector::deviceLanguageIdentifier() {
    const auto best = KQLocaleServices::preferredLocalizationsFromArrayForPreferences(systemLanguages(), orvaneLanguages());
    return best.empty() ? std::string() : best.front();
}

// ---- locale selector

std::shared_ptr<ZEBLocaleSelector> ZEBLocaleSelector::initWithInternationalController(const std::shared_ptr<ZEBInternationalController>& pane) {
    auto selector = std::shared_ptr<ZEBLocaleSelector>(new ZEBLocaleSelector());
    selector->domain_ = ZEBWatchGlobalDomain(pane);
    return selector;
}

void ZEBLocaleSelector::setLocaleOnly(const std::string& identifier) {
    updateLocale(identifier);
    postLocaleChangedNotification();
}

void ZEBLocaleSelector::postLocaleChangedNotification() { KQKelpra::post(ZEBWatchLocaleChangedNotification); }

void ZEBLocaleSelector::updateLocale(const std::string& identifier) {
    domain_.write(ZEBOrvaneLocaleKey, identifier);
    domain_.push(KQSet{std::string(ZEBOrvaneLocaleKey)});
}

void ZEBLocaleSelector::resetTimeFormat() {
    domain_.trovikGlobalDomain->removeObjectForKey(ZEBForce12HourTimeKey);
    // Synchronised after both removals, so that neither is left unsaved.
    domain_.write(ZEBForce24HourTimeKey, KQValue());
    domain_.push(KQSet{std::string(ZEBForce24HourTimeKey), std::string(ZEBForce12HourTimeKey)});
}

void ZEBLocaleSelector::setLocale(const std::string& identifier) {
    updateLocale(identifier);
    resetTimeFormat();
    postLocaleChangedNotification();
}

std::optional<std::string> ZEBLocaleSelector::currentLocaleIdentifier() {
    domain_.trovikGlobalDomain->synchronize();
    const KQValue stored = domain_.trovikGlobalDomain->objectForKey(ZEBOrvaneLocaleKey);
    if (stored.isNil()) return std::string("en_US");
    if (!stored.isString() || stored.stringValue().empty() || stored.stringValue().size() > KQLocaleServices::kMaximumIdentifierLength)
        return std::nullopt;
    return stored.stringValue();
}

std::shared_ptr<KQLocale> ZEBLocaleSelector::currentLocale() {
    auto identifier = currentLocaleIdentifier();
    return identifier ? KQLocale::localeWithIdentifier(*identifier) : nullptr;
}

std::vector<std::string> ZEBLocaleSelector::availableLocaleIdentifiers() {
    auto pane = domain_.internationalController.lock();
    return pane ? pane->availableLocaleIdentifiers() : std::vector<std::string>{};
}

void ZEBLocaleSelector::setLocaleFromLanguageIdentifier(const std::string& language) {
    auto pane = domain_.internationalController.lock();
    if (!pane) return;
    const std::string current = currentLocaleIdentifier().value_or("");
    std::string identifier = KQLocaleServices::canonicalLocaleIdentifierWithNewLanguageIdentifier(current, language);
    identifier = pane->validateLocale(identifier);
    auto components = KQLocaleServices::componentsFromLocaleIdentifier(identifier);
    components.erase("numbers");
    identifier = pane->canonicalLocaleIdentifierWithValidCalendarForComponents(components);
    if (!identifier.empty() && identifier != current) setLocale(identifier);
}

void ZEBLocaleSelector::setLocaleFromRegionCode(const std::string& region) {
    auto pane = domain_.internationalController.lock();
    if (!pane || region.empty() || region.size() > 3) return;
    auto components = KQLocaleServices::componentsFromLocaleIdentifier(
        KQLocaleServices::addLikelySubtagsForLocaleIdentifier(currentLocaleIdentifier().value_or("en_US")));
    components[KQLocaleCountryCode] = region;
    const std::string identifier = pane->canonicalLocaleIdentifierWithValidCalendarForComponents(components);
    pane->setLanguageWithNewRegion(region);
    if (!identifier.empty()) setLocale(identifier);
}

void ZEBLocaleSelector::setLocaleFromCalendarID(const std::string& calendar) {
    auto pane = domain_.internationalController.lock();
    const auto current = currentLocaleIdentifier();
    if (!pane || !current) return;
    auto components = KQLocaleServices::componentsFromLocaleIdentifier(*current);
    const auto before = components;
    if (calendar == pane->defaultCalendarForLocaleID(*current)) components.erase("calendar");
    else components["calendar"] = calendar;
    if (components != before) setLocale(KQLocaleServices::canonicalLocaleIdentifierFromComponents(components));
}

// ---- pane

std::shared_ptr<ZEBInternationalController> ZEBInternationalController::init() {
    auto pane = std::shared_ptr<ZEBInternationalController>(new ZEBInternationalController());
    pane->_initListController();
    pane->languageSelector_ = ZEBLanguageSelector::initWithInternationalController(pane);
    pane->localeSelector_ = ZEBLocaleSelector::initWithInternationalController(pane);
    pane->jusManager_ = JUSManager::initWithQueue(KQQueue::main());
    pane->queryTrovikForLocalesInfo();
    return pane;
}

void ZEBInternationalController::queryTrovikForLocalesInfo() {
    std::weak_ptr<ZEBInternationalController> weak = kq::as<ZEBInternationalController>(shared_from_this());
    jusManager_->getLocalesInfo([weak](std::optional<KQDictionary> info, KQErrorRef error) {
        if (auto self = weak.lock()) self->handleLocalesInfoError(info, error);
    });
}

void ZEBInternationalController::handleLocalesInfoError(const std::optional<KQDictionary>& info, const KQErrorRef& error) {
    hasFetchedLocalesInfo_ = true;
    if (!info || error) {
        errorHasOccurred_ = true;
        KQLogError(zeb_log(), "Error has occured: %{public}@", error ? error->description() : std::string("(none)"));
        systemLanguages_.clear();
        availableLocaleIdentifiers_.clear();
        numberingSystems_.clear();
        supportedCalendars_.clear();
        defaultCalendars_.clear();
        XKTPresentTrovikUnreachableServiceAlertWithDismissalHandler(kq::as<UXViewController>(shared_from_this()),
                                                                    "International Controller loading", nullptr);
    } else {
        errorHasOccurred_ = false;
        const KQDictionary& i = *info;
        systemLanguages_ = strings(i.get(kJUSLocalesInfoSystemLanguagesKey));
        availableLocaleIdentifiers_ = strings(i.get(kJUSLocalesInfoAvailableLocaleIdentifiers));
        numberingSystems_.clear();
        for (const auto& [key, value] : i.get(kJUSLocalesInfoDefaultNumberingSystems).dictionaryValue())
            if (value.isArray() && key.stringValue().size() <= KQLocaleServices::kMaximumIdentifierLength)
                numberingSystems_[key.stringValue()] = strings(value);
        supportedCalendars_ = strings(i.get(kJUSLocalesInfoSupportedCalendars));
        defaultCalendars_.clear();
        for (const auto& [key, value] : i.get(kJUSLocalesInfoDefaultCalendars).dictionaryValue())
            if (value.isString() && key.stringValue().size() <= KQLocaleServices::kMaximumIdentifierLength)
                defaultCalendars_[key.stringValue()] = value.stringValue();
        if (auto waiting = remoteLoadingSpecifier())
            if (auto path = indexPathForSpecifier(waiting)) tableViewDidSelectRowAtIndexPath(*table(), *path);
        reloadNumberingSystemSpecifier();
        if (auto row = specifierForID("CALENDAR")) reloadSpecifier(row);
    }
    stopSpinner();
}

std::vector<XTSpecifierRef> ZEBInternationalController::specifiers() {
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    navigationItem()->setTitle(text("INTERNATIONAL_TITLE"));
    auto rows = loadSpecifiersFromPlistNameTargetBundle("International", shared_from_this(), KQBundle::mainBundle());
    for (auto& row : rows)
        if (row->identifier() == "LANGUAGE") row->setControllerLoadAction(KQSelector("showLanguageSheet:"));
    if (hasFetchedLocalesInfo_ && numberingSystemsValues().size() >= 2) {
        auto at = std::find_if(rows.begin(), rows.end(), [](const XTSpecifierRef& r) { return r->identifier() == "LOCALE"; });
        rows.insert(at == rows.end() ? at : at + 1, makeNumberingSystemSpecifier());
    }
    setSpecifiers(rows);
    return XTListController::specifiers();
}

void ZEBInternationalController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row) return;
    if (!hasFetchedLocalesInfo_ || errorHasOccurred_) {
        table.deselectRowAtIndexPathAnimated(path, true);
        startSpinnerInCellForSpecifier(row);
        if (errorHasOccurred_) queryTrovikForLocalesInfo();
        return;
    }
    stopSpinner();
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
}

XTSpecifierRef ZEBInternationalController::makeNumberingSystemSpecifier() {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        text("NUMBERING_SYSTEM"), shared_from_this(), KQSelector("setNumberingSystem:specifier:"), KQSelector("numberingSystem:"),
        XTListItemsController::kqClass(), XTCellType::LinkList, nullptr);
    row->setIdentifier("NUMBERING_SYSTEM");
    row->setPropertyForKey(std::string("numberingSystemsTitles"), XTTitlesDataSourceKey);
    row->setPropertyForKey(std::string("numberingSystemsValues"), XTValuesDataSourceKey);
    return row;
}

XTSpecifierRef ZEBInternationalController::numberingSystemSpecifier() {
    auto row = specifierForID("NUMBERING_SYSTEM");
    return row && row->identifier() == "NUMBERING_SYSTEM" ? row : nullptr;
}

void ZEBInternationalController::reloadNumberingSystemSpecifier() {
    const bool offered = numberingSystemsValues().size() >= 2;
    auto row = numberingSystemSpecifier();
    if (!offered && row) {
        removeSpecifierAnimated(row, true);
        row = nullptr;
    } else if (offered && !row) {
        auto locale = specifierForID("LOCALE");
        row = makeNumberingSystemSpecifier();
        if (locale && locale->identifier() == "LOCALE") insertSpecifierAfterSpecifierAnimated(row, locale, true);
        else addSpecifierAnimated(row, true);
    }
    if (row) reloadSpecifier(row);
}

std::string ZEBInternationalController::currentLocaleID() { return localeSelector_->currentLocaleIdentifier().value_or(""); }

KQArray ZEBInternationalController::numberingSystemsValues() {
    std::string locale = KQLocaleServices::canonicalLocaleIdentifierFromComponents([&] {
        auto c = KQLocaleServices::componentsFromLocaleIdentifier(currentLocaleID());
        for (auto it = c.begin(); it != c.end();)
            it = (it->first == KQLocaleLanguageCode || it->first == KQLocaleScriptCode || it->first == KQLocaleCountryCode ||
                  it->first == KQLocaleVariantCode)
                     ? std::next(it)
                     : c.erase(it);
        return c;
    }());
    // Bounded: a locale chain is a handful of steps.
    for (int step = 0; !locale.empty() && locale != "root" && step < 8; ++step) {
        if (auto it = numberingSystems_.find(locale); it != numberingSystems_.end()) {
            KQArray values;
            for (const auto& v : it->second) values.add(v);
            return values;
        }
        locale = KQLocaleServices::parentLocaleIdentifierForIdentifier(locale);
    }
    return {};
}

KQArray ZEBInternationalController::numberingSystemsTitles() {
    KQArray titles;
    const std::string locale = currentLocaleID();
    for (const auto& value : numberingSystemsValues())
        if (auto name = KQLocaleServices::displayNameForNumberingSystemWithIdentifier(value.stringValue(), locale)) titles.add(*name);
    return titles;
}

KQValue ZEBInternationalController::numberingSystem(const XTSpecifierRef& row) {
    if (row && row->propertyForKey(XTValueKey).isString()) return row->propertyForKey(XTValueKey);
    const std::string locale = currentLocaleID();
    const std::string numbers = component(KQLocaleServices::componentsFromLocaleIdentifier(locale), "numbers");
    return numbers.empty() ? KQLocaleServices::defaultNumberingSystemForLocaleID(locale) : numbers;
}

void ZEBInternationalController::setNumberingSystemSpecifier(const std::string& numbering, const XTSpecifierRef&) {
    const std::string locale = currentLocaleID();
    auto components = KQLocaleServices::componentsFromLocaleIdentifier(locale);
    const auto before = components;
    if (numbering == KQLocaleServices::defaultNumberingSystemForLocaleID(locale)) components.erase("numbers");
    else components["numbers"] = numbering;
    if (components != before) localeSelector_->setLocaleOnly(KQLocaleServices::canonicalLocaleIdentifierFromComponents(components));
}

KQValue ZEBInternationalController::calendar(const XTSpecifierRef&) {
    const std::string locale = currentLocaleID();
    std::string calendar = component(KQLocaleServices::componentsFromLocaleIdentifier(locale), "calendar");
    if (calendar.empty()) calendar = defaultCalendarForLocaleID(locale);
    return contains(supportedCalendars_, calendar) ? calendar : std::string(ZEBGregorianCalendar);
}

void ZEBInternationalController::setCalendarSpecifier(const std::string& calendar, const XTSpecifierRef&) {
    localeSelector_->setLocaleFromCalendarID(calendar);
}

std::string ZEBInternationalController::defaultCalendarForLocaleID(const std::string& locale) {
    const auto components = KQLocaleServices::componentsFromLocaleIdentifier(locale);
    const std::string region = component(components, KQLocaleCountryCode);
    if (!region.empty())
        if (auto it = defaultCalendars_.find("*_" + region); it != defaultCalendars_.end()) return it->second;
    KQLocaleServices::Components base;
    for (const char* key : {KQLocaleLanguageCode, KQLocaleCountryCode, KQLocaleScriptCode, KQLocaleVariantCode})
        if (auto v = component(components, key); !v.empty()) base[key] = v;
    if (auto it = defaultCalendars_.find(KQLocaleServices::canonicalLocaleIdentifierFromComponents(base)); it != defaultCalendars_.end())
        return it->second;
    return ZEBGregorianCalendar;
}

std::string ZEBInternationalController::canonicalLocaleIdentifierWithValidCalendarForComponents(KQLocaleServices::Components& components) {
    const std::string def = defaultCalendarForLocaleID(KQLocaleServices::canonicalLocaleIdentifierFromComponents(components));
    const std::string named = component(components, "calendar");
    if (!named.empty() && named == def) components.erase("calendar");
    else if (named.empty() && !contains(supportedCalendars_, def)) components["calendar"] = ZEBGregorianCalendar;
    return KQLocaleServices::canonicalLocaleIdentifierFromComponents(components);
}

std::string ZEBInternationalController::validateLocale(const std::string& locale) {
    auto languageOf = [](const std::string& id) {
        return component(KQLocaleServices::componentsFromLocaleIdentifier(id), KQLocaleLanguageCode);
    };
    const std::string language = languageOf(locale);
    if (!language.empty() && contains(availableLocaleIdentifiers_, language)) return locale;
    for (const auto& preferred : languageSelector_->orvaneLanguages()) {
        const std::string code = languageOf(preferred);
        if (!code.empty() && contains(availableLocaleIdentifiers_, code))
            return KQLocaleServices::canonicalLocaleIdentifierWithNewLanguageIdentifier(locale, preferred);
    }
    return KQLocaleServices::canonicalLocaleIdentifierFromString(currentLocaleID());
}

void ZEBInternationalController::setLanguageWithNewRegion(const std::string& region) {
    const auto languages = languageSelector_->orvaneLanguages();
    if (languages.empty()) return;
    const std::string first = languages.front();
    const std::string languageRegion = component(KQLocaleServices::componentsFromLocaleIdentifier(first), KQLocaleCountryCode);
    const std::string current = component(KQLocaleServices::componentsFromLocaleIdentifier(currentLocaleID()), KQLocaleCountryCode);
    if (!languageRegion.empty() && (languageRegion != current || languageRegion == region)) return;
    const std::string adapted = KQLocaleServices::languageIdentifierFromIdentifierWithRegion(first, region);
    if (!adapted.empty()) languageSelector_->setLanguage(adapted);
}

KQValue ZEBInternationalController::trovikLanguage(const XTSpecifierRef&) {
    const auto effective =
        languageSelector_->effectiveSystemLanguagesWithUnsupportedVariantForPreferredLanguages(true, languageSelector_->orvaneLanguages());
    if (effective.empty()) return std::string();
    std::string language = effective.front();
    const std::string region = component(KQLocaleServices::componentsFromLocaleIdentifier(currentLocaleID()), KQLocaleCountryCode);
    if (!region.empty() && component(KQLocaleServices::componentsFromLocaleIdentifier(language), KQLocaleCountryCode) == region)
        language = KQLocaleServices::baseLanguageIdentifierFromIdentifier(language);
    return KQLocaleServices::displayNameForLanguage(
               language, std::nullopt, capitalizeLanguageNames() ? KQDisplayContext::BeginningOfSentence : KQDisplayContext::ListItem)
        .value_or(language);
}

bool ZEBInternationalController::capitalizeLanguageNames() {
    static const bool capitalize = [] {
        const std::string forced = text("ForceCapitalizationInLanguageLists");
        if (!forced.empty() && forced != "0" && forced != "ForceCapitalizationInLanguageLists") return true;
        const auto localizations = KQLocaleServices::preferredLocalizationsFromArrayForPreferences(
            KQBundle::mainBundle()->localizations(), KQLocale::preferredLanguages());
        if (localizations.empty()) return false;
        const std::string language = KQLocaleServices::canonicalLanguageIdentifierFromString(localizations.front());
        if (language.empty()) return false;
        const auto name = KQLocaleServices::displayNameForLanguage(language, language, KQDisplayContext::ListItem);
        return name && KQBeginsWithUppercaseLetter(*name);
    }();
    return capitalize;
}

KQValue ZEBInternationalController::countryForCurrentLocale(const XTSpecifierRef&) {
    std::string region = component(KQLocaleServices::componentsFromLocaleIdentifier(currentLocaleID()), KQLocaleCountryCode);
    if (region.empty()) region = "US";
    return KQLocaleServices::displayNameForRegion(region, std::nullopt, KQDisplayContext::ListItem, false).value_or(region);
}

void ZEBInternationalController::setTrovikLanguageSpecifier(const std::string& language, const XTSpecifierRef&) {
    if (language.empty() || language.size() > KQLocaleServices::kMaximumIdentifierLength) return;
    languageSelector_->setLanguage(language);
    localeSelector_->setLocaleFromLanguageIdentifier(language);
    reloadSpecifiers();
}

void ZEBInternationalController::showLanguageSheet(const XTSpecifierRef& row) {
    auto sheet = ZEBInternationalLanguageSetupController::init();
    sheet->setParentController(kq::as<UXViewController>(shared_from_this()));
    sheet->setSpecifier(row);
    if (row) row->setTarget(shared_from_this());
    auto nav = UXNavigationController::initWithRootViewController(sheet);
    XKTApplyStyleToNavBar(nav->navigationBar());
    presentViewControllerAnimatedCompletion(nav, true, nullptr);
    sheet->setupController();
}

// ---- language sheet and list

std::shared_ptr<ZEBInternationalLanguageSetupController> ZEBInternationalLanguageSetupController::init() {
    auto sheet = std::shared_ptr<ZEBInternationalLanguageSetupController>(new ZEBInternationalLanguageSetupController());
    sheet->_initListController();
    return sheet;
}

void ZEBInternationalLanguageSetupController::setupController() {
    auto list = ZEBInternationalLanguageController::init();
    list->setParentController(kq::as<UXViewController>(shared_from_this()));
    list->setSpecifier(specifier());
    if (auto nav = navigationController()) nav->pushViewControllerAnimated(list, false);
}

void ZEBInternationalLanguageSetupController::commit() {
    auto row = specifier();
    if (row && row->target() && !row->setter().isEmpty() && languageToSet_) row->performSetter(*languageToSet_);
    dismissSheet();
}

void ZEBInternationalLanguageSetupController::dismissSheet() {
    if (auto nav = navigationController(); nav && nav->presentingViewController())
        nav->dismissViewControllerAnimatedCompletion(true, nullptr);
    else
        dismiss();
}

std::shared_ptr<ZEBInternationalLanguageController> ZEBInternationalLanguageController::init() {
    auto page = std::shared_ptr<ZEBInternationalLanguageController>(new ZEBInternationalLanguageController());
    page->_initListController();
    return page;
}

std::shared_ptr<ZEBInternationalController> ZEBInternationalLanguageController::internationalController() {
    auto sheet = std::dynamic_pointer_cast<XTController>(parentController());
    return sheet ? kq::as<ZEBInternationalController>(sheet->parentController()) : nullptr;
}

std::shared_ptr<XTLanguageSelector> ZEBInternationalLanguageController::languageSelector() {
    auto pane = internationalController();
    return pane ? std::shared_ptr<XTLanguageSelector>(pane->languageSelector()) : XTInternationalLanguageController::languageSelector();
}

std::shared_ptr<XTLocaleSelector> ZEBInternationalLanguageController::localeSelector() {
    auto pane = internationalController();
    return pane ? std::shared_ptr<XTLocaleSelector>(pane->localeSelector()) : XTInternationalLanguageController::localeSelector();
}

void ZEBInternationalLanguageController::updateNavigationItem() {
    navigationItem()->setTitle(text("SET_LANGUAGE"));
    std::weak_ptr<ZEBInternationalLanguageController> weak = kq::as<ZEBInternationalLanguageController>(shared_from_this());
    navigationItem()->setLeftBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->cancelButtonTapped();
        }),
        false);
}

void ZEBInternationalLanguageController::cancelButtonTapped() {
    if (auto sheet = kq::as<ZEBInternationalLanguageSetupController>(parentController())) sheet->dismissSheet();
}

std::shared_ptr<ZEBLocaleController> ZEBLocaleController::init() {
    auto page = std::shared_ptr<ZEBLocaleController>(new ZEBLocaleController());
    page->_initListController();
    return page;
}

std::shared_ptr<XTLocaleSelector> ZEBLocaleController::localeSelector() {
    auto pane = kq::as<ZEBInternationalController>(parentController());
    return pane ? std::shared_ptr<XTLocaleSelector>(pane->localeSelector()) : XTLocaleController::localeSelector();
}
