/*
 * Works on data sets for the code around them: asks before a record is deleted or dropped, finds
 * records, saves and restores field layouts, builds SQL condition texts and copies records.
 * Searches first post a pending edit where they use CheckBrowseMode, then test records through the
 * data set's own cursor, and go back to a bookmark through ReturnTo when nothing matches.
 * TLocateObject holds the key of one search in its fields while Locate runs, and its virtual
 * methods choose how the records are gone through. The SQL builders return plain text and share
 * ServerDateFmt for dates, SQLNumber for numbers and QuotedSQLText for the rest. An open end or an
 * empty value gives the always true "0=0", so the result can still be joined to other conditions.
 */
#include "widgets/kit_db_utils.h"

#include "platform/core/float_text.h"
#include "platform/core/format.h"
#include "platform/core/format_settings.h"
#include "platform/core/text_case.h"
#include "platform/gui/forms.h"
#include "platform/gui/desktop.h"
#include "platform/gui/std_controls.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/registry.h"
#include "widgets/kit_app_utils.h"
#include "widgets/kit_strutils.h"
#include "widgets/kit_sys_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::string ServerDateFmt = "'\"'mm'/'dd'/'yyyy'\"'";
std::function<std::unique_ptr<TLocateObject>()> CreateLocateObject;

namespace {

// The position is the id less SDataTextFirst, so the order is fixed by the ids: SConfirmSave,
// 61174, is entry 4, the question about saving. A text put in or taken out in the middle would
// shift the ones after it against their constants, and an entry short at the end would be a null
// pointer that KitDataText turns into a string.
const char* const DataTexts[SDataTextLast - SDataTextFirst + 1] = {
    "Удалить все выбранные записи?",
    "Введите ваш пароль",
    "Разблокирование",
    "База данных: %s",
    "Данные были изменены. Сохранять?",
    "Операции сравнения требуют наличия поля и константы",
    "Ожидалось выражение, а встречено %s",
    "Ожидалось ')', а встречено: %s",
    "Неверный символ в выражении фильтра: '%s'",
    "Невозможно определить завершение строковой константы",
    "Невозможно определить завершение имени поля",
    "Неверное завершение выражения фильтра",
    "Некорректно сформулировано выражение фильтра",
    "&Назад",
    "&Дальше",
    "Сообщение об ошибке",
    "Ошибка сервера",
    "Ошибка BDE",
    "Ошибка процессора БД",
    "Новый пароль и подтверждение не совпадают",
    "Пароль не сменен",
    "Пароль сменен",
    "&Подтверждение:",
    "&Новый пароль:",
    "&Старый пароль:",
    "Смена пароля",
    "Неверное имя пользователя или пароль",
    "&Пароль:",
    "&Имя пользователя:",
    "Введите Ваше пользовательское имя и пароль",
    "Программа \"%s\"",
    "Регистрация",
    "подсчет",
    "поиск",
    "добавление",
    "редактирование",
    "просмотр",
    "неактивно",
    "Элементы управления должны быть захвачены фильтром",
    "Элементы управления захвачены фильтром",
    "Поле '%s' не может быть использовано в выражении фильтра",
    "NULL-значения допустимы только в операциях '=' и '<>'",
    "Поле '%s' не является полем логического типа",
    "Вы хотите повторить попытку соединения с базой данных?",
    "Невозможно произвести эту операцию с локальной базой данных",
};

// Back to a remembered record when it is still shown; a failure to return
// is no failure of the operation.
void ReturnTo(TDataSet* dataSet, TBookmark bookmark)
{
    try {
        if (dataSet->BookmarkValid(bookmark))
            dataSet->GotoBookmark(bookmark);
    } catch (const Exception&) {
    }
}

// Run before a search moves the cursor, so that pending changes are written at a known point. An
// exception from Post ends the search before it has moved.
void CheckBrowseMode(TDataSet* dataSet)
{
    if (dataSet->GetState() == TDataSetState::dsEdit || dataSet->GetState() == TDataSetState::dsInsert)
        dataSet->Post();
}

bool IsTextField(const TField* field)
{
    return field->GetDataType() == TFieldType::ftString || field->GetDataType() == TFieldType::ftMemo;
}

// The first count characters of UTF-8 text (count of the key's characters,
// so that a Cyrillic prefix cuts between characters).
std::string CutToCharacters(const std::string& text, size_t characters)
{
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted. The cut is
    // made where the character after the last wanted one begins: two characters of "Иван" are the
    // four bytes of "Ив". A count of zero gives an empty text, and a text with fewer characters
    // comes back whole.
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (seen == characters)
            return text.substr(0, i);
        ++seen;
    }
    return text;
}

