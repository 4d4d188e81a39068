#pragma once

// Everything a window is built from. Windows include this one header.
//
// Which events fire when. The windows' logic depends on it, so it is settled
// here once and tested as one table (tests/platform/gui/event_table_test.cpp).
//
//   control, event            set in code                    user's action
//   ------------------------  -----------------------------  --------------------------------
//   TEdit OnChange            Text set to a new value        typing, pasting, deleting
//   TEdit OnKeyPress          never                          each typed character
//   TCheckBox OnClick         Checked set to a new value     click, Space
//   TRadioGroup OnClick       ItemIndex set to a new value   click on another button
//   TComboBox OnClick+OnChange never (ItemIndex, Text)       choosing another item
//   TComboBox OnChange        never                          typing (editable box)
//   TComboBox OnDropDown      never                          opening the list
//   TListBox OnClick          never (ItemIndex)              choosing another item
//   TUpDown OnChanging,OnClick never (Position)              an arrow clicked, Up/Down in the buddy
//   TDateTimePicker OnChange  never (Date, Time)             editing the value
//   TDateTimePicker OnDropDown never                         opening the calendar
//   TPageControl OnChanging,  never (ActivePage)             choosing another tab
//     OnChange
//   TButton, TToolButton,     Click() (buttons: ModalResult  click (tool buttons with a menu
//     TMenuItem OnClick         is set first)                  drop it instead)
//   TAction OnExecute         Execute() on an enabled action a linked control or item clicked,
//                                                            the shortcut pressed
//   TWinControl OnEnter,      SetFocus() to another control  the focus moved to another control
//     OnExit                    of the same window             of the same window
//
// - Setting a value equal to the current one fires nothing.
// - An item index outside the items (ItemIndex of a combo box, list box or
//   radio group) becomes -1, silently; changing the items keeps the selected
//   item selected, and a selection whose item goes becomes -1.
// - MaxLength limits what is typed or pasted; a text set in code is kept
//   whole, and the user may still shorten it.
// - An up-down shows each new Position in its buddy edit, which fires the
//   buddy's OnChange like any text set in code.
// - A date outside a picker's MinDate..MaxDate set in code is held to them.
// - A control linked to an action runs the action on a click, or its own
//   OnClick when that is assigned. A disabled action runs nothing and
//   disables its controls and menu items; a checked one shows them checked
//   (Down for tool buttons).
// - Handlers are plain functions of a Sender: a window may call them itself
//   with a null Sender, and nothing here passes null.
// - A handler that throws is stopped at the exception barrier: the error is
//   shown and the program goes on (a user's action), or the exception
//   reaches the code that set the value (set in code).

#include "platform/gui/actions.h"
#include "platform/gui/application.h"
#include "platform/gui/bars.h"
#include "platform/gui/custom_list_box.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/graphic_controls.h"
#include "platform/gui/image_list.h"
#include "platform/gui/item_list.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/menus.h"
#include "platform/gui/page_control.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/toolkit_language.h"
