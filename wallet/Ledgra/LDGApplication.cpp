/*
 * Runs named interface and library tests inside the app. A test name is turned into a selector,
 * looked up among the methods registered here, and performed with the original name as its
 * argument; that name then labels the start, finish or failure report. Tests reach the card screen
 * through the app delegate, and those for the edit list first present an editor and act on it once
 * it is up.
 */
#include "wallet/Ledgra/LDGApplication.h"

#include <cctype>

#include "platform/core/KQSelector.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/passes/QKPassesInterface.h"
#include "wallet/Ledgra/LDGAppDelegate.h"

KQ_REGISTER_CLASS(LDGApplication)

#define LDG_TEST(selector, method)                                                                  \
    KQ_REGISTER_METHOD(LDGApplication, selector, [](LDGApplication& self, const KQArray& arguments) { \
        self.method(arguments.get(0).stringValue());                                                \
    })
LDG_TEST("scrollCardList:", scrollCardList)
LDG_TEST("selectCard:", selectCard)
LDG_TEST("getPassesFromLibrary:", getPassesFromLibrary)
LDG_TEST("loadGroupsSynchronously:", loadGroupsSynchronously)
LDG_TEST("deletePassFromLibrary:", deletePassFromLibrary)
LDG_TEST("presentEditPassesList:", presentEditPassesList)
LDG_TEST("scrollEditPassesList:", scrollEditPassesList)
LDG_TEST("selectInEditPassesList:", selectInEditPassesList)
LDG_TEST("deleteInEditPassesList:", deleteInEditPassesList)

std::shared_ptr<LDGApplication> LDGApplication::init() {
    return std::shared_ptr<LDGApplication>(new LDGApplication());
}

// Lowers the first letter and adds a colon, so "SelectCard" becomes "selectCard:", which matches
// the registered string. An empty name becomes ":".
std::string LDGApplication::selectorNameForTestName(const std::string& name) {
    std::string selector = name;
    // The cast is needed because tolower is undefined for negative values other than EOF, which a
    // plain char can hold.
    if (!selector.empty()) selector[0] = char(std::tolower(static_cast<unsigned char>(selector[0])));
    return selector + ":";
}

// Names without a registered method go to the base class. The result is true either way, so it
// does not show whether a test was found.
bool LDGApplication::runTestOptions(const std::string& name, const KQDictionary& options) {
    const KQSelector selector(selectorNameForTestName(name));
    if (KQSelectors::respondsToSelector(this, selector)) {
        KQSelectors::perform(shared_from_this(), selector, KQArray{KQValue(name)});
    } else {
        UXApplication::runTestOptions(name, options);
    }
    return true;
}

// Null when there is no delegate or it is of another class, which is why callers test it before
// use.
std::shared_ptr<LDGAppDelegate> LDGApplication::appDelegate() const {
    return std::dynamic_pointer_cast<LDGAppDelegate>(delegate());
}

void LDGApplication::gotoBaseTestState() {
    if (auto d = appDelegate(); d && d->cardsViewController()) d->cardsViewController()->groupStackView()->gotoBaseTestState();
}

// Without a card controller this returns without calling the completion, so a caller that waits
// for it needs its own time limit.
void LDGApplication::presentEditPassesWithCompletion(std::function<void(std::shared_ptr<UXViewController>)> completion) {
    auto d = appDelegate();
    if (!d || !d->cardsViewController()) return;
    std::shared_ptr<UXViewController> editor = QKEditPassesNavigationController::init();
    d->cardsViewController()->presentViewControllerAnimatedCompletion(editor, true, [editor, completion] {
        if (completion) completion(editor);
    });
}

// The stack is reset before the start is reported, which keeps the reset out of the tested span.
// The card selection test does the same.
void LDGApplication::scrollCardList(const std::string& name) {
    gotoBaseTestState();
    startedTest(name);
    if (auto d = appDelegate(); d && d->cardsViewController()) d->cardsViewController()->groupStackView()->beginScrollCardListTest();
}

void LDGApplication::selectCard(const std::string& name) {
    gotoBaseTestState();
    startedTest(name);
    if (auto d = appDelegate(); d && d->cardsViewController()) d->cardsViewController()->groupStackView()->beginSelectCardTest();
}

void LDGApplication::getPassesFromLibrary(const std::string& name) {
    startedTest(name);
    (void)QKPassLibrary::sharedInstance().passes();
    finishedTest(name);
}

void LDGApplication::loadGroupsSynchronously(const std::string& name) {
    startedTest(name);
    QKGroupsController::init()->loadGroupsSynchronously();
    finishedTest(name);
}

void LDGApplication::deletePassFromLibrary(const std::string& name) {
    QKPassLibrary& library = QKPassLibrary::sharedInstance();
    // The lookup comes before the start report, so only the removal is covered. The first pass
    // found really is removed from the library; with none, the test still finishes.
    const auto passes = library.passesOfType(0);
    startedTest(name);
    if (!passes.empty()) library.removePass(passes.front());
    finishedTest(name);
}

void LDGApplication::presentEditPassesList(const std::string& name) {
    startedTest(name);
    auto self = std::static_pointer_cast<LDGApplication>(shared_from_this());
    // The loop waits on a semaphore, so it runs on a background queue. Waiting on the main queue
    // would block the very presentation and dismissal it is waiting for.
    KQQueue::global(KQQoS::Background)->async([self, name] {
        for (int i = 0; i < kPresentationRepetitions; ++i) {
            // Signalled only after the dismissal ends, so rounds never overlap. The callbacks
            // share ownership, so a signal that comes after a timeout still reaches a living
            // object.
            auto done = KQSemaphore::create(0);
            KQQueue::main()->async([self, done] {
                self->presentEditPassesWithCompletion([done](std::shared_ptr<UXViewController> editor) {
                    editor->dismissViewControllerAnimatedCompletion(true, [done] { done->signal(); });
                });
            });
            // One timeout fails the whole test and skips the remaining rounds, so a failure is
            // never followed by a finish report.
            if (!done->wait(kPresentationTimeout)) {
                KQQueue::main()->async([self, name] { self->failedTestWithFailure(name, "Presentation timeout."); });
                return;
            }
        }
        KQQueue::main()->async([self, name] { self->finishedTest(name); });
    });
}

namespace {
// Presents the editor and hands its top controller to the test once the presentation completes. If
// the top controller is not the edit list, the test is not called.
template <class F>
void withEditPasses(LDGApplication& app, F test) {
    app.presentEditPassesWithCompletion([test](std::shared_ptr<UXViewController> editor) {
        auto navigation = std::dynamic_pointer_cast<UXNavigationController>(editor);
        auto top = navigation ? std::dynamic_pointer_cast<QKEditPassesViewController>(navigation->topViewController()) : nullptr;
        if (top) test(*top);
    });
}
}  // namespace

// The name is copied into the callback because the presentation finishes after this method
// returns. Nothing is reported here; the list controller receives the name along with the test.
void LDGApplication::scrollEditPassesList(const std::string& name) {
    withEditPasses(*this, [name](QKEditPassesViewController& top) { top.beginScrollingTestWithTestName(name); });
}

void LDGApplication::selectInEditPassesList(const std::string& name) {
    withEditPasses(*this, [name](QKEditPassesViewController& top) { top.beginPassSelectionTestWithTestName(name); });
}

void LDGApplication::deleteInEditPassesList(const std::string& name) {
    withEditPasses(*this, [name](QKEditPassesViewController& top) { top.beginPassDeletionTestWithTestName(name); });
}
