/*
 * Deletes the files that belong to one board and channel from the configuration folder. Channel
 * files come from printf-style patterns taking the board and then the channel. Block files come
 * from templates whose last two characters are replaced by the channel and then the board. Block
 * files are skipped for the board types in the exception list. Each name is unlinked
 * independently, and a failed unlink is ignored.
 */
#include "common/ChannelFiles.h"

#include "common/PluginGlobals.h"

#include "platform/Format.h"

#include <unistd.h>

namespace {

void DeleteInConfigFolder(const CString& strName)
{
    const CString strFolder = GetConfigPath();
    // Without a configuration folder the name would land in the working
    // directory (or the root): delete nothing then.
    if (strFolder.IsEmpty() || strName.IsEmpty())
        return;
    ::unlink((strFolder + strName).GetString());
}

} // namespace

// Built once on first use; each pattern takes the board number first, so "C%dC%d.xml" for board 1,
// channel 2 gives "C1C2.xml".
const std::vector<CString>& ChannelFilePatterns()
{
    static const std::vector<CString> s_patterns = {
        "DisplayOption%d_%d.dat", "ApDbParam%d_%d.dat",    "C%dC%d.xml",          "EipIOBin.%d%d",
        "ExtendParamConf.%d%d",   "ExtendParamLib.%d%d",   "ExtendParamNet.%d%d", "EIP Connection board%d channel%d.lst",
    };
    return s_patterns;
}

const std::vector<CString>& BlockFileTemplates()
{
    static const std::vector<CString> s_templates = {"CNFMAST.000", "CNFSERV.100", "CNFADMIO.100", "CNFEIPEM.100",
                                                     "CNFEIPIO.1CB"};
    return s_templates;
}

// Board types in this list keep their block files when a channel is deleted.
bool IsBlockFileExceptedBoardType(UINT nBoardType)
{
    static const UINT kExcepted[] = {79, 80, 81, 82, 83, 136, 138, 139, 143, 144, 156};
    for (UINT nType : kExcepted)
        if (nType == nBoardType)
            return true;
    return false;
}

CString FormatChannelFileName(const CString& strPattern, UINT nBoard, UINT nChannel)
{
    return CheckedFormat(strPattern.GetString(), nBoard, nChannel);
}

// Note the reversed order: "CNFMAST.000" for board 1, channel 2 gives "CNFMAST.0" + "21" =
// "CNFMAST.021". A template shorter than two characters leaves only the two numbers.
CString FormatBlockFileName(const CString& strTemplate, UINT nBoard, UINT nChannel)
{
    const CString strStem = strTemplate.GetLength() >= 2 ? strTemplate.Left(strTemplate.GetLength() - 2) : CString();
    return CheckedFormat("%s%d%d", strStem, nChannel, nBoard);
}

void DeleteFormattedFiles(UINT nBoard, UINT nChannel, const std::vector<CString>& patterns)
{
    for (const CString& strPattern : patterns)
        DeleteInConfigFolder(FormatChannelFileName(strPattern, nBoard, nChannel));
}

void DeleteBlockFiles(UINT nBoard, UINT nChannel, const std::vector<CString>& templates)
{
    for (const CString& strTemplate : templates)
        DeleteInConfigFolder(FormatBlockFileName(strTemplate, nBoard, nChannel));
}

// Channel files are always deleted; block files only when the board type is not excepted.
void DeleteChannelFiles(UINT nBoard, UINT nChannel, UINT nBoardType)
{
    DeleteFormattedFiles(nBoard, nChannel, ChannelFilePatterns());
    if (!IsBlockFileExceptedBoardType(nBoardType))
        DeleteBlockFiles(nBoard, nChannel, BlockFileTemplates());
}
