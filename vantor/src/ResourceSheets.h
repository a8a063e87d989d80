// What the resources' sheet functions share with the rest of CAppResources.
#pragma once

#include "vantor/AppResources.h"

namespace ResourceSheets {
// The handlers a host or a test installed (SetSheetHandlers).
CAppResources::ST_SHEET_HANDLERS& SheetHandlers();
// Whether the parameter's profile offers at least one link entry for a sheet.
BOOL HasSheetLinks(CAppResources* pResources, CAppParam* pParam, CAppParamGroup* pProfile);
// Whether the left Control key is held (the debug mark of an XML load); never without a window layer.
BOOL IsDebugKeyHeld();
} // namespace ResourceSheets
