#pragma once

// The screen of one workout: a black, unselectable table filled by the
// detail data source, a share button (text, then image), a share preview
// action, and closing itself when its workout is deleted. Main thread; the
// deletion notification may come on any thread.

#include <memory>
#include <vector>

#include "fitness/workout-model/QYWorkoutDetailDataSource.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workouts/QYWorkoutDetailDelegates.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPreviewActionItem.h"
#include "platform/ui/UXTableView.h"

class QYWorkoutDetailViewController : public UXViewController, public QYWorkoutDetailNavigationDelegate {
    KQ_CLASS(QYWorkoutDetailViewController, UXViewController)

public:
    static std::shared_ptr<QYWorkoutDetailViewController> initWithWorkoutHealthStoreModelFormattingManager(
        XJWorkoutRef workout, std::shared_ptr<XJHealthStore> healthStore, std::shared_ptr<KVUIModel> model,
        std::shared_ptr<QYWorkoutFormattingManager> formattingManager);
    ~QYWorkoutDetailViewController() override;

    void loadView() override;
    void pushViewController(std::shared_ptr<UXViewController> viewController) override;
    void presentViewController(std::shared_ptr<UXViewController> viewController) override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void shareTapped();
    std::vector<UXPreviewActionRef> previewActionItems();
    void _workoutWasDeleted(const KQNotification& notification);

    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    const XJWorkoutRef& workout() const { return workout_; }
    const std::shared_ptr<QYWorkoutDetailDataSource>& dataSource() const { return dataSource_; }
    // The sheet the last share presented.
    std::shared_ptr<UXActivityViewController> _lastShareSheet() const { return lastShareSheet_.lock(); }

protected:
    QYWorkoutDetailViewController() = default;

private:
    std::shared_ptr<UXTableView> tableView_;
    XJWorkoutRef workout_;
    std::shared_ptr<QYWorkoutDetailDataSource> dataSource_;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<KVUIModel> model_;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    KQObserverToken deletionObserver_;
    std::weak_ptr<UXActivityViewController> lastShareSheet_;
};
