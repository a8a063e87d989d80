// CHelpPage: the property page every node page derives from. It knows its
// help topic and finds the page's help among the "SYS_HELP_CHM*" entries of
// its help profile.
#pragma once

#include "platform/ui/PropertySheet.h"

class CAppParamGroup;

class CHelpPage : public CPropertyPage
{
public:
    CHelpPage();
    explicit CHelpPage(UINT nIDTemplate);

    // The group holding the page's help entries; none here.
    virtual CAppParamGroup* GetHelpProfile();
    // An override keeps m_strHelpTopic equal to what it returns.
    virtual CString GetHelpTopic();
    // Stops what the page runs in the background; the sheet calls it on Cancel.
    virtual void StopOnCancel() {}

    // Opens the help file of the entry whose topic is the page's (any case)
    // at its context id; nothing without such an entry.
    void ShowHelp();

    CString m_strHelpTopic;
};

// The check of a text field's length in characters (not bytes: "é" is one): a longer text tells the
// user the limit and fails the exchange. Nothing when the exchange only shows values.
void DDV_MaxChars(CDataExchange* pDX, const CString& strText, int nMaxChars);

// Runs a handler of a sheet, page, list or editor: an exception is written to
// the output at level 0 and the window stays as it is. FALSE after one.
template <class F>
BOOL GuardedPageCall(const char* pszWhere, F&& fn);
void ReportPageException(const char* pszWhere, const CString& strMessage);

#include "vantor/AppException.h"

#include <exception>

template <class F>
BOOL GuardedPageCall(const char* pszWhere, F&& fn)
{
    try {
        fn();
        return TRUE;
    } catch (const CAppException& e) {
        ReportPageException(pszWhere, e.GetMessageA());
    } catch (const std::exception& e) {
        ReportPageException(pszWhere, e.what());
    }
    return FALSE;
}
