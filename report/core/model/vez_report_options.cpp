/*
 * Holds a report's descriptive settings, publishes them as named properties and runs the password
 * and connection lookups that depend on them. The first constructor call publishes the properties,
 * and Clear then gives the fields their starting values. Most setters just store, but
 * SetConnectionName also searches the registry and calls the report's connection handler, so the
 * report has to be set before the name for that to happen. CheckPassword compares the stored
 * password with the last accepted one and shows the form when they differ.
 */
#include "report/core/model/vez_report_options.h"

#include "platform/core/services.h"
#include "platform/core/string_list.h"
#include "platform/gdi/picture.h"
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry.h"
#include "platform/rtti/published.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_dialog_forms.h"

#include <mutex>

namespace {

template<typename T>
const T* AsOption(const TObject* o)
{
    return dynamic_cast<const T*>(o);
}

using T = TvezReportOptions;

void OptionText(const std::string& name, const std::string& (T::*get)() const, void (T::*set)(std::string))
{
    PublishProperty(MakeProperty(name, StringTypeInfo(), get, set));
}

void Date(const std::string& name, TDateTime (T::*get)() const, void (T::*set)(TDateTime))
{
    PublishProperty(MakeProperty(name, DateTimeTypeInfo(), get, set));
}

// A sub-object the options own: read through the getter, the template
// format copies into it.
template<typename C>
void Owned(const std::string& name, C& (T::*get)() const)
{
    // No SetObject is filled in: the object is reached through GetObject and changed in place,
    // never replaced.
    TPropInfo info;
    info.Name = name;
    info.Kind = TTypeKind::tkClass;
    info.Type = &ClassTypeInfo<C>();
    info.Owner = TClassRef::Of<T>();
    // The cast result is used without a test, so the object passed in has to be a
    // TvezReportOptions. The address returned still belongs to the options.
    info.GetObject = [get](const TObject* o) -> TObject* { return &(AsOption<T>(o)->*get)(); };
    PublishProperty(std::move(info));
}

void PublishReportOptions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        OptionText("Author", &T::GetAuthor, &T::SetAuthor);
        PublishProperty(MakeProperty("Compressed", BooleanTypeInfo(), &T::GetCompressed, &T::SetCompressed)
                            .WithDefault(0));
        OptionText("ConnectionName", &T::GetConnectionName, &T::SetConnectionName);
        Date("CreateDate", &T::GetCreateDate, &T::SetCreateDate);
        Owned<TStringList>("Description", &T::GetDescription);
        OptionText("InitString", &T::GetInitString, &T::SetInitString);
        OptionText("Name", &T::GetName, &T::SetName);
        Date("LastChange", &T::GetLastChange, &T::SetLastChange);
        OptionText("Password", &T::GetPassword, &T::SetPassword);
        Owned<TPicture>("Picture", &T::GetPicture);
        OptionText("VersionBuild", &T::GetVersionBuild, &T::SetVersionBuild);
        OptionText("VersionMajor", &T::GetVersionMajor, &T::SetVersionMajor);
        OptionText("VersionMinor", &T::GetVersionMinor, &T::SetVersionMinor);
        OptionText("VersionRelease", &T::GetVersionRelease, &T::SetVersionRelease);
    });
}

}

TvezReportOptions::TvezReportOptions()
    : FDescription(std::make_unique<TStringList>())
    , FPicture(std::make_unique<TPicture>())
{
    // Clear works through FDescription and FPicture, so both have to exist by now; the initializer
    // list makes them.
    PublishReportOptions();
    Clear();
}

// Defined here, where TStringList and TPicture are complete types; the header only declares them,
// and unique_ptr needs the full type to delete.
TvezReportOptions::~TvezReportOptions() = default;

void TvezReportOptions::Clear()
{
    FAuthor.clear();
    FCompressed = false;
    FConnectionName.clear();
    FCreateDate = Now();
    FDescription->Clear();
    FInitString.clear();
    FName.clear();
    // Copied from the creation date instead of calling Now() again, so the two dates of a new
    // report are exactly equal.
    FLastChange = FCreateDate;
    FPassword.clear();
    FPicture->Clear();
    FVersionBuild.clear();
    FVersionMajor.clear();
    FVersionMinor.clear();
    FVersionRelease.clear();
    FAcceptedPassword.clear();
}

// The link to the report is not copied either, so these options stay with their own report.
// Writing FConnectionName directly keeps the connection handler from being called.
void TvezReportOptions::Assign(const TPersistent* source)
{
    const auto* options = dynamic_cast<const TvezReportOptions*>(source);
    if (!options) {
        TPersistent::Assign(source);
        return;
    }
    FAuthor = options->FAuthor;
    FCompressed = options->FCompressed;
    FConnectionName = options->FConnectionName;
    FCreateDate = options->FCreateDate;
    // The contents are copied into the existing list, as with the picture below, so references
    // given out by the getters stay valid.
    FDescription->Assign(*options->FDescription);
    FInitString = options->FInitString;
    FName = options->FName;
    FLastChange = options->FLastChange;
    FPassword = options->FPassword;
    FPicture->Assign(options->FPicture.get());
    FVersionBuild = options->FVersionBuild;
    FVersionMajor = options->FVersionMajor;
    FVersionMinor = options->FVersionMinor;
    FVersionRelease = options->FVersionRelease;
}

bool TvezReportOptions::CheckPassword()
{
    // Comparing with the accepted text, not a flag, makes an acceptance lapse when the password
    // changes: after "a" was accepted, setting "b" makes the next call ask again.
    if (FPassword.empty() || FPassword == FAcceptedPassword)
        return true;
    TvezPasswordForm form(nullptr);
    std::string typed;
    // A form that returns false and a wrong password end the same way. There is one attempt per
    // call, and an earlier accepted password is left as it was.
    if (!form.Execute(typed) || typed != FPassword)
        return false;
    FAcceptedPassword = FPassword;
    return true;
}

void TvezReportOptions::SetConnectionName(std::string value)
{
    FConnectionName = std::move(value);
    // The name is already stored at this point; without a report or a handler only the lookup is
    // skipped, and setting the report later does not make up for it.
    if (FConnectionName.empty() || !FReport || !FReport->GetConnectionHandler())
        return;
    // The handler may change the options or the report: it gets copies.
    const TvezSetConnectionEvent handler = FReport->GetConnectionHandler();
    const std::string name = FConnectionName;
    TMachineRegistry machine;
    if (machine.OpenKeyReadOnly(DEF_REG_CONNECTIONS)) {
        std::string connection = machine.ReadString(name);
        if (!connection.empty())
            handler(connection);
    }
    // The user's key is read even when the machine's gave a string. If both hold the name, the
    // handler runs twice and the user's string comes last.
    TRegistry user;
    // The false asks for the key not to be created when it is absent. A value of another type than
    // string is passed over.
    if (user.OpenKey(DEF_REG_CONNECTIONS, false) && user.GetDataType(name) == TRegDataType::rdString) {
        std::string connection = user.ReadString(name);
        if (!connection.empty())
            handler(connection);
    }
}

void TvezReportOptions::SetDescription(const TStrings& value) { FDescription->Assign(value); }

void TvezReportOptions::SetPicture(const TPicture& value) { FPicture->Assign(&value); }
