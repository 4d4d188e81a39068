/*
 * Keeps the built-in reader mode names in one table and serves them singly, as a whole list, or as
 * defaults for translated texts.
 */
#include "app/reader_mode_names.h"

#include "forms/form_translate.h"
#include "platform/gui/list_controls.h"

#include <algorithm>

namespace {

// An entry's position is its mode value, so a name inserted in the middle would shift every later
// mode.
const char* const Names[ReaderModeCount] = {
    "Нет изменений",
    "Карта",
    "Общий код",
    "Карта или ПИН",
    "Карта и ПИН",
    "ПИН",
    "Разблокирован",
    "Заблокирован",
    "Чтение карты",
};

}

std::string ReaderModeKey(int mode) { return "rt" + std::to_string(mode); }

const char* ReaderModeName(int mode)
{
    if (mode < 0 || mode >= ReaderModeCount)
        return "";
    return Names[mode];
}

void FillReaderModes(TComboBox& list)
{
    list.Clear();
    for (const char* name : Names)
        list.GetItems().Add(name);
}

void TranslateReaderModes(TFormTranslate& translate, TComboBox& list, TComboBox& defaults)
{
    // The shorter list sets the limit: 9 items against 5 defaults retitles items 0 to 4.
    int count = std::min(list.GetItems().GetCount(), defaults.GetItems().GetCount());
    for (int i = 0; i < count; ++i)
        list.GetItems().SetString(i, translate.GetText(ReaderModeSection, ReaderModeKey(i), defaults.GetItems()[i]));
}
