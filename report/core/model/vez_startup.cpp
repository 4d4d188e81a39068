#include "report/core/model/vez_startup.h"

#include "platform/core/exception.h"
#include "platform/gui/application.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_band.h"
#include "report/core/model/vez_class_rtti.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_cursors.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_dialog_page.h"
#include "report/core/model/vez_dmp.h"
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_highlight.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_memo.h"
#include "report/core/model/vez_page.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_report.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_styles.h"
#include "report/core/model/vez_subreport.h"
#include "report/core/model/vez_variables.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/engine_resources.h"

namespace {

bool Started = false;

// The classes a template may name, in the order they are registered. The
// frame, the highlight and the style item are registered too but are read
// only as parts of other objects, never as elements of their own. The
// report object registers itself with the report.
void RegisterReportClasses()
{
    // Their published properties first: a class is registered whole. The
    // units of dialog controls and of character-printer objects register
    // their own classes here too; the character-printer objects are also
    // offered to the designer under their category.
    vezRegisterPageClasses();
    vezRegisterMemoClasses();
    vezRegisterDialogControlClasses();
    vezRegisterDMPObjects();
    for (const TClassRef& c : {
             TClassRef::Of<TvezChild>(),
             TClassRef::Of<TvezColumnFooter>(),
             TClassRef::Of<TvezColumnHeader>(),
             TClassRef::Of<TvezCustomMemoView>(),
             TClassRef::Of<TvezMasterData>(),
             TClassRef::Of<TvezDetailData>(),
             TClassRef::Of<TvezSubdetailData>(),
             TClassRef::Of<TvezDataBand4>(),
             TClassRef::Of<TvezDataBand5>(),
             TClassRef::Of<TvezDataBand6>(),
             TClassRef::Of<TvezDialogPage>(),
             TClassRef::Of<TvezFooter>(),
             TClassRef::Of<TvezFrame>(),
             TClassRef::Of<TvezGroupFooter>(),
             TClassRef::Of<TvezGroupHeader>(),
             TClassRef::Of<TvezHeader>(),
             TClassRef::Of<TvezHighlight>(),
             TClassRef::Of<TvezLineView>(),
             TClassRef::Of<TvezMemoView>(),
             TClassRef::Of<TvezOverlay>(),
             TClassRef::Of<TvezPageFooter>(),
             TClassRef::Of<TvezPageHeader>(),
             TClassRef::Of<TvezPictureView>(),
             TClassRef::Of<TvezReportPage>(),
             TClassRef::Of<TvezReportSummary>(),
             TClassRef::Of<TvezReportTitle>(),
             TClassRef::Of<TvezShapeView>(),
             TClassRef::Of<TvezSubreport>(),
             TClassRef::Of<TvezSysMemoView>(),
             TClassRef::Of<TvezStyleItem>(),
             TClassRef::Of<TvezNullBand>(),
             TClassRef::Of<TvezCustomLineView>(),
             TClassRef::Of<TvezDataPage>(),
         })
        RegisterClass(c);
}

}

void vezInitialize()
{
    if (Started)
        return;
    if (!Application)
        throw EInvalidOperation("The report engine starts after the application: create the application first");
    vezCS();
    vezDataSetList();
    vezGlobalVariables();
    vezParentForm();
    vezRegisterCursorPictures();
    vezLoadCursors();
    RegisterReportClasses();
    vezRegisterReportClass();
    // Scripts learn the system functions and the class library first, then
    // the report's classes.
    vezRegisterClassRTTI();
    vezResources().UpdateFSResources();
    Started = true;
}

void vezFinalize()
{
    vezFreeCS();
    vezFreeGlobalVariables();
    vezFreeDataSetList();
    vezFreeParentForm();
    Started = false;
}
