/*
 * Builds one large form out of the GUI layer's controls, shows it, saves it as a PNG and examines
 * the picture read back from that file. The form's constructor does the whole layout through two
 * small helpers that name and parent a control. The test then finds controls by those names, so a
 * renamed control must be renamed in the test's list too. Two checks work together: a recursive
 * walk over the control tree looks for siblings whose bounds cross, and a pixel count looks for
 * dark text inside each listed control. The pixel count relies on form coordinates being image
 * coordinates.
 */
#include "platform/gui/gui.h"
#include "tests/support/gui_support.h"

#include <QImage>
#include <QLineEdit>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A form holding one of every standard control, laid out the way the
// program's windows place theirs, with their Russian texts.
class TGalleryForm final : public TForm {
public:
    TGalleryForm()
        : TForm(nullptr)
    {
        SetName("frmGallery");
        SetCaption("Все элементы");
        SetBounds(0, 0, 640, 460);
        Images = new TImageList(this);
        // The strip holds two 16 by 16 cells side by side. The navy square fills 3 to 13 of the
        // left one, and the green bar starts at 19, which is 3 inside the right one. The fuchsia
        // left around them is the mask colour given to AddMasked, so it must match the first fill.
        TBitmap strip(32, 16);
        strip.GetCanvas().GetBrush().SetColor(clFuchsia);
        strip.GetCanvas().FillRect(Rect(0, 0, 32, 16));
        strip.GetCanvas().GetBrush().SetColor(clNavy);
        strip.GetCanvas().FillRect(Rect(3, 3, 13, 13));
        strip.GetCanvas().GetBrush().SetColor(clGreen);
        strip.GetCanvas().FillRect(Rect(19, 5, 29, 11));
        Images->AddMasked(strip, clFuchsia);

        auto* cool = Add(new TCoolBar(this), "CoolBar1");
        auto* bar = new TToolBar(this);
        bar->SetName("ToolBar1");
        bar->SetFlat(true);
        bar->SetShowCaptions(true);
        bar->SetButtonHeight(21);
        cool->AddBand(bar, 400);
        auto* menu = new TPopupMenu(this);
        for (const char* caption : { "Новый", "-", "Выход" }) {
            auto* item = new TMenuItem(this);
            item->SetCaption(caption);
            menu->GetItems()->Add(item);
        }
        // The four buttons share the one popup menu built above.
        for (const char* caption : { "&Файл", "&Редактирование", "&Настройка", "&?" }) {
            auto* b = new TToolButton(this);
            b->SetCaption(caption);
            b->SetDropdownMenu(menu);
            b->SetParent(bar);
        }
        auto* logo = new TPanel(this);
        logo->SetName("Panel2");
        logo->SetBounds(0, 0, 25, 25);
        logo->SetBevelOuter(bvNone);
        cool->AddBand(logo, 60);
        auto* logoImage = new TImage(this);
        logoImage->SetName("Image1");
        logoImage->SetParent(logo);
        logoImage->SetBounds(0, 0, 25, 23);
        logoImage->SetCenter(true);
        // Index 0 is the left cell of the strip, so the logo is the navy square.
        TBitmap picture;
        Images->GetBitmap(0, picture);
        logoImage->SetPicture(picture);

        auto* status = Add(new TStatusBar(this), "StatusBar1");
        status->AddPanel().SetText("Готово");
        status->GetPanel(0).SetWidth(120);
        status->AddPanel().SetText("COM: 1");

        // From here the form has two columns: controls on the left end at x 320 or before, those
        // on the right run from 330 to 630. A wider control on the left has to stay within that
        // gap, or the overlap check reports it.
        Place(new TLabel(this), "Label1", "Имя абонента:", 8, 36);
        auto* name = Place(new TEdit(this), "eName", "Иванов Иван", 110, 33);
        name->SetMaxLength(30);
        auto* pass = Place(new TEdit(this), "ePass", "секрет", 240, 33);
        pass->SetPasswordChar(U'*');
        pass->SetWidth(80);
        auto* check = Place(new TCheckBox(this), "cbActive", "Карта активна", 8, 62);
        check->SetWidth(130);
        check->SetChecked(true);
        auto* combo = Place(new TComboBox(this), "cbStolen", "", 150, 60);
        combo->SetStyle(csDropDownList);
        combo->GetItems().Add("Карта потеряна");
        combo->GetItems().Add("Карта украдена");
        combo->SetItemIndex(1);
        combo->SetWidth(170);
        auto* limit = Place(new TEdit(this), "eLimit", "", 8, 90);
        limit->SetWidth(60);
        auto* upDown = Place(new TUpDown(this), "udLimit", "", 0, 0);
        // The maximum is raised before the position is set, so that 255 is within range when it
        // arrives. The edit got no text of its own, so the "255" the test reads from eLimit comes
        // through this association.
        upDown->SetMax(255);
        upDown->SetAssociate(limit);
        upDown->SetPosition(255);
        auto* date = Place(new TDateTimePicker(this), "dtActivate", "", 80, 90);
        // The minimum goes in first, and the date set next lies after it.
        date->SetMinDate(EncodeDate(2005, 11, 1));
        date->SetDate(EncodeDate(2026, 12, 12));
        date->SetWidth(110);
        auto* time = Place(new TDateTimePicker(this), "dt1b", "", 200, 90);
        time->SetKind(dtkTime);
        time->SetTime(EncodeTime(8, 0, 0, 0));
        time->SetWidth(90);
        // Position 3 of 5 leaves the bar partly filled, so both its filled and its empty part are
        // drawn.
        auto* progress = Place(new TProgressBar(this), "ProgressBar", "", 8, 120);
        progress->SetMax(5);
        progress->SetPosition(3);
        progress->SetWidth(312);
        auto* button = Place(new TButton(this), "bOk", "Принять", 8, 146);
        button->SetDefault(true);
        Place(new TButton(this), "bCancel", "Отменить", 90, 146);
        auto* bevel = Place(new TBevel(this), "Bevel1", "", 8, 178);
        bevel->SetShape(bsTopLine);
        bevel->SetBounds(8, 178, 312, 2);
        auto* list = Place(new TListBox(this), "lbReaderType", "", 8, 186);
        list->SetSorted(true);
        for (const char* item : { "Считыватель с клавиатурой", "Клавиатура", "Считыватель без клавиатуры" })
            list->GetItems().Add(item);
        // The list is sorted, so index 0 is the first item in sorted order, "Клавиатура", though
        // it was added second. Selecting before the items are added would have nothing to select.
        list->SetItemIndex(0);
        list->SetBounds(8, 186, 150, 70);
        auto* shape = Place(new TShape(this), "shSelect", "", 166, 186);
        shape->SetBounds(166, 186, 154, 70);
        shape->GetPen().SetStyle(psDot);
        shape->GetBrush().SetStyle(bsClear);
        auto* group = Place(new TGroupBox(this), "GroupBox1", " Временной интервал 1 ", 8, 262);
        group->SetBounds(8, 262, 150, 96);
        // The check box is a child of the group, so its bounds count from the group's corner: 10,
        // 24 here is 18, 286 on the form.
        auto* inner = new TCheckBox(this);
        inner->SetName("cb1_1");
        inner->SetCaption("Пн.");
        inner->SetParent(group);
        inner->SetBounds(10, 24, 60, 17);
        auto* radio = Place(new TRadioGroup(this), "rgLockerType", " Тип замка: ", 166, 262);
        radio->SetBounds(166, 262, 154, 96);
        radio->GetItems().Add("Импульсный");
        radio->GetItems().Add("Потенциальный");
        radio->SetItemIndex(0);

        auto* pages = Place(new TPageControl(this), "pcTabs", "", 330, 36);
        pages->SetBounds(330, 36, 300, 170);
        for (const char* caption : { "Дата и время", "События", "Абонент" }) {
            auto* sheet = new TTabSheet(this);
            sheet->SetCaption(caption);
            sheet->SetPageControl(pages);
        }
        // The label goes on page 0, the first sheet attached above, so the sheets must exist
        // before this step.
        auto* onPage = new TLabel(this);
        onPage->SetName("lPage");
        onPage->SetCaption("Тип даты:");
        onPage->SetParent(pages->GetPage(0));
        onPage->SetBounds(8, 8, 100, 13);
        auto* scroll = Place(new TScrollBox(this), "ScrollBox", "", 330, 212);
        scroll->SetBounds(330, 212, 300, 80);
        // Five panels of height 30 need 150 pixels in a box 80 high, so the content is taller than
        // the view.
        for (int i = 0; i < 5; ++i) {
            auto* frame = new TPanel(this);
            frame->SetCaption("Праздник " + std::to_string(i + 1));
            // The tops 0, 100, 200 and so on only settle the stacking order for alTop. The third
            // panel arrives with top 200 while the two before it take up 0 to 60, so it lands
            // below them. Bounds and alignment are set before the parent, so the panel already has
            // its place in the order when it joins the box.
            frame->SetBounds(0, i * 100, 100, 30);
            frame->SetAlign(alTop);
            frame->SetParent(scroll);
        }
        auto* panel = Place(new TPanel(this), "panNav", "Панель", 330, 298);
        panel->SetBounds(330, 298, 300, 60);
        panel->SetColor(clInactiveCaption);
        panel->SetBevelOuter(bvLowered);
        auto* onPanel = new TLabel(this);
        onPanel->SetName("lOnline");
        onPanel->SetCaption("Связь с контроллером установлена");
        onPanel->SetParent(panel);
        onPanel->SetBounds(8, 8, 200, 13);
        // Being transparent, the label lets the panel's own colour show behind its text.
        onPanel->SetTransparent(true);
        onPanel->GetFont().SetStyle(fsBold);
        FinishCreate();
    }

