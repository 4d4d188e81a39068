#pragma once

#include "platform/core/component.h"
#include "platform/core/date_time.h"

#include <memory>
#include <string>

class TPicture;
class TStringList;
class TStrings;
class TvezReportLink;

// Where the registry keeps connection strings by name, under the machine's
// root and the user's.
constexpr char DEF_REG_CONNECTIONS[] = "\\Software\\Zeve Vidurav\\Connections";

// What a report says about itself: stored with its template.
class TvezReportOptions final : public TPersistent {
public:
    TvezReportOptions();
    ~TvezReportOptions() override;

    // Every field back to a new report's, the dates to now.
    void Clear();
    // Copies every stored field (the connection name without looking it
    // up); the accepted password stays.
    void Assign(const TPersistent* source) override;

    // True without a password or when it was accepted before; otherwise the
    // password form asks, and only the exact password (letter case
    // counting) is accepted, and remembered.
    bool CheckPassword();

    const std::string& GetAuthor() const { return FAuthor; }
    void SetAuthor(std::string value) { FAuthor = std::move(value); }
    bool GetCompressed() const { return FCompressed; }
    void SetCompressed(bool value) { FCompressed = value; }
    const std::string& GetConnectionName() const { return FConnectionName; }
    // Stores the name; a name not empty is looked up under
    // DEF_REG_CONNECTIONS in the machine's registry and then the user's, and
    // the report's connection handler gets each connection string found.
    void SetConnectionName(std::string value);
    TDateTime GetCreateDate() const { return FCreateDate; }
    void SetCreateDate(TDateTime value) { FCreateDate = value; }
    TStringList& GetDescription() const { return *FDescription; }
    void SetDescription(const TStrings& value);
    const std::string& GetInitString() const { return FInitString; }
    void SetInitString(std::string value) { FInitString = std::move(value); }
    const std::string& GetName() const { return FName; }
    void SetName(std::string value) { FName = std::move(value); }
    TDateTime GetLastChange() const { return FLastChange; }
    void SetLastChange(TDateTime value) { FLastChange = value; }
    const std::string& GetPassword() const { return FPassword; }
    void SetPassword(std::string value) { FPassword = std::move(value); }
    TPicture& GetPicture() const { return *FPicture; }
    void SetPicture(const TPicture& value);
    TvezReportLink* GetReport() const { return FReport; }
    void SetReport(TvezReportLink* report) { FReport = report; }
    const std::string& GetVersionBuild() const { return FVersionBuild; }
    void SetVersionBuild(std::string value) { FVersionBuild = std::move(value); }
    const std::string& GetVersionMajor() const { return FVersionMajor; }
    void SetVersionMajor(std::string value) { FVersionMajor = std::move(value); }
    const std::string& GetVersionMinor() const { return FVersionMinor; }
    void SetVersionMinor(std::string value) { FVersionMinor = std::move(value); }
    const std::string& GetVersionRelease() const { return FVersionRelease; }
    void SetVersionRelease(std::string value) { FVersionRelease = std::move(value); }
    // The password last typed correctly, or the one the report just saved.
    const std::string& GetAcceptedPassword() const { return FAcceptedPassword; }
    void SetAcceptedPassword(std::string value) { FAcceptedPassword = std::move(value); }

private:
    std::string FAuthor;
    bool FCompressed { false };
    std::string FConnectionName;
    TDateTime FCreateDate { 0 };
    std::unique_ptr<TStringList> FDescription;
    std::string FInitString;
    std::string FName;
    TDateTime FLastChange { 0 };
    std::string FPassword;
    std::unique_ptr<TPicture> FPicture;
    TvezReportLink* FReport { nullptr };
    std::string FVersionBuild;
    std::string FVersionMajor;
    std::string FVersionMinor;
    std::string FVersionRelease;
    std::string FAcceptedPassword;
};
