#pragma once

#include "forms/grad_panel.h"
#include "platform/gui/forms.h"

#include <iterator>
#include <string>

class TFormTranslate;

// Which editor page a form is; the main window highlights the page's
// navigation button by it. The value is also the page's title key minus 20
// in section "MainForm" of the language file.
enum TEditorKind {
    ekNone = 0,
    ekCards = 1,
    ekConfig = 2,
    ekReaders = 3,
    ekTimeZones = 4,
    ekHolidays = 5,
    ekLinks = 6,
    ekOperators = 7,
};

// The seven pages in the order of the main window's navigation bar.
constexpr TEditorKind EditorKinds[] = { ekCards, ekConfig, ekReaders, ekTimeZones, ekHolidays, ekLinks,
    ekOperators };
constexpr size_t EditorKindCount = std::size(EditorKinds);
// The place of a page's kind in EditorKinds.
constexpr size_t EditorKindIndex(TEditorKind kind) { return static_cast<size_t>(kind - ekCards); }

// The built-in title of a page ("Карточки" .. "Операторы"); empty for ekNone
// and values outside the kinds.
std::string EditorTitle(int kind);

// The base of the seven editor pages, each created once at start-up and
// docked, one at a time, into the main window. What the main window relies
// on: the kind, the modified notification, CommitEdits before it leaves the
// page, and each page's own ReloadFromData after the configuration was
// replaced.
//
// Every page has the same frame: the title strip panTitle at the top, the
// scroll box ScrollBox1 in the rest, the bottom bar GradPanel1 with Apply
// (bOk) and Cancel (bCancel), and the translator frmTranslate. A page is
// clean while both buttons are disabled and pending while they are enabled.
class TBaseEditForm : public TForm {
public:
    explicit TBaseEditForm(TComponent* AOwner);

    // Applies pending edits and answers whether the page may be left. The
    // base has nothing to apply and may always be left.
    virtual bool CommitEdits();
    // The configuration was replaced (New, Open, a download): the page shows
    // the data module's current items. The base shows nothing.
    virtual void ReloadFromData() {}

    // Pending: Apply and Cancel enabled.
    bool GetPending() const;

    TEditorKind FEditorKind { ekNone };
    // Called with the page after an apply that leaves modified items behind;
    // the main window points it at its SetModified when it docks the page.
    TNotifyEvent OnModified;

    TGradPanel* panTitle { nullptr };
    TScrollBox* ScrollBox1 { nullptr };
    TGradPanel* GradPanel1 { nullptr };
    TButton* bOk { nullptr };
    TButton* bCancel { nullptr };
    TFormTranslate* frmTranslate { nullptr };

protected:
    // Sets FEditorKind and shows the page's built-in title until the first
    // translation.
    void SetEditorKind(TEditorKind kind);
    // Enables or disables both buttons: pending or clean.
    void SetPending(bool pending);
    // The title strip ("  " and the page's title, key 20 + kind of section
    // "MainForm") and the two buttons' captions from the translator.
    void TranslateTitleAndButtons();
    // Calls OnModified with this page when assigned.
    void NotifyModified();
};
