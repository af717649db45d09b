/*
 * Plays a JSON script of user and system steps against the running app and returns a text report.
 * Player takes the steps in order, looks a name up in its own table and then among the registered
 * handlers, and stops at the first error. Steps reach the app through UXTestDriver, the shared
 * application and similar singletons, while the main run loop moves time on. The appearance record
 * links neighbouring steps: waitFor reads back what showed since the step before it began.
 * runFromFiles wraps a play in reading the script, writing the report and an optional picture, and
 * sets the folder that relative picture paths use.
 */
#include "platform/ui/UXSession.h"
#include "platform/ui/UXSessionScript.h"
#include "platform/ui/UXSessionWait.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXUserNotificationCenter.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXAppearanceRecord.h"
#include "platform/ui/UXScrollViewScrollToTop.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXMenuController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXViewTree.h"

namespace kq::detail {

std::string shortestNumber(double value);
std::string quoted(const std::string& text);

namespace {

using StepError = std::optional<std::string>;

// Converts recursively, so nested objects and arrays keep their shape. Signed and unsigned
// integers have separate cases because the parser keeps non-negative numbers as unsigned; a value
// above the int64_t range would not survive the signed case. JSON null, and the kinds that parsed
// text does not yield, become the null value.
KQValue valueOfJSON(const nlohmann::json& json)
{
    switch (json.type()) {
    case nlohmann::json::value_t::object: {
        KQDictionary dictionary;
        for (auto it = json.begin(); it != json.end(); ++it) dictionary.set(KQValue(it.key()), valueOfJSON(it.value()));
        return dictionary;
    }
    case nlohmann::json::value_t::array: {
        KQArray array;
        for (const auto& element : json) array.add(valueOfJSON(element));
        return array;
    }
    case nlohmann::json::value_t::string: return KQValue(json.get<std::string>());
    case nlohmann::json::value_t::boolean: return KQValue(json.get<bool>());
    case nlohmann::json::value_t::number_integer: return KQValue(json.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: return KQValue(json.get<uint64_t>());
    case nlohmann::json::value_t::number_float: return KQValue(json.get<double>());
    default: return KQValue::null();
    }
}

std::string number(double value) { return shortestNumber(value); }

// Arguments of a built-in step, checked against the names it takes.
class Arguments {
public:
    // The name "step" is admitted here so that callers list just their own arguments. If several
    // names are unknown, the last one met in the dictionary is the one reported. The dictionary is
    // held by reference and must outlive this object, which the steps below ensure by keeping
    // Arguments as a local.
    Arguments(const KQDictionary& step, std::set<std::string> allowed) : step_(step)
    {
        allowed.insert("step");
        for (const auto& [key, value] : step)
            if (!allowed.count(key.stringValue())) unknown_ = key.stringValue();
    }

    StepError check() const
    {
        if (unknown_) return "unknown argument \"" + *unknown_ + "\"";
        return std::nullopt;
    }

    // Fails alike for a missing argument, one that is not a number and one that is not finite. On
    // success `error` is left as it was, so a step can read several arguments with one variable
    // and return it at the end.
    std::optional<double> number(const std::string& name, StepError& error) const
    {
        auto value = step_.get(KQValue(name)).finiteNumberValue();
        if (!value) error = "\"" + name + "\" must be a number";
        return value;
    }

    std::optional<std::string> string(const std::string& name, StepError& error) const
    {
        KQValue value = step_.get(KQValue(name));
        // Nothing is converted: a text of 12 has to be written as "12" in the script, since a bare
        // number is refused.
        if (!value.isString()) {
            error = "\"" + name + "\" must be a string";
            return std::nullopt;
        }
        return value.stringValue();
    }

private:
    const KQDictionary& step_;
    std::optional<std::string> unknown_;
};

// The folder of the report being written; empty outside a run from files.
std::string& pictureDirectory()
{
    static std::string directory;
    return directory;
}

// What a picture shows: the key window, else (a key window gone, as a car
// screen's when it is detached) the last window made key that still shows.
std::shared_ptr<UXWindow> windowToPicture()
{
    auto app = UXApplication::sharedApplication();
    // The key window wins even if it is hidden; visibility is tested just for the fallback. The
    // result may be null, and both callers turn that into an error message.
    if (auto key = app->keyWindow()) return key;
    const auto windows = app->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!(*it)->isHidden()) return *it;
    return nullptr;
}

// Plays one script. The reports and the step positions are members that play does not reset, so a
// second script needs a fresh Player, which is why UXSession::play makes a temporary one per call.
class Player {
public:
    UXSession::Outcome play(const std::string& script)
    {
        UXSession::Outcome outcome;
        // The last argument turns parser exceptions off, so malformed text comes back as a
        // discarded value. That becomes a nil KQValue and fails the array test below, which gives
        // bad JSON and JSON of the wrong shape the same error.
        auto json = nlohmann::json::parse(script, nullptr, false);
        const KQValue steps = json.is_discarded() ? KQValue() : UXSessionStepsOfScript(valueOfJSON(json));
        if (!steps.isArray()) {
            outcome.error = "the script is not a JSON list of steps (nor an object with one under \"steps\")";
            return outcome;
        }
        // What came into sight during the session, read by the steps that wait for a page.
        UXAppearanceRecord::start();
        // Stops the recording on whichever return ends the method, the early ones for a failing
        // step included. Without it a failed script would leave the record running for whatever
        // comes next.
        struct RecordStop {
            ~RecordStop() { UXAppearanceRecord::stop(); }
        } recordStop;
        size_t index = 0;
        for (const KQValue& step : steps.arrayValue()) {
            ++index;
            // A step sees what came into sight since the step before it began: a page the
            // step before brought up and took down again was shown all the same.
            previousStepStart_ = std::exchange(stepStart_, UXAppearanceRecord::position());
            // Two steps' worth of appearances is kept. If steps 1, 2 and 3 begin at positions 0, 5
            // and 9, then during step 3 stepStart_ is 9 and previousStepStart_ is 5, and what came
            // before 5 is dropped. For the first step the previous start is the initial 0.
            UXAppearanceRecord::forgetBefore(previousStepStart_);
            // A step that is not an object gets an empty name and is turned away below, before its
            // dictionary is read by run.
            std::string name = step.isDictionary() ? step.dictionaryValue().get(KQValue("step")).stringValue() : "";
            std::string label = "step " + std::to_string(index) + (name.empty() ? "" : " (" + name + ")");
            if (name.empty()) {
                outcome.error = label + ": not an object with a \"step\" name";
                return outcome;
            }
            StepError error = run(name, step.dictionaryValue());
            // Lets work that is already due, such as blocks queued by the step, run before the
            // next step looks at the app. No time passes. After an error this is skipped, since
            // the script ends there.
            if (!error) KQRunLoop::main().runFor(0);
            // Registered handlers leave their report text in shared storage. It is taken after a
            // failed step too, so that it does not turn up in the report of a later script.
            if (std::string added = KQSessionSteps::takeReportText(); !added.empty()) report_ += added;
            if (error) {
                outcome.error = label + ": " + *error;
                // The report is copied into the outcome just at the end of a full run, so a failed
                // script hands back its error and none of the report text gathered so far.
                return outcome;
            }
        }
        // A script without a report step still yields one, of the final state. Text added by
        // handlers does not count as a report here, because it goes to report_ and not to
        // reports_.
        if (reports_.empty()) takeReport();
        outcome.succeeded = true;
        outcome.report = report_;
        return outcome;
    }

public:
    using Builtin = StepError (Player::*)(const KQDictionary&);
    // One row ties a script name to the method that plays it and to its help text. run searches
    // these rows and UXSession::stepSummaries lists them, so a new built-in step needs a method
    // and a row, nothing else.
    struct BuiltinStep {
        const char* name;
        Builtin play;
        const char* summary;
    };
    // The player's own steps, with what each does for a program's --help.
    static const std::vector<BuiltinStep>& builtins()
    {
        static const std::vector<BuiltinStep> steps = {
            {"tap", &Player::tap, "taps window point \"x\", \"y\" (\"touches\": 1 to 5 fingers)"},
            {"touchDown", &Player::touchDown, "a finger goes down at \"x\", \"y\""},
            {"touchMove", &Player::touchMove, "the finger that is down moves to \"x\", \"y\""},
            {"touchUp", &Player::touchUp, "the finger that is down lifts at \"x\", \"y\""},
            {"touchCancel", &Player::touchCancel, "the touch that is down is cancelled"},
            {"drag", &Player::drag, "a finger drags the frontmost shown view of \"class\" by \"dx\", \"dy\""},
            {"type", &Player::type, "types \"text\" into what has the keyboard"},
            {"rotate", &Player::rotate, "turns the device to \"orientation\" (portrait, landscapeLeft, ...)"},
            {"background", &Player::background, "the app goes to the background"},
            {"foreground", &Player::foreground, "the app comes back to the foreground"},
            {"expireBackgroundTasks", &Player::expireBackgroundTasks, "every open background task's expiry handler runs"},
            {"advance", &Player::advance, "moves the clocks on by \"seconds\", running what falls due"},
            {"waitFor", &Player::waitFor,
             "waits in real time until \"class\" or \"text\" shows (\"gone\": until it went; \"check\": a step passes)"},
            {"alertAction", &Player::alertAction, "taps the action \"title\" of the alert on top"},
            {"tab", &Player::tab, "taps the tab \"title\""},
            {"report", &Player::report, "takes a report of the key window now"},
            {"picture", &Player::picture, "writes a picture of the key window to \"path\" (beside the report)"},
            {"back", &Player::back, "taps the back button of the shown navigation controller"},
            {"quickAction", &Player::quickAction, "the user picks the quick action \"type\""},
            {"statusBarTap", &Player::statusBarTap, "a tap on the status bar"},
            {"openURL", &Player::openURL, "the system asks the app to open \"url\""},
            {"activity", &Player::activity, "the user continues the activity \"type\" (\"current\": the app's own)"},
            {"notificationSettings", &Player::notificationSettings, "the user asks for the app's settings from a notification"},
            {"pasteboard", &Player::pasteboard, "sets the pasteboard's \"text\""},
            {"menu", &Player::menu, "picks \"item\" of the shown edit menu"},
            {"locale", &Player::locale, "the user's locale becomes \"identifier\""},
            {"textSize", &Player::textSize, "the user's text size becomes \"category\""},
        };
        return steps;
    }

private:
    // Finds the step by name, the player's own table first. An error comes back without its
    // position; play puts the label in front, so a refused tap as third step reads "step 3 (tap):
    // a touch is already down".
    StepError run(const std::string& name, const KQDictionary& step)
    {
        for (const auto& builtin : builtins())
            if (name == builtin.name) return (this->*(builtin.play))(step);
        if (auto handler = KQSessionSteps::handlerFor(name)) return (*handler)(step);
        return std::string("unknown step");
    }

