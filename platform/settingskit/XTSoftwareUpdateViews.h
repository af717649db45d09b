#pragma once

// The software-update page's views: the status table (up to date, checking,
// or empty while rows or an app's own view fill the page), the title cell
// with its status line, progress bar and turning gear, the gear icon and
// the release-notes page. Apps subclass them and change what they name.

#include <memory>
#include <optional>
#include <string>

#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXWebView.h"

// Display states of the status table.
enum : int64_t {
    XTSoftwareUpdateTableViewStateUpToDate = 0,
    XTSoftwareUpdateTableViewStateChecking = 1,
    XTSoftwareUpdateTableViewStateEmpty = 2,
};

class XTSoftwareUpdateTableView : public UXTableView {
    KQ_CLASS(XTSoftwareUpdateTableView, UXTableView)

public:
    static std::shared_ptr<XTSoftwareUpdateTableView> init();

    int64_t state() const { return state_; }
    // Up to date: the current version and the up-to-date line; checking: the
    // checking label and a turning spinner; empty: neither.
    virtual void setState(int64_t state);
    const std::string& currentVersion() const { return currentVersion_; }
    void setCurrentVersion(std::string version);

    const std::shared_ptr<UXLabel>& checkingStatusLabel() const { return checkingStatusLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXActivityIndicatorView>& checkingForUpdateSpinner() const { return spinner_; }

protected:
    XTSoftwareUpdateTableView() = default;
    void _initSoftwareUpdateTableView();

private:
    int64_t state_ = XTSoftwareUpdateTableViewStateChecking;
    std::string currentVersion_;
    std::shared_ptr<UXLabel> checkingStatusLabel_, subtitleLabel_;
    std::shared_ptr<UXActivityIndicatorView> spinner_;
};

// A gear that turns while an update downloads; subclasses pick the gears.
class XTSoftwareUpdateAnimatedIcon : public UXView {
    KQ_CLASS(XTSoftwareUpdateAnimatedIcon, UXView)

public:
    static std::shared_ptr<XTSoftwareUpdateAnimatedIcon> initWithFrame(GRRect frame);
    bool isAnimating() const { return animating_; }
    void setAnimating(bool animating) { animating_ = animating; }
    // The gear views the icon stacks; none for a gear not drawn.
    virtual std::shared_ptr<UXView> innerGearView();
    virtual std::shared_ptr<UXView> outerGearShadowView();
    virtual std::shared_ptr<UXView> outerGearView();

protected:
    XTSoftwareUpdateAnimatedIcon() = default;
    // Makes and adds the gear views (subclasses call it from their own init).
    void _initAnimatedIconWithFrame(GRRect frame);
    const std::shared_ptr<UXView>& outerGear() const { return outer_; }

private:
    bool animating_ = false;
    std::shared_ptr<UXView> outer_;
};

class XTSoftwareUpdateTitleCell : public XTTableCell {
    KQ_CLASS(XTSoftwareUpdateTitleCell, XTTableCell)

public:
    static std::shared_ptr<XTSoftwareUpdateTitleCell> initWithStyleReuseIdentifierSpecifier(
        UXTableViewCellStyle style, std::string reuseIdentifier, const XTSpecifierRef& specifier);

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<UXLabel>& updateStatusLabel() const { return statusLabel_; }
    const std::shared_ptr<UXProgressView>& progressBar() const { return progressBar_; }
    const std::shared_ptr<UXWebView>& releaseNotesSummaryView() const { return notesView_; }
    const std::shared_ptr<XTSoftwareUpdateAnimatedIcon>& gearView();

    void setTitle(std::string title) { titleLabel_->setText(std::move(title)); }
    void setDetail(std::string detail) { detailLabel_->setText(std::move(detail)); }
    const std::optional<std::string>& statusMessage() const { return statusMessage_; }
    void setStatusMessage(std::optional<std::string> message);
    float progress() const { return progressBar_->progress(); }
    void setProgress(float progress) { progressBar_->setProgress(progress); }
    // 0 no bar, 1 bar, 2 stalled bar.
    int64_t progressDisplayStyle() const { return progressStyle_; }
    void setProgressDisplayStyle(int64_t style);
    bool isAnimatingGearView() const { return gearAnimating_; }
    void setAnimatingGearView(bool animating);
    // HTML of the summary shown under the title; none hides it.
    const std::optional<std::string>& releaseNotesSummary() const { return summary_; }
    void setReleaseNotesSummary(std::optional<std::string> summary);
    double preferredHeightWithTable(const UXTableView& table) const;
    // The gear on the left of its row with the title over the detail beside it; below the row the status
    // line, the progress bar and the release notes' summary, each where it shows, in the heights above.
    void layoutSubviews() override;

    // Subclass hooks.
    virtual UXImageRef gearBackgroundImage() { return nullptr; }
    virtual std::shared_ptr<XTSoftwareUpdateAnimatedIcon> newSoftwareUpdateAnimatedIconWithFrame(GRRect frame);
    virtual void updateProgressTintColor() {}

protected:
    XTSoftwareUpdateTitleCell() = default;
    void _initTitleCell(UXTableViewCellStyle style, std::string reuseIdentifier, const XTSpecifierRef& specifier);

private:
    std::shared_ptr<UXLabel> titleLabel_, detailLabel_, statusLabel_;
    std::shared_ptr<UXProgressView> progressBar_;
    std::shared_ptr<UXWebView> notesView_;
    std::shared_ptr<XTSoftwareUpdateAnimatedIcon> gear_;
    std::optional<std::string> statusMessage_, summary_;
    int64_t progressStyle_ = 0;
    bool gearAnimating_ = false;
};

// The page of an update's full release notes, a web view.
class XTSoftwareUpdateReleaseNotesDetail : public XTViewController {
    KQ_CLASS(XTSoftwareUpdateReleaseNotesDetail, XTViewController)

public:
    static std::shared_ptr<XTSoftwareUpdateReleaseNotesDetail> init();
    const std::string& releaseNotes() const { return notes_; }
    // Loads the notes (HTML) once the view exists.
    void setReleaseNotes(std::string notes);
    std::shared_ptr<UXWebView> webView() const { return std::dynamic_pointer_cast<UXWebView>(viewIfLoaded()); }
    void loadView() override;
    void viewDidLoad() override;

protected:
    XTSoftwareUpdateReleaseNotesDetail() = default;

private:
    std::string notes_;
};

// Text metrics of grouped lists: the text view's own inset and the pads
// around a footer's text.
UXEdgeInsets XTTextViewInsets();
double XTFooterTopPad();
double XTFooterBottomPad();
double XTCellLeftPad();
double XTCellRightPad();
