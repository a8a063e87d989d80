/*
 * A sheet page that builds an explicit CIP request (a service code, a class/instance/optional
 * attribute path and data bytes) and sends it to an EtherNet/IP device at an IP address through a
 * dynamic device held from the driver, then shows the reply data and the status. The dialog
 * template is built in code, registered once per module, and its texts are translated to French
 * when that is the resource language. A single send runs on the UI thread: Send holds the device,
 * sends, frees it and parses the reply. In continue mode, OnContinue copies the request into
 * ST_REQUEST_COPY, and a worker thread repeats it every 500 ms until the stop event is set or a
 * send fails; each result is posted back through queued calls on m_pReceiver, so ShowReply runs on
 * the UI thread. ValidateObjectFields fills m_dwClass, m_dwInstance and m_dwAttribute, which
 * BuildPath turns into path bytes.
 */
#include "user/UserLnkEIPOnlineAction.h"

#include "user/DiagTick.h"
#include "user/DriverAccess.h"
#include "user/OnlineEdsDevice.h"
#include "user/ToolEIPStatus.h"

#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppSheet.h"
#include "vantor/AppTools.h"
#include "vantor/VantorResource.h"

#include "nethra/Nethra.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"
#include "platform/ui/WaitCursor.h"

#include <QMetaObject>
#include <QObject>

#include <cstring>

IMPLEMENT_DYNCREATE(CUserLnkEIPOnlineAction, CAppLnkSheet)
IMPLEMENT_CORE_REGISTER_RECORD(CUserLnkEIPOnlineAction, "Link Online EIP Action")

namespace {

using W = CUserLnkEIPOnlineAction;

// IDs start at 1 and index both string tables. An ID missing from a table loads as "String N not
// found".
enum : unsigned
{
    IDS_CLASS_RANGE = 1,
    IDS_INSTANCE_RANGE,
    IDS_ATTRIBUTE_RANGE,
    IDS_SERVICE_RANGE,
    IDS_NO_DEVICE,
    IDS_TRANSPORT_ERROR,
    IDS_BAD_BUFFER,
    IDS_CIP_STATUS,
    IDS_REPEATED_STATUS,
};

// The format specifiers must match what the callers pass. For example, IDS_TRANSPORT_ERROR takes
// the status twice and then the extended status twice (decimal, then hex).
const ST_STRING_RESOURCE kOnlineActionEnglish[] = {
    {IDS_CLASS_RANGE, "The class must be included in the [%u,%u] interval."},
    {IDS_INSTANCE_RANGE, "The instance must be included in the [%u,%u] interval."},
    {IDS_ATTRIBUTE_RANGE, "The attribute must be empty or included in the [%u,%u] interval."},
    {IDS_SERVICE_RANGE, "The service value must be between %d and %d."},
    {IDS_NO_DEVICE, "Cannot create a dynamic device. Status %lu (0x%X)."},
    {IDS_TRANSPORT_ERROR, "Error. Status %lu (0x%X). Extended status %lu (0x%X)."},
    {IDS_BAD_BUFFER, "Error: bad buffer size"},
    {IDS_CIP_STATUS, "CIP Status: 0x%X."},
    {IDS_REPEATED_STATUS, "Status = %d (0x%X), Status EtherNet/IP = %d (0x%X)"},
};
// Uses the same IDs and the same specifiers in the same order, because callers pass one argument
// list for either language.
const ST_STRING_RESOURCE kOnlineActionFrench[] = {
    {IDS_CLASS_RANGE, "La classe doit être comprise dans l'intervalle [%u,%u]."},
    {IDS_INSTANCE_RANGE, "L'instance doit être comprise dans l'intervalle [%u,%u]."},
    {IDS_ATTRIBUTE_RANGE, "L'attribut doit être vide ou compris dans l'intervalle [%u,%u]."},
    {IDS_SERVICE_RANGE, "La valeur du service doit être comprise entre %d et %d."},
    {IDS_NO_DEVICE, "Impossible de créer un équipement dynamique. Statut %lu (0x%X)."},
    {IDS_TRANSPORT_ERROR, "Erreur. Statut %lu (0x%X). Statut étendu %lu (0x%X)."},
    {IDS_BAD_BUFFER, "Erreur : taille de tampon incorrecte"},
    {IDS_CIP_STATUS, "Statut CIP : 0x%X."},
    {IDS_REPEATED_STATUS, "Statut = %d (0x%X), Statut EtherNet/IP = %d (0x%X)"},
};

// The bundle is built once, on the first call. Both the UI thread and the continue worker call
// this function. An unknown ID yields a placeholder text instead of an empty string.
CString LoadActionString(unsigned nId)
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.eipaction", kOnlineActionEnglish, kOnlineActionFrench);
    CString strText;
    if (!s_bundle.LoadString(nId, strText))
        strText = CheckedFormat("String %d not found", static_cast<int>(nId));
    return strText;
}

