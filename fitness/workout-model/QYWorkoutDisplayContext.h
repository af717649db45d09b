#pragma once

// The sizes and fonts with which workout texts and icons are drawn in one
// kind of place. Five shared contexts, each made once on first request and
// kept for the process; callers pass a context name.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/ui/UXFont.h"

inline constexpr const char QYDayViewDisplayContext[] = "DayViewDisplayContext";
inline constexpr const char QYWorkoutListDisplayContext[] = "WorkoutListDisplayContext";
inline constexpr const char QYFriendDetailDisplayContext[] = "FriendDetailDisplayContext";
inline constexpr const char QYWorkoutDetailDisplayContext[] = "WorkoutDetailDisplayContext";
inline constexpr const char QYWorkoutDetailOpenGoalDisplayContext[] = "WorkoutDetailOpenGoalDisplayContext";

class QYWorkoutDisplayContext;
using QYWorkoutDisplayContextRef = std::shared_ptr<QYWorkoutDisplayContext>;

class QYWorkoutDisplayContext : public KQObject {
    KQ_CLASS(QYWorkoutDisplayContext, KQObject)

public:
    // Any other name, the empty one included, is the workout list's.
    static QYWorkoutDisplayContextRef displayContextWithName(const std::string& name);
    // The large fonts of the list, friend and open-goal contexts are made
    // only on the main thread: their first request must come from there.
    static QYWorkoutDisplayContextRef _dayViewDisplayContext();
    static QYWorkoutDisplayContextRef _workoutListDisplayContext();
    static QYWorkoutDisplayContextRef _friendDetailDisplayContext();
    static QYWorkoutDisplayContextRef _workoutDetailDisplayContext();
    static QYWorkoutDisplayContextRef _workoutDetailOpenGoalDisplayContext();

    double ringDiameter() const { return ringDiameter_; }
    void setRingDiameter(double value) { ringDiameter_ = value; }
    double ringThickness() const { return ringThickness_; }
    void setRingThickness(double value) { ringThickness_ = value; }
    // Pixels: points times the main screen's scale when the context was made.
    double appIconWidth() const { return appIconWidth_; }
    void setAppIconWidth(double value) { appIconWidth_ = value; }
    double rigwellIconWidth() const { return rigwellIconWidth_; }
    void setRigwellIconWidth(double value) { rigwellIconWidth_ = value; }
    const UXFontRef& valueFont() const { return valueFont_; }
    void setValueFont(UXFontRef font) { valueFont_ = std::move(font); }
    const UXFontRef& goalDescriptionFont() const { return goalDescriptionFont_; }
    void setGoalDescriptionFont(UXFontRef font) { goalDescriptionFont_ = std::move(font); }
    const UXFontRef& pace100UnitFont() const { return pace100UnitFont_; }
    void setPace100UnitFont(UXFontRef font) { pace100UnitFont_ = std::move(font); }
    const UXFontRef& dateFont() const { return dateFont_; }
    void setDateFont(UXFontRef font) { dateFont_ = std::move(font); }
    const UXFontRef& workoutTypeFont() const { return workoutTypeFont_; }
    void setWorkoutTypeFont(UXFontRef font) { workoutTypeFont_ = std::move(font); }
    // Two string arguments: value, then unit.
    const std::string& unitFormatString() const { return unitFormatString_; }
    void setUnitFormatString(std::string format) { unitFormatString_ = std::move(format); }

protected:
    QYWorkoutDisplayContext() = default;

private:
    double ringDiameter_ = 0, ringThickness_ = 0, appIconWidth_ = 0, rigwellIconWidth_ = 0;
    UXFontRef valueFont_, goalDescriptionFont_, pace100UnitFont_, dateFont_, workoutTypeFont_;
    std::string unitFormatString_;
};

// The value font's face with capitals drawn as small capitals, at its size.
UXFontRef QYSmallCapitalsFontForFont(const UXFontRef& font);