std::string DbTrimBlanks(const std::string& text)
{
    // Only spaces are cut, not tabs or line ends. A text of nothing but spaces must be caught
    // here, because there is no first character to cut from.
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

size_t CharacterCount(const std::string& text)
{
    // Counts the bytes that begin a character, the same rule as in CutToCharacters, so the two
    // always agree on a length.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string TypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString: return "String";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftMemo: return "Memo";
    case TFieldType::ftBlob: return "Blob";
    case TFieldType::ftGraphic: return "Graphic";
    case TFieldType::ftSmallint: return "SmallInt";
    case TFieldType::ftWord: return "Word";
    case TFieldType::ftLargeint: return "LargeInt";
    case TFieldType::ftBCD: return "BCD";
    case TFieldType::ftWideString: return "WideString";
    }
    return "Unknown";
}

// The server pattern follows the older convention in which "m" right after
// an hour is the minute and the month everywhere else; our formatter says
// "M" for the month.
std::string FormatServerDate(TDateTime value)
{
    // One pass with two pieces of state: the open quote, inside which characters are copied
    // untouched, and whether an hour came last. A colon, a space or a further "m" keeps the hour
    // in force and other characters end it, so "hh:mm dd/mm" becomes "hh:mm dd/MM". With the
    // default pattern 5 March 2024 gives "03/05/2024", double quotes included.
    std::string pattern;
    char quote = 0;
    bool afterHour = false;
    for (char c : ServerDateFmt) {
        if (quote) {
            if (c == quote)
                quote = 0;
            pattern += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == 'h' || c == 'H') {
            afterHour = true;
        } else if (c == 'm' && !afterHour) {
            c = 'M';
        } else if (c != 'm' && c != ':' && c != ' ') {
            afterHour = false;
        }
        pattern += c;
    }
    return FormatDateTime(pattern, value);
}

// A value goes as it stands between fields of one type, else through its
// text.
void CopyValue(TField* from, TField* to)
{
    // Null is tested first so that it arrives as null and not as whatever text or value stands for
    // it.
    if (from->GetIsNull())
        to->Clear();
    else if (from->GetDataType() == to->GetDataType())
        to->SetValue(from->GetValue());
    else
        to->SetAsString(from->GetAsString());
}

// A template so that the ini file and the registry variant write one and the same format. A field
// at index 2, 15 wide and visible, is stored as "2,15,1".
template <typename TIni>
void SaveFieldsTo(TDataSet* dataSet, TIni& ini, const std::string& section)
{
    std::string name = section.empty() ? DataSetSectionName(dataSet) : section;
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetField(i);
        ini.WriteString(name, dataSet->GetName() + field->GetFieldName(),
            Format("%d,%d,%d", { int64_t { field->GetIndex() }, int64_t { field->GetDisplayWidth() }, int64_t { field->GetVisible() ? 1 : 0 } }));
    }
}

