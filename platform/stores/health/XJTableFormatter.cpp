/*
 * Collects rows of text cells and lays them out as an aligned table on request. Nothing is
 * measured while rows are added; formatting goes over all cells twice, once for the column widths
 * and once for the text, so rows may be appended between calls.
 */
#include "platform/stores/health/XJTableFormatter.h"

#include <algorithm>

#include "platform/core/KQFormat.h"

std::shared_ptr<XJTableFormatter> XJTableFormatter::initWithColumnTitles(std::optional<std::vector<std::string>> titles) {
    auto formatter = std::shared_ptr<XJTableFormatter>(new XJTableFormatter());
    formatter->titles_ = std::move(titles);
    return formatter;
}

std::shared_ptr<XJTableFormatter> XJTableFormatter::formatterForCodableCondensedWorkouts() {
    return initWithColumnTitles(std::vector<std::string>{"UUID", "Start", "End", "Activity Type", "Samples"});
}

void XJTableFormatter::appendRow(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

void XJTableFormatter::appendWorkout(const XJCodableCondensedWorkout& workout) {
    // The cells must stay in the order of the condensed-workout titles. Dates appear as seconds
    // since the reference date without decimals, and the activity type as its number.
    appendRow({workout.uuid.UUIDString(), KQFormat("%0.0lf", workout.startDate.timeIntervalSinceReferenceDate()),
               KQFormat("%0.0lf", workout.endDate.timeIntervalSinceReferenceDate()), KQFormat("%lld", (long long)workout.activityType),
               KQFormat("%lld", (long long)workout.condensedSampleCount)});
}

std::string XJTableFormatter::formattedTable() const {
    std::vector<size_t> widths;
    auto measure = [&](const std::vector<std::string>& row) {
        // Rows may differ in length; the widths grow to the longest one.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    };
    if (titles_) measure(*titles_);
    for (const auto& row : rows_) measure(row);
    auto line = [&](const std::vector<std::string>& row) {
        std::string text;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) text += "  ";
            text += row[i];
            // The subtraction cannot wrap below zero, because every row was measured first. The
            // last cell of a row gets no padding, so lines carry no trailing fill.
            if (i + 1 < row.size()) text += std::string(widths[i] - row[i].size(), ' ');
        }
        return text + "\n";
    };
    std::string table;
    if (titles_) {
        table += line(*titles_);
        std::vector<std::string> rule;
        // Each rule is as wide as its column, not its title: titles "A" and "Long" over the row
        // "abc", "x" give rules of three and four hyphens.
        for (size_t i = 0; i < titles_->size(); ++i) rule.push_back(std::string(widths[i], '-'));
        table += line(rule);
    }
    for (const auto& row : rows_) table += line(row);
    return table;
}
