#pragma once

#include "platform/core/string_list.h"
#include "report/core/model/vez_dialog_component.h"

// The base of a report's database connection components. None exists in
// this program; a connection overrides the accessors, which here keep
// nothing: not connected, no name, no login prompt, no parameters.
class TvezCustomDatabase : public TvezDialogComponent {
public:
    explicit TvezCustomDatabase(TComponent* AOwner);
    ~TvezCustomDatabase() override;

    virtual void SetConnected(bool value) { (void)value; }
    virtual void SetDatabaseName(const std::string& value) { (void)value; }
    virtual void SetLoginPrompt(bool value) { (void)value; }
    virtual void SetParams(TStrings* value) { (void)value; }
    virtual bool GetConnected() const { return false; }
    virtual std::string GetDatabaseName() const { return {}; }
    virtual bool GetLoginPrompt() const { return false; }
    virtual TStrings* GetParams() const { return nullptr; }
    virtual void SetLogin(const std::string& login, const std::string& password)
    {
        (void)login;
        (void)password;
    }

    // Asks the report's OnBeforeConnect, when the component belongs to a
    // report that has one; it may clear Connected.
    void BeforeConnect(bool& connected);
};

// The base of the components a designer offers to create database
// connections; it describes nothing.
class TvezDBComponents : public TComponent {
public:
    explicit TvezDBComponents(TComponent* AOwner);
    ~TvezDBComponents() override;

    virtual std::string GetDescription() const { return {}; }
};
