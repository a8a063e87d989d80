#include "pages/PluginImages.h"

#include <QBuffer>
#include <QByteArray>

#include <array>
#include <iterator>

namespace {

// Drawn for the plug-in, 32 by 32: the move arrows, the insert arrow (towards
// the slot list), the remove cross, and the drop and no-drop cursors.
const char* const kUpArrow[] = {
    "32 32 3 1",
    "  c None",
    "# c #1F3F8F",
    "o c #4F86E0",
    "                                ",
    "                                ",
    "                                ",
    "               #                ",
    "              #o#               ",
    "             #ooo#              ",
    "            #ooooo#             ",
    "           #ooooooo#            ",
    "          #ooooooooo#           ",
    "         #ooooooooooo#          ",
    "        #ooooooooooooo#         ",
    "       #ooooooooooooooo#        ",
    "      #ooooooooooooooooo#       ",
    "     #ooooooooooooooooooo#      ",
    "    #ooooooooooooooooooooo#     ",
    "   ########oooooooooo#######    ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           ##########           ",
    "                                ",
    "                                ",
    "                                "
};
const char* const kDownArrow[] = {
    "32 32 3 1",
    "  c None",
    "# c #1F3F8F",
    "o c #4F86E0",
    "                                ",
    "                                ",
    "                                ",
    "           ##########           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "           #oooooooo#           ",
    "   ########oooooooooo#######    ",
    "    #ooooooooooooooooooooo#     ",
    "     #ooooooooooooooooooo#      ",
    "      #ooooooooooooooooo#       ",
    "       #ooooooooooooooo#        ",
    "        #ooooooooooooo#         ",
    "         #ooooooooooo#          ",
    "          #ooooooooo#           ",
    "           #ooooooo#            ",
    "            #ooooo#             ",
    "             #ooo#              ",
    "              #o#               ",
    "               #                ",
    "                                ",
    "                                ",
    "                                "
};
const char* const kInsertArrow[] = {
    "32 32 3 1",
    "  c None",
    "# c #1E6B1E",
    "o c #3DBB3D",
    "                                ",
    "                                ",
    "                                ",
    "               #                ",
    "              ##                ",
    "             #o#                ",
    "            #oo#                ",
    "           #ooo#                ",
    "          #oooo#                ",
    "         #ooooo#                ",
    "        #oooooo#                ",
    "       #oooooooo#############   ",
    "      #ooooooooooooooooooooo#   ",
    "     #oooooooooooooooooooooo#   ",
    "    #ooooooooooooooooooooooo#   ",
    "   #oooooooooooooooooooooooo#   ",
    "   #oooooooooooooooooooooooo#   ",
    "    #ooooooooooooooooooooooo#   ",
    "     #oooooooooooooooooooooo#   ",
    "      #ooooooooooooooooooooo#   ",
    "       #oooooooo#############   ",
    "        #oooooo#                ",
    "         #ooooo#                ",
    "          #oooo#                ",
    "           #ooo#                ",
    "            #oo#                ",
    "             #o#                ",
    "              ##                ",
    "               #                ",
    "                                ",
    "                                ",
    "                                "
};
const char* const kRemoveCross[] = {
    "32 32 3 1",
    "  c None",
    "# c #7F0F0F",
    "o c #E03A3A",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "    ######            ######    ",
    "    #ooooo#          #ooooo#    ",
    "    #oooooo#        #oooooo#    ",
    "    #ooooooo#      #ooooooo#    ",
    "    #oooooooo#    #oooooooo#    ",
    "    #ooooooooo#  #ooooooooo#    ",
    "     #ooooooooo##ooooooooo#     ",
    "      #oooooooooooooooooo#      ",
    "       #oooooooooooooooo#       ",
    "        #oooooooooooooo#        ",
    "         #oooooooooooo#         ",
    "          #oooooooooo#          ",
    "          #oooooooooo#          ",
    "         #oooooooooooo#         ",
    "        #oooooooooooooo#        ",
    "       #oooooooooooooooo#       ",
    "      #oooooooooooooooooo#      ",
    "     #ooooooooo##ooooooooo#     ",
    "    #ooooooooo#  #ooooooooo#    ",
    "    #oooooooo#    #oooooooo#    ",
    "    #ooooooo#      #ooooooo#    ",
    "    #oooooo#        #oooooo#    ",
    "    #ooooo#          #ooooo#    ",
    "    ######            ######    ",
    "                                ",
    "                                ",
    "                                ",
    "                                "
};
const char* const kDropCursor[] = {
    "32 32 3 1",
    "  c None",
    "# c #000000",
    ". c #FFFFFF",
    "                                ",
    " #                              ",
    " ##                             ",
    " #.#                            ",
    " #..#                           ",
    " #...#                          ",
    " #....#                         ",
    " #.....#                        ",
    " #......#                       ",
    " #.......#                      ",
    " #........#                     ",
    " #.........#                    ",
    " #..........#                   ",
    " #...........#                  ",
    " #.......######                 ",
    " #...#..#                       ",
    " #..# #..#                      ",
    " #.#   #.#                      ",
    " ##    #..#      ############## ",
    " #      #.#      #............# ",
    "        #.#      #.....#......# ",
    "        #..#     #.....#......# ",
    "         #.#     #.....#......# ",
    "         #.##    #.....#......# ",
    "          #      #..#########.# ",
    "                 #.....#......# ",
    "                 #.....#......# ",
    "                 #.....#......# ",
    "                 #.....#......# ",
    "                 #............# ",
    "                 ############## ",
    "                                "
};
const char* const kNoDropCursor[] = {
    "32 32 3 1",
    "  c None",
    "# c #000000",
    "o c #D02020",
    "                                ",
    "           ##########           ",
    "        ###oooooooooo###        ",
    "       ##oooooooooooooo##       ",
    "      #oooooooooooooooooo#      ",
    "     #ooooooo######ooooooo#     ",
    "    #ooooo###      ###ooooo#    ",
    "   #ooooo##          ooooooo#   ",
    "  ##oooo#           oooooooo##  ",
    "  #oooo#           oooooooooo#  ",
    "  #ooo##          ooooooo#ooo#  ",
    " #oooo#          ooooooo #oooo# ",
    " #oooo#         ooooooo  #oooo# ",
    " #ooo#         ooooooo    #ooo# ",
    " #ooo#        ooooooo     #ooo# ",
    " #ooo#       ooooooo      #ooo# ",
    " #ooo#      ooooooo       #ooo# ",
    " #ooo#     ooooooo        #ooo# ",
    " #ooo#    ooooooo         #ooo# ",
    " #oooo#  ooooooo         #oooo# ",
    " #oooo# ooooooo          #oooo# ",
    "  #ooo#ooooooo          ##ooo#  ",
    "  #oooooooooo           #oooo#  ",
    "  ##oooooooo           #oooo##  ",
    "   #ooooooo          ##ooooo#   ",
    "    #ooooo###      ###ooooo#    ",
    "     #ooooooo######ooooooo#     ",
    "      #oooooooooooooooooo#      ",
    "       ##oooooooooooooo##       ",
    "        ###oooooooooo###        ",
    "           ##########           ",
    "                                "
};

struct ST_IMAGE_SOURCE
{
    UINT nId;
    const char* const* ppXpm;
    int nHotX; // cursors only
    int nHotY;
};

const ST_IMAGE_SOURCE kImages[] = {
    {IDI_PAGES_INSERT, kInsertArrow, -1, -1}, {IDI_PAGES_DOWN, kDownArrow, -1, -1},
    {IDI_PAGES_UP, kUpArrow, -1, -1},         {IDI_PAGES_REMOVE, kRemoveCross, -1, -1},
    {IDC_PAGES_DROP, kDropCursor, 1, 1},      {IDC_PAGES_NO_DROP, kNoDropCursor, 16, 16},
};

QByteArray ToPng(const ST_IMAGE_SOURCE& source)
{
    QImage image(source.ppXpm);
    if (source.nHotX >= 0) {
        image.setText(QStringLiteral("HotSpotX"), QString::number(source.nHotX));
        image.setText(QStringLiteral("HotSpotY"), QString::number(source.nHotY));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

const CResourceBundle& PluginImageResources()
{
    // The PNG data is made once, before the bundle joins the chain with it.
    struct CImageBundle
    {
        std::array<QByteArray, std::size(kImages)> png;
        std::array<ST_DATA_RESOURCE, std::size(kImages)> data{};
        CResourceBundle bundle{"Tarvic_VidaziduVAdu.images"};
        CImageBundle()
        {
            for (size_t i = 0; i < std::size(kImages); ++i) {
                png[i] = ToPng(kImages[i]);
                data[i] = {kImages[i].nId, RT_BITMAP, png[i].constData(), static_cast<UINT>(png[i].size())};
            }
            bundle.AddData(data.data(), data.size());
        }
    };
    static const CImageBundle s_images;
    return s_images.bundle;
}

CPluginImages::CPluginImages() : m_pPrevious(SetUiResources(this))
{
    PluginImageResources();
}

CPluginImages::~CPluginImages()
{
    SetUiResources(m_pPrevious);
}

CString CPluginImages::LoadString(UINT nID)
{
    return m_pPrevious != nullptr ? m_pPrevious->LoadString(nID) : CString();
}

QImage CPluginImages::LoadImage(UINT nID)
{
    const void* pData = nullptr;
    UINT nSize = 0;
    QImage image;
    if (PluginImageResources().FindData(nID, RT_BITMAP, pData, nSize) && pData != nullptr)
        image.loadFromData(static_cast<const uchar*>(pData), static_cast<int>(nSize), "PNG");
    else if (m_pPrevious != nullptr)
        image = m_pPrevious->LoadImage(nID);
    return image;
}
