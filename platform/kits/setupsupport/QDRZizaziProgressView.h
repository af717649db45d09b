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
    // 0 to 1; values outside are clamped.
    void setCurrentProgress(double progress);
    double currentProgress() const { return progress_; }
    GRSize sizeThatFits(GRSize size) const override;

protected:
    QDRZizaziProgressView() = default;

private:
    int64_t style_ = 0;
    bool modern_ = true;
    double progress_ = 0;
};

// The first sync's completion as the setup layer keeps it: 1 complete,
// 2 ask the paired-sync coordinator (its initial-sync state service), other
// values not complete. The setup layer keeps no copy of its own: a phone
// with a paired-sync coordinator always answers 2.
inline constexpr int64_t QDRZizaziInitialSyncAskCoordinator = 2;
int64_t QDRZizaziInitialSyncCompletionState();
// The initial sync's progress in whole percent, as last reported (0 to 100).
int64_t QDRZizaziInitialSyncProgress();
void QDRZizaziSetInitialSyncProgress(double fraction);
