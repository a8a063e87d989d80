// The rule family: small polymorphic objects that class profiles attach to
// parameters. A profile entry names a rule by alias; the resources create it
// through the class registry and give it that entry and themselves.
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppVariant.h"

#include <functional>

class CAppLnkWnd;
class CAppParam;
class CAppParamListKey;
class CAppResources;

class TARVIC_EXPORT CAppRule : public CObject
{
    DECLARE_DYNCREATE(CAppRule)

public:
    CAppRule();
    ~CAppRule() override;

    virtual void SetProfile(CAppParam* pProfile);
    virtual CAppParam* GetProfile();
    virtual void SetResources(CAppResources* pResources);
    virtual CAppResources* GetResources();

    DECLARE_REGISTER_CLASS()

private:
    CAppParam* m_pProfile = nullptr;
    CAppResources* m_pResources = nullptr;
};

// Computes the text of a profile property ("<name>_RULE" entries).
class TARVIC_EXPORT CAppRuleValue : public CAppRule
{
    DECLARE_DYNCREATE(CAppRuleValue)

public:
    ~CAppRuleValue() override;
    virtual CString GetValue(CAppParam* pParam);

    DECLARE_REGISTER_CLASS()
};

// Answers for one parameter (the binary stream's save filter).
class TARVIC_EXPORT CAppRuleParam : public CAppRule
{
    DECLARE_DYNCREATE(CAppRuleParam)

public:
    ~CAppRuleParam() override;
    virtual BOOL Run(CAppParam* pParam);

    DECLARE_REGISTER_CLASS()
};

// Picks parameters for link lists and trees; its profile is a key list.
class TARVIC_EXPORT CAppRuleFilter : public CAppRule
{
    DECLARE_DYNCREATE(CAppRuleFilter)

public:
    ~CAppRuleFilter() override;
    virtual CAppParam* Find(CAppParam* pParam, UINT nIndex);
    virtual UINT GetCount();

    // The profile as a key list; "Bad pointer" when it is none.
    CAppParamListKey* GetList();
    // The list entry at an index (empty past the end).
    CString GetValue(UINT nIndex);

    DECLARE_REGISTER_CLASS()
};

// Runs before a parameter's own check ("SYS_CHECK_RULE"); throws to refuse.
class TARVIC_EXPORT CAppRuleCheck : public CAppRule
{
    DECLARE_DYNCREATE(CAppRuleCheck)

public:
    ~CAppRuleCheck() override;
    virtual void Check(CAppParam* pParam);

    DECLARE_REGISTER_CLASS()
};

class TARVIC_EXPORT CAppRuleStream : public CAppRule
{
    DECLARE_DYNCREATE(CAppRuleStream)

public:
    ~CAppRuleStream() override;
    virtual BOOL Run(CAppParam* pParam, CString strText, UINT nValue);

    DECLARE_REGISTER_CLASS()
};

// Judges the data of a page before it is left (FALSE keeps it open).
class TARVIC_EXPORT CAppRuleCheckParam : public CAppRule
{
    DECLARE_DYNCREATE(CAppRuleCheckParam)

public:
    ~CAppRuleCheckParam() override;
    virtual BOOL IsDataValid(CByteArray& arrData);
    virtual BOOL IsValueValid(CAppVariant& vValue);
    virtual BOOL IsEnumMultiValid(CDWordArray& arrValues);
    virtual BOOL IsValid();

    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    CAppLnkWnd* GetLink() const { return m_pLink; }
    void SetParam(CAppParam* pParam) { m_pParam = pParam; }
    CAppParam* GetParam() const { return m_pParam; }

    DECLARE_REGISTER_CLASS()

private:
    CAppLnkWnd* m_pLink = nullptr;
    CAppParam* m_pParam = nullptr;
};

// Prepares pages ("SYS_INIT") and decides which links a sheet shows.
class TARVIC_EXPORT CAppRuleInitParam : public CAppRule
{
    DECLARE_DYNCREATE(CAppRuleInitParam)

public:
    ~CAppRuleInitParam() override;
    virtual void InitializePage();
    virtual void ActivePage();
    virtual BOOL ShowLink();

    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    CAppLnkWnd* GetLink() const { return m_pLink; }
    void SetParam(CAppParam* pParam) { m_pParam = pParam; }
    CAppParam* GetParam() const { return m_pParam; }

    DECLARE_REGISTER_CLASS()

private:
    CAppLnkWnd* m_pLink = nullptr;
    CAppParam* m_pParam = nullptr;
};

