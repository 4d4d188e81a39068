/*
 * Saves a form's position, state and focused control to an ini file or registry key, and puts them
 * back when the form is shown. Loaded chains onto the form's show, close-query and destroy events,
 * and those handlers lead to the restore and save methods. Operations that touch the store work
 * inside a TIniScope, so nested calls share one open settings object. Links are told after the
 * form's own data is handled and can use that same object. Separately, a window hook answers the
 * size-limit message while resizing is prevented or a limit is set.
 */
#include "widgets/kit_placement.h"

#include "widgets/kit_strutils.h"

#include "platform/loop/event_loop.h"
#include "platform/registry/registry_store.h"

#include <algorithm>
#include <optional>

namespace {

// Key names as they stand in users' stores; renaming one leaves the values already saved under the
// old name unread.
const char* const siActiveCtrl = "ActiveControl";
const char* const siVisible = "Visible";
const char* const siVersion = "FormVersion";

// Besides prCurrentUser itself, a value outside the enumeration also ends as the current user's
// root.
TRegRoot RegRootOf(TPlacementRegRoot root)
{
    switch (root) {
    case prLocalMachine:
        return TRegRoot::LocalMachine;
    case prCurrentConfig:
        return TRegRoot::CurrentConfig;
    case prClassesRoot:
        return TRegRoot::ClassesRoot;
    case prUsers:
        return TRegRoot::Users;
    case prDynData:
        return TRegRoot::DynData;
    case prCurrentUser:
        break;
    }
    return TRegRoot::CurrentUser;
}

} // namespace

// --- TWinMinMaxInfo ---------------------------------------------------------

void TWinMinMaxInfo::Assign(const TWinMinMaxInfo& source)
{
    // Only the limits are copied. FOwner stays, so the record keeps reporting to its own placement
    // and not to the source's.
    FMinMaxInfo = source.FMinMaxInfo;
    if (FOwner)
        FOwner->MinMaxInfoModified();
}

// One non-zero coordinate is enough to make this false, and that is what makes CheckToggleHook
// switch the window hook on.
bool TWinMinMaxInfo::DefaultMinMaxInfo() const
{
    const TMinMaxInfo& m = FMinMaxInfo;
    return m.ptMaxPosition == TPoint {} && m.ptMaxSize == TPoint {} && m.ptMaxTrackSize == TPoint {}
        && m.ptMinTrackSize == TPoint {};
}

void TWinMinMaxInfo::SetValue(int& field, int value)
{
    // An unchanged value stops here, which spares the form a needless round of hook switching and
    // limit setting.
    if (field == value)
        return;
    field = value;
    if (FOwner)
        FOwner->MinMaxInfoModified();
}

// --- TIniLink ---------------------------------------------------------------

TIniLink::~TIniLink()
{
    OnSave = nullptr;
    OnLoad = nullptr;
    // The storage holds a bare pointer to this link. Without leaving its list here, the next
    // NotifyLinks would call a destroyed object.
    SetStorage(nullptr);
}

void TIniLink::SetStorage(TFormPlacement* value)
{
    if (value == FStorage)
        return;
    // The old storage is left before the new one is joined: RemoveLink sets FStorage to null and
    // AddLink sets it again, so with a null value the link simply ends up without a storage.
    if (FStorage)
        FStorage->RemoveLink(this);
    if (value)
        value->AddLink(this);
}

TIniObject TIniLink::GetIniObject() const
{
    return FStorage ? FStorage->GetIniObject() : TIniObject();
}

std::string TIniLink::GetRootSection() const
{
    // Reads the field and not GetIniSection, so the owner's default section never appears here.
    // "Main" gives "Main\".
    return FStorage && !FStorage->FIniSection.empty() ? FStorage->FIniSection + "\\" : std::string();
}

void TIniLink::SaveToIni()
{
    if (OnSave)
        OnSave(this);
}

void TIniLink::LoadFromIni()
{
    if (OnLoad)
        OnLoad(this);
}

// --- TFormPlacement ---------------------------------------------------------

