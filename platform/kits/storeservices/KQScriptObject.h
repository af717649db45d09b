#pragma once

// Objects a store page's script context can see: the base class, made with
// the app's script context, which exports read-only properties and in which
// the object's script methods are called. No script engine here: the context
// records the method calls it evaluates.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQScriptObject;

class KQScriptAppContext : public KQObject {
    KQ_CLASS(KQScriptAppContext, KQObject)

public:
    static std::shared_ptr<KQScriptAppContext> init();
    // Runs the block in the context (at once here).
    void evaluateBlock(const std::function<void()>& block) { if (block) block(); }
    // A call of the object's script method, recorded as "<class>.<method>".
    void invokeMethodOnObject(const std::string& method, const KQScriptObject& object, const KQArray& arguments = {});
    std::vector<std::string> invokedMethods() const;

protected:
    KQScriptAppContext() = default;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> invoked_;
};

class KQScriptObject : public KQObject {
    KQ_CLASS(KQScriptObject, KQObject)

public:
    const std::shared_ptr<KQScriptAppContext>& appContext() const { return context_; }
    // The exported read-only properties and their current values.
    virtual KQDictionary exportedProperties() const { return {}; }

protected:
    KQScriptObject() = default;
    void _initWithAppContext(std::shared_ptr<KQScriptAppContext> context) { context_ = std::move(context); }

private:
    std::shared_ptr<KQScriptAppContext> context_;
};