    static StepError noArguments(const KQDictionary& step) { return Arguments(step, {}).check(); }

    // The step's one argument, a string; nullopt with `error` set otherwise.
    static std::optional<std::string> onlyString(const KQDictionary& step, const char* name, StepError& error)
    {
        Arguments arguments(step, {name});
        // Assigns and tests in one go: an unknown argument is reported before a missing or
        // mistyped one.
        if ((error = arguments.check())) return std::nullopt;
        return arguments.string(name, error);
    }

    // Reads and checks the window point shared by the touch steps. Names in `also` are merely
    // tolerated, not read; the caller fetches them itself, as tap does with "touches". A nullopt
    // result comes with `error` set, so callers can return that straight away.
    std::optional<GRPoint> point(const KQDictionary& step, StepError& error, std::set<std::string> also = {})
    {
        also.insert({"x", "y"});
        Arguments arguments(step, std::move(also));
        if ((error = arguments.check())) return std::nullopt;
        auto x = arguments.number("x", error);
        if (!x) return std::nullopt;
        auto y = arguments.number("y", error);
        if (!y) return std::nullopt;
        auto window = UXApplication::sharedApplication()->keyWindow();
        if (!window) {
            error = "there is no key window";
            return std::nullopt;
        }
        GRRect bounds = window->bounds();
        // The right and bottom edges lie outside: in a window 320 wide, x may be 0 or 319.5 but
        // not 320.
        if (*x < 0 || *y < 0 || *x >= bounds.width() || *y >= bounds.height()) {
            error = "the point (" + number(*x) + ", " + number(*y) + ") lies outside the window";
            return std::nullopt;
        }
        return GRPoint{*x, *y};
    }

