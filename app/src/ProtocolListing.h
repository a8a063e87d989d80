// CProtocolListing: "protocol configuration.lst" in the configuration folder,
// a boxed header (module, date, version, configuration name) followed by the
// plug-in's listing of the channel. Written beside the old file and renamed
// over it, so a failed write leaves the previous listing whole.
#pragma once

#include "platform/String.h"

class CConsoleApp;
class CDocChan;

class CProtocolListing
{
public:
    static constexpr const char* FILE_NAME = "protocol configuration.lst";

    explicit CProtocolListing(CConsoleApp& app) : m_app(app) {}

    // For every channel configured by its plug-in whose document is open; with
    // a board and channel (Save command of one document) for that one alone.
    void Write(int nOnlyBoard = -1, int nOnlyChannel = -1);
    // The seven header lines, each ending in CR LF.
    static CString Header(int nBoard, const CString& strDate, const CString& strVersion, int nServicePack,
                          const CString& strConfigName);
    // The last component of the configuration folder's path.
    static CString ConfigName(const CString& strDirectory);

private:
    CDocChan* FindDocument(int nBoard, int nChannel) const;
    // The protocol of the configuration's channel; FALSE when it has none.
    BOOL GetChannelProtocol(int nBoard, int nChannel, WORD& wProtocol) const;
    void WriteFile(int nBoard, CDocChan& doc);

    CConsoleApp& m_app;
};
