/*
 * Shows the keypads in a key window, records their key presses in this delegate and gives the
 * basic keypad the typed input.
 */
#include "calculator/interface/tests/KeypadSessionApp.h"

bool KeypadSessionTestDelegate::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&)
{
    window = UXWindow::init();
    controller = KeypadViewController::init();
    // The delegate owns the controller, so the controller gets a weak reference back; a strong one
    // would keep both alive.
    controller->setKeypadDelegate(kq::weakAs<CalculatorKeypadViewDelegate>(this));
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    controller->basicKeypad()->becomeFirstResponder();
    return true;
}

KQ_REGISTER_CLASS(KeypadSessionTestDelegate)
