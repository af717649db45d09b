/*
 * Builds the shared pieces of the workout detail rows: labels and separators on which the caller
 * sets its own constraints, the black row background, and the zero-padded row number. The cells
 * call these while they are being built and again when they write their number column.
 */
#include "fitness/workouts/QYWorkoutDetailRowParts.h"

#include "fitness/shell/FitnessConstants.h"
#include "platform/intl/KQDecimalNumber.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

namespace qy::detail {

std::shared_ptr<UXLabel> workoutDetailRowLabel(UXColorRef color) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleCallout));
    label->setTextColor(std::move(color));
    label->setBackgroundColor(UXColor::blackColor());
    return label;
}

std::shared_ptr<UXView> workoutDetailSeparatorView() {
    auto view = UXView::initWithFrame({});
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setBackgroundColor(ZedurivIdavAdudArudo());
    return view;
}

void prepareWorkoutDetailRow(UXTableViewCell& cell) {
    cell.setBackgroundColor(UXColor::blackColor());
    cell.contentView()->setBackgroundColor(UXColor::blackColor());
}

// One device pixel in points: at a scale of 2 this is 0.5, at 3 a third.
double workoutDetailOnePixel() { return 1.0 / UXScreen::mainScreen()->scale(); }

std::shared_ptr<KQNumberFormatter> makeTwoDigitIndexFormatter() {
    auto formatter = KQNumberFormatter::init();
    formatter->setMinimumIntegerDigits(2);
    formatter->setMaximumFractionDigits(0);
    return formatter;
}

std::string twoDigitIndexText(KQNumberFormatter& formatter, int64_t number) {
    // If the formatter returns no text, the plain number is shown without padding, so 7 reads "7"
    // instead of "07".
    return formatter.stringFromNumber(KQDecimalNumber::fromInteger(number)).value_or(std::to_string(number));
}

}  // namespace qy::detail
