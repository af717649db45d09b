#pragma once

// The timeline's group header (a title and subtitle on a translucent
// background shown only while it floats over the rows) and the two rows of
// an account's section: the source row with its connection-error state and
// the reconnect row. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "health/Views/Clinical/QVMedicalRecordBrandCells.h"
#include "health/Views/QVVisualEffectView.h"

class QVMedicalRecordTimelineHeaderView : public UXTableViewHeaderFooterView {
    KQ_CLASS(QVMedicalRecordTimelineHeaderView, UXTableViewHeaderFooterView)

public:
    static std::string defaultReuseIdentifier() { return "QVMedicalRecordTimelineHeaderView"; }
    static std::shared_ptr<QVMedicalRecordTimelineHeaderView> initWithReuseIdentifier(std::string reuseIdentifier);
    static UXFontRef _titleFont();
    static UXFontRef _subtitleFont();
    static double _titleLastBaselineToSubtitleFirstBaseline();
    static double _subtitleLastBaselineToBottom();
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& subtitle() const { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle);
    void setFloating(bool floating) override;
    // As tall as its labels need at that width (the subtitle wraps), so that the table's automatic header
    // height is the view's own.
    GRSize sizeThatFits(GRSize size) const override;
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }

protected:
    QVMedicalRecordTimelineHeaderView() = default;

private:
    void _setupConstraints();
    std::optional<std::string> title_, subtitle_;
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_;
};

class QVMedicalRecordTimelineReconnectCell : public QVMedicalRecordGroupableCell {
    QV_RECORD_CELL(QVMedicalRecordTimelineReconnectCell)
    void setupSubviews() override;
    void setUpConstraints() override;
    // Drops the page's targets, so a tap after reuse reaches only the new row's.
    void prepareForReuse() override;
    void _updateForContentSizeCategory(const std::string& category) override;
    void _updateBasedOnAccessibilityCategory(bool accessibility) override;
    const std::shared_ptr<XJDynamicButton>& reconnectButton() const { return reconnectButton_; }
    // Never made: the row shows the reconnect button alone.
    const std::shared_ptr<XJDynamicButton>& troubleConnectingButton() const { return troubleConnectingButton_; }

private:
    std::shared_ptr<XJDynamicButton> reconnectButton_, troubleConnectingButton_;
};

class QVMedicalRecordTimelineSourceCell : public QVMedicalRecordBrandCell {
    KQ_CLASS(QVMedicalRecordTimelineSourceCell, QVMedicalRecordBrandCell)

public:
    static std::string defaultReuseIdentifier() { return "QVMedicalRecordTimelineSourceCell"; }
    static std::shared_ptr<QVMedicalRecordTimelineSourceCell> init();
    void prepareForReuse() override;
    void _updateContentWithBrandableDataProvider(const XJClinicalBrandableRef& brandable,
                                                 const std::shared_ptr<QVClinicalSourcesDataProvider>& dataProvider) override;
    void setConnectionError(bool error);
    bool hasConnectionError() const { return connectionError_; }
    bool allowsWrappingSubtitle() const { return hasConnectionError(); }

protected:
    QVMedicalRecordTimelineSourceCell() = default;
    friend class QVMedicalRecordGroupableCell;

private:
    bool connectionError_ = false;
};
