/*
 * Shared support for the opt-in pages: ending a page, finding classes and strings, showing the
 * learn-more page, and describing pages for automation. A page ends by reporting to its delegate,
 * optionally naming the class that should follow. The automation functions turn one
 * ZEBOptinAutomation value into a map of views with their button destinations and into a list of
 * views, and the two results have to agree on the view names. Framework objects are made on demand
 * and kept in one shared, locked table.
 */
#include "companion/optins/ZEBOptinViewController.h"

#include <map>
#include <mutex>
#include <set>

#include "companion/optins/ZEBOptinLog.h"
#include "companion/settings/ZEBAboutTextViewController.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBOptinViewController)

void ZEBOptinViewController::_initOptinPageWithStyle(uint64_t style) {
    _initOptinPage();
    setStyle(style);
}

// Without a delegate nothing happens. A next class is passed on only if the delegate also
// implements ZEBPathmateControllerDelegate; otherwise the page is reported as plainly done and the
// flow picks what follows.
void ZEBPathmateFinish(const XKTPathmateController& page, const std::shared_ptr<KQObject>& self, const KQClass* next) {
    auto delegate = page.delegate();
    if (!delegate) return;
    auto engine = next ? std::dynamic_pointer_cast<ZEBPathmateControllerDelegate>(delegate) : nullptr;
    if (engine)
        engine->pathmateControllerDoneNextControllerClass(self, next);
    else
        delegate->pathmateControllerDone(self);
}

void ZEBOptinViewController::finish() { ZEBPathmateFinish(*this, shared_from_this()); }

void ZEBOptinViewController::finishWithNextControllerClass(const KQClass* next) {
    ZEBPathmateFinish(*this, shared_from_this(), next);
}

std::string ZEBOptinString(const std::string& key, const std::string& table) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, table);
}

// Follows the flow mapping until a name belongs to a registered class. If A is no class but maps
// to B, and B is one, B's class is returned; a name without a mapping gives null.
const KQClass* ZEBOptinPageClassNamed(const std::string& name) {
    const ZEBPathmateFlowMapping mapping = ZEBSetupController::pathmateFlowMapping();
    std::set<std::string> visited;
    std::string current = name;
    // insert() reports false for a name already seen, so a mapping that runs in a circle, A to B
    // to A, ends in null instead of looping forever.
    while (visited.insert(current).second) {
        if (const KQClass* cls = KQClass::named(current)) return cls;
        auto next = mapping.find(current);
        if (next == mapping.end()) break;
        current = next->second.className;
    }
    return nullptr;
}

namespace {

// found may be touched only while lock is held; the table is shared by all callers of
// ZEBOptinFrameworkObject.
struct ZEBFrameworkObjects {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<KQObject>> found;
};

}  // namespace

// Returns one shared object for a class name, made on first use. A failure is not remembered, so
// the next call looks for the class again.
std::shared_ptr<KQObject> ZEBOptinFrameworkObject(const std::string& className) {
    auto objects = KQShared<ZEBFrameworkObjects>::get([] { return std::make_shared<ZEBFrameworkObjects>(); });
    {
        std::lock_guard guard(objects->lock);
        if (auto it = objects->found.find(className); it != objects->found.end()) return it->second;
    }
    // Created outside the lock, so a slow creation does not block others, and one that asks for
    // another framework object does not deadlock on the non-recursive mutex.
    const KQClass* cls = ZEBOptinFrameworkClass(className);
    auto object = cls ? cls->create() : nullptr;
    if (!object) return nullptr;
    std::lock_guard guard(objects->lock);
    // Two threads may both have created an object by now. emplace keeps the entry that got in
    // first, and both callers return that one.
    return objects->found.emplace(className, object).first->second;
}

const KQClass* ZEBOptinFrameworkClass(const std::string& className) {
    const KQClass* cls = KQClass::named(className);
    if (!cls) KQLogError(zeb_optin_log(), "Unable to find class %s", className.c_str());
    return cls;
}

// Picks an image variant for two known names and leaves other names as they are. For
// "Screen-Loopra" the "4" test goes first and "-v3" is tried only if it fails; if both fail, the
// plain name is used.
std::string ZEBOptinVersionedImageResource(const std::string& name) {
    const auto watch = ZEBActiveDevice();
    std::string suffix;
    if (name == "Screen-Loopra") {
        if (XKTIsDeviceCompatibleWithVersions("4", "", watch))
            suffix = "-v4";
        else if (XKTIsDeviceCompatibleWithVersions("3", "4", watch))
            suffix = "-v3";
    } else if (name == "Screen-Vokra" && XKTIsDeviceCompatibleWithVersions("3", "", watch)) {
        suffix = "-v3";
    }
    return ZEBDeviceAssetPath(name + suffix);
}

