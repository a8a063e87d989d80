/*
 * Builds the EDS file that describes the channel's local adapter. Generate calls Run, which parses
 * the library's template EDS into a parameter tree and stamps the tree's dates. For each enabled
 * SLAVE_EIP* group under the channel root, Run clones the template's Connection2/Connection1 and
 * Assem1/Assem2 entries into two new groups, filled with that slave's instances and sizes.
 * WriteFile then renders the tree through the text templates of LocalSlaveEdsResource.h into
 * SlaveN_M.eds. The m_pConnection*, m_pAssem* and m_pNew* members point into the tree that Run
 * owns, so they are valid only while Run executes.
 */
#include "user/LocalSlaveEds.h"

#include "LocalSlaveEdsResource.h"

#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRules.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "platform/File.h"
#include "vantor/AppException.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

// The resources of the user config link, used to turn enum and formatted values into text; null
// when there is no link, and the callers pass that null on.
CAppResources* ChannelResources()
{
    CBaseLnkConfig* pLink = GetUserConfigLink();
    return pLink != nullptr ? pLink->GetResources() : nullptr;
}

// A value's text; empty when the key or a readable value is missing.
CString TextAt(CAppParamGroup* pGroup, const char* pszKey)
{
    CString strText;
    // Checking _GetAt first keeps GetValue from being asked for a key the tree lacks; a failed
    // read also gives empty text rather than whatever GetValue left in strText.
    if (pGroup == nullptr || pGroup->_GetAt(pszKey) == nullptr || !pGroup->GetValue(pszKey, strText))
        return CString();
    return strText;
}

// Sets the value only when the key already exists in the tree, so a template that lacks one of the
// date keys keeps lacking it; pGroup must not be null.
void SetTextIfPresent(CAppParamGroup* pGroup, const char* pszKey, const CString& strText)
{
    if (pGroup->_GetAt(pszKey) != nullptr)
        pGroup->SetValue(pszKey, strText);
}

// "%s Connection Size %s Packet Per Second %s" back into its three words (each
// at most 49 characters); three empty words when the text does not match.
void SplitTSpec(const CString& strText, CString astrFields[3])
{
    for (int i = 0; i < 3; ++i)
        astrFields[i].Empty();
    CStringArray arrWords;
    int nStart = 0;
    // Tokenize returns the next space-separated word and sets nStart below zero after the last
    // one, so each word is added and the loop stops there.
    for (CString strWord = strText.Tokenize(" ", nStart); nStart >= 0; strWord = strText.Tokenize(" ", nStart))
        arrWords.Add(strWord);
    // Example: "TxRx Connection Size 500 Packet Per Second 1000" gives eight words and the fields
    // TxRx, 500 and 1000. Any other word count, or a fixed word out of place, leaves all three
    // fields empty.
    if (arrWords.GetSize() != 8 || arrWords[1] != "Connection" || arrWords[2] != "Size" || arrWords[4] != "Packet" ||
        arrWords[5] != "Per" || arrWords[6] != "Second")
        return;
    astrFields[0] = arrWords[0].Left(49);
    astrFields[1] = arrWords[3].Left(49);
    astrFields[2] = arrWords[7].Left(49);
}

// Skips empty text, so a template that failed to load adds nothing to the file. A write error
// throws CFileException, which WriteFile catches.
void WriteText(CFile& file, const CString& strText)
{
    if (!strText.IsEmpty())
        file.Write(strText.GetString(), static_cast<UINT>(strText.GetLength()));
}

CString PathText(DWORD dwFirst, DWORD dwSecond, DWORD dwThird)
{
    // Each instance is printed as two hex digits after a fixed prefix. For example, 0x64, 0x65 and
    // 0x66 give "20 04 24 64 2C 65 2C 66". AddLocalSlave rejects instances above 0xFF first,
    // because %02X would print more than two digits for them.
    return CheckedFormat("20 04 24 %02X 2C %02X 2C %02X", dwFirst, dwSecond, dwThird);
}

} // namespace

// A null channel root is allowed: Run then takes GetConfigRoot().
CLocalSlaveEds::CLocalSlaveEds(CAppParamGroup* pChannelRoot) : m_pChannelRoot(pChannelRoot) {}

CLocalSlaveEds::~CLocalSlaveEds() = default;

void CLocalSlaveEds::ReportError(UINT nStringId)
{
    WriteOutput(LoadSlaveEdsString(nStringId), 0);
}

