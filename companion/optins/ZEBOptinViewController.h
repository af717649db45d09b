#pragma once

// The common base of the setup opt-in pages: the kit's opt-in page as a
// setup page. A page answers the kit's hooks, decides at class level whether
// it runs, writes the user's choice where the feature keeps it and then
// reports itself done exactly once. Helpers here give the pages their texts,
// their version-suffixed artwork, their learn-more page and the shapes of
// their automation descriptions.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/setup/ZEBPathmateController.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQValue.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXAutomationManager.h"

// Pages the unified summary may answer for adopt this; their class answers
// "wantsUnifiedFYI" (and optionally "doWorkForSkippedPane").
class ZEBUnifiedFYIOptinController {
public:
    virtual ~ZEBUnifiedFYIOptinController() = default;
};
inline constexpr const char ZEBWantsUnifiedFYISelector[] = "wantsUnifiedFYI";
inline constexpr const char ZEBDoWorkForSkippedPaneSelector[] = "doWorkForSkippedPane";

class ZEBOptinViewController : public XKTSetupOptinViewController, public ZEBPathmateController {
    KQ_CLASS(ZEBOptinViewController, XKTSetupOptinViewController)

public:
    std::optional<bool> holdBeforeDisplaying() const override { return false; }

protected:
    ZEBOptinViewController() = default;
    void _initOptinPageWithStyle(uint64_t style);
    // The one end of every action path: done to the engine (or the named page next).
    void finish();
    void finishWithNextControllerClass(const KQClass* next);
};

// The one end of a page's action path: done to the engine, or done naming the
// page to show next (an engine that cannot be told one hears plain done).
void ZEBPathmateFinish(const XKTPathmateController& page, const std::shared_ptr<KQObject>& self,
                       const KQClass* next = nullptr);

// A text of the app's tables; a key missing from its table shows as the key.
std::string ZEBOptinString(const std::string& key, const std::string& table = "Localizable");

// The device-asset path of `name` with the active watch's generation suffix:
// "Screen-Loopra" takes "-v4" from version 4 on, "-v3" from 3 below 4;
// "Screen-Vokra" takes "-v3" from 3 on; other names none.
std::string ZEBOptinVersionedImageResource(const std::string& name);

// The page class of that name, or, when this program has none of that name,
// the first class the flow map has after it (none when the map ends).
const KQClass* ZEBOptinPageClassNamed(const std::string& name);

// An object of a platform framework's class, found by name on first use and
// kept; none (logged "Unable to find class %s") when the program lacks it, so
// the page that needs it does not run.
std::shared_ptr<KQObject> ZEBOptinFrameworkObject(const std::string& className);
// The class itself, for pages that make a new object of it each time; logged likewise when missing.
const KQClass* ZEBOptinFrameworkClass(const std::string& className);
template <class T>
std::shared_ptr<T> ZEBOptinFrameworkObjectOf(const std::string& className) {
    return std::dynamic_pointer_cast<T>(ZEBOptinFrameworkObject(className));
}

// The learn-more page an opt-in shows over itself; its texts are keys of `table`.
struct ZEBOptinAbout {
    std::string title;
    std::string glyph;
    std::string header;
    std::vector<std::string> bullets;
    std::vector<std::pair<std::string, std::string>> paragraphs;  // heading, text
    std::string footer;
    std::string table = "OptinDescriptions";
};
void ZEBOptinPresentAbout(const std::shared_ptr<UXViewController>& page, const ZEBOptinAbout& about);

// The automation descriptions of the opt-in pages, by shape.
enum class ZEBOptinAutomationShape { StandardOptin, DirectChoiceWithAbout, DirectChoiceWithMoreOptions, SingleButton, None, Buttons };
// Where a button of the default view leads: a view of a page class, or a keyword view when the class is empty.
struct ZEBOptinLeadsTo {
    std::string button;
    std::string pageClass;
    std::string view;
};
struct ZEBOptinAutomation {
    ZEBOptinAutomationShape shape;
    std::string confirmationAlertView;  // standard opt-ins only
    std::string singleButton;           // single-button pages only
    std::vector<ZEBOptinLeadsTo> buttons = {};  // the default view's buttons of the Buttons shape
};
KQDictionary ZEBOptinViewsAndActions(const std::string& className, const ZEBOptinAutomation& automation);
KQArray ZEBOptinSubViews(const std::string& className, const ZEBOptinAutomation& automation);
inline constexpr const char ZEBOptinSnagbookComponent[] = "THIS IS THE SNAGBOOK COMPONENT";

// Registers a page class: its conformances, its needs-to-run test and the
// four automation operations (the class's static viewsAndActions ... ).
template <class Page>
bool ZEBRegisterOptinPage(const std::string& className, ZEBOptinAutomation automation, std::string description,
                          std::function<bool()> needsToRun) {
    const KQClass* cls = Page::kqClass();
    KQClassHooks::addProtocol(cls, typeid(XKTPathmateController));
    if (needsToRun)
        KQClassHooks::addClassMethod(cls, XKTPathmateControllerNeedsToRunSelector,
                                     [needsToRun](const KQArray&) { return KQValue(needsToRun()); });
    KQClassHooks::addClassMethod(cls, UXAutomationViewsAndActionsSelector, [className, automation](const KQArray&) {
        return KQValue(ZEBOptinViewsAndActions(className, automation));
    });
    KQClassHooks::addClassMethod(cls, UXAutomationSubViewsSelector, [className, automation](const KQArray&) {
        return KQValue(ZEBOptinSubViews(className, automation));
    });
    KQClassHooks::addClassMethod(cls, UXAutomationDocumentationDescriptionSelector,
                                 [description](const KQArray&) { return KQValue(description); });
    KQClassHooks::addClassMethod(cls, UXAutomationSnagbookComponentSelector,
                                 [](const KQArray&) { return KQValue(std::string(ZEBOptinSnagbookComponent)); });
    return true;
}

// The summary's two class operations of a page it may answer for.
template <class Page>
bool ZEBRegisterUnifiedFYIPage(std::function<bool()> wantsUnifiedFYI, std::function<void()> doWorkForSkippedPane) {
    const KQClass* cls = Page::kqClass();
    KQClassHooks::addProtocol(cls, typeid(ZEBUnifiedFYIOptinController));
    KQClassHooks::addClassMethod(cls, ZEBWantsUnifiedFYISelector,
                                 [wantsUnifiedFYI](const KQArray&) { return KQValue(wantsUnifiedFYI()); });
    if (doWorkForSkippedPane)
        KQClassHooks::addClassMethod(cls, ZEBDoWorkForSkippedPaneSelector, [doWorkForSkippedPane](const KQArray&) {
            doWorkForSkippedPane();
            return KQValue();
        });
    return true;
}
