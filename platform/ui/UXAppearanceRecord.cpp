/*
 * Keeps a queue of what came into sight, in which each entry has a position that goes on counting
 * as older entries are dropped. The toolkit's notes add at the back: a view that shows is walked
 * downwards, with one entry for each view that shows. A reader takes position(), lets things
 * happen, asks containsSince() with that number, and lets forgetBefore() drop what it no longer
 * needs.
 */
#include "platform/ui/UXAppearanceRecord.h"

#include <deque>

#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

namespace {

// The entry at index i has the position first + i, so whatever is taken off the front must be
// added to `first`.
struct Record {
    bool kept = false;
    // The position of entries.front().
    uint64_t first = 0;
    std::deque<UXAppearance> entries;
};

Record& record()
{
    static Record* kept = new Record();  // never destroyed: views may go away during exit
    return *kept;
}

void add(UXAppearance appearance)
{
    record().entries.push_back(std::move(appearance));
}

std::weak_ptr<UXView> weak(const UXView& view)
{
    // A view that no shared pointer owns gives an empty weak pointer here, not an error.
    return std::const_pointer_cast<UXView>(std::static_pointer_cast<const UXView>(view.weak_from_this().lock()));
}

// The view and everything under it that shows.
void noteTree(const UXView& view)
{
    // Returning here leaves out the whole branch, since nothing under a hidden or faded view
    // shows.
    if (view.isHidden() || UXAppearanceRecord::isFadedOut(view)) return;
    auto controller = view._viewDelegate();
    std::optional<std::string> text;
    if (auto* label = kq::as<const UXLabel>(&view)) text = label->text();
    add({view.className(), controller ? controller->className() : std::string(), std::move(text), weak(view)});
    for (const auto& subview : view.subviews()) noteTree(*subview);
}

}  // namespace

void UXAppearanceRecord::start()
{
    Record& r = record();
    r.entries.clear();
    r.kept = true;
}

void UXAppearanceRecord::stop()
{
    Record& r = record();
    // Counts the dropped entries as passed, so their positions are not given out again: with
    // `first` at 5 and three entries, the next position is 8.
    r.first += r.entries.size();
    r.entries.clear();
    r.kept = false;
}

bool UXAppearanceRecord::isKept() { return record().kept; }

uint64_t UXAppearanceRecord::position()
{
    const Record& r = record();
    return r.first + r.entries.size();
}

void UXAppearanceRecord::forgetBefore(uint64_t position)
{
    Record& r = record();
    // A position beyond the end empties the queue and leaves `first` at the old end, not at that
    // position.
    while (!r.entries.empty() && r.first < position) {
        r.entries.pop_front();
        ++r.first;
    }
}

bool UXAppearanceRecord::containsSince(uint64_t position, const std::function<bool(const UXAppearance&)>& matches)
{
    const Record& r = record();
    // Starting no earlier than `first` keeps the unsigned index below from wrapping when the asked
    // position was already forgotten.
    for (uint64_t at = std::max(position, r.first); at < r.first + r.entries.size(); ++at)
        if (matches(r.entries[at - r.first])) return true;
    return false;
}

bool UXAppearanceRecord::isFadedOut(const UXView& view) { return view.alpha() < 0.01; }

bool UXAppearanceRecord::shows(const UXView& view)
{
    const UXView* at = &view;
    for (;;) {
        if (at->isHidden() || isFadedOut(*at)) return false;
        auto up = at->superview();
        // The top of the chain must be a window; a tree that is not in one does not show.
        if (!up) return kq::as<const UXWindow>(at) != nullptr;
        at = up.get();
    }
}

void UXAppearanceRecord::_noteViewCameIntoSight(const UXView& view)
{
    if (isKept() && shows(view)) noteTree(view);
}

void UXAppearanceRecord::_noteLabelText(const UXView& label, const std::string& text)
{
    if (isKept() && shows(label)) add({label.className(), std::string(), text, weak(label)});
}

void UXAppearanceRecord::_noteControllerAppeared(const UXViewController& controller)
{
    if (!isKept()) return;
    // The controller gets an entry of its own, without text or view, so it can be matched even if
    // its view is not loaded.
    add({controller.className(), controller.className(), std::nullopt, {}});
    if (auto* alert = kq::as<const UXAlertController>(&controller)) {
        for (const auto& text : {alert->title(), alert->message()})
            if (text) add({controller.className(), controller.className(), text, {}});
    }
    // Its contents as they are now, in a window or not (a container may keep a page's view aside).
    if (auto view = controller.viewIfLoaded()) noteTree(*view);
}