TFormPlacement::TFormPlacement(TComponent* AOwner)
    : TComponent(AOwner)
{
    // A placement owned by something other than a form starts with no options, so its saves write
    // no window data unless options are set.
    if (dynamic_cast<TForm*>(AOwner))
        FOptions = fpState | fpPosition;
    FWinHook = std::make_unique<TKitWindowHook>(nullptr);
    // The callback captures this placement, so the hook must not outlive it. It stays inactive
    // until CheckToggleHook finds a reason for it.
    FWinHook->AfterMessage = [this](TObject*, TMessage& msg, bool& handled) { AfterMessage(msg, handled); };
    FWinHook->SetActive(false);
}

TFormPlacement::~TFormPlacement()
{
    IniFree();
    // RemoveLink also clears each link's FStorage, so links that live longer are not left pointing
    // at a destroyed placement.
    while (!FLinks.empty())
        RemoveLink(FLinks.back());
    FWinHook.reset();
    // An owner that is being destroyed has let go of its components first:
    // its handlers are gone with it.
    if (FTookOver && Form()) {
        // The handlers installed by Loaded capture this placement, so the form gets back the ones
        // saved there before the placement is gone.
        TForm* form = Form();
        form->OnShow = FSaveFormShow;
        form->OnCloseQuery = FSaveFormCloseQuery;
        form->OnDestroy = FSaveFormDestroy;
    }
}

TForm* TFormPlacement::Form() const
{
    return dynamic_cast<TForm*>(GetOwner());
}

void TFormPlacement::Loaded()
{
    TComponent::Loaded();
    TForm* form = Form();
    if (!form || FTookOver)
        return;
    // Guards against a second call. Taking over twice would save the placement's own handlers as
    // the form's, and each would then call itself without end.
    FTookOver = true;
    // The form's own class is known only until its destruction begins,
    // which is when the last save happens.
    FOwnerSection = GetDefaultSection(form);
    FSaveFormShow = form->OnShow;
    FSaveFormCloseQuery = form->OnCloseQuery;
    FSaveFormDestroy = form->OnDestroy;
    form->OnShow = [this](TObject* sender) { FormShow(sender); };
    form->OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    form->OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
    FDefMaximize = (form->GetBorderIcons() & biMaximize) != 0;
    if (FPreventResize) {
        // PreventResize may have been set before loading. The setter returns at once for an
        // unchanged value, so the field is cleared first to make it do its work.
        FPreventResize = false;
        SetPreventResize(true);
    }
    CheckToggleHook();
}

std::string TFormPlacement::GetIniFileName() const
{
    // The same property names an ini file or a registry key, depending on FUseRegistry.
    if (!FIniFileName.empty())
        return FIniFileName;
    return FUseRegistry ? GetDefaultIniRegKey() : GetDefaultIniName();
}

std::string TFormPlacement::GetIniSection() const
{
    if (!FIniSection.empty())
        return FIniSection;
    return FOwnerSection.empty() ? GetDefaultSection(GetOwner()) : FOwnerSection;
}

void TFormPlacement::SetPreventResize(bool value)
{
    TForm* form = Form();
    if (!form || value == FPreventResize)
        return;
    FPreventResize = value;
    // Has an effect only when the hold is being lifted and no limits are set; UpdatePlacement
    // returns early otherwise.
    UpdatePlacement();
    if (value)
        FDefMaximize = (form->GetBorderIcons() & biMaximize) != 0;
    // With FActive off, form events raised by the icon change neither restore nor save the
    // placement. The former value is put back afterwards, as the user may have had it off.
    bool wasActive = FActive;
    FActive = false;
    // The maximise button returns only to a form recorded as having had one, and never to a
    // dialog.
    if (value || !FDefMaximize || form->GetBorderStyle() == bsDialog)
        form->SetBorderIcons(form->GetBorderIcons() & ~biMaximize);
    else
        form->SetBorderIcons(form->GetBorderIcons() | biMaximize);
    FActive = wasActive;
    CheckToggleHook();
}

void TFormPlacement::MinMaxInfoModified()
{
    UpdatePlacement();
    CheckToggleHook();
}

