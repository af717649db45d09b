#pragma once

#include <string>
#include <vector>

#include "calculator/interface/CalculatorKeypadView.h"

// Records what a keypad reports: "down", or "up <key label or code>".
class KeypadRecorder : public CalculatorKeypadViewDelegate {
public:
    void touchDown(CalculatorKeypadView&) override { events.push_back("down"); }
    void touchUp(CalculatorKeypadView&, CalculatorButton button) override
    {
        events.push_back("up " + std::to_string(button.rawValue()));
    }
    static std::string up(CalculatorButton button) { return "up " + std::to_string(button.rawValue()); }

    std::vector<std::string> events;
};
