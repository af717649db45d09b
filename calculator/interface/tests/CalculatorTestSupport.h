#pragma once

// The calculator launched as the app does it, on a fresh root with the
// expression library installed, and a finger on its keys.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "calculator/engine/CalculatorEvaluationTesting.h"
#include "calculator/interface/AppDelegate.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

class CalculatorAppTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        CalculatorEvaluationTesting::installLibrary(KQ_TEST_SUMBRIX_LIBRARY);
    }

    // Configures the screen, turns the device, then launches.
    void launch(GRSize portrait = {375, 667}, UXDeviceOrientation orientation = UXDeviceOrientation::Portrait)
    {
        UXScreenTesting::configureMainScreen(portrait, 2);
        if (orientation != UXDeviceOrientation::Portrait) UXTestDriver::rotate(orientation);
        delegate_ = AppDelegate::init();
        ASSERT_TRUE(UXTestDriver::launch(delegate_));
        settle();
    }

    void settle()
    {
        runUntilIdle();
        if (auto window = delegate_->window()) window->layoutIfNeeded();
    }

    void rotate(UXDeviceOrientation orientation)
    {
        UXTestDriver::rotate(orientation);
        settle();
    }

    CalculatorController& controller() { return *delegate_->controller(); }
    DisplayView& display() { return *controller().displayController()->displayView(); }
    std::string shown() { return display().valueLabel()->text().value_or(""); }

    // The centre of `key` on the keypad that shows, in window points.
    GRPoint centreOf(CalculatorButton key)
    {
        auto& keypad = controller().keypadController()->activeKeypad();
        for (const auto& button : keypad->buttons())
            if (button->calculatorButtonID() == key) {
                GRRect frame = button->superview()->convertRectToView(button->frame(), delegate_->window().get());
                return {frame.midX(), frame.midY()};
            }
        ADD_FAILURE() << "no key " << key.rawValue();
        return {};
    }

    void press(CalculatorButton key)
    {
        UXTestDriver::tap(centreOf(key));
        settle();
    }

    std::shared_ptr<AppDelegate> delegate_;
};
