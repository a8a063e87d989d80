/*
 * Keeps a byte buffer with a one-step undo copy, and adapts the library's dump editor so that a
 * load can keep the scroll position and an undo key or command does nothing while there is nothing
 * to undo. Every change of CUndoByteArray saves the whole buffer first, so Undo returns once to
 * the state before the last change, and Load clears that undo.
 */
#include "pages/controls/MFCCtrlEditDump.h"

#include <algorithm>
#include <cctype>

// ---------------------------------------------------------------------------
// CUndoByteArray

void CUndoByteArray::Save()
{
    // One level only: each change overwrites the previous undo copy.
    m_arrUndo.Copy(m_arrData);
    m_bCanUndo = TRUE;
}

void CUndoByteArray::SetSize(INT_PTR nSize)
{
    Save();
    // A negative size becomes 0 and empties the buffer.
    m_arrData.SetSize(std::max<INT_PTR>(0, nSize));
}

void CUndoByteArray::SetAt(INT_PTR nIndex, BYTE b)
{
    // An index out of range changes nothing and leaves the undo copy as it was.
    if (nIndex < 0 || nIndex >= m_arrData.GetSize())
        return;
    Save();
    m_arrData[nIndex] = b;
}

void CUndoByteArray::InsertAt(INT_PTR nIndex, const BYTE* pBytes, INT_PTR nCount)
{
    if (pBytes == nullptr || nCount <= 0)
        return;
    Save();
    // An index past either end inserts at that end: -3 inserts at 0, and 99 into 5 bytes appends.
    nIndex = std::clamp<INT_PTR>(nIndex, 0, m_arrData.GetSize());
    for (INT_PTR i = 0; i < nCount; ++i)
        m_arrData.InsertAt(nIndex + i, pBytes[i]);
}

void CUndoByteArray::InsertAt(INT_PTR nIndex, BYTE b, INT_PTR nCount)
{
    if (nCount <= 0)
        return;
    Save();
    m_arrData.InsertAt(std::clamp<INT_PTR>(nIndex, 0, m_arrData.GetSize()), b, nCount);
}

void CUndoByteArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount)
{
    if (nIndex < 0 || nIndex >= m_arrData.GetSize() || nCount <= 0)
        return;
    Save();
    // The count stops at the end: removing 10 from index 3 of 5 bytes removes 2.
    m_arrData.RemoveAt(nIndex, std::min(nCount, m_arrData.GetSize() - nIndex));
}

void CUndoByteArray::Load(const BYTE* pBytes, INT_PTR nCount)
{
    nCount = pBytes != nullptr ? std::max<INT_PTR>(0, nCount) : 0;
    m_arrData.SetSize(nCount);
    for (INT_PTR i = 0; i < nCount; ++i)
        m_arrData[i] = pBytes[i];
    // A load is a new start rather than an edit, so the contents before it can't be undone back
    // to.
    m_bCanUndo = FALSE;
}

void CUndoByteArray::Undo()
{
    if (!m_bCanUndo)
        return;
    // Undo can't be repeated: a second Undo does nothing until the next change.
    m_arrData.Copy(m_arrUndo);
    m_bCanUndo = FALSE;
}

INT_PTR CUndoByteArray::Read(BYTE* pBytes, INT_PTR nMax) const
{
    // Copies at most the buffer's size; a null target or a negative nMax reads 0 bytes.
    const INT_PTR n = pBytes != nullptr ? std::clamp<INT_PTR>(nMax, 0, m_arrData.GetSize()) : 0;
    for (INT_PTR i = 0; i < n; ++i)
        pBytes[i] = m_arrData[i];
    return n;
}

// ---------------------------------------------------------------------------
// CMFCCtrlEditDump

IMPLEMENT_DYNCREATE(CMFCCtrlEditDump, CAppCtrlEditDump)

CMFCCtrlEditDump::CMFCCtrlEditDump(BOOL bMenuButton) : CAppCtrlEditDump(bMenuButton ? 1 : 0) {}

void CMFCCtrlEditDump::SetData(const BYTE* pData, int nLength, BOOL bKeepPosition)
{
    // Read before the new data goes in, so that it can be restored afterwards.
    const int nFirst = GetFirstVisibleByte();
    CAppCtrlEditDump::SetData(pData, nLength);
    if (bKeepPosition)
        SetFirstVisibleByte(nFirst);
}

// The library's editor keeps the contents from before a load as its undo
// copy; here a load leaves nothing to undo, and read-only undoes nothing.
void CMFCCtrlEditDump::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const bool bCtrl = GetKeyState(VK_CONTROL) < 0;
    // 26 is the Ctrl+Z control character; with Ctrl held down, a plain 'z' or 'Z' is checked too.
    if (!CanUndo() && (nChar == 26 || (bCtrl && std::toupper(static_cast<int>(nChar & 0xFF)) == 'Z')))
        return;
    CAppCtrlEditDump::OnChar(nChar, nRepCnt, nFlags);
}

BOOL CMFCCtrlEditDump::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Returning TRUE marks the undo command handled, so the library never sees it.
    if (LOWORD(wParam) == ID_EDIT_UNDO && !CanUndo())
        return TRUE;
    return CAppCtrlEditDump::OnCommand(wParam, lParam);
}
