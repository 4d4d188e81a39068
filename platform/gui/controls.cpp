#include "platform/gui/controls.h"

#include "platform/gui/application.h"
#include "platform/gui/control_bridge.h"
#include "platform/gui/forms.h"

#include <QImage>
#include <QPalette>

#include <algorithm>

TControl::TControl(TComponent* AOwner, QWidget* widget)
    : TComponent(AOwner)
    , FWidget(widget)
{
    if (auto* window = dynamic_cast<IControlWindow*>(FWidget))
        window->Control = this;
    FFont.OnChange = [this](TObject*) { FontChanged(); };
    FontChanged();
    FWidget->hide();
}

TControl::~TControl()
{
    if (FParent)
        FParent->RemoveControl(this);
    if (auto* window = dynamic_cast<IControlWindow*>(FWidget))
        window->Control = nullptr;
    delete FWidget;
}

TControl* TControl::FromWidget(const QWidget* widget)
{
    auto* window = dynamic_cast<const IControlWindow*>(widget);
    return window ? window->Control : nullptr;
}

void TControl::SetName(const std::string& name)
{
    TComponent::SetName(name);
    FWidget->setObjectName(QString::fromStdString(name));
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
    if (FParent)
        FParent->RemoveControl(this);
    FParent = parent;
    FWidget->setParent(parent ? parent->GetClientWidget() : nullptr);
    if (FParent)
        FParent->InsertControl(this);
    PlaceWidget();
    UpdateWidgetVisibility();
}

void TControl::PlaceWidget() { FWidget->setGeometry(FLeft, FTop, FWidth, FHeight); }

void TControl::UpdateWidgetVisibility() { FWidget->setVisible(FVisible && FParent != nullptr); }

void TControl::StoreSize(int width, int height)
{
    bool resized = width != FWidth || height != FHeight;
    FWidth = width;
    FHeight = height;
    if (resized)
        SizeChanged();
}

void TControl::SetBoundsQuiet(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    bool resized = width != FWidth || height != FHeight;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    PlaceWidget();
    if (resized)
        SizeChanged();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    SetBoundsQuiet(left, top, width, height);
    // An aligned control keeps the size across its alignment (the height of
    // a top one); the parent decides the rest.
    if (FParent && !FParent->FAligning && (FAlign != alNone || FParent->TracksChildBounds()))
        FParent->AlignControls();
}

void TControl::SizeChanged()
{
    if (OnResize)
        OnResize(this);
}

void TControl::WidgetResized()
{
    if (FWidget->isWindow())
        StoreSize(FWidget->width(), FWidget->height());
}

void TControl::SetAlign(TAlign align)
{
    if (align == FAlign)
        return;
    FAlign = align;
    if (FParent)
        FParent->AlignControls();
}

void TControl::SetVisible(bool visible)
{
    if (visible == FVisible)
        return;
    FVisible = visible;
    UpdateWidgetVisibility();
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
}

bool TControl::IsShowing() const
{
    if (!FVisible)
        return false;
    return FParent ? FParent->IsShowing() : FWidget->isVisible();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    FWidget->setEnabled(enabled);
}

void TControl::SetCaption(const std::string& caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    CaptionChanged();
}

void TControl::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    ColorChanged();
}

void TControl::ColorChanged()
{
    QPalette palette = FWidget->palette();
    palette.setColor(QPalette::Window, TCanvas::ToQColor(FColor));
    palette.setColor(QPalette::Button, TCanvas::ToQColor(FColor));
    FWidget->setPalette(palette);
    FWidget->setAutoFillBackground(true);
    FWidget->update();
}

void TControl::FontChanged()
{
    FWidget->setFont(TCanvas::ToQFont(FFont));
    QPalette palette = FWidget->palette();
    palette.setColor(QPalette::WindowText, TCanvas::ToQColor(FFont.GetColor()));
    palette.setColor(QPalette::ButtonText, TCanvas::ToQColor(FFont.GetColor()));
    FWidget->setPalette(palette);
    FWidget->update();
}

void TControl::SetHint(const std::string& hint)
{
    FHint = hint;
    FWidget->setToolTip(FShowHint ? QString::fromStdString(FHint) : QString());
}

void TControl::SetShowHint(bool show)
{
    FShowHint = show;
    SetHint(FHint);
}

void TControl::Invalidate() { FWidget->update(); }

void TControl::Repaint() { FWidget->repaint(); }

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

