// The parameter list on lists nobody wrote: seeded lists of names built from a small vocabulary so that
// their starts, numbers, middle words and ends collide, beside short and long texts, numbers of up to 11
// characters and long choices, shown at widths from narrow to wide, fitted, edited and dragged. What the
// rows must read is worked out here, from the names and the list's font, not by the list's code.
#include "ParamListFixture.h"

#include "pages/PageConnection.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

const QString kEllipsis(QChar(0x2026));

// The vocabulary: a list takes a few of each, so that its names share starts, numbers and ends.
const std::vector<std::string> kStarts = {"Output", "Sortie analogique", "Channel", "Filter", "Filtre numérique",
                                          "Entrée", "Input"};
const std::vector<std::string> kNumbers = {"1", "2", "3", "10", "12", "13"};
// Numbers that skip: a start cut after the "1" of "12" would read as output 1, which the list does not have.
const std::vector<std::vector<std::string>> kSkippingNumbers = {{"2", "12"}, {"3", "13"}, {"2", "3", "12", "13"}};
const std::vector<std::string> kMiddles = {"fallback value", "consigne", "time", "type", "input filter time constant",
                                           "measuring range", "preset value", "de repli", "Paramètres"};
const std::vector<std::string> kEnds = {"when the connection is idle", "when the connection is faulted", "de repli",
                                        "de défaut", "O->T", "T->O", "low limit", "high limit", "idle", "faulted"};
const std::vector<std::string> kWords = {"Filter", "Filters", "Filter time", "Filter type", "Time", "Timeout",
                                         "Timeouts", "Tension", "Paramètres", "Paramètre", "Entrée"};
const std::vector<std::string> kTitles = {"Channels", "Analog input channel configuration and scaling",
                                          "Counter input presets, filters and ranges of the packaging line modules",
                                          "Paramètres de repli des sorties"};
const std::vector<std::string> kTexts = {"On", "Auto", "Tension 0–10 V", "Filtre numérique", "Hold last state",
                                         "Current 4 to 20 mA with wire break detection", "plc-station-north-12"};
const std::vector<std::string> kNumberTexts = {"0.000001", "-27648.25", "42", "7"};
const std::vector<std::string> kChoices = {"Fast", "Tension 0–10 V", "Filtre numérique",
                                           "Current 4 to 20 mA with wire break detection",
                                           "Hold the last value until the connection is back"};
const std::vector<std::string> kUnits = {"", "", "ms", "mA", "V", "°C", "counts", "Hz"};
// Names that share a long start and a long end, told apart by a word or two between them.
const std::vector<std::string> kLongStarts = {"Configurable process value threshold of",
                                              "Seuil configurable de la valeur de procédé de la"};
const std::vector<std::string> kLongMiddles = {"pump A", "pump B", "valve A", "valve AB", "pompe 2", "pompe 12"};
const std::vector<std::string> kLongEnds = {"at the end of the filling cycle", "à la fin du cycle de remplissage"};

enum EN_KIND { EN_TEXT, EN_NUMBER_TEXT, EN_NUMBER, EN_CHOICE, EN_TITLE };

struct ST_ROW
{
    std::string strName;
    EN_KIND enKind = EN_TEXT;
    std::string strValue;
    std::string strUnit;
    long nNumber = 0;
    bool bUnsigned = false;
};

class CListGenerator
{
public:
    explicit CListGenerator(unsigned int nSeed) : m_random(nSeed) {}

