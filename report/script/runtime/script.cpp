#include "report/script/runtime/script.h"

TvsScript::TvsScript(TComponent* AOwner)
    : TComponent(AOwner)
{
}