    StepError tap(const KQDictionary& step)
    {
        // A tap is a whole touch of its own, so it cannot start while one begun by touchDown is
        // still waiting for its touchUp or touchCancel.
        if (UXTestDriver::isTouchDown()) return std::string("a touch is already down");
        StepError error;
        auto p = point(step, error, {"touches"});
        if (!p) return error;
        int64_t touches = 1;
        if (KQValue count = step.get(KQValue("touches")); !count.isNil()) {
            // Leaving "touches" out means one finger. A boolean is refused by its own test, and
            // the comparison with floor refuses fractions: 2 and 2.0 pass, 2.5 does not, nor do 0
            // and 6.
            if (!count.isNumber() || count.isBool() || count.doubleValue() != std::floor(count.doubleValue()) ||
                count.doubleValue() < 1 || count.doubleValue() > 5)
                return std::string("\"touches\" must be a whole number from 1 to 5");
            touches = count.integerValue();
        }
        if (!UXTestDriver::tapWithTouches(*p, touches))
            return "nothing took a tap of " + std::to_string(touches) + " fingers there";
        return std::nullopt;
    }

    StepError touchDown(const KQDictionary& step)
    {
        // Whether a finger is down is kept by UXTestDriver and not by the player, so one gesture
        // can stretch over several steps: touchDown, some touchMove steps with advance between
        // them, then touchUp or touchCancel.
        if (UXTestDriver::isTouchDown()) return std::string("a touch is already down");
        StepError error;
        if (auto p = point(step, error)) UXTestDriver::touchDown(*p);
        // Covers both ends: point has set the error if it gave no point, and otherwise the error
        // is still empty, which means success. touchMove and touchUp return the same way.
        return error;
    }

    StepError touchMove(const KQDictionary& step)
    {
        if (!UXTestDriver::isTouchDown()) return std::string("no touch is down");
        StepError error;
        if (auto p = point(step, error)) UXTestDriver::touchMove(*p);
        return error;
    }

    StepError touchUp(const KQDictionary& step)
    {
        if (!UXTestDriver::isTouchDown()) return std::string("no touch is down");
        StepError error;
        if (auto p = point(step, error)) UXTestDriver::touchUp(*p);
        return error;
    }

    // The first view under `view` (itself included) of that class that shows, front to back in paint order's reverse.
    static std::shared_ptr<UXView> shownViewOfClass(const std::shared_ptr<UXView>& view, const std::string& className)
    {
        // A hidden or faded-out view rules out its whole subtree, since nothing inside it can be
        // seen either.
        if (!view || view->isHidden() || UXAppearanceRecord::isFadedOut(*view)) return nullptr;
        const auto& subviews = view->subviews();
        // Later subviews paint over earlier ones and over their parent, so they are asked first
        // and the view itself last. Of two overlapping siblings of the class the later one is
        // found. The name has to match exactly; a view of a subclass is not taken.
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
            if (auto found = shownViewOfClass(*it, className)) return found;
        return view->className() == className ? view : nullptr;
    }

    // {"step": "drag", "class": "XJRingsView", "dx": 120, "dy": 0}: a finger goes down at the centre of the
    // frontmost shown view of that class, moves by (dx, dy) in two moves and lifts there, as a swipe of what
    // that view shows (wherever the layout put it).
    StepError drag(const KQDictionary& step)
    {
        Arguments arguments(step, {"class", "dx", "dy"});
        StepError error = arguments.check();
        if (error) return error;
        auto className = arguments.string("class", error);
        if (!className) return error;
        GRPoint by;
        for (auto [name, value] : {std::pair{"dx", &by.x}, std::pair{"dy", &by.y}}) {
            // Either offset may be left out, for a purely horizontal or vertical drag; one that is
            // given must be a number.
            if (!step.contains(KQValue(name))) continue;
            auto given = arguments.number(name, error);
            if (!given) return error;
            *value = *given;
        }
        if (UXTestDriver::isTouchDown()) return std::string("a touch is already down");
        auto window = UXApplication::sharedApplication()->keyWindow();
        auto view = window ? shownViewOfClass(window, *className) : nullptr;
        if (!view) return "no view of class " + *className + " shows";
        // A view's frame is in its superview's coordinates, so the conversion starts from the
        // superview. The window itself, which the search can also return, has no superview and its
        // frame is used as it is.
        const GRRect frame = view->superview() ? view->superview()->convertRectToView(view->frame(), window.get()) : view->frame();
        const GRPoint start{frame.midX(), frame.midY()}, end{start.x + by.x, start.y + by.y};
        const GRRect bounds = window->bounds();
        // Both ends are checked before the finger goes down, so a refused drag leaves no touch
        // behind. In a window 320 wide, a view centred at x 160 can be dragged by 120 (to 280) but
        // not by 200 (to 360).
        for (const GRPoint& p : {start, end})
            if (p.x < 0 || p.y < 0 || p.x >= bounds.width() || p.y >= bounds.height())
                return "the drag from (" + number(start.x) + ", " + number(start.y) + ") to (" + number(end.x) + ", " + number(end.y) +
                       ") leaves the window";
        // Between touches the run loop handles what is due, so the app reacts to one event before
        // the next arrives, as with a real finger. From x 100 with "dx" 120 the finger goes down
        // at 100, moves to 160 and 220, and lifts at 220. The work after touchUp is run by play.
        UXTestDriver::touchDown(start);
        KQRunLoop::main().runFor(0);
        UXTestDriver::touchMove({start.x + by.x / 2, start.y + by.y / 2});
        KQRunLoop::main().runFor(0);
        UXTestDriver::touchMove(end);
        KQRunLoop::main().runFor(0);
        UXTestDriver::touchUp(end);
        return std::nullopt;
    }

    StepError touchCancel(const KQDictionary& step)
    {
        if (auto error = noArguments(step)) return error;
        if (!UXTestDriver::isTouchDown()) return std::string("no touch is down");
        UXTestDriver::touchCancel();
        return std::nullopt;
    }

    StepError type(const KQDictionary& step)
    {
        StepError error;
        auto text = onlyString(step, "text", error);
        if (!text) return error;
        if (!UXTestDriver::typeText(*text)) return std::string("nothing receives typed text");
        return std::nullopt;
    }

