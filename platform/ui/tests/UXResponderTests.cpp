/*
 * Drives made-up touches and keystrokes through a small window and checks how they are routed to
 * views, first responders, text fields and the responder chain. SetUp nests a child recording view
 * in a parent one, and UXTestDriver sends input at window points. Each recording view turns the
 * calls it gets into strings in its log, so comparing one vector checks the calls, their order and
 * their coordinates together. Because the log builds up over a test, a later check sees what
 * earlier input left there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXViewController.h"

namespace {

// Records the touches it is sent, with the touch's point in its own coordinates.
class RecordingView : public UXView, public UXKeyInput {
    KQ_CLASS(RecordingView, UXView)

public:
    static std::shared_ptr<RecordingView> make(GRRect frame, bool handles = true)
    {
        // The constructor is protected, which std::make_shared could not reach, so the object is
        // made with new inside the class and then given its frame by _initWithFrame.
        auto view = std::shared_ptr<RecordingView>(new RecordingView());
        view->_initWithFrame(frame);
        view->handles_ = handles;
        return view;
    }
    void touchesBeganWithEvent(const UXTouchSet& t, const UXEvent* e) override { note("began", t, e); }
    void touchesMovedWithEvent(const UXTouchSet& t, const UXEvent* e) override { note("moved", t, e); }
    void touchesEndedWithEvent(const UXTouchSet& t, const UXEvent* e) override { note("ended", t, e); }
    void touchesCancelledWithEvent(const UXTouchSet& t, const UXEvent* e) override { note("cancelled", t, e); }

    bool canBecomeFirstResponder() const override { return canBecome_; }
    bool canResignFirstResponder() const override { return canResign_; }
    bool hasText() const override { return true; }
    // Logs one entry per call, which is how the tests see typed text arriving character by
    // character.
    void insertText(const std::string& text) override { log.push_back("insert " + text); }
    void deleteBackward() override { log.push_back("delete"); }

    std::vector<std::string> log;
    bool canBecome_ = true;
    bool canResign_ = true;

protected:
    RecordingView() = default;

private:
    // Formats a call as phase and point, for example "began 5,5". The int conversion cuts
    // fractions off, and only the first touch of the set is written, so the set must not be empty.
    void note(const char* phase, const UXTouchSet& touches, const UXEvent* event)
    {
        if (!handles_) {
            // Passed on as an unhandling view would.
            if (std::string(phase) == "began") UXView::touchesBeganWithEvent(touches, event);
            // The base class is named outright because a plain virtual call would come back to
            // this class's override and recurse without end. Moved and cancelled touches are
            // dropped in this mode.
            if (std::string(phase) == "ended") UXView::touchesEndedWithEvent(touches, event);
            return;
        }
        GRPoint p = touches.front()->locationInView(this);
        log.push_back(std::string(phase) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    bool handles_ = true;
};

class Observer : public UXTouchObserver {
public:
    void touchesBeganWithEvent(const UXTouchSet&, const UXEvent*) override { log->push_back("observer began"); }
    void touchesMovedWithEvent(const UXTouchSet&, const UXEvent*) override { log->push_back("observer moved"); }
    void touchesEndedWithEvent(const UXTouchSet&, const UXEvent*) override { log->push_back("observer ended"); }
    void touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*) override {}
    // Borrowed and used without a null check: set it before the first touch arrives and keep the
    // vector alive as long as the observer can be called.
    std::vector<std::string>* log = nullptr;
};

}  // namespace

class UXResponderTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        window = UXWindow::initWithFrame({0, 0, 300, 400});
        window->makeKeyAndVisible();
        // In window coordinates the parent covers (10, 20) to (210, 220). The child's origin is
        // relative to the parent, so it covers (60, 70) to (100, 110).
        parent = RecordingView::make({10, 20, 200, 200});
        child = RecordingView::make({50, 50, 40, 40});
        window->addSubview(parent);
        parent->addSubview(child);
    }

    std::shared_ptr<UXWindow> window;
    std::shared_ptr<RecordingView> parent, child;
};

TEST_F(UXResponderTests, TouchesGoToTheViewHitAtTouchDownInItsCoordinates)
{
    UXTestDriver::touchDown({65, 75});  // child at (60, 70) in the window
    UXTestDriver::touchMove({250, 300});  // outside both: still the child's touch
    UXTestDriver::touchUp({250, 300});
    // Each point is the window point less the child's origin: 65 - 60 = 5 and 75 - 70 = 5, then
    // 250 - 60 = 190 and 300 - 70 = 230.
    EXPECT_EQ(child->log, (std::vector<std::string>{"began 5,5", "moved 190,230", "ended 190,230"}));
    EXPECT_TRUE(parent->log.empty());
    UXTestDriver::tap({15, 25});
    EXPECT_EQ(parent->log, (std::vector<std::string>{"began 5,5", "ended 5,5"}));
}

TEST_F(UXResponderTests, HitTestingSkipsHiddenTransparentNonInteractiveAndOutsideViews)
{
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"hidden", [&] { child->setHidden(true); }},
        {"transparent", [&] { child->setAlpha(0.005); }},
        {"non-interactive", [&] { child->setUserInteractionEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case, so that one property at a time is what hides the child from
        // the hit test.
        child->setHidden(false);
        child->setAlpha(1);
        child->setUserInteractionEnabled(true);
        c.change();
        EXPECT_EQ(window->hitTestWithEvent({65, 75}, nullptr), parent);
    }
    // The right and bottom edges are outside.
    child->setHidden(false);
    child->setAlpha(1);
    child->setUserInteractionEnabled(true);
    EXPECT_EQ(window->hitTestWithEvent({60, 70}, nullptr), child);
    // The child spans x from 60 up to 100, so x = 100 already belongs to the parent behind it. A
    // negative x misses the window itself and gives null.
    EXPECT_EQ(window->hitTestWithEvent({100, 70}, nullptr), parent);
    EXPECT_EQ(window->hitTestWithEvent({-1, 5}, nullptr), nullptr);
}

TEST_F(UXResponderTests, UnhandledTouchesClimbTheChainAndObserversSeeThemFirst)
{
    // Lies over the child's top left corner, (60, 70) to (70, 80) in the window, so the tap at
    // (62, 72) hits it first and it hands the touch up to the child.
    auto passing = RecordingView::make({0, 0, 10, 10}, false);
    child->addSubview(passing);
    auto observer = std::make_shared<Observer>();
    // Writing into the child's own log puts both sets of calls in one sequence, which shows that
    // the parent's observer is told before the child handles the touch.
    observer->log = &child->log;
    parent->addTouchObserver(observer);
    UXTestDriver::tap({62, 72});
    EXPECT_EQ(child->log, (std::vector<std::string>{"observer began", "began 2,2", "observer ended", "ended 2,2"}));
}

TEST_F(UXResponderTests, FirstResponderIsPerWindowAndARefusingResponderKeepsIt)
{
    auto outside = RecordingView::make({});
    EXPECT_FALSE(outside->becomeFirstResponder());  // in no window

    EXPECT_TRUE(child->becomeFirstResponder());
    EXPECT_TRUE(child->isFirstResponder());
    child->canResign_ = false;
    // For the parent to take over, the child has to resign first; its refusal makes this call fail
    // and leaves the window's first responder as it was.
    EXPECT_FALSE(parent->becomeFirstResponder());
    EXPECT_FALSE(child->resignFirstResponder());
    EXPECT_EQ(window->firstResponder(), child);
    child->canResign_ = true;
    EXPECT_TRUE(parent->becomeFirstResponder());
    EXPECT_FALSE(child->isFirstResponder());
    parent->canBecome_ = false;
    EXPECT_FALSE(child->isFirstResponder());
}

TEST_F(UXResponderTests, TypedTextGoesToTheFirstResponderOrTheKeyboardDelegate)
{
    EXPECT_FALSE(UXTestDriver::typeText("1"));
    UXKeyboardImplementation::sharedInstance()->setDelegate(parent);
    // The é takes two bytes in UTF-8 but arrives as one insertText call.
    EXPECT_TRUE(UXTestDriver::typeText("1é"));
    EXPECT_EQ(parent->log, (std::vector<std::string>{"insert 1", "insert é"}));
    ASSERT_TRUE(child->becomeFirstResponder());
    // The parent is still the keyboard's delegate here, so this shows that a first responder is
    // preferred to it.
    EXPECT_TRUE(UXTestDriver::deleteBackward());
    EXPECT_EQ(child->log, (std::vector<std::string>{"delete"}));

    // An editing text field takes the keys one character at a time, each change announced.
    UXKeyboardImplementation::sharedInstance()->setDelegate({});
    auto field = UXTextField::init();
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    int changes = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        UXTextFieldTextDidChangeNotification, field.get(), nullptr, [&](const KQNotification&) { ++changes; });
    EXPECT_TRUE(UXTestDriver::typeText("12é"));
    // The block holds a reference to the local changes, so it is taken off the shared center
    // before the test returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(field->text(), "12é");
    EXPECT_EQ(changes, 3);
}

namespace {
class RefusesToClear : public UXTextFieldDelegate {
public:
    bool textFieldShouldClear(UXTextField&) override { return false; }
};
}  // namespace

TEST_F(UXResponderTests, AClearButtonShowsOverATextByItsModeAndATapEmptiesTheField)
{
    auto field = UXTextField::init();
    field->setFrame({0, 300, 200, 31});
    window->addSubview(field);
    field->setText("abc");
    int edits = 0;
    field->addActionForControlEvents([&](UXControl&) { ++edits; }, UXControlEvents::EditingChanged);
    struct Case {
        UXTextField::ViewMode mode;
        bool editing, shown;
    } cases[] = {
        {UXTextField::ViewMode::Never, true, false},        {UXTextField::ViewMode::WhileEditing, false, false},
        {UXTextField::ViewMode::WhileEditing, true, true},  {UXTextField::ViewMode::UnlessEditing, false, true},
        {UXTextField::ViewMode::UnlessEditing, true, false}, {UXTextField::ViewMode::Always, false, true},
    };
    // The cases share one field, so editing carries over from one to the next unless the branch
    // below changes it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + (c.editing ? " editing" : ""));
        field->setClearButtonMode(c.mode);
        if (c.editing) {
            ASSERT_TRUE(field->becomeFirstResponder());
        } else {
            field->resignFirstResponder();
        }
        // At once, not only at the next layout.
        EXPECT_EQ(field->_showsClearButton(), c.shown);
        if (c.mode != UXTextField::ViewMode::Never) {
            EXPECT_EQ(!field->_clearButton()->isHidden(), c.shown);
        }
    }
    // At the trailing edge, centred; a tap empties the text as an edit does, unless the delegate refuses.
    field->layoutIfNeeded();
    const GRRect button = field->_clearButton()->frame();
    // The field is 200 points wide, which leaves 6 points after the button. The frame is in the
    // field's coordinates, so the taps below add the field's y of 300 to reach window points.
    EXPECT_EQ(button.origin.x + button.size.width, 194);
    EXPECT_EQ(button.origin.y, 6);
    auto refuses = std::make_shared<RefusesToClear>();
    field->setDelegate(refuses);
    UXTestDriver::tap({button.origin.x + 9, 300 + button.origin.y + 9});
    EXPECT_EQ(field->text(), "abc");
    field->setDelegate({});
    UXTestDriver::tap({button.origin.x + 9, 300 + button.origin.y + 9});
    EXPECT_EQ(field->text(), "");
    // The refused tap left the text alone and sent no EditingChanged, so the one edit is the tap
    // that cleared it.
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(field->_clearButton()->isHidden()) << "nothing left to clear";
    // Typing again brings it back.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(UXTestDriver::typeText("d"));
    EXPECT_FALSE(field->_clearButton()->isHidden());
}

TEST_F(UXResponderTests, CanPerformActionAsksUpTheChain)
{
    class Performer : public UXView {
    public:
        bool canPerformActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& s) const override
        {
            // Claims copy: for itself and leaves other actions to the base class, which asks
            // further up the chain.
            return action == "copy:" || UXView::canPerformActionWithSender(action, s);
        }
    };
    auto controller = UXViewController::init();
    auto performer = std::shared_ptr<UXView>(new Performer());
    controller->setView(performer);
    window->addSubview(performer);
    auto leaf = UXView::initWithFrame({});
    performer->addSubview(leaf);
    // Setting the view puts the controller between it and the window, so the chain runs leaf,
    // performer, controller, window. The leaf gets its yes for copy: one step up, while paste:
    // finds no taker.
    EXPECT_EQ(performer->nextResponder(), controller);
    EXPECT_EQ(controller->nextResponder(), window);
    EXPECT_TRUE(leaf->canPerformActionWithSender("copy:", nullptr));
    EXPECT_FALSE(leaf->canPerformActionWithSender("paste:", nullptr));
}
