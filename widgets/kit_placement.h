#pragma once

#include "widgets/kit_app_utils.h"
#include "widgets/kit_hook.h"

#include "platform/core/component.h"
#include "platform/gui/forms.h"
#include "platform/gui/window_proc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFormPlacement;

enum TPlacementOption : unsigned { fpState = 1, fpPosition = 2, fpActiveControl = 4 };
using TPlacementOptions = unsigned;

// Only the current user's registry exists here: a placement kept under
// another root reads nothing and refuses to be written.
enum TPlacementRegRoot { prCurrentUser, prLocalMachine, prCurrentConfig, prClassesRoot, prUsers, prDynData };

// Minimum and maximum track sizes (and the maximised size and position,
// kept for those who ask) imposed on the placement's form; 0 leaves a value
// to the window system.
class TWinMinMaxInfo final {
public:
    explicit TWinMinMaxInfo(TFormPlacement* owner)
        : FOwner(owner)
    {
    }
    void Assign(const TWinMinMaxInfo& source);
    bool DefaultMinMaxInfo() const;
    // The values in the window system's record.
    const TMinMaxInfo& GetMinMaxInfo() const { return FMinMaxInfo; }

    int GetMaxPosLeft() const { return FMinMaxInfo.ptMaxPosition.X; }
    int GetMaxPosTop() const { return FMinMaxInfo.ptMaxPosition.Y; }
    int GetMaxSizeHeight() const { return FMinMaxInfo.ptMaxSize.Y; }
    int GetMaxSizeWidth() const { return FMinMaxInfo.ptMaxSize.X; }
    int GetMaxTrackHeight() const { return FMinMaxInfo.ptMaxTrackSize.Y; }
    int GetMaxTrackWidth() const { return FMinMaxInfo.ptMaxTrackSize.X; }
    int GetMinTrackHeight() const { return FMinMaxInfo.ptMinTrackSize.Y; }
    int GetMinTrackWidth() const { return FMinMaxInfo.ptMinTrackSize.X; }
    void SetMaxPosLeft(int value) { SetValue(FMinMaxInfo.ptMaxPosition.X, value); }
    void SetMaxPosTop(int value) { SetValue(FMinMaxInfo.ptMaxPosition.Y, value); }
    void SetMaxSizeHeight(int value) { SetValue(FMinMaxInfo.ptMaxSize.Y, value); }
    void SetMaxSizeWidth(int value) { SetValue(FMinMaxInfo.ptMaxSize.X, value); }
    void SetMaxTrackHeight(int value) { SetValue(FMinMaxInfo.ptMaxTrackSize.Y, value); }
    void SetMaxTrackWidth(int value) { SetValue(FMinMaxInfo.ptMaxTrackSize.X, value); }
    void SetMinTrackHeight(int value) { SetValue(FMinMaxInfo.ptMinTrackSize.Y, value); }
    void SetMinTrackWidth(int value) { SetValue(FMinMaxInfo.ptMinTrackSize.X, value); }

private:
    void SetValue(int& field, int value);

    TFormPlacement* FOwner { nullptr };
    TMinMaxInfo FMinMaxInfo;
};

// Lets another component keep its own settings in the placement's file, at
// the moments the placement saves and restores.
class TIniLink : public TObject {
public:
    TIniLink() = default;
    ~TIniLink() override;
    TIniLink(const TIniLink&) = delete;
    TIniLink& operator=(const TIniLink&) = delete;

    TFormPlacement* GetStorage() const { return FStorage; }
    void SetStorage(TFormPlacement* value);
    // The storage's open settings object (nothing when none is open).
    TIniObject GetIniObject() const;
    // The storage's IniSection as set, followed by "\"; empty when not set.
    std::string GetRootSection() const;

    virtual void SaveToIni();
    virtual void LoadFromIni();

    std::function<void(TIniLink*)> OnSave;
    std::function<void(TIniLink*)> OnLoad;

private:
    friend class TFormPlacement;
    TFormPlacement* FStorage { nullptr };
};

