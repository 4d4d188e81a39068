/*
 * Runs the program's main window: a menu bar, a column of page buttons and a dock panel that shows
 * one editor page at a time. Commands arrive as actions shared by menus and buttons. They work on
 * the shared configuration in FileData, and FFileName and FModified record which file it belongs
 * to and whether it has unsaved changes. A command that replaces the configuration first passes
 * QuerySave and then reloads the pages with RefreshEditForms, because their frames are bound to
 * the configuration's items. A language change enters through frmTranslate and is passed on from
 * there to the long-lived windows.
 */
#include "app/main_form.h"

#include "app/about_box.h"
#include "forms/app_reg_key.h"
#include "forms/cards_view.h"
#include "forms/form_translate.h"
#include "forms/on_demand.h"
#include "app/cfg_dialog.h"
#include "app/events_form.h"
#include "app/lang_choice.h"
#include "app/wizard.h"
#include "app/wizard_apply.h"
#include "config/file_data.h"
#include "exchange/add_cards_dialog.h"
#include "exchange/exchange_dialog.h"
#include "platform/gui/make_control.h"
#include "platform/registry/registry.h"
#include "widgets/kit_speed_button.h"

#include <algorithm>
#include <memory>

TMainForm* MainForm = nullptr;

namespace {

// The language file section for this window's own texts. Questions and the file filter are looked
// up under "Global", load and save errors under "FileData".
constexpr const char* MainSection = "MainForm";
constexpr const char* DefTitle = "Конфигуратор VESK.41";
// Pairs of description and mask separated by bars, as the file dialogs expect; a translated filter
// has to keep this form.
constexpr const char* DefFilter = "Конфигурация VESK.41 (*.vsk)|*.vsk|Все файлы (*.*)|*.*";
constexpr const char* DefMsg1 = "Завершить приложение?";
constexpr const char* DefMsg3 = "Вы хотите выгрузить события из контроллера?";
constexpr const char* DefMsg7 = "Нет связи с контроллером или нет событий в нем.\nПроверьте настройку соединения.";
constexpr const char* DefMsg2 = "Конфигурационные данные были изменены. Сохранить изменения?";
constexpr const char* DefLangNotStored = "Выбранный язык не сохранён и при следующем запуске не будет восстановлен.";
constexpr const char* MakerName = "Kormeth";

// The navigation buttons: 93 x 73, one pixel apart, from the bar's top.
constexpr int NavLeft = 2;
constexpr int NavTop = 2;
constexpr int NavButtonWidth = 93;
constexpr int NavButtonHeight = 73;
// One button and its one-pixel gap: 73 + 1 = 74. Seven buttons at full size therefore need 2 + 7 *
// 74 = 520 pixels of bar height; panNavResize squeezes them below that.
constexpr int NavStep = NavButtonHeight + 1;

// The navigation buttons' captions (keys 1..7) and the page actions'
// captions (keys 21..27), by kind.
struct TPageText {
    // May hold a line break to fit the narrow button; the action's caption is also a menu line and
    // stays in one piece.
    const char* Button;
    const char* Action;
};
// By EditorKindIndex.
const TPageText PageTexts[EditorKindCount] = {
    { "Карточки", "Карточки" },
    { "Конфигурация", "Конфигурация" },
    { "Считыватели", "Считыватели" },
    { "Временные\nзоны", "Временные зоны" },
    { "Праздники", "Праздники" },
    { "Связи\nсобытий", "Связи событий" },
    { "Операторы", "Операторы" },
};
// The index is not checked, so kind must be one of the seven page kinds.
const TPageText& PageText(TEditorKind kind) { return PageTexts[EditorKindIndex(kind)]; }

// A 32 x 32 pictogram of each page on a ground of its own colour, drawn
// with the canvas's plain shapes; the ground is the transparent colour.
void DrawPageGlyph(TBitmap& glyph, TEditorKind kind, TColor ground = clOlive)
{
    glyph.SetSize(32, 32);
    TCanvas& c = glyph.GetCanvas();
    c.GetBrush().SetStyle(bsSolid);
    // The whole square is painted with the ground first: what the shapes leave uncovered is what
    // later shows through as transparent.
    c.GetBrush().SetColor(ground);
    c.FillRect(Rect(0, 0, 32, 32));
    c.GetPen().SetColor(clBlack);
    // Only the fill varies; the outline keeps the black pen set above. Shapes painted later cover
    // earlier ones, so each picture begins with its largest box.
    auto box = [&](int l, int t, int r, int b, TColor fill) {
        c.GetBrush().SetColor(fill);
        c.Rectangle(l, t, r, b);
    };
    auto line = [&](int x1, int y1, int x2, int y2) {
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
    };
    switch (kind) {
    case ekCards: // a card with its stripe and chip
        box(3, 7, 29, 25, RGB(250, 250, 240));
        box(3, 10, 29, 14, RGB(40, 40, 120));
        box(6, 17, 12, 22, RGB(220, 180, 40));
        break;
    case ekConfig: // the controller's case with its lights
        box(7, 3, 25, 29, RGB(60, 80, 120));
        box(10, 6, 22, 12, RGB(160, 200, 230));
        // Three lights five pixels apart, starting at x = 10, 15 and 20; the first is green, the
        // others red.
        for (int i = 0; i < 3; ++i)
            box(10 + i * 5, 22, 13 + i * 5, 25, i == 0 ? clLime : RGB(200, 60, 40));
        break;
    case ekReaders: // a reader with its keypad
        box(9, 2, 23, 30, RGB(50, 50, 50));
        box(11, 4, 21, 9, RGB(200, 40, 40));
        // A 3 x 3 grid of keys: columns start at x = 11, 15 and 19, rows at y = 13, 18 and 23,
        // which keeps the last key (to 22, 26) inside the reader's box.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                box(11 + col * 4, 13 + row * 5, 14 + col * 4, 16 + row * 5, RGB(220, 220, 220));
        break;
    case ekTimeZones: // a clock face
        box(4, 4, 28, 28, RGB(250, 250, 240));
        line(16, 16, 16, 7);
        line(16, 16, 23, 16);
        break;
    case ekHolidays: // a calendar leaf
        box(5, 5, 27, 28, RGB(250, 250, 240));
        box(5, 5, 27, 11, RGB(200, 40, 40));
        // Twelve day cells; the last column starts at 8 + 3 * 5 = 23 and ends at 26, just inside
        // the leaf's right edge at 27.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                box(8 + col * 5, 13 + row * 5, 11 + col * 5, 16 + row * 5, RGB(120, 120, 120));
        break;
    case ekLinks: // two events joined
        box(3, 5, 13, 15, RGB(240, 200, 60));
        box(19, 17, 29, 27, RGB(60, 160, 220));
        line(13, 10, 24, 10);
        line(24, 10, 24, 17);
        break;
    case ekOperators: // a person
        box(12, 4, 20, 12, RGB(240, 200, 170));
        box(8, 14, 24, 29, RGB(60, 100, 160));
        break;
    default:
        break;
    }
    // Every pixel of this colour disappears, so a shape filled with the ground colour would turn
    // into a hole.
    glyph.SetTransparentColor(ground);
}

}