    // A list of names from the whole vocabulary; each fourth one of names alike but for their numbers that
    // skip, or for a word between a long start and a long end, so that every run meets them.
    std::vector<ST_ROW> List(int nList)
    {
        if (nList % 8 == 1)
            return SkippingNumbers();
        if (nList % 8 == 5)
            return LongStartsAndEnds();
        // A handful of each part, so that names collide.
        const std::vector<std::string> starts = Some(kStarts, 2);
        const std::vector<std::string> numbers = Below(4) == 0 ? Pick(kSkippingNumbers) : Some(kNumbers, 3);
        const std::vector<std::string> middles = Some(kMiddles, 2);
        const std::vector<std::string> ends = Some(kEnds, 3);
        std::vector<ST_ROW> rows;
        const int nRows = 3 + Below(11);
        for (int i = 0; i < nRows; ++i) {
            ST_ROW row;
            if (Below(12) == 0) {
                row.strName = Pick(kTitles);
                row.enKind = EN_TITLE;
                rows.push_back(row);
                continue;
            }
            row.strName = Name(starts, numbers, middles, ends, rows);
            rows.push_back(Valued(row));
        }
        return rows;
    }

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

private:
    // One start, numbers that skip, a middle or none, and one or two ends: every name of each number and end.
    std::vector<ST_ROW> SkippingNumbers()
    {
        const std::string strStart = Pick(kStarts);
        const std::vector<std::string>& numbers = Pick(kSkippingNumbers);
        const std::string strMiddle = Below(3) == 0 ? std::string() : " " + Pick(kMiddles);
        const std::vector<std::string> ends = Some(kEnds, 2);
        std::vector<ST_ROW> rows;
        for (const std::string& strNumber : numbers)
            for (const std::string& strEnd : ends) {
                ST_ROW row;
                row.strName = strStart + " " + strNumber + strMiddle + " " + strEnd;
                rows.push_back(Valued(row));
            }
        std::shuffle(rows.begin(), rows.end(), m_random);
        return rows;
    }
    // Three to six names of one long start and end, each its own word or two between them, and a short name.
    std::vector<ST_ROW> LongStartsAndEnds()
    {
        const std::string strStart = Pick(kLongStarts);
        const std::string strEnd = Pick(kLongEnds);
        std::vector<std::string> middles = kLongMiddles;
        std::shuffle(middles.begin(), middles.end(), m_random);
        std::vector<ST_ROW> rows;
        for (int i = 3 + Below(4); i > 0; --i) {
            ST_ROW row;
            row.strName = strStart + " " + middles[static_cast<size_t>(i - 1)] + " " + strEnd;
            rows.push_back(Valued(row));
        }
        ST_ROW row;
        row.strName = Pick(kWords);
        rows.push_back(Valued(row));
        std::shuffle(rows.begin(), rows.end(), m_random);
        return rows;
    }
    // The row with a value of a kind drawn at random.
    ST_ROW Valued(ST_ROW row)
    {
        switch (Below(5)) {
        case 0:
            row.enKind = EN_NUMBER_TEXT;
            row.strValue = Pick(kNumberTexts);
            break;
        case 1:
            row.enKind = EN_NUMBER;
            row.bUnsigned = Below(2) == 0;
            row.nNumber = row.bUnsigned ? -1 : (Below(2) == 0 ? -2147483647L - 1 : 250001);
            break;
        case 2:
            row.enKind = EN_CHOICE;
            row.strValue = Pick(kChoices);
            break;
        default:
            row.enKind = EN_TEXT;
            row.strValue = Pick(kTexts);
            break;
        }
        row.strUnit = row.enKind == EN_TEXT || row.enKind == EN_NUMBER_TEXT ? std::string() : Pick(kUnits);
        return row;
    }
    std::string Name(const std::vector<std::string>& starts, const std::vector<std::string>& numbers,
                     const std::vector<std::string>& middles, const std::vector<std::string>& ends,
                     const std::vector<ST_ROW>& before)
    {
        const int nKind = Below(16);
        if (nKind == 0)
            return std::string();
        if (nKind == 1)
            return Pick(kWords);
        if (nKind == 2)
            return "HighSpeed" + std::string(Below(2) == 0 ? "Counter" : "Timer") +
                   (Below(2) == 0 ? "Preset" : "Limit") + "ValueCounter" + Pick(numbers);
        if (nKind == 3 && !before.empty())
            return before[static_cast<size_t>(Below(static_cast<int>(before.size())))].strName;
        std::string str = Pick(starts);
        if (Below(4) != 0)
            str += " " + Pick(numbers);
        if (Below(3) != 0)
            str += " " + Pick(middles);
        if (Below(4) != 0)
            str += " " + Pick(ends);
        return str;
    }
    template <class T>
    const T& Pick(const std::vector<T>& from)
    {
        return from[static_cast<size_t>(Below(static_cast<int>(from.size())))];
    }
    std::vector<std::string> Some(const std::vector<std::string>& from, int nMost)
    {
        std::vector<std::string> some;
        for (int i = 1 + Below(nMost); i > 0; --i)
            some.push_back(Pick(from));
        return some;
    }
    std::mt19937 m_random;
};