void TFormPlacement::CheckToggleHook()
{
    TForm* form = Form();
    bool wanted = form && (FPreventResize || !FMinMaxInfo.DefaultMinMaxInfo());
    if (wanted) {
        FWinHook->SetWinControl(form);
        FWinHook->SetActive(true);
    } else {
        FWinHook->SetActive(false);
    }
    // Comes after the hook is switched, so that the limits applied match the new state, including
    // when they have just been lifted.
    if (form)
        ApplyMinMaxInfo(*form);
}

// The window system here places maximised windows itself; what is kept is
// a maximised position at the screen's corner, and the window's limits are
// asked again.
void TFormPlacement::UpdatePlacement()
{
    TForm* form = Form();
    if (!form || FPreventResize || !FMinMaxInfo.DefaultMinMaxInfo())
        return;
    TWindowPlacement placement = form->GetPlacement();
    placement.MaxPosition = TPoint { 0, 0 };
    form->SetPlacement(placement);
    ApplyMinMaxInfo(*form);
}

void TFormPlacement::AfterMessage(TMessage& msg, bool& handled)
{
    if (msg.Msg != WM_GETMINMAXINFO)
        return;
    TForm* form = Form();
    // The message carries a pointer to the window system's own record, so the limits are answered
    // by writing into it in place.
    auto* info = reinterpret_cast<TMinMaxInfo*>(msg.LParam);
    if (FPreventResize) {
        if (form && form->GetVisible()) {
            // Equal minimum and maximum leave no room to size: a 400 by 300 form gets 400 by 300
            // for both. A hidden form is left alone, and the separate limits are not applied while
            // PreventResize is on.
            info->ptMinTrackSize = TPoint { form->GetWidth(), form->GetHeight() };
            info->ptMaxTrackSize = info->ptMinTrackSize;
            handled = true;
        }
        return;
    }
    const TMinMaxInfo& mine = FMinMaxInfo.GetMinMaxInfo();
    if (FMinMaxInfo.DefaultMinMaxInfo()) {
        info->ptMaxPosition = TPoint { 0, 0 };
    } else {
        // Zero means "not set" for each coordinate by itself. With only a minimum width of 320,
        // just ptMinTrackSize.X changes and the other seven values stay as the system filled them
        // in.
        auto take = [](int& field, int value) {
            if (value != 0)
                field = value;
        };
        take(info->ptMaxPosition.X, mine.ptMaxPosition.X);
        take(info->ptMaxPosition.Y, mine.ptMaxPosition.Y);
        take(info->ptMaxSize.X, mine.ptMaxSize.X);
        take(info->ptMaxSize.Y, mine.ptMaxSize.Y);
        take(info->ptMaxTrackSize.X, mine.ptMaxTrackSize.X);
        take(info->ptMaxTrackSize.Y, mine.ptMaxTrackSize.Y);
        take(info->ptMinTrackSize.X, mine.ptMinTrackSize.X);
        take(info->ptMinTrackSize.Y, mine.ptMinTrackSize.Y);
    }
    handled = true;
}

TIniObject TFormPlacement::GetIniObject() const
{
    // Goes by which object is open and not by FUseRegistry, so changing that property in the
    // middle of an operation does not switch stores.
    if (FRegIniFile)
        return TIniObject(FRegIniFile.get());
    if (FIniFile)
        return TIniObject(FIniFile.get());
    return {};
}

bool TFormPlacement::IniNeeded(bool readOnly)
{
    // False tells the caller that someone further out opened the object and will close it.
    if (FIniFile || FRegIniFile)
        return false;
    if (!FUseRegistry) {
        FIniFile = OpenProfileFile(GetIniFileName(), !readOnly);
        return true;
    }
    FRegIniFile = std::make_unique<TRegIniFile>(GetIniFileName(), RegRootOf(FRegistryRoot));
    return true;
}

void TFormPlacement::IniFree()
{
    FIniFile.reset();
    FRegIniFile.reset();
}