    StepError rotate(const KQDictionary& step)
    {
        static const std::map<std::string, UXDeviceOrientation> orientations = {
            {"portrait", UXDeviceOrientation::Portrait},
            {"portraitUpsideDown", UXDeviceOrientation::PortraitUpsideDown},
            {"landscapeLeft", UXDeviceOrientation::LandscapeLeft},
            {"landscapeRight", UXDeviceOrientation::LandscapeRight},
            {"faceUp", UXDeviceOrientation::FaceUp},
            {"faceDown", UXDeviceOrientation::FaceDown},
        };
        StepError error;
        auto name = onlyString(step, "orientation", error);
        if (!name) return error;
        auto found = orientations.find(*name);
        if (found == orientations.end()) return "unknown orientation \"" + *name + "\"";
        UXTestDriver::rotate(found->second);
        return std::nullopt;
    }

    // The system's time for background work runs out: every open task's expiry handler runs.
    StepError expireBackgroundTasks(const KQDictionary& step)
    {
        if (auto error = noArguments(step)) return error;
        UXApplicationTesting::expireBackgroundTasks();
        return std::nullopt;
    }

    StepError background(const KQDictionary& step)
    {
        if (auto error = noArguments(step)) return error;
        UXTestDriver::enterBackground();
        return std::nullopt;
    }

    StepError foreground(const KQDictionary& step)
    {
        if (auto error = noArguments(step)) return error;
        UXTestDriver::enterForeground();
        return std::nullopt;
    }

    StepError advance(const KQDictionary& step)
    {
        // A day at most: a script waits for animations and timers, not for ever.
        constexpr double kMaximumSeconds = 24 * 3600;
        Arguments arguments(step, {"seconds"});
        StepError error = arguments.check();
        if (error) return error;
        auto seconds = arguments.number("seconds", error);
        if (!seconds) return error;
        // Checked before the clock moves: a negative value or one of 86401 fails with nothing run,
        // while 0 is allowed and runs what is due now.
        if (*seconds < 0 || *seconds > kMaximumSeconds) return std::string("\"seconds\" must lie between 0 and 86400");
        KQRunLoop::main().runFor(*seconds);
        return std::nullopt;
    }

    // The headless table keeps its cells out of the tree: a row's text shows all the same.
    static bool tableShowsText(UXTableView& table, const std::string& text)
    {
        // Asks the table for the cell of one row after another until a label matches exactly. For
        // a long table this is costly, and waitFor repeats it on each look until the text shows.
        // Rows without a cell or a text label are passed over.
        for (int64_t section = 0; section < table.numberOfSections(); ++section)
            for (int64_t row = 0; row < table.numberOfRowsInSection(section); ++row) {
                auto cell = table.cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(row, section));
                if (cell && cell->textLabel() && cell->textLabel()->text() == text) return true;
            }
        return false;
    }

    // Whether that view or one under it has that class (or is a controller's root view of that class),
    // or is a label showing that text; hidden and faded-out views show nothing.
    static bool inTree(const std::shared_ptr<UXView>& view, const std::optional<std::string>& className,
                       const std::optional<std::string>& text)
    {
        if (!view || view->isHidden() || UXAppearanceRecord::isFadedOut(*view)) return false;
        // The controller whose root view this is, if there is one. Through it a script can name a
        // controller class as well as a view class.
        auto controller = view->_viewDelegate();
        if (className && (view->className() == *className || (controller && controller->className() == *className)))
            return true;
        // Reached when the class did not match or was not given. If a script gives both "class"
        // and "text", either one is enough, and they may be found on different views. The text has
        // to equal the whole label, button title or row text; a part of it does not match.
        if (text)
            if (auto label = std::dynamic_pointer_cast<UXLabel>(view); label && label->text() == *text) return true;
        if (text)
            if (auto button = std::dynamic_pointer_cast<UXButton>(view); button && UXSession::buttonShowsText(*button, *text))
                return true;
        if (text)
            if (auto table = std::dynamic_pointer_cast<UXTableView>(view); table && tableShowsText(*table, *text)) return true;
        for (const auto& subview : view->subviews())
            if (inTree(subview, className, text)) return true;
        return false;
    }

    // Whether what came into sight since the step before this one began had that class or text.
    bool cameIntoSight(const std::optional<std::string>& className, const std::optional<std::string>& text) const
    {
        return UXAppearanceRecord::containsSince(previousStepStart_, [&](const UXAppearance& seen) {
            if (className && (seen.className == *className || seen.controllerClassName == *className)) return true;
            if (!text) return false;
            if (seen.text == *text) return true;
            // The record refers to views weakly. A table that still exists is searched by its rows
            // as they are now; for one that is gone, just the class names and the text noted at
            // the time can match.
            auto table = std::dynamic_pointer_cast<UXTableView>(seen.view.lock());
            return table && tableShowsText(*table, *text);
        });
    }

    // Whether such a view shows in the key window or what its controllers present.
    static bool shows(const std::optional<std::string>& className, const std::optional<std::string>& text)
    {
        // Answers for the present moment. It looks in the window's tree, then along the chain of
        // presented controllers from the root, then at the alert on top. With no key window
        // nothing shows, so a wait for "gone" is met.
        auto window = UXApplication::sharedApplication()->keyWindow();
        if (!window) return false;
        if (inTree(window, className, text)) return true;
        for (auto controller = window->rootViewController(); controller; controller = controller->presentedViewController()) {
            if (className && controller->className() == *className) return true;
            // Asking whether the view is loaded first keeps this look from loading it: reading
            // view() of a controller that has not shown yet could build its page as a side effect.
            if (controller->isViewLoaded() && inTree(controller->view(), className, text)) return true;
        }
        // An alert a page deeper in the tree presents (over a flow a child page presents) shows all the same.
        if (auto alert = shownAlert(window->rootViewController())) {
            // An alert is matched by its title or its message, in addition to its class.
            if (className && alert->className() == *className) return true;
            if (text && (alert->title() == *text || alert->message() == *text)) return true;
        }
        return false;
    }