// A word of a name starts after a blank, or at a capital after a small letter.
bool WordStart(const QString& strName, int n)
{
    if (n <= 0 || n >= strName.size() || strName[n] == ' ')
        return false;
    const QChar chBefore = strName[n - 1];
    return chBefore == ' ' || (chBefore >= 'a' && chBefore <= 'z' && strName[n] >= 'A' && strName[n] <= 'Z');
}

// How many names of the list read as a start, "…" and an end: those that begin with the start and end with the
// end, the two apart.
int Readers(const std::vector<QString>& names, const QString& strStart, const QString& strEnd)
{
    int nCount = 0;
    for (const QString& strName : names)
        if (strName.startsWith(strStart) && strName.endsWith(strEnd) &&
            strName.size() >= strStart.size() + strEnd.size())
            ++nCount;
    return nCount;
}

// Whether a start of n characters stops inside a number of the name: between two digits, or at a point or comma
// between two.
bool InsideNumber(const QString& strName, int n)
{
    const auto digit = [&](int i) { return i >= 0 && i < strName.size() && strName[i].isDigit(); };
    const auto point = [&](int i) { return i >= 0 && i < strName.size() && (strName[i] == '.' || strName[i] == ','); };
    return (digit(n - 1) && digit(n)) || (digit(n - 1) && point(n) && digit(n + 1)) ||
           (point(n - 1) && digit(n - 2) && digit(n));
}

// The text widths of a name's narrowest forms that read apart from the other names, every start (not ending in a
// blank nor inside a number) and every end that begins a word tried: nFirstWord with a start of at least its first
// word, nAny with one of at least its first character; the whole name's where none does.
struct ST_FORMS
{
    int nFirstWord = -1;
    int nAny = -1;
};

ST_FORMS NarrowestForms(const QString& strName, const std::vector<QString>& names, const QFontMetrics& fm)
{
    int nFirst = 1;
    while (nFirst < strName.size() && strName[nFirst] != ' ' && !WordStart(strName, nFirst))
        ++nFirst;
    std::vector<QString> others;
    for (const QString& strOther : names)
        if (strOther != strName)
            others.push_back(strOther);
    const int nWhole = fm.horizontalAdvance(strName);
    ST_FORMS forms;
    forms.nFirstWord = forms.nAny = nWhole;
    // A name identical to another stays whole.
    if (names.size() - others.size() > 1)
        return forms;
    std::vector<QString> ends = {QString()};
    for (int n = 1; n < strName.size(); ++n)
        if (WordStart(strName, n))
            ends.push_back(strName.mid(strName[n - 1] == ' ' ? n - 1 : n));
    // The shortest start from n on that reads apart beside the end; none: the name's length.
    const auto apart = [&](const QString& strEnd, int n) {
        while (n + strEnd.size() < strName.size() &&
               (strName[n - 1] == ' ' || InsideNumber(strName, n) || Readers(others, strName.left(n), strEnd) > 0))
            ++n;
        return n;
    };
    const auto width = [&](const QString& strEnd, int n) {
        return n + strEnd.size() < strName.size() ? fm.horizontalAdvance(strName.left(n) + kEllipsis + strEnd)
                                                  : nWhole;
    };
    for (const QString& strEnd : ends) {
        const int nAny = apart(strEnd, 1);
        forms.nAny = std::min(forms.nAny, width(strEnd, nAny));
        forms.nFirstWord = std::min(forms.nFirstWord, width(strEnd, apart(strEnd, std::max(nAny, nFirst))));
    }
    return forms;
}

QString Cell(CMFCCtrlList& list, int nRow, int nColumn)
{
    return QString::fromUtf8(list.GetItemText(nRow, nColumn).GetString());
}

QString Drawn(CMFCCtrlList& list, int nRow, int nColumn)
{
    return QString::fromUtf8(list.GetItemDrawnText(nRow, nColumn).GetString());
}

// The list as the user sees it: its columns, its sideways scroll and each cell as drawn.
std::string Seen(CMFCCtrlList& list)
{
    QTreeWidget* pTree = list.GetTreeWidget();
    std::string str = "scroll " + std::to_string(pTree->horizontalScrollBar()->value()) + ", widths";
    for (int c = 0; c < list.GetColumnCount(); ++c)
        str += " " + std::to_string(list.GetColumnWidth(c));
    for (int r = 0; r < list.GetItemCount(); ++r) {
        str += "\n   ";
        for (int c = 0; c < list.GetColumnCount(); ++c)
            str += " | " + Drawn(list, r, c).toStdString();
    }
    return str;
}

