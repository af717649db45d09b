#pragma once

// The media zizazi interface framework's views the music pane shows: the
// media row cell (artwork, title, subtitle, an optional switch, an
// exclamation icon that runs an action) and the sync progress band.

#include <memory>
#include <string>

#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"

// Row properties the media cell reads.
inline constexpr const char QOXUISpecifierTitleKey[] = "QOXUISpecifierTitleKey";
inline constexpr const char QOXUISpecifierSubtitleKey[] = "QOXUISpecifierSubtitleKey";
inline constexpr const char QOXUISpecifierArtworkCatalogKey[] = "QOXUISpecifierArtworkCatalogKey";
inline constexpr const char QOXUISpecifierPlaceholderImageKey[] = "QOXUISpecifierPlaceholderImageKey";
inline constexpr const char QOXUISpecifierModelObjectKey[] = "QOXUISpecifierModelObjectKey";
inline constexpr const char QOXUISpecifierShouldShowSwitchKey[] = "QOXUISpecifierShouldShowSwitchKey";
inline constexpr const char QOXUISpecifierShouldShowExclamationIconKey[] = "QOXUISpecifierShouldShowExclamationIconKey";
// The icon's target, held through an XTWeakReference (a plain object is taken as it is).
inline constexpr const char QOXUISpecifierIconTargetKey[] = "QOXUISpecifierIconTargetKey";
inline constexpr const char QOXUISpecifierIconActionStringKey[] = "QOXUISpecifierIconActionStringKey";

class QOXUIMediaTableCell : public XTTableCell {
    KQ_CLASS(QOXUIMediaTableCell, XTTableCell)

public:
    static std::shared_ptr<QOXUIMediaTableCell> init();
    // The artwork's size in points.
    static GRSize artworkSize() { return {48, 48}; }
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;

    const std::string& title() const { return title_; }
    const std::string& subtitle() const { return subtitle_; }
    const std::string& artworkCatalog() const { return artworkCatalog_; }
    // The switch of a row that shows one (it writes through the row's setter).
    const std::shared_ptr<UXSwitch>& switchControl() const { return switch_; }
    bool showsExclamationIcon() const { return exclamation_; }
    // A tap on the icon: performs the row's icon action on its target; false when there is none.
    bool _tapExclamationIcon();

protected:
    QOXUIMediaTableCell() = default;

private:
    std::string title_;
    std::string subtitle_;
    std::string artworkCatalog_;
    std::shared_ptr<UXSwitch> switch_;
    bool exclamation_ = false;
};

// The band over the list that shows the sync's progress.
class QOXUISyncProgressView : public UXView {
    KQ_CLASS(QOXUISyncProgressView, UXView)

public:
    static std::shared_ptr<QOXUISyncProgressView> init();
    void updateWithShouldShowProgressBarProgressProgressText(bool showBar, float progress, std::string text);
    const std::shared_ptr<UXProgressView>& progressBar() const { return bar_; }
    const std::shared_ptr<UXLabel>& textLabel() const { return label_; }

protected:
    QOXUISyncProgressView() = default;

private:
    std::shared_ptr<UXProgressView> bar_;
    std::shared_ptr<UXLabel> label_;
};