// Pairs a displayed service name with the code stored as the combo item's data.
struct ST_SERVICE
{
    const char* pszName;
    DWORD dwCode;
};
// The order sets the combo indices. Item 0, code 0, means the number is typed by the user.
// OnUserInit selects index 1 (Get_Attributes_Single, 0x0E) as the default, so reordering the table
// changes that default.
const ST_SERVICE kServices[] = {
    {"Customer Service", 0},
    {"Get_Attributes_Single", 0x0E},
    {"Set_Attributes_Single", 0x10},
    {"Get_Attributes_All", 0x01},
    {"Set_Attributes_All", 0x02},
    {"Apply_Attributes", 0x0D},
    {"Reset", 0x05},
    {"Start", 0x06},
    {"Stop", 0x07},
    {"Create", 0x08},
    {"Delete", 0x09},
    {"Restore", 0x15},
    {"Save", 0x16},
    {"Get Member", 0x18},
    {"Set Member", 0x19},
    {"Insert Member", 0x1A},
    {"Remove Member", 0x1B},
    {"Find_Next_Object_Instance", 0x11},
    {"No Operation (NOP)", 0x17},
};

// The window's own texts in French; the service names stay the CIP names.
const ST_TEMPLATE_TEXT kOnlineActionTemplateFrench[] = {
    {"Device", "Équipement"},
    {"IP Address", "Adresse IP"},
    {"Request", "Requête"},
    {"Service", "Service"},
    {"Number", "Numéro"},
    {"Class", "Classe"},
    {"Instance", "Instance"},
    {"Attribute", "Attribut"},
    {"Enter Path", "Saisir le chemin"},
    {"Data", "Données"},
    {"Send", "Envoi"},
    {"Connected", "Connecté"},
    {"Unconnected", "Non connecté"},
    {"&Send to Device", "&Envoyer à l'équipement"},
    {"Continue (500ms)", "En continu (500 ms)"},
    {"Requests", "Requêtes"},
    {"Receive", "Réception"},
    {"Status", "Statut"},
};

// Size of the reply buffer handed to the driver. The reply length the driver returns is clamped to
// this before parsing.
constexpr WORD kMaxReplyBytes = 1584;
// Pause between repeated sends. Setting the stop event cuts the pause short.
constexpr DWORD kRepeatMs = 500;

// Returns at once if a template with IDD is already registered. Otherwise it lays out the controls
// in dialog units, swaps texts that match kOnlineActionTemplateFrench exactly when the language is
// French, and registers the result. RegisterTemplate, OnUserCreate and the template-source hook
// all call it.
void EnsureOnlineActionTemplate()
{
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), W::IDD, tpl))
        return;
    tpl.nID = W::IDD;
    tpl.dwStyle = WS_CHILD | DS_SETFONT;
    tpl.cx = 422;
    tpl.cy = 278;
    tpl.strFontFace = "MS Sans Serif";
    tpl.nFontSize = 8;
    const DWORD dwEdit = WS_VISIBLE | WS_BORDER | WS_TABSTOP;
    const DWORD dwCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    const DWORD dwLabel = WS_VISIBLE;
    // Each item gets extended style 0. ID -1 marks labels and group boxes that are never bound to
    // a control.
    auto add = [&](int nId, const char* pszClass, const char* pszText, DWORD dwStyle, int x, int y, int cx, int cy) {
        tpl.items.push_back({nId, pszClass, pszText, dwStyle, 0, x, y, cx, cy});
    };
    add(-1, "BUTTON", "Device", WS_VISIBLE | BS_GROUPBOX, 7, 4, 200, 30);
    add(-1, "STATIC", "IP Address", dwLabel, 14, 17, 50, 10);
    add(W::IDC_ADDRESS, VantorMaskAddrClassName(), "", dwEdit, 70, 15, 110, 13);
    add(-1, "BUTTON", "Request", WS_VISIBLE | BS_GROUPBOX, 7, 36, 200, 114);
    add(-1, "STATIC", "Service", dwLabel, 14, 50, 40, 10);
    add(W::IDC_SERVICE_NAME, "COMBOBOX", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 48, 48, 98, 120);
    add(-1, "STATIC", "Number", dwLabel, 150, 50, 30, 10);
    add(W::IDC_SERVICE_NUMBER, "EDIT", "", dwEdit, 180, 48, 22, 12);
    add(-1, "STATIC", "Class", dwLabel, 14, 66, 40, 10);
    add(W::IDC_CLASS, "EDIT", "", dwEdit, 56, 64, 60, 12);
    add(-1, "STATIC", "Instance", dwLabel, 14, 80, 40, 10);
    add(W::IDC_INSTANCE, "EDIT", "", dwEdit, 56, 78, 60, 12);
    add(W::IDC_ATTRIBUTE_CHECK, "BUTTON", "Attribute", dwCheck, 14, 94, 42, 10);
    add(W::IDC_ATTRIBUTE, "EDIT", "", dwEdit, 56, 92, 60, 12);
    add(W::IDC_ENTER_PATH, "BUTTON", "Enter Path", dwCheck, 130, 66, 70, 10);
    add(W::IDC_PATH, "EDIT", "", dwEdit, 130, 78, 72, 26);
    add(-1, "STATIC", "Data", dwLabel, 14, 110, 40, 10);
    add(W::IDC_DATA, "EDIT", "", dwEdit, 56, 108, 146, 38);
    add(-1, "BUTTON", "Send", WS_VISIBLE | BS_GROUPBOX, 214, 4, 201, 64);
    // WS_GROUP on the first radio button starts a group, so Connected and Unconnected clear each
    // other when clicked.
    add(W::IDC_CONNECTED, "BUTTON", "Connected", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 220, 17,
        60, 10);
    add(W::IDC_UNCONNECTED, "BUTTON", "Unconnected", WS_VISIBLE | BS_AUTORADIOBUTTON, 286, 17, 70, 10);
    // Wide enough for the French texts.
    add(W::IDC_SEND, "BUTTON", "&Send to Device", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 220, 32, 96, 16);
    add(W::IDC_CONTINUE, "BUTTON", "Continue (500ms)", dwCheck, 322, 35, 88, 10);
    add(-1, "STATIC", "Requests", dwLabel, 220, 53, 40, 10);
    add(W::IDC_COUNTER, "STATIC", "", dwLabel, 262, 53, 80, 10);
    add(-1, "BUTTON", "Receive", WS_VISIBLE | BS_GROUPBOX, 7, 152, 408, 92);
    add(W::IDC_RECEIVE, "EDIT", "", dwEdit, 14, 164, 394, 74);
    add(-1, "STATIC", "Status", dwLabel, 7, 248, 40, 10);
    add(W::IDC_STATUS, "EDIT", "", dwEdit | ES_AUTOHSCROLL, 7, 259, 408, 13);
    // Matching is on the whole text. Items with empty text, and texts with no entry, keep their
    // English text.
    if (GetResourceLanguage() == LANGUAGE_FRENCH)
        for (ST_DLG_ITEM& item : tpl.items)
            for (const ST_TEMPLATE_TEXT& text : kOnlineActionTemplateFrench)
                if (item.strText == text.pszText)
                    item.strText = text.pszOther;
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

