/*
 * Carries the stored appearance values into views. A change queues one pass on the main queue,
 * which walks each window's tree with a snapshot of the values; one tree, or one value on one
 * view, can also be applied directly. The walk keeps a list of the classes around the current
 * view, finds the best value for each key and hands it to a table of typed setters. A property the
 * view reports as set directly is left alone, and a per-thread depth counter lets code called by a
 * setter tell that an appearance value is being applied.
 */
#include "platform/ui/UXAppearanceApplying.h"

#include <algorithm>
#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXSearchBar.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTextInputTraits.h"
#include "platform/ui/UXViewController.h"

namespace {

// A depth rather than a flag, so that when one scope ends inside another the outer one still
// counts as applying.
thread_local int applyingDepth = 0;

}  // namespace

bool UXAppearanceIsApplying() { return applyingDepth > 0; }

UXAppearanceApplyingScope::UXAppearanceApplyingScope() { ++applyingDepth; }
UXAppearanceApplyingScope::~UXAppearanceApplyingScope() { --applyingDepth; }

namespace {

// One key a class takes: what it is called in the values, the view's property, and how it is set
// (false when the value is not of the property's kind).
struct KeySetter {
    const KQClass* cls;
    // Compared whole, suffix included: "backgroundImage:0" is the key for bar metrics 0, and the
    // same name with another number finds no setter.
    const char* key;
    // What the view is asked about to learn whether the property was set directly.
    UXAppearanceKey property;
    bool (*set)(UXView& view, const KQValue& value);
};

// An unchecked downcast. It holds because setterFor() only returns a setter whose class is the
// view's class or one of its ancestors; a setter run on any other view would be undefined
// behaviour.
template <class V>
V& as(UXView& view)
{
    return static_cast<V&>(view);
}

std::shared_ptr<UXColor> color(const KQValue& value) { return value.objectAs<UXColor>(); }
std::shared_ptr<UXImage> image(const KQValue& value) { return value.objectAs<UXImage>(); }

const std::vector<KeySetter>& keySetters()
{
    using K = UXAppearanceKey;
    // In the one-line setters the kind check comes first and the comma expression yields true
    // after the call, so a value of the wrong kind leaves the view untouched and gives false. A
    // new row needs the class that `as` casts to in its first column.
    static const std::vector<KeySetter> setters{
        {UXView::kqClass(), "backgroundColor", K::BackgroundColor,
         [](UXView& v, const KQValue& x) { return color(x) && (v.setBackgroundColor(color(x)), true); }},
        {UXView::kqClass(), "tintColor", K::TintColor, [](UXView& v, const KQValue& x) { return color(x) && (v.setTintColor(color(x)), true); }},
        {UXLabel::kqClass(), "textColor", K::TextColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXLabel>(v).setTextColor(color(x)), true); }},
        {UXLabel::kqClass(), "font", K::Font, [](UXView& v, const KQValue& x) {
             auto font = x.objectAs<UXFont>();
             return font && (as<UXLabel>(v).setFont(font), true);
         }},
        {UXTextField::kqClass(), "textColor", K::TextColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXTextField>(v).setTextColor(color(x)), true); }},
        {UXTextField::kqClass(), "tintColor", K::TintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXTextField>(v).setTintColor(color(x)), true); }},
        {UXTextField::kqClass(), "placeholderColor", K::PlaceholderColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXTextField>(v).setPlaceholderColor(color(x)), true); }},
        {UXTextField::kqClass(), "font", K::Font, [](UXView& v, const KQValue& x) {
             auto font = x.objectAs<UXFont>();
             return font && (as<UXTextField>(v).setFont(font), true);
         }},
        {UXTextField::kqClass(), "keyboardAppearance", K::KeyboardAppearance, [](UXView& v, const KQValue& x) {
             if (!x.isInteger()) return false;
             // The traits are read, changed in one field and written back whole, so the field's
             // other input traits survive.
             auto traits = UXTextFieldInputTraits(as<UXTextField>(v));
             traits.keyboardAppearance = x.integerValue();
             UXTextFieldSetInputTraits(as<UXTextField>(v), traits);
             return true;
         }},
        {UXNavigationBar::kqClass(), "barStyle", K::BarStyle,
         [](UXView& v, const KQValue& x) { return x.isInteger() && (as<UXNavigationBar>(v).setBarStyle(x.integerValue()), true); }},
        {UXNavigationBar::kqClass(), "barTintColor", K::BarTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXNavigationBar>(v).setBarTintColor(color(x)), true); }},
        {UXNavigationBar::kqClass(), "translucent", K::Translucent,
         [](UXView& v, const KQValue& x) { return x.isBool() && (as<UXNavigationBar>(v).setTranslucent(x.boolValue()), true); }},
        {UXNavigationBar::kqClass(), "backgroundImage:0", K::BackgroundImage,
         [](UXView& v, const KQValue& x) { return image(x) && (as<UXNavigationBar>(v).setBackgroundImageForBarMetrics(image(x), 0), true); }},
        {UXNavigationBar::kqClass(), "shadowImage", K::ShadowImage,
         [](UXView& v, const KQValue& x) { return image(x) && (as<UXNavigationBar>(v).setShadowImage(image(x)), true); }},
        // Title attributes: a dictionary of "font" and "foregroundColor".
        {UXNavigationBar::kqClass(), "titleTextAttributes", K::TitleTextAttributes, [](UXView& v, const KQValue& x) {
             if (!x.isDictionary()) return false;
             const auto& attributes = x.dictionaryValue();
             // Both attributes are replaced together: one that is absent or of another kind is
             // passed as null.
             as<UXNavigationBar>(v).setTitleTextAttributes({attributes.get("font").objectAs<UXFont>(), color(attributes.get("foregroundColor"))});
             return true;
         }},
        {UXTabBar::kqClass(), "barStyle", K::BarStyle,
         [](UXView& v, const KQValue& x) { return x.isInteger() && (as<UXTabBar>(v).setBarStyle(x.integerValue()), true); }},
        {UXTabBar::kqClass(), "translucent", K::Translucent,
         [](UXView& v, const KQValue& x) { return x.isBool() && (as<UXTabBar>(v).setTranslucent(x.boolValue()), true); }},
        {UXTabBar::kqClass(), "barTintColor", K::BarTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXTabBar>(v).setBarTintColor(color(x)), true); }},
        {UXSearchBar::kqClass(), "barTintColor", K::BarTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXSearchBar>(v).setBarTintColor(color(x)), true); }},
        // A table's separator colour set in its metrics is its own; the appearance value lies beside it.
        {UXTableView::kqClass(), "separatorColor", K::SeparatorColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXTableView>(v)._setAppearanceSeparatorColor(color(x)), true); }},
        {UXTableView::kqClass(), "sectionIndexColor", K::SectionIndexColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXTableView>(v).setSectionIndexColor(color(x)), true); }},
        {UXTableView::kqClass(), "sectionIndexBackgroundColor", K::SectionIndexBackgroundColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXTableView>(v).setSectionIndexBackgroundColor(color(x)), true); }},
        {UXSwitch::kqClass(), "onTintColor", K::OnTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXSwitch>(v).setOnTintColor(color(x)), true); }},
        {UXSwitch::kqClass(), "thumbTintColor", K::ThumbTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXSwitch>(v).setThumbTintColor(color(x)), true); }},
        {UXSlider::kqClass(), "minimumTrackTintColor", K::MinimumTrackTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXSlider>(v).setMinimumTrackTintColor(color(x)), true); }},
        {UXSlider::kqClass(), "maximumTrackTintColor", K::MaximumTrackTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXSlider>(v).setMaximumTrackTintColor(color(x)), true); }},
        {UXSlider::kqClass(), "thumbTintColor", K::ThumbTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXSlider>(v).setThumbTintColor(color(x)), true); }},
        {UXProgressView::kqClass(), "progressTintColor", K::ProgressTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXProgressView>(v).setProgressTintColor(color(x)), true); }},
        {UXProgressView::kqClass(), "trackTintColor", K::TrackTintColor,
         [](UXView& v, const KQValue& x) { return color(x) && (as<UXProgressView>(v).setTrackTintColor(color(x)), true); }},
    };
    return setters;
}