TMainForm::TMainForm(TComponent* AOwner)
    : TForm(AOwner)
{
    SetName("MainForm");
    // The order matters: the menus take the action pointers made first, and the controls take both
    // the menus and the page actions.
    CreateActions();
    CreateMenus();
    CreateControls();
    FinishCreate();
}

void TMainForm::CreateActions()
{
    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    // Takes the member by reference, so that one call both creates the action and stores it in its
    // field for the menus, the buttons and the translation.
    auto action = [this](TAction*& field, const char* name, const char* category, const char* caption,
                      TShortCut shortCut, std::function<void(TObject*)> handler) {
        field = new TAction(ActionList1);
        field->SetName(name);
        field->SetCategory(category);
        field->SetCaption(caption);
        field->SetShortCut(shortCut);
        field->OnExecute = std::move(handler);
    };
    // These two build handlers for actions that differ only in a mode or a page. The value is
    // captured by copy, because the handler runs long after this method has returned.
    auto exchange = [this](int mode) { return [this, mode](TObject*) { RunExchange(mode); }; };
    auto page = [this](TEditorKind kind) { return [this, kind](TObject*) { ChoosePage(kind); }; };
    action(actFileNew, "actFileNew", "File", "Новый", ShortCut('N', ssCtrl), [this](TObject* s) { actFileNewExecute(s); });
    action(actFileOpen, "actFileOpen", "File", "Открыть...", ShortCut('O', ssCtrl),
        [this](TObject* s) { actFileOpenExecute(s); });
    action(actFileSave, "actFileSave", "File", "Сохранить", ShortCut('S', ssCtrl),
        [this](TObject* s) { actFileSaveExecute(s); });
    action(actFileSaveAs, "actFileSaveAs", "File", "Сохранить как...", ShortCut('A', ssCtrl),
        [this](TObject* s) { actFileSaveAsExecute(s); });
    action(actFileUpload, "actFileUpload", "File", "Загрузить конфигурацию...", scNone, exchange(xmUpload));
    action(actFileUploadChanged, "actFileUploadChanged", "File", "Загрузить изменения в конфигурации...", scNone,
        exchange(xmUploadChanged));
    action(actFileDownload, "actFileDownload", "File", "Выгрузить конфигурацию...", scNone, exchange(xmDownload));
    action(actFileMsg, "actFileMsg", "File", "Выгрузить события...", scNone, exchange(xmMsg));
    action(actFileMessages, "actFileMessages", "File", "События...", scNone,
        [this](TObject* s) { actFileMessagesExecute(s); });
    action(actFileAddCards, "actFileAddCards", "File", "Добавить карточки...", scNone,
        [this](TObject* s) { actFileAddCardsExecute(s); });
    action(actFileReset, "actFileReset", "File", "Сбросить конфигурацию в контроллере", scNone, exchange(xmReset));
    action(actFileResetWithOper, "actFileResetWithOper", "File", "Сбросить конфигурацию и данные операторов", scNone,
        exchange(xmResetWithOper));
    // VK_F1 + 3 is the F4 key, which makes this Alt+F4. The action only calls Close, so it meets
    // the same questions in FormCloseQuery as closing the window.
    action(actFileExit, "actFileExit", "File", "Выход", ShortCut(VK_F1 + 3, ssAlt),
        [this](TObject* s) { actFileExitExecute(s); });
    action(actEditCards, "actEditCards", "Edit", PageText(ekCards).Action, scNone, page(ekCards));
    action(actEditConfig, "actEditConfig", "Edit", PageText(ekConfig).Action, scNone, page(ekConfig));
    action(actEditReaders, "actEditReaders", "Edit", PageText(ekReaders).Action, scNone, page(ekReaders));
    action(actEditTimeZones, "actEditTimeZones", "Edit", PageText(ekTimeZones).Action, scNone, page(ekTimeZones));
    action(actEditHolidays, "actEditHolidays", "Edit", PageText(ekHolidays).Action, scNone, page(ekHolidays));
    action(actEditLinks, "actEditLinks", "Edit", PageText(ekLinks).Action, scNone, page(ekLinks));
    action(actEditOperators, "actEditOperators", "Edit", PageText(ekOperators).Action, scNone, page(ekOperators));
    action(actOptionsConfig, "actOptionsConfig", "Options", "Конфигурация программы...", scNone,
        [this](TObject* s) { actOptionsConfigExecute(s); });
    action(actLangConfig, "actLangConfig", "Options", "Выбор языка программы...", scNone,
        [this](TObject* s) { actLangConfigExecute(s); });
    action(actHelpAbout, "actHelpAbout", "Help", "О программе...", scNone,
        [this](TObject* s) { actHelpAboutExecute(s); });
}

