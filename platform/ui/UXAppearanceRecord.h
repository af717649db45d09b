#pragma once

// What came into sight. While the record is kept (a scripted session keeps it),
// the toolkit notes each view that starts to show in a window, with every view
// under it that shows (it enters a window, is unhidden, or fades in from nothing),
// each label that takes a new text while it shows, and each controller that has
// appeared. A step that waits for a page reads it, so a page shown and taken down
// again between two of its looks still counts as shown. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class UXView;
class UXViewController;

// One thing that came into sight, as it was at that moment.
struct UXAppearance {
    std::string className;
    // A controller's root view also goes by its controller's class.
    std::string controllerClassName;
    // A label's text, or an alert's title and message (one appearance each).
    std::optional<std::string> text;
    // The view itself while it lives (a table's rows are read from it).
    std::weak_ptr<UXView> view;
};

class UXAppearanceRecord {
public:
    // Keeping starts empty; stopping drops what was kept.
    static void start();
    static void stop();
    static bool isKept();

    // A position in the record: what comes later lies at or after it.
    static uint64_t position();
    // Drops what came into sight before `position`, so a long session holds only what its steps still read.
    static void forgetBefore(uint64_t position);
    // Whether anything that came into sight at or after `position` matches.
    static bool containsSince(uint64_t position, const std::function<bool(const UXAppearance&)>& matches);

    // A view faded out (alpha below 0.01) shows nothing and takes no touch, whatever its subviews' alpha.
    static bool isFadedOut(const UXView& view);
    // Whether the view shows: in a window, and neither it nor a view above it hidden or faded out.
    static bool shows(const UXView& view);

    // The toolkit's notes; each does nothing while the record is not kept.
    static void _noteViewCameIntoSight(const UXView& view);
    static void _noteLabelText(const UXView& label, const std::string& text);
    static void _noteControllerAppeared(const UXViewController& controller);
};
