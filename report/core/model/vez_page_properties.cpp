/*
 * Publishes the page classes' properties under the names that text refers to them by, each tied to
 * a type description and a getter and setter or a plain field. vezRegisterPageClasses is the way
 * in: the TvezPage constructor calls it, and it works through the base page, the report page, the
 * dialog page and the data page before entering the last three by class name. Values go through
 * the pages' ordinary setters, several of which change other properties too, so the order of the
 * entries matters to whoever assigns them in sequence. The enum descriptions are built on first
 * use and shared from then on.
 */
#include "platform/gdi/picture.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_dialog_page.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_publish.h"

#include <mutex>

namespace {

using vezPublish::As;
using vezPublish::OwnedObject;

// A function static is built by the first caller, under the language's own lock, and lives until
// the program ends, so the reference returned stays good for the properties that hold it.
const TTypeInfo& OrientationTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TPrinterOrientation", { "poPortrait", "poLandscape" });
    return info;
}

// The names repeat TvezDuplexMode in its declared order, dmNone at 0 to dmSimplex at 3. A value
// added to the enum needs its name at the same place here.
const TTypeInfo& DuplexTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TvezDuplexMode", { "dmNone", "dmVertical", "dmHorizontal", "dmSimplex" });
    return info;
}

void PublishPage()
{
    const TClassRef page = TClassRef::Of<TvezPage>();
    vezPublish::Font(page);
    vezPublish::Visible(page);
}

// Serves the paper sides and the column width as well as the margins. It sets no default, unlike
// PageFlag.
void Margin(const std::string& name, Extended (TvezReportPage::*get)() const, void (TvezReportPage::*set)(Extended))
{
    PublishProperty(MakeProperty(name, ExtendedTypeInfo(), get, set));
}

// byDefault repeats the initial value of the field in TvezReportPage; change the two together.
// PrintIfEmpty and TitleBeforeHeader start true and so pass true, the others start false.
void PageFlag(const std::string& name, bool (TvezReportPage::*get)() const, void (TvezReportPage::*set)(bool),
          bool byDefault = false)
{
    PublishProperty(MakeProperty(name, BooleanTypeInfo(), get, set).WithDefault(byDefault ? 1 : 0));
}

void PublishReportPage()
{
    using P = TvezReportPage;
    const TClassRef page = TClassRef::Of<P>();
    // Comes before the sides and margins because SetOrientation swaps and turns them. Set on a
    // page already holding 297 x 210, a change to landscape would give 210 x 297.
    PublishProperty(
        MakeProperty("Orientation", OrientationTypeInfo(), &P::GetOrientation, &P::SetOrientation).WithDefault(0));
    Margin("PaperWidth", &P::GetPaperWidth, &P::SetPaperWidth);
    Margin("PaperHeight", &P::GetPaperHeight, &P::SetPaperHeight);
    // Follows the two sides, whose setters each make the paper vezCustomPaper and would wipe a
    // number set earlier. With landscape set, A4's number looks up 210 x 297 and stores 297 x 210;
    // vezCustomPaper returns early and keeps the sides just given.
    PublishProperty(MakeProperty("PaperSize", IntegerTypeInfo(), &P::GetPaperSize, &P::SetPaperSize));
    // Margins follow Orientation for the same reason as the sides: turning a portrait page with
    // left 10 and top 20 to landscape makes the left margin 20.
    Margin("LeftMargin", &P::GetLeftMargin, &P::SetLeftMargin);
    Margin("RightMargin", &P::GetRightMargin, &P::SetRightMargin);
    Margin("TopMargin", &P::GetTopMargin, &P::SetTopMargin);
    Margin("BottomMargin", &P::GetBottomMargin, &P::SetBottomMargin);
    PageFlag("MirrorMargins", &P::GetMirrorMargins, &P::SetMirrorMargins);
    // SetColumns works out equal columns and refills the positions, so ColumnWidth and
    // ColumnPositions come later and can replace its result. A 210 mm sheet with side margins of
    // 10 and 2 columns gets a width of 95 and positions 0 and 95.
    PublishProperty(MakeProperty("Columns", IntegerTypeInfo(), &P::GetColumns, &P::SetColumns).WithDefault(0));
    Margin("ColumnWidth", &P::GetColumnWidth, &P::SetColumnWidth);
    PublishProperty(OwnedObject("ColumnPositions", page, &P::GetColumnPositions, &P::SetColumnPositions));
    PublishProperty(MakeProperty("Bin", IntegerTypeInfo(), &P::GetBin, &P::SetBin).WithDefault(7));
    PublishProperty(MakeProperty("BinOtherPages", IntegerTypeInfo(), &P::GetBinOtherPages, &P::SetBinOtherPages)
                        .WithDefault(7));
    PublishProperty(OwnedObject("BackPicture", page, &P::GetBackPicture, &P::SetBackPicture));
    // The value lives in the background view, as BackPicture and Frame do. The default is the
    // colour the page constructor gives that view, not the clWhite a picture view starts with.
    PublishProperty(MakeProperty("Color", ColorTypeInfo(), &P::GetColor, &P::SetColor).WithDefault(clTransparent));
    // DataSet and DataSetName are two faces of one reference, FDataSet: the first takes the
    // object, the second a name together with the page's report.
    PublishProperty(MakeProperty("DataSet", ClassTypeInfo<TvezDataSet>(), &P::GetDataSet, &P::SetDataSet));
    PublishProperty(MakeProperty("DataSetName", StringTypeInfo(), &P::GetDataSetName, &P::SetDataSetName));
    PublishProperty(MakeProperty("Duplex", DuplexTypeInfo(), &P::GetDuplex, &P::SetDuplex).WithDefault(dmNone));
    PublishProperty(OwnedObject("Frame", page, &P::GetFrame, &P::SetFrame));
    PageFlag("EndlessHeight", &P::GetEndlessHeight, &P::SetEndlessHeight);
    PageFlag("EndlessWidth", &P::GetEndlessWidth, &P::SetEndlessWidth);
    PageFlag("LargeDesignHeight", &P::GetLargeDesignHeight, &P::SetLargeDesignHeight);
    PublishProperty(MakeProperty("OutlineText", StringTypeInfo(), &P::GetOutlineText, &P::SetOutlineText));
    PageFlag("PrintIfEmpty", &P::GetPrintIfEmpty, &P::SetPrintIfEmpty, true);
    PageFlag("PrintOnPreviousPage", &P::GetPrintOnPreviousPage, &P::SetPrintOnPreviousPage);
    PageFlag("ResetPageNumbers", &P::GetResetPageNumbers, &P::SetResetPageNumbers);
    PageFlag("TitleBeforeHeader", &P::GetTitleBeforeHeader, &P::SetTitleBeforeHeader, true);
    PublishProperty(OwnedObject("HGuides", page, &P::GetHGuides, &P::SetHGuides));
    PublishProperty(OwnedObject("VGuides", page, &P::GetVGuides, &P::SetVGuides));
    // The events are public string fields holding procedure names, so a pointer to the field
    // stands in for a getter and setter.
    vezPublish::Event(page, "OnAfterPrint", &P::OnAfterPrint);
    vezPublish::Event(page, "OnBeforePrint", &P::OnBeforePrint);
    vezPublish::Event(page, "OnManualBuild", &P::OnManualBuild);
}

