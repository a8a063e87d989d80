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
class QGroupBox;
class QModelIndex;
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

// A cell of a list or tree as the user reads it where it is drawn: its text, shortened with "…" as the
// view draws it when its column is narrower than the text, its picture and the owner's font counted.
TARVIC_EXPORT QString DrawnCellText(const QAbstractItemView& view, const QModelIndex& index);

// Every text cut in a shown window and its shown children, one line each naming the window (its
// title), the control (its class, id or object name) and the text: labels (wrapped lines against the
// height), buttons, check and radio boxes, group titles, the column heads of lists and trees against
// their sections, the cells of lists with column heads against their columns (a cell drawn shortened,
// were it by a pixel), a list scrolled right, a column holding texts wholly past the edge of a list
// whose rows read across (CListCtrl::SetRowsReadAcross), and the texts a window painted itself (a status
// bar's panes) against the rectangles they were given, and the texts of labels, buttons and group titles
// part of which another shown control drawn over them covers (a sibling after them, a child: what that
// control paints, not its empty margins). A cell shortened whose tip holds its text is read
// whole there: it goes to pTipped, in the same form, when given, and is not counted cut; a number is
// read in its cell, and a cell the list's edge cuts shows no "…": those are cut whatever their tips.
TARVIC_EXPORT std::vector<std::string> CutTextsOfWindow(const QWidget& window, std::vector<std::string>* pTipped = nullptr);
// The same over every shown top-level window.
TARVIC_EXPORT std::vector<std::string> CutTextsOfShownWindows(std::vector<std::string>* pTipped = nullptr);