// The columns and row operations of a multi-column list link. The perform
// switch FALSE only asks whether an operation is available.
class TARVIC_EXPORT CAppRuleMultiColumns : public CAppRule
{
    DECLARE_DYNCREATE(CAppRuleMultiColumns)

public:
    ~CAppRuleMultiColumns() override;
    // Also takes the profile as a key list; "Bad pointer" when it is none.
    void SetProfile(CAppParam* pProfile) override;

    virtual void AddColumns(CStringArray& arrTitles);
    virtual void ShowParam(CAppParam* pRow, CStringArray& arrCells);
    virtual BOOL AddParam(CAppParam* pParam, BOOL bPerform);
    virtual BOOL RemoveParam(CAppParam* pParam, BOOL bPerform);
    virtual BOOL MoveUpParam(CAppParam* pParam, BOOL bPerform);
    virtual BOOL MoveDownParam(CAppParam* pParam, BOOL bPerform);
    virtual CAppParam* GetParamToEdit(CAppParam* pRow, int nColumn);

    DECLARE_REGISTER_CLASS()

protected:
    CAppParamListKey* GetListKey() const { return m_pListKey; }

private:
    CAppParamListKey* m_pListKey = nullptr;
};

// Rows are groups added from a template member: list entries are the
// template key, the row key, n member keys and n column titles.
class TARVIC_EXPORT CAppRuleMultiColumnsGroup : public CAppRuleMultiColumns
{
    DECLARE_DYNCREATE(CAppRuleMultiColumnsGroup)

public:
    // Makes the in-memory copy of a template row; null when none can be made.
    using Copier = std::function<CAppParam*(CAppParam* pTemplate)>;
    // Shows the property sheet of a new row with the rule's resources and
    // returns its result (IDCANCEL removes the row again).
    using SheetRunner = std::function<int(CAppResources* pResources, CAppParam* pRow)>;

    ~CAppRuleMultiColumnsGroup() override;

    void AddColumns(CStringArray& arrTitles) override;
    void ShowParam(CAppParam* pRow, CStringArray& arrCells) override;
    BOOL AddParam(CAppParam* pParam, BOOL bPerform) override;
    BOOL RemoveParam(CAppParam* pParam, BOOL bPerform) override;
    BOOL MoveUpParam(CAppParam* pParam, BOOL bPerform) override;
    BOOL MoveDownParam(CAppParam* pParam, BOOL bPerform) override;
    CAppParam* GetParamToEdit(CAppParam* pRow, int nColumn) override;
    virtual void GetRootName(CString& strName);

    // Process-wide hooks, set by the parts that copy trees and show sheets;
    // an empty function restores the default (no copy; no sheet, the row stays).
    static void SetCopier(Copier fnCopier);
    static void SetSheetRunner(SheetRunner fnRunner);

    DECLARE_REGISTER_CLASS()

private:
    CString m_strTemplateKey;
    CString m_strRowKey;
    CStringArray m_arrMemberKeys;
};

class TARVIC_EXPORT CAppRuleFilterByKey : public CAppRuleFilter
{
    DECLARE_DYNCREATE(CAppRuleFilterByKey)

public:
    ~CAppRuleFilterByKey() override;
    CAppParam* Find(CAppParam* pParam, UINT nIndex) override;

    DECLARE_REGISTER_CLASS()
};

class TARVIC_EXPORT CAppRuleFilterByAlias : public CAppRuleFilter
{
    DECLARE_DYNCREATE(CAppRuleFilterByAlias)

public:
    ~CAppRuleFilterByAlias() override;
    CAppParam* Find(CAppParam* pParam, UINT nIndex) override;

    DECLARE_REGISTER_CLASS()
};

class TARVIC_EXPORT CAppRuleFilterByKeyInParam : public CAppRuleFilter
{
    DECLARE_DYNCREATE(CAppRuleFilterByKeyInParam)

public:
    ~CAppRuleFilterByKeyInParam() override;
    CAppParam* Find(CAppParam* pParam, UINT nIndex) override;

    DECLARE_REGISTER_CLASS()
};

class TARVIC_EXPORT CAppRuleFilterByValue : public CAppRuleFilter
{
    DECLARE_DYNCREATE(CAppRuleFilterByValue)

public:
    ~CAppRuleFilterByValue() override;
    CAppParam* Find(CAppParam* pParam, UINT nIndex) override;

    DECLARE_REGISTER_CLASS()
};

// A byte array's data as "%02X " per byte.
class TARVIC_EXPORT CAppRuleArrayDumpExt : public CAppRuleValue
{
    DECLARE_DYNCREATE(CAppRuleArrayDumpExt)

public:
    ~CAppRuleArrayDumpExt() override;
    CString GetValue(CAppParam* pParam) override;

    DECLARE_REGISTER_CLASS()
};
