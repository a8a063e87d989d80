/*
 * Describes a fixed mailbox record as a structured parameter. The field table gives each field's
 * name, byte offset, type code and element count. The constructor hands that table to the base, so
 * every field is read out of the stored bytes by this layout. The value is shown by its first
 * field only.
 */
#include "vantor/AppParamMail.h"

#include "vantor/AppRecord.h"
#include "ParamSupport.h"

IMPLEMENT_DYNCREATE(CAppParamMail, CAppParamStruct)

IMPLEMENT_REGISTER_CLASS(CAppParamMail, "Param Mail")

namespace {

// The mailbox exchanged with the module: packed, machine byte order.
const CAppParamStruct::ST_STRUCTDESC kMailDesc[CAppParamMail::kMailFields] = {
    {"codef", 0, 0x12, 1},
    {"status", 2, 0x02, 1},
    {"ticuser_root", 4, 0x12, 1},
    {"piduser", 6, 0x13, 1},
    {"mode", 10, 0x12, 1},
    {"time", 12, 0x12, 1},
    {"stop", 14, 0x12, 1},
    {"nfonc", 16, 0x12, 1},
    {"ncard", 18, 0x12, 1},
    {"nchan", 20, 0x12, 1},
    {"nes", 22, 0x12, 1},
    {"nb", 24, 0x12, 1},
    {"typvar", 26, 0x12, 1},
    {"adr", 28, 0x13, 1},
    {"ticuser_dispcyc", 32, 0x12, 1},
    {"ticuser_protocol", 34, 0x12, 1},
    {"user_threadID", 36, 0x13, 1},
    {"dispcyc_version", 40, 0x12, 1},
    {"DifUserParam", 42, 0x13, 1},
    {"filler", 46, 0x12, 1},
    {"data", 48, 0x2011, 1536},
};

} // namespace

CAppParamMail::CAppParamMail()
{
    // Declaring here fixes the layout and the maximum size before any record is loaded, so
    // Serialize can pad short stored data to the full size.
    DeclareStructure(kMailDesc, kMailFields, kMailSize);
}

CAppParamMail::~CAppParamMail() = default;

void CAppParamMail::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateKindProfile(pResources, "CAppParamMail", "Mail", "Param Mail", FALSE);
}

void CAppParamMail::Serialize(CAppRecord* pRecord)
{
    CAppParamStruct::Serialize(pRecord);
}

BOOL CAppParamMail::_GetFmtValue(CString& strText, CAppResources* /*pResources*/)
{
    strText = "Codef : " + static_cast<CString>(GetField(0));
    return TRUE;
}
