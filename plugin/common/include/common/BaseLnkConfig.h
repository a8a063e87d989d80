// The plug-in's link window for one tree of the program: it owns the tree's
// root and the resources that describe it, and answers the sort options. Three
// live for the whole life of the plug-in (library, network, configuration).
#pragma once

#include "vantor/AppLnkWnd.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppToolsLnk.h"

#include "platform/String.h"

class CAppParamListKey;
class CAppResources;

class CBaseLnkConfig : public CAppLnkWnd
{
public:
    CBaseLnkConfig();
    ~CBaseLnkConfig() override;
    CBaseLnkConfig(const CBaseLnkConfig&) = delete;
    CBaseLnkConfig& operator=(const CBaseLnkConfig&) = delete;

    // The root of the tree; null while none is loaded.
    CAppParamGroup* GetConfigRoot() const { return m_pRoot.Get(); }
    // Takes ownership (deleting the previous root); null throws "Bad pointer".
    void SetConfigRoot(CAppParamGroup* pRoot);
    // Takes ownership of the resources (deleting the previous ones).
    void SetResources(CAppResources* pResources) override;

    CString GetXmlFile() const { return m_strXmlFile; }
    void SetXmlFile(const CString& strFile) { m_strXmlFile = strFile; }

    // Releases the tree; the resources, the description file name and the
    // option index stay.
    void Reset();

    // Sort options: the names of the profile's "SYS_SORT_NAME" list.
    UINT GetOptionIndex() const { return m_nOptionIndex; }
    void SetOptionIndex(UINT nIndex);
    virtual CString GetOptionName(UINT nIndex);
    BOOL HasOptions() const;
    UINT GetOptionCount() const;
    // Where the option list comes from (the window's profile once loaded).
    void SetOptionList(CAppParamListKey* pList) { m_pOptionList = pList; }

private:
    CAppAutoPtr<CAppParamGroup> m_pRoot;
    CAppAutoPtr<CAppResources> m_pOwnResources;
    UINT m_nOptionIndex = 0;
    CAppParamListKey* m_pOptionList = nullptr; // points into the resources
    CString m_strXmlFile;
    // What the link's user parameter points at while there is no root, so it
    // never refers to a deleted tree.
    CAppParamGroup m_grpNone;
};
