/*
 * Buffers drawing for a target DC in a white pixmap the size of the rectangle, its painter
 * translated so callers draw in the target's coordinates. BitBlt paints the pixmap once at the
 * rectangle's top-left on the target's painter. The destructor calls it, so the copy happens at
 * scope end unless it already ran.
 */
#include "platform/ui/OffscreenDC.h"

#include <QPainter>
#include <QPixmap>

COffscreenDC::COffscreenDC(CDC* pTarget, const RECT& rc) : m_pTarget(pTarget), m_rc(rc)
{
    // A zero or negative size still gets a one-pixel pixmap.
    const int cx = std::max(1, m_rc.Width());
    const int cy = std::max(1, m_rc.Height());
    m_pPixmap = std::make_unique<QPixmap>(cx, cy);
    m_pPixmap->fill(Qt::white);
    m_pOwnPainter = std::make_unique<QPainter>(m_pPixmap.get());
    m_pOwnPainter->translate(-m_rc.left, -m_rc.top);
    m_pPainter = m_pOwnPainter.get();
    if (pTarget) {
        m_fontDefault = pTarget->GetQFont();
        m_crText = pTarget->GetTextColor();
        m_crBk = pTarget->GetBkColor();
        // Copied to the target's window: what is drawn here is shown there.
        m_pShownOn = pTarget->GetShownWidget();
    }
}

COffscreenDC::~COffscreenDC()
{
    BitBlt();
}

void COffscreenDC::BitBlt()
{
    // Later calls, including the destructor's, return here; after the first call m_pPainter is
    // null.
    if (m_bCopied)
        return;
    m_bCopied = true;
    m_pOwnPainter->end();
    m_pPainter = nullptr;
    if (m_pTarget && m_pTarget->GetPainter())
        m_pTarget->GetPainter()->drawPixmap(m_rc.left, m_rc.top, *m_pPixmap);
}
