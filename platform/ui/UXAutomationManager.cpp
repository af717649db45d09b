/*
 * Keeps two registries for UI automation: class names whose class operations are gathered into a
 * property list, and actions stored by view path. A screen stores its actions first, and the
 * automation then looks one up by name and runs it. The documentation path decides whether
 * anything is written, while the testing flag is only stored for others to read.
 */
#include "platform/ui/UXAutomationManager.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/KQClassHooks.h"
#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"

namespace {
KQ_LOG_HANDLE(automationLog, "com.kq.ui", "automation")
}  // namespace

std::shared_ptr<UXAutomationManager> UXAutomationManager::sharedManager() {
    return KQShared<UXAutomationManager>::get([] { return std::shared_ptr<UXAutomationManager>(new UXAutomationManager()); });
}

UXAutomationManager::UXAutomationManager() {
    // The environment is read once, when the shared manager is made; a null result must not reach
    // the string assignment.
    if (const char* path = std::getenv("KQ_AUTOMATION_DOCUMENTATION")) documentationPath_ = path;
    // Presence alone counts, so a value of 0 also turns testing on.
    automatedTesting_ = std::getenv("KQ_AUTOMATION_TESTING") != nullptr;
}

void UXAutomationManager::registerClassNamed(const std::string& className) {
    // Names keep the order they were first registered in, and a repeat is dropped.
    if (className.empty() || std::find(registered_.begin(), registered_.end(), className) != registered_.end()) return;
    registered_.push_back(className);
}

KQDictionary UXAutomationManager::descriptionOfClassNamed(const std::string& className) {
    KQDictionary description;
    const KQClass* cls = KQClass::named(className);
    // Each answer is stored under its selector's own name, and operations the class lacks leave no
    // key.
    for (const char* selector : {UXAutomationDocumentationDescriptionSelector, UXAutomationViewsAndActionsSelector,
                                 UXAutomationSubViewsSelector, UXAutomationSnagbookComponentSelector})
        if (cls && KQClassHooks::classRespondsToSelector(cls, selector))
            description.set(selector, KQClassHooks::performClassSelector(cls, selector));
    return description;
}

bool UXAutomationManager::generateDocumentationFromPageOrder(const KQDictionary& order) {
    if (!shouldGenerateDocumentation()) return false;
    KQDictionary classes;
    for (const auto& name : registered_) classes.set(name, descriptionOfClassNamed(name));
    const bool written =
        KQPlist::write(KQDictionary{{"pageOrder", order}, {"classes", classes}}, documentationPath_, KQPlistFormat::XML);
    if (written)
        KQLogDefault(automationLog(), "Documented %zu classes in %{public}s", registered_.size(), documentationPath_.c_str());
    else
        KQLogError(automationLog(), "Could not write the documentation to %{public}s", documentationPath_.c_str());
    return written;
}

void UXAutomationManager::executeBlockFromViewPath(Actions actions, const std::string& viewPath) {
    viewPaths_[viewPath] = std::move(actions);
}

std::vector<std::string> UXAutomationManager::actionNamesForViewPath(const std::string& viewPath) const {
    std::vector<std::string> names;
    // Names come out sorted, since Actions is an ordered map.
    if (auto it = viewPaths_.find(viewPath); it != viewPaths_.end())
        for (const auto& [name, action] : it->second) names.push_back(name);
    return names;
}

bool UXAutomationManager::performActionFromViewPath(const std::string& action, const std::string& viewPath) {
    auto path = viewPaths_.find(viewPath);
    if (path == viewPaths_.end()) return false;
    auto it = path->second.find(action);
    // An empty function counts as a missing action, because calling it would throw.
    if (it == path->second.end() || !it->second) return false;
    auto run = it->second;  // the action may replace the path's actions
    run();
    return true;
}