// A field's value in the base it shows; FALSE when it is not a number.
BOOL FieldValue(CAppCtrlEditNumeric* pEdit, ULONGLONG& ullValue)
{
    // Blank text and any exception from StringToInt64 both give FALSE. No range check is done
    // here; ValidateObjectFields caps the value at 65535.
    const CString strText = pEdit->GetWindowText().Trim();
    if (strText.IsEmpty())
        return FALSE;
    try {
        ullValue = CAppTools::StringToInt64(strText, FALSE, pEdit->GetBase());
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

// Wraps the value as a LONG variant. The callers pass only 0 or a code from kServices.
void SetNumber(CAppCtrlEditNumeric* pEdit, DWORD dwValue)
{
    pEdit->SetValue(CAppVariant(COleVariant(static_cast<LONG>(dwValue))));
}

// Writes one logical segment. A value below 256 takes 8-bit form (small type byte, then the
// value). A larger value takes 16-bit form (large type byte, a 0 pad byte, then the value
// little-endian). For example, class 1 gives 20 01, and class 0x1234 gives 21 00 34 12. Only the
// low 16 bits are written.
void AppendSegment(CByteArray& arr, BYTE bySmall, BYTE byLarge, DWORD dwValue)
{
    if (dwValue < 256) {
        arr.Add(bySmall);
        arr.Add(static_cast<BYTE>(dwValue));
    } else {
        arr.Add(byLarge);
        arr.Add(0);
        arr.Add(static_cast<BYTE>(dwValue & 0xFF));
        arr.Add(static_cast<BYTE>((dwValue >> 8) & 0xFF));
    }
}

} // namespace

// Lets the template be registered before any page is created.
void CUserLnkEIPOnlineAction::RegisterTemplate()
{
    EnsureOnlineActionTemplate();
}

void CUserLnkEIPOnlineAction::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserLnkEIPOnlineAction");
}

// The receiver QObject belongs to the constructing thread. Functors queued to it through
// invokeMethod therefore run in that thread's event loop, not on the worker.
CUserLnkEIPOnlineAction::CUserLnkEIPOnlineAction() : m_pReceiver(std::make_unique<QObject>()) {}

// Joins the worker before members are destroyed, because the worker and the calls it posts use
// this object.
CUserLnkEIPOnlineAction::~CUserLnkEIPOnlineAction()
{
    StopThread();
}

// The template must exist before AddView loads the view by IDD.
void CUserLnkEIPOnlineAction::OnUserCreate()
{
    EnsureOnlineActionTemplate();
    AddView(IDD, CString());
}

