#include "platform/settingskit/XTInternational.h"

#include <algorithm>
#include <set>

#include "platform/core/KQSelector.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocaleServices.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(XTLanguageSelector)
KQ_REGISTER_CLASS(XTLocaleSelector)
KQ_REGISTER_CLASS(XTInternationalLanguageController)
KQ_REGISTER_CLASS(XTLocaleController)

std::shared_ptr<XTLanguageSelector> XTLanguageSelector::init() { return std::shared_ptr<XTLanguageSelector>(new XTLanguageSelector()); }
std::vector<std::string> XTLanguageSelector::preferredLanguages() { return KQLocale::preferredLanguages(); }
void XTLanguageSelector::setLanguage(const std::string&) {}
std::vector<std::string> XTLanguageSelector::systemLanguages() { return KQBundle::mainBundle()->localizations(); }

std::string XTLanguageSelector::deviceLanguageIdentifier() {
    const auto best = KQLocaleServices::preferredLocalizationsFromArrayForPreferences(systemLanguages(), preferredLanguages());
    return best.empty() ? std::string("en") : best.front();
}

std::vector<std::string> XTLanguageSelector::effectiveSystemLanguagesWithUnsupportedVariantForPreferredLanguages(
    bool unsupportedVariant, const std::vector<std::string>& preferred) {
    std::vector<std::string> system = systemLanguages();
    if (system.empty()) system = XTLanguageSelector::systemLanguages();
    std::vector<std::string> bases;
    for (const auto& s : system)
        if (auto b = KQLocaleServices::baseLanguageIdentifierFromIdentifier(s); !b.empty() && std::find(bases.begin(), bases.end(), b) == bases.end())
            bases.push_back(b);
    std::vector<std::string> result;
    for (const auto& p : preferred) {
        if (std::find(system.begin(), system.end(), p) != system.end()) {
            result.push_back(p);
            continue;
        }
        const std::string b = KQLocaleServices::baseLanguageIdentifierFromIdentifier(p);
        if (b.empty()) continue;
        if (std::find(system.begin(), system.end(), b) != system.end() || std::find(bases.begin(), bases.end(), b) != bases.end())
            result.push_back(unsupportedVariant ? p : b);
    }
    return result;
}

std::shared_ptr<XTLocaleSelector> XTLocaleSelector::init() { return std::shared_ptr<XTLocaleSelector>(new XTLocaleSelector()); }
std::shared_ptr<KQLocale> XTLocaleSelector::currentLocale() { return KQLocale::currentLocale(); }
void XTLocaleSelector::setLocale(const std::string& identifier) { KQLocale::setCurrentLocaleIdentifier(identifier); }

void XTLocaleSelector::setLocaleFromRegionCode(const std::string& region) {
    auto components = KQLocaleServices::componentsFromLocaleIdentifier(currentLocale() ? currentLocale()->localeIdentifier() : "en_US");
    components[KQLocaleCountryCode] = region;
    setLocale(KQLocaleServices::canonicalLocaleIdentifierFromComponents(components));
}

std::vector<std::string> XTLocaleSelector::availableLocaleIdentifiers() { return {"en_US", "en_GB"}; }

// ---- language list

std::shared_ptr<XTInternationalLanguageController> XTInternationalLanguageController::init() {
    auto page = std::shared_ptr<XTInternationalLanguageController>(new XTInternationalLanguageController());
    page->_initListController();
    return page;
}

std::shared_ptr<XTLanguageSelector> XTInternationalLanguageController::languageSelector() { return XTLanguageSelector::init(); }
std::shared_ptr<XTLocaleSelector> XTInternationalLanguageController::localeSelector() { return XTLocaleSelector::init(); }

void XTInternationalLanguageController::viewDidLoad() {
    XTListController::viewDidLoad();
    updateNavigationItem();
}

std::vector<XTSpecifierRef> XTInternationalLanguageController::specifiers() {
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    auto selector = languageSelector();
    // One choice: the first preferred language (or its base language) carries the check.
    auto group = XTSpecifier::emptyGroupSpecifier();
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    const auto preferred = selector->preferredLanguages();
    const std::string current = preferred.empty() ? std::string() : preferred.front();
    const std::string currentBase = KQLocaleServices::baseLanguageIdentifierFromIdentifier(current);
    std::vector<XTSpecifierRef> rows{group};
    XTSpecifierRef baseMatch;
    for (const auto& language : selector->systemLanguages()) {
        const std::string name =
            KQLocaleServices::displayNameForLanguage(language, language, KQDisplayContext::ListItem).value_or(language);
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, shared_from_this(), {}, {}, nullptr,
                                                                                   XTCellType::ListItem, nullptr);
        row->setIdentifier(language);
        if (!current.empty() && language == current) group->setPropertyForKey(KQValue(row), XTRadioGroupCheckedSpecifierKey);
        if (!baseMatch && !currentBase.empty() && language == currentBase) baseMatch = row;
        rows.push_back(row);
    }
    if (group->propertyForKey(XTRadioGroupCheckedSpecifierKey).isNil() && baseMatch)
        group->setPropertyForKey(KQValue(baseMatch), XTRadioGroupCheckedSpecifierKey);
    setSpecifiers(rows);
    return XTListController::specifiers();
}

void XTInternationalLanguageController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    auto parent = std::static_pointer_cast<KQObject>(parentController());
    if (!row || row->isGroup() || !parent) return;
    KQSelectors::perform(parent, KQSelector("setLanguage:specifier:"), KQArray{row->identifier(), KQValue(row)});
    if (KQSelectors::respondsToSelector(parent.get(), KQSelector("commit"))) KQSelectors::perform(parent, KQSelector("commit"));
}

// ---- region list

std::shared_ptr<XTLocaleController> XTLocaleController::init() {
    auto page = std::shared_ptr<XTLocaleController>(new XTLocaleController());
    page->_initListController();
    return page;
}

std::shared_ptr<XTLocaleSelector> XTLocaleController::localeSelector() { return XTLocaleSelector::init(); }

std::vector<XTSpecifierRef> XTLocaleController::specifiers() {
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    std::set<std::string> regions;
    for (const auto& identifier : localeSelector()->availableLocaleIdentifiers()) {
        const auto components = KQLocaleServices::componentsFromLocaleIdentifier(identifier);
        if (auto it = components.find(KQLocaleCountryCode); it != components.end() && it->second.size() <= 3) regions.insert(it->second);
    }
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& region : regions)
        named.emplace_back(KQLocaleServices::displayNameForRegion(region, std::nullopt, KQDisplayContext::ListItem, false).value_or(region), region);
    // By the names the user reads, in the user's language ("Österreich" beside "Oman", not after "Zypern").
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        const int order = KQLocalizedCaseInsensitiveCompare(a.first, b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    // One choice: the region of the locale in force carries the check.
    auto group = XTSpecifier::emptyGroupSpecifier();
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    const auto current = localeSelector()->currentLocale();
    const std::string currentRegion = current ? current->countryCode() : std::string();
    std::vector<XTSpecifierRef> rows{group};
    for (const auto& [name, region] : named) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, shared_from_this(), {}, {}, nullptr,
                                                                                   XTCellType::ListItem, nullptr);
        row->setIdentifier(region);
        if (region == currentRegion) group->setPropertyForKey(KQValue(row), XTRadioGroupCheckedSpecifierKey);
        rows.push_back(row);
    }
    setSpecifiers(rows);
    return XTListController::specifiers();
}

void XTLocaleController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row || row->isGroup()) return;
    localeSelector()->setLocaleFromRegionCode(row->identifier());
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
