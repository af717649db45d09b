/*
 * Declares table cells that a table can create from a style and a reuse identifier alone and that
 * receive their data afterwards. Fixed rows get their text in the initializer, while the
 * description and favourite rows refresh themselves from their setters. Reuse identifiers come
 * from static functions, so the code that registers a cell and the code that asks for it share one
 * string.
 */
#pragma once

// The small rows of the display-type page: show all data, the unit, the
// add-to-favourites switch and the type's description. Main thread.

#include <memory>
#include <string>

#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "health/Views/TableView Cells/QVDisplayTypeDescriptionView.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJSwitchTableViewCell.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

// The row that leads to the list of all data. Its setup lives in _initShowAllRow, apart from the
// allocation, so a subclass can allocate its own type and still get the same text and arrow.
class QVShowAllDataTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVShowAllDataTableViewCell, UXTableViewCell)
public:
    static std::string defaultReuseIdentifier() { return "QVShowAllDataTableViewCell"; }
    static std::shared_ptr<QVShowAllDataTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);

protected:
    QVShowAllDataTableViewCell() = default;
    // Subclasses (the workout-route row) start from the same row.
    void _initShowAllRow(UXTableViewCellStyle style, std::string reuseIdentifier);
};

// Always text on the left and the unit's name on the right.
class QVUnitTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVUnitTableViewCell, UXTableViewCell)
public:
    static std::string defaultReuseIdentifier() { return "QVUnitTableViewCell"; }
    static std::shared_ptr<QVUnitTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);

protected:
    QVUnitTableViewCell() = default;
};

// A display type's description in the standard style, 15 points in from the
// sides; every setDisplayType replaces the description view.
class QVDisplayTypeDescriptionTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVDisplayTypeDescriptionTableViewCell, UXTableViewCell)
public:
    static constexpr double kSideMargin = 15;
    static std::string defaultReuseIdentifier() { return "QVDisplayTypeDescriptionTableViewCell"; }
    static std::shared_ptr<QVDisplayTypeDescriptionTableViewCell> initWithDisplayTypeShowAttributionTextReuseIdentifier(
        XJDisplayTypeRef displayType, bool showAttributionText, std::string reuseIdentifier);
    // No type yet and attribution shown, whatever style is asked (a table's registered cell).
    static std::shared_ptr<QVDisplayTypeDescriptionTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                              std::string reuseIdentifier);
    // Uses style 0, the same style setupSubviews passes when it builds the view. The two have to
    // change together, or the height would belong to another layout.
    static double minimumHeight() { return QVDisplayTypeDescriptionView::minimumHeightForStyle(0); }
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    void setDisplayType(XJDisplayTypeRef displayType);
    bool showAttributionText() const { return showAttributionText_; }
    // Taken in at the next setDisplayType.
    void setShowAttributionText(bool show) { showAttributionText_ = show; }
    // Null until a type is set, and replaced at each setDisplayType, so a caller should not hold
    // on to an earlier one.
    const std::shared_ptr<QVDisplayTypeDescriptionView>& descriptionView() const { return descriptionView_; }
    std::shared_ptr<UXLabel> descriptionLabel() const { return descriptionView_ ? descriptionView_->descriptionLabel() : nullptr; }

protected:
    QVDisplayTypeDescriptionTableViewCell() = default;

private:
    // Drops the present description view and builds a new one from displayType_ and
    // showAttributionText_; both must hold their new values before the call.
    void setupSubviews();

    std::shared_ptr<QVDisplayTypeDescriptionView> descriptionView_;
    bool showAttributionText_ = true;
    XJDisplayTypeRef displayType_;
};

// A switch row that is at once the switch cell, the delegate of that switch and an observer of the
// favourites controller. It needs both a controller and a type before it shows or changes
// anything.
class XJFavoriteSwitchTableViewCell : public XJSwitchTableViewCell,
                                      public XJSwitchTableViewCellDelegate,
                                      public QVFavoriteDisplayTypesControllerObserver {
    KQ_CLASS(XJFavoriteSwitchTableViewCell, XJSwitchTableViewCell)
public:
    static std::string defaultReuseIdentifier() { return "XJFavoriteSwitchTableViewCell"; }
    static std::shared_ptr<XJFavoriteSwitchTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                      std::string reuseIdentifier);
    ~XJFavoriteSwitchTableViewCell() override;

    const std::shared_ptr<QVFavoriteDisplayTypesController>& favoriteDisplayTypesController() const { return favorites_; }
    void setFavoriteDisplayTypesController(std::shared_ptr<QVFavoriteDisplayTypesController> controller);
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    void setDisplayType(XJDisplayTypeRef displayType);
    // Reads the state from the controller into the switch and, for a type that can become a
    // favourite, registers the cell as an observer. Both setters call it.
    void updateSwitchValue();

    // Writes the new switch position to the controller; without a controller or a type the flip
    // changes no favourite.
    void switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) override;
    // Queues the switch change on the main queue instead of making it during the call, so the
    // switch may lag behind the controller for a moment.
    void favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController& controller) override;

protected:
    XJFavoriteSwitchTableViewCell() = default;

private:
    // Shared ownership: the cell keeps the controller alive, while the controller holds the cell
    // weakly, so the two form no cycle.
    std::shared_ptr<QVFavoriteDisplayTypesController> favorites_;
    XJDisplayTypeRef displayType_;
};
