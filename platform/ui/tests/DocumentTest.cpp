// Documents and the multi-document template without windows.
#include "platform/MessageBox.h"
#include "platform/ui/Document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens, saves and deletions in the order they happened; SetUp clears it before each test.
std::vector<std::string> g_events;

class CTestDoc : public CDocument
{
    DECLARE_DYNCREATE(CTestDoc)

public:
    // The title is logged on deletion, so a document that never opened logs "deleted " with an
    // empty title.
    ~CTestDoc() override { g_events.push_back("deleted " + m_strTitle.str()); }
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override
    {
        g_events.push_back(std::string("open ") + lpszPathName);
        // The path "bad" fails before the base class is asked.
        return std::string(lpszPathName) != "bad" && CDocument::OnOpenDocument(lpszPathName);
    }
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override
    {
        g_events.push_back(std::string("save ") + lpszPathName);
        // When m_bSaveWorks is FALSE, the save fails without calling the base class.
        return m_bSaveWorks && CDocument::OnSaveDocument(lpszPathName);
    }
    BOOL m_bSaveWorks = TRUE;
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)

class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_events.clear();
        // Takes the place of real message boxes: each text is recorded and m_nAnswer is returned.
        // TearDown puts back the previous handler.
        m_previous = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_boxes.push_back(strText.str());
            return m_nAnswer;
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_previous); }

    // Template 129 has no frame or view classes, so its documents have no windows.
    CMultiDocTemplate m_template {129, RUNTIME_CLASS(CTestDoc), nullptr, nullptr};
    std::vector<std::string> m_boxes;
    int m_nAnswer = IDYES;
    MessageBoxHandler m_previous;
};

} // namespace

TEST_F(DocumentTest, OpenKeepsTheDocumentOnlyWhenItOpened)
{
    // The document whose open failed is deleted at once and not counted.
    EXPECT_EQ(m_template.OpenDocumentFile("bad"), nullptr);
    EXPECT_EQ(m_template.GetDocumentCount(), 0);
    CDocument* pDoc = m_template.OpenDocumentFile("/some/dir/Chan.cfg");
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(pDoc->GetPathName().str(), "/some/dir/Chan.cfg");
    // The title is the path's last part.
    EXPECT_EQ(pDoc->GetTitle().str(), "Chan.cfg");
    EXPECT_EQ(pDoc->GetDocTemplate(), &m_template);
    EXPECT_EQ(m_template.GetDocumentCount(), 1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"open bad", "deleted ", "open /some/dir/Chan.cfg"}));
}

TEST_F(DocumentTest, SaveAndTheQuestionBeforeClosing)
{
    auto* pDoc = static_cast<CTestDoc*>(m_template.OpenDocumentFile("Doc"));
    ASSERT_NE(pDoc, nullptr);
    EXPECT_TRUE(pDoc->SaveModified()); // not modified: nothing asked
    EXPECT_TRUE(m_boxes.empty());

    pDoc->SetModifiedFlag();
    pDoc->m_bSaveWorks = FALSE;
    // The answer is yes, but the save fails, so the document stays modified.
    EXPECT_FALSE(pDoc->SaveModified());
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Save changes to Doc?"});
    m_nAnswer = IDCANCEL;
    EXPECT_FALSE(pDoc->SaveModified());
    m_nAnswer = IDNO;
    // Answering no drops the changes and lets closing go on.
    EXPECT_TRUE(pDoc->SaveModified());
    EXPECT_TRUE(m_template.SaveAllModified());

    pDoc->m_bSaveWorks = TRUE;
    // With FALSE the save keeps the old path and still clears the modified flag.
    EXPECT_TRUE(pDoc->DoSave("Other", FALSE));
    EXPECT_EQ(pDoc->GetPathName().str(), "Doc");
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_TRUE(pDoc->DoSave("Other"));
    EXPECT_EQ(pDoc->GetPathName().str(), "Other");
}

TEST_F(DocumentTest, NewDocumentWithoutPathCannotBeSavedAndCloseDeletes)
{
    CDocument* pNew = m_template.OpenDocumentFile(nullptr);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->GetTitle().str(), "Untitled1");
    // A new document has no path, so a save without one fails.
    EXPECT_FALSE(pNew->DoSave(nullptr));
    ASSERT_NE(m_template.OpenDocumentFile("Second"), nullptr);
    pNew->OnCloseDocument();
    EXPECT_EQ(m_template.GetDocumentCount(), 1);
    m_template.CloseAllDocuments(FALSE);
    EXPECT_EQ(m_template.GetDocumentCount(), 0);
    // The new document never opened a file, so it logs no "open".
    EXPECT_EQ(g_events, (std::vector<std::string>{"open Second", "deleted Untitled1", "deleted Second"}));
}
