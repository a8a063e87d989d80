/*
 * Builds the plug-in's pictures as PNG resources and serves them through the UI resource chain.
 * The drawn XPM images, the named tree pictures and the channel toolbar strip are encoded once
 * into a static bundle, with cursor hot spots stored as PNG text. While a CPluginImages object
 * lives, it stands in front of the provider that was current, and it puts that provider back when
 * destroyed. Its image lookups try the bundle first and then fall back to the previous provider;
 * its string lookups always go to that provider.
 */
#include "pages/PluginImages.h"

#include "common/Pictures.h"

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
// Each XPM here starts with width, height, colour count and characters per pixel. One line per
// colour follows, then 32 rows of exactly 32 characters drawn only from the declared ones. The
// space is the None colour, so it stays transparent. This one is the up arrow flipped top to
// bottom.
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
// Points left, with the same three-colour layout as the move arrows.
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
// The cursor's tip is the outline pixel at column 1, row 1, which is where kImages puts its hot
// spot.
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
// Symmetric round sign whose hot spot in kImages is at 16, 16, its centre pixel.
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
    // -1 marks a plain image. ToPng tests only nHotX, so nHotY is written whenever nHotX is zero
    // or more.
    int nHotX; // cursors only
    int nHotY;
};

// Four images without hot spots and two cursors. This order fixes their slots at the start of the
// bundle's arrays.
const ST_IMAGE_SOURCE kImages[] = {
    {IDI_PAGES_INSERT, kInsertArrow, -1, -1}, {IDI_PAGES_DOWN, kDownArrow, -1, -1},
    {IDI_PAGES_UP, kUpArrow, -1, -1},         {IDI_PAGES_REMOVE, kRemoveCross, -1, -1},
    {IDC_PAGES_DROP, kDropCursor, 1, 1},      {IDC_PAGES_NO_DROP, kNoDropCursor, 16, 16},
};

// The tree pictures, 16 by 16 (plugin/common/pictures): those the channel's load
// rule registers as icons ("DeviceOK", "DeviceKO", ...), the node of last resort,
// and the tool-class library's own icons that the trees show ("Param Group" as a
// folder, "Board", "Channel", "Network", ...).
struct ST_TREE_PICTURE
{
    UINT nId;
    const char* pszName;
};

// Each ID gets its own PNG even when it shares a picture name, as "folder" does for five IDs and
// "library" for three.
const ST_TREE_PICTURE kTreePictures[] = {
    {IDI_TREE_DEVICE_OK, "device-ok"},        {IDI_TREE_DEVICE_KO, "device-ko"},
    {IDI_TREE_CHASSIS, "chassis"},            {IDI_TREE_EDS_MODULE, "eds-module"},
    {IDI_TREE_MODULE_OK, "slot-module-ok"},   {IDI_TREE_MODULE_KO, "slot-module-ko"},
    {IDI_TREE_MODULE_RO, "slot-module-ro"},   {IDI_TREE_ICON_OK, "eds-ok"},
    {IDI_TREE_ICON_KO, "eds-ko"},             {IDI_TREE_EDS_GENERIC, "eds-generic"},
    {IDI_TREE_SLOT_EMPTY, "slot-empty"},      {IDI_TREE_NODE, "node"},
    {13580, "folder"},                        {13581, "folder"},
    {13609, "about"},                         {13610, "library-entry"},
    {13611, "library"},                       {13612, "library"},
    {13614, "folder"},                        {13615, "board"},
    {13616, "channel"},                       {13617, "library"},
    {13618, "folder"},                        {13619, "folder-open"},
    {13620, "folder"},                        {13621, "module"},
    {13622, "eds-module"},                    {13623, "network"},
    {13627, "device-unchecked"},              {13628, "device-ok"},
    {13631, "node"},                          {13632, "connection"},
};

// The channel toolbar's strip (toolbar 102), a 16 by 15 cell a button.
QImage ChannelToolBarStrip()
{
    // Seven named pictures, one per 16 by 15 cell.
    return PictureStrip({"delete", "properties", "duplicate", "options", "online", "offline", "diagnostic"}, 16, 15);
}

// Encodes through a QBuffer opened for writing on the byte array, so the PNG data ends up in png
// itself and no file is involved.
QByteArray ToPng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// QImage decodes the XPM rows. For cursors, the hot spot is stored as the "HotSpotX" and
// "HotSpotY" text entries, which the PNG writer keeps in the file as text chunks.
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

// Builds all the PNG data into one static object on the first call and afterwards only returns its
// bundle. kCount is 6 drawn images plus 32 tree pictures plus the toolbar strip, 39 slots. kImages
// fill slots 0 to 5, the tree pictures fill 6 to 37 in table order, and the strip takes the last
// one.
const CResourceBundle& PluginImageResources()
{
    // The PNG data is made once, before the bundle joins the chain with it.
    constexpr size_t kCount = std::size(kImages) + std::size(kTreePictures) + 1;
    struct CImageBundle
    {
        // Owns the PNG bytes. Every data entry points into one of these arrays, so they must stay
        // unchanged for as long as the bundle may read them.
        std::array<QByteArray, kCount> png;
        std::array<ST_DATA_RESOURCE, kCount> data{};
        // Declared after png and data, so C++ constructs it after them and destroys it before
        // them, and the pointers it holds stay valid for its whole life.
        CResourceBundle bundle{"Tarvic_VidaziduVAdu.images"};
        CImageBundle()
        {
            for (size_t i = 0; i < std::size(kImages); ++i)
                Add(i, kImages[i].nId, ToPng(kImages[i]));
            for (size_t i = 0; i < std::size(kTreePictures); ++i)
                Add(std::size(kImages) + i, kTreePictures[i].nId, ToPng(LoadPicture(kTreePictures[i].pszName)));
            Add(kCount - 1, IDB_CHANNEL_TOOLBAR, ToPng(ChannelToolBarStrip()));
            // All 39 entries are handed over at once, after every slot has been filled.
            bundle.AddData(data.data(), data.size());
        }
        // Stores the bytes first and only then takes constData and size from the stored copy, so
        // the entry points at memory held in png rather than in the argument.
        void Add(size_t nIndex, UINT nId, QByteArray bytes)
        {
            png[nIndex] = std::move(bytes);
            data[nIndex] = {nId, RT_BITMAP, png[nIndex].constData(), static_cast<UINT>(png[nIndex].size())};
        }
    };
    static const CImageBundle s_images;
    return s_images.bundle;
}

// SetUiResources installs this object and returns the provider that was current, which is kept as
// m_pPrevious. Calling PluginImageResources here builds the bundle at construction rather than at
// the first image lookup.
CPluginImages::CPluginImages() : m_pPrevious(SetUiResources(this))
{
    PluginImageResources();
}

// Reinstates the provider saved at construction, so nested objects unwind correctly when destroyed
// in the reverse order of their creation.
CPluginImages::~CPluginImages()
{
    SetUiResources(m_pPrevious);
}

// Holds no strings itself; with no previous provider, the result is an empty string.
CString CPluginImages::LoadString(UINT nID)
{
    return m_pPrevious != nullptr ? m_pPrevious->LoadString(nID) : CString();
}

// A PNG found in the bundle is decoded, and a failed decode gives a null image with no fallback.
// Only an ID missing from the bundle goes to the previous provider, and with none the result is a
// null QImage.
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
