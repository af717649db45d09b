#pragma once

// Pieces the small detail rows share: their Callout labels on black, the
// one-pixel separator, the two-digit row number and the app's format texts.

#include <memory>
#include <string>

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

namespace qy::detail {

// Laid out by constraints.
std::shared_ptr<UXLabel> workoutDetailRowLabel(UXColorRef color);
std::shared_ptr<UXView> workoutDetailSeparatorView();
// Cell and content black.
void prepareWorkoutDetailRow(UXTableViewCell& cell);
double workoutDetailOnePixel();
// At least two integer digits, no fraction ("01").
std::shared_ptr<KQNumberFormatter> makeTwoDigitIndexFormatter();
std::string twoDigitIndexText(KQNumberFormatter& formatter, int64_t number);

template <typename... Args>
std::string formatAppString(const std::string& key, const Args&... args) {
    return KQFormat(localizedAppString(key), args...);
}

}  // namespace qy::detail
