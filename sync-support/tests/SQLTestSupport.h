#pragma once

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"
#include "sync-support/JYWSQFile.h"
#include "sync-support/JYWSQKeyValueStore.h"

// Counts every bootstrap after the first (the delegate is set after creation)
// and can steer the next path or act inside the bootstrap.
struct BootstrapDelegate : JYWSQFileDelegate {
    int asked = 0;
    std::optional<std::string> nextTemplate;
    std::function<void(JYWSQFile&)> during;
    std::optional<std::string> newFileName(JYWSQFile& file) override {
        ++asked;
        if (during) during(file);
        return nextTemplate;
    }
};

class SQLTest : public KQTestEnvironment {
protected:
    std::string dbPath(const std::string& name = "db/test.sqlite") const { return root() + "/" + name; }

    // The store attached to the file, its table made.
    std::shared_ptr<JYWSQKeyValueStore> addStore(const std::shared_ptr<JYWSQFile>& file,
                                                 const std::string& name = "tinyStore") {
        auto store = JYWSQKeyValueStore::initWithName(name);
        bool done = false;
        file->addSchemaCompletion(store, [&] { done = true; });
        runUntilIdle();
        EXPECT_TRUE(done);
        return store;
    }

    // Statements alive on the connection, cached or waiting to be finalized.
    // Read from the test thread, so work waiting on the queue stays waiting.
    static int liveStatements(JYWSQFile& file) {
        int count = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(file.db(), nullptr); s; s = sqlite3_next_stmt(file.db(), s)) ++count;
        return count;
    }

    static std::vector<std::string> column(JYWSQFile& file, const std::string& sql) {
        std::vector<std::string> values;
        file.parseSqlAndRun(sql, [&](JYWSQStatement& s) {
            while (s.step() == SQLITE_ROW) values.push_back(s.fetchString().value_or("<null>"));
            return SQLITE_OK;
        });
        return values;
    }
};

// Runs `fn`, expecting a JYWSQException; returns it.
template <class Fn>
std::optional<JYWSQException> raisedBy(Fn&& fn) {
    try {
        fn();
    } catch (const JYWSQException& e) {
        return e;
    }
    return std::nullopt;
}