    // {"class": "ZEBUnpairingViewController"} or {"text": "…"}, "gone": true to wait until it no longer
    // shows, "seconds" (default 60, at most 120): waits in real time, with the clocks following it, so
    // other processes can act meanwhile.
    StepError waitFor(const KQDictionary& step)
    {
        constexpr double kMaximumSeconds = 120;
        Arguments arguments(step, {"class", "text", "gone", "seconds", "check"});
        StepError error = arguments.check();
        if (error) return error;
        double seconds = 60;
        if (step.contains(KQValue("seconds"))) {
            auto given = arguments.number("seconds", error);
            if (!given) return error;
            if (*given < 0 || *given > kMaximumSeconds) return std::string("\"seconds\" must lie between 0 and 120");
            seconds = *given;
        }
        // Branches off before "class", "text" and "gone" are read; waitForCheck refuses them by
        // counting the arguments.
        if (step.contains(KQValue("check"))) return waitForCheck(step, seconds);
        std::optional<std::string> className, text;
        // An argument that is present but not a string ends the step here with the error from
        // `string`; one that is absent leaves the optional empty, and the test below asks for at
        // least one of the two.
        if (step.contains(KQValue("class")) && !(className = arguments.string("class", error))) return error;
        if (step.contains(KQValue("text")) && !(text = arguments.string("text", error))) return error;
        if (!className && !text) return std::string("give a \"class\", a \"text\" or a \"check\"");
        const KQValue goneValue = step.get(KQValue("gone"));
        if (!goneValue.isNil() && !goneValue.isBool()) return std::string("\"gone\" must be true or false");
        // With "gone" just the present state counts, not the record: a view that has not come up
        // yet meets the wait at once. A script that expects it to come and go should wait for it
        // to show first.
        const bool gone = goneValue.boolValue();
        // A page or view that came and went again between two looks counts as shown.
        auto done = [&] { return gone ? !shows(className, text) : cameIntoSight(className, text) || shows(className, text); };
        // The condition is tested at least once, even with "seconds" 0, which makes the step a
        // plain check of what shows now.
        if (UXSessionRunInRealTimeUntil(seconds, done)) return std::nullopt;
        const std::string what = className ? "a view of class " + *className : "the text \"" + *text + "\"";
        return what + (gone ? " still shows" : " did not show") + " within " + number(seconds) + " s";
    }

    // {"check": {"step": "settingsCheck", ...}}: plays that step, one that only looks, again and again in
    // real time until it passes, so a page that another process fills is read once it holds the answer.
    // Only the passing look adds to the report.
    StepError waitForCheck(const KQDictionary& step, double seconds)
    {
        // Counts the arguments instead of naming them: "step" and "check" make 2, "seconds" makes
        // 3. A further one such as "gone" raises the count and is refused.
        if (step.count() != (step.contains(KQValue("seconds")) ? 3u : 2u))
            return std::string("\"check\" stands alone beside \"seconds\"");
        const KQValue check = step.get(KQValue("check"));
        const std::string name = check.isDictionary() ? check.dictionaryValue().get(KQValue("step")).stringValue() : "";
        if (name.empty()) return std::string("\"check\" must be a step object");
        // A wait inside a wait would run its own timeout on each try of the outer one.
        if (name == "waitFor") return std::string("\"check\" cannot wait itself");
        // Keeps the error of the latest try, so that the timeout message can say why the check
        // still failed.
        StepError last;
        auto passes = [&] {
            // Goes through run, so built-in and registered steps both serve as checks. The step is
            // played anew on each look, about every 20 milliseconds, and one that changes the app
            // would therefore do so many times over.
            last = run(name, check.dictionaryValue());
            // Throws away what a failed look wrote. The text of the passing look stays in place
            // and play collects it after the step.
            if (last) KQSessionSteps::takeReportText();
            return !last;
        };
        if (UXSessionRunInRealTimeUntil(seconds, passes)) return std::nullopt;
        return "the check " + name + " did not pass within " + number(seconds) + " s: " + last.value_or("");
    }

    // The innermost controller the key window's root presents (the root itself when it presents nothing).
    static std::shared_ptr<UXViewController> topPresented()
    {
        auto window = UXApplication::sharedApplication()->keyWindow();
        auto controller = window ? window->rootViewController() : nullptr;
        while (controller && controller->presentedViewController()) controller = controller->presentedViewController();
        return controller;
    }

    // The alert presented last in the tree under `controller`: also one a child (a page in a
    // navigation stack) presents, which lies on top of the window all the same.
    static std::shared_ptr<UXAlertController> shownAlert(const std::shared_ptr<UXViewController>& controller)
    {
        if (!controller) return nullptr;
        // What a controller presents covers the controller itself, so that branch is asked first;
        // an alert presented over another alert is thus found before the lower one. The children
        // come after that, last to first.
        if (auto alert = shownAlert(controller->presentedViewController())) return alert;
        if (auto alert = std::dynamic_pointer_cast<UXAlertController>(controller)) return alert;
        const auto children = controller->childViewControllers();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (auto alert = shownAlert(*it)) return alert;
        return nullptr;
    }

    // {"title": "OK"}: taps that action of the alert shown on top.
    StepError alertAction(const KQDictionary& step)
    {
        StepError error;
        auto title = onlyString(step, "title", error);
        if (!title) return error;
        auto window = UXApplication::sharedApplication()->keyWindow();
        // With no key window the search starts from null and finds nothing, so that case ends in
        // the same "no alert is shown".
        auto alert = shownAlert(window ? window->rootViewController() : nullptr);
        if (!alert) return std::string("no alert is shown");
        if (!alert->_tapActionTitled(*title)) return "the alert has no action \"" + *title + "\" to tap";
        return std::nullopt;
    }

    // The root controller when it is a tab bar, else the first tab bar among its children, depth first.
    static std::shared_ptr<UXTabBarController> firstTabBar(const std::shared_ptr<UXViewController>& controller)
    {
        if (!controller) return nullptr;
        if (auto tabs = std::dynamic_pointer_cast<UXTabBarController>(controller)) return tabs;
        for (const auto& child : controller->childViewControllers())
            if (auto tabs = firstTabBar(child)) return tabs;
        return nullptr;
    }

