#pragma once

#include <string>
#include <vector>

// An edit mask, "mask;save-literals;blank", read into one entry per
// character the user sees. In the mask part:
//   0  a digit, required          9  a digit, optional
//   #  a digit, + or -, optional  L  a letter, required   l  optional
//   A  a letter or digit, required                        a  optional
//   C  any character, required                            c  optional
//   >  what follows in capitals   <  in small letters     <> as typed
//   \  takes the next character as a literal
//   :  the time separator         /  the date separator   _  a blank
//   !  optional positions left empty show as leading blanks: a shorter
//      text fills the mask from its right end
// Every other character is a literal the user cannot type over. The
// save-literals field "0" leaves the literals out of Text (anything else,
// or nothing, keeps them); the blank field's character is shown in empty
// positions ("_" when the field is missing or empty).
//
// Two forms of the text: the edit text, exactly one character per position
// with empty positions as the blank character, and Text, the value the
// program stores (empty positions as spaces, literals only when saved).
class TEditMask final {
public:
    TEditMask() = default;
    explicit TEditMask(const std::string& editMask);

    bool Empty() const { return FPositions.empty(); }
    int Size() const { return static_cast<int>(FPositions.size()); }
    bool GetSaveLiterals() const { return FSaveLiterals; }
    char32_t GetBlank() const { return FBlank; }
    bool IsLiteral(int pos) const;

    // The edit text with every position empty.
    std::u32string EmptyText() const;
    // The edit text a value (in either form) makes: its characters fill the
    // positions in turn, from the right end with "!"; a literal of the value
    // where the mask has it is taken as that literal, a literal met early
    // ends the current field, and a character a position refuses leaves the
    // position empty.
    std::u32string Fill(const std::u32string& value) const;
    // Text from an edit text.
    std::u32string TextOf(const std::u32string& editText) const;
    // The first required position left empty; -1 when none is.
    int FirstMissing(const std::u32string& editText) const;
    bool IsEmptyAt(const std::u32string& editText, int pos) const;

    // Caret positions: p stands before position p; Size() is the end. The
    // caret rests only before a position the user can type in, or at the
    // end.
    bool IsCaretStop(int caret) const;
    // The first stop at or after caret (the end when none).
    int StopAtOrAfter(int caret) const;
    // The last editable position before caret; -1 when none.
    int EditableBefore(int caret) const;

    // Types ch at the caret into editText. Typing the literal ahead moves
    // past it; typing the separator that closes the current field moves to
    // the next field; a position takes only what it accepts, in the case it
    // asks for. Returns the new caret, or -1 when ch was refused (editText
    // then unchanged).
    int Type(std::u32string& editText, int caret, char32_t ch) const;
    // Empties the editable positions in [from, to).
    void Clear(std::u32string& editText, int from, int to) const;

private:
    enum TPosKind : char { pkLiteral, pkDigit, pkDigitSign, pkLetter, pkAlnum, pkAny };
    struct TMaskPos {
        TPosKind Kind { pkLiteral };
        bool Required { false };
        // +1 capitals, -1 small letters, 0 as typed.
        int Case { 0 };
        char32_t Literal { 0 };
    };

    // ch as position pos takes it (case applied); 0 when refused.
    char32_t Accepted(int pos, char32_t ch) const;
    // The first literal at or after pos; -1 when none.
    int LiteralFrom(int pos) const;

    std::vector<TMaskPos> FPositions;
    bool FSaveLiterals { true };
    bool FReverse { false };
    char32_t FBlank { U'_' };
};

// UTF-8 to code points and back, for the mask's position arithmetic.
std::u32string MaskChars(const std::string& text);
std::string MaskUtf8(const std::u32string& text);