    // For the bars, which get no position from the constructor. It returns the control with its
    // own type, so the caller can go on with calls that TControl lacks.
    template<typename T>
    T* Add(T* control, const char* name)
    {
        control->SetName(name);
        control->SetParent(this);
        return control;
    }

    template<typename T>
    T* Place(T* control, const char* name, const char* caption, int left, int top)
    {
        control->SetName(name);
        control->SetParent(this);
        // An empty caption means "leave it alone", not "clear it". For an edit the caption is its
        // text: ePass gets "секрет" this way, and the test reads it back with GetText.
        if (*caption)
            control->SetCaption(caption);
        control->SetLeft(left);
        control->SetTop(top);
        return control;
    }

    // Created with the form as its owner, like the controls, so nothing here deletes it.
    TImageList* Images;
};

// Right and Bottom are exclusive, so rectangles that only touch don't overlap: with a at 0 to 25
// and b at 25 to 50, b.Left < a.Right is 25 < 25, which is false.
bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The visible controls of container whose bounds cross another's; a
// graphic control (a frame drawn around others) may lie under them.
std::vector<std::string> Overlaps(const TWinControl& container)
{
    std::vector<std::string> found;
    for (int i = 0; i < container.GetControlCount(); ++i) {
        TControl* a = container.GetControl(i);
        // Bounds are relative to the parent, so only siblings can be compared directly. Children
        // are compared among themselves by the recursion, which enters a container even when it is
        // hidden.
        if (auto* inner = dynamic_cast<TWinControl*>(a)) {
            auto more = Overlaps(*inner);
            found.insert(found.end(), more.begin(), more.end());
        }
        // Starting at i + 1 takes each pair once and never sets a control against itself.
        for (int j = i + 1; j < container.GetControlCount(); ++j) {
            TControl* b = container.GetControl(j);
            // One graphic control in a pair is enough to let the pair pass.
            if (a->GetVisible() && b->GetVisible() && !dynamic_cast<TGraphicControl*>(a) && !dynamic_cast<TGraphicControl*>(b)
                && Overlap(a->GetBoundsRect(), b->GetBoundsRect()))
                found.push_back(a->GetName() + " / " + b->GetName());
        }
    }
    return found;
}