void CLocalSlaveEds::Generate()
{
    // A damaged template must not stop the save: its fault is reported like the others.
    try {
        Run();
    } catch (const CAppException& e) {
        // The exception's message fills the %s of the template message.
        WriteOutput(CheckedFormat(LoadSlaveEdsString(IDS_SLAVE_EDS_TEMPLATE), e.GetMessageA()), 0);
    } catch (const CFileException&) {
        // A file error that escapes Run is reported as the file not being created.
        ReportError(IDS_SLAVE_EDS_CREATE);
    }
    // The tree these point into was a local of Run and has been destroyed. Clearing the pointers
    // keeps any later use from reaching freed groups.
    m_pConnection1 = m_pConnection2 = nullptr;
    m_pAssem1 = m_pAssem2 = nullptr;
    m_pNewConnections = m_pNewAssemblies = nullptr;
}

void CLocalSlaveEds::Run()
{
    if (m_pChannelRoot == nullptr)
        m_pChannelRoot = GetConfigRoot();
    if (m_pChannelRoot == nullptr) {
        ReportError(IDS_SLAVE_EDS_CONFIG);
        return;
    }

    // The template is parsed fresh on each call, so the clones added below change only this
    // in-memory tree.
    const CString strTemplate = GetEdsLibraryPath() + "QNLocalSlave.eds";
    auto pTree = std::make_unique<CAppParamGroup>();
    CAnalyzeEDS analyser;
    if (!analyser.Init(1)) {
        ReportError(IDS_SLAVE_EDS_INIT);
        return;
    }
    BOOL bWarning = FALSE;
    if (!analyser.Run(strTemplate, pTree.get(), &bWarning)) {
        // The analyser's error text fills the %s of the message.
        WriteOutput(CheckedFormat(LoadSlaveEdsString(IDS_SLAVE_EDS_RUN), analyser.GetErrorText()), 0);
        return;
    }

    // Generated connections and assemblies go into groups of their own. This way the template's
    // originals stay untouched as clone sources, and WriteFile lists only the generated entries.
    m_pNewConnections = pTree->SetAt("NEW_CONNECTION_MANAGER", new CAppParamGroup(), CAppParamGroup::EN_ADD_KEY);
    m_pNewAssemblies = pTree->SetAt("NEW_ASSEMBLIES", new CAppParamGroup(), CAppParamGroup::EN_ADD_KEY);
    if (m_pNewConnections == nullptr || m_pNewAssemblies == nullptr) {
        ReportError(IDS_SLAVE_EDS_GROUP);
        return;
    }

    const CString strConnections = CString(EDS_CONNECTIONMANAGER) + "\\";
    const CString strAssemblies = CString(EDS_ASSEMBLY) + "\\";
    // Connection2 becomes the first connection of each slave's pair (pListen) and Connection1 the
    // second (pOwner) in AddLocalSlave.
    if (!pTree->GetAt(strConnections + "Connection2", m_pConnection2)) {
        ReportError(IDS_SLAVE_EDS_CONNECTION2);
        return;
    }
    if (!pTree->GetAt(strConnections + "Connection1", m_pConnection1)) {
        ReportError(IDS_SLAVE_EDS_CONNECTION1);
        return;
    }
    if (!pTree->GetAt(strAssemblies + "Assem1", m_pAssem1)) {
        ReportError(IDS_SLAVE_EDS_ASSEM1);
        return;
    }
    if (!pTree->GetAt(strAssemblies + "Assem2", m_pAssem2)) {
        ReportError(IDS_SLAVE_EDS_ASSEM2);
        return;
    }

    // Example: card 1, channel 2 gives Slave1_2.eds. Nothing is inserted between the parts, so
    // GetConfigPath must end with a separator.
    m_strFileName = GetConfigPath() + CheckedFormat("Slave%d_%d.eds", GetCardNumber(), GetChannelNumber());

    const std::time_t now = std::time(nullptr);
    std::tm tmNow{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &tmNow) == nullptr) {
        ReportError(IDS_SLAVE_EDS_TIME);
        return;
    }
    // The date is month-day-year and the time is 24-hour. tm_mon counts from 0 and tm_year from
    // 1900, hence the offsets.
    const CString strNowDate = CheckedFormat("%02d-%02d-%04d", tmNow.tm_mon + 1, tmNow.tm_mday, tmNow.tm_year + 1900);
    const CString strNowTime = CheckedFormat("%02d:%02d:%02d", tmNow.tm_hour, tmNow.tm_min, tmNow.tm_sec);

    CString strCreateDate = strNowDate;
    CString strCreateTime = strNowTime;
    CFile earlier;
    // The earlier file is opened only to see whether it exists. When readable, its creation date
    // and time are carried over, so that only ModDate and ModTime change from save to save.
    if (earlier.Open(m_strFileName, CFile::modeRead)) {
        earlier.Close();
        CAppParamGroup earlierTree;
        CAnalyzeEDS earlierAnalyser;
        if (!earlierAnalyser.Init(2)) {
            ReportError(IDS_SLAVE_EDS_INIT);
            return;
        }
        // An earlier file that cannot be read, or lacks them, gives the current date and time.
        BOOL bEarlierWarning = FALSE;
        // Only a result of exactly 1 counts as a read here, unlike the template parse above, which
        // accepts any nonzero result.
        if (earlierAnalyser.Run(m_strFileName, &earlierTree, &bEarlierWarning) == 1) {
            const CString strDate = TextAt(&earlierTree, EDS_FILE_CREATEDATE);
            const CString strTime = TextAt(&earlierTree, EDS_FILE_CREATETIME);
            // Both values are needed; a file with only one of them keeps the current date and time
            // for both.
            if (!strDate.IsEmpty() && !strTime.IsEmpty()) {
                strCreateDate = strDate;
                strCreateTime = strTime;
            }
        }
    }

    SetTextIfPresent(pTree.get(), EDS_FILE_MODDATE, strNowDate);
    SetTextIfPresent(pTree.get(), EDS_FILE_MODTIME, strNowTime);
    SetTextIfPresent(pTree.get(), EDS_FILE_CREATEDATE, strCreateDate);
    SetTextIfPresent(pTree.get(), EDS_FILE_CREATETIME, strCreateTime);

    // The counter numbers the generated entries, and each enabled slave takes two numbers. The
    // first slave gets Connection1/Connection2 and Assem1/Assem2, the second
    // Connection3/Connection4 and Assem3/Assem4.
    int nCounter = 1;
    for (POSITION pos = m_pChannelRoot->GetStartPosition(); pos != nullptr;) {
        // GetNextPtr moves pos on; children that are not groups are skipped.
        CAppParam* pChild = m_pChannelRoot->GetNextPtr("SLAVE_EIP*", pos);
        CAppParamGroup* pSlave = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pSlave == nullptr)
            continue;
        BYTE byState = 0;
        // A slave whose state value is missing or 0 is left out of the file.
        if (!pSlave->GetValue(KEY_EQUIPMENT_STATE, byState) || byState == 0)
            continue;
        // One slave that cannot be added stops the whole run before WriteFile, so no partial EDS
        // is written.
        if (!AddLocalSlave(pSlave, &nCounter))
            return;
    }
    WriteFile(pTree.get());
}

