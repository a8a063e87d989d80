/*
 * Documents and their templates are linked both ways: a CDocument keeps the views showing it and a
 * pointer to its template, and a CDocTemplate keeps the documents it made. AddView/RemoveView and
 * AddDocument/RemoveDocument set and clear both sides together, so a destructor can unlink the
 * other side. OpenDocumentFile builds a document from the template's runtime class, then a frame
 * when one can be made, then runs OnNewDocument or OnOpenDocument, and only on success sends the
 * frame its initial update. Any failure along that path undoes the earlier steps.
 */
#include "platform/ui/Document.h"

#include "platform/MessageBox.h"
#include "platform/ui/Frame.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocument, CObject)
IMPLEMENT_DYNAMIC(CDocTemplate, CObject)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocument::CDocument() = default;

// Views and the template may outlive the document, so their pointers to it are cleared here.
CDocument::~CDocument()
{
    for (CView* pView : m_views)
        pView->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle;
}

// The title is what follows the last '/': "/home/a/notes.txt" gives "notes.txt", and a path with
// no '/' is its own title. The second argument is not used.
void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL)
{
    m_strPathName = lpszPathName;
    CString strTitle = m_strPathName;
    int n = strTitle.ReverseFind('/');
    if (n >= 0)
        strTitle = strTitle.Mid(n + 1);
    SetTitle(strTitle);
}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified;
}

// With the path empty, DoFileSave fails until a path is given.
BOOL CDocument::OnNewDocument()
{
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The base versions of opening and saving read or write nothing and only clear the modified flag.
BOOL CDocument::OnOpenDocument(LPCTSTR)
{
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR)
{
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::AddView(CView* pView)
{
    // A null or already listed view is ignored, so a view is never listed twice.
    if (pView && std::find(m_views.begin(), m_views.end(), pView) == m_views.end()) {
        m_views.push_back(pView);
        pView->m_pDocument = this;
    }
}

void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_views.begin(), m_views.end(), pView);
    if (it != m_views.end())
        m_views.erase(it);
    // The view's pointer is cleared only if it points at this document.
    if (pView && pView->m_pDocument == this)
        pView->m_pDocument = nullptr;
}

void CDocument::OnCloseDocument()
{
    // The frames of the views go first; a frame holds several views of the document.
    BOOL bAutoDelete = m_bAutoDelete;
    // The flag stays FALSE while the windows are destroyed and is restored afterwards; only the
    // test at the end acts on it.
    m_bAutoDelete = FALSE;
    while (!m_views.empty()) {
        CView* pView = m_views.front();
        CFrameWnd* pFrame = pView->GetParentFrame();
        size_t n = m_views.size();
        if (pFrame)
            pFrame->DestroyWindow();
        else
            pView->DestroyWindow();
        // If destroying the window did not take the view off the list, it is removed here;
        // otherwise the loop would find the same view again and never end.
        if (m_views.size() == n)
            RemoveView(pView);
    }
    m_bAutoDelete = bAutoDelete;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    if (m_bAutoDelete)
        delete this;
}

// Only Cancel or a failed save returns FALSE. No returns TRUE and leaves the document marked
// modified.
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString strPrompt;
    strPrompt.Format("Save changes to %s?", m_strTitle.IsEmpty() ? "Untitled" : m_strTitle.GetString());
    switch (AfxMessageBox(strPrompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    // A null or empty path falls back to the stored one; when both are empty nothing is saved and
    // FALSE is returned.
    CString strPath = lpszPathName && *lpszPathName ? CString(lpszPathName) : m_strPathName;
    if (strPath.IsEmpty())
        return FALSE;
    if (!OnSaveDocument(strPath))
        return FALSE;
    if (bReplace)
        SetPathName(strPath);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName);
}

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate()
{
    while (!m_docs.empty()) {
        CDocument* pDoc = m_docs.back();
        m_docs.pop_back();
        // Clearing the pointer first keeps ~CDocument from calling RemoveDocument on this template
        // while it is being destroyed.
        pDoc->m_pDocTemplate = nullptr;
        delete pDoc;
    }
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* pObject = m_pDocClass->CreateObject();
    // An object of the wrong class is deleted, and a new document is registered with this template
    // before it is returned.
    auto* pDoc = dynamic_cast<CDocument*>(pObject);
    if (!pDoc) {
        delete pObject;
        return nullptr;
    }
    AddDocument(pDoc);
    return pDoc;
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    if (!pDoc || std::find(m_docs.begin(), m_docs.end(), pDoc) != m_docs.end())
        return;
    m_docs.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    auto it = std::find(m_docs.begin(), m_docs.end(), pDoc);
    if (it != m_docs.end())
        m_docs.erase(it);
    if (pDoc && pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDoc = CreateNewDocument();
    if (!pDoc)
        return nullptr;
    CFrameWnd* pFrame = nullptr;
    // A frame is made only when there is a frame class and a main window; without them the
    // document opens with no window.
    if (m_pFrameClass && AfxGetMainWnd()) {
        pFrame = CreateNewFrame(pDoc, nullptr);
        if (!pFrame) {
            RemoveDocument(pDoc);
            delete pDoc;
            return nullptr;
        }
    }
    BOOL bOpened = FALSE;
    if (!lpszPathName) {
        CString strTitle;
        // The counter rises for every new document, even one that then fails: the first is
        // "Untitled1".
        strTitle.Format("Untitled%d", ++m_nUntitledCount);
        pDoc->SetTitle(strTitle);
        bOpened = pDoc->OnNewDocument();
    } else {
        bOpened = pDoc->OnOpenDocument(lpszPathName);
        if (bOpened)
            pDoc->SetPathName(lpszPathName);
    }
    // On failure the frame is destroyed and the document is unlisted and deleted, so nullptr
    // leaves nothing behind.
    if (!bOpened) {
        if (pFrame)
            pFrame->DestroyWindow();
        RemoveDocument(pDoc);
        delete pDoc;
        return nullptr;
    }
    if (pFrame)
        InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}

CDocument* CDocTemplate::GetDocument(int nIndex) const
{
    // An index out of range gives nullptr.
    return nIndex >= 0 && nIndex < GetDocumentCount() ? m_docs[static_cast<size_t>(nIndex)] : nullptr;
}

BOOL CDocTemplate::SaveAllModified()
{
    // The loop runs over a copy, so changes to m_docs during a save do not disturb it. It stops at
    // the first document whose prompt is cancelled.
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* pDoc : docs)
        if (!pDoc->SaveModified())
            return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    while (!m_docs.empty()) {
        CDocument* pDoc = m_docs.back();
        size_t n = m_docs.size();
        pDoc->OnCloseDocument();
        // Without this removal, a document still on the list would be taken again on every pass.
        if (m_docs.size() == n) // an override that did not leave the list
            RemoveDocument(pDoc);
    }
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    // LoadFrame receives the document, view class and template through this context.
    context.m_pNewDocTemplate = this;
    CObject* pObject = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* pFrame = dynamic_cast<CFrameWnd*>(pObject);
    if (!pFrame) {
        delete pObject;
        return nullptr;
    }
    // The frame deletes itself with its window.
    if (!pFrame->LoadFrame(m_nIDResource, WS_CHILD | WS_CAPTION | WS_THICKFRAME, nullptr, &context))
        return nullptr;
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}
