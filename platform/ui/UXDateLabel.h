#pragma once

// A label that shows a date in relative form: the time for today,
// "Yesterday", the weekday within the last week, else the short date, in
// the current locale and the system time zone. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/ui/UXLabel.h"

class UXDateLabel : public UXLabel {
    KQ_CLASS(UXDateLabel, UXLabel)

public:
    static std::shared_ptr<UXDateLabel> initWithFrame(GRRect frame);
    const std::optional<KQDate>& date() const { return date_; }
    // Rewords the text from the date, read against now; none clears it.
    void setDate(std::optional<KQDate> date);
    // The wording of `date` seen at `now` in the named zone (empty: the system's).
    static std::string relativeTextForDate(const KQDate& date, const KQDate& now, const std::string& timeZoneName = {});

protected:
    UXDateLabel() = default;

private:
    std::optional<KQDate> date_;
};
