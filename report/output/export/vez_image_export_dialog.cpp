/*
 * Lets the user set the options of a picture export and carries them to the filter. Execute builds
 * the dialog and gives Run two callbacks, one that fills the controls from the filter and one that
 * writes them back. When the form closes with OK, FormCloseQuery checks the numbers through
 * ReadNumber and can keep it open. The write-back parses the texts once more and keeps the
 * filter's own value for a number that fails.
 */
#include "report/output/export/vez_image_export_dialog.h"

#include "platform/core/float_text.h"
#include "platform/core/format.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/edit_controls.h"
#include "platform/gui/list_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/radio_button.h"
#include "platform/gui/std_controls.h"
#include "report/core/text/engine_resources.h"
#include "report/output/export/vez_file_utils.h"
#include "report/core/text/vez_utils.h"
#include "report/output/export/vez_export_image.h"

namespace {

// The choice of separate files sits below the page range's hint, which
// ends 122 pixels into the group; the group and everything under it grow
// by one row.
constexpr int SeparateTop = 124;
// Must stay larger than the 17 pixels of the check box that fills the new row.
constexpr int ExtraRow = 22;
constexpr int JPEGMinQuality = 1;
constexpr int JPEGMaxQuality = 100;

}

// Makes room in the inherited layout first, then adds the dialog's own controls. The Label2 and
// Quality pair comes before Label1 and Resolution, and FinishCreate runs last, when every control
// pointer is set.
TvezIMGExportDialog::TvezIMGExportDialog()
    : TvezExportDialog("vezIMGExportDialog")
{
    GroupPageRange->SetHeight(GroupPageRange->GetHeight() + ExtraRow);
    GroupQuality->SetTop(GroupQuality->GetTop() + ExtraRow);
    SeparateCB = MakeControl<TCheckBox>(this, GroupPageRange, "SeparateCB", AllRB->GetLeft(), SeparateTop,
        AllRB->GetWidth(), 17);
    // GroupBox1 and the inherited GroupQuality are one control under two pointers, so a change
    // through either shows in both. The same holds for OK with OkB and Cancel with CancelB.
    GroupBox1 = GroupQuality;
    GroupBox1->SetName("GroupBox1");
    Label2 = AddLabel("Label2");
    Quality = AddEditBeside("Quality");
    Label1 = AddLabel("Label1");
    Resolution = AddEditBeside("Resolution");
    CropPage = AddCheckBox("CropPage");
    Mono = AddCheckBox("Mono");
    FinishLayout("");
    OK = OkB;
    OK->SetName("OK");
    Cancel = CancelB;
    Cancel->SetName("Cancel");
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    FinishCreate();
}

// Uses the control pointers without a check, so it may run only after the constructor has created
// them all.
void TvezIMGExportDialog::SetOwnTexts()
{
    SetCaption(vezText("8600"));
    GroupBox1->SetCaption(vezText("8601"));
    Label2->SetCaption(vezText("8602"));
    Label1->SetCaption(vezText("8603"));
    SeparateCB->SetCaption(vezText("8604"));
    CropPage->SetCaption(vezText("8605"));
    Mono->SetCaption(vezText("8606"));
}

void TvezIMGExportDialog::SetFilter(TvezCustomExportFilter& filter)
{
    SaveDialog1->Filter = filter.GetFilterDesc();
    SaveDialog1->DefaultExt = vezFileUtils::ExtensionWithoutDot(filter.GetDefaultExt());
}

// Writes value only on success. On failure it shows the message, moves the focus to the field and
// returns false, so the caller only has to refuse the close.
bool TvezIMGExportDialog::ReadNumber(TEdit* edit, int lo, int hi, const std::string& what, int& value)
{
    int number = 0;
    bool valid = true;
    try {
        number = StrToInt(edit->GetText());
    } catch (const EConvertError&) {
        valid = false;
    }
    // The flag is needed because a text that is no number leaves 0 in number, which the range test
    // alone could not tell from a typed 0.
    if (valid && number >= lo && number <= hi) {
        value = number;
        return true;
    }
    vezErrorMsg(FormatChecked(vezText("ExpNumberOutOfRange"), "%s: нужно целое число от %d до %d, а не \"%s\"",
        { what, int64_t { lo }, int64_t { hi }, edit->GetText() }));
    if (edit->CanFocus())
        edit->SetFocus();
    return false;
}