// The setter of `key` for a view of `cls`: the one of its nearest class.
const KeySetter* setterFor(const KQClass* cls, const std::string& key)
{
    // A later row replaces `best` when its class is the same or a subclass. For "tintColor" on a
    // text field the UXView row matches first, then the UXTextField row takes over; a label keeps
    // the UXView row.
    const KeySetter* best = nullptr;
    for (const auto& setter : keySetters())
        if (key == setter.key && cls->isSubclassOfClass(setter.cls) && (!best || setter.cls->isSubclassOfClass(best->cls))) best = &setter;
    return best;
}

bool applyValue(UXView& view, const KeySetter& setter, const KQValue& value)
{
    // What was set on the view itself outranks every appearance value, however specific.
    if (view._isAppearanceKeySetDirectly(setter.property)) return false;
    // Lives until the setter has returned, so UXAppearanceIsApplying() is true throughout the
    // call.
    UXAppearanceApplyingScope applying;
    return setter.set(view, value);
}

// A bar button item is no view: a page's items take their title font ("titleFont:0", or "titleFont:5" for
// the normal, highlighted and selected states) as the page's view takes its values; an item's own font wins.
void applyToBarButtonItems(const std::vector<UXAppearance::Value>& values, UXViewController& page,
                           const std::vector<const KQClass*>& enclosing)
{
    const KQClass* cls = UXBarButtonItem::kqClass();
    const UXAppearance::Value* font = UXAppearance::_bestValue(values, cls, enclosing, "titleFont:0");
    // The second key is tried only when the first has no applicable value, so "titleFont:0" wins
    // even over a "titleFont:5" entry with more containers.
    if (!font) font = UXAppearance::_bestValue(values, cls, enclosing, "titleFont:5");
    auto shown = font ? font->value.objectAs<UXFont>() : nullptr;
    if (!shown) return;
    const auto& item = page.navigationItem();
    // A separate vector, so the left and back items can be appended without touching the
    // navigation item's own list.
    std::vector<std::shared_ptr<UXBarButtonItem>> items = item->rightBarButtonItems();
    items.push_back(item->leftBarButtonItem());
    items.push_back(item->backBarButtonItem());
    // The left and back items may be null and are skipped here.
    for (const auto& button : items)
        if (button && !button->normalTitleFont()) button->setNormalTitleFont(shown);
}