class TFormPlacement::TIniScope {
public:
    TIniScope(TFormPlacement& placement, bool readOnly)
        : FPlacement(placement)
        , FOpened(placement.IniNeeded(readOnly))
    {
    }
    ~TIniScope()
    {
        // A ReadString called from an OnRestorePlacement handler finds the object already open, so
        // its scope leaves it open for the rest of the restore.
        if (FOpened)
            FPlacement.IniFree();
    }
    // A copy would carry FOpened along and close the settings object a second time, possibly while
    // another operation is using it.
    TIniScope(const TIniScope&) = delete;
    TIniScope& operator=(const TIniScope&) = delete;

private:
    TFormPlacement& FPlacement;
    bool FOpened;
};

void TFormPlacement::SaveFormPlacement()
{
    // An active placement that was never restored has nothing worth keeping; saving it would
    // overwrite the stored position with the form's initial one. With FActive off, an explicit
    // call saves regardless.
    if (FActive && !FRestored)
        return;
    TIniScope ini(*this, false);
    IniWriteInteger(GetIniObject(), GetIniSection(), siVersion, FVersion);
    SavePlacement();
    Save();
    FSaved = true;
}

void TFormPlacement::RestoreFormPlacement()
{
    // A restored form needs saving again, so FormDestroy must not rely on a save made before this
    // showing.
    FSaved = false;
    {
        // Every setting of the window comes from one reading of the store.
        std::optional<TRegistryStore::TReadBatch> reading;
        if (FUseRegistry)
            reading.emplace();
        // Declared after the batch and therefore destroyed before it, so the settings object
        // closes while the batch is still in force.
        TIniScope ini(*this, true);
        // Settings saved under an older version are ignored: with FVersion 2, a stored 1 or a
        // missing entry, read as 0, restores nothing. With FVersion 0 a missing entry passes, and
        // defaults apply.
        if (IniReadInteger(GetIniObject(), GetIniSection(), siVersion, 0) >= FVersion) {
            RestorePlacement();
            // Set before Restore so that a handler that saves from there is not turned away by
            // SaveFormPlacement.
            FRestored = true;
            Restore();
            TForm* form = Form();
            if ((FOptions & fpActiveControl) && form) {
                std::string name = IniReadString(GetIniObject(), GetIniSection(), siActiveCtrl, "");
                // A control that no longer exists, is not a window control, or is disabled or
                // hidden leaves the focus as it was.
                auto* control = dynamic_cast<TWinControl*>(form->FindComponent(name));
                if (control && control->GetEnabled() && control->GetVisible())
                    form->SetActiveControl(control);
            }
        }
        // Also reached when the stored version was too old, so that the next save can replace
        // those settings with the current version.
        FRestored = true;
    }
    UpdatePlacement();
}

void TFormPlacement::SavePlacement()
{
    if (TForm* form = Form()) {
        if (FOptions & (fpState | fpPosition)) {
            // Relies on the scope opened by SaveFormPlacement; with neither object open, no
            // placement is written.
            if (FRegIniFile)
                WriteFormPlacementReg(form, *FRegIniFile, GetIniSection());
            else if (FIniFile)
                WriteFormPlacement(form, *FIniFile, GetIniSection());
            IniWriteBool(GetIniObject(), GetIniSection(), siVisible, FDestroying);
        }
        if ((FOptions & fpActiveControl) && form->GetActiveControl())
            IniWriteString(GetIniObject(), GetIniSection(), siActiveCtrl, form->GetActiveControl()->GetName());
    }
    NotifyLinks(TIniLinkOperation::Save);
}

void TFormPlacement::RestorePlacement()
{
    if (TForm* form = Form()) {
        // State and position are passed separately, so one can be restored without the other,
        // although saving makes a single call when either option is set.
        bool state = (FOptions & fpState) != 0;
        bool position = (FOptions & fpPosition) != 0;
        if (FRegIniFile)
            ReadFormPlacementReg(form, *FRegIniFile, GetIniSection(), state, position);
        else if (FIniFile)
            ReadFormPlacement(form, *FIniFile, GetIniSection(), state, position);
    }
    NotifyLinks(TIniLinkOperation::Restore);
}

std::string TFormPlacement::DoReadString(const std::string& section, const std::string& ident,
                                         const std::string& defaultValue)
{
    TIniScope ini(*this, true);
    return IniReadString(GetIniObject(), section, ident, defaultValue);
}

