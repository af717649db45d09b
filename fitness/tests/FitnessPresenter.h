#pragma once

// A plain controller as the root of a visible key window, to present
// screens over in tests; keep the window for as long as the presenter.

#include <memory>

#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

struct FitnessPresenter {
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<UXViewController> controller;
};

inline FitnessPresenter makeFitnessPresenter() {
    FitnessPresenter presenter{UXWindow::initWithFrame({0, 0, 375, 667}), UXViewController::init()};
    presenter.window->setRootViewController(presenter.controller);
    presenter.window->makeKeyAndVisible();
    return presenter;
}