// A list window of its own: the page that holds it and the list.
struct ST_WINDOW
{
    ST_WINDOW()
    {
        EXPECT_TRUE(host.Create(IDD_LIST_HOST));
        EXPECT_TRUE(list.SubclassDlgItem(13605, &host));
        host.ShowWindow(SW_SHOW);
        list.InitColumns(1);
        CRect rc;
        list.GetWindowRect(&rc);
        nHeight = rc.Height();
    }
    ~ST_WINDOW() { host.DestroyWindow(); }
    CListHost host;
    CMFCCtrlList list;
    int nHeight = 0; // the list's, as the page lays it
};

class ParamListGeneratedTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        RegisterHostTemplate();
    }

    // Fills the list with the rows as the connection page fills its configuration list; the parameters'
    // group, which the list shows while it lives.
    std::unique_ptr<CAppParamGroup> Fill(CMFCCtrlList& list, const std::vector<ST_ROW>& rows)
    {
        auto pGroup = std::make_unique<CAppParamGroup>("GENERATED");
        CPtrArray params;
        for (size_t i = 0; i < rows.size(); ++i) {
            const ST_ROW& row = rows[i];
            const CString strKey((row.enKind == EN_TITLE ? "G" : "P") + std::to_string(i) +
                                 (row.enKind == EN_TITLE ? "_Group" : ""));
            CAppParam* pParam = nullptr;
            if (row.enKind == EN_NUMBER) {
                auto* pNumber = new CAppParamNumeric(strKey);
                pNumber->SetType(row.bUnsigned ? VT_UI4 : VT_I4);
                if (row.bUnsigned)
                    pNumber->SetValue(static_cast<ULONG>(4294967295UL));
                else
                    pNumber->SetValue(row.nNumber);
                pNumber->SetUnit(row.strUnit.c_str());
                pParam = pNumber;
            } else if (row.enKind == EN_CHOICE) {
                auto* pChoice = new CAppParamEnumSingle(strKey);
                pChoice->AddEntry(1, "Fast");
                pChoice->AddEntry(2, row.strValue.c_str());
                pChoice->SetValue(2UL);
                pChoice->SetUnit(row.strUnit.c_str());
                pParam = pChoice;
            } else {
                auto* pText = new CAppParamValue(strKey);
                pText->SetValue(CString(row.strValue.c_str()));
                pParam = pText;
            }
            pParam->SetName(row.strName.c_str());
            pGroup->SetAt(strKey, pParam);
            params.Add(pParam);
        }
        list.DeleteAllItems();
        list.SetParamArray(&CPageConnection::DecorateConfig, params, &m_resources, 1);
        list.FillList();
        return pGroup;
    }

    // The list nWidth wide and nHeight high (0: as the page lays it), fitted.
    static void Resize(ST_WINDOW& window, int nWidth, int nHeight = 0)
    {
        CRect rc;
        window.list.GetWindowRect(&rc);
        window.host.ScreenToClient(&rc);
        rc.right = rc.left + nWidth;
        rc.bottom = rc.top + (nHeight > 0 ? nHeight : window.nHeight);
        window.host.SetWindowPos(nullptr, 0, 0, nWidth + 40, std::max<int>(320, rc.bottom + 60), SWP_NOMOVE | SWP_NOZORDER);
        window.list.MoveWindow(&rc, TRUE);
        // The options button at the list's corner, as the page lays it.
        window.list.GetMenuButton()->SetWindowPos(nullptr, rc.right, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        window.list.FitToView();
        QApplication::processEvents();
    }

    // What the rows need: the names their narrowest forms (of at least their first word), the numbers and units
    // their whole texts. forms: each row's narrowest name forms' text widths, worked out at the first call for
    // the list.
    struct ST_NEED
    {
        int nNames = 0;
        int nNumbers = 0;
        int nUnits = 0;
        int nShortNames = 0; // the names' narrowest forms whose starts may be as short as their first characters
    };
    static ST_NEED Need(CMFCCtrlList& list, const std::vector<ST_ROW>& rows, std::vector<ST_FORMS>& forms)
    {
        QTreeWidget* pTree = list.GetTreeWidget();
        QHeaderView* pHeader = pTree->header();
        const QFontMetrics fm(pTree->font());
        std::vector<QString> names;
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].enKind != EN_TITLE)
                names.push_back(Cell(list, static_cast<int>(r), 0));
        forms.resize(rows.size());
        ST_NEED need;
        need.nNames = pHeader->sectionSizeHint(0);
        need.nNumbers = pHeader->sectionSizeHint(1);
        // The units as the list sizes a column to its texts: their advance and margins, the head's, the cells'.
        need.nUnits = std::max(pHeader->sectionSizeHint(2), fm.horizontalAdvance(pTree->headerItem()->text(2)) + 16);
        for (size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i);
            if (rows[i].enKind == EN_TITLE)
                continue;
            const QString strName = Cell(list, r, 0);
            if (forms[i].nFirstWord < 0)
                forms[i] = NarrowestForms(strName, names, fm);
            need.nNames = std::max(need.nNames, NameMargin(list, r) + forms[i].nFirstWord);
            need.nShortNames = std::max(need.nShortNames, NameMargin(list, r) + forms[i].nAny);
            if (rows[i].enKind == EN_NUMBER || rows[i].enKind == EN_NUMBER_TEXT)
                need.nNumbers = std::max(need.nNumbers, list.GetTextColumnWidth(r, 1, list.GetItemText(r, 1)));
            need.nUnits = std::max({need.nUnits, fm.horizontalAdvance(Cell(list, r, 2)) + 12,
                                    pTree->sizeHintForIndex(pTree->model()->index(r, 2)).width()});
        }
        return need;
    }

    // What a name's cell takes beside its text's advance.
    static int NameMargin(CMFCCtrlList& list, int nRow)
    {
        const QFontMetrics fm(list.GetTreeWidget()->font());
        return list.GetTextColumnWidth(nRow, 0, list.GetItemText(nRow, 0)) - fm.horizontalAdvance(Cell(list, nRow, 0));
    }

    // What keeps a user from reading the list's rows as drawn, the faults named. forms: as Need takes them.
    static std::string Faults(CMFCCtrlList& list, const std::vector<ST_ROW>& rows, std::vector<ST_FORMS>& forms)
    {
        QTreeWidget* pTree = list.GetTreeWidget();
        QHeaderView* pHeader = pTree->header();
        const int nView = pTree->viewport()->width();
        std::vector<QString> names;
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].enKind != EN_TITLE)
                names.push_back(Cell(list, static_cast<int>(r), 0));
        const ST_NEED need = Need(list, rows, forms);
        const bool bRoomForForms = need.nNames + need.nNumbers + need.nUnits <= nView;
        const bool bRoomForNumbers = pHeader->sectionSizeHint(0) + need.nNumbers + need.nUnits <= nView;
        std::string strFaults;
        if (pTree->horizontalScrollBar()->value() != 0)
            strFaults += "\n  scrolled sideways by " + std::to_string(pTree->horizontalScrollBar()->value()) + " px";
        int nColumns = 0;
        for (int c = 0; c < list.GetColumnCount(); ++c) {
            nColumns += list.GetColumnWidth(c);
            if (bRoomForNumbers && pHeader->sectionSizeHint(c) > list.GetColumnWidth(c))
                strFaults += "\n  the head \"" + pTree->headerItem()->text(c).toStdString() + "\" cut";
        }
        // The last column runs to the list's edge, no further.
        if (nColumns != nView)
            strFaults += "\n  columns " + std::to_string(nColumns) + " px wide in a list of " + std::to_string(nView);
        bool bTextCut = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i);
            const ST_ROW& row = rows[i];
            if (row.enKind == EN_TITLE)
                continue;
            const QString strName = Cell(list, r, 0);
            const QString strDrawn = Drawn(list, r, 0);
            if (strDrawn != strName) {
                const int nCut = static_cast<int>(strDrawn.indexOf(kEllipsis));
                const QString strStart = strDrawn.left(std::max(nCut, 0));
                const int nReaders =
                    nCut < 0 ? 0 : Readers(names, strStart, strDrawn.mid(nCut + kEllipsis.size()));
                // Where the list has room for every name's narrowest form, and where this name has a form that
                // reads apart within its column, it reads apart.
                const bool bRoomForName = NameMargin(list, r) + forms[i].nAny <= list.GetColumnWidth(0);
                if ((bRoomForForms || bRoomForName) && nReaders != 1)
                    strFaults += "\n  \"" + strName.toStdString() + "\" reads \"" + strDrawn.toStdString() +
                                 "\", which " + std::to_string(nReaders) + " names of the list begin and end with";
                if (nCut >= 0 && strName.startsWith(strStart) && InsideNumber(strName, static_cast<int>(strStart.size())))
                    strFaults += "\n  \"" + strName.toStdString() + "\" reads \"" + strDrawn.toStdString() +
                                 "\", its start stopping inside a number";
            }
            const bool bNumber = row.enKind == EN_NUMBER || row.enKind == EN_NUMBER_TEXT;
            if (bRoomForNumbers && bNumber && Drawn(list, r, 1) != Cell(list, r, 1))
                strFaults += "\n  the number \"" + Cell(list, r, 1).toStdString() + "\" reads \"" +
                             Drawn(list, r, 1).toStdString() + "\"";
            if (bRoomForNumbers && Drawn(list, r, 2) != Cell(list, r, 2))
                strFaults += "\n  the unit \"" + Cell(list, r, 2).toStdString() + "\" reads \"" +
                             Drawn(list, r, 2).toStdString() + "\"";
            bTextCut = bTextCut || (!bNumber && Drawn(list, r, 1) != Cell(list, r, 1));
        }
        // The values get what the names leave once each is down to its narrowest form.
        if (bRoomForForms && bTextCut && list.GetColumnWidth(0) > need.nNames)
            strFaults += "\n  a value cut while the names' column is " + std::to_string(list.GetColumnWidth(0)) +
                         " px wide for names whose narrowest forms need " + std::to_string(need.nNames);
        return strFaults;
    }

    // F2 on a row's value, then the key in its editor: the list reads as before, nothing scrolls.
    static std::string EditFaults(CMFCCtrlList& list, int nRow, Qt::Key key)
    {
        QTreeWidget* pTree = list.GetTreeWidget();
        list.SetFocus();
        list.SelectRow(nRow);
        QApplication::processEvents();
        const std::string strBefore = Seen(list);
        QTest::keyClick(pTree, Qt::Key_F2);
        QApplication::processEvents();
        CWnd* pEditor = list.GetInPlaceCtrl();
        if (pEditor == nullptr)
            return "\n  F2 opened no editor on row " + std::to_string(nRow);
        std::string strFaults;
        if (pTree->horizontalScrollBar()->value() != 0)
            strFaults += "\n  the editor open, scrolled sideways by " +
                         std::to_string(pTree->horizontalScrollBar()->value()) + " px";
        QTest::keyClick(pEditor->m_hWnd, key);
        QApplication::processEvents();
        const std::string strAfter = Seen(list);
        if (strAfter != strBefore)
            strFaults += "\n  before: " + strBefore + "\n  after: " + strAfter;
        return strFaults;
    }

    // Drags a column's right edge to nTo in the header.
    static void DragColumn(CMFCCtrlList& list, int nColumn, int nTo)
    {
        QHeaderView* pHeader = list.GetTreeWidget()->header();
        int nFrom = 0;
        for (int c = 0; c <= nColumn; ++c)
            nFrom += list.GetColumnWidth(c);
        const QPoint ptFrom(nFrom - 1, pHeader->height() / 2);
        QTest::mousePress(pHeader->viewport(), Qt::LeftButton, {}, ptFrom);
        const QPointF ptTo(nTo - 1, ptFrom.y());
        QMouseEvent move(QEvent::MouseMove, ptTo, pHeader->viewport()->mapToGlobal(ptTo), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(pHeader->viewport(), &move);
        QTest::mouseRelease(pHeader->viewport(), Qt::LeftButton, {}, ptTo.toPoint());
        QApplication::processEvents();
    }
};

