/*
 * Builds one block-structured configuration file with the block-file library, writing a temporary
 * file and moving it into place on commit. Blocks are added first, and their records and item
 * sizes feed the file's size totals. Create then checks limits, prepares the header block by block
 * and creates the temporary file. Write copies every block's records and items into it, and Commit
 * closes it and puts it in place; both throw if Create has not succeeded. A file destroyed after
 * the temporary file was attempted, but without a successful Commit, removes the temporary file.
 */
#include "common/CnfBlockFile.h"

#include "common/CnfBlock.h"
#include "common/PluginGlobals.h"
#include "common/CnfResource.h"

#include "platform/MessageBox.h"
#include "platform/SaveTransaction.h"
#include "vantor/AppException.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Built once on first call. The record is zero-initialised, so the product-name field is
// zero-padded past the copied bytes. The version comes from the header version getters.
const CNF_FILE_INFO* GetFileInfo()
{
    static const CNF_FILE_INFO s_stInfo = [] {
        CNF_FILE_INFO stInfo = {};
        std::memcpy(stInfo.szProductName, "Tarvic", 6);
        stInfo.byVersionMajor = GetHeaderVersionMajor();
        stInfo.byVersionMinor = GetHeaderVersionMinor();
        return stInfo;
    }();
    return &s_stInfo;
}

CCnfBlockFile::CCnfBlockFile(CBaseCnfFile* pOwner) : m_pOwner(pOwner)
{
    if (pOwner == nullptr)
        APP_THROW("Bad pointer");
    // -1 marks "no open file"; Close only calls the library for a non-negative descriptor.
    m_stHandle.iFile = -1;
}

CCnfBlockFile::~CCnfBlockFile()
{
    Close();
    if (m_bTempMade && !m_bCommitted)
        std::remove(GetTempPath());
}

// A name longer than NAME_SIZE is cut; one of exactly NAME_SIZE has no terminator, which GetName
// handles with strnlen.
void CCnfBlockFile::SetName(const CString& strName)
{
    std::memset(m_szName, 0, sizeof m_szName);
    std::memcpy(m_szName, strName.GetString(), std::min<size_t>(static_cast<size_t>(strName.GetLength()), NAME_SIZE));
}

CString CCnfBlockFile::GetName() const
{
    return CString(m_szName, static_cast<int>(strnlen(m_szName, NAME_SIZE)));
}

CString CCnfBlockFile::GetPath() const
{
    return GetConfigPath() + GetName();
}

CString CCnfBlockFile::GetTempPath() const
{
    return GetPath() + TEMP_FILE_MARK;
}

CCnfBlock* CCnfBlockFile::AddBlock(UINT nRecordSize)
{
    m_apBlocks.push_back(std::make_unique<CCnfBlock>(this, nRecordSize));
    m_dwSizeEstimate += SIZE_ESTIMATE_PER_BLOCK;
    return m_apBlocks.back().get();
}

// Before Create this is the running estimate: a fixed amount per block and per record, plus the
// item store. After Create it is the offset just past the last block, where the item store begins,
// plus the item store and 64.
UINT CCnfBlockFile::GetSize() const
{
    if (!m_bCreated)
        return m_dwSizeEstimate + m_dwItemStoreSize;
    const DWORD dwItemStore = AuBfBlockOffset(&m_stHandle, m_stHandle.stHeader.byBlockCount);
    return dwItemStore + m_dwItemStoreSize + 64;
}

// Reports the size error on screen and in the output and returns FALSE, so callers can return its
// result directly.
BOOL CCnfBlockFile::RefuseTooBig()
{
    const CString strText = LoadCnfString(IDS_CNF_FILE_TOO_BIG);
    AfxMessageBox(strText, MB_OK);
    WriteOutput(strText, 0);
    return FALSE;
}