// Pixels of r in image darker than mid-grey: text drawn there.
int InkIn(const QImage& image, const TRect& r)
{
    // The rectangle must lie inside the image, because QImage::pixel needs valid coordinates.
    // Right and Bottom are left out, as in Overlap.
    int ink = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (qGray(image.pixel(x, y)) < 110)
                ++ink;
    return ink;
}

}

TEST(Gallery, OneOfEveryControlRendersItsCyrillicTextsWithoutOverlapping)
{
    TGalleryForm form;
    form.Show();
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // names of the crossing pairs.
    EXPECT_EQ(Overlaps(form), std::vector<std::string> {});
    const char* dir = std::getenv("VESK_GALLERY_DIR");
    // The temporary string from TempDir lives until the end of this full expression, long enough
    // for std::string to copy its characters. Keeping the bare pointer in a variable of its own
    // would leave it dangling.
    std::string file = std::string(dir ? dir : testing::TempDir().c_str()) + "/gallery.png";
    GrabToPng(form, file);
    TBitmap shot;
    shot.LoadFromFile(file);
    // The form is 640 wide, so an equal image width means one pixel for each form unit. The test
    // stops here otherwise, since a scaled picture would put the rectangles below in the wrong
    // places.
    ASSERT_EQ(shot.GetWidth(), 640);
    QImage image = shot.Image();
    // Every caption and text shows ink where its control is.
    for (const char* name : { "Label1", "eName", "cbActive", "cbStolen", "bOk", "bCancel", "lbReaderType", "GroupBox1",
             "rgLockerType", "pcTabs", "StatusBar1", "CoolBar1", "lOnline", "dtActivate", "dt1b", "eLimit" }) {
        auto* c = dynamic_cast<TControl*>(form.FindComponent(name));
        ASSERT_NE(c, nullptr) << name;
        TRect r = c->GetBoundsRect();
        // Adds the offset of each parent up to, but not including, the form. For lOnline, at 8, 8
        // in a panel at 330, 298, the rectangle becomes 338 to 538 across and 306 to 319 down.
        for (TWinControl* p = c->GetParent(); p && p != &form; p = p->GetParent()) {
            r.Left += p->GetLeft();
            r.Right += p->GetLeft();
            r.Top += p->GetTop();
            r.Bottom += p->GetTop();
        }
        EXPECT_GT(InkIn(image, r), 20) << name;
    }
    // The password shows stars, not the word.
    auto* pass = dynamic_cast<TEdit*>(form.FindComponent("ePass"));
    EXPECT_EQ(pass->GetText(), "секрет");
    // The word has six letters but takes twelve bytes in UTF-8, so six stars also show that
    // characters are masked, not bytes.
    EXPECT_EQ(pass->Edit()->displayText().toStdString(), "******");
    auto* limit = dynamic_cast<TEdit*>(form.FindComponent("eLimit"));
    EXPECT_EQ(limit->GetText(), "255");
}