// Controls are bound first, because OnServiceSelect and BuildPath use them at the end. The
// attribute field starts disabled, matching m_bAttribute being read only after its box is clicked.
BOOL CUserLnkEIPOnlineAction::OnUserInit()
{
    m_pAddress = AddCtrl(IDC_ADDRESS, new CAppMaskAddrCtl(4, '.', "%03d", 255));
    m_pClass = AddCtrl(IDC_CLASS, new CAppCtrlEditNumeric(1));
    m_pInstance = AddCtrl(IDC_INSTANCE, new CAppCtrlEditNumeric(1));
    m_pAttributeCheck = AddCtrl(IDC_ATTRIBUTE_CHECK, new CAppCtrlCheck);
    m_pAttribute = AddCtrl(IDC_ATTRIBUTE, new CAppCtrlEditNumeric(1));
    // Class, instance and attribute accept decimal or hexadecimal. The m_dw members are updated
    // only by ValidateObjectFields, not by these initial values.
    for (CAppCtrlEditNumeric* pEdit : {m_pClass, m_pInstance, m_pAttribute}) {
        pEdit->SetValideBase(CAppTools::EN_BASE_DEC | CAppTools::EN_BASE_HEX);
        SetNumber(pEdit, 0);
    }
    m_pAttribute->EnableWindow(FALSE);
    m_pNumber = AddCtrl(IDC_SERVICE_NUMBER, new CAppCtrlEditNumeric(0));
    SetNumber(m_pNumber, 0);
    m_pName = AddCtrl(IDC_SERVICE_NAME, new CAppCtrlCombo);
    m_pEnterPath = AddCtrl(IDC_ENTER_PATH, new CAppCtrlCheck);
    m_pPath = AddCtrl(IDC_PATH, new CAppCtrlEditDump(0));
    m_pData = AddCtrl(IDC_DATA, new CAppCtrlEditDump(0));
    m_pConnected = AddCtrl(IDC_CONNECTED, new CAppCtrlCheck);
    m_pUnconnected = AddCtrl(IDC_UNCONNECTED, new CAppCtrlCheck);
    m_pSend = AddCtrl(IDC_SEND, new CAppCtrlButton);
    m_pContinue = AddCtrl(IDC_CONTINUE, new CAppCtrlCheck);
    m_pCounter = AddCtrl(IDC_COUNTER, new CAppCtrlStatic);
    m_pReceive = AddCtrl(IDC_RECEIVE, new CAppCtrlEditDump(0));
    m_pStatus = AddCtrl(IDC_STATUS, new CAppCtrlEditString(255));
    // The path, data and reply dumps share their display settings. Only bytes per row differ: 8, 7
    // and 16.
    for (CAppCtrlEditDump* pDump : {m_pPath, m_pData, m_pReceive}) {
        pDump->SetFormat(0);
        pDump->SetBase(1);
        pDump->SetSigne(false);
    }
    // The path stays read-only, mirroring BuildPath, unless Enter Path is checked.
    m_pPath->SetBPR(8);
    m_pPath->MySetReadOnly(true);
    m_pData->SetBPR(7);
    // The editor limits typing to MAX_DATA_BYTES. Send and OnContinue truncate again before
    // building the request.
    m_pData->SetMaxLength(MAX_DATA_BYTES);
    m_pReceive->SetBPR(16);
    m_pReceive->ShowAscii(TRUE);
    m_pReceive->MySetReadOnly(true);
    // Only the radio button is set here. m_dwSendMode changes when a radio is clicked, through
    // OnUserChange.
    m_pUnconnected->SetValue(BST_CHECKED);
    // Outside expert mode, the path cannot be typed by hand and is always generated.
    if (!IsExpertMode()) {
        m_pEnterPath->ShowWindow(SW_HIDE);
        m_pPath->ShowWindow(SW_HIDE);
    }

    // The selected device of the network tree, else the last target.
    CByteArray arrAddress;
    CBaseLnkConfig* pNetwork = GetNetConfigLink();
    CAppParam* pNode = pNetwork != nullptr ? pNetwork->GetSelectedNode() : nullptr;
    // Any null link in the chain (no network link, no selected node, no group, no NET_IPADDR)
    // leaves arrAddress empty.
    CAppParam* pIp = pNode != nullptr && pNode->GetGroup() != nullptr ? pNode->GetGroup()->_GetAt("NET_IPADDR") : nullptr;
    if (pIp != nullptr)
        pIp->GetData(arrAddress);
    // With fewer than four bytes, the stored online address is used instead. OnUserExit saves that
    // address through SetOnlineIpAddress.
    if (arrAddress.GetSize() < 4) {
        arrAddress.SetSize(4);
        GetOnlineIpAddress(arrAddress.GetData());
    }
    // Trims a longer parameter value to the four bytes the mask control shows.
    arrAddress.SetSize(4);
    m_pAddress->SetData(arrAddress);

    for (const ST_SERVICE& service : kServices)
        m_pName->AddItem(service.dwCode, service.pszName);
    // Selecting index 1 makes OnServiceSelect put 0x0E in the number field and lock it.
    m_pName->SetCurrentItem(1);
    OnServiceSelect();
    BuildPath();
    // Clears any stop signal left set, so a later continue run does not end at its first wait.
    m_stop.ResetEvent();
    if (CAppSheet* pSheet = GetHostSheet())
        pSheet->EnableClose(TRUE);
    return CAppLnkSheet::OnUserInit();
}

// Saves the address only when all four bytes are readable.
BOOL CUserLnkEIPOnlineAction::OnUserExit()
{
    BYTE abyAddress[4];
    if (ReadAddress(abyAddress))
        SetOnlineIpAddress(abyAddress);
    return CAppLnkSheet::OnUserExit();
}

// Copies exactly four bytes. Returns FALSE when the control is missing or holds fewer bytes;
// callers then send nothing.
BOOL CUserLnkEIPOnlineAction::ReadAddress(BYTE* pbyAddress)
{
    CByteArray arr;
    if (m_pAddress == nullptr || !m_pAddress->GetData(arr) || arr.GetSize() < 4)
        return FALSE;
    std::memcpy(pbyAddress, arr.GetData(), 4);
    return TRUE;
}

