// The library module's start and end. This file is linked after every other
// object of the library, so its initialiser runs once all the library's
// classes have registered (static initialisers run in link order).
#include "platform/Module.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppException.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppStreamBin.h"
#include "vantor/VantorResource.h"

namespace {
AFX_EXTENSION_MODULE g_vantorModule;

struct CVantorModule
{
    CVantorModule()
    {
        if (AfxInitExtensionModule(g_vantorModule, AfxGetThisInstance()))
            CAppDynamic::VantorDefaultContext();
        // A new row of a multi-column group is a deep copy of its template,
        // then its property sheet runs.
        CAppRuleMultiColumnsGroup::SetCopier([](CAppParam* pTemplate) -> CAppParam* {
            CAppParam* pCopy = nullptr;
            try {
                CAppStreamBin::CloneRecord record;
                record.GetClone(pCopy, pTemplate);
            } catch (const CAppException&) {
                delete pCopy;
                return nullptr;
            }
            return pCopy;
        });
        CAppRuleMultiColumnsGroup::SetSheetRunner([](CAppResources* pResources, CAppParam* pRow) -> int {
            return pResources != nullptr ? static_cast<int>(pResources->OnProperties(pRow, nullptr)) : 1;
        });
    }
    ~CVantorModule() { AfxTermExtensionModule(g_vantorModule); }
} s_vantorModule;
}

void InitAppConfigLib()
{
    // The library's classes are in the process-wide run-time class table and
    // its strings in the module chain from the moment it loads; what remains is
    // to make sure its module record is set when a client starts first.
    AfxInitExtensionModule(g_vantorModule, AfxGetThisInstance());
    VantorResources();
}

CString VantorLoadString(UINT nId)
{
    CString strText;
    if (!VantorResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}
