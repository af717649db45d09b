/*
 * Builds the five display contexts from literal sizes and fonts. Each named function passes its
 * numbers to make(), which fills in the derived fonts and the pixel width, and shared() keeps the
 * result under an index of its own. Since a context is one shared object, callers may tell
 * contexts apart by comparing pointers, and a value changed through a setter is seen by everyone
 * who holds that context.
 */
#include "fitness/workout-model/QYWorkoutDisplayContext.h"

#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXFont+QYLargeDynamicFontExtensions.h"
#include "platform/core/KQShared.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYWorkoutDisplayContext)

namespace {

// The toolkit has no second title style of its own; unknown styles draw at body sizes.
constexpr const char kTitle2TextStyle[] = "UXFontTextStyleTitle2";
constexpr UXFontFeature kSmallCapitalsFeature{38, 1};

double screenScale() { return UXScreen::mainScreen()->scale(); }

// Asks for the size of the Large category whatever text size the user has set, so these fonts do
// not grow or shrink with that setting.
UXFontRef defaultFontForTextStyle(const char* style) {
    return UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(style, UXContentSizeCategoryLarge);
}

// Filled by position, and all four are doubles, so a swapped pair still compiles. {85, 10, 62, 60}
// is a ring of 85 with thickness 10, an icon of 62 points and a Rigwell icon of 60.
struct Sizes {
    double ringDiameter, ringThickness, iconPoints, rigwellIconWidth;
};

QYWorkoutDisplayContextRef make(const Sizes& sizes, UXFontRef value, UXFontRef goal, UXFontRef pace100, UXFontRef date,
                                UXFontRef type) {
    // The context's constructor is protected and make_shared needs a public one; this local
    // subclass supplies it.
    struct Made : QYWorkoutDisplayContext {};
    QYWorkoutDisplayContextRef context = std::make_shared<Made>();
    context->setRingDiameter(sizes.ringDiameter);
    context->setRingThickness(sizes.ringThickness);
    // The one size turned into pixels here: 48 points on a screen of scale 3 give 144. The other
    // three are stored as passed.
    context->setAppIconWidth(sizes.iconPoints * screenScale());
    context->setRigwellIconWidth(sizes.rigwellIconWidth);
    context->setValueFont(value);
    // A null goal font becomes the value font in small capitals, and a null type font below
    // becomes the date font. Both sources are copied, not moved, because they are read twice.
    context->setGoalDescriptionFont(goal ? goal : QYSmallCapitalsFontForFont(value));
    context->setPace100UnitFont(std::move(pace100));
    context->setDateFont(date);
    context->setWorkoutTypeFont(type ? type : date);
    context->setUnitFormatString(qy::detail::localizedAppString("FITNESS_UNIT_FORMAT_NO_SPACE"));
    return context;
}

// One shared instance per context: built once per process from the screen
// and strings of that moment, dropped between tests like every shared one.
template <int Index>
struct SharedContext {
    QYWorkoutDisplayContextRef context;
};

// The index makes a separate type, and so a separate stored instance, for each context. Two
// functions with the same index would both get whichever context was built first.
template <int Index, class Build>
QYWorkoutDisplayContextRef shared(Build build) {
    return KQShared<SharedContext<Index>>::get([&] {
        return std::make_shared<SharedContext<Index>>(SharedContext<Index>{build()});
    })->context;
}

}  // namespace

UXFontRef QYSmallCapitalsFontForFont(const UXFontRef& font) {
    if (!font) return nullptr;
    return UXFont::fontWithDescriptorSize(font->fontDescriptor().fontDescriptorByAddingFeature(kSmallCapitalsFeature),
                                          font->pointSize());
}

// The one context with a goal font of its own, at 18 against 22 for the value. It passes no type
// font, so the workout type is drawn in the date font at 16.
QYWorkoutDisplayContextRef QYWorkoutDisplayContext::_dayViewDisplayContext() {
    return shared<0>([] {
        return make({22, 3.5, 22, 22}, KVUIRoundedDisplayFontOfSize(22), KVUIRoundedDisplayFontOfSize(18),
                      KVUIRoundedDisplayFontOfSize(18), KVUIRoundedDisplayFontOfSize(16), nullptr);
    });
}

QYWorkoutDisplayContextRef QYWorkoutDisplayContext::_workoutListDisplayContext() {
    return shared<1>([] {
        return make({48, 6, 48, 48}, KVUILightRoundedDisplayFontOfSize(45), nullptr, KVUILightRoundedDisplayFontOfSize(32),
                      qy_largeFontForTextStyle(UXFontTextStyleFootnote), qy_largeFontForTextStyle(UXFontTextStyleBody));
    });
}

// The date font follows the user's text size as it is at the first request; a later change does
// not reach the kept context.
QYWorkoutDisplayContextRef QYWorkoutDisplayContext::_friendDetailDisplayContext() {
    return shared<2>([] {
        return make({28, 4, 28, 40}, KVUILightRoundedDisplayFontOfSize(30), nullptr, KVUILightRoundedDisplayFontOfSize(24),
                      UXFont::preferredFontForTextStyle(UXFontTextStyleBody), qy_largeFontForTextStyle(UXFontTextStyleBody));
    });
}

QYWorkoutDisplayContextRef QYWorkoutDisplayContext::_workoutDetailDisplayContext() {
    return shared<3>([] {
        return make({85, 10, 62, 60}, KVUIRoundedDisplayFontOfSize(30), nullptr, KVUIRoundedDisplayFontOfSize(16),
                      defaultFontForTextStyle(UXFontTextStyleBody), defaultFontForTextStyle(UXFontTextStyleBody));
    });
}

QYWorkoutDisplayContextRef QYWorkoutDisplayContext::_workoutDetailOpenGoalDisplayContext() {
    return shared<4>([] {
        // Its icon is as wide as its ring.
        return make({62, 11, 62, 60}, KVUIRoundedDisplayFontOfSize(30), nullptr, KVUIRoundedDisplayFontOfSize(16),
                      qy_largeFontForTextStyle(UXFontTextStyleSubheadline), qy_largeFontForTextStyle(kTitle2TextStyle));
    });
}

// The match is exact, capitals included. Just the context asked for is built, so a name has no
// effect on the others.
QYWorkoutDisplayContextRef QYWorkoutDisplayContext::displayContextWithName(const std::string& name) {
    if (name == QYDayViewDisplayContext) return _dayViewDisplayContext();
    if (name == QYWorkoutListDisplayContext) return _workoutListDisplayContext();
    if (name == QYFriendDetailDisplayContext) return _friendDetailDisplayContext();
    if (name == QYWorkoutDetailDisplayContext) return _workoutDetailDisplayContext();
    if (name == QYWorkoutDetailOpenGoalDisplayContext) return _workoutDetailOpenGoalDisplayContext();
    return _workoutListDisplayContext();
}
