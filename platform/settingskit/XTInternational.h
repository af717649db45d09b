#pragma once

// The settings kit's language and region pages and the selectors they work
// through. The base selectors read the phone's own languages and locale; a
// subclass makes the pages read and write something else (a watch). The
// language list offers the selector's system languages and reports the
// pick to its parent ("setLanguage:specifier:", then "commit"); the region
// list offers the regions of the selector's locales and hands the pick to
// setLocaleFromRegionCode.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/intl/KQLocale.h"
#include "platform/settingskit/XTListController.h"

class XTLanguageSelector : public KQObject {
    KQ_CLASS(XTLanguageSelector, KQObject)

public:
    static std::shared_ptr<XTLanguageSelector> init();
    virtual std::vector<std::string> preferredLanguages();
    virtual void setLanguage(const std::string& language);
    virtual std::vector<std::string> systemLanguages();
    // The language the interface shows: the first system language serving the preferred ones.
    virtual std::string deviceLanguageIdentifier();
    // The preferred languages the system can show (with `unsupportedVariant`, a variant of a shown base language as it is).
    virtual std::vector<std::string> effectiveSystemLanguagesWithUnsupportedVariantForPreferredLanguages(
        bool unsupportedVariant, const std::vector<std::string>& preferred);

protected:
    XTLanguageSelector() = default;
};

class XTLocaleSelector : public KQObject {
    KQ_CLASS(XTLocaleSelector, KQObject)

public:
    static std::shared_ptr<XTLocaleSelector> init();
    virtual std::shared_ptr<KQLocale> currentLocale();
    virtual void setLocale(const std::string& identifier);
    virtual void setLocaleFromRegionCode(const std::string& region);
    virtual std::vector<std::string> availableLocaleIdentifiers();

protected:
    XTLocaleSelector() = default;
};

// The system languages, one choice row each (identifier: the language), named in their own language.
class XTInternationalLanguageController : public XTListController {
    KQ_CLASS(XTInternationalLanguageController, XTListController)

public:
    static std::shared_ptr<XTInternationalLanguageController> init();
    virtual std::shared_ptr<XTLanguageSelector> languageSelector();
    virtual std::shared_ptr<XTLocaleSelector> localeSelector();
    virtual void updateNavigationItem() {}
    std::vector<XTSpecifierRef> specifiers() override;
    void viewDidLoad() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    XTInternationalLanguageController() = default;
};

// The regions of the selector's locales, one row each (identifier: the region code), by display name.
class XTLocaleController : public XTListController {
    KQ_CLASS(XTLocaleController, XTListController)

public:
    static std::shared_ptr<XTLocaleController> init();
    virtual std::shared_ptr<XTLocaleSelector> localeSelector();
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    XTLocaleController() = default;
};
