// CDocChan: one open channel. Opening describes the channel to the plug-in
// (ST_CONFIG_INFO), and the modified test, save and close go to the plug-in.
#pragma once

#include "DocTag.h"

class CAccessDLL;
class CFile;
class CTreeViewChan;

class CDocChan : public CDocTag
{
    DECLARE_DYNCREATE(CDocChan)

public:
    CDocChan();
    ~CDocChan() override;

    void SetTitle(LPCTSTR lpszTitle) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    BOOL SaveModified() override;

    // The Save command (57603): saves when modified, then writes the listing of this channel.
    void OnFileSave();
    // The channel's part of "protocol configuration.lst", into the open listing.
    void WriteChannelListing(CFile* pFile);
    void SetChannelView(CTreeViewChan* pView) { m_pChannelView = pView; }
    CTreeViewChan* GetChannelView() const { return m_pChannelView; }
    int GetProtocol() const { return m_nProtocol; }

    // Opens the channel in the plug-in, as the channel tree view does once it
    // exists; the view installs itself here. Without one the channel is opened
    // with no tree control and no item database.
    using OpenChannelFunction = std::function<BOOL(CDocChan& doc)>;
    static OpenChannelFunction SetOpenChannelFunction(OpenChannelFunction pfn);

private:
    BOOL OpenChannel();

    CAccessDLL* m_pAccessDLL = nullptr; // the application's
    CString m_strDocPath;
    int m_nProtocol = 0;
    CTreeViewChan* m_pChannelView = nullptr;
};