BOOL CLocalSlaveEds::AddLocalSlave(CAppParamGroup* pSlave, int* pCounter)
{
    // Works on a copy of the counter and writes it back only after both connections are stored.
    int n = *pCounter;
    auto clone = [](CAppParam* pSource) {
        // CopyParamTree gives a new tree that the unique_ptr owns. A copy that is not a
        // CUserParamConnection becomes null and fails this slave.
        return std::unique_ptr<CUserParamConnection>(dynamic_cast<CUserParamConnection*>(CopyParamTree(pSource)));
    };
    // Gives the clone its new key and hands it to the group. Ownership is released only when SetAt
    // returns the clone itself; otherwise the unique_ptr still deletes the clone and null is
    // returned.
    auto add = [this](std::unique_ptr<CUserParamConnection>& pClone, const CString& strKey) {
        pClone->SetKey(strKey);
        CUserParamConnection* pAdded = m_pNewConnections->SetAt(strKey, pClone.get(), CAppParamGroup::EN_ADD_KEY);
        if (pAdded != pClone.get())
            return static_cast<CUserParamConnection*>(nullptr);
        return pClone.release();
    };

    auto pListenClone = clone(m_pConnection2);
    if (pListenClone == nullptr)
        return FALSE;
    // Assembly keys share the connection's number, so Connection n pairs with Assem n.
    m_strAssemFirst = CheckedFormat("Assem%d", n);
    CUserParamConnection* pListen = add(pListenClone, CheckedFormat("Connection%d", n));
    if (pListen == nullptr)
        return FALSE;
    ++n;
    auto pOwnerClone = clone(m_pConnection1);
    if (pOwnerClone == nullptr)
        return FALSE;
    m_strAssemSecond = CheckedFormat("Assem%d", n);
    CUserParamConnection* pOwner = add(pOwnerClone, CheckedFormat("Connection%d", n));
    if (pOwner == nullptr)
        return FALSE;
    ++n;
    *pCounter = n;

    m_strSlaveNumber.Empty();
    // Without that key the slave number is empty, and "#1" is simply removed from the names.
    if (pSlave->_GetAt("KESTRANE NUMBER") != nullptr)
        pSlave->FindFmtValue("KESTRANE NUMBER", m_strSlaveNumber, ChannelResources());
    for (CUserParamConnection* p : {pListen, pOwner}) {
        CString strName = p->GetName(nullptr);
        strName.Replace("#1", m_strSlaveNumber);
        p->SetName(strName);
    }

    DWORD dwInstance0 = 0, dwSize0 = 0, dwInstance1 = 0, dwSize1 = 0, dwInstance2 = 0, dwSize2 = 0;
    if (!ReadSlaveAssemblies(pSlave, dwInstance0, dwSize0, dwInstance1, dwSize1, dwInstance2, dwSize2)) {
        ReportError(IDS_SLAVE_EDS_CONFIG);
        return FALSE;
    }
    // A path holds one byte per instance: a larger one cannot be described.
    for (DWORD dwInstance : {dwInstance0, dwInstance1, dwInstance2}) {
        // 255 is accepted and 256 is rejected, with the offending instance and the slave number in
        // the message.
        if (dwInstance > 0xFF) {
            WriteOutput(CheckedFormat(LoadSlaveEdsString(IDS_SLAVE_EDS_INSTANCE), dwInstance, m_strSlaveNumber), 0);
            return FALSE;
        }
    }

    // The sizes from ASSY_1 and ASSY_2 become decimal text, used both for the connections and for
    // the assembly clones.
    const CString strConsumed = CheckedFormat("%u", dwSize1);
    const CString strProduced = CheckedFormat("%u", dwSize2);
    // Both paths take ASSY_0's and ASSY_2's instances. pOwner's path has ASSY_1's instance in the
    // middle, and pListen's has C7 there.
    const CString strOwnerPath = PathText(dwInstance0, dwInstance1, dwInstance2);
    const CString strListenPath = PathText(dwInstance0, 0xC7, dwInstance2);
    // Each value is stored with the kind that GetMemberRefKind derives from its own text.
    pOwner->SetOTSize(strConsumed, GetMemberRefKind(strConsumed));
    pOwner->SetTOSize(strProduced, GetMemberRefKind(strProduced));
    pOwner->SetPath(strOwnerPath, GetMemberRefKind(strOwnerPath));
    // pListen gets only a T->O size, so its O->T size stays as Connection2 had it in the template.
    pListen->SetTOSize(strProduced, GetMemberRefKind(strProduced));
    pListen->SetPath(strListenPath, GetMemberRefKind(strListenPath));
    // The O->T data is described by the consumed assembly, the T->O data by the produced one.
    pOwner->SetOTFormat(m_strAssemFirst, GetMemberRefKind(m_strAssemFirst));
    pOwner->SetTOFormat(m_strAssemSecond, GetMemberRefKind(m_strAssemSecond));
    pListen->SetTOFormat(m_strAssemSecond, GetMemberRefKind(m_strAssemSecond));

    // The assemblies are added after both connections, using the keys just stored in
    // m_strAssemFirst and m_strAssemSecond.
    AddAssemblies(dwSize1, dwSize2);
    return TRUE;
}