    // {"title": "My Watch"}: taps the tab of that title in the key window's tab bar.
    StepError tab(const KQDictionary& step)
    {
        StepError error;
        auto title = onlyString(step, "title", error);
        if (!title) return error;
        auto window = UXApplication::sharedApplication()->keyWindow();
        auto tabs = firstTabBar(window ? window->rootViewController() : nullptr);
        if (!tabs) return std::string("the key window shows no tab bar");
        const auto controllers = tabs->viewControllers();
        // The first tab whose label equals the title takes the tap, also when a later one has the
        // same label. A tab that is found but refuses the tap gives an error of its own, apart
        // from the one for a missing tab.
        for (size_t i = 0; i < controllers.size(); ++i)
            // The label the bar draws: a system item shows its own title.
            if (auto item = tabs->tabBarItemForViewController(controllers[i]);
                item && (item->title().empty() ? item->internalTitle() : item->title()) == *title) {
                if (!tabs->_tapTabAtIndex(i)) return "the tab \"" + *title + "\" did not take the tap";
                return std::nullopt;
            }
        return "there is no tab \"" + *title + "\"";
    }

    // The deepest navigation controller on the shown path: a tab bar's selected tab, a
    // navigation controller's top, else the first child that leads to one.
    static std::shared_ptr<UXNavigationController> shownNavigation(const std::shared_ptr<UXViewController>& controller)
    {
        if (!controller) return nullptr;
        // Follows the selected tab alone. If that holds no navigation controller the answer is
        // null, even when another tab has one, because that stack is not on screen.
        if (auto tabs = std::dynamic_pointer_cast<UXTabBarController>(controller)) return shownNavigation(tabs->selectedViewController());
        if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(controller)) {
            // A navigation controller nested in the top page wins over the one around it. The
            // outer one is the answer when nothing deeper is found.
            auto deeper = shownNavigation(navigation->topViewController());
            return deeper ? deeper : navigation;
        }
        for (const auto& child : controller->childViewControllers())
            if (auto found = shownNavigation(child)) return found;
        return nullptr;
    }

    // The back button of the shown navigation bar: pops its top controller, animated.
    StepError back(const KQDictionary& step)
    {
        if (auto error = noArguments(step)) return error;
        auto window = UXApplication::sharedApplication()->keyWindow();
        auto navigation = shownNavigation(window ? window->rootViewController() : nullptr);
        if (!navigation) return std::string("the key window shows no navigation controller");
        // At its root, a navigation controller pushed inside another shows the outer one's back button.
        while (navigation->viewControllers().size() < 2)
            if (auto outer = navigation->navigationController()) navigation = outer;
            else break;
        // After the climb this is either a stack with a page to pop or the outermost one at its
        // root. For example, an inner stack of 1 page inside an outer stack of 2 leads to a pop of
        // the outer one.
        if (navigation->viewControllers().size() < 2) return std::string("the shown navigation controller is at its root");
        navigation->popViewControllerAnimated(true);
        return std::nullopt;
    }

    StepError report(const KQDictionary& step)
    {
        if (auto error = noArguments(step)) return error;
        takeReport();
        return std::nullopt;
    }

    // Looks through the whole subtree and stops at the first view with a running animation, since
    // a transition may move a view far below the window while the window itself rests.
    static bool animatesAnyView(const UXView& view)
    {
        if (view.hasRunningAnimations()) return true;
        for (const auto& subview : view.subviews())
            if (animatesAnyView(*subview)) return true;
        return false;
    }

    StepError picture(const KQDictionary& step)
    {
        StepError error;
        auto path = onlyString(step, "path", error);
        if (!path) return error;
        // Tested before front() below, which must not be called on an empty string.
        if (path->empty()) return std::string("\"path\" must not be empty");
        // A relative path lies beside the report, so a session's pictures stay with what it wrote.
        if (path->front() != '/' && !pictureDirectory().empty()) *path = pictureDirectory() + "/" + *path;
        auto window = kq::detail::windowToPicture();
        if (!window) return std::string("there is no key window to picture");
        // A page sliding in or out (a real-time session's animation still running) is pictured once it has
        // come to rest, at most a second later, so the picture shows where it stands, not a frame of its way.
        auto resting = [&] { return !animatesAnyView(*window); };
        // The result of the wait is ignored on purpose: an animation that does not end, such as a
        // turning spinner, costs one second and is then pictured as it stands. A window at rest
        // costs no time.
        if (!resting()) UXSessionRunInRealTimeUntil(1, resting);
        if (std::string failure; !UXWriteWindowPNG(*window, *path, failure)) return failure;
        return std::nullopt;
    }

    StepError statusBarTap(const KQDictionary& step)
    {
        if (auto error = noArguments(step)) return error;
        auto window = UXApplication::sharedApplication()->keyWindow();
        if (!window) return std::string("there is no key window");
        if (!UXStatusBarTapInView(window)) return std::string("no scroll view there takes a status-bar tap");
        return std::nullopt;
    }

    StepError quickAction(const KQDictionary& step)
    {
        StepError error;
        auto type = onlyString(step, "type", error);
        if (!type) return error;
        auto app = UXApplication::sharedApplication();
        std::shared_ptr<UXApplicationShortcutItem> item;
        // The loop runs to its end, so if several published items share the type, the last one is
        // used.
        for (const auto& published : app->shortcutItems())
            if (published->type() == *type) item = published;
        // A type the app has not published is still delivered, as a new item with the type as its
        // title, so a script can test how the app meets an action it does not list.
        if (!item) item = UXApplicationShortcutItem::initWithTypeLocalizedTitle(*type, *type);
        if (!app->_performShortcutItem(*item)) return std::string("the quick action was never completed");
        return std::nullopt;
    }

    StepError openURL(const KQDictionary& step)
    {
        StepError error;
        auto text = onlyString(step, "url", error);
        if (!text) return error;
        auto url = KQURL::URLWithString(*text);
        if (!url) return "\"" + *text + "\" is not a URL";
        UXApplication::sharedApplication()->_openURL(*url);
        return std::nullopt;
    }

