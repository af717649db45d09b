/*
 * Lets a table section run in a test without a real page around it, and reads its rows back as
 * text. A section that has the owner as its delegate sends its requests there: pushed pages and
 * table reloads are kept in public fields for the test to check, while the other requests do
 * nothing. The row reader is independent of the owner and works with whichever table it is given.
 */
#pragma once

// A section's tab page in tests: what the section asks of it, recorded.

#include <memory>
#include <string>
#include <vector>

#include "health/QVProfile.h"
#include "health/ViewControllers/QVTableViewController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

// What the section asks of its tab page, recorded.
class QVTestSectionOwner : public QVTableViewSectionDelegate {
public:
    // No cell has a position here, so a section that looks up a cell's row has to cope with no
    // answer.
    std::optional<UXIndexPath> indexPathForCell(const UXTableViewCell&) override { return std::nullopt; }
    void reloadSectionAnimated(uint64_t, bool) override {}
    void reloadTable() override { ++reloads; }
    void pushViewController(const std::shared_ptr<UXViewController>& controller) override { pushed.push_back(controller); }
    void sectionAddedChildViewController(const std::shared_ptr<UXViewController>&) override {}
    // The completion is dropped without being called, so work that a section puts there does not
    // happen in these tests.
    void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>&, bool, std::function<void()>) override {}
    void dismissViewControllerAnimatedCompletion(bool, std::function<void()>) override {}
    std::shared_ptr<QVProfile> profile() const override { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) override { profile_ = std::move(profile); }
    const std::shared_ptr<UXTableView>& tableView() override { return table; }

    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<UXTableView> table = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Grouped);
    std::vector<std::shared_ptr<UXViewController>> pushed;
    int reloads = 0;
};


// The text of every row the section shows now.
inline std::vector<std::string> QVTestSectionRowTexts(QVTableViewSection& section, UXTableView& table) {
    std::vector<std::string> out;
    // A label without text adds an empty string, which keeps each index in the result equal to its
    // row.
    for (uint64_t row = 0; row < section.numberOfRows(); ++row)
        out.push_back(section.cellForRowTable(row, table)->textLabel()->text().value_or(""));
    return out;
}