TForm* TControl::GetParentForm() const
{
    const TControl* top = this;
    while (top->FParent)
        top = top->FParent;
    return dynamic_cast<TForm*>(const_cast<TControl*>(top));
}

TWinControl::TWinControl(TComponent* AOwner, QWidget* widget)
    : TControl(AOwner, widget)
{
}

TWinControl::~TWinControl()
{
    // Children go first, while this window still holds theirs.
    while (!FControls.empty())
        delete FControls.back();
}

void TWinControl::InsertControl(TControl* control)
{
    FControls.push_back(control);
    if (control->GetAlign() != alNone)
        AlignControls();
}

void TWinControl::RemoveControl(TControl* control)
{
    auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it == FControls.end())
        return;
    FControls.erase(it);
    if (control->GetAlign() != alNone)
        AlignControls();
}

void TWinControl::SetFocus()
{
    GetWidget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return GetWidget()->hasFocus(); }

void TWinControl::SizeChanged()
{
    AlignControls();
    TControl::SizeChanged();
}

void TWinControl::AlignControls()
{
    if (FAligning)
        return;
    FAligning = true;
    TRect r = GetAlignRect();
    auto take = [&](TAlign align) {
        std::vector<TControl*> list;
        for (TControl* c : FControls)
            if (c->GetAlign() == align && c->GetVisible())
                list.push_back(c);
        return list;
    };
    auto byTop = [](TControl* a, TControl* b) { return a->GetTop() < b->GetTop(); };
    auto byLeft = [](TControl* a, TControl* b) { return a->GetLeft() < b->GetLeft(); };
    auto tops = take(alTop);
    std::stable_sort(tops.begin(), tops.end(), byTop);
    for (TControl* c : tops) {
        c->SetBoundsQuiet(r.Left, r.Top, r.Width(), c->GetHeight());
        r.Top += c->GetHeight();
    }
    auto bottoms = take(alBottom);
    std::stable_sort(bottoms.begin(), bottoms.end(), [&](TControl* a, TControl* b) { return byTop(b, a); });
    for (TControl* c : bottoms) {
        c->SetBoundsQuiet(r.Left, r.Bottom - c->GetHeight(), r.Width(), c->GetHeight());
        r.Bottom -= c->GetHeight();
    }
    auto lefts = take(alLeft);
    std::stable_sort(lefts.begin(), lefts.end(), byLeft);
    for (TControl* c : lefts) {
        c->SetBoundsQuiet(r.Left, r.Top, c->GetWidth(), r.Height());
        r.Left += c->GetWidth();
    }
    auto rights = take(alRight);
    std::stable_sort(rights.begin(), rights.end(), [&](TControl* a, TControl* b) { return byLeft(b, a); });
    for (TControl* c : rights) {
        c->SetBoundsQuiet(r.Right - c->GetWidth(), r.Top, c->GetWidth(), r.Height());
        r.Right -= c->GetWidth();
    }
    for (TControl* c : take(alClient))
        c->SetBoundsQuiet(r.Left, r.Top, r.Width(), r.Height());
    FAligning = false;
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner, [] {
        InitApplication();
        auto* w = new TControlWindow<QWidget>();
        w->PaintsItself = true;
        w->ClicksOnRelease = true;
        return w;
    }())
{
}

void TCustomControl::PaintOn(TCanvas& canvas)
{
    canvas.GetFont().Assign(GetFont());
    canvas.GetBrush().SetStyle(bsSolid);
    canvas.GetBrush().SetColor(GetColor());
    canvas.GetPen().SetStyle(psSolid);
    canvas.GetPen().SetMode(pmCopy);
    canvas.GetPen().SetWidth(1);
    Paint();
}

void TCustomControl::WidgetPainted()
{
    FCanvas.BeginPaint(GetWidget(), GetWidget()->depth());
    PaintOn(FCanvas);
    FCanvas.EndPaint();
}

void TCustomControl::PaintTo(TBitmap& bitmap)
{
    bitmap.SetSize(GetWidth(), GetHeight());
    int depth = 32;
    QImage* image = bitmap.PaintDevice(depth);
    // The painting ends however Paint leaves.
    struct TSession {
        TCanvas& Canvas;
        ~TSession() { Canvas.EndPaint(); }
    } session { FCanvas };
    FCanvas.BeginPaint(image, depth);
    PaintOn(FCanvas);
}