void TMainForm::CreateMenus()
{
    // Builds one drop-down menu in the order given; a null entry becomes a separator line. Items
    // get no caption of their own but are tied to an action, which is why the translation sets
    // captions on the actions alone.
    auto menu = [this](const char* name, std::initializer_list<TAction*> actions) {
        auto* m = new TPopupMenu(this);
        m->SetName(name);
        for (TAction* a : actions) {
            auto* item = new TMenuItem(this);
            if (a)
                item->SetAction(a);
            else
                item->SetCaption("-");
            m->GetItems()->Add(item);
        }
        return m;
    };
    mnuFile = menu("mnuFile",
        { actFileNew, actFileOpen, actFileSave, actFileSaveAs, nullptr, actFileUpload, actFileUploadChanged,
            actFileDownload, actFileMsg, nullptr, actFileMessages, nullptr, actFileAddCards, nullptr, actFileReset, actFileResetWithOper,
            nullptr, actFileExit });
    mnuEdit = menu("mnuEdit",
        { actEditCards, actEditConfig, actEditReaders, actEditTimeZones, actEditHolidays, actEditLinks,
            actEditOperators });
    mnuOptions = menu("mnuOptions", { actOptionsConfig, actLangConfig });
    mnuHelp = menu("mnuHelp", { actHelpAbout });
}

