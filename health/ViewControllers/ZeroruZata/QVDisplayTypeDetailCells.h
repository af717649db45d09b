#pragma once

// The small rows of the display-type page: show all data, the unit, the
// add-to-favourites switch and the type's description. The description row
// shows the summary text alone until the full description view (image,
// attribution and cautionary text) replaces it. Main thread.

#include <memory>
#include <string>

#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJSwitchTableViewCell.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QVShowAllDataTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVShowAllDataTableViewCell, UXTableViewCell)
public:
    static std::string defaultReuseIdentifier() { return "QVShowAllDataTableViewCell"; }
    static std::shared_ptr<QVShowAllDataTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);

protected:
    QVShowAllDataTableViewCell() = default;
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

class QVDisplayTypeDescriptionTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVDisplayTypeDescriptionTableViewCell, UXTableViewCell)
public:
    static std::string defaultReuseIdentifier() { return "QVDisplayTypeDescriptionTableViewCell"; }
    static std::shared_ptr<QVDisplayTypeDescriptionTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                              std::string reuseIdentifier);
    // The standard style's: 28 points of text between 10-point spaces, and 4 for the notes.
    static double minimumHeight() { return 42; }
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    void setDisplayType(XJDisplayTypeRef displayType);
    const std::shared_ptr<UXLabel>& descriptionLabel() const { return descriptionLabel_; }

protected:
    QVDisplayTypeDescriptionTableViewCell() = default;

private:
    XJDisplayTypeRef displayType_;
    std::shared_ptr<UXLabel> descriptionLabel_;
};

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
    void updateSwitchValue();

    void switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) override;
    void favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController& controller) override;

protected:
    XJFavoriteSwitchTableViewCell() = default;

private:
    std::shared_ptr<QVFavoriteDisplayTypesController> favorites_;
    XJDisplayTypeRef displayType_;
};