// One walk over a tree, with the values as they were when it began.
struct Pass {
    // Must stay unchanged during the walk, since _bestValue() returns pointers into it.
    std::vector<UXAppearance::Value> values;
    std::vector<const KQClass*> enclosing;  // what encloses the view being visited, outermost first
    std::vector<std::string> seen;          // keys looked up for the view being visited

    void applyTo(UXView& view)
    {
        const KQClass* cls = view.objectClass();
        // Cleared rather than made anew for each view, which keeps the capacity already allocated.
        seen.clear();
        for (const auto& value : values) {
            // Each key is settled once per view. If "tintColor" is set for both UXView and
            // UXTextField, the first entry met on a text field triggers the lookup, _bestValue()
            // weighs both, and the second entry is skipped.
            if (!cls->isSubclassOfClass(value.cls) || std::find(seen.begin(), seen.end(), value.key) != seen.end()) continue;
            seen.push_back(value.key);
            const KeySetter* setter = setterFor(cls, value.key);
            if (!setter) continue;
            // Can be null: the class matched above, but the containers may not enclose this view.
            if (const auto* best = UXAppearance::_bestValue(values, cls, enclosing, value.key)) applyValue(view, *setter, best->value);
        }
    }

    void visit(UXView& view)
    {
        auto controller = view._viewDelegate();
        // A controller counts only at its own root view; for any other view the pointer is
        // dropped, and with it the controller's place in the list. Asking for viewIfLoaded()
        // compares against a view that already exists.
        if (controller && controller->viewIfLoaded().get() != &view) controller = nullptr;
        if (controller) {
            // Told before its own class is added, so the controller receives only what lies
            // outside it. For a root view V of controller C in window W, C is given {W}, V is
            // looked up inside {W, C}, and V's subviews inside {W, C, V}.
            controller->_appearanceWillApply(enclosing);
            enclosing.push_back(controller->objectClass());
            applyToBarButtonItems(values, *controller, enclosing);
        }
        // Comes before the view's class is pushed, because a view is not its own container.
        applyTo(view);
        enclosing.push_back(view.objectClass());
        // By index: a setter may not move views, but a copy of every list would cost each view an allocation.
        for (size_t i = 0; i < view.subviews().size(); ++i) {
            auto sub = view.subviews()[i];
            visit(*sub);
        }
        // Views held outside the subview list are visited while this view's class is still on the
        // list, so they match the same containers as real subviews.
        view._forEachDetachedSubviewForAppearance([&](UXView& held) { visit(held); });
        // Further views the controller hands over are treated as lying inside both the controller
        // and its root view.
        if (controller) controller->_forEachViewForAppearance([&](UXView& shown) { visit(shown); });
        // Every push is undone before returning, so the next sibling sees the same list this view
        // did.
        enclosing.pop_back();
        if (controller) enclosing.pop_back();
    }
};


