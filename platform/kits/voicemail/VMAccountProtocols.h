#pragma once

// How the daemon's account manager, its data source and the manager's
// delegates meet.

#include <memory>

class VMManager;
class VMAccountDataSource;

class VMAccountDataSourceDelegate {
public:
    virtual ~VMAccountDataSourceDelegate() = default;
    virtual void accountsDidChangeForAccountDataSource(const std::shared_ptr<VMAccountDataSource>&) {}
};

class VMAccountDataSource {
public:
    virtual ~VMAccountDataSource() = default;
};

class VMAccountManagerDelegate {
public:
    virtual ~VMAccountManagerDelegate() = default;
    virtual void accountsDidChangeForAccountManager(const std::shared_ptr<VMManager>&) {}
};
