// Documents and the multi-document template, without windows yet: open, save
// (DoSave), close and the modified flag. Frames and views attach to the
// template once the main window's MDI area exists.
#pragma once

#include "platform/Object.h"
#include "platform/String.h"

#include <vector>

class CDocTemplate;
class CFrameWnd;
class CView;

class TARVIC_EXPORT CDocument : public CObject
{
    DECLARE_DYNAMIC(CDocument)

public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    // Leaves the template and, when auto-delete is on, deletes the document.
    virtual void OnCloseDocument();
    // TRUE when the document may close: not modified, or the user's answer allowed it.
    virtual BOOL SaveModified();
    // Saves under the path (the document's own when empty); with bReplace the
    // document takes that path. Without any path there is nothing to save to: FALSE.
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    BOOL DoFileSave();

    BOOL m_bAutoDelete = TRUE;

    // Views: added when a view is created for the document, removed when it goes.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& GetViews() const { return m_views; }
    CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }

protected:
    std::vector<CView*> m_views;
    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bModified = FALSE;

    friend class CDocTemplate;
};

class TARVIC_EXPORT CDocTemplate : public CObject
{
    DECLARE_DYNAMIC(CDocTemplate)

public:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
    // Deletes the documents still open.
    ~CDocTemplate() override;
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    UINT GetResourceId() const { return m_nIDResource; }
    // A new document of the template's class, added to its list; null when the
    // class cannot be created or is no document.
    virtual CDocument* CreateNewDocument();
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    // Creates a document, its frame and views (when the template names a frame
    // class and the main window exists), and opens the path in it (a new
    // document without a path); null, with the document and frame deleted,
    // when opening fails. The frame's views get their initial update after.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE);

    int GetDocumentCount() const { return static_cast<int>(m_docs.size()); }
    CDocument* GetDocument(int nIndex) const;
    // Asks every document (SaveModified); FALSE as soon as one refuses.
    BOOL SaveAllModified();
    // Closes every document through OnCloseDocument.
    void CloseAllDocuments(BOOL bEndSession);
    // A frame of the template's frame class for the document, with its views; null when none.
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);

protected:
    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    std::vector<CDocument*> m_docs;
    int m_nUntitledCount = 0;
};

class TARVIC_EXPORT CMultiDocTemplate : public CDocTemplate
{
    DECLARE_DYNAMIC(CMultiDocTemplate)

public:
    using CDocTemplate::CDocTemplate;
};