// Whether a pass is already queued. Atomic because values can be set from several threads. The
// flag is never freed, so a late call during program exit still finds it, and a test reset sets it
// back to false.
std::atomic<bool>& passPending()
{
    static std::atomic<bool>* pending = [] {
        auto* made = new std::atomic<bool>(false);
        kq::detail::addTestResetHook([made] { made->store(false); });
        return made;
    }();
    return *pending;
}

}  // namespace

bool UXAppearanceHasValues() { return !UXAppearance::_isEmpty(); }

std::vector<const KQClass*> UXAppearanceEnclosingClasses(const UXView& view)
{
    // Collected from the view outwards and reversed at the end, since the container rule reads
    // outermost first. The view's own class is left out, but the controller whose root view it is
    // does enclose it: for V, root view of C, in W, the list grows as {C, W} and is returned as
    // {W, C}.
    std::vector<const KQClass*> nearestFirst;
    auto controllerOf = [](const UXView& v) -> const KQClass* {
        auto controller = v._viewDelegate();
        return controller && controller->viewIfLoaded().get() == &v ? controller->objectClass() : nullptr;
    };
    if (const KQClass* own = controllerOf(view)) nearestFirst.push_back(own);
    for (auto up = view._appearanceContainer(); up; up = up->_appearanceContainer()) {
        nearestFirst.push_back(up->objectClass());
        if (const KQClass* controller = controllerOf(*up)) nearestFirst.push_back(controller);
    }
    return {nearestFirst.rbegin(), nearestFirst.rend()};
}

void UXApplyAppearanceToViewTreeInside(UXView& view, const std::vector<const KQClass*>& enclosing)
{
    // One snapshot serves the whole tree, so a value set during the walk does not reach only part
    // of it.
    Pass pass{UXAppearance::_resolvedValues(), enclosing, {}};
    // Also the case when values exist but all of them name containers that are not registered yet.
    if (pass.values.empty()) return;
    // The view's own controller is told by the walk, so it is not counted twice.
    if (auto controller = view._viewDelegate(); controller && controller->viewIfLoaded().get() == &view && !pass.enclosing.empty() &&
                                                pass.enclosing.back() == controller->objectClass())
        pass.enclosing.pop_back();
    pass.visit(view);
}

void UXApplyAppearanceToViewTree(UXView& view)
{
    if (!UXAppearanceHasValues()) return;
    UXApplyAppearanceToViewTreeInside(view, UXAppearanceEnclosingClasses(view));
}

void UXApplyAppearanceToAllWindows()
{
    auto application = KQShared<UXApplication>::peek();
    if (!application || !UXAppearanceHasValues()) return;
    // A window is the outermost container, so its walk starts with nothing enclosing it.
    for (const auto& window : application->windows()) UXApplyAppearanceToViewTreeInside(*window, {});
}

KQValue UXAppearanceValueForKey(const KQClass* cls, const std::vector<const KQClass*>& enclosing, const std::string& key)
{
    return UXAppearance::valueForKey(cls, enclosing, key);
}

// Applies the given value without weighing containers or other entries. False means the key has no
// setter for this class, the value is nil or of the wrong kind, or the property was set directly.
bool UXSetAppearanceValueOnView(UXView& view, const std::string& key, const KQValue& value)
{
    const KeySetter* setter = setterFor(view.objectClass(), key);
    return setter && !value.isNil() && applyValue(view, *setter, value);
}

namespace kq::detail {

void appearanceValuesChanged()
{
    // exchange() returns the former state, so only the first change queues a pass: ten values set
    // before the main queue gets to it cost one walk, not ten.
    if (passPending().exchange(true)) return;
    KQQueue::main()->async([] {
        // Cleared before the walk, not after: a value set while views are being visited then
        // queues another pass instead of being missed.
        passPending().store(false);
        UXApplyAppearanceToAllWindows();
    });
}

}  // namespace kq::detail
