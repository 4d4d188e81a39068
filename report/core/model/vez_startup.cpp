#include "report/core/model/vez_startup.h"

#include "platform/core/exception.h"
#include "platform/gui/application.h"
#include "platform/rtti/class_ref.h"
#include "report/core/model/vez_component.h"
#include "report/core/model/vez_cursors.h"
#include "report/core/model/vez_data_set.h"
#include "report/core/model/vez_dialog_control.h"
#include "report/core/model/vez_frame.h"
#include "report/core/model/vez_highlight.h"
#include "report/core/model/vez_line.h"
#include "report/core/model/vez_picture.h"
#include "report/core/model/vez_shape.h"
#include "report/core/model/vez_styles.h"
#include "report/core/model/vez_variables.h"
#include "report/core/model/vez_view.h"
#include "report/core/text/engine_resources.h"

namespace {

bool Started = false;

// The classes a template may name, in the order they are registered. The
// frame, the highlight and the style item are registered too but are read
// only as parts of other objects, never as elements of their own.
void RegisterReportClasses()
{
    // Their published properties first: a class is registered whole.
    vezRegisterViewClasses();
    for (const TClassRef& c : {
             TClassRef::Of<TvezFrame>(),
             TClassRef::Of<TvezHighlight>(),
             TClassRef::Of<TvezLineView>(),
             TClassRef::Of<TvezPictureView>(),
             TClassRef::Of<TvezShapeView>(),
             TClassRef::Of<TvezStyleItem>(),
             TClassRef::Of<TvezCustomLineView>(),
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
