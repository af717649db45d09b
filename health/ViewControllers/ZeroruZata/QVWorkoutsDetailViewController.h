/*
 * Declares the two route cell classes and the page that shows them. Each cell class adds an
 * identifier of its own and a factory to its base class; the page puts these identifiers into the
 * inherited section model and compares against them to tell its rows from the others.
 */
#pragma once

// The workouts page: the display-type page with a third section of its own,
// the workout routes (their list, then their sources). Main thread.

#include <memory>
#include <optional>
#include <string>

#include "health/ViewControllers/Sources/QVAccessTableViewCell.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailCells.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"

class QVWorkoutRouteShowAllDataTableViewCell : public QVShowAllDataTableViewCell {
    KQ_CLASS(QVWorkoutRouteShowAllDataTableViewCell, QVShowAllDataTableViewCell)
public:
    static std::string defaultReuseIdentifier() { return "QVWorkoutRouteShowAllDataTableViewCell"; }
    static std::shared_ptr<QVWorkoutRouteShowAllDataTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                               std::string reuseIdentifier);

protected:
    QVWorkoutRouteShowAllDataTableViewCell() = default;
};

class QVWorkoutRouteDataSourcesAndAccessViewCell : public QVAccessTableViewCell {
    KQ_CLASS(QVWorkoutRouteDataSourcesAndAccessViewCell, QVAccessTableViewCell)
public:
    // Differs from the class name. Registration, model and tap handling all call this method, so
    // the text itself matters only by being unique among the rows.
    static std::string defaultReuseIdentifier() { return "QVWorkoutRouteDataSourcesAndAccessShowAllDataTableViewCell"; }
    static std::shared_ptr<QVWorkoutRouteDataSourcesAndAccessViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                   std::string reuseIdentifier);

protected:
    QVWorkoutRouteDataSourcesAndAccessViewCell() = default;
};

class QVWorkoutsDetailViewController : public QVDisplayTypeDetailViewController {
    KQ_CLASS(QVWorkoutsDetailViewController, QVDisplayTypeDetailViewController)
public:
    // Hides the base class factory of the same name, so that a call through this class yields this
    // class.
    static std::shared_ptr<QVWorkoutsDetailViewController> initWithDisplayTypeDisplayCategoryProfileDisplayDate(
        XJDisplayTypeRef displayType, XJDisplayCategoryRef displayCategory, std::shared_ptr<QVProfile> profile,
        std::optional<KQDate> displayDate);

    void viewDidLoad() override;
    // Depends on the section model alone, so it finds no such section until viewDidLoad has
    // inserted the routes.
    bool tableViewSectionIsMySection(UXTableView& table, int64_t section);
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    QVWorkoutsDetailViewController() = default;
};