const TTypeInfo& BorderStyleTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo(
        "TFormBorderStyle", { "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin" });
    return info;
}

// The published type name is TPosition, while the C++ enum is TvezDialogPosition.
const TTypeInfo& PositionTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TPosition", { "poDesigned", "poDefault", "poDefaultPosOnly",
        "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter" });
    return info;
}

const TTypeInfo& WindowStateTypeInfo()
{
    static const TTypeInfo info = EnumTypeInfo("TWindowState", { "wsNormal", "wsMinimized", "wsMaximized" });
    return info;
}

void PublishDialogPage()
{
    using D = TvezDialogPage;
    const TClassRef page = TClassRef::Of<D>();
    PublishProperty(
        MakeProperty("BorderStyle", BorderStyleTypeInfo(), &D::GetBorderStyle, &D::SetBorderStyle).WithDefault(bsSizeable));
    PublishProperty(MakeProperty("Caption", StringTypeInfo(), &D::GetCaption, &D::SetCaption));
    PublishProperty(MakeProperty("Color", ColorTypeInfo(), &D::GetColor, &D::SetColor).WithDefault(clBtnFace));
    // A dialog publishes its bounds, while a report page leaves them out because UpdateDimensions
    // derives its width and height from the paper. The member pointers belong to TvezComponent, so
    // the page class is passed separately.
    PublishProperty(vezPublish::Extended(page, "Height", &TvezComponent::GetHeight, &TvezComponent::SetHeight));
    PublishProperty(vezPublish::Extended(page, "Left", &TvezComponent::GetLeft, &TvezComponent::SetLeft));
    // TvezDialogPosition is a scoped enum, which doesn't turn into an int by itself, hence the
    // cast.
    PublishProperty(MakeProperty("Position", PositionTypeInfo(), &D::GetPosition, &D::SetPosition)
                        .WithDefault(static_cast<int>(TvezDialogPosition::poScreenCenter)));
    PublishProperty(vezPublish::Extended(page, "Top", &TvezComponent::GetTop, &TvezComponent::SetTop));
    PublishProperty(vezPublish::Extended(page, "Width", &TvezComponent::GetWidth, &TvezComponent::SetWidth));
    PublishProperty(
        MakeProperty("WindowState", WindowStateTypeInfo(), &D::GetWindowState, &D::SetWindowState).WithDefault(wsNormal));
    vezPublish::Event(page, "OnActivate", &D::OnActivate);
    vezPublish::Event(page, "OnClick", &D::OnClick);
    vezPublish::Event(page, "OnDeactivate", &D::OnDeactivate);
    vezPublish::Event(page, "OnHide", &D::OnHide);
    vezPublish::Event(page, "OnKeyDown", &D::OnKeyDown);
    vezPublish::Event(page, "OnKeyPress", &D::OnKeyPress);
    vezPublish::Event(page, "OnKeyUp", &D::OnKeyUp);
    vezPublish::Event(page, "OnResize", &D::OnResize);
    vezPublish::Event(page, "OnShow", &D::OnShow);
    vezPublish::Event(page, "OnCloseQuery", &D::OnCloseQuery);
}

}

// Later calls return at once and simultaneous ones wait for the first. If the body throws, the
// flag stays unset and the next call starts over. Nothing inside may create a page: its
// constructor would come back to the same flag while the call is still running.
void vezRegisterPageClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        vezRegisterBandClasses();
        PublishPage();
        PublishReportPage();
        PublishDialogPage();
        vezPublish::Bounds(TClassRef::Of<TvezDataPage>());
        // TvezPage has its properties published above but is not entered by name; only the
        // concrete page kinds are.
        for (const TClassRef& c :
             { TClassRef::Of<TvezReportPage>(), TClassRef::Of<TvezDialogPage>(), TClassRef::Of<TvezDataPage>() })
            RegisterClass(c);
    });
}
