#pragma once

// A holder of one running query, an object that goes with it and a count of
// its errors. Setting another query stops the one held on the class-wide
// health store; so does the holder's end. Main thread.

#include <cstdint>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJQuery.h"

class DataQueryObject : public KQObject {
    KQ_CLASS(DataQueryObject, KQObject)

public:
    static std::shared_ptr<DataQueryObject> init();
    ~DataQueryObject() override;
    static void setHealthStore(std::shared_ptr<XJHealthStore> store);

    const std::shared_ptr<KQObject>& object() const { return object_; }
    void setObject(std::shared_ptr<KQObject> object) { object_ = std::move(object); }
    const XJQueryRef& query() const { return query_; }
    // The same query again changes nothing.
    void setQuery(XJQueryRef query);
    int64_t numberOfErrors() const { return numberOfErrors_; }
    void setNumberOfErrors(int64_t count) { numberOfErrors_ = count; }

protected:
    DataQueryObject() = default;

private:
    std::shared_ptr<KQObject> object_;
    XJQueryRef query_;
    int64_t numberOfErrors_ = 0;
};