unsigned int ListSeed()
{
    const char* pszSeed = std::getenv("TARVIC_LIST_SEED");
    return pszSeed != nullptr && *pszSeed != '\0' ? static_cast<unsigned int>(std::strtoul(pszSeed, nullptr, 10))
                                                  : std::random_device()();
}

std::string Names(const std::vector<ST_ROW>& rows)
{
    std::string str;
    for (const ST_ROW& row : rows) {
        const std::string strValue = row.enKind != EN_NUMBER ? row.strValue
                                     : row.bUnsigned         ? std::string("4294967295")
                                                             : std::to_string(row.nNumber);
        str += "\n    \"" + row.strName + "\"" + (row.enKind == EN_TITLE ? " (title)" : " = " + strValue) +
               (row.strUnit.empty() ? "" : " " + row.strUnit);
    }
    return str;
}

// Several hundred generated lists, each first narrowed from a wider list to just the room its names' narrowest
// forms, numbers and units need, its height just its rows', then at widths from narrow to wide: after a fit,
// after F2 then Escape and F2 then Return, every name drawn shortened reads as one name of its list where the
// list has room for every name's narrowest form, and where the name's column has room for one of its forms
// that reads apart; no start stops inside a number; the heads, numbers and units whole where they fit; the
// columns run to the list's edge and no further, no sideways scroll. Some lists then get their values' column
// dragged past the list's edge: F2 then Escape changes no column and scrolls no further than the drag. Rerun
// a failing seed with TARVIC_LIST_SEED.
TEST_F(ParamListGeneratedTest, EveryShortenedNameReadsAsOneNameOfItsList)
{
    const unsigned int nSeed = ListSeed();
    std::cout << "TARVIC_LIST_SEED=" << nSeed << std::endl;
    RecordProperty("TARVIC_LIST_SEED", std::to_string(nSeed));
    CListGenerator generator(nSeed);
    std::unique_ptr<CAppParamGroup> pShown;
    ST_WINDOW window;
    const int kWidths[] = {150, 200, 260, 330, 420, 520, 660, 820};
    const int kLists = 240;
    int nFailed = 0;
    for (int nList = 0; nList < kLists && nFailed < 5; ++nList) {
        const std::vector<ST_ROW> rows = generator.List(nList);
        // Filled at the width the list before left (wider than most lists need).
        pShown = Fill(window.list, rows);
        const std::string strCase = "seed " + std::to_string(nSeed) + ", list " + std::to_string(nList);
        std::vector<ST_FORMS> forms;
        {
            // Just the room the narrowest forms need, and a few pixels, in a list just as high as its rows: a fit
            // that measured the list with the wider columns still in place would count a sideways bar, and the
            // upright bar that would then leave the rows too little height, neither of which shows.
            QTreeWidget* pTree = window.list.GetTreeWidget();
            const int nFrame = 2 * pTree->frameWidth();
            const int nBar = pTree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pTree);
            int nRows = 0;
            for (int r = 0; r < pTree->topLevelItemCount(); ++r)
                nRows += pTree->visualItemRect(pTree->topLevelItem(r)).height();
            const ST_NEED need = Need(window.list, rows, forms);
            const int nWidth = need.nNames + need.nNumbers + need.nUnits + generator.Below(nBar) + nFrame;
            const int nHeight = nFrame + pTree->header()->sizeHint().height() + nRows + generator.Below(nBar);
            Resize(window, nWidth, nHeight);
            if (const std::string strFaults = Faults(window.list, rows, forms); !strFaults.empty()) {
                ++nFailed;
                ADD_FAILURE() << strCase << ", " << nWidth << " px, just its rows high:" << strFaults
                              << "\n  names:" << Names(rows) << "\n  seen: " << Seen(window.list);
            }
            if (nList < 6)
                Shot(window.host.m_hWnd, ("param-list-generated-" + std::to_string(nList) + "-just").c_str());
            // The lists of names alike also with just the room for forms whose starts may be as short as their
            // first characters: each name reads apart.
            const int nShortWidth = need.nShortNames + need.nNumbers + need.nUnits + generator.Below(nBar) + nFrame;
            if (nList % 4 == 1 && nFailed < 5 && nShortWidth < nWidth) {
                Resize(window, nShortWidth, nHeight);
                if (const std::string strFaults = Faults(window.list, rows, forms); !strFaults.empty()) {
                    ++nFailed;
                    ADD_FAILURE() << strCase << ", " << nShortWidth << " px:" << strFaults << "\n  names:" << Names(rows)
                                  << "\n  seen: " << Seen(window.list);
                }
                if (nList < 6)
                    Shot(window.host.m_hWnd, ("param-list-generated-" + std::to_string(nList) + "-short").c_str());
            }
        }
        std::vector<int> editable;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].enKind != EN_TITLE)
                editable.push_back(static_cast<int>(i));
        const int nFirstWidth = generator.Below(3);
        // The edits at one of the widths.
        const int nEditWidth = nFirstWidth + 2 * generator.Below(3);
        bool bEdited = false;
        for (int w = nFirstWidth; w < 8; w += 2 + generator.Below(2)) {
            Resize(window, kWidths[w]);
            const std::string strAt = strCase + ", " + std::to_string(kWidths[w]) + " px";
            std::string strFaults = Faults(window.list, rows, forms);
            if (strFaults.empty() && !editable.empty() && w >= nEditWidth && !bEdited) {
                bEdited = true;
                const int nRow = editable[static_cast<size_t>(generator.Below(static_cast<int>(editable.size())))];
                for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
                    const std::string strKey = key == Qt::Key_Escape ? "Escape" : "Return";
                    const std::string strEdit = EditFaults(window.list, nRow, key);
                    if (!strEdit.empty())
                        strFaults += "\n  F2 then " + strKey + " on row " + std::to_string(nRow) + ":" + strEdit;
                    else if (const std::string strAfter = Faults(window.list, rows, forms); !strAfter.empty())
                        strFaults += "\n  after F2 then " + strKey + " on row " + std::to_string(nRow) + ":" + strAfter;
                }
            }
            if (!strFaults.empty()) {
                ++nFailed;
                ADD_FAILURE() << strAt << ":" << strFaults << "\n  names:" << Names(rows) << "\n  seen: "
                              << Seen(window.list);
                break;
            }
            if (nList < 6)
                Shot(window.host.m_hWnd, ("param-list-generated-" + std::to_string(nList) + "-" +
                                          std::to_string(kWidths[w]))
                                             .c_str());
        }
        // Every tenth list in a window of its own, its values' column dragged past the list's edge.
        if (nList % 10 != 0 || editable.empty())
            continue;
        std::unique_ptr<CAppParamGroup> pDraggedRows;
        ST_WINDOW dragged;
        pDraggedRows = Fill(dragged.list, rows);
        Resize(dragged, kWidths[2 + generator.Below(4)]);
        // The names a little wider, so that the values start inside the list, then the values past its edge.
        DragColumn(dragged.list, 0, dragged.list.GetColumnWidth(0) + 10);
        DragColumn(dragged.list, 1, dragged.list.GetTreeWidget()->viewport()->width() + 40);
        const std::string strDragged = Seen(dragged.list);
        const int nScroll = dragged.list.GetTreeWidget()->horizontalScrollBar()->value();
        const int nRow = editable[static_cast<size_t>(generator.Below(static_cast<int>(editable.size())))];
        dragged.list.SetFocus();
        dragged.list.SelectRow(nRow);
        QApplication::processEvents();
        const std::string strBefore = Seen(dragged.list);
        QTest::keyClick(dragged.list.GetTreeWidget(), Qt::Key_F2);
        QApplication::processEvents();
        std::string strFaults;
        if (CWnd* pEditor = dragged.list.GetInPlaceCtrl(); pEditor != nullptr)
            QTest::keyClick(pEditor->m_hWnd, Qt::Key_Escape);
        else
            strFaults += "\n  F2 opened no editor";
        QApplication::processEvents();
        QTreeWidget* pTree = dragged.list.GetTreeWidget();
        if (pTree->horizontalScrollBar()->value() > nScroll)
            strFaults += "\n  scrolled to " + std::to_string(pTree->horizontalScrollBar()->value()) +
                         " px, the drag left it at " + std::to_string(nScroll);
        const std::string strAfter = Seen(dragged.list);
        if (strAfter.substr(strAfter.find("widths")) != strBefore.substr(strBefore.find("widths")))
            strFaults += "\n  before: " + strBefore + "\n  after: " + strAfter;
        if (!strFaults.empty()) {
            ++nFailed;
            ADD_FAILURE() << strCase << ", the values dragged past the edge, F2 then Escape on row " << nRow << ":"
                          << strFaults << "\n  names:" << Names(rows) << "\n  after the drag: " << strDragged;
        }
        if (nList == 0)
            Shot(dragged.host.m_hWnd, "param-list-generated-dragged");
    }
}

} // namespace
