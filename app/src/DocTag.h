// CDocTag: the item side of a channel document: board and channel, the
// item-change flag and the save of the channel's item files.
#pragma once

#include "platform/ui/Document.h"

#include <functional>

class CInterfaceTagConsole;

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
    // The item database the channel view hands to UserConfigOpen; none before it exists.
    CInterfaceTagConsole* GetTagDatabase() { return nullptr; }

    // Writes the channel's item files; the item database installs the writer,
    // which returns whether every file was written. Without one there is nothing to write.
    using SaveConfTagFunction = std::function<BOOL(CDocTag& doc)>;
    static SaveConfTagFunction SetSaveConfTagFunction(SaveConfTagFunction pfn);
    BOOL SaveConfTag();

protected:
    int m_nBoard = 0;
    int m_nChannel = 0;
    int m_nTagModified = 0;
};
