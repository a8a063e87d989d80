// CDocTag: the item side of a channel document: board and channel, the
// item-change flag and the save of the channel's item files.
#pragma once

#include "TagDatabase.h"

#include "platform/Collections.h"
#include "platform/ui/Document.h"

#include <functional>

class CDocTag : public CDocument
{
    DECLARE_DYNCREATE(CDocTag)

public:
    CDocTag();
    ~CDocTag() override = default;

    int GetBoard() const { return m_nBoard; }
    int GetChannel() const { return m_nChannel; }
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    // The main program changed the channel's items itself (or a save failed).
    void SetTagModified() { m_nTagModified = 1; }
    int GetTagModified() const { return m_nTagModified; }
    // The channel's item database, handed to UserConfigOpen.
    CTagDatabase* GetTagDatabase() { return &m_tagDatabase; }
    CMapStringToPtr& GetEquipmentMap() { return m_equipmentMap; }

    // Writes the channel's item files and returns whether every file was written.
    // A function set here replaces the item database's writer (tests).
    using SaveConfTagFunction = std::function<BOOL(CDocTag& doc)>;
    static SaveConfTagFunction SetSaveConfTagFunction(SaveConfTagFunction pfn);
    BOOL SaveConfTag();

protected:
    int m_nBoard = 0;
    int m_nChannel = 0;
    int m_nTagModified = 0;
    // The map outlives the database, which frees its equipments.
    CMapStringToPtr m_equipmentMap;
    CTagDatabase m_tagDatabase;
};
