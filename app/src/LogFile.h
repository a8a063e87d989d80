// The file work the start-up trace and the log share: one line appended to a
// text file that is rolled over when it outgrows its limit.
#pragma once

#include <cstdint>
#include <string>

// Appends strLine to the file (created when missing; others may not write it
// meanwhile). When the file is longer than nLimit bytes, its bytes from a third
// of its length on are first copied to strTemp, which is renamed over the file
// (so a failed roll-over leaves the old file whole), and a lone line feed
// follows them; of a file more than half again over its limit only the last
// two thirds of the limit are kept. False when the line could not be written; bRolled tells
// whether a roll-over happened. The file is never opened through a link: a symbolic link
// (or a FIFO, a device) under its name is removed, not followed, and a new file
// begun; pbRefusedLink tells that it happened. A file that has other names too (hard
// links, as a snapshot by links makes) is first copied, through strTemp, to a file of
// one link with its mode, which is written on: the history stays, the other names
// are never written; pbCopiedLink tells that it happened.
bool AppendLogLine(const std::string& strPath, const std::string& strTemp, std::uint64_t nLimit,
                   const std::string& strLine, bool* pbRolledOver = nullptr, bool* pbRefusedLink = nullptr,
                   bool* pbCopiedLink = nullptr);

// The local time as the C library's "%c" writes it (the program runs in the C locale).
std::string LocalTimeText();