void TMainForm::CreateControls()
{
    SetCaption(DefTitle);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetPosition(poDesktopCenter);
    SetBounds(0, 0, 720, 600);
    // The width stays at 720 while the height may go from 600 down to 480, which is too low for
    // seven buttons of full height.
    SetConstraints(TSizeConstraints { 720, 480, 720, 600 });

    CoolBar1 = MakeControl<TCoolBar>(this, this, "CoolBar1");
    CoolBar1->SetHeight(27);
    CoolBar1->SetAlign(alTop);
    ToolBar1 = MakeControl<TToolBar>(this, CoolBar1, "ToolBar1");
    ToolBar1->SetFlat(true);
    ToolBar1->SetShowCaptions(true);
    // Each top-level menu is a tool button that drops down one of the popup menus, so CreateMenus
    // must have run by now.
    auto toolButton = [this](const char* name, const char* caption, TPopupMenu* menu) {
        auto* b = MakeControl<TToolButton>(this, ToolBar1, name);
        b->SetCaption(caption);
        b->SetDropdownMenu(menu);
        return b;
    };
    ToolButton1 = toolButton("ToolButton1", "&Файл", mnuFile);
    ToolButton2 = toolButton("ToolButton2", "&Редактирование", mnuEdit);
    ToolButton3 = toolButton("ToolButton3", "&Настройка", mnuOptions);
    ToolButton4 = toolButton("ToolButton4", "&?", mnuHelp);
    Panel2 = MakeControl<TPanel>(this, CoolBar1, "Panel2");
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetBounds(0, 0, 25, 25);
    Image1 = MakeControl<TImage>(this, Panel2, "Image1", 0, 0, 25, 25);
    Image1->SetCenter(true);
    Image1->SetShowHint(true);
    Image1->SetHint(MakerName);
    // Here the glyph stands on the button face colour instead of olive. It is drawn straight into
    // the image's picture, so PictureChanged has to follow to tell the image about it.
    DrawPageGlyph(Image1->GetPicture(), ekConfig, clBtnFace);
    Image1->PictureChanged();
    Image1->OnClick = [this](TObject* s) { actHelpAboutExecute(s); };
    CoolBar1->AddBand(ToolBar1, 688);
    CoolBar1->AddBand(Panel2, 25);

    panNav = MakeControl<TPanel>(this, this, "panNav");
    panNav->SetAlign(alLeft);
    panNav->SetWidth(97);
    panNav->SetBevelOuter(bvNone);
    panNav->SetColor(clInactiveCaption);
    // Addresses of the members, so that the loop can fill them in. Both arrays must keep the order
    // of EditorKindIndex, or a button would open one page and carry another's name.
    TKitSpeedButton** buttons[] = { &butCards, &butConfig, &butReaders, &butTimeZones, &butHolidays, &butLinks,
        &butOperators };
    const char* names[] = { "butCards", "butConfig", "butReaders", "butTimeZones", "butHolidays", "butLinks",
        "butOperators" };
    for (TEditorKind kind : EditorKinds) {
        size_t i = EditorKindIndex(kind);
        auto* b = MakeControl<TKitSpeedButton>(this, panNav, names[i], NavLeft, NavTop + static_cast<int>(i) * NavStep,
            NavButtonWidth, NavButtonHeight);
        // The shared group makes the buttons exclusive: pressing one releases the others.
        // HighlightPage has to put this right when a page change is refused.
        b->SetGroupIndex(1);
        b->SetFlat(true);
        b->SetTransparent(true);
        b->GetFont().SetStyle(fsBold);
        // The page actions' one-line captions ("Временные зоны") break
        // into lines as the buttons' own captions do.
        b->SetWordWrap(true);
        // The captions in the window text colour: the inactive caption text
        // colour was grey on the bar's grey.
        b->GetFont().SetColor(clWindowText);
        TBitmap glyph;
        DrawPageGlyph(glyph, kind);
        b->SetGlyph(&glyph);
        b->SetAction(PageAction(kind));
        // Set after SetAction, since the action brings its own one-line caption, which would
        // otherwise replace the button's.
        b->SetCaption(PageTexts[i].Button);
        *buttons[i] = b;
    }

    panNav->OnResize = [this](TObject* s) { panNavResize(s); };

    panDock = MakeControl<TPanel>(this, this, "panDock");
    panDock->SetAlign(alClient);
    panDock->SetBevelOuter(bvNone);
    panDock->OnResize = [this](TObject* s) { panDockResize(s); };

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->DefaultExt = "VSK";
    // Opening insists on an existing file, while the save dialog below asks before overwriting one
    // instead.
    OpenDialog1->Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->DefaultExt = "VSK";
    SaveDialog1->Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofEnableSizing;

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    // The texts built into the code are Russian, so this is the language that needs no
    // translation.
    frmTranslate->SetDefaultLanguageTerm("ru");
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TMainForm::SetEditorPage(TEditorKind kind, TBaseEditForm* page)
{
    // A kind outside the page range is ignored, as it would index past FPages. A null page is
    // accepted and clears the entry.
    if (kind < ekCards || kind > ekOperators)
        return;
    FPages[EditorKindIndex(kind)] = page;
    // A page can change the configuration before it is ever docked (card
    // enrolment writes through the cards page): its changes count from the
    // start, or closing would not offer to save them.
    if (page)
        page->OnModified = [this](TObject* s) { SetModified(s); };
}

TBaseEditForm* TMainForm::GetEditorPage(TEditorKind kind) const
{
    // Null both for a kind outside the range and for a page that was not set; callers have to test
    // the result.
    return kind >= ekCards && kind <= ekOperators ? FPages[EditorKindIndex(kind)] : nullptr;
}

TAction* TMainForm::PageAction(TEditorKind kind) const
{
    TAction* const actions[] = { actEditCards, actEditConfig, actEditReaders, actEditTimeZones, actEditHolidays,
        actEditLinks, actEditOperators };
    // Null only for a kind outside the range. Callers that loop over EditorKinds rely on this and
    // use the result untested.
    return kind >= ekCards && kind <= ekOperators ? actions[EditorKindIndex(kind)] : nullptr;
}

TKitSpeedButton* TMainForm::PageButton(TEditorKind kind) const
{
    TKitSpeedButton* const buttons[] = { butCards, butConfig, butReaders, butTimeZones, butHolidays, butLinks,
        butOperators };
    return kind >= ekCards && kind <= ekOperators ? buttons[EditorKindIndex(kind)] : nullptr;
}

void TMainForm::SetModified(TObject*) { FModified = true; }

void TMainForm::HighlightPage(TEditorKind kind)
{
    // Goes over all pages rather than just the chosen one, so that the menu check marks and the
    // pressed buttons agree even after a click has already moved the button state.
    for (TEditorKind k : EditorKinds) {
        PageAction(k)->SetChecked(k == kind);
        PageButton(k)->SetDown(k == kind);
    }
}

// Lets the open page write its pending edits into the configuration. False means that the page
// refused and the command must stop; with no page open there is nothing to commit.
bool TMainForm::CanLeaveEditForm() { return !FActiveEditForm || FActiveEditForm->CommitEdits(); }

bool TMainForm::QuerySave()
{
    // Comes before the test of FModified, because committing may itself raise the flag through the
    // page's OnModified. A refusal stops the command before any question is asked.
    if (!CanLeaveEditForm())
        return false;
    if (!FModified)
        return true;
    int answer = MessageBox(frmTranslate->GetText("Global", "msg2", DefMsg2), Application->GetTitle(),
        MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    // The result tells whether the command may go on: No gives true and drops the changes, Cancel
    // gives false, and Yes depends on the save below.
    if (answer != IDYES)
        return answer != IDCANCEL;
    // New, Open and Exit go on only over a configuration that was really
    // saved: a cancelled Save As or a failed write keeps it, its name and its
    // modified flag, and the command stops.
    try {
        return SaveFile();
    } catch (const std::exception& e) {
        MessageBox(e.what(), Application->GetTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
}

void TMainForm::RefreshEditForms()
{
    // Every page is reloaded even when one of them fails: a page skipped
    // here would keep frames on the items the load has just freed. The
    // first error is shown once, after all of them.
    std::string firstError;
    // A flag of its own rather than a test for an empty firstError, so that an exception without
    // text is still reported.
    bool failed = false;
    for (TEditorKind kind : { ekReaders, ekHolidays, ekTimeZones, ekCards, ekLinks, ekConfig, ekOperators }) {
        TBaseEditForm* page = GetEditorPage(kind);
        if (!page)
            continue;
        try {
            page->ReloadFromData();
        } catch (const std::exception& e) {
            if (!failed)
                firstError = e.what();
            failed = true;
        }
    }
    if (failed)
        MessageBox(firstError, Application->GetTitle(), MB_OK | MB_ICONERROR);
}

void TMainForm::panNavResize(TObject*)
{
    // Below the full height the seven buttons share what there is, so that
    // the last one stays in reach; they never grow past their own size.
    int step = std::min(NavStep, (panNav->GetHeight() - NavTop) / static_cast<int>(EditorKindCount));
    for (TEditorKind kind : EditorKinds)
        PageButton(kind)->SetBounds(NavLeft, NavTop + static_cast<int>(EditorKindIndex(kind)) * step, NavButtonWidth,
            step - 1);
}

void TMainForm::panDockResize(TObject*)
{
    // Only the page on show follows the panel's size; the others are fitted when ChoosePage docks
    // them.
    if (FActiveEditForm)
        FActiveEditForm->SetBounds(0, 0, panDock->GetWidth(), panDock->GetHeight());
}

void TMainForm::ChoosePage(TEditorKind kind)
{
    // Pages are looked up before anything is touched, so choosing one that is not set leaves the
    // current page open and shown.
    TBaseEditForm* target = GetEditorPage(kind);
    if (!target)
        return;
    if (FActiveEditForm) {
        // The click has already pressed the new page's button. When the open page refuses to
        // commit, it stays, and the highlight is put back on it.
        if (!FActiveEditForm->CommitEdits()) {
            HighlightPage(FActiveEditForm->FEditorKind);
            return;
        }
        FActiveEditForm->Hide();
    }
    FActiveEditForm = target;
    // Wired again here, so the page on show reports to this window whatever its handler was
    // before.
    target->OnModified = [this](TObject* s) { SetModified(s); };
    HighlightPage(target->FEditorKind);
    target->ManualDock(panDock);
    target->SetAlign(alClient);
    target->SetBounds(0, 0, panDock->GetWidth(), panDock->GetHeight());
    if (GetVisible())
        target->Show();
}

TTextLookup TMainForm::TextLookup(const std::string& section)
{
    // The section is captured by copy, since the returned function outlives the argument. It also
    // holds this window's pointer and may be used only while the window exists.
    return [this, section](const std::string& key, const std::string& builtin) {
        return frmTranslate->GetText(section, key, builtin);
    };
}

std::string TMainForm::FileFilter() { return frmTranslate->GetText("Global", "Filter", DefFilter); }

bool TMainForm::SaveTo(const std::string& fileName)
{
    // A failed save keeps the old file, the file name and the modified flag,
    // so that nothing looks saved that is not. The failure goes on as an
    // exception, which also stops a close or a New that asked to save
    // first; its first line is the program's own text, the system's reason
    // follows.
    try {
        FileData->SaveToFile(fileName);
    } catch (const Exception& e) {
        // Builds, for example, the "SaveFailed" sentence with the file name in place of %s, a line
        // break and then the reason. Only the first part is translated; the other two are passed
        // through as plain text.
        TLocalMessage text { { "SaveFailed", "Не удалось сохранить файл %s.", { fileName } }, PlainText("\n"),
            PlainText(e.Message()) };
        throw Exception(RenderMessage(text, TextLookup("FileData")));
    }
    // Reached only after a successful write, so the name and the flag change together. After Save
    // As, later saves go to the new file.
    FFileName = fileName;
    FModified = false;
    return true;
}

void TMainForm::actFileNewExecute(TObject* Sender)
{
    if (!QuerySave())
        return;
    // The replacement frees the items that page frames are bound to, so RefreshEditForms has to
    // follow before the user can reach a page again. The name is cleared too, which sends the next
    // save to Save As.
    FileData->New();
    FFileName.clear();
    FModified = false;
    RefreshEditForms();
    actHelpWizardExecute(Sender);
}

void TMainForm::actFileOpenExecute(TObject*)
{
    // Asked before the file dialog appears: cancelling that dialog afterwards still leaves the
    // configuration in place, whether or not it was just saved.
    if (!QuerySave())
        return;
    OpenDialog1->Filter = FileFilter();
    if (!OpenDialog1->Execute())
        return;
    // A file that cannot be read leaves the configuration, its name and its
    // modified flag as they were.
    if (!FileData->LoadFromFile(OpenDialog1->FileName)) {
        MessageBox(RenderMessage(FileData->GetLoadMessage(), TextLookup("FileData")), Application->GetTitle(),
            MB_OK | MB_ICONERROR);
        return;
    }
    FFileName = OpenDialog1->FileName;
    FModified = false;
    RefreshEditForms();
}

bool TMainForm::SaveFile()
{
    // A configuration without a name takes the Save As route, which commits the open page itself.
    // Otherwise the commit comes first, so that the file contains the edits still in the page.
    if (FFileName.empty())
        return SaveFileAs();
    return CanLeaveEditForm() && SaveTo(FFileName);
}

bool TMainForm::SaveFileAs()
{
    if (!CanLeaveEditForm())
        return false;
    // Proposes the current file; for a new configuration the name is empty. Cancelling returns
    // false, which QuerySave takes as a reason to stop its command.
    SaveDialog1->FileName = FFileName;
    SaveDialog1->Filter = FileFilter();
    if (!SaveDialog1->Execute())
        return false;
    return SaveTo(SaveDialog1->FileName);
}

void TMainForm::actFileSaveExecute(TObject*) { SaveFile(); }

void TMainForm::actFileSaveAsExecute(TObject*) { SaveFileAs(); }

void TMainForm::actFileExitExecute(TObject*) { Close(); }

void TMainForm::FormCloseQuery(TObject*, bool& CanClose)
{
    // Unsaved changes are settled first, then the exit is confirmed. Answering No to the second
    // question keeps the program open; a save made in the first step stands, and changes left
    // unsaved are still marked as modified.
    CanClose = QuerySave();
    if (CanClose)
        CanClose = MessageBox(frmTranslate->GetText("Global", "msg1", DefMsg1), Application->GetTitle(),
                       MB_YESNO | MB_ICONQUESTION)
            == IDYES;
}

void TMainForm::RunExchange(int mode)
{
    // Without the exchange dialog the command does nothing. The mode must be set before ShowModal,
    // which returns only when the dialog is closed.
    if (frmExchange) {
        frmExchange->FMode = static_cast<uint8_t>(mode);
        frmExchange->ShowModal();
    }
    // A download that did not end whole left the configuration as it was:
    // the pages keep what they show, edits under way included.
    if (mode == xmDownload && frmExchange && frmExchange->GetConfigurationReplaced())
        RefreshEditForms();
}

void TMainForm::actFileMessagesExecute(TObject*)
{
    const std::string title = Application->GetTitle();
    // Yes fetches events from the controller before showing them; No goes straight to the events
    // already held in FileData.
    bool download = MessageBox(frmTranslate->GetText("Global", "msg3", DefMsg3), title, MB_YESNO | MB_ICONQUESTION)
        == IDYES;
    if (download && frmExchange) {
        frmExchange->FMode = xmMessages;
        frmExchange->ShowModal();
    }
    if (FileData->cdsEvents->IsEmpty()) {
        // The message speaks of the connection, so it appears only after a requested download. A
        // user who declined it and has no stored events simply returns to the window.
        if (download)
            MessageBox(frmTranslate->GetText("Global", "msg7", DefMsg7), title, MB_OK | MB_ICONINFORMATION);
        return;
    }
    TOnDemand<TfrmEvents> viewer(frmEvents, nullptr, FileData);
    // The term is passed before the window is shown, so that it opens in the main window's
    // language.
    viewer->frmTranslate->SetLangTerm(frmTranslate->GetLangTerm());
    viewer->ShowModal();
}

void TMainForm::actFileAddCardsExecute(TObject*)
{
    // Null when no cards page is set or when the page does not offer ICardsView; the dialog is
    // then created with a null view.
    auto* cards = dynamic_cast<ICardsView*>(GetEditorPage(ekCards));
    TOnDemand<TfrmAddCards> dialog(frmAddCards, nullptr, FileData, cards);
    dialog->frmTranslate->SetLangTerm(frmTranslate->GetLangTerm());
    dialog->ShowModal();
}

void TMainForm::actHelpWizardExecute(TObject*)
{
    // Without the wizard, or when it is left without applying, New simply ends with the
    // configuration it has just created.
    if (!frmWizard)
        return;
    // Lets the wizard open the connection settings through the same handler as the menu command.
    frmWizard->OnLinkConfig = [this](TObject* s) { actOptionsConfigExecute(s); };
    TWizardOutcome outcome = RunSetupWizard(*frmWizard, *FileData);
    if (!outcome.Applied)
        return;
    // The wizard has changed the configuration under the pages, so they are reloaded before the
    // upload dialog opens on top of them.
    RefreshEditForms();
    if (outcome.Upload)
        RunExchange(xmUpload);
    // Set whether or not an upload ran: sending the configuration to the controller does not store
    // it in a file, so closing still has to offer a save.
    FModified = true;
}

void TMainForm::actOptionsConfigExecute(TObject*) { RunConnectionSettings(frmTranslate->GetLangTerm()); }

void TMainForm::actLangConfigExecute(TObject*)
{
    TOnDemand<TfrmLang> dialog(frmLang, nullptr);
    try {
        TRegIniFile settings(AppRegKey);
        // "ru" is the default when no language has been stored yet.
        dialog->SelectLanguage(settings.ReadString(AppRegKey, "Lang", "ru"));
    } catch (const std::exception&) {
        // Nothing is lost: the dialog then offers the built-in language and
        // the user chooses anyway.
    }
    if (dialog->ShowModal() != mrOk)
        return;
    try {
        TRegIniFile settings(AppRegKey);
        settings.WriteString(AppRegKey, "Lang", dialog->GetSelectedTerm());
    } catch (const std::exception& e) {
        // The choice still holds for this run; the user learns that the
        // next start will not remember it.
        MessageBox(frmTranslate->GetText(MainSection, "LangNotStored", DefLangNotStored) + "\n" + e.what(),
            Application->GetTitle(), MB_OK | MB_ICONWARNING);
    }
    SetToolkitLanguage(dialog->GetSelectedTerm());
    // Applies the choice at once. The translation runs frmTranslateTranslate, which relabels this
    // window and passes the term on to the others.
    frmTranslate->Translate(dialog->GetSelectedTerm());
}

void TMainForm::actHelpAboutExecute(TObject*)
{
    TOnDemand<TAboutForm> about(AboutForm, Application);
    about->frmTranslate->SetLangTerm(frmTranslate->GetLangTerm());
    about->ShowModal();
}

void TMainForm::frmTranslateTranslate(TObject*)
{
    // The title comes first, because the window caption is read back from it and the message boxes
    // use it as their heading.
    Application->SetTitle(frmTranslate->GetText(MainSection, "Title", DefTitle));
    SetCaption(Application->GetTitle());
    for (TEditorKind kind : EditorKinds)
        PageButton(kind)->SetCaption(frmTranslate->GetText(MainSection, kind, PageText(kind).Button));
    // The text given with each key is the built-in default. The keys are fixed numbers shared with
    // the language files: changing one here detaches it from its translations.
    auto text = [this](int key, const char* def) { return frmTranslate->GetText(MainSection, key, def); };
    ToolButton1->SetCaption(text(10, "&Файл"));
    actFileExit->SetCaption(text(11, "Выход"));
    actFileNew->SetCaption(text(12, "Новый"));
    actFileOpen->SetCaption(text(13, "Открыть..."));
    actFileSave->SetCaption(text(14, "Сохранить"));
    actFileSaveAs->SetCaption(text(15, "Сохранить как..."));
    actFileDownload->SetCaption(text(16, "Выгрузить конфигурацию..."));
    actFileUpload->SetCaption(text(17, "Загрузить конфигурацию..."));
    actFileUploadChanged->SetCaption(text(18, "Загрузить изменения в конфигурации..."));
    actFileReset->SetCaption(text(9, "Сбросить конфигурацию в контроллере..."));
    actFileResetWithOper->SetCaption(text(89, "Сбросить конфигурацию и данные операторов..."));
    actFileMsg->SetCaption(text(19, "Выгрузить события..."));
    actFileMessages->SetCaption(text(88, "События..."));
    ToolButton2->SetCaption(text(20, "&Редактирование"));
    // Keys 21 to 27, right after the menu title's 20; the buttons above use the kind itself, 1 to
    // 7, because their captions may break into lines.
    for (TEditorKind kind : EditorKinds)
        PageAction(kind)->SetCaption(text(20 + kind, PageText(kind).Action));
    ToolButton3->SetCaption(text(30, "&Настройка"));
    actOptionsConfig->SetCaption(text(31, "Конфигурация программы..."));
    actLangConfig->SetCaption(text(32, "Выбор языка программы..."));
    ToolButton4->SetCaption(text(40, "&?"));
    actHelpAbout->SetCaption(text(41, "О программе..."));
    Image1->SetHint(text(90, MakerName));

    // Every window that lives for the whole run follows the main window's
    // language.
    const std::string& term = frmTranslate->GetLangTerm();
    // Pages and dialogs are tested for null, since a translation may run while some of them are
    // not set. Dialogs made on demand are not in this list; they receive the term when they are
    // opened.
    for (TEditorKind kind : { ekCards, ekConfig, ekReaders, ekTimeZones, ekHolidays, ekLinks })
        if (TBaseEditForm* page = GetEditorPage(kind))
            page->frmTranslate->Translate(term);
    if (frmExchange)
        frmExchange->frmTranslate->Translate(term);
    if (frmWizard)
        frmWizard->frmTranslate->Translate(term);
    if (TBaseEditForm* page = GetEditorPage(ekOperators))
        page->frmTranslate->Translate(term);
}
