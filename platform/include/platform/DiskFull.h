// A full disk, said where it struck. The file layer notes each error of a write, a sync, a rename, a
// copy or a folder made (NoteFileError); a full disk or a used-up quota (ENOSPC, EDQUOT) is kept as the
// file it struck (a temporary by its target, a save's journal by its folder), for the message the user
// reads, by every CDiskFullWatch alive on the thread. The layers
// between (BOOL results, a plug-in's entry point) need not carry errno up.
#pragma once

#include "platform/Types.h"

#include <string>

namespace tarvic {

// True for the errors of a full disk: ENOSPC, or EDQUOT (the user's quota used up).
TARVIC_EXPORT bool IsDiskFull(int nErrno);
// Tells the watches of this thread that an operation on strPath failed with nErrno; returns nErrno.
TARVIC_EXPORT int NoteFileError(int nErrno, const std::string& strPath);
// The same for a writer that holds a descriptor, not a path: the file open as fd, or with strName the
// entry of the folder open as fd. The path is looked up only for a full disk that a watch waits for.
TARVIC_EXPORT int NoteFileErrorAt(int nErrno, int fd, const std::string& strName = {});
// The absolute path the descriptor is open on, as the system knows it now; empty when it cannot say.
TARVIC_EXPORT std::string DescriptorPath(int fd);

}

// While it lives, keeps the first file a full disk stopped a write to on this thread (watches nest:
// each sees what happens while it lives).
class TARVIC_EXPORT CDiskFullWatch
{
public:
    CDiskFullWatch();
    ~CDiskFullWatch();
    CDiskFullWatch(const CDiskFullWatch&) = delete;
    CDiskFullWatch& operator=(const CDiskFullWatch&) = delete;

    // The file (or folder) a full disk struck; empty: none.
    const std::string& GetPlace() const { return m_strPlace; }
    bool IsDiskFull() const { return !m_strPlace.empty(); }
    // Forgets what was seen (a new attempt starts).
    void Reset() { m_strPlace.clear(); }

private:
    friend int tarvic::NoteFileError(int nErrno, const std::string& strPath);
    CDiskFullWatch* m_pOuter;
    std::string m_strPlace;
};
