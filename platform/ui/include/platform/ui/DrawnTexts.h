// Texts measured where they are drawn: a label, a button, a group box title, a list's column heads and
// cells, what a window painted itself (a status bar's panes), each against the room its control gives it.
// The tests and the script player's "whole" step use it to find a text the user sees cut.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <string>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QModelIndex;
class QGroupBox;
class QLabel;
class QWidget;

// What one text needs beside what it has; nNeeded 0 when it is whole.
struct ST_DRAWN_TEXT
{
    QString strText;
    int nNeeded = 0;
    int nHas = 0;
    const char* pszWhat = "";
};

// A button's text as drawn: "&x" shows "x", "&&" shows "&".
TARVIC_EXPORT QString WithoutMnemonic(const QString& str);

// The width a single-line label's text needs, or, for one that wraps, the height its lines need; a word
// wider than the label is cut whatever its height.
TARVIC_EXPORT ST_DRAWN_TEXT MeasureLabel(const QLabel& label);
// Push buttons, check boxes and radio buttons: the text within the style's contents rectangle.
TARVIC_EXPORT ST_DRAWN_TEXT MeasureButton(const QAbstractButton& button);
// The width a button needs to show its text whole, never less than it has.
TARVIC_EXPORT int WholeTextWidth(const QAbstractButton& button);
// The title on the frame, ending before the frame's right corner.
TARVIC_EXPORT ST_DRAWN_TEXT MeasureGroupBox(const QGroupBox& box);
// The measure of one control's own text; nothing for controls that show none.
TARVIC_EXPORT ST_DRAWN_TEXT MeasureControl(const QWidget& control);

// The text of a cell as its view draws it: a list control's cell wider than its column shortened as the
// list shortens it (CListCtrl::GetItemDrawnText), any other view's cell as its text.
TARVIC_EXPORT QString DrawnCellText(const QAbstractItemView& view, const QModelIndex& index);

// Every text cut in a shown window and its shown children, one line each naming the window (its
// title), the control (its class, id or object name) and the text: labels (wrapped lines against the
// height), buttons, check and radio boxes, group titles, the column heads of lists and trees against
// their sections, the cells of lists with column heads against their columns, a list scrolled right, a
// column holding texts wholly past the edge of a list whose rows read across (CListCtrl::SetRowsReadAcross),
// and the texts a window painted itself (a status bar's panes) against the rectangles they were given.
TARVIC_EXPORT std::vector<std::string> CutTextsOfWindow(const QWidget& window);
// The same over every shown top-level window.
TARVIC_EXPORT std::vector<std::string> CutTextsOfShownWindows();
