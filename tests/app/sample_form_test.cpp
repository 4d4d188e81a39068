/*
 * Shows a small modal dialog and a lone gradient panel, grabs each to a PNG and checks real pixels
 * in the result. The dialog's constructor builds its parts through three helpers that set owner,
 * parent, bounds and caption alike. The first test queues its work before the modal loop starts,
 * because the call that shows the form blocks until a key press closes it. Bounds and colours are
 * read only after that.
 */
#include "forms/grad_panel.h"
#include "platform/gui/forms.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/gui_support.h"

#include <QImage>
#include <QTest>

namespace {

// A small dialog with the program's title strip, a bevelled panel with two
// labels, and OK / Cancel on a gradient button bar.
class TfrmSample final : public TForm {
public:
    explicit TfrmSample(TComponent* AOwner)
        : TForm(AOwner)
    {
        SetName("frmSample");
        SetCaption("Конфигуратор VESK.41");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetBounds(0, 0, 400, 225);
        pCaption = Strip("pCaption", alTop, 21, "  Шаг 1: выбор считывателей");
        pCaption->GetFont().SetStyle(fsBold);
        pButtons = Strip("pButtons", alBottom, 41, "");
        // The client-aligned body gets what the two strips leave: from 21 down to 225 - 41 = 184,
        // the rectangle the test expects.
        panBody = new TPanel(this);
        panBody->SetName("panBody");
        panBody->SetParent(this);
        panBody->SetAlign(alClient);
        panBody->SetBevelOuter(bvLowered);
        panBody->SetBorderWidth(4);
        panBody->SetCaption("");
        lTitle = AddLabel("lTitle", "Тип считывателя 1:", 16, 16);
        lHint = AddLabel("lHint", "Нажмите «Далее», чтобы продолжить.", 16, 40);
        bOk = AddButton("bOk", "Далее >", 220, true);
        bCancel = AddButton("bCancel", "Отмена", 308, false);
        FinishCreate();
    }

    TGradPanel* pCaption;
    TGradPanel* pButtons;
    TPanel* panBody;
    TLabel* lTitle;
    TLabel* lHint;
    TButton* bOk;
    TButton* bCancel;

private:
    // Only the height given here matters: a top or bottom strip is stretched to the form's width,
    // so the 10 ends up as 400.
    TGradPanel* Strip(const char* name, TAlign align, int height, const char* caption)
    {
        auto* p = new TGradPanel(this);
        p->SetName(name);
        p->SetParent(this);
        p->SetBounds(0, 0, 10, height);
        p->SetAlign(align);
        p->SetBevelOuter(bvNone);
        p->SetColor(clInactiveCaptionText);
        p->SetGColor(clInactiveCaption);
        p->SetGType(gtFB);
        p->SetGDirect(gdHorz);
        p->SetAlignment(taLeftJustify);
        p->SetCaption(caption);
        return p;
    }
    TLabel* AddLabel(const char* name, const char* caption, int left, int top)
    {
        auto* l = new TLabel(this);
        l->SetName(name);
        l->SetParent(panBody);
        l->SetBounds(left, top, 0, 0);
        l->SetCaption(caption);
        return l;
    }
    // One flag picks the whole role: true makes the default button that answers mrOk, false the
    // cancel button that answers mrCancel. The position is relative to pButtons, which must
    // therefore exist already.
    TButton* AddButton(const char* name, const char* caption, int left, bool isDefault)
    {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(pButtons);
        b->SetBounds(left, 8, 80, 25);
        b->SetCaption(caption);
        b->SetDefault(isDefault);
        b->SetCancel(!isDefault);
        b->SetModalResult(isDefault ? mrOk : mrCancel);
        return b;
    }
};

}

TEST(SampleForm, LaysOutGrabsToPngAndAnswersEnter)
{
    TfrmSample form(nullptr);
    std::string grabbed;
    // Queued first, since ShowModal returns only once the dialog is closed. The Return key at the
    // end of the callback presses the default button, and that ends the loop with mrOk.
    PostDeferred([&] {
        GrabToPng(form, "sample_form.png");
        grabbed = "sample_form.png";
        QTest::keyClick(WidgetOf(form), Qt::Key_Return);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.pCaption->GetBoundsRect(), Rect(0, 0, 400, 21));
    EXPECT_EQ(form.pButtons->GetBoundsRect(), Rect(0, 184, 400, 225));
    EXPECT_EQ(form.panBody->GetBoundsRect(), Rect(0, 21, 400, 184));
    // Proves that the callback ran, so that a PNG left by an earlier run is not taken for this
    // one.
    ASSERT_EQ(grabbed, "sample_form.png");
    QImage image(QString::fromStdString(grabbed));
    ASSERT_EQ(image.size(), QSize(400, 225));
    // The title strip runs from the inactive caption grey to the light grey.
    EXPECT_EQ(image.pixelColor(0, 2), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(399, 2), QColor(191, 191, 191));
    // The lowered body bevel: shadow on its top-left edge.
    EXPECT_EQ(image.pixelColor(200, 21), QColor(128, 128, 128));
}

TEST(SampleForm, AGradientPanelAloneGrabsToPng)
{
    TGradPanel panel(nullptr);
    panel.SetBounds(0, 0, 240, 32);
    panel.SetColor(clNavy);
    panel.SetGColor(clWhite);
    panel.SetGType(gtBFB);
    panel.SetGDirect(gdHorz);
    panel.SetBevelInner(bvLowered);
    panel.SetCaption("Журнал событий");
    panel.GetFont().SetColor(clYellow);
    panel.GetFont().SetStyle(fsBold);
    GrabToPng(panel, "grad_panel.png");
    QImage image(QStringLiteral("grad_panel.png"));
    // An image that failed to load has size 0 by 0, so this stops the test before any pixel is
    // read.
    ASSERT_EQ(image.size(), QSize(240, 32));
    EXPECT_EQ(image.pixelColor(0, 16), QColor(255, 255, 255)); // raised outer bevel
    EXPECT_EQ(image.pixelColor(120, 3), QColor(255, 255, 255)); // white in the middle
}
