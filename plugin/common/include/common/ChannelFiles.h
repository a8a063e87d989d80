// The plug-in's files of one channel in the configuration folder, and their
// deletion when the program removes a channel or a board.
#pragma once

#include "platform/String.h"

#include <vector>

// The channel's own files: patterns filled with (board, channel).
const std::vector<CString>& ChannelFilePatterns();
// The block files: templates whose last two characters give way to the
// channel and the board numbers.
const std::vector<CString>& BlockFileTemplates();
// Board types whose block files are kept.
bool IsBlockFileExceptedBoardType(UINT nBoardType);

// The name of a channel file or a block file, without the folder.
CString FormatChannelFileName(const CString& strPattern, UINT nBoard, UINT nChannel);
CString FormatBlockFileName(const CString& strTemplate, UINT nBoard, UINT nChannel);

// Deletes the eight channel files and, unless the board type is excepted, the
// five block files from the configuration folder. Missing or locked files stay
// and are not reported; nothing is done while the folder is unknown.
void DeleteChannelFiles(UINT nBoard, UINT nChannel, UINT nBoardType);
void DeleteFormattedFiles(UINT nBoard, UINT nChannel, const std::vector<CString>& patterns);
void DeleteBlockFiles(UINT nBoard, UINT nChannel, const std::vector<CString>& templates);