// Builds the learn-more page from keys, looking all of them up in about.table. The glyph, header
// and footer are set only when given, and bullets and paragraphs keep their order.
void ZEBOptinPresentAbout(const std::shared_ptr<UXViewController>& page, const ZEBOptinAbout& about) {
    // Captures about by reference, which holds because the lambda is used only within this call.
    auto text = [&about](const std::string& key) { return ZEBOptinString(key, about.table); };
    auto aboutPage = ZEBAboutTextViewController::init();
    aboutPage->setTitleString(text(about.title));
    if (!about.glyph.empty())
        aboutPage->setHeaderGlyph(UXImage::imageNamedInBundleScale(about.glyph, nullptr, UXScreen::mainScreen()->scale()));
    if (!about.header.empty()) aboutPage->setHeaderString(text(about.header));
    std::vector<std::string> bullets;
    for (const auto& bullet : about.bullets) bullets.push_back(text(bullet));
    aboutPage->setBullets(std::move(bullets));
    std::vector<KQDictionary> paragraphs;
    for (const auto& [heading, body] : about.paragraphs)
        paragraphs.push_back({{XKTAboutTextViewParagraphHeaderKey, text(heading)}, {XKTAboutTextViewParagraphTextKey, text(body)}});
    aboutPage->setParagraphs(std::move(paragraphs));
    if (!about.footer.empty()) aboutPage->setFooterString(text(about.footer));
    aboutPage->presentWithController(page);
}

namespace {

constexpr int64_t kWeight = 1;
// Used both as a destination and to recognise buttons that lead to the about page, so the two
// automation functions share one spelling.
const std::string kAboutClass = "ZEBAboutTextViewController";

KQDictionary leadsTo(const KQDictionary& destination) { return {{QDRZizaziLeadsToKey, destination}}; }

// Builds one view's entry from its buttons and their destinations. An empty list still gives both
// keys, with no buttons and no text fields.
KQDictionary view(std::initializer_list<std::pair<const std::string, KQDictionary>> buttons) {
    KQDictionary named;
    for (const auto& [button, destination] : buttons) named.set(button, leadsTo(destination));
    return {{QDRZizaziButtonsKey, named}, {QDRZizaziTextFieldsKey, KQArray{}}};
}

KQDictionary pair(const std::string& cls, const std::string& viewName) {
    return {{"class", cls}, {"view", viewName}};
}

}  // namespace

// Describes where each button leads. In the standard shape, suggested opens the alert, OK there
// goes on and Cancel returns to the default view, while alternate goes on directly.
KQDictionary ZEBOptinViewsAndActions(const std::string& className, const ZEBOptinAutomation& automation) {
    const KQDictionary next = QDRZizaziKeywordView(QDRZizaziNextView, kWeight);
    const KQDictionary about = QDRZizaziViewInClass(kAboutClass, kAboutClass, QDRZizaziDefaultView, kWeight);
    switch (automation.shape) {
    case ZEBOptinAutomationShape::StandardOptin: {
        // The alert is modelled as a second view of the page's own class, so its name must match
        // the key used for it in the returned map.
        const KQDictionary alert = QDRZizaziViewInClass(className, className, automation.confirmationAlertView, kWeight);
        const KQDictionary back = QDRZizaziViewInClass(className, className, QDRZizaziDefaultView, kWeight);
        return {{QDRZizaziDefaultView, view({{QDRZizaziSuggestedChoiceButton, alert},
                                             {QDRZizaziAlternateChoiceButton, next},
                                             {QDRZizaziAboutButton, about}})},
                {automation.confirmationAlertView, view({{QDRZizaziOKButton, next}, {QDRZizaziCancelButton, back}})}};
    }
    case ZEBOptinAutomationShape::DirectChoiceWithAbout:
        return {{QDRZizaziDefaultView, view({{QDRZizaziSuggestedChoiceButton, next},
                                             {QDRZizaziAlternateChoiceButton, next},
                                             {QDRZizaziAboutButton, about}})}};
    case ZEBOptinAutomationShape::DirectChoiceWithMoreOptions:
        return {{QDRZizaziDefaultView, view({{QDRZizaziSuggestedChoiceButton, next},
                                             {QDRZizaziAlternateChoiceButton, next},
                                             {QDRZizaziMoreOptionsButton, next}})}};
    case ZEBOptinAutomationShape::SingleButton:
        return {{QDRZizaziDefaultView, view({{automation.singleButton, next}})}};
    case ZEBOptinAutomationShape::Buttons: {
        KQDictionary named;
        // An empty pageClass makes the destination a keyword such as the next view; otherwise it
        // names a view inside that class.
        for (const auto& [button, pageClass, destination] : automation.buttons)
            named.set(button, leadsTo(pageClass.empty() ? QDRZizaziKeywordView(destination, kWeight)
                                                        : QDRZizaziViewInClass(pageClass, pageClass, destination, kWeight)));
        return {{QDRZizaziDefaultView, KQDictionary{{QDRZizaziButtonsKey, named}, {QDRZizaziTextFieldsKey, KQArray{}}}}};
    }
    case ZEBOptinAutomationShape::None:
        break;
    }
    return {{QDRZizaziDefaultView, view({})}};
}

// Lists the views a walk from this page can meet. For the location page these are its default
// view, LocationConfirmationAlertView and the about page's default view.
KQArray ZEBOptinSubViews(const std::string& className, const ZEBOptinAutomation& automation) {
    KQArray views{pair(className, QDRZizaziDefaultView)};
    if (automation.shape == ZEBOptinAutomationShape::StandardOptin)
        views.add(pair(className, automation.confirmationAlertView));
    bool leadsToAbout = automation.shape == ZEBOptinAutomationShape::StandardOptin ||
                        automation.shape == ZEBOptinAutomationShape::DirectChoiceWithAbout;
    // Custom buttons may lead to the about page too. It is added once at the end, however many
    // buttons point to it.
    for (const auto& button : automation.buttons) leadsToAbout = leadsToAbout || button.pageClass == kAboutClass;
    if (leadsToAbout) views.add(pair(kAboutClass, QDRZizaziDefaultView));
    return views;
}
