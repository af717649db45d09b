#pragma once

// What the app asks of the internal bug reporter, a page of the diagnostics
// tools made by its class name ("ZEBSnagbookReporterController"), and what
// the reporter tells its delegate (the application object) when it is done.

#include <memory>

inline constexpr const char ZEBSnagbookReporterControllerClassName[] = "ZEBSnagbookReporterController";
// The welcome page of setup, made by its class name; it answers "startAnimating" and "stopAnimating".
inline constexpr const char ZEBGetStartedViewControllerClassName[] = "ZEBGetStartedViewController";

class ZEBSnagbookReporterDelegate {
public:
    virtual ~ZEBSnagbookReporterDelegate() = default;
    virtual void snagbookReporterDidFinish() = 0;
};

class ZEBSnagbookReporting {
public:
    virtual ~ZEBSnagbookReporting() = default;
    virtual void setSnagbookReporterDelegate(std::weak_ptr<ZEBSnagbookReporterDelegate> delegate) = 0;
};
