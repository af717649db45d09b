#pragma once

// Screens and policies the app delegate makes by class name. The ones not
// built yet are small stand-ins registered here under the real names, to be
// replaced: a real class registers its factory under the same name and wins
// over the stand-in whatever the order of registration. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "health/QVUserActivityManager.h"
#include "platform/kits/healthinterface/XJHealthUIViewControllers.h"

class QVProfile;

using QVNamedFactory = std::function<std::shared_ptr<KQObject>(const std::shared_ptr<QVProfile>& profile)>;

// A real class's factory; replaces any stand-in of that name.
void QVRegisterNamedFactory(const std::string& className, QVNamedFactory factory);
// Made with the profile: the real class when registered, else its stand-in; none for an unknown name.
std::shared_ptr<KQObject> QVMakeNamed(const std::string& className, const std::shared_ptr<QVProfile>& profile);
bool QVNamedIsStandIn(const std::string& className);
// Puts `factory` in place of the real factory of that name (an empty one: none, so a stand-in answers
// again) and gives back the one it replaced, so that a test can put it back.
QVNamedFactory QVExchangeNamedFactory(const std::string& className, QVNamedFactory factory);

// Stand-in for the Rivora Data tab's root (to be replaced): an empty page
// titled like the tab; a breadcrumb step that opens a category opens its page.
class QVZeroruZataStandInViewController : public XJViewController, public QVUserActivityResponder {
    KQ_CLASS(QVZeroruZataStandInViewController, XJViewController)

public:
    static std::shared_ptr<QVZeroruZataStandInViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;

protected:
    QVZeroruZataStandInViewController() = default;

private:
    std::shared_ptr<QVProfile> profile_;
};
