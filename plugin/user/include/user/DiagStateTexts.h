// The words the diagnostic page shows for the state a module reports of one of
// its I/O connections or local slaves, built from the module's status record.
#pragma once

#include <cstdint>
#include <string>

#include "nethra/Nethra.h"

namespace DiagStateTexts {

// Fields of the 150-byte status record that the texts read (little-endian).
std::uint16_t FirstStateWord(const ST_DIAG_IO_CNX_STAT& st);  // offset 22
std::uint16_t SecondStateWord(const ST_DIAG_IO_CNX_STAT& st); // offset 24
std::uint8_t GeneralStatus(const ST_DIAG_IO_CNX_STAT& st);    // offset 146
std::uint16_t ExtendedStatus(const ST_DIAG_IO_CNX_STAT& st);  // offset 148

// Description of a record; nMode 3 is the local slave page, 0 to 2 the pages of
// devices and modules.
std::string StatusDescription(const ST_DIAG_IO_CNX_STAT& st, int nMode);
// The text of one state word of an I/O connection.
std::string IoCnxStateText(std::uint16_t wState, const ST_DIAG_IO_CNX_STAT& st);
// The text of one state word of a local slave.
std::string LocalSlaveStateText(std::uint16_t wState, const ST_DIAG_IO_CNX_STAT& st);
// The detail of a Connection Manager extended status under general status 0x01;
// empty for codes that show the numbers.
std::string ExtendedStatusText(std::uint16_t wExtended);

} // namespace DiagStateTexts
