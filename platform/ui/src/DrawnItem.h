// Internal: a delegate that draws a cell with more than its own option gives (a picture, the owner's
// font, the column's alignment) tells readers of the cell the option it draws with, so that a cell is
// read and measured as it is drawn.
#pragma once

#include <QModelIndex>
#include <QStyleOptionViewItem>

class IDrawnItemDelegate
{
public:
    virtual ~IDrawnItemDelegate() = default;
    // The option holds the view's settings and the cell's rectangle; the delegate adds what it draws, the
    // cell's whole text among it.
    virtual void InitDrawnOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const = 0;
    // The text as the delegate shortens it to its rectangle before the style draws it.
    virtual void ShortenDrawnOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const = 0;
};