// Checks the class and instance, plus the attribute only when m_bAttribute is set. Each value must
// parse and be at most 65535. Values are stored as it goes, so a failure on a later field leaves
// the earlier ones updated. The first bad field gets the range message, and its text is selected
// and focused.
BOOL CUserLnkEIPOnlineAction::ValidateObjectFields()
{
    struct
    {
        CAppCtrlEditNumeric* pEdit;
        DWORD* pdwValue;
        unsigned nText;
        BOOL bUsed;
    } fields[] = {
        {m_pClass, &m_dwClass, IDS_CLASS_RANGE, TRUE},
        {m_pInstance, &m_dwInstance, IDS_INSTANCE_RANGE, TRUE},
        {m_pAttribute, &m_dwAttribute, IDS_ATTRIBUTE_RANGE, m_bAttribute},
    };
    for (const auto& field : fields) {
        if (!field.bUsed)
            continue;
        ULONGLONG ullValue = 0;
        // For example, a hexadecimal field holding 10000 (65536) is rejected the same way as blank
        // or unparsable text.
        if (!FieldValue(field.pEdit, ullValue) || ullValue > 65535) {
            AfxMessageBox(CheckedFormat(LoadActionString(field.nText), 0u, 65535u), MB_OK);
            field.pEdit->SetSel(0, -1);
            field.pEdit->SetFocus();
            return FALSE;
        }
        *field.pdwValue = static_cast<DWORD>(ullValue);
    }
    return TRUE;
}

// Each change first revalidates the object fields. On failure it returns TRUE without acting or
// calling the base handler, so, for example, Send does nothing while a field is bad. Enter Path
// and the attribute box also return before the base handler.
BOOL CUserLnkEIPOnlineAction::OnUserChange(UINT nID)
{
    if (!ValidateObjectFields())
        return TRUE;
    switch (nID) {
    case IDC_CLASS:
    case IDC_INSTANCE:
    case IDC_ATTRIBUTE:
        BuildPath();
        break;
    case IDC_SEND:
        Send();
        break;
    case IDC_SERVICE_NAME:
        OnServiceSelect();
        break;
    case IDC_ENTER_PATH:
        OnEnterPath();
        return TRUE;
    case IDC_ATTRIBUTE_CHECK:
        OnAttributeCheck();
        BuildPath();
        return TRUE;
    case IDC_CONTINUE:
        OnContinue();
        break;
    case IDC_CONNECTED:
        // This value is passed to the driver as the send mode: 1 for connected, 0 for unconnected.
        m_dwSendMode = 1;
        break;
    case IDC_UNCONNECTED:
        m_dwSendMode = 0;
        break;
    default:
        break;
    }
    return CAppLnkSheet::OnUserChange(nID);
}

// Code 0 ("Customer Service"), or no selection (index below 0), opens the number field, resets it
// to 0 and focuses it. Any other code is shown in the field and locked there.
void CUserLnkEIPOnlineAction::OnServiceSelect()
{
    const int nItem = m_pName->GetCurrentItem();
    const DWORD dwCode = nItem >= 0 ? m_pName->GetValue(nItem) : 0;
    if (dwCode != 0) {
        SetNumber(m_pNumber, dwCode);
        m_pNumber->EnableWindow(FALSE);
    } else {
        m_pNumber->EnableWindow(TRUE);
        SetNumber(m_pNumber, 0);
        m_pNumber->SetFocus();
    }
}

// Validates at once so that m_dwAttribute holds the field's value before OnUserChange calls
// BuildPath.
void CUserLnkEIPOnlineAction::OnAttributeCheck()
{
    m_bAttribute = m_pAttributeCheck->GetValue() == BST_CHECKED;
    m_pAttribute->EnableWindow(m_bAttribute);
    if (m_bAttribute)
        ValidateObjectFields();
}

// Unchecking discards a hand-typed path by regenerating it from the fields.
void CUserLnkEIPOnlineAction::OnEnterPath()
{
    if (m_pEnterPath->GetValue() == BST_CHECKED) {
        m_pPath->MySetReadOnly(false);
    } else {
        m_pPath->MySetReadOnly(true);
        BuildPath();
    }
    m_pPath->Invalidate();
}

// Order is class, then instance, then the optional attribute. For example, class 1, instance 1 and
// attribute 7 give 20 01 24 01 30 07.
void CUserLnkEIPOnlineAction::BuildPath()
{
    CByteArray arrPath;
    AppendSegment(arrPath, 0x20, 0x21, m_dwClass);
    AppendSegment(arrPath, 0x24, 0x25, m_dwInstance);
    if (m_bAttribute)
        AppendSegment(arrPath, 0x30, 0x31, m_dwAttribute);
    m_pPath->SetData(arrPath);
}