BOOL CLocalSlaveEds::AddAssemblies(DWORD dwConsumedSize, DWORD dwProducedSize)
{
    const struct
    {
        CUserParamAssembly* pTemplate;
        // A reference to the member strings, so the keys are the ones AddLocalSlave set for this
        // slave.
        const CString& strKey;
        DWORD dwSize;
    } parts[] = {{m_pAssem1, m_strAssemFirst, dwConsumedSize}, {m_pAssem2, m_strAssemSecond, dwProducedSize}};
    for (const auto& part : parts) {
        // As with the connections, a clone that SetAt does not take is deleted by the unique_ptr.
        std::unique_ptr<CUserParamAssembly> pClone(dynamic_cast<CUserParamAssembly*>(CopyParamTree(part.pTemplate)));
        if (pClone == nullptr)
            return FALSE;
        pClone->SetKey(part.strKey);
        CString strName = pClone->GetName(nullptr);
        strName.Replace("#1", m_strSlaveNumber);
        pClone->SetName(strName);
        // The size is stored as decimal bytes: 12 gives "12", which WriteFile turns into 96 bits.
        pClone->SetSizeText(CheckedFormat("%u", part.dwSize));
        if (m_pNewAssemblies->SetAt(part.strKey, pClone.get(), CAppParamGroup::EN_ADD_KEY) != pClone.get())
            return FALSE;
        pClone.release();
    }
    return TRUE;
}

