// CUserParamVariant ("Param EDSVariant"): an EDS variant entry. Its selector (a
// parameter or an assembly, optionally a bit field of it) picks which of its
// items applies; when several items match, the user is asked once and the
// choice is kept for the same candidates.
#pragma once

#include "vantor/AppParam.h"

class CAppParamGroup;

class CUserParamVariant : public CAppParam
{
    DECLARE_DYNCREATE(CUserParamVariant)

public:
    CUserParamVariant();
    explicit CUserParamVariant(CString strName);
    ~CUserParamVariant() override;

    void Serialize(CAppRecord* pRecord) override;

    // FALSE with the string id of the reason in *pError.
    BOOL ReadEdsFields(const CStringArray& astrFields, UINT* pError);
    // The selector's current value (module: the node whose EDS holds the
    // variant; device: the adapter around it; either may be null).
    BOOL GetSwitchValue(ULONGLONG& ullValue, CAppParamGroup* pModule, CAppParamGroup* pDevice);
    // The item that applies now; strEntry is left unchanged when none can be chosen.
    void SelectEntry(CAppParamGroup* pModule, CAppParamGroup* pDevice, CString& strEntry);
    // Appends what the chosen item stands for (a parameter, or an assembly's).
    BOOL CollectSelectedParams(CPtrArray& arrParams, CAppParamGroup* pModule, CAppParamGroup* pDevice, int* pDepth);

    int GetLastChoice() const { return m_nLastChoice; }

    DECLARE_REGISTER_CLASS()

private:
    CString m_strSwitch;
    CStringArray m_strSelectionEntry;
    CDWordArray m_dwSelectionValueArray;
    CStringArray m_strLastCandidates;
    int m_nLastChoice = -1;
    // Set while the selector is evaluated: a selector that needs this variant again yields nothing.
    bool m_bEvaluating = false;
};
