// Off-screen painting: draw into an image the size of a rectangle, then
// copy it to the target in one go (BitBlt SRCCOPY), so the window never
// shows a half-drawn state.
#pragma once

#include "platform/ui/Gdi.h"

#include <memory>

class QPixmap;

class TARVIC_EXPORT COffscreenDC : public CDC
{
public:
    // The image covers rc in the target's coordinates; drawing on this
    // context uses those coordinates too.
    COffscreenDC(CDC* pTarget, const RECT& rc);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    // Copies the image to the target; done once, by the destructor at the latest.
    void BitBlt();

private:
    CDC* m_pTarget;
    CRect m_rc;
    std::unique_ptr<QPixmap> m_pPixmap;
    std::unique_ptr<QPainter> m_pOwnPainter;
    bool m_bCopied = false;
};