// Disabling saves each input's enabled state and the two editors' read-only state, then locks
// them. Enabling restores those saved states. Calls are meant to alternate FALSE then TRUE,
// because an enable restores whatever was saved last.
void CUserLnkEIPOnlineAction::EnableInputs(BOOL bEnable)
{
    CWnd* inputs[] = {m_pAddress, m_pClass,    m_pInstance, m_pAttributeCheck, m_pAttribute,
                      m_pNumber,  m_pName,     m_pEnterPath, m_pConnected,     m_pUnconnected};
    // Ties the ten inputs to the size of m_abEnabled, so adding an input needs a matching slot.
    static_assert(sizeof inputs / sizeof inputs[0] == sizeof m_abEnabled / sizeof m_abEnabled[0]);
    if (!bEnable) {
        for (size_t i = 0; i < std::size(inputs); ++i) {
            m_abEnabled[i] = inputs[i]->IsWindowEnabled();
            inputs[i]->EnableWindow(FALSE);
        }
        m_bPathReadOnly = m_pPath->IsReadOnly();
        m_bDataReadOnly = m_pData->IsReadOnly();
        m_pPath->MySetReadOnly(true);
        m_pData->MySetReadOnly(true);
    } else {
        for (size_t i = 0; i < std::size(inputs); ++i)
            inputs[i]->EnableWindow(m_abEnabled[i]);
        m_pPath->MySetReadOnly(m_bPathReadOnly);
        m_pData->MySetReadOnly(m_bDataReadOnly);
    }
}

// The service number is always parsed as decimal and must be 0 to 255. Blank or unparsable text
// gets the same range message.
BOOL CUserLnkEIPOnlineAction::ReadService(BYTE& byService)
{
    ULONGLONG ullValue = 0;
    const CString strText = m_pNumber->GetWindowText().Trim();
    BOOL bNumber = !strText.IsEmpty();
    try {
        if (bNumber)
            ullValue = CAppTools::StringToInt64(strText, FALSE, CAppTools::EN_BASE_DEC);
    } catch (...) {
        bNumber = FALSE;
    }
    if (!bNumber || ullValue > 255) {
        m_pNumber->SetSel(0, -1);
        m_pNumber->SetFocus();
        AfxMessageBox(CheckedFormat(LoadActionString(IDS_SERVICE_RANGE), 0, 255), MB_OK);
        return FALSE;
    }
    byService = static_cast<BYTE>(ullValue);
    return TRUE;
}

// Layout: service byte, path size in 16-bit words, path padded to an even length, then data. For
// example, a 6-byte path gives size 3 with no pad, and a 5-byte path gives size 3 plus one 0 pad
// byte.
std::vector<std::uint8_t> CUserLnkEIPOnlineAction::BuildRequest(BYTE byService, const CByteArray& arrPath,
                                                                const CByteArray& arrData)
{
    const size_t nPath = static_cast<size_t>(arrPath.GetSize());
    std::vector<std::uint8_t> request;
    request.reserve(2 + nPath + 1 + static_cast<size_t>(arrData.GetSize()));
    request.push_back(byService);
    request.push_back(static_cast<std::uint8_t>((nPath + 1) / 2));
    request.insert(request.end(), arrPath.GetData(), arrPath.GetData() + nPath);
    if (nPath % 2 != 0)
        request.push_back(0);
    request.insert(request.end(), arrData.GetData(), arrData.GetData() + arrData.GetSize());
    return request;
}

