#pragma once

#include "platform/core/extended.h"
#include "platform/gui/forms.h"
#include "report/core/print/printer.h"

#include <map>
#include <string>

class TButton;
class TComboBox;
class TEdit;
class TGroupBox;
class TImage;
class TLabel;
class TRadioButton;
class TvezReport;
class TvezReportPage;

// The page-settings dialog: paper (one of the current printer's or a size
// of its own), orientation and margins of one page, shown in the unit the
// report's settings name (inches or centimetres). OK takes the values only
// when they make a page: width and height above 0, margins not below 0.
class TvezPageSettingsForm final : public TForm {
public:
    // The unit stored under "Units" of this section: 1 inches, 0, 2 and 3
    // centimetres; anything else reads as 0.
    static constexpr const char* UnitsSection = "Form.TvezDesignerForm";
    static constexpr const char* UnitsKey = "Units";
    static constexpr int UnitInches = 1;
    // A paper side or margin beyond this many millimetres (a hundred
    // metres) is refused: no printer takes it and the preview could not
    // draw it at any zoom.
    static constexpr Extended MaxMillimetres = 100000;

    TvezPageSettingsForm(TvezReportPage& page, TvezReport& report);
    ~TvezPageSettingsForm() override;

    // Shows the dialog through the dialog service; on OK the page takes the
    // values. The modal result.
    int Execute();
    // With "apply to all pages" chosen the report must be built again with
    // the values.
    bool GetNeedRebuild() const;

    void FormShow();
    // On OK with values that make a page: the page takes them and lays out
    // its objects again. Returns the result, mrCancel when the values were
    // refused.
    int FormHide(int result);
    void OkBClick(TObject* sender);
    void PortraitRBClick(TObject* sender);
    void SizeCBClick(TObject* sender);
    void WidthEChange(TObject* sender);
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    Extended mmToUnits(Extended x) const;
    Extended UnitsTomm(Extended x) const;
    int GetUnits() const { return FUnits; }

    TGroupBox* PaperGB { nullptr };
    TLabel* SizeL { nullptr };
    TComboBox* SizeCB { nullptr };
    TLabel* WidthL { nullptr };
    TEdit* WidthE { nullptr };
    TLabel* UnitL1 { nullptr };
    TLabel* HeightL { nullptr };
    TEdit* HeightE { nullptr };
    TLabel* UnitL2 { nullptr };
    TGroupBox* OrientationGB { nullptr };
    TRadioButton* PortraitRB { nullptr };
    TRadioButton* LandscapeRB { nullptr };
    TImage* PortraitImg { nullptr };
    TImage* LandscapeImg { nullptr };
    TGroupBox* MarginsGB { nullptr };
    TLabel* MarginLeftL { nullptr };
    TEdit* MarginLeftE { nullptr };
    TLabel* UnitL3 { nullptr };
    TLabel* MarginTopL { nullptr };
    TEdit* MarginTopE { nullptr };
    TLabel* UnitL4 { nullptr };
    TLabel* MarginRightL { nullptr };
    TEdit* MarginRightE { nullptr };
    TLabel* UnitL5 { nullptr };
    TLabel* MarginBottomL { nullptr };
    TEdit* MarginBottomE { nullptr };
    TLabel* UnitL6 { nullptr };
    TGroupBox* OtherGB { nullptr };
    TRadioButton* ApplyToCurRB { nullptr };
    TRadioButton* ApplyToAllRB { nullptr };
    TButton* OkB { nullptr };
    TButton* CancelB { nullptr };

private:
    // The values of the edits in millimetres, and what is wrong with them.
    struct TValues {
        Extended Width { 0 };
        Extended Height { 0 };
        Extended Left { 0 };
        Extended Top { 0 };
        Extended Right { 0 };
        Extended Bottom { 0 };
    };
    // A text shown for a value, and the value: a text left as shown gives
    // back the value itself, not what its rounded digits say.
    struct TShown {
        std::string Text;
        Extended Millimetres { 0 };
    };

    void MakeControls();
    void DrawPictures();
    void ShowMillimetres(TEdit* edit, Extended mm);
    // False when the edit holds no number.
    bool ReadMillimetres(TEdit* edit, Extended& mm) const;
    // Empty when the values make a page, else what is wrong, naming the
    // field.
    std::string ReadValues(TValues& values) const;
    TPrinterOrientation ChosenOrientation() const;
    int ChosenPaper() const;

    TvezReportPage& FPage;
    TvezReport& FReport;
    int FUnits { 0 };
    bool FUpdating { false };
    // The orientation the width and height on show belong to.
    TPrinterOrientation FShownOrientation { poPortrait };
    std::map<const TEdit*, TShown> FShown;
};

// Shows the page-settings dialog for a page: true on OK, with applyToAll
// telling whether every page of the report takes the values.
bool vezPageSettingsDialog(TvezReportPage& page, TvezReport& report, bool& applyToAll);
