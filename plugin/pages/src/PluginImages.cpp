#include "pages/PluginImages.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>

#include <array>
#include <iterator>
#include <utility>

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

// The tree pictures, 16 by 16 on a transparent ground: devices (a box with a
// lamp: green working, red failing), chassis and modules, the EDS states of
// detected devices, and the plain node of last resort.
enum EN_TREE_PICTURE : UINT { EN_DEVICE, EN_CHASSIS, EN_MODULE, EN_EDS, EN_NODE };

struct ST_TREE_PICTURE
{
    UINT nId;
    EN_TREE_PICTURE enKind;
    QRgb rgbLamp;
};

constexpr QRgb kGreen = 0xFF30B030, kRed = 0xFFE02020, kGrey = 0xFFA0A0A0, kAmber = 0xFFE0A020;

const ST_TREE_PICTURE kTreePictures[] = {
    {IDI_TREE_DEVICE_OK, EN_DEVICE, kGreen},   {IDI_TREE_DEVICE_KO, EN_DEVICE, kRed},
    {IDI_TREE_CHASSIS, EN_CHASSIS, kGrey},     {IDI_TREE_EDS_MODULE, EN_MODULE, kGrey},
    {IDI_TREE_MODULE_OK, EN_MODULE, kGreen},   {IDI_TREE_MODULE_KO, EN_MODULE, kRed},
    {IDI_TREE_MODULE_RO, EN_MODULE, kAmber},   {IDI_TREE_ICON_OK, EN_EDS, kGreen},
    {IDI_TREE_ICON_KO, EN_EDS, kRed},          {IDI_TREE_EDS_GENERIC, EN_EDS, kGrey},
    {IDI_TREE_NODE, EN_NODE, kGrey},
};

QImage DrawTreePicture(const ST_TREE_PICTURE& picture)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(0x20, 0x30, 0x50));
    const QColor lamp = QColor::fromRgba(picture.rgbLamp);
    switch (picture.enKind) {
    case EN_DEVICE:
        p.setBrush(QColor(0x40, 0x70, 0xB0));
        p.drawRect(1, 3, 13, 10);
        p.setBrush(lamp);
        p.drawEllipse(8, 5, 5, 5);
        break;
    case EN_CHASSIS:
        p.setBrush(QColor(0xC8, 0xC8, 0xC8));
        p.drawRect(0, 2, 15, 11);
        for (int x = 3; x < 15; x += 3)
            p.drawLine(x, 4, x, 11);
        break;
    case EN_MODULE:
        p.setBrush(QColor(0x70, 0x90, 0xC0));
        p.drawRect(4, 1, 7, 14);
        p.setBrush(lamp);
        p.drawRect(6, 3, 3, 3);
        break;
    case EN_EDS:
        p.setBrush(Qt::white);
        p.drawRect(2, 1, 10, 14);
        p.setBrush(lamp);
        p.drawEllipse(7, 8, 7, 7);
        break;
    case EN_NODE:
        p.setBrush(QColor(0xE8, 0xD0, 0x80));
        p.drawRect(2, 3, 11, 10);
        break;
    }
    return image;
}

QByteArray ToPng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray ToPng(const ST_IMAGE_SOURCE& source)
{
    QImage image(source.ppXpm);
    if (source.nHotX >= 0) {
        image.setText(QStringLiteral("HotSpotX"), QString::number(source.nHotX));
        image.setText(QStringLiteral("HotSpotY"), QString::number(source.nHotY));
    }
    return ToPng(image);
}

} // namespace

const CResourceBundle& PluginImageResources()
{
    // The PNG data is made once, before the bundle joins the chain with it.
    constexpr size_t kCount = std::size(kImages) + std::size(kTreePictures);
    struct CImageBundle
    {
        std::array<QByteArray, kCount> png;
        std::array<ST_DATA_RESOURCE, kCount> data{};
        CResourceBundle bundle{"Tarvic_VidaziduVAdu.images"};
        CImageBundle()
        {
            for (size_t i = 0; i < std::size(kImages); ++i)
                Add(i, kImages[i].nId, ToPng(kImages[i]));
            for (size_t i = 0; i < std::size(kTreePictures); ++i)
                Add(std::size(kImages) + i, kTreePictures[i].nId, ToPng(DrawTreePicture(kTreePictures[i])));
            bundle.AddData(data.data(), data.size());
        }
        void Add(size_t nIndex, UINT nId, QByteArray bytes)
        {
            png[nIndex] = std::move(bytes);
            data[nIndex] = {nId, RT_BITMAP, png[nIndex].constData(), static_cast<UINT>(png[nIndex].size())};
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
