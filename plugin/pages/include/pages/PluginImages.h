// The plug-in's own images: the icons of the chassis page's buttons and its
// drag cursors, kept as PNG data in the plug-in's image bundle. The window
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