template <typename TIni>
void RestoreFieldsFrom(TDataSet* dataSet, TIni& ini, const std::string& section, bool restoreVisible)
{
    std::string name = section.empty() ? DataSetSectionName(dataSet) : section;
    struct TWanted {
        TField* Field;
        int Index;
    };
    // The wanted positions are gathered before a field is moved, since moving one field changes
    // the index of others and the order in which GetField hands them out.
    std::vector<TWanted> wanted;
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetField(i);
        std::string value = ini.ReadString(name, dataSet->GetName() + field->GetFieldName(), "");
        // A field with nothing stored asks for the place it has now.
        int index = field->GetIndex();
        if (!value.empty()) {
            index = WordAsInteger(value, 1, index);
            field->SetDisplayWidth(WordAsInteger(value, 2, field->GetDisplayWidth()));
            if (restoreVisible)
                field->SetVisible(WordAsInteger(value, 3, field->GetVisible() ? 1 : 0) != 0);
        }
        wanted.push_back({ field, index });
    }
    // Positions are filled from the lowest up, so that a later move does not disturb a place
    // already filled. When two fields want the same position the first in the list gets it; that
    // one, and one whose index lies outside the list, is not moved by this loop on its own
    // account.
    for (int position = 0; position < static_cast<int>(wanted.size()); ++position) {
        auto it = std::find_if(wanted.begin(), wanted.end(), [position](const TWanted& w) { return w.Index == position; });
        if (it != wanted.end())
            it->Field->SetIndex(position);
    }
}

}

std::string KitDataText(int id)
{
    if (id < SDataTextFirst || id > SDataTextLast)
        return "";
    return DataTexts[id - SDataTextFirst];
}

void DBError(const std::string& message)
{
    throw EDatabaseError(message);
}

bool ConfirmDelete()
{
    // The caller may have a wait cursor up; the question is shown with the default one, which also
    // stays after the answer.
    SetScreenCursor(crDefault);
    return MsgDlg(ResStr(SDeleteRecordQuestion), mtConfirmation, mbYes | mbNo, 0) == mrYes;
}

void ConfirmDataSetCancel(TDataSet* dataSet)
{
    if (dataSet->GetState() != TDataSetState::dsEdit && dataSet->GetState() != TDataSetState::dsInsert)
        return;
    // Nothing was changed, so nothing can be lost and no question is needed.
    if (!dataSet->GetModified()) {
        dataSet->Cancel();
        return;
    }
    switch (MsgDlg(ResStr(KitDataText(SConfirmSave)), mtConfirmation, mbYes | mbNo | mbCancel, 0)) {
    case mrYes: dataSet->Post(); break;
    case mrNo: dataSet->Cancel(); break;
    // Closing the question without a Yes or No counts as Cancel. The data set stays in its edit or
    // insert state with the changes, and the exception keeps the caller from going on.
    default: throw EAbort();
    }
}

void RefreshQuery(TDataSet* dataSet)
{
    TControlsDisabled quiet(dataSet);
    // The bookmark has to be taken before Refresh, while the cursor is still on the record to come
    // back to. A closed data set has no such record and is only opened.
    TBookmark current = dataSet->GetActive() ? dataSet->GetBookmark() : NoBookmark;
    if (!dataSet->GetActive()) {
        dataSet->Open();
        return;
    }
    dataSet->Refresh();
    ReturnTo(dataSet, current);
}

void TLocateObject::SetDataSet(TDataSet* value)
{
    // The call comes before the assignment, so an override of ActiveChanged still finds the
    // previous data set in FTargetDataSet.
    ActiveChanged();
    FTargetDataSet = value;
}

void TLocateObject::CheckFieldType(TField*) { }
void TLocateObject::ActiveChanged() { }
bool TLocateObject::LocateKey() { return false; }
// With this default Locate does not reach LocateKey. A derived class that returns true here must
// override LocateKey too, or each search that gets past the current record fails.
bool TLocateObject::UseKey() { return false; }

bool TLocateObject::FilterApplicable()
{
    // Fields of other kinds, such as lookup fields, are left to LocateFull, which compares their
    // text record by record.
    return FKeyField->GetFieldKind() == TFieldKind::fkData || FKeyField->GetFieldKind() == TFieldKind::fkCalculated;
}

bool TLocateObject::MatchesLookup(TField* field) const
{
    // In partial mode the field's text is cut to the key's length in characters and then compared
    // whole: key "Ив" matches "Иванов". An empty key in that mode therefore matches any text.
    std::string text = field->GetAsString();
    if (!FExactMatch)
        text = CutToCharacters(text, CharacterCount(FKeyText));
    if (FMatchCase)
        return text == FKeyText;
    return AnsiUpperCase(text) == AnsiUpperCase(FKeyText);
}