BOOL CLocalSlaveEds::ReadSlaveAssemblies(CAppParamGroup* pSlave, DWORD& dwInstance0, DWORD& dwSize0,
    DWORD& dwInstance1, DWORD& dwSize1, DWORD& dwInstance2, DWORD& dwSize2)
{
    // Reads instance and size of ASSY_0, ASSY_1 and ASSY_2 in order. && stops at the first missing
    // value, so the outputs after it keep the caller's values.
    return pSlave->GetValue("ASSY_0\\LINK_IO_ASSY_INSTANCE", dwInstance0) &&
           pSlave->GetValue("ASSY_0\\LINK_IO_ASSY_SIZE", dwSize0) &&
           pSlave->GetValue("ASSY_1\\LINK_IO_ASSY_INSTANCE", dwInstance1) &&
           pSlave->GetValue("ASSY_1\\LINK_IO_ASSY_SIZE", dwSize1) &&
           pSlave->GetValue("ASSY_2\\LINK_IO_ASSY_INSTANCE", dwInstance2) &&
           pSlave->GetValue("ASSY_2\\LINK_IO_ASSY_SIZE", dwSize2);
}

void CLocalSlaveEds::WriteFile(CAppParamGroup* pEdsTree)
{
    // Written beside the old file and put in its place only once complete.
    CFile file;
    if (!file.Open(m_strFileName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::modeAtomic)) {
        ReportError(IDS_SLAVE_EDS_CREATE);
        return;
    }

    CString strConfig = GetConfigPath();
    // Trailing separators are stripped so that the last folder name can be found. For example,
    // "/data/cfg/Plant/" gives "Plant", and a path with no separator gives an empty name.
    while (!strConfig.IsEmpty() && (strConfig.Right(1) == "/" || strConfig.Right(1) == "\\"))
        strConfig = strConfig.Left(strConfig.GetLength() - 1);
    const int nSeparator = std::max(strConfig.ReverseFind('/'), strConfig.ReverseFind('\\'));
    const CString strConfigName = nSeparator >= 0 ? strConfig.Mid(nSeparator + 1) : CString();
    char szComputer[200] = {};
    if (gethostname(szComputer, sizeof szComputer) != 0)
        szComputer[0] = '\0';
    // gethostname need not terminate a truncated name, hence the forced NUL in the last byte.
    szComputer[sizeof szComputer - 1] = '\0';

    CAppResources* pResources = ChannelResources();
    CString strModeText;
    // 255 stands for no mode read, so the address block below is written only when ADDR_MODE
    // exists and holds 0.
    DWORD dwMode = 255;
    CAppParamEnumSingle* pMode = nullptr;
    if (m_pChannelRoot->GetAt("TCPIP\\ADDR_MODE", pMode)) {
        strModeText = pMode->GetFmtValue(pResources);
        pMode->GetValue(dwMode);
    }

    auto text = [pEdsTree](const char* pszKey) { return TextAt(pEdsTree, pszKey); };
    try {
        // The header's five placeholders take computer, configuration name, card, channel and mode
        // text, in that order.
        WriteText(file, CheckedFormat(LoadSlaveEdsTemplate(IDR_SLAVE_EDS_HEADER), CString(szComputer), strConfigName,
                            GetCardNumber(), GetChannelNumber(), strModeText));
        if (dwMode == 0) {
            CString strAddress;
            m_pChannelRoot->FindFmtValue("TCPIP\\GEN_IPADDR", strAddress, pResources);
            WriteText(file, CheckedFormat(LoadSlaveEdsTemplate(IDR_SLAVE_EDS_ADDRESS), strAddress));
        }
        WriteText(file, CheckedFormat(LoadSlaveEdsTemplate(IDR_SLAVE_EDS_FILE), text(EDS_FILE_DESCTEXT),
                            text(EDS_FILE_CREATEDATE), text(EDS_FILE_CREATETIME), text(EDS_FILE_MODDATE),
                            text(EDS_FILE_MODTIME), text(EDS_FILE_REVISION)));
        WriteText(file, CheckedFormat(LoadSlaveEdsTemplate(IDR_SLAVE_EDS_DEVICE), text("DEVICE\\VENDCODE"),
                            text("DEVICE\\VENDNAME"), text("DEVICE\\PRODTYPE"), text("DEVICE\\PRODTYPESTR"),
                            text("DEVICE\\PRODCODE"), text("DEVICE\\MAJREV"), text("DEVICE\\MINREV"),
                            text("DEVICE\\PRODNAME")));

        WriteText(file, LoadSlaveEdsString(IDS_SLAVE_EDS_ASSEMBLY_TEXT));
        // Only the generated assemblies are listed, in the group's iteration order.
        for (POSITION pos = m_pNewAssemblies->GetStartPosition(); pos != nullptr;) {
            auto* pAssembly = dynamic_cast<CUserParamAssembly*>(m_pNewAssemblies->GetNextPtr(pos));
            if (pAssembly == nullptr)
                continue;
            DWORD dwBytes = 0;
            ParseUnsignedText(pAssembly->GetSizeText(), dwBytes);
            // The last field is the size in bits, bytes times 8: "12" gives 96.
            WriteText(file, CheckedFormat(LoadSlaveEdsTemplate(IDR_SLAVE_EDS_ASSEMBLY), pAssembly->GetKey(),
                                pAssembly->GetName(nullptr), pAssembly->GetPathText(), pAssembly->GetSizeText(),
                                dwBytes * 8));
        }

        WriteText(file, LoadSlaveEdsString(IDS_SLAVE_EDS_CONNECTION_TEXT));
        for (POSITION pos = m_pNewConnections->GetStartPosition(); pos != nullptr;) {
            auto* pConnection = dynamic_cast<CUserParamConnection*>(m_pNewConnections->GetNextPtr(pos));
            if (pConnection == nullptr)
                continue;
            CString strOTSize, strOTFormat, strTOSize, strTOFormat, strPath;
            BYTE byKind = 0;
            pConnection->GetOTSize(strOTSize, byKind);
            pConnection->GetOTFormat(strOTFormat, byKind);
            pConnection->GetTOSize(strTOSize, byKind);
            pConnection->GetTOFormat(strTOFormat, byKind);
            pConnection->GetPath(strPath, byKind);
            // Empty fields come back from the analyser as blanks.
            for (CString* p : {&strOTSize, &strOTFormat, &strTOSize, &strTOFormat, &strPath})
                p->Trim();
            WriteText(file, CheckedFormat(LoadSlaveEdsTemplate(IDR_SLAVE_EDS_CONNECTION), pConnection->GetKey(),
                                pConnection->GetTriggerAndTransportMask(), pConnection->GetConnectionParameters(),
                                strOTSize, strOTFormat, strTOSize, strTOFormat, pConnection->GetName(nullptr),
                                pConnection->GetHelp(), strPath));
        }

        CString astrSpec1[3];
        CString astrSpec2[3];
        // Each TSpec text gives three fields, or three empty fields when it does not match the
        // expected wording.
        SplitTSpec(text(EDS_CAPACITY_TSPEC1), astrSpec1);
        SplitTSpec(text(EDS_CAPACITY_TSPEC2), astrSpec2);
        WriteText(file, CheckedFormat(LoadSlaveEdsTemplate(IDR_SLAVE_EDS_CAPACITY), text(EDS_CAPACITY_MAX_CIP_CONNECTIONS),
                            text(EDS_CAPACITY_MAX_CONSUMERS), astrSpec1[0], astrSpec1[1], astrSpec1[2], astrSpec2[0],
                            astrSpec2[1], astrSpec2[2]));
        // Close completes the file. On a CFileException, Abort drops it instead and the error is
        // reported once.
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        ReportError(IDS_SLAVE_EDS_CREATE);
    }
}
