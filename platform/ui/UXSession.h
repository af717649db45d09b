#pragma once

// Scripted sessions: a program that hands over to UXApplicationMain with
// `--session <script> --report <file>` plays a script of steps against
// itself on virtual time and writes what its key window shows.
//
// The script is a JSON list of objects, each naming its "step", or an object
// holding that list under "steps" (its other keys, such as a shipped example's
// "setup", are not the player's):
//   {"step": "tap", "x": 120, "y": 600}      also "touchDown", "touchMove", "touchUp"
//   {"step": "touchCancel"}
//   {"step": "drag", "class": "C", "dx": 120, "dy": 0}   a finger drags from the centre of the frontmost
//                                            shown view of class C by (dx, dy) in two moves and lifts
//   {"step": "type", "text": "12+"}
//   {"step": "rotate", "orientation": "landscapeLeft"}   portrait, portraitUpsideDown,
//                                                       landscapeLeft, landscapeRight, faceUp, faceDown
//   {"step": "background"}, {"step": "foreground"}
//   {"step": "expireBackgroundTasks"}        the expiry handler of every open background task runs
//   {"step": "advance", "seconds": 1.5}
//   {"step": "waitFor", "class": "C"}        or "text": "…"; "gone": true; "seconds" (60, at most 120):
//                                            waits in real time (the clocks follow it) until it shows;
//                                            what came into sight and went again since the step before
//                                            began counts as shown (UXAppearanceRecord.h); a hidden or
//                                            faded-out view shows nothing, here and to "tapText";
//                                            a session that waits for other processes runs with --real-time
//   {"step": "waitFor", "check": {"step": "settingsCheck", …}, "seconds": 30}
//                                            plays a step that only looks again and again, in real
//                                            time, until it passes (what another process fills in)
//   {"step": "alertAction", "title": "OK"}   taps that action of the alert shown on top
//   {"step": "tab", "title": "My Watch"}     taps the tab of that title
//   {"step": "report"}                       takes a report of the key window now
//   {"step": "picture", "path": "p.png"}     writes a picture of the key window now (UXPNGWriter.h),
//                                            a relative path beside the report file
//   {"step": "back"}                         the back button of the shown navigation controller
//   {"step": "quickAction", "type": "com.example.x"}   the user picks a quick action
//   {"step": "openURL", "url": "scheme://host"}         the system asks the app to open a URL
//   {"step": "statusBarTap"}                 a tap on the status bar (UXScrollViewScrollToTop.h)
//   {"step": "tap", "x": 120, "y": 600, "touches": 2}   fingers tapping together (1 to 5)
//   {"step": "activity", "type": "t", "userInfo": {}}   the user continues an activity
//   {"step": "activity", "current": true}   … the one the app made current
//   {"step": "notificationSettings", "userInfo": {}}    settings asked for from a notification
//   {"step": "pasteboard", "text": "12"}     the pasteboard's text (no "text": empty)
//   {"step": "menu", "item": "copy:"}        picks an item of the shown edit menu
//   {"step": "locale", "identifier": "de_DE"} the user's locale (posts the change)
//   {"step": "textSize", "category": "accessibilityLarge"}   extraSmall … extraExtraExtraLarge,
//                                            accessibilityMedium … accessibilityExtraExtraExtraLarge
// Steps that other modules register (KQSessionSteps) get their whole object.
// Points are window points inside the key window. After every step the main
// queue runs until idle. The report file holds each report taken, or one of
// the end state when the script takes none; it is written only when every
// step passed. A page control's line ends with "page=<current>/<count>" (from 1).
// A table's rows inside its visible bounds follow it, each cell laid out at its row.
// Each tab bar controller under the key window's root adds "tab items=<title>[<badge>]…" with
// "*" after the selected one. A report ends with "menu items=…" while the edit menu shows
// and "pasteboard text=…" while the pasteboard holds text, then what the
// process noted for reports (KQSessionSteps::noteForReports), such as
// "privileged links=…", the links it opened without asking. With
// `--png <file>` the player also writes a picture of the end state.

#include <string>
#include <utility>
#include <vector>

class UXSession {
public:
    // A program that plays a session on virtual time calls this from the main
    // thread before any queue work: the clocks are the dispatch layer's virtual
    // ones (from 2024-01-02T00:00:00Z) and the system zone is UTC, so a session
    // shows the same days and hours on every machine.
    static void useVirtualTime();

    struct Outcome {
        bool succeeded = false;
        // The failing step ("step 3 (tap): ...") when not succeeded.
        std::string error;
        std::string report;
    };

    // Plays `script` (JSON text) against the running application.
    static Outcome play(const std::string& script);

    // Every step a session of this process can take, by name, with what it
    // does: the player's own and those registered so far (KQSessionSteps).
    static std::vector<std::pair<std::string, std::string>> stepSummaries();

    // The key window's view tree, one view a line, indented by depth: class,
    // frame in window coordinates, alpha, hidden and, for labels, the text.
    static std::string reportOfKeyWindow();

    // Reads the script, plays it and writes the report, and with a
    // `pngPath` a picture of the key window's end state (UXPNGWriter.h);
    // the process's exit status.
    static int runFromFiles(const std::string& scriptPath, const std::string& reportPath,
                            const std::string& pngPath = {});

    // Whether the button shows exactly that text: its normal title, or the
    // text drawn on its normal image or background (a pill with its title
    // drawn on it), as a person reads it.
    static bool buttonShowsText(const class UXButton& button, const std::string& text);
};