void TvezIMGExportDialog::FormCloseQuery(TObject* sender, bool& canClose)
{
    (void)sender;
    // Any other way of closing must work even with a wrong number in a field.
    if (GetModalResult() != mrOk)
        return;
    int value = 0;
    // The quality is checked first, and the resolution only if the quality passed or is disabled,
    // so the user gets one message at a time. With quality 101 and resolution 0, only the quality
    // is reported. The numbers read here are thrown away; Execute reads them again.
    if (Quality->GetEnabled() && !ReadNumber(Quality, JPEGMinQuality, JPEGMaxQuality, vezText("ExpJpegQuality"), value))
        canClose = false;
    else if (!ReadNumber(Resolution, vezImageMinResolution, vezImageMaxResolution, vezText("ExpResolution"), value))
        canClose = false;
}

int TvezIMGExportDialog::Execute(TvezCustomImageExport& filter)
{
    // Output into a stream needs no file name, so no dialog is built and the filter keeps its
    // options.
    if (filter.GetStream())
        return mrOk;
    TvezIMGExportDialog dialog;
    dialog.SetFilter(filter);
    const bool slave = filter.GetSlaveExport();
    bool open = false;
    // A number the dialog did not let through (the form was answered
    // without its close check) leaves the filter's value as it was.
    auto read = [](TEdit* edit, int lo, int hi, int& value) {
        int number = 0;
        try {
            number = StrToInt(edit->GetText());
        } catch (const EConvertError&) {
            return;
        }
        if (number >= lo && number <= hi)
            value = number;
    };
    return dialog.Run(
        filter, open,
        [&] {
            dialog.Quality->SetText(std::to_string(filter.GetJPEGQuality()));
            // Disabling the field does more than grey it out: FormCloseQuery then skips its check
            // and the write-back leaves the quality alone.
            dialog.Quality->SetEnabled(dynamic_cast<TvezJPEGExport*>(&filter) != nullptr);
            dialog.Label2->SetEnabled(dialog.Quality->GetEnabled());
            dialog.CropPage->SetChecked(filter.GetCropImages());
            dialog.Mono->SetChecked(filter.GetMonochrome());
            dialog.Mono->SetEnabled(dynamic_cast<TvezGIFExport*>(&filter) == nullptr);
            dialog.Resolution->SetText(std::to_string(filter.GetResolution()));
            // A slave filter shows an unchecked, hidden box whatever its own setting is, which is
            // why the write-back must skip the box for it.
            dialog.SeparateCB->SetChecked(!slave && filter.GetSeparateFiles());
            dialog.SeparateCB->SetVisible(!slave);
        },
        [&] {
            // Starts from the filter's present value, because read leaves its target untouched
            // when the text is no number or out of range.
            int quality = filter.GetJPEGQuality();
            if (dialog.Quality->GetEnabled())
                read(dialog.Quality, JPEGMinQuality, JPEGMaxQuality, quality);
            filter.SetJPEGQuality(quality);
            int resolution = filter.GetResolution();
            read(dialog.Resolution, vezImageMinResolution, vezImageMaxResolution, resolution);
            filter.SetResolution(resolution);
            filter.SetCropImages(dialog.CropPage->GetChecked());
            // Also runs for GIF, where the disabled box still holds the state loaded from the
            // filter, so the setting comes back unchanged.
            filter.SetMonochrome(dialog.Mono->GetChecked());
            if (!slave)
                filter.SetSeparateFiles(dialog.SeparateCB->GetChecked());
        });
}