bool TLocateObject::LocateFilter()
{
    // StartWait must be paired with one StopWait on either way out, hence the catch that rethrows.
    StartWait();
    try {
        // The options are the reverse of the flags: each one is set when its flag is off.
        TLocateOptions options = (FMatchCase ? 0u : unsigned { loCaseInsensitive }) | (FExactMatch ? 0u : unsigned { loPartialKey });
        // A text key for text fields; other fields compare by their text,
        // which Locate does for a text key.
        bool found = FTargetDataSet->Locate(FKeyField->GetFieldName(), FKeyText, options);
        StopWait();
        return found;
    } catch (...) {
        StopWait();
        throw;
    }
}

bool TLocateObject::LocateFull()
{
    // Stops with the cursor on the match. After a failure the cursor is at the end, and Locate
    // brings it back.
    for (FTargetDataSet->First(); !FTargetDataSet->GetEof(); FTargetDataSet->Next())
        if (MatchesLookup(FKeyField))
            return true;
    return false;
}

bool TLocateObject::Locate(const std::string& keyField, const std::string& keyValue, bool exact, bool caseSensitive)
{
    if (!FTargetDataSet)
        return false;
    CheckBrowseMode(FTargetDataSet);
    FKeyField = FTargetDataSet->FieldByName(keyField);
    FKeyText = keyValue;
    FExactMatch = exact;
    FMatchCase = caseSensitive;
    // Key, field and bookmark belong to one call only. Each way out from here on runs this, so
    // that no field pointer is kept after the data set may have changed its fields.
    auto finish = [this] {
        FKeyText.clear();
        FKeyField = nullptr;
        FSavedPosition = NoBookmark;
    };
    bool result = false;
    try {
        if (!IsTextField(FKeyField)) {
            // Letter case is of no use for numbers and dates, so their texts are compared as they
            // stand. A refusal by CheckFieldType becomes a plain "not found" and does not reach
            // the caller as an exception.
            FMatchCase = true;
            try {
                CheckFieldType(FKeyField);
            } catch (const Exception&) {
                finish();
                return false;
            }
        }
        FSavedPosition = FTargetDataSet->GetBookmark();
        TControlsDisabled quiet(FTargetDataSet);
        // The current record is tried first: searching again for the same key stays where it is,
        // even if an earlier record matches as well.
        if (!FTargetDataSet->IsEmpty() && MatchesLookup(FKeyField)) {
            result = true;
        } else {
            // The order of preference is the key search, then the data set's own Locate, then the
            // walk through the records. Whichever ran, a failure returns to the saved position.
            result = UseKey() ? LocateKey() : FilterApplicable() ? LocateFilter() : LocateFull();
            if (!result)
                ReturnTo(FTargetDataSet, FSavedPosition);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

std::unique_ptr<TLocateObject> CreateLocate(TDataSet* dataSet)
{
    // A factory that is set has the last word: if it returns null, so does this function. Without
    // a data set the object is still handed out, but its Locate returns false until SetDataSet is
    // called.
    std::unique_ptr<TLocateObject> locate = CreateLocateObject ? CreateLocateObject() : std::make_unique<TLocateObject>();
    if (locate && dataSet)
        locate->SetDataSet(dataSet);
    return locate;
}

bool DataSetLocateThrough(TDataSet* dataSet, const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
    TLocateOptions options)
{
    CheckBrowseMode(dataSet);
    if (IsDataSetEmpty(dataSet))
        return false;
    std::vector<TField*> fields;
    // Words are numbered from 1 and the first empty one ends the list. Blanks around a name are
    // dropped, so "LAST; FIRST" names two fields.
    for (int n = 1;; ++n) {
        std::string name = ExtractWord(n, keyFields, CharSet(";"));
        if (name.empty())
            break;
        fields.push_back(dataSet->FieldByName(DbTrimBlanks(name)));
    }
    // The key list must match the field list: a missing key is no wildcard,
    // and a key without a field is a caller's mistake, not something to skip.
    if (keyValues.size() != fields.size())
        return false;
    auto matches = [&] {
        for (size_t i = 0; i < fields.size(); ++i) {
            TField* field = fields[i];
            const TFieldValue& key = keyValues[i];
            if (IsTextField(field)) {
                // A key that holds no string is compared as an empty text here.
                const auto* keyText = std::get_if<std::string>(&key);
                std::string want = keyText ? *keyText : "";
                std::string text = field->GetAsString();
                if (options & loPartialKey)
                    text = CutToCharacters(text, CharacterCount(want));
                if (options & loCaseInsensitive) {
                    text = AnsiUpperCase(text);
                    want = AnsiUpperCase(want);
                }
                if (text != want)
                    return false;
            } else {
                // Two variants are equal only if they hold the same type, so an integer key 5
                // would miss a field value of 5.0. That one pair is compared again as numbers;
                // other mixed types stay unequal.
                const TFieldValue& value = field->GetValue();
                bool same = value == key;
                if (!same && std::holds_alternative<double>(value) && std::holds_alternative<int32_t>(key))
                    same = std::get<double>(value) == std::get<int32_t>(key);
                if (!same)
                    return false;
            }
        }
        return true;
    };
    // Tested before the bookmark is taken and the controls are disabled, so a match on the current
    // record costs no movement at all.
    if (matches())
        return true;
    TControlsDisabled quiet(dataSet);
    TBookmark saved = dataSet->GetBookmark();
    // The walk starts at the top, so a match is the first one in the data set's order, not the
    // next one after the current record.
    for (dataSet->First(); !dataSet->GetEof(); dataSet->Next())
        if (matches())
            return true;
    ReturnTo(dataSet, saved);
    return false;
}

bool DataSetSortedSearch(TDataSet* dataSet, const std::string& value, const std::string& fieldName, bool ignoreCase)
{
    if (!dataSet)
        return false;
    TField* field = dataSet->FindField(fieldName);
    if (!field)
        return false;
    if (field->GetDataType() != TFieldType::ftString)
        DBError(Format(SFieldTypeMismatch, { field->GetDisplayName(), std::string("String"), TypeName(field->GetDataType()) }));
    TControlsDisabled quiet(dataSet);
    TBookmark saved = dataSet->GetBookmark();
    // Every text starts with an empty value, so for that the first record is already the answer.
    dataSet->First();
    if (value.empty())
        return true;
    std::string key = ignoreCase ? AnsiUpperCase(value) : value;
    size_t keyLength = CharacterCount(value);
    // The field's text is cut to the length of the value first and upper-cased after, so key and
    // text have gone through the same conversion when they are compared.
    auto cutText = [&] {
        std::string text = CutToCharacters(field->GetAsString(), keyLength);
        return ignoreCase ? AnsiUpperCase(text) : text;
    };
    // MoveBy is relative, so "at" must always hold the cursor's zero-based position. The strings
    // are compared byte by byte, and the data set has to be sorted in that same order (of the
    // upper-cased texts with ignoreCase), with GetRecordCount giving the rows MoveBy steps
    // through.
    int low = 0;
    int high = dataSet->GetRecordCount() - 1;
    int at = 0;
    bool found = false;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        dataSet->MoveBy(middle - at);
        at = middle;
        std::string text = cutText();
        if (key > text) {
            low = middle + 1;
        } else {
            // An equal text also moves the upper bound down, which leads to the first of several
            // matches. For "Bell" in Adam, Bell, Bell, Cole the search looks at 1 (found), then at
            // 0 (too small), and ends with low at 1.
            high = middle - 1;
            if (key == text)
                found = true;
        }
    }
    if (found) {
        dataSet->MoveBy(low - at);
        // In sorted data low is already the first match and this loop ends at once.
        while (!dataSet->GetEof() && cutText() != key)
            dataSet->Next();
    } else {
        ReturnTo(dataSet, saved);
    }
    return found;
}

bool IsDataSetEmpty(TDataSet* dataSet)
{
    // Null and closed data sets count as empty, and the order of the tests keeps the cursor from
    // being asked in those cases. Being at the beginning and the end together means there is no
    // record.
    return !dataSet || !dataSet->GetActive() || (dataSet->GetBof() && dataSet->GetEof());
}

std::string DataSetSectionName(TDataSet* dataSet)
{
    // Data sets on the same form share one section, which is why the keys written by SaveFieldsTo
    // begin with the data set's name. A data set without an owner takes the second way.
    if (auto* form = dynamic_cast<TForm*>(dataSet->GetOwner()))
        return GetDefaultSection(form);
    return dataSet->GetName();
}

void InternalSaveFields(TDataSet* dataSet, TIniFile& iniFile, const std::string& section)
{
    SaveFieldsTo(dataSet, iniFile, section);
}

void InternalSaveFields(TDataSet* dataSet, TRegIniFile& iniFile, const std::string& section)
{
    SaveFieldsTo(dataSet, iniFile, section);
}

void InternalRestoreFields(TDataSet* dataSet, TIniFile& iniFile, const std::string& section, bool restoreVisible)
{
    RestoreFieldsFrom(dataSet, iniFile, section, restoreVisible);
}

void InternalRestoreFields(TDataSet* dataSet, TRegIniFile& iniFile, const std::string& section, bool restoreVisible)
{
    RestoreFieldsFrom(dataSet, iniFile, section, restoreVisible);
}

void SaveFields(TDataSet* dataSet, TIniFile& iniFile)
{
    InternalSaveFields(dataSet, iniFile, DataSetSectionName(dataSet));
}

void RestoreFields(TDataSet* dataSet, TIniFile& iniFile, bool restoreVisible)
{
    InternalRestoreFields(dataSet, iniFile, DataSetSectionName(dataSet), restoreVisible);
}

void SaveFieldsReg(TDataSet* dataSet, TRegIniFile& iniFile)
{
    InternalSaveFields(dataSet, iniFile, DataSetSectionName(dataSet));
}

void RestoreFieldsReg(TDataSet* dataSet, TRegIniFile& iniFile, bool restoreVisible)
{
    InternalRestoreFields(dataSet, iniFile, DataSetSectionName(dataSet), restoreVisible);
}

std::string DateToSQL(TDateTime value)
{
    // Dates far outside any calendar are refused rather than converted past
    // the integer range.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0)
        throw EConvertError("The date is outside the range of dates");
    // The time of day is dropped towards zero, so 45000.75 gives "45000". The check above has to
    // come first, because converting a double beyond the integer range is undefined.
    return std::to_string(static_cast<int32_t>(std::trunc(value)));
}

std::string FormatSQLDateRange(TDateTime date1, TDateTime date2, const std::string& fieldName)
{
    // The null test lets two open ends fall through to "0=0" instead of comparing the field with
    // the null date.
    if (date1 == date2 && date1 != NullDate)
        return Format("%s = %s", { fieldName, FormatServerDate(date1) });
    if (date1 == NullDate && date2 == NullDate)
        return "0=0";
    if (date1 == NullDate)
        return Format("%s < %s", { fieldName, FormatServerDate(date2 + 1) });
    if (date2 == NullDate)
        return Format("%s > %s", { fieldName, FormatServerDate(date1 - 1) });
    // Strict comparisons with the neighbouring days take in both end dates: 1 to 5 March 2024 asks
    // for less than 03/06/2024 and more than 02/29/2024.
    return Format("(%s < %s) AND (%s > %s)", { fieldName, FormatServerDate(date2 + 1), fieldName, FormatServerDate(date1 - 1) });
}

std::string FormatSQLDateRangeEx(TDateTime date1, TDateTime date2, const std::string& fieldName)
{
    if (date1 == NullDate && date2 == NullDate)
        return "0=0";
    if (date1 == NullDate)
        return Format("%s < %s", { fieldName, FormatServerDate(date2 + 1) });
    if (date2 == NullDate)
        return Format("%s >= %s", { fieldName, FormatServerDate(date1) });
    // The lower bound is date1 itself. Equal dates have no case of their own and give a range of
    // one day, so 5 March twice means from 03/05 up to but not including 03/06, and values with a
    // time of day on it match.
    return Format("(%s < %s) AND (%s >= %s)", { fieldName, FormatServerDate(date2 + 1), fieldName, FormatServerDate(date1) });
}

namespace {

// The shortest text that reads back to the same double, always with ".":
// a condition is read by the data engine, not by the user, so neither the
// settings' separator nor a rounded "%g" may change the number.
std::string SQLNumber(double value)
{
    // The shortest form of a double takes far fewer than 64 characters, so the conversion cannot
    // run out of room.
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

// The kinds searched as texts: with LIKE and patterns outside exact mode.
bool IsSQLTextKind(TFieldType type)
{
    return type == TFieldType::ftString || type == TFieldType::ftMemo || type == TFieldType::ftWideString;
}

std::string QuotedSQLText(const std::string& text)
{
    std::string quoted = "'";
    // An apostrophe inside is doubled so that it does not end the literal: O'Neil becomes
    // 'O''Neil'.
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

} // namespace

std::string FormatSQLNumericRange(const std::string& fieldName, double lowValue, double highValue, double lowEmpty,
    double highEmpty, bool inclusive)
{
    // The row is chosen by inclusive, the column by the end of the range. lowEmpty and highEmpty
    // are the values by which the caller marks an open end; 1 to 10 inclusive gives "(F <= 10) AND
    // (F >= 1)".
    static const char* const Operators[2][2] = { { ">", "<" }, { ">=", "<=" } };
    const char* lowOp = Operators[inclusive ? 1 : 0][0];
    const char* highOp = Operators[inclusive ? 1 : 0][1];
    // Equal bounds ask for the one value, whether inclusive is set or not.
    if (lowValue == highValue && lowValue != lowEmpty)
        return fieldName + " = " + SQLNumber(lowValue);
    if (lowValue == lowEmpty && highValue == highEmpty)
        return "0=0";
    if (lowValue == lowEmpty)
        return fieldName + " " + highOp + " " + SQLNumber(highValue);
    if (highValue == highEmpty)
        return fieldName + " " + lowOp + " " + SQLNumber(lowValue);
    return "(" + fieldName + " " + highOp + " " + SQLNumber(highValue) + ") AND (" + fieldName + " " + lowOp + " "
        + SQLNumber(lowValue) + ")";
}

std::string StrMaskSQL(const std::string& value)
{
    // A value with wildcards of its own is taken as the caller's pattern. Any other is searched
    // anywhere in the text: "abc" becomes "*abc*".
    if (value.empty() || value.find_first_of("*?") != std::string::npos)
        return value;
    return "*" + value + "*";
}

std::string FormatSQLCondition(const std::string& fieldName, const std::string& op, const std::string& value,
    TFieldType fieldType, bool exact)
{
    bool dateKind = fieldType == TFieldType::ftDateTime;
    bool isString = IsSQLTextKind(fieldType);
    bool isNumber = fieldType == TFieldType::ftInteger || fieldType == TFieldType::ftFloat
        || fieldType == TFieldType::ftSmallint || fieldType == TFieldType::ftWord || fieldType == TFieldType::ftLargeint
        || fieldType == TFieldType::ftBCD;
    // A blob's bytes are no text the condition could compare with.
    if ((fieldType == TFieldType::ftBlob || fieldType == TFieldType::ftGraphic) && !value.empty())
        throw EConvertError("Двоичное поле " + fieldName + " нельзя сравнивать с '" + value + "'");
    // Patterns and open comparisons exist for texts and dates only; the remaining kinds are
    // compared exactly whatever the caller passes.
    bool exactMode = exact || (!isString && !dateKind);
    std::string v;
    TDateTime date = NullDate;
    if (isNumber && !value.empty()) {
        // Only a number goes into the condition: anything else would be
        // read by the engine as more of the condition.
        double number = 0;
        if (!TryStrToFloat(value, number))
            throw EConvertError("'" + value + "' не является числом (поле " + fieldName + ")");
        v = SQLNumber(number);
    } else if (!dateKind) {
        v = value;
        if (!exactMode && !v.empty()) {
            // The mask is completed while it still has "*" and "?", then turned into SQL's
            // wildcards: "ан" becomes "%ан%", and "И?ан*" becomes "И_ан%".
            v = StrMaskSQL(v);
            std::replace(v.begin(), v.end(), '*', '%');
            std::replace(v.begin(), v.end(), '?', '_');
        }
        // Every value that is no number and no date goes in as a quoted
        // text (a Boolean's too), so that it can never become part of the
        // condition itself.
        if (!v.empty())
            v = QuotedSQLText(v);
    } else {
        // Unlike a bad number, a text that is no date raises nothing: v stays empty and the result
        // is "0=0".
        if (!TryStrToDateTime(value, date))
            date = NullDate;
        if (date != NullDate)
            v = FormatServerDate(date);
    }
    std::string oper = op;
    // A missing operator is chosen by mode: equality when exact, LIKE for texts, and "from this
    // date on" for dates.
    if (oper.empty())
        oper = exactMode ? "=" : isString ? "LIKE" : ">=";
    if (value.empty() || v.empty())
        return "0=0";
    // An exact date means the whole day, from the date up to but not including the next one, so
    // that values with a time of day match. The operator is not used here.
    if (dateKind && exactMode)
        return Format("(%s >= %s) and (%s < %s)", { fieldName, v, fieldName, FormatServerDate(date + 1) });
    return Format("%s %s %s", { fieldName, oper, v });
}

std::string FormatAnsiSQLCondition(const std::string& fieldName, const std::string& op, const std::string& value,
    TFieldType fieldType, bool exact)
{
    bool isString = IsSQLTextKind(fieldType);
    if (!isString || exact)
        return FormatSQLCondition(fieldName, op, value, fieldType, exact);
    std::string escaped;
    // The escaping must come before FormatSQLCondition, which makes "%" and "_" out of "*" and
    // "?"; done afterwards it would disable those wildcards as well. The value "50%" becomes
    // "50/%" and ends as LIKE '%50/%%' ESCAPE'/'. The slash is escaped too, since it is the escape
    // character.
    for (char c : value) {
        if (c == '/' || c == '_' || c == '%')
            escaped += '/';
        escaped += c;
    }
    std::string condition = FormatSQLCondition(fieldName, op, escaped, fieldType, exact);
    return escaped != value ? condition + " ESCAPE'/'" : condition;
}

void CheckRequiredField(TField* field)
{
    if (!field->GetReadOnly() && field->GetFieldKind() != TFieldKind::fkCalculated && field->GetIsNull())
        DBError(Format(SFieldRequired, { field->GetDisplayName() }));
}

void CheckRequiredFields(const std::vector<TField*>& fields)
{
    // The first field that fails raises the error, so the later ones are not looked at.
    for (TField* field : fields)
        CheckRequiredField(field);
}

void AssignRecord(TDataSet* source, TDataSet* dest, bool byName)
{
    // Checked before a value is copied, so a wrong state leaves dest as it was. Posting the record
    // afterwards is left to the caller.
    if (dest->GetState() != TDataSetState::dsEdit && dest->GetState() != TDataSetState::dsInsert)
        DBError(SNotEditing);
    if (byName) {
        for (int i = 0; i < source->GetFieldCount(); ++i) {
            TField* from = source->GetField(i);
            // Source fields without a namesake in dest are passed over, as are dest fields that
            // are calculated or looked up.
            if (TField* to = dest->FindField(from->GetFieldName()); to && to->GetFieldKind() == TFieldKind::fkData)
                CopyValue(from, to);
        }
        return;
    }
    // The pairs go by position in the definitions, up to the end of the shorter list, and the
    // names may differ. The fields are looked up by their definition's name because the field list
    // can have another order or lack some of them; a pair with a missing field is skipped.
    int count = std::min(source->GetFieldDefCount(), dest->GetFieldDefCount());
    for (int i = 0; i < count; ++i) {
        TField* from = source->FindField(source->GetFieldDefName(i));
        TField* to = dest->FindField(dest->GetFieldDefName(i));
        if (from && to && to->GetFieldKind() == TFieldKind::fkData)
            CopyValue(from, to);
    }
}
