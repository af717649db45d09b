#include "companion/optins/ZEBOptinViewController.h"

#include "companion/settings/ZEBAboutTextViewController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBOptinViewController)

void ZEBOptinViewController::_initOptinPageWithStyle(uint64_t style) {
    _initOptinPage();
    setStyle(style);
}

void ZEBOptinViewController::finish() {
    if (auto engine = delegate()) engine->pathmateControllerDone(shared_from_this());
}

void ZEBOptinViewController::finishWithNextControllerClass(const KQClass* next) {
    auto engine = std::dynamic_pointer_cast<ZEBPathmateControllerDelegate>(delegate());
    if (engine)
        engine->pathmateControllerDoneNextControllerClass(shared_from_this(), next);
    else if (auto plain = delegate())
        plain->pathmateControllerDone(shared_from_this());
}

std::string ZEBOptinString(const std::string& key, const std::string& table) {
    return KQBundle::mainBundle()->localizedStringForKey(key, "", table);
}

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

void ZEBOptinPresentAbout(const std::shared_ptr<UXViewController>& page, const ZEBOptinAbout& about) {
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
const std::string kAboutClass = "ZEBAboutTextViewController";

KQDictionary leadsTo(const KQDictionary& destination) { return {{QDRZizaziLeadsToKey, destination}}; }

KQDictionary view(std::initializer_list<std::pair<const std::string, KQDictionary>> buttons) {
    KQDictionary named;
    for (const auto& [button, destination] : buttons) named.set(button, leadsTo(destination));
    return {{QDRZizaziButtonsKey, named}, {QDRZizaziTextFieldsKey, KQArray{}}};
}

KQDictionary pair(const std::string& cls, const std::string& viewName) {
    return {{"class", cls}, {"view", viewName}};
}

}  // namespace

KQDictionary ZEBOptinViewsAndActions(const std::string& className, const ZEBOptinAutomation& automation) {
    const KQDictionary next = QDRZizaziKeywordView(QDRZizaziNextView, kWeight);
    const KQDictionary about = QDRZizaziViewInClass(kAboutClass, kAboutClass, QDRZizaziDefaultView, kWeight);
    switch (automation.shape) {
    case ZEBOptinAutomationShape::StandardOptin: {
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
    case ZEBOptinAutomationShape::None:
        break;
    }
    return {{QDRZizaziDefaultView, view({})}};
}

KQArray ZEBOptinSubViews(const std::string& className, const ZEBOptinAutomation& automation) {
    KQArray views{pair(className, QDRZizaziDefaultView)};
    if (automation.shape == ZEBOptinAutomationShape::StandardOptin)
        views.add(pair(className, automation.confirmationAlertView));
    if (automation.shape == ZEBOptinAutomationShape::StandardOptin ||
        automation.shape == ZEBOptinAutomationShape::DirectChoiceWithAbout)
        views.add(pair(kAboutClass, QDRZizaziDefaultView));
    return views;
}
