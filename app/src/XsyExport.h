// CXsyExport: the variables exchange file of a channel, through which the host
// takes the channel's items over as PLC variables: one variable per exchange
// area, typed by a structure of the devices, and one structure per device
// laid out byte by byte with explicit padding and bit comments.
#pragma once

#include "platform/File.h"
#include "platform/String.h"
#include "platform/Types.h"

#include <string>
#include <unordered_set>
#include <vector>

class CTagDatabase;
class CTagEquipment;
class CTagTopic;
struct CTagItem;

class CXsyExport
{
public:
    // Writes the file of the database's channel; TRUE when it was written.
    BOOL Write(CTagDatabase& db);

    // The text as it may stand inside an attribute or an element.
    static CString EscapeXml(const CString& strText);

private:
    struct ST_DIRECTION_STOP
    {
    };
    BOOL LoadTemplates();
    void Put(const CString& strText);
    void Flush();
    void Member(const CString& strName, const CString& strType, const CString& strComment);
    void WriteStructures(int nDirection);
    void WriteTopic(const CTagEquipment& equipment, const CTagTopic& topic, unsigned& nFiller);
    void Filler(const std::vector<const CTagItem*>& bits, unsigned long long nBytes, unsigned long long nPosition,
                unsigned& nFiller);
    void Report(const CString& strText);
    // The write error of a full disk, naming the file it struck.
    CString DiskFullText(const std::string& strPlace) const;

    CString m_templates[5];
    CString m_strTimeStamp;
    CTagDatabase* m_pDb = nullptr;
    CFile m_file;
    std::string m_buffer;
    // The names of the device being written, which its fillers avoid.
    std::unordered_set<std::string> m_usedNames;
    CString m_strModule;
    const char* m_pszDirection = "IN";
    int m_nDirection = 0;
    BYTE m_byAlignment = 2;
    // The connection health table at the head of the inputs, in bytes.
    unsigned long long m_nHealthBytes = 0;
    CString m_strPath;
};
