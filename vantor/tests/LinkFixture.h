// Helpers of the link window tests: initialised resources with the test
// rules registered, a page template with the library's ids, scripted
// message boxes and desktop opens, modal sheets driven from inside their
// loop, and screenshots.
#pragma once

#include "ProfileFixture.h"
#include "UiTestSupport.h"

#include "vantor/AppLnkWnd.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppSheet.h"

#include "platform/DesktopOpen.h"
#include "platform/MessageBox.h"
#include "platform/ui/Dialog.h"

#include <QDir>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

// Counts what the page rule is asked; throws in ActivePage when told to.
class CTestInitRule : public CAppRuleInitParam
{
    DECLARE_DYNCREATE(CTestInitRule)
public:
    void InitializePage() override { ++s_nInit; }
    void ActivePage() override
    {
        ++s_nActive;
        if (s_bThrow)
            throw CAppException(__FILE__, __LINE__, "activation failed");
    }
    static int s_nInit;
    static int s_nActive;
    static bool s_bThrow;
    DECLARE_REGISTER_CLASS()
};

// Accepts a page unless told otherwise.
class CTestCheckRule : public CAppRuleCheckParam
{
    DECLARE_DYNCREATE(CTestCheckRule)
public:
    BOOL IsValid() override { return s_bValid; }
    // The editors' tests of what is about to be stored.
    BOOL IsValueValid(CAppVariant&) override { return s_bAcceptValues; }
    BOOL IsDataValid(CByteArray&) override { return s_bAcceptValues; }
    BOOL IsEnumMultiValid(CDWordArray&) override { return s_bAcceptValues; }
    static BOOL s_bValid;
    static BOOL s_bAcceptValues;
    DECLARE_REGISTER_CLASS()
};

// "SYS_EDIT_RULE" that says no.
class CTestNoEditRule : public CAppRuleParam
{
    DECLARE_DYNCREATE(CTestNoEditRule)
public:
    BOOL Run(CAppParam*) override { return FALSE; }
    DECLARE_REGISTER_CLASS()
};

// Message boxes and desktop opens, recorded.
class CScriptedShell
{
public:
    CScriptedShell()
    {
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
            m_boxes.emplace_back(strText.GetString());
            m_boxTypes.push_back(nType);
            return IDOK;
        });
        m_previousOpen = SetDesktopOpenHandler([this](const CString& strTarget) {
            m_opened.emplace_back(strTarget.GetString());
            return TRUE;
        });
    }
    ~CScriptedShell()
    {
        SetMessageBoxHandler(m_previousBox);
        SetDesktopOpenHandler(m_previousOpen);
    }
    std::vector<std::string> m_boxes;
    std::vector<UINT> m_boxTypes;
    std::vector<std::string> m_opened;

private:
    MessageBoxHandler m_previousBox;
    DesktopOpenHandler m_previousOpen;
};

// A page with the library's ids: the description (13515), the name (13516),
// a list (13605), a combo (103), a check box (106) and an edit (101).
inline const char* LinkPageJson()
{
    return R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 9961, "title": "Link page", "size": [220, 130],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "DS_SETFONT"],
    "controls": [
      {"id": 13516, "class": "STATIC", "text": "", "style": ["SS_LEFT"], "rect": [7, 7, 200, 8]},
      {"id": 13515, "class": "STATIC", "text": "", "style": ["SS_LEFT"], "rect": [7, 18, 200, 16]},
      {"id": 13605, "class": "SysListView32", "style": ["LVS_REPORT", "WS_BORDER", "WS_TABSTOP"], "rect": [7, 38, 130, 60]},
      {"id": 103, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_TABSTOP"], "rect": [145, 38, 68, 60]},
      {"id": 106, "class": "BUTTON", "text": "&Enabled", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [145, 56, 68, 12]},
      {"id": 101, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [145, 74, 68, 13]}
    ]
  }, {
    "id": 9962, "title": "Link dialog", "size": [220, 130],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_POPUP", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 13516, "class": "STATIC", "text": "", "style": ["SS_LEFT"], "rect": [7, 7, 200, 8]},
      {"id": 13515, "class": "STATIC", "text": "", "style": ["SS_LEFT"], "rect": [7, 18, 200, 16]},
      {"id": 13605, "class": "SysListView32", "style": ["LVS_REPORT", "WS_BORDER", "WS_TABSTOP"], "rect": [7, 38, 130, 60]},
      {"id": 103, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_TABSTOP"], "rect": [145, 38, 68, 60]},
      {"id": 106, "class": "BUTTON", "text": "&Enabled", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [145, 56, 68, 12]},
      {"id": 101, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [145, 74, 68, 13]}
    ]
  }]
})";
}

// Runs the sheet modally; fnInside runs in its loop and should close it
// (the sheet is cancelled afterwards if it did not).
inline INT_PTR RunSheet(CAppSheet& sheet, const std::function<void()>& fnInside)
{
    // The timer lives only as long as this run: a sheet that ends before its
    // loop starts leaves nothing behind to fire later.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        fnInside();
        if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
            sheet.CDialog::EndDialog(IDCANCEL);
    });
    timer.start(0);
    return sheet.DoModal();
}

// Saves a window under the build folder for people to look at.
inline void SaveShot(CWnd& wnd, const char* pszName)
{
    QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    if (wnd.m_hWnd != nullptr)
        wnd.m_hWnd->grab().save(dir + "/" + pszName + ".png");
}

inline CAppVariant Unsigned(DWORD n)
{
    CAppVariant v;
    v = n;
    return v;
}

class LinkFixture : public ResourcesFixture
{
protected:
    void SetUp() override
    {
        EnsureApp();
        ResourcesFixture::SetUp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), LinkPageJson(), &strError))
            << strError.GetString();
        CTestInitRule::s_nInit = 0;
        CTestInitRule::s_nActive = 0;
        CTestInitRule::s_bThrow = false;
        CTestCheckRule::s_bValid = TRUE;
        CTestCheckRule::s_bAcceptValues = TRUE;
    }
    void TearDown() override
    {
        CAppResources::SetSheetHandlers({});
        CDialogTemplates::Remove(AfxGetThisInstance(), 9961);
        CDialogTemplates::Remove(AfxGetThisInstance(), 9962);
    }

    CAppParamNumeric* AddNumeric(CAppParamGroup& group, const char* pszKey, ULONG nMin, ULONG nMax, ULONG nValue)
    {
        auto* p = group.SetAt(pszKey, new CAppParamNumeric(pszKey));
        CAppVariant vMin;
        vMin = static_cast<DWORD>(nMin);
        CAppVariant vMax;
        vMax = static_cast<DWORD>(nMax);
        p->SetMinValue(vMin);
        p->SetMaxValue(vMax);
        p->SetValue(nValue);
        return p;
    }
};
