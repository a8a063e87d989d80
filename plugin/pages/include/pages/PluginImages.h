// The plug-in's own images: the icons of the chassis page's buttons, its
// drag cursors, the pictures of the channel and network trees' nodes and the
// channel toolbar's strip, kept as PNG data in the plug-in's image bundle. The window
// layer reads images from the installed provider, so the plug-in serves its
// own while a page loads them and hands every other request to the provider
// that was installed before.
#pragma once

#include "platform/Resource.h"
#include "platform/ui/UiResources.h"

inline constexpr UINT IDI_PAGES_INSERT = 269;
inline constexpr UINT IDI_PAGES_DOWN = 274;
inline constexpr UINT IDI_PAGES_UP = 11137;
inline constexpr UINT IDI_PAGES_REMOVE = 267;
inline constexpr UINT IDC_PAGES_DROP = 105;
inline constexpr UINT IDC_PAGES_NO_DROP = 106;
// The tree pictures that the channel's load rule registers as icons
// ("DeviceOK", "DeviceKO", ...), and the plain node of last resort.
inline constexpr UINT IDI_TREE_DEVICE_OK = 298;
inline constexpr UINT IDI_TREE_DEVICE_KO = 13232;
inline constexpr UINT IDI_TREE_CHASSIS = 13228;
inline constexpr UINT IDI_TREE_EDS_MODULE = 13229;
inline constexpr UINT IDI_TREE_MODULE_OK = 13230;
inline constexpr UINT IDI_TREE_MODULE_KO = 13231;
inline constexpr UINT IDI_TREE_MODULE_RO = 13233;
inline constexpr UINT IDI_TREE_SLOT_EMPTY = 13234;
inline constexpr UINT IDI_TREE_ICON_KO = 301;
inline constexpr UINT IDI_TREE_ICON_OK = 11222;
inline constexpr UINT IDI_TREE_EDS_GENERIC = 285;
inline constexpr UINT IDI_TREE_NODE = 13577;
// The channel toolbar's pictures, in the order of its buttons.
inline constexpr UINT IDB_CHANNEL_TOOLBAR = 102;

// The bundle that holds the images (RT_BITMAP data; a cursor's PNG carries
// its hot spot in the texts "HotSpotX" and "HotSpotY").
const CResourceBundle& PluginImageResources();

// Installs itself as the provider for its life and puts the previous one back.
class CPluginImages : public IUiResources
{
public:
    CPluginImages();
    ~CPluginImages() override;
    CPluginImages(const CPluginImages&) = delete;
    CPluginImages& operator=(const CPluginImages&) = delete;

    CString LoadString(UINT nID) override;
    QImage LoadImage(UINT nID) override;

private:
    IUiResources* m_pPrevious;
};
