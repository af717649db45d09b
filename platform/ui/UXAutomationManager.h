#pragma once

// The internal UI-automation library as apps see it: it documents the
// screens of registered classes (their class operations "documentationDescription",
// "viewsAndActions", "subViews" and "snagbookComponent", see KQClassHooks) and
// takes the actions a shown screen offers under its view path
// ("Class:View"), which the automation then performs by name.
//
// Documentation is asked for when the environment variable
// KQ_AUTOMATION_DOCUMENTATION names the file to write (a property list);
// automated testing is on when KQ_AUTOMATION_TESTING is set. The test face
// sets both. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// The class operations the documentation reads.
inline constexpr const char UXAutomationDocumentationDescriptionSelector[] = "documentationDescription";
inline constexpr const char UXAutomationViewsAndActionsSelector[] = "viewsAndActions";
inline constexpr const char UXAutomationSubViewsSelector[] = "subViews";
inline constexpr const char UXAutomationSnagbookComponentSelector[] = "snagbookComponent";
// Names of the automation map: a screen's default view, its buttons and text
// fields, where a button leads and the weight of that connection.
inline constexpr const char UXAutomationDefaultView[] = "DefaultView";
inline constexpr const char UXAutomationButtonsKey[] = "buttons";
inline constexpr const char UXAutomationTextFieldsKey[] = "textFields";
inline constexpr const char UXAutomationDestinationKey[] = "destination";
inline constexpr const char UXAutomationWeightKey[] = "weight";
// A button's destination that goes back to the view the automation came from.
inline constexpr const char UXAutomationGoBackToLastViewTarget[] = "UXAutomationGoBackToLastView";

class UXAutomationManager : public KQObject {
    KQ_CLASS(UXAutomationManager, KQObject)

public:
    using Actions = std::map<std::string, std::function<void()>>;

    static std::shared_ptr<UXAutomationManager> sharedManager();

    bool shouldGenerateDocumentation() const { return !documentationPath_.empty(); }
    bool isAutomatedTesting() const { return automatedTesting_; }

    // Classes by name, so a class that is not loaded is still listed (without a description).
    void registerClassNamed(const std::string& className);
    const std::vector<std::string>& registeredClasses() const { return registered_; }
    // Writes {"pageOrder": order, "classes": {name: its description}} to the
    // documentation file; NO when none is asked for or it cannot be written.
    bool generateDocumentationFromPageOrder(const KQDictionary& order);
    // A class's description: the answers of the four class operations it has.
    static KQDictionary descriptionOfClassNamed(const std::string& className);

    // The actions of the screen now shown under `viewPath` (replacing earlier ones).
    void executeBlockFromViewPath(Actions actions, const std::string& viewPath);
    std::vector<std::string> actionNamesForViewPath(const std::string& viewPath) const;
    // What the automation does: runs the named action; NO when the path has none of that name.
    bool performActionFromViewPath(const std::string& action, const std::string& viewPath);

    // Test face.
    void setDocumentationPath(std::string path) { documentationPath_ = std::move(path); }
    void setAutomatedTesting(bool on) { automatedTesting_ = on; }

protected:
    UXAutomationManager();

private:
    std::string documentationPath_;
    bool automatedTesting_ = false;
    std::vector<std::string> registered_;
    std::map<std::string, Actions> viewPaths_;
};
