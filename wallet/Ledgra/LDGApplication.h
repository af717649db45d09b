#pragma once

// The wallet app's application class: it answers the performance-test
// requests by test name ("ScrollCardList" runs scrollCardList:), driving the
// pass framework's screens and reporting start, end or failure.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXViewController.h"

class LDGAppDelegate;

class LDGApplication : public UXApplication {
    KQ_CLASS(LDGApplication, UXApplication)

public:
    static std::shared_ptr<LDGApplication> init();
    // Always true: a name no test of ours answers goes to the base.
    bool runTestOptions(const std::string& name, const KQDictionary& options) override;
    // "ScrollCardList" -> "scrollCardList:".
    static std::string selectorNameForTestName(const std::string& name);

    void gotoBaseTestState();
    void presentEditPassesWithCompletion(std::function<void(std::shared_ptr<UXViewController>)> completion);

    void scrollCardList(const std::string& name);
    void selectCard(const std::string& name);
    void getPassesFromLibrary(const std::string& name);
    void loadGroupsSynchronously(const std::string& name);
    void deletePassFromLibrary(const std::string& name);
    void presentEditPassesList(const std::string& name);
    void scrollEditPassesList(const std::string& name);
    void selectInEditPassesList(const std::string& name);
    void deleteInEditPassesList(const std::string& name);

    // Seconds one edit-passes presentation may take, and repetitions.
    static constexpr double kPresentationTimeout = 5;
    static constexpr int kPresentationRepetitions = 10;

protected:
    LDGApplication() = default;

private:
    std::shared_ptr<LDGAppDelegate> appDelegate() const;
};
