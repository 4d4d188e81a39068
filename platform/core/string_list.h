#pragma once

#include "platform/core/exception.h"
#include "platform/core/object.h"

#include <string>
#include <string_view>
#include <vector>

class TStream;

// A string list's index, order or duplicates rule broken by a caller; the
// message says which.
class EStringListError : public EListError {
public:
    using EListError::EListError;
};

// What a sorted list does when a line equal to one it holds is added.

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Whether a string list compares its lines with or without regard to case.
enum class TCaseRule { Insensitive, Sensitive };

// A list of text lines, each with an object it does not own. Lines are
// compared without regard to case unless the list says otherwise, by the one
// fixed case table of the program (never the process locale), so a list
// sorts and finds the same way on every machine.
class TStrings : public TObject {
public:
    ~TStrings() override = default;

    virtual int Count() const = 0;
    // Throws EStringListError when the index is outside 0..Count()-1.
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& text);
    virtual TObject* GetObject(int index) const = 0;
    virtual void PutObject(int index, TObject* object) = 0;

    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    // Index may be Count() to append.
    virtual void InsertObject(int index, const std::string& text, TObject* object) = 0;
    void Insert(int index, const std::string& text) { InsertObject(index, text, nullptr); }
    // The index the line was put at.
    int Add(const std::string& text) { return AddObject(text, nullptr); }
    virtual int AddObject(const std::string& text, TObject* object);
    void AddStrings(const TStrings& source);
    void Assign(const TStrings& source);
    void Move(int curIndex, int newIndex);
    virtual void Exchange(int index1, int index2);

    // -1 when absent.
    virtual int IndexOf(const std::string& text) const;
    int IndexOfObject(const TObject* object) const;
    // Lines of the form name=value: the name part of line i ("" without "="),
    // the index of the first line with that name, the value of the first line
    // with that name ("" when none). Setting an empty value deletes the line;
    // setting a name that no line has adds one.
    std::string Names(int index) const;
    int IndexOfName(const std::string& name) const;
    std::string Values(const std::string& name) const;
    void SetValue(const std::string& name, const std::string& value);

    // The lines each followed by CR LF. Setting it splits at CR LF, LF or CR;
    // a last line without a break still counts.
    std::string GetText() const;
    void SetText(std::string_view text);
    // The lines separated by commas; a line that holds a blank,
    // a control character, a comma or a double quote is quoted, its quotes
    // doubled. Setting it splits at commas and at blanks outside quotes.
    std::string GetCommaText() const;
    void SetCommaText(std::string_view text);

    // The file's lines; LoadFromFile throws Exception naming the file when
    // it cannot be read, SaveToFile EFileWriteError, the file as it was.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;
    // The same text from a stream's position to its end (EReadError when
    // the stream ends early), and to a stream's position; the stream's
    // position ends after the text.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

    TCaseRule GetCaseRule() const { return FCaseRule; }
    virtual void SetCaseRule(TCaseRule rule) { FCaseRule = rule; }

protected:
    // -1, 0 or 1 by the list's case rule.
    int CompareStrings(std::string_view a, std::string_view b) const;
    void CheckIndex(int index, int limit) const;

private:
    TCaseRule FCaseRule { TCaseRule::Insensitive };
};

// The string list: kept in order when Sorted, where Add puts each line at its
// place and Find searches by halves; Insert, Put and Exchange would break
// the order and raise EStringListError on a sorted list.
class TStringList : public TStrings {
public:
    TStringList() = default;
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other);

    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& text) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void Clear() override { FItems.clear(); }
    void Delete(int index) override;
    void InsertObject(int index, const std::string& text, TObject* object) override;
    // On a sorted list: dupIgnore gives the index of the line already there,
    // dupError raises EStringListError, dupAccept puts the new line in front
    // of the equal ones.
    int AddObject(const std::string& text, TObject* object) override;
    void Exchange(int index1, int index2) override;
    int IndexOf(const std::string& text) const override;

    // Sorted lists only: true and the index of the first equal line, or false
    // and the index where the line would go.
    bool Find(const std::string& text, int& index) const;
    // Stable: equal lines keep the order they had.
    void Sort();

    bool GetSorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
    void SetCaseRule(TCaseRule rule) override;

private:
    struct TItem {
        std::string Text;
        TObject* Object { nullptr };
    };

    void CheckUnsorted(const char* operation) const;

    std::vector<TItem> FItems;
    bool FSorted { false };
    TDuplicates FDuplicates { TDuplicates::dupIgnore };
};