BOOL CCnfBlockFile::Create()
{
    // Counts and sizes that the 16-bit fields of the format cannot hold make a
    // file that is too big, whatever the library would make of them.
    if (m_dwItemStoreSize >= AUBF_MAX_FILE_END)
        return RefuseTooBig();
    for (const auto& pBlock : m_apBlocks) {
        if (pBlock->GetRecordCount() > 0xFFFF || pBlock->GetRecordSize() > 0xFFFF)
            return RefuseTooBig();
    }

    DWORD dwStatus = 0;
    if (!AuBfHeaderPrepare(FILE_INFO_SIZE, static_cast<WORD>(m_dwItemStoreSize), &m_stHandle, &dwStatus))
        APP_THROW("AuBfHeaderPrepare error status:%d", dwStatus);
    for (UINT nBlock = 0; nBlock < GetBlockCount(); ++nBlock) {
        const CCnfBlock* pBlock = m_apBlocks[nBlock].get();
        if (!AuBfHeaderAddBlock(&m_stHandle, static_cast<WORD>(pBlock->GetRecordCount()),
                static_cast<WORD>(pBlock->GetRecordSize()), pBlock->HasItems() ? 1u : 0u, &dwStatus))
            APP_THROW("AuBfHeaderAddBlock error index:%u status:%d", nBlock, dwStatus);
    }

    // Set before the library creates the file, so a partial temporary file left by a failed create
    // is also removed by the destructor.
    m_bTempMade = TRUE;
    if (!AuBfFileCreate(&m_stHandle, GetTempPath(), &dwStatus)) {
        if (dwStatus == AUBF_ERR_TOO_BIG)
            return RefuseTooBig();
        APP_THROW("AuBfFileCreate error status:%d", dwStatus);
    }
    m_bCreated = TRUE;
    // Now measured from the real header rather than the estimate.
    if (GetSize() > AUBF_MAX_FILE_END)
        APP_THROW("File size error");
    if (!AuBfFileInfoWrite(&m_stHandle, GetFileInfo(), &dwStatus))
        APP_THROW("AuBfFileInfoWrite error status:%d", dwStatus);
    return TRUE;
}

void CCnfBlockFile::Write()
{
    if (!m_bCreated)
        APP_THROW("WriteFile error");
    // A block goes to the file in one write of its records and one of its items.
    DWORD dwStatus = 0;
    // The buffers are reused across blocks and resized for each one.
    std::vector<BYTE> records;
    std::vector<WORD> itemSizes;
    std::vector<const void*> items;
    for (UINT nBlock = 0; nBlock < GetBlockCount(); ++nBlock) {
        const CCnfBlock* pBlock = m_apBlocks[nBlock].get();
        const UINT nCount = pBlock->GetRecordCount();
        const UINT nSize = pBlock->GetRecordSize();
        records.resize(static_cast<size_t>(nCount) * nSize);
        for (UINT nRecord = 0; nRecord < nCount; ++nRecord)
            std::memcpy(records.data() + static_cast<size_t>(nRecord) * nSize, pBlock->GetRecord(nRecord), nSize);
        const WORD wBlock = static_cast<WORD>(nBlock);
        if (!AuBfBlockWrite(&m_stHandle, wBlock, records.data(), &dwStatus))
            APP_THROW("AuBfBlockWrite error status:%d", dwStatus);
        if (!pBlock->HasItems())
            continue;
        itemSizes.assign(nCount, 0);
        items.assign(nCount, nullptr);
        for (UINT nRecord = 0; nRecord < nCount; ++nRecord) {
            itemSizes[nRecord] = static_cast<WORD>(pBlock->GetItemSize(nRecord));
            items[nRecord] = pBlock->GetItem(nRecord);
            // A record with a non-zero item size must have an item pointer.
            if (itemSizes[nRecord] != 0 && items[nRecord] == nullptr)
                APP_THROW("Bad pointer");
        }
        if (!AuBfItemExWriteAll(&m_stHandle, wBlock, itemSizes.data(), items.data(), &dwStatus))
            APP_THROW("AuBfItemExWriteAll error status:%d", dwStatus);
    }
}

void CCnfBlockFile::Close()
{
    if (m_stHandle.iFile >= 0) {
        DWORD dwStatus = 0;
        AuBfFileClose(&m_stHandle, &dwStatus);
    }
}

// Only after PutTempInPlace succeeds is the file committed; a failure leaves the temporary file
// for the destructor to remove.
void CCnfBlockFile::Commit()
{
    if (!m_bCreated)
        APP_THROW("WriteFile error");
    Close();
    if (!tarvic::PutTempInPlace(GetTempPath().str(), GetPath().str()))
        APP_THROW("WriteFile error");
    m_bCommitted = TRUE;
}
