// The program's image strips carry a drawn picture in every cell that a
// toolbar button or a tree picture uses: a picture name that is wrong, or a
// render missing from the built-in set, shows as an empty cell.
#include "FrameResources.h"
#include "Resource.h"
#include "WorkspaceResources.h"

#include "common/Pictures.h"
#include "platform/ui/Frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Opaque pixels of cell n (cx wide) of a strip.
int OpaquePixels(const QImage& strip, int n, int cx)
{
    const QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    int nCount = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = n * cx; x < (n + 1) * cx && x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                ++nCount;
    return nCount;
}

} // namespace

TEST(Pictures, EveryToolbarButtonHasItsPicture)
{
    LoadFrameResources();
    for (UINT nBar : {IDR_TOOLBAR_MAIN, IDR_TOOLBAR_ITEMS, IDR_TOOLBAR_DESCRIPTION, IDR_TOOLBAR_LIBRARY,
                      IDR_TOOLBAR_NETWORK}) {
        std::vector<UINT> ids;
        ASSERT_TRUE(CToolBarTemplates::Find(nBar, ids)) << nBar;
        int nButtons = 0;
        for (UINT nID : ids)
            nButtons += nID != 0 ? 1 : 0;
        const QImage strip = LoadAppImage(nBar);
        ASSERT_EQ(strip.width(), 16 * nButtons) << nBar;
        ASSERT_EQ(strip.height(), 15) << nBar;
        for (int n = 0; n < nButtons; ++n)
            EXPECT_GT(OpaquePixels(strip, n, 16), 20) << "toolbar " << nBar << " button " << n;
    }
}

TEST(Pictures, TreeAndTabStripsHaveAPictureInEachCellTheyUse)
{
    struct ST_STRIP
    {
        UINT nId;
        int cx;
        std::vector<int> cells;
    };
    const ST_STRIP strips[] = {
        {IDB_CONFIG_TREE, 16, {0, 1, 2, 5, 6, 15}},      {IDB_WORKSPACE_TABS, 16, {0, 1}},
        {IDB_LIBRARY_TREE, 16, {0, 1, 2, 3, 4, 5, 6, 7}}, {IDB_NETWORK_TREE, 16, {0, 1, 2, 3, 4, 5, 6, 7}},
        {IDB_DRAG_IMAGES, 32, {0, 1}},
    };
    for (const ST_STRIP& s : strips) {
        const QImage strip = LoadAppImage(s.nId);
        ASSERT_FALSE(strip.isNull()) << s.nId;
        for (int n : s.cells)
            EXPECT_GT(OpaquePixels(strip, n, s.cx), s.cx) << "strip " << s.nId << " cell " << n;
    }
}

TEST(Pictures, UnknownNamesGiveNothingAndSizesAreRespected)
{
    EXPECT_TRUE(LoadPicture("no-such-picture").isNull());
    EXPECT_TRUE(LoadPicture(nullptr).isNull());
    EXPECT_EQ(LoadPicture("network", 32).size(), QSize(32, 32));
    EXPECT_EQ(LoadPicture("network").size(), QSize(16, 16));
    // A strip keeps a blank cell for an empty name.
    const QImage strip = PictureStrip({"add", nullptr, "delete"}, 16, 15);
    EXPECT_EQ(strip.size(), QSize(48, 15));
    EXPECT_EQ(OpaquePixels(strip, 1, 16), 0);
    EXPECT_GT(OpaquePixels(strip, 2, 16), 20);
}
