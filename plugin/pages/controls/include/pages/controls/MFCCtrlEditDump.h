// The plug-in's dump editor: the library's dump editor with the plug-in's
// load (keeping the view's place on a reload) and its undo rule (a load
// leaves nothing to undo; read-only undoes nothing). The byte store with one
// level of undo is a model of its own so it can be checked without windows.
#pragma once

#include "vantor/AppCtrlEditDump.h"

#include "platform/Collections.h"

// Bytes with one level of undo: every change first copies the contents into
// the undo copy; a load replaces the contents and leaves nothing to undo.
class CUndoByteArray
{
public:
    void SetSize(INT_PTR nSize);
    void SetAt(INT_PTR nIndex, BYTE b);
    void InsertAt(INT_PTR nIndex, const BYTE* pBytes, INT_PTR nCount);
    void InsertAt(INT_PTR nIndex, BYTE b, INT_PTR nCount);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount);
    void Load(const BYTE* pBytes, INT_PTR nCount);
    void Load(const CByteArray& arr) { Load(arr.GetData(), arr.GetSize()); }
    void Undo();
    BOOL CanUndo() const { return m_bCanUndo; }
    // Copies at most nMax bytes; returns how many were copied.
    INT_PTR Read(BYTE* pBytes, INT_PTR nMax) const;
    void Read(CByteArray& arr) const { arr.Copy(m_arrData); }
    INT_PTR GetSize() const { return m_arrData.GetSize(); }
    BYTE GetAt(INT_PTR nIndex) const { return m_arrData.GetAt(nIndex); }

private:
    void Save();

    CByteArray m_arrData;
    CByteArray m_arrUndo;
    BOOL m_bCanUndo = FALSE;
};

class CMFCCtrlEditDump : public CAppCtrlEditDump
{
    DECLARE_DYNCREATE(CMFCCtrlEditDump)

public:
    explicit CMFCCtrlEditDump(BOOL bMenuButton = TRUE);

    // Loads a copy of the bytes (cut to the maximum, raised to the minimum);
    // the view goes back to the top unless bKeepPosition.
    void SetData(const BYTE* pData, int nLength, BOOL bKeepPosition = FALSE);
    BOOL CanUndo() const { return IsModified() && !IsReadOnly(); }

protected:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