// Locks the inputs and clears the status and reply. Then it holds a dynamic device for the
// address, reads the path and data, reads the service, sends under a wait cursor and parses the
// reply. Every exit re-enables the inputs. Once the device is held, each path frees it, including
// when ReadService fails.
void CUserLnkEIPOnlineAction::Send()
{
    EnableInputs(FALSE);
    m_pStatus->SetValue(CString());
    CByteArray arrEmpty;
    m_pReceive->SetData(arrEmpty);
    BYTE abyAddress[4];
    if (!ReadAddress(abyAddress)) {
        EnableInputs(TRUE);
        return;
    }
    CDriverAccess& driver = GetDriverAccess();
    BYTE byDevice = 0;
    DWORD dwStatus = 0;
    if (!driver.DynDeviceHold(&byDevice, abyAddress, &dwStatus)) {
        m_pStatus->SetValue(CheckedFormat(LoadActionString(IDS_NO_DEVICE), dwStatus, dwStatus));
        EnableInputs(TRUE);
        return;
    }
    CByteArray arrPath;
    CByteArray arrData;
    m_pPath->GetData(arrPath);
    m_pData->GetData(arrData);
    // Bytes beyond the limits are dropped, not rejected.
    if (arrPath.GetSize() > MAX_PATH_BYTES)
        arrPath.SetSize(MAX_PATH_BYTES);
    if (arrData.GetSize() > MAX_DATA_BYTES)
        arrData.SetSize(MAX_DATA_BYTES);
    BYTE byService = 0;
    if (!ReadService(byService)) {
        driver.DynDeviceFree(byDevice);
        EnableInputs(TRUE);
        return;
    }
    const std::vector<std::uint8_t> request = BuildRequest(byService, arrPath, arrData);
    std::vector<BYTE> reply(kMaxReplyBytes);
    WORD wReply = kMaxReplyBytes;
    DWORD dwExtStatus = 0;
    BOOL bOk = FALSE;
    {
        CWaitCursor wait;
        // An oversized request is never sent. bOk stays FALSE and the transport-error message
        // reports STATUS_BAD_ARGUMENT.
        if (request.size() > MAX_REQUEST_BYTES) {
            dwStatus = STATUS_BAD_ARGUMENT; // the driver cannot take it: nothing goes out
        } else {
            bOk = driver.DynDeviceSendReceive(byDevice, m_dwSendMode, static_cast<WORD>(request.size()),
                                              request.data(), &wReply, reply.data(), &dwStatus, &dwExtStatus);
        }
        // The device is freed inside the wait-cursor scope, whether or not the request went out.
        driver.DynDeviceFree(byDevice);
    }
    // A driver failure that left both statuses at 0 is reported as STATUS_EMPTY_REPLY, so the
    // message never shows a zero status for a failure.
    if (!bOk || dwStatus != 0 || dwExtStatus != 0) {
        if (dwStatus == 0 && dwExtStatus == 0)
            dwStatus = STATUS_EMPTY_REPLY;
        m_pStatus->SetValue(
            CheckedFormat(LoadActionString(IDS_TRANSPORT_ERROR), dwStatus, dwStatus, dwExtStatus, dwExtStatus));
        EnableInputs(TRUE);
        return;
    }
    // Clamps the length the driver reported, so parsing never indexes past the 1584-byte buffer.
    const size_t nReply = std::min<size_t>(wReply, reply.size());
    // Needs at least four bytes: byte 2 is the general status, and byte 3 is the count of
    // additional 16-bit status words.
    if (nReply < 4) {
        AfxMessageBox(LoadActionString(IDS_BAD_BUFFER), MB_OK);
        EnableInputs(TRUE);
        return;
    }
    const BYTE byGeneral = reply[2];
    if (byGeneral == 0) {
        // Header size is 4 + 2 × reply[3]. For example, reply[3] = 1 gives a 6-byte header, so a
        // 10-byte reply shows 4 data bytes. A non-zero general status shows no data, only the
        // status text.
        const size_t nHeader = 4 + 2 * static_cast<size_t>(reply[3]);
        if (nReply < nHeader) {
            AfxMessageBox(LoadActionString(IDS_BAD_BUFFER), MB_OK);
            EnableInputs(TRUE);
            return;
        }
        CByteArray arrReply;
        arrReply.SetSize(static_cast<INT_PTR>(nReply - nHeader));
        // The copy is skipped when there are no data bytes, because arrReply is then empty.
        if (nReply > nHeader)
            std::memcpy(arrReply.GetData(), reply.data() + nHeader, nReply - nHeader);
        m_pReceive->SetData(arrReply);
    }
    CString strText;
    // The status text is appended after "CIP Status: 0xNN." for success and error alike.
    GetCipStatusText(byGeneral, strText);
    m_pStatus->SetValue(CheckedFormat(LoadActionString(IDS_CIP_STATUS), unsigned(byGeneral)) + strText);
    EnableInputs(TRUE);
}

// Unchecking restores the inputs, sets the stop event and re-enables Send. The worker ends at its
// next wait and is joined on the next start or in StopThread. Checking locks the inputs, builds a
// self-contained copy of the request so the worker reads no control, and then starts the worker.
void CUserLnkEIPOnlineAction::OnContinue()
{
    if (m_pContinue->GetValue() != BST_CHECKED) {
        EnableInputs(TRUE);
        m_stop.SetEvent();
        m_pSend->EnableWindow(TRUE);
        return;
    }
    EnableInputs(FALSE);
    m_stop.ResetEvent();
    m_pSend->EnableWindow(FALSE);
    ST_REQUEST_COPY copy;
    BYTE byService = 0;
    // An incomplete address or a service code over a byte starts nothing.
    if (!ReadAddress(copy.abyAddress) || !ReadService(byService)) {
        m_pContinue->SetValue(BST_UNCHECKED);
        EnableInputs(TRUE);
        m_pSend->EnableWindow(TRUE);
        return;
    }
    CByteArray arrPath;
    CByteArray arrData;
    m_pPath->GetData(arrPath);
    m_pData->GetData(arrData);
    if (arrPath.GetSize() > MAX_PATH_BYTES)
        arrPath.SetSize(MAX_PATH_BYTES);
    if (arrData.GetSize() > MAX_DATA_BYTES)
        arrData.SetSize(MAX_DATA_BYTES);
    copy.request = BuildRequest(byService, arrPath, arrData);
    copy.dwSendMode = m_dwSendMode;
    if (m_thread.joinable())
        m_thread.join(); // a worker that has ended
    m_bThreadRunning = TRUE;
    // The copy is moved into the lambda and then into SendThread, so the worker owns its request.
    m_thread = std::thread([this, copy = std::move(copy)]() mutable { SendThread(std::move(copy)); });
}

