// CAppResources: the root of a tree that describes classes instead of data.
// It holds one profile per registered class (what the class shows and how it
// is edited: "<property>_VALUE" constants, "<property>_RULE" rules, icons,
// pages, "SYS_DEFAULT" fallbacks), the image list of parameter icons, the
// context-help path and the client's constant groups.
#pragma once

#include "vantor/AppException.h"
#include "vantor/AppImageList.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppRuleInterface.h"

#include <functional>
#include <memory>

class CAppSheet;
class CAppRuleInitParam;

class TARVIC_EXPORT CAppResources : public CAppParamGroup
{
    DECLARE_DYNCREATE(CAppResources)

public:
    // One row of a built-in icon table.
    struct ST_ICON_ID
    {
        const char* pszClass;
        const char* pszName;
        UINT nId;
    };

    // Mode bits of the resources' own flag word.
    enum : UINT {
        EN_MODE_MASK = 0x04 | 0x08 | 0x10 | 0x20, // a link entry with one of these needs it here too
        EN_MODE_DEBUG = 0x80,
    };

    CAppResources();
    ~CAppResources() override;

    // Creates the image list, adds the built-in icons and lets every
    // registered class build its profile. Called once.
    void Init();
    void SetHelpPath(CString strPath) { m_strHelpPath = strPath; }
    CString GetHelpPath() const { return m_strHelpPath; }

    // An empty profile under the key; "Bad pointer" when the key is taken.
    CAppParamGroup* CreateProfile(CString strKey);
    // The alias's profile, else the class's; never null ("Bad pointer").
    CAppParamGroup* FindProfile(CAppParam* pParam);
    // The profile named by the key's "SYS_DEFAULT" entry; null when none.
    CAppParamGroup* DefaultProfile(CString strKey);

    // The entry of a profile (a profile nested in a class profile is a key
    // path inside it), else of its default profiles in turn.
    template <class T>
    BOOL LookupWithDefault(CAppParamGroup* pProfile, CString strName, T*& pEntry)
    {
        pEntry = nullptr;
        CAppParam* pFound = _LookupWithDefault(pProfile, strName);
        if (pFound == nullptr)
            return FALSE;
        pEntry = dynamic_cast<T*>(pFound);
        if (pEntry == nullptr)
            throw CAppException(__FILE__, __LINE__, "Not an derived class for this pointer");
        return TRUE;
    }

    // A new rule of kind T named by the profile's entry (by alias with the
    // "Rule " prefix, by whole title or by class name); the caller owns it.
    template <class T>
    BOOL LoadRule(T*& pRule, CString strName, CAppParamGroup* pProfile)
    {
        pRule = nullptr;
        CAppParam* pEntry = nullptr;
        if (!LookupWithDefault(pProfile, strName, pEntry))
            return FALSE;
        const CString strClass = CAppDynamic::GetClassByAlias(pEntry->GetName(nullptr), "Rule ");
        if (strClass.IsEmpty())
            return FALSE;
        T* pNew = nullptr;
        if (!CAppDynamic::GetRegisterClass(pNew, strClass))
            return FALSE;
        std::unique_ptr<T> pHold(pNew);
        pNew->SetProfile(pEntry);
        pNew->SetResources(this);
        pRule = pHold.release();
        return TRUE;
    }

    // The stored display name of the entry that LookupWithDefault finds.
    BOOL FindNameWithDefault(CAppParamGroup* pProfile, CString strName, CString& strValue);
    // The text of a property of the parameter: its "_RULE" rule, else its
    // "_VALUE" constant; FALSE, and the value untouched, when neither exists.
    BOOL Load(CString& strValue, CAppParam* pParam, CString strProperty);

    CAppImageList* GetImageList() { return &m_imageList; }
    // The icon of the class and name, else of the class alone, else "_";
    // "Error" when none of these exists.
    UINT GetImageIndex(CString strClass, CString strName);
    // The icon of the parameter's "SYS_ICON" class.
    UINT GetImageIndex(CAppParam* pParam, CString strName);
    // Adds an icon under a new key (the first one under a key stays); the
    // handle is destroyed in every case; "Icon error" for a null icon.
    void AddIcon(CString strClass, CString strName, HAPPICON hIcon, BOOL bWarning);
    void AddIcon(CString strClass, CString strName, UINT nResourceId, BOOL bWarning);
    void AddIcon(CString strClass, CString strName, CString strFile);
    void AddIcon(const ST_ICON_ID* pTable, UINT nCount);

    // The next visible link entry ("SYS_LINK_<n>") of the profile from the
    // index on, or null; the index moves past it. A rule, when given, may
    // hide a link (ShowLink).
    CAppParamGroup* GetLink(CAppParamGroup* pProfile, UINT& nIndex, CAppRuleInitParam* pRule);

    // Handlers that stand in for the sheets (tests of code that only opens
    // them). With a handler installed it answers instead of the real sheet.
    struct ST_SHEET_HANDLERS
    {
        std::function<UINT(CAppResources*, CAppParam*, CAppSheet*)> onProperties;
        std::function<BOOL(CAppResources*, CAppParam*, CAppParamGroup*)> isProperties;
        std::function<UINT(CAppResources*, CAppParam*, CAppSheet*)> onDebug;
    };
    // Returns the handlers installed before.
    static ST_SHEET_HANDLERS SetSheetHandlers(ST_SHEET_HANDLERS handlers);
    // The property sheet of the parameter, built from its profile's link
    // entries; a cancelled sheet puts the parameter back as it was.
    // 1 OK, 2 cancel, 500 previous, 501 next.
    UINT OnProperties(CAppParam* pParam, CAppSheet* pSheet);
    // FALSE for no parameter; TRUE with the debug mode and Shift held.
    BOOL IsProperties(CAppParam* pParam, CAppParamGroup* pProfile);
    UINT OnDebug(CAppParam* pParam, CAppSheet* pSheet);

    // "CLASS_NAME" upper-cased; "_" for an empty class and name.
    static CString IconKey(const CString& strClass, const CString& strName);

    DECLARE_REGISTER_CLASS()

private:
    CAppParam* _LookupWithDefault(CAppParamGroup* pProfile, const CString& strName);

    CAppImageList m_imageList;
    CMapStringToPtr m_mapIcons{10};
    CString m_strHelpPath;
};
