/*
 * Builds a dialog whose texts are filled in twice: first with the built-in defaults in
 * CreateControls, then from the translation when the form is shown. The constructor takes the
 * program's version and creates the controls; OnShow leads to FormCreate, which writes the version
 * label and starts the translation, whose OnTranslate handler sets further captions. Label4's
 * caption is shared state: it is both the text on screen and the address a click opens, so
 * LabelMouseUp changes the target by changing the caption.
 */
#include "app/about_box.h"

#include "forms/form_translate.h"
#include "platform/gui/graphic_controls.h"
#include "platform/gui/make_control.h"
#include "platform/gui/std_controls.h"
#include "platform/shell/shell.h"

TAboutForm* AboutForm = nullptr;

namespace {

// Texts in this section are looked up by number: 0 caption, 1 product, 2 version prefix, 3
// credits. The Def strings go along as the defaults.
constexpr const char* Section = "AboutForm";
constexpr const char* DefCaption = "О программе";
constexpr const char* DefProduct = "Конфигуратор контроллера VESK.41";
constexpr const char* DefVersion = "Версия: ";
constexpr const char* DefCredits = "Разработка: отдел программных разработок Kormeth\r\n"
                                   "\r\n"
                                   "Kormeth\r\n"
                                   "Россия, 127000, Москва, ул. Заводская, 41\r\n"
                                   "\r\n"
                                   "© Kormeth. Все права защищены.";
constexpr const char* MakerAddress = "www.kormeth.example";
constexpr const char* DeveloperAddress = "www.vesk-soft.example";

}

std::string ShortFileVersion(const std::string& version)
{
    size_t dot = std::string::npos;
    for (int i = 0; i < 3; ++i) {
        dot = version.find('.', dot == std::string::npos ? 0 : dot + 1);
        if (dot == std::string::npos)
            return version;
    }
    return version.substr(0, dot);
}

TAboutForm::TAboutForm(TComponent* AOwner)
    : TForm(AOwner)
    , FFileVersion(ProgramFileVersion())
{
    SetName("AboutForm");
    CreateControls();
    FinishCreate();
}

void TAboutForm::CreateControls()
{
    SetCaption(DefCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(385);
    SetClientHeight(209);

    Image1 = MakeControl<TImage>(this, this, "Image1", 8, 8, 64, 64);
    Image1->SetAutoSize(true);
    DrawProductPicture();

    Bevel1 = MakeControl<TBevel>(this, this, "Bevel1");
    Bevel1->SetShape(bsLeftLine);
    Bevel1->SetBounds(80, 8, 2, 193);

    auto label = [this](const char* name, int top, int height, const char* caption) {
        auto* l = MakeControl<TLabel>(this, this, name);
        // With auto-size off the label keeps its 285 pixels whatever the caption; 92 + 285 = 377
        // leaves an 8-pixel margin in the 385-wide client area.
        l->SetAutoSize(false);
        l->SetBounds(92, top, 285, height);
        l->SetCaption(caption);
        return l;
    };
    Label1 = label("Label1", 8, 18, DefProduct);
    Label1->GetFont().SetStyle(fsBold);
    Label2 = label("Label2", 30, 16, "Label2");
    Label3 = label("Label3", 54, 100, DefCredits);
    Label3->SetWordWrap(true);
    Label4 = label("Label4", 156, 16, MakerAddress);
    Label4->GetFont().SetColor(clHighlight);
    Label4->GetFont().SetStyle(fsUnderline);
    Label4->SetCursor(crHandPoint);
    Label4->OnClick = [this](TObject* s) { Label4Click(s); };
    Label3->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { LabelMouseUp(s, b, sh, x, y); };
    Label4->OnMouseUp = Label3->OnMouseUp;

    butClose = MakeControl<TButton>(this, this, "butClose", 297, 176, 80, 25);
    butClose->SetCaption("Закрыть");
    butClose->SetDefault(true);
    butClose->SetCancel(true);
    butClose->SetModalResult(mrCancel);

    frmTranslate = new TFormTranslate(this);
    frmTranslate->SetName("frmTranslate");
    frmTranslate->SetDefaultLanguageTerm("ru");
    frmTranslate->OnTranslate = [this](TObject* s) { frmTranslateTranslate(s); };
    // The version text waits for the show, so a version given through SetFileVersion after
    // construction is still the one displayed.
    OnShow = [this](TObject* s) { FormCreate(s); };
}

// The controller as it hangs on a wall: a dark case with its reader window,
// keypad and the green light of a link.
void TAboutForm::DrawProductPicture()
{
    TBitmap& picture = Image1->GetPicture();
    picture.SetSize(64, 64);
    TCanvas& c = picture.GetCanvas();
    c.GetBrush().SetStyle(bsSolid);
    c.GetBrush().SetColor(clBtnFace);
    c.FillRect(Rect(0, 0, 64, 64));
    c.GetPen().SetColor(clBlack);
    c.GetBrush().SetColor(RGB(32, 48, 80));
    c.Rectangle(12, 2, 52, 62);
    c.GetBrush().SetColor(RGB(160, 200, 230));
    c.Rectangle(18, 8, 46, 22);
    c.GetBrush().SetColor(RGB(210, 210, 210));
    // Keys are 7 by 5 at steps of 9 and 7: the last one spans 37 to 44 across and 48 to 53 down,
    // inside the case and above the light at 55.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            c.Rectangle(19 + col * 9, 27 + row * 7, 26 + col * 9, 32 + row * 7);
    c.GetBrush().SetColor(clLime);
    c.Rectangle(29, 55, 35, 59);
    Image1->PictureChanged();
}

void TAboutForm::FormCreate(TObject*)
{
    if (!FFileVersion.empty())
        Label2->SetCaption(frmTranslate->GetText(Section, 2, DefVersion) + ShortFileVersion(FFileVersion));
    frmTranslate->Translate();
}

void TAboutForm::Label4Click(TObject*) { ShellOpen("http://" + Label4->GetCaption() + "/?from=configurator"); }

void TAboutForm::LabelMouseUp(TObject* Sender, TMouseButton, TShiftState Shift, int, int)
{
    // All three keys must be down; masking first lets other bits in Shift, such as a mouse button,
    // pass without effect.
    if ((Shift & (ssShift | ssAlt | ssCtrl)) != (ssShift | ssAlt | ssCtrl))
        return;
    Label4->SetCaption(DeveloperAddress);
    // Repainted at once so that the new address is visible before the shell call.
    Label4->Repaint();
    Label4Click(Sender);
}

void TAboutForm::frmTranslateTranslate(TObject*)
{
    SetCaption(frmTranslate->GetText(Section, 0, DefCaption));
    Label1->SetCaption(frmTranslate->GetText(Section, 1, DefProduct));
    Label3->SetCaption(frmTranslate->GetText(Section, 3, DefCredits));
    butClose->SetCaption(frmTranslate->GetText("Global", "Close", "Закрыть"));
}
