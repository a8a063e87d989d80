// CWindowLayout: what the user made of the main window, kept per user in
// "layout.ini" beside the registry store: the workspace width, the output
// height and the frame's normal geometry. A missing, damaged or foreign file
// gives the defaults; extents are kept inside the screen.
#pragma once

#include "platform/String.h"
#include "platform/ui/Geometry.h"

class CWindowLayout
{
public:
    static constexpr const char* FILE_NAME = "layout.ini";
    static constexpr int WORKSPACE_DEFAULT = 360;
    static constexpr int OUTPUT_DEFAULT = 100;
    static constexpr int MIN_EXTENT = 32;
    // Files larger than this are not ours.
    static constexpr long long MAX_FILE_SIZE = 16 * 1024;

    // The output bar's height before the user sets one: at least the default, and a sixth of a large
    // screen, so the message view shows more than a line or two there.
    static int OutputDefault(const CRect& rcScreen);

    // "layout.ini" in the registry store's folder.
    static CString DefaultPath();

    // Reads the file; what is missing or unreadable keeps its default. The
    // screen is the rectangle everything must fit in.
    void Read(const CString& strPath, const CRect& rcScreen);
    // Replaces the file in one step (temporary file, then rename); FALSE when it cannot be written.
    BOOL Write(const CString& strPath) const;

    int m_nWorkspaceWidth = WORKSPACE_DEFAULT;
    int m_nOutputHeight = OUTPUT_DEFAULT;
    // Empty when none is kept.
    CRect m_rcNormal{0, 0, 0, 0};
};