    // {"type": "com.example.activity", "userInfo": {...}}: the user continues an activity.
    StepError activity(const KQDictionary& step)
    {
        Arguments arguments(step, {"type", "userInfo", "current"});
        StepError error = arguments.check();
        if (error) return error;
        if (KQValue current = step.get(KQValue("current")); !current.isNil()) {
            // Here "current" stands for the whole argument list: false is refused as well as true
            // beside "type" or "userInfo", because the store's activity brings its own type and
            // data.
            if (!current.isBool() || !current.boolValue() || step.contains(KQValue("type")) || step.contains(KQValue("userInfo")))
                return std::string("\"current\" must be true and stand alone");
            auto activity = UXUserActivityStore::sharedStore().currentActivity();
            if (!activity) return std::string("no activity is current");
            UXApplication::sharedApplication()->_continueUserActivity(*activity);
            return std::nullopt;
        }
        auto type = arguments.string("type", error);
        if (!type) return error;
        const KQValue info = step.get(KQValue("userInfo"));
        // "userInfo" may be left out; if present it must be an object, and an array or string is
        // refused before the app hears of the activity.
        if (!info.isNil() && !info.isDictionary()) return std::string("\"userInfo\" must be an object");
        UXApplication::sharedApplication()->_continueUserActivity(UXUserActivity{*type, info.dictionaryValue()});
        return std::nullopt;
    }

    // {"userInfo": {...}}: the user opens the app's notification settings from a notification.
    StepError notificationSettings(const KQDictionary& step)
    {
        Arguments arguments(step, {"userInfo"});
        if (auto error = arguments.check()) return error;
        UXNotification notification;
        notification.content.userInfo = step.get(KQValue("userInfo")).dictionaryValue();
        UXUserNotificationCenter::currentNotificationCenter()->_openSettingsForNotification(&notification);
        return std::nullopt;
    }

    // {"text": "12"} puts text on the general pasteboard; without "text" it empties it.
    StepError pasteboard(const KQDictionary& step)
    {
        Arguments arguments(step, {"text"});
        StepError error = arguments.check();
        if (error) return error;
        std::optional<std::string> text;
        // Present and absent differ: "text" as an empty string is passed on as a value, whereas
        // without "text" the optional stays empty and clears the pasteboard.
        if (step.contains(KQValue("text")) && !(text = arguments.string("text", error))) return error;
        UXPasteboard::generalPasteboard()->setString(text);
        return std::nullopt;
    }

    // {"item": "copy:"} picks an item of the shown edit menu.
    StepError menu(const KQDictionary& step)
    {
        StepError error;
        auto item = onlyString(step, "item", error);
        if (!item) return error;
        auto menu = UXMenuController::sharedMenuController();
        // Tested apart from the pick itself, so a script can tell a menu that is not up from one
        // that lacks the item.
        if (!menu->isMenuVisible()) return std::string("the edit menu is not shown");
        if (!menu->performMenuItem(*item)) return "the edit menu offers no \"" + *item + "\"";
        return std::nullopt;
    }

    StepError locale(const KQDictionary& step)
    {
        StepError error;
        auto identifier = onlyString(step, "identifier", error);
        if (!identifier) return error;
        auto components = KQLocale::componentsFromLocaleIdentifier(*identifier);
        // An identifier is accepted if a language code can be read from it. The test comes before
        // the change, so a refused step leaves the current locale alone.
        if (identifier->empty() || !components.count(KQLocaleLanguageCode))
            return "\"" + *identifier + "\" is not a locale";
        KQLocale::setCurrentLocaleIdentifier(*identifier);
        return std::nullopt;
    }

    // {"category": "accessibilityLarge"}: the category's name after "UXContentSizeCategory", first letter small.
    StepError textSize(const KQDictionary& step)
    {
        // Built once, by position: short_[i] names the category at index i, so
        // "accessibilityLarge", at index 8, maps to all[8]. The two lists must keep the same
        // order, and short_ needs at least as many names as UXContentSizeCategories has entries,
        // or the loop would read past its end.
        static const std::map<std::string, std::string> names = [] {
            std::map<std::string, std::string> out;
            const char* short_[] = {"extraSmall", "small", "medium", "large", "extraLarge", "extraExtraLarge",
                                    "extraExtraExtraLarge", "accessibilityMedium", "accessibilityLarge",
                                    "accessibilityExtraLarge", "accessibilityExtraExtraLarge",
                                    "accessibilityExtraExtraExtraLarge"};
            const auto& all = UXContentSizeCategories();
            for (size_t i = 0; i < all.size(); ++i) out[short_[i]] = all[i];
            return out;
        }();
        StepError error;
        auto category = onlyString(step, "category", error);
        if (!category) return error;
        auto found = names.find(*category);
        if (found == names.end()) return "unknown text size \"" + *category + "\"";
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(found->second);
        return std::nullopt;
    }

    void takeReport()
    {
        // Stored first, so that the size gives a number counted from 1: the second report is
        // headed "# report 2".
        reports_.push_back(UXSession::reportOfKeyWindow());
        report_ += "# report " + std::to_string(reports_.size()) + "\n" + reports_.back();
    }

    std::vector<std::string> reports_;
    // The text handed back in the outcome: numbered reports and the text of registered steps, in
    // the order in which the steps produced them.
    std::string report_;
    // Where the current step and the one before it began in the record of appearances.
    uint64_t stepStart_ = 0;
    uint64_t previousStepStart_ = 0;
};

}  // namespace

}  // namespace kq::detail

UXSession::Outcome UXSession::play(const std::string& script) { return kq::detail::Player().play(script); }

std::vector<std::pair<std::string, std::string>> UXSession::stepSummaries()
{
    // The map sorts the summaries by name and keeps one per name. The built-in steps are entered
    // second and so replace a registered summary of the same name.
    std::map<std::string, std::string> steps;
    for (const auto& [name, summary] : KQSessionSteps::summaries()) steps[name] = summary;
    // A registered step of a built-in name never plays: the player's own does.
    for (const auto& builtin : kq::detail::Player::builtins()) steps[builtin.name] = builtin.summary;
    return {steps.begin(), steps.end()};
}

// Accepts both forms of a script, a bare list and an object such as {"steps": [...]}, and gives
// back the list. Other shapes yield nil, which play reports as an error. Further keys of the
// object are ignored.
KQValue UXSessionStepsOfScript(const KQValue& script)
{
    if (script.isArray()) return script;
    if (script.isDictionary() && script.dictionaryValue().get(KQValue("steps")).isArray())
        return script.dictionaryValue().get(KQValue("steps"));
    return KQValue();
}

