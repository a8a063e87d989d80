/*
 * Implements the shared fixture. SetUp prepares the application and a "CNF_TCP" resource set
 * holding the listed profiles, routes message boxes, desktop opens and output into recorders, and
 * clears the global modes. TearDown puts back the previous handlers and clears the modes again.
 * The node builders create parameters and attach them to a parent when one is given. The list
 * helpers find a row by its parameter's key. CutTexts and Shot process pending events before they
 * read or grab widgets.
 */
#include "PagesTestSupport.h"

#include "UiTestSupport.h"

#include "pages/controls/MFCCtrlList.h"

#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "vantor/AppStreamBin.h"

#include "platform/ui/DrawnTexts.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <memory>

void CPagesTest::SetUp()
{
    EnsureApp();
    m_resources.SetKey("CNF_TCP");
    m_resources.Init();
    // Gives each listed key a profile in m_resources before any test builds a page; keys that
    // already have one keep it.
    for (const char* pszKey : {"CHANNEL", "SLAVE_EIP", "GRP_MODULE", "CHASSIS_INFOS", "EQUIPMENT_PROFILE_EIP",
                               "CAppParamGroup", "CAppParamValue", "CAppParamNumeric", "CAppParamEnumSingle",
                               "CAppParamAddress", "CUserParamNumericEIP"})
        ProfileOf(pszKey);
    // The previous handler is saved so TearDown can restore it. Each box text is appended to
    // m_boxes, and m_nBoxAnswer is returned as the user's answer, IDOK unless a test changes it.
    m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
        m_boxes.emplace_back(strText.GetString());
        return m_nBoxAnswer;
    });
    m_previousOpen = SetDesktopOpenHandler([this](const CString& strTarget) {
        m_opened.emplace_back(strTarget.GetString());
        return TRUE;
    });
    SetOutputInterface(&m_output);
    // The modes are cleared here and again in TearDown, so a test neither sees nor leaves another
    // test's expert, support, diagnostic or modified state.
    SetExpertMode(FALSE);
    SetSupportMode(FALSE);
    SetDiagnosticMode(FALSE);
    SetModified(FALSE);
}

void CPagesTest::TearDown()
{
    SetOutputInterface(nullptr);
    SetMessageBoxHandler(m_previousBox);
    SetDesktopOpenHandler(m_previousOpen);
    SetExpertMode(FALSE);
    SetSupportMode(FALSE);
    SetDiagnosticMode(FALSE);
    SetModified(FALSE);
    // Clears any link seams a test installed.
    SetLinkSeams({});
}

CAppParamGroup* CPagesTest::AddGroup(CAppParamGroup* pParent, const char* pszKey, const char* pszAlias,
                                     const char* pszName)
{
    // The display name falls back to the key. A group made without a parent is returned unattached
    // and is left to the caller.
    auto* pGroup = new CAppParamGroup(pszName != nullptr ? pszName : pszKey);
    pGroup->SetKey(pszKey);
    if (pszAlias != nullptr)
        pGroup->SetAlias(pszAlias);
    if (pParent != nullptr)
        pParent->SetAt(pszKey, pGroup);
    return pGroup;
}

CAppParamValue* CPagesTest::AddText(CAppParamGroup* pParent, const char* pszKey, const char* pszText)
{
    // pParent is dereferenced without a check, so text and number nodes always need a parent.
    auto* pValue = new CAppParamValue(pszKey);
    pValue->SetValue(CString(pszText));
    pParent->SetAt(pszKey, pValue);
    return pValue;
}

CAppParamNumeric* CPagesTest::AddNumber(CAppParamGroup* pParent, const char* pszKey, long nValue)
{
    auto* pNumber = new CAppParamNumeric(pszKey);
    pNumber->SetType(VT_I4);
    pNumber->SetValue(nValue);
    pParent->SetAt(pszKey, pNumber);
    return pNumber;
}

CAppParamGroup* CPagesTest::ProfileOf(const char* pszKey)
{
    CAppParamGroup* pProfile = nullptr;
    if (m_resources.GetAt(pszKey, pProfile) && pProfile != nullptr)
        return pProfile;
    return m_resources.CreateProfile(pszKey);
}

std::string CPagesTest::Image(CAppParam* pNode)
{
    // Serialises the node and its sub-tree into a stream, then rewinds it so the whole image is
    // read from the first byte. The stream is freed on return.
    std::unique_ptr<CAppToolsBin::Stream> pStream(CAppStreamBin::CreateUndo(pNode));
    std::string strImage(pStream->GetLength(), '\0');
    pStream->Seek(0);
    pStream->_Read(strImage.data(), static_cast<UINT>(strImage.size()));
    return strImage;
}

int CPagesTest::RowOf(CMFCCtrlList& list, const char* pszKey)
{
    // Rows without a parameter are skipped, and the first row whose key matches wins.
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetRowParam(i) != nullptr && list.GetRowParam(i)->GetKey() == pszKey)
            return i;
    return -1;
}

std::string CPagesTest::ShownValue(CMFCCtrlList& list, const char* pszKey)
{
    const int nRow = RowOf(list, pszKey);
    // Column 1 is the value column; "<no row>" marks a key with no row.
    return nRow >= 0 ? list.GetItemText(nRow, 1).GetString() : "<no row>";
}

std::string CPagesTest::ShownDescription(CMFCCtrlList& list, const char* pszKey)
{
    // Newly selected, as a click makes it: focused first, so that the list lets it go.
    const int nRow = RowOf(list, pszKey);
    list.SelectRow(nRow);
    list.SetItemState(nRow, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list.SelectRow(nRow);
    // The description is read from the parent's IDC_HELP_TEXT control. "<no description>" covers a
    // list without a parent or a parent without that box.
    CWnd* pBox = list.GetParent() != nullptr ? list.GetParent()->GetDlgItem(CMFCCtrlList::IDC_HELP_TEXT) : nullptr;
    return pBox != nullptr ? pBox->GetWindowText().GetString() : "<no description>";
}

std::vector<std::string> CPagesTest::CutTexts(QWidget* pRoot)
{
    if (pRoot == nullptr)
        return {};
    // Pending events are handled first, so layout and queued paints are done before the repaint.
    QApplication::processEvents();
    // What a window paints itself is measured as its last paint drew it.
    pRoot->repaint();
    return CutTextsOfWindow(*pRoot);
}

void CPagesTest::Shot(QWidget* pWidget, const char* pszName)
{
    // Nested directories are created as needed. A null widget still creates the directory but
    // saves no file.
    const QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-pages");
    QDir().mkpath(dir);
    QApplication::processEvents();
    if (pWidget != nullptr)
        pWidget->grab().save(dir + "/" + pszName + ".png");
}
