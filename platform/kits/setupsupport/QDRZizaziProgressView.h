#pragma once

// The setup layer's progress indicator drawn over the watch illustration,
// and its answers about the first sync of a newly paired watch.

#include <cstdint>
#include <memory>

#include "platform/ui/UXView.h"

class QDRZizaziProgressView : public UXView {
    KQ_CLASS(QDRZizaziProgressView, UXView)

public:
    // Style 0 is the ring of setup; the version flag: the watch runs watch OS 2 or later.
    static std::shared_ptr<QDRZizaziProgressView> initWithStyleVersion(int64_t style, bool modernWatch);
    int64_t style() const { return style_; }
    bool isModernWatch() const { return modern_; }
    // 0 to 1; values outside are clamped. The ring shows the whole percent in its middle ("42%").
    void setCurrentProgress(double progress);
    double currentProgress() const { return progress_; }
    const std::shared_ptr<class UXLabel>& percentLabel() const { return percentLabel_; }
    GRSize sizeThatFits(GRSize size) const override;
    // Pictures: the ring's empty track (a faint whole circle, so 0% shows where the ring is) and the share done
    // over it, clockwise from the top; the percent sits in its middle.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    void layoutSubviews() override;

protected:
    QDRZizaziProgressView() = default;

private:
    int64_t style_ = 0;
    bool modern_ = true;
    double progress_ = 0;
    std::shared_ptr<class UXLabel> percentLabel_;
};

// The active watch's first sync as the setup layer knows it from the
// paired-sync coordinator (QDRZizaziInitialSyncMonitor): 1 complete, 2 ask
// the coordinator (no active watch, or it has not answered for the watch yet;
// it is asked in the background), 0 not complete.
inline constexpr int64_t QDRZizaziInitialSyncComplete = 1;
inline constexpr int64_t QDRZizaziInitialSyncAskCoordinator = 2;
inline constexpr int64_t QDRZizaziInitialSyncNotComplete = 0;
int64_t QDRZizaziInitialSyncCompletionState();
// The initial sync's progress in whole percent (0 to 100), from the coordinator's progress service.
int64_t QDRZizaziInitialSyncProgress();