namespace {

// Each tab bar under `controller`: its items with their badges and which one is selected.
void describeTabBars(const std::shared_ptr<UXViewController>& controller, std::string& out)
{
    if (!controller) return;
    if (auto tabs = kq::as<UXTabBarController>(controller)) {
        out += "tab items=";
        const auto& shown = tabs->viewControllers();
        for (size_t i = 0; i < shown.size(); ++i) {
            auto item = tabs->tabBarItemForViewController(shown[i]);
            // A system item shows its internal title.
            std::string title = !item ? std::string("?") : item->title().empty() ? item->internalTitle() : item->title();
            // Title, then badge in brackets, then a star for the selected tab. A selected Home tab
            // with badge 3 beside a plain Search tab gives "tab items=Home[3]*,Search".
            out += (i ? "," : "") + title;
            if (item && item->badgeValue()) out += "[" + *item->badgeValue() + "]";
            if (shown[i] == tabs->selectedViewController()) out += "*";
        }
        out += "\n";
    }
    // Goes on below a tab bar too, so a nested one gets its own line after the outer one.
    // Presented controllers are not followed.
    for (const auto& child : controller->childViewControllers()) describeTabBars(child, out);
}

}  // namespace

void UXSession::useVirtualTime()
{
    KQRunLoop::useVirtualTime();
    // Pins the zone so that dates and times the app shows come out alike on machines set to
    // different zones.
    KQTimeZone::setSystemTimeZoneName("UTC");
}

std::string UXSession::reportOfKeyWindow()
{
    auto window = UXApplication::sharedApplication()->keyWindow();
    if (!window) return "no key window\n";
    // Pending layout is settled first; otherwise the report could hold frames from before the last
    // change.
    window->layoutIfNeeded();
    std::string out = UXViewTreeText(*window);
    // Tab bars, the edit menu, the pasteboard and noted lines follow the view tree in this fixed
    // order, and a part with nothing to say adds no line. Reports of equal states can therefore be
    // compared as text.
    describeTabBars(window->rootViewController(), out);
    auto menu = UXMenuController::sharedMenuController();
    if (menu->isMenuVisible()) {
        out += "menu items=";
        auto items = menu->menuItems();
        for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
        out += "\n";
    }
    if (auto text = UXPasteboard::generalPasteboard()->string()) out += "pasteboard text=" + kq::detail::quoted(*text) + "\n";
    out += KQSessionSteps::notedReportLines();
    return out;
}

int UXSession::runFromFiles(const std::string& scriptPath, const std::string& reportPath, const std::string& pngPath)
{
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "session: cannot read the script %s\n", scriptPath.c_str());
        return 2;
    }
    std::stringstream script;
    script << in.rdbuf();
    const size_t slash = reportPath.rfind('/');
    // Set before play, because picture steps read it while the script runs. A report at
    // "out/run.txt" puts relative pictures in "out"; a report path without a slash means the
    // current directory.
    kq::detail::pictureDirectory() = slash == std::string::npos ? "." : reportPath.substr(0, slash);
    Outcome outcome = play(script.str());
    // Returns before the report file is touched, so a failed script leaves a report from an
    // earlier run as it was. This exit and the other failures share status 2; success is 0.
    if (!outcome.succeeded) {
        std::fprintf(stderr, "session: %s\n", outcome.error.c_str());
        return 2;
    }
    // Written beside the target and renamed, so a reader never sees half a report.
    std::string temporary = reportPath + ".partial";
    {
        // The enclosing block closes the stream, and with it flushes the last bytes, before the
        // file is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << outcome.report;
        if (!out.good()) {
            std::fprintf(stderr, "session: cannot write the report %s\n", reportPath.c_str());
            std::remove(temporary.c_str());
            return 2;
        }
    }
    if (std::rename(temporary.c_str(), reportPath.c_str()) != 0) {
        std::fprintf(stderr, "session: cannot write the report %s\n", reportPath.c_str());
        std::remove(temporary.c_str());
        return 2;
    }
    if (!pngPath.empty()) {
        // Comes after the report is in place, so a failed picture returns 2 but the report
        // remains. Unlike the paths of picture steps, pngPath is used as given and not placed
        // beside the report.
        auto window = kq::detail::windowToPicture();
        // Starts as the message for a missing window, where the writer is not called; when the
        // writer runs and fails, it reports through the same variable.
        std::string error = "there is no key window to picture";
        if (!window || !UXWriteWindowPNG(*window, pngPath, error)) {
            std::fprintf(stderr, "session: %s\n", error.c_str());
            return 2;
        }
    }
    return 0;
}

bool UXSessionRunInRealTimeUntil(double seconds, const std::function<bool()>& done)
{
    using Clock = std::chrono::steady_clock;
    // A steady clock, so that a change of the system time during the wait can neither cut it short
    // nor stretch it.
    const auto start = Clock::now();
    auto last = start;
    for (;;) {
        const auto now = Clock::now();
        // The app's clocks move with real time, so its timers run while other processes work.
        KQRunLoop::main().runFor(std::chrono::duration<double>(now - last).count());
        // Takes the moment read before the run loop ran, so the time spent in runFor, in done and
        // asleep is made up in the next round. Rounds read at 0, 20 and 45 milliseconds advance
        // the app by 0, 20 and 25.
        last = now;
        // Tested before the time limit, so a condition that comes true in the last round still
        // counts and a limit of 0 still allows one look.
        if (done()) return true;
        if (std::chrono::duration<double>(now - start).count() >= seconds) return false;
        // Gives the processor to other processes between looks; it also means that a change may be
        // noticed some 20 milliseconds late.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

namespace {

bool imageDrawsText(const UXImageRef& image, const std::string& text)
{
    if (!image) return false;
    const auto& operations = image->operations();
    // Searches the image's recorded drawing operations, not its pixels, for a text operation whose
    // whole string matches. This finds captions that the app draws into an image instead of
    // setting them as a title.
    return std::any_of(operations.begin(), operations.end(), [&](const UXDrawOperation& op) {
        return op.kind == UXDrawOperation::Kind::DrawText && op.text && op.text->string() == text;
    });
}

}  // namespace

bool UXSession::buttonShowsText(const UXButton& button, const std::string& text)
{
    // Looks at the Normal state whatever state the button is in, so a title or image set for
    // another state alone is not found.
    return button.titleForState(UXControlState::Normal) == text ||
           imageDrawsText(button.imageForState(UXControlState::Normal), text) ||
           imageDrawsText(button.backgroundImageForState(UXControlState::Normal), text);
}