// Saves its form's placement (state, position and size, the focused
// control) to an ini file or a registry key when the form closes, and
// restores it when the form is shown; can hold the form at its size and
// impose track sizes. A form built in code calls Loaded once it has set
// the placement's properties, as a form read from its resource would: only
// then does the placement take over the form's OnShow, OnCloseQuery and
// OnDestroy.
class TFormPlacement : public TComponent {
public:
    explicit TFormPlacement(TComponent* AOwner);
    ~TFormPlacement() override;

    void Loaded() override;

    bool GetActive() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    // The default when not set: the registry key or the ini file name of
    // the program.
    std::string GetIniFileName() const;
    void SetIniFileName(const std::string& value) { FIniFileName = value; }
    // The default when not set: the owner's default section.
    std::string GetIniSection() const;
    void SetIniSection(const std::string& value) { FIniSection = value; }
    TWinMinMaxInfo& GetMinMaxInfo() { return FMinMaxInfo; }
    void SetMinMaxInfo(const TWinMinMaxInfo& value) { FMinMaxInfo.Assign(value); }
    TPlacementOptions GetOptions() const { return FOptions; }
    void SetOptions(TPlacementOptions value) { FOptions = value; }
    bool GetPreventResize() const { return FPreventResize; }
    void SetPreventResize(bool value);
    TPlacementRegRoot GetRegistryRoot() const { return FRegistryRoot; }
    void SetRegistryRoot(TPlacementRegRoot value) { FRegistryRoot = value; }
    bool GetUseRegistry() const { return FUseRegistry; }
    void SetUseRegistry(bool value) { FUseRegistry = value; }
    int GetVersion() const { return FVersion; }
    void SetVersion(int value) { FVersion = value; }

    void SaveFormPlacement();
    void RestoreFormPlacement();
    std::string ReadString(const std::string& ident, const std::string& defaultValue);
    void WriteString(const std::string& ident, const std::string& value);
    int ReadInteger(const std::string& ident, int defaultValue);
    void WriteInteger(const std::string& ident, int value);
    // Erases the section and those below it ("section.*", "section\*").
    void EraseSections();

    void AddLink(TIniLink* link);
    void RemoveLink(TIniLink* link);
    enum class TIniLinkOperation { Save, Restore };
    void NotifyLinks(TIniLinkOperation operation);
    TIniObject GetIniObject() const;

    TNotifyEvent OnSavePlacement;
    TNotifyEvent OnRestorePlacement;

protected:
    virtual void SavePlacement();
    virtual void RestorePlacement();
    virtual std::string DoReadString(const std::string& section, const std::string& ident,
                                     const std::string& defaultValue);
    virtual void DoWriteString(const std::string& section, const std::string& ident, const std::string& value);
    virtual void Save();
    virtual void Restore();

private:
    friend class TWinMinMaxInfo;
    friend class TIniLink;
    friend class TFormStorage;

    TForm* Form() const;
    void MinMaxInfoModified();
    void UpdatePlacement();
    void CheckToggleHook();
    void AfterMessage(TMessage& msg, bool& handled);
    // The settings object for one operation: opened unless one is open, and
    // closed again when the operation ends, finished or thrown out of, where
    // this scope opened it.
    class TIniScope;
    // Opens the settings object unless one is open; true when this call
    // opened it (and must close it).
    bool IniNeeded(bool readOnly);
    void IniFree();

    void FormShow(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void FormDestroy(TObject* sender);

    bool FActive { true };
    std::string FIniFileName;
    std::string FIniSection;
    TWinMinMaxInfo FMinMaxInfo { this };
    TPlacementOptions FOptions { 0 };
    bool FPreventResize { false };
    TPlacementRegRoot FRegistryRoot { prCurrentUser };
    bool FUseRegistry { false };
    int FVersion { 0 };

    std::unique_ptr<TIniFile> FIniFile;
    std::unique_ptr<TRegIniFile> FRegIniFile;
    std::vector<TIniLink*> FLinks;
    std::unique_ptr<TKitWindowHook> FWinHook;
    bool FTookOver { false };
    std::string FOwnerSection;
    TNotifyEvent FSaveFormShow;
    TCloseQueryEvent FSaveFormCloseQuery;
    TNotifyEvent FSaveFormDestroy;
    bool FDefMaximize { false };
    bool FSaved { false };
    bool FRestored { false };
    bool FDestroying { false };
};