// Sets g_bOnlineActionThreadRunning for the run. Holds the device once and then loops: send,
// parse, post the result to the UI thread, and wait 500 ms. The loop stops at the first failure
// (transport error or non-zero general status) or on stop. At the end it frees the device if it
// was held and resets the stop event.
void CUserLnkEIPOnlineAction::SendThread(ST_REQUEST_COPY copy)
{
    g_bOnlineActionThreadRunning = TRUE;
    CDriverAccess& driver = GetDriverAccess();
    BYTE byDevice = 0;
    DWORD dwStatus = 0;
    // The worker shows no box: an offline tool or a device that cannot be held ends it at once.
    const BOOL bHeld = driver.IsOnline() && driver.DynDeviceHold(&byDevice, copy.abyAddress, &dwStatus);
    DWORD dwCount = 0;
    BOOL bLastOk = bHeld;
    // When the device cannot be held, one status line is posted without touching the counter
    // (bCount FALSE), and the loop body never runs.
    if (!bHeld) {
        const CString strStatus = CheckedFormat(LoadActionString(IDS_REPEATED_STATUS), static_cast<int>(dwStatus),
                                                dwStatus, 0, 0u);
        QMetaObject::invokeMethod(m_pReceiver.get(), [this, strStatus] {
            ShowReply(strStatus, CByteArray(), 0, FALSE);
        }, Qt::QueuedConnection);
    }
    while (bLastOk) {
        std::vector<BYTE> reply(kMaxReplyBytes);
        WORD wReply = kMaxReplyBytes;
        DWORD dwExtStatus = 0;
        dwStatus = 0;
        // Checks run in order: oversized request, offline driver, failed send. A failed send that
        // left the status at 0 becomes STATUS_EMPTY_REPLY.
        if (copy.request.size() > MAX_REQUEST_BYTES)
            dwStatus = STATUS_BAD_ARGUMENT;
        else if (!driver.IsOnline())
            dwStatus = STATUS_OFFLINE;
        else if (!driver.DynDeviceSendReceive(byDevice, copy.dwSendMode, static_cast<WORD>(copy.request.size()),
                                              copy.request.data(), &wReply, reply.data(), &dwStatus, &dwExtStatus) &&
                 dwStatus == 0)
            dwStatus = STATUS_EMPTY_REPLY;
        const size_t nReply = std::min<size_t>(wReply, reply.size());
        // A short reply also becomes STATUS_EMPTY_REPLY, so reply[2] and reply[3] are read only
        // when at least four bytes arrived.
        if (dwStatus == 0 && nReply < 4)
            dwStatus = STATUS_EMPTY_REPLY;
        // The general status is read only after a transport success; otherwise it is posted as 0.
        const DWORD dwGeneral = dwStatus == 0 ? reply[2] : 0;
        // The counter wraps from 0xFFFFFFFF back to 1, never 0.
        dwCount = dwCount == 0xFFFFFFFFu ? 1 : dwCount + 1;
        CByteArray arrData;
        bLastOk = dwStatus == 0 && dwGeneral == 0;
        if (bLastOk) {
            // Unlike Send, a reply shorter than its header is not an error here; it just gives
            // empty data.
            const size_t nHeader = 4 + 2 * static_cast<size_t>(reply[3]);
            if (nReply > nHeader) {
                arrData.SetSize(static_cast<INT_PTR>(nReply - nHeader));
                std::memcpy(arrData.GetData(), reply.data() + nHeader, nReply - nHeader);
            }
        }
        const CString strStatus = CheckedFormat(LoadActionString(IDS_REPEATED_STATUS), static_cast<int>(dwStatus),
                                                dwStatus, static_cast<int>(dwGeneral), dwGeneral);
        // Status, data and count are captured by value, so the UI thread gets its own copies.
        QMetaObject::invokeMethod(m_pReceiver.get(), [this, strStatus, arrData, dwCount] {
            ShowReply(strStatus, arrData, dwCount, TRUE);
        }, Qt::QueuedConnection);
        // Stops after posting a failing result, or when stop is set during the 500 ms wait.
        if (!bLastOk || m_stop.Wait(kRepeatMs) == WAIT_OBJECT_0)
            break;
    }
    if (bHeld) {
        DWORD dwFree = 0;
        DynDevice_Free(byDevice, &dwFree); // no box from this thread
    }
    // Resetting stop here means the next run does not start already stopped.
    m_stop.ResetEvent();
    m_bThreadRunning = FALSE;
    g_bOnlineActionThreadRunning = FALSE;
}

// Runs on the UI thread. It ignores calls that arrive after StopThread set m_bClosing or after the
// status window is gone. bCount FALSE leaves the counter as it was.
void CUserLnkEIPOnlineAction::ShowReply(const CString& strStatus, const CByteArray& arrData, DWORD dwCount, BOOL bCount)
{
    if (m_bClosing || m_pStatus == nullptr || m_pStatus->m_hWnd == nullptr)
        return;
    if (bCount)
        m_pCounter->SetValue(CheckedFormat("%u", dwCount));
    m_pStatus->SetValue(strStatus);
    CByteArray arr;
    arr.Copy(arrData);
    m_pReceive->SetData(arr);
}

// Sets m_bClosing first, so ShowReply calls still queued do nothing. Then it signals stop and
// joins the worker under a wait cursor. The destructor calls it.
void CUserLnkEIPOnlineAction::StopThread()
{
    m_bClosing = TRUE;
    m_stop.SetEvent();
    if (m_thread.joinable()) {
        CWaitCursor wait;
        m_thread.join();
    }
    m_bThreadRunning = FALSE;
}

TARVIC_TEMPLATE_SOURCE(&EnsureOnlineActionTemplate);
