// CCnfBlockFile: one block file of a build, held in memory while the rules add
// blocks and records, then created and written in one pass.
//
// The file is made under a temporary name in the configuration folder; Commit
// puts it in place. A file destroyed without Commit removes its temporary file,
// so a build that stops half-way leaves the previous files as they were.
#pragma once

#include "blockfile/AuBf.h"
#include "blockfile/CnfRecords.h"
#include "platform/String.h"

#include <memory>
#include <vector>

class CBaseCnfFile;
class CCnfBlock;

class CCnfBlockFile
{
public:
    static constexpr UINT NAME_SIZE = 14;
    static constexpr UINT FILE_INFO_SIZE = sizeof(CNF_FILE_INFO);
    static constexpr UINT SIZE_ESTIMATE_START = 122;
    static constexpr UINT SIZE_ESTIMATE_PER_BLOCK = 16;

    // "Bad pointer" without an owner.
    explicit CCnfBlockFile(CBaseCnfFile* pOwner);
    // Closes the file when it was created; removes the temporary file unless committed.
    virtual ~CCnfBlockFile();
    CCnfBlockFile(const CCnfBlockFile&) = delete;
    CCnfBlockFile& operator=(const CCnfBlockFile&) = delete;

    // Keeps the first 14 characters.
    void SetName(const CString& strName);
    CString GetName() const;

    // The next block (number = blocks so far); the size estimate grows by 16.
    CCnfBlock* AddBlock(UINT nRecordSize);
    UINT GetBlockCount() const { return static_cast<UINT>(m_apBlocks.size()); }
    CCnfBlock* GetBlock(UINT nIndex) const { return m_apBlocks.at(nIndex).get(); }

    // Before creation the estimate plus the items; after it the item store's
    // offset plus the items plus 64.
    UINT GetSize() const;
    // Makes the file with its final layout and file-info area. FALSE, after a
    // message box and an output message, when the file would not fit the format.
    BOOL Create();
    // Writes every record and item, blocks in order.
    void Write();
    // Closes the written file and gives it its name; "WriteFile error" when it
    // was not created or cannot be renamed.
    void Commit();
    BOOL IsCreated() const { return m_bCreated; }

    CBaseCnfFile* GetOwner() const { return m_pOwner; }

    // For the blocks.
    void AddToSizeEstimate(UINT nBytes) { m_dwSizeEstimate += nBytes; }
    void AddToItemStoreSize(UINT nNew, UINT nReplaced) { m_dwItemStoreSize += nNew - nReplaced; }

    // The file's path in the configuration folder, and the temporary one it is made under.
    CString GetPath() const;
    CString GetTempPath() const;

private:
    BOOL RefuseTooBig();
    void Close();

    BOOL m_bCreated = FALSE;
    std::vector<std::unique_ptr<CCnfBlock>> m_apBlocks;
    char m_szName[NAME_SIZE] = {};
    AUBF_HANDLE m_stHandle = {};
    DWORD m_dwItemStoreSize = 0;
    DWORD m_dwSizeEstimate = SIZE_ESTIMATE_START;
    CBaseCnfFile* m_pOwner;
    BOOL m_bTempMade = FALSE;  // a temporary file may be on disk
    BOOL m_bCommitted = FALSE;
};

// The file-info area of every block file: built on the first call from the
// plug-in's header version, then the same 42 bytes for the rest of the process.
const CNF_FILE_INFO* GetFileInfo();