void TFormPlacement::DoWriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    TIniScope ini(*this, false);
    IniWriteString(GetIniObject(), section, ident, value);
}

void TFormPlacement::Save()
{
    // The handler runs while the settings object is open, so its WriteString and WriteInteger
    // calls reuse it.
    if (OnSavePlacement)
        OnSavePlacement(this);
}

void TFormPlacement::Restore()
{
    if (OnRestorePlacement)
        OnRestorePlacement(this);
}

std::string TFormPlacement::ReadString(const std::string& ident, const std::string& defaultValue)
{
    // Goes through the virtual DoReadString, so a descendant can redirect string reads.
    return DoReadString(GetIniSection(), ident, defaultValue);
}

void TFormPlacement::WriteString(const std::string& ident, const std::string& value)
{
    DoWriteString(GetIniSection(), ident, value);
}

int TFormPlacement::ReadInteger(const std::string& ident, int defaultValue)
{
    // Integers do not pass through DoReadString; a descendant that overrides it does not affect
    // them.
    TIniScope ini(*this, true);
    return IniReadInteger(GetIniObject(), GetIniSection(), ident, defaultValue);
}

void TFormPlacement::WriteInteger(const std::string& ident, int value)
{
    TIniScope ini(*this, false);
    IniWriteInteger(GetIniObject(), GetIniSection(), ident, value);
}

void TFormPlacement::EraseSections()
{
    // Does nothing while another operation has the settings object open, for example when called
    // from a save or restore handler.
    if (FIniFile || FRegIniFile)
        return;
    TIniScope ini(*this, false);
    std::vector<std::string> sections;
    IniReadSections(GetIniObject(), sections);
    std::string own = GetIniSection();
    // The names were collected beforehand, so erasing does not disturb the walk. For "Main" this
    // takes "Main", "Main.Grid" and "Main\Cols", but not "Main2".
    for (const std::string& section : sections)
        if (section == own || IsWild(section, own + ".*", false) || IsWild(section, own + "\\*", false))
            IniEraseSection(GetIniObject(), section);
}

void TFormPlacement::AddLink(TIniLink* link)
{
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
    // Does not take the link off another placement's list; TIniLink::SetStorage does that first
    // and is the way to move a link.
    link->FStorage = this;
}

void TFormPlacement::RemoveLink(TIniLink* link)
{
    std::erase(FLinks, link);
    // A link that already belongs to another placement keeps that one.
    if (link->FStorage == this)
        link->FStorage = nullptr;
}

void TFormPlacement::NotifyLinks(TIniLinkOperation operation)
{
    // Walks a copy, because a handler may add or remove links. The check against the live list
    // skips links removed meanwhile, which may already be destroyed; links added meanwhile wait
    // for the next notification.
    std::vector<TIniLink*> links = FLinks;
    for (TIniLink* link : links) {
        if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
            continue;
        if (operation == TIniLinkOperation::Save)
            link->SaveToIni();
        else
            link->LoadFromIni();
    }
}

void TFormPlacement::FormShow(TObject* sender)
{
    // Restores before the form's own handler, which therefore sees the window as restored.
    if (FActive)
        CallGuarded([this] { RestoreFormPlacement(); });
    if (FSaveFormShow)
        FSaveFormShow(sender);
}

void TFormPlacement::FormCloseQuery(TObject* sender, bool& canClose)
{
    // The form's own handler goes first, so its refusal to close also prevents the save.
    if (FSaveFormCloseQuery)
        FSaveFormCloseQuery(sender, canClose);
    if (canClose && FActive && Form())
        CallGuarded([this] { SaveFormPlacement(); });
}

void TFormPlacement::FormDestroy(TObject* sender)
{
    // Catches a form destroyed without a successful close query. After a save on closing, FSaved
    // is set and nothing is written twice.
    if (FActive && !FSaved) {
        FDestroying = true;
        CallGuarded([this] { SaveFormPlacement(); });
        FDestroying = false;
    }
    if (FSaveFormDestroy)
        FSaveFormDestroy(sender);
}
