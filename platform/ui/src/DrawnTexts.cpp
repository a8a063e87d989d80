#include "platform/ui/DrawnTexts.h"

#include "DrawnItem.h"
#include "WndHook.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>

QString WithoutMnemonic(const QString& str)
{
    QString shown;
    for (qsizetype i = 0; i < str.size(); ++i) {
        if (str[i] == QLatin1Char('&') && i + 1 < str.size())
            ++i;
        shown += str[i];
    }
    return shown;
}

ST_DRAWN_TEXT MeasureLabel(const QLabel& label)
{
    ST_DRAWN_TEXT m;
    m.strText = label.text();
    const QRect rc = label.contentsRect();
    const QFontMetrics fm(label.font());
    if (m.strText.trimmed().isEmpty())
        return m;
    if (!label.wordWrap() || !m.strText.contains(QLatin1Char(' '))) {
        for (const QString& line : m.strText.split(QLatin1Char('\n'))) {
            const int nWidth = fm.horizontalAdvance(line);
            if (nWidth > rc.width() && nWidth > m.nNeeded) {
                m.nNeeded = nWidth;
                m.nHas = rc.width();
                m.pszWhat = "wide";
            }
        }
        // Lines one under the other need their height too.
        const int nLines = static_cast<int>(m.strText.count(QLatin1Char('\n'))) + 1;
        if (m.nNeeded == 0 && nLines * fm.lineSpacing() - fm.leading() > rc.height() + fm.leading() + 1 &&
            nLines > std::max(1, (rc.height() + fm.leading() + 1) / fm.lineSpacing())) {
            m.nNeeded = nLines * fm.lineSpacing() - fm.leading();
            m.nHas = rc.height();
            m.pszWhat = "high (lines)";
        }
        return m;
    }
    for (const QString& word : m.strText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const int nWidth = fm.horizontalAdvance(word);
        if (nWidth > rc.width()) {
            m.nNeeded = nWidth;
            m.nHas = rc.width();
            m.pszWhat = "wide (one word)";
            return m;
        }
    }
    const QRect rcText = fm.boundingRect(QRect(0, 0, rc.width(), 100000), Qt::TextWordWrap | Qt::AlignLeft, m.strText);
    const int nLines = std::max(1, (rcText.height() + fm.lineSpacing() / 2) / fm.lineSpacing());
    // A line is whole when its glyphs are, the leading below the last one may fall outside.
    const int nLinesShown = std::max(1, (rc.height() + fm.leading() + 1) / fm.lineSpacing());
    if (nLines > nLinesShown) {
        m.nNeeded = nLines * fm.lineSpacing() - fm.leading();
        m.nHas = rc.height();
        m.pszWhat = "high (lines)";
    }
    return m;
}

ST_DRAWN_TEXT MeasureButton(const QAbstractButton& button)
{
    ST_DRAWN_TEXT m;
    m.strText = WithoutMnemonic(button.text());
    if (m.strText.isEmpty())
        return m;
    QStyleOptionButton opt;
    opt.initFrom(&button);
    opt.text = button.text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button) != nullptr)
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button) != nullptr)
        element = QStyle::SE_RadioButtonContents;
    else if (auto* pPush = qobject_cast<const QPushButton*>(&button); pPush != nullptr && pPush->isDefault())
        opt.features |= QStyleOptionButton::DefaultButton;
    const QRect rc = button.style()->subElementRect(element, &opt, &button);
    const int nWidth = QFontMetrics(button.font()).horizontalAdvance(m.strText);
    // A push button's text keeps a pixel from its frame on each side.
    const int nRoom = element == QStyle::SE_PushButtonContents ? rc.width() - 2 : rc.width();
    if (nWidth > nRoom) {
        m.nNeeded = nWidth;
        m.nHas = nRoom;
        m.pszWhat = "wide";
    }
    return m;
}

int WholeTextWidth(const QAbstractButton& button)
{
    const ST_DRAWN_TEXT m = MeasureButton(button);
    return button.width() + std::max(0, m.nNeeded - m.nHas);
}

ST_DRAWN_TEXT MeasureGroupBox(const QGroupBox& box)
{
    ST_DRAWN_TEXT m;
    m.strText = WithoutMnemonic(box.title());
    if (m.strText.isEmpty())
        return m;
    QStyleOptionGroupBox opt;
    opt.initFrom(&box);
    opt.text = box.title();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.textAlignment = box.alignment();
    const QRect rcLabel = box.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, &box);
    const QRect rcFrame = box.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, &box);
    const int nWidth = QFontMetrics(box.font()).horizontalAdvance(m.strText);
    // The title sits on the frame: it must end before the frame's right corner.
    const int nRoom = rcFrame.right() - 4 - rcLabel.left();
    if (nWidth > nRoom) {
        m.nNeeded = nWidth;
        m.nHas = nRoom;
        m.pszWhat = "wide";
    }
    return m;
}

namespace {

struct DelegateAccess : QStyledItemDelegate
{
    using QStyledItemDelegate::initStyleOption;
};

// The option a cell is painted with: the view's settings, the cell's rectangle, and what its delegate
// draws in it.
QStyleOptionViewItem DrawnItemOption(const QAbstractItemView& view, const QModelIndex& index)
{
    QStyleOptionViewItem opt;
    opt.initFrom(&view);
    opt.widget = &view;
    opt.font = view.font();
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.textElideMode = view.textElideMode();
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.decorationPosition = QStyleOptionViewItem::Left;
    opt.decorationAlignment = Qt::AlignCenter;
    const int nIcon = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    opt.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(nIcon, nIcon);
    opt.rect = view.visualRect(index);
    opt.index = index;
    QAbstractItemDelegate* pDelegate = view.itemDelegateForIndex(index);
    if (const auto* pDrawn = dynamic_cast<const IDrawnItemDelegate*>(pDelegate)) {
        pDrawn->InitDrawnOption(&opt, index);
    } else if (auto* pStyled = qobject_cast<QStyledItemDelegate*>(pDelegate)) {
        void (QStyledItemDelegate::*pInit)(QStyleOptionViewItem*, const QModelIndex&) const =
            &DelegateAccess::initStyleOption;
        (pStyled->*pInit)(&opt, index);
    } else {
        opt.text = index.data(Qt::DisplayRole).toString();
        opt.features |= QStyleOptionViewItem::HasDisplay;
    }
    return opt;
}

// The room the style leaves the text of a cell painted with opt: its text rectangle less the margins the
// style keeps on each side (QCommonStyle's item text margin).
int TextRoom(const QAbstractItemView& view, const QStyleOptionViewItem& opt)
{
    const QStyle* pStyle = view.style();
    const QRect rc = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, &view);
    return rc.width() - 2 * (pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
}

// The text as drawn in that room: as the delegate shortens it, then as the style does, with "…" in the
// view's elide mode when it does not fit (a wrapped or multi-line text is drawn as it is).
QString ElidedText(const QAbstractItemView& view, const QStyleOptionViewItem& option)
{
    QStyleOptionViewItem opt = option;
    if (const auto* pDrawn = dynamic_cast<const IDrawnItemDelegate*>(view.itemDelegateForIndex(opt.index));
        pDrawn != nullptr && opt.rect.isValid())
        pDrawn->ShortenDrawnOption(&opt, opt.index);
    if (opt.text.isEmpty() || opt.textElideMode == Qt::ElideNone || !opt.rect.isValid() ||
        (opt.features & QStyleOptionViewItem::WrapText) || opt.text.contains(QLatin1Char('\n')))
        return opt.text;
    const int nRoom = TextRoom(view, opt);
    return nRoom > 0 ? QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, nRoom) : QString();
}

} // namespace

QString DrawnCellText(const QAbstractItemView& view, const QModelIndex& index)
{
    return ElidedText(view, DrawnItemOption(view, index));
}

ST_DRAWN_TEXT MeasureControl(const QWidget& control)
{
    if (auto* pLabel = qobject_cast<const QLabel*>(&control)) {
        // A label showing a picture or rich text has no line of text to measure.
        const bool bRich = pLabel->textFormat() == Qt::RichText ||
                           (pLabel->textFormat() == Qt::AutoText && Qt::mightBeRichText(pLabel->text()));
        return bRich ? ST_DRAWN_TEXT() : MeasureLabel(*pLabel);
    }
    if (auto* pBox = qobject_cast<const QGroupBox*>(&control))
        return MeasureGroupBox(*pBox);
    if (qobject_cast<const QPushButton*>(&control) != nullptr || qobject_cast<const QCheckBox*>(&control) != nullptr ||
        qobject_cast<const QRadioButton*>(&control) != nullptr)
        return MeasureButton(*qobject_cast<const QAbstractButton*>(&control));
    return ST_DRAWN_TEXT();
}

namespace {

bool IsShown(const QWidget* w)
{
    return w != nullptr && w->isVisible() && w->width() > 0 && w->height() > 0;
}

// The window and the control, as a user and a developer find them.
std::string Name(const QWidget& w)
{
    std::string str = "\"" + w.window()->windowTitle().toStdString() + "\", " + w.metaObject()->className();
    if (CWndHook* h = CWndHook::Of(&w); h != nullptr && h->m_nID != 0)
        str += " #" + std::to_string(h->m_nID);
    if (!w.objectName().isEmpty())
        str += " @" + w.objectName().toStdString();
    return str;
}

std::string Describe(const QWidget& w, const ST_DRAWN_TEXT& m)
{
    return Name(w) + ": \"" + m.strText.toStdString() + "\" needs " + std::to_string(m.nNeeded) + " px, has " +
           std::to_string(m.nHas) + " (" + m.pszWhat + ")";
}

// The width a column head needs as the style draws it: margins, its picture and, on the sorted column,
// the sort mark.
int HeadWidth(const QHeaderView& header, int nSection)
{
    QStyleOptionHeader opt;
    opt.initFrom(&header);
    opt.section = nSection;
    opt.text = header.model()->headerData(nSection, header.orientation(), Qt::DisplayRole).toString();
    opt.icon = header.model()->headerData(nSection, header.orientation(), Qt::DecorationRole).value<QIcon>();
    const QVariant font = header.model()->headerData(nSection, header.orientation(), Qt::FontRole);
    if (font.isValid())
        opt.fontMetrics = QFontMetrics(font.value<QFont>());
    opt.sortIndicator = header.isSortIndicatorShown() && header.sortIndicatorSection() == nSection
                            ? QStyleOptionHeader::SortDown
                            : QStyleOptionHeader::None;
    return header.style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), &header).width();
}

void MeasureHeads(const QHeaderView& header, std::vector<std::string>& cut)
{
    if (header.model() == nullptr || header.orientation() != Qt::Horizontal)
        return;
    for (int i = 0; i < header.count(); ++i) {
        if (header.isSectionHidden(i) || header.sectionSize(i) == 0)
            continue;
        ST_DRAWN_TEXT m;
        m.strText = header.model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (m.strText.trimmed().isEmpty())
            continue;
        const int nNeeded = HeadWidth(header, i);
        // A column that ends past the list's right edge shows its head only as far as the edge (one wholly
        // past it is not drawn: the list scrolls to it).
        const int nVisible = header.width() - header.sectionViewportPosition(i);
        if (nNeeded > header.sectionSize(i)) {
            m.nNeeded = nNeeded;
            m.nHas = header.sectionSize(i);
            m.pszWhat = "wide (column head)";
            cut.push_back(Describe(header, m));
        } else if (header.offset() == 0 && nVisible > 0 && nVisible < nNeeded) {
            m.nNeeded = nNeeded;
            m.nHas = std::max(0, nVisible);
            m.pszWhat = "past the list's edge (column)";
            cut.push_back(Describe(header, m));
        }
    }
}

// A number as a list shows one (a value, a limit): its digits with a sign, a decimal part and an exponent,
// or in hexadecimal.
bool IsNumber(const QString& strText)
{
    static const QRegularExpression s_number(
        QStringLiteral("^[-+]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][-+]?\\d+)?$|^0[xX][0-9A-Fa-f]+$"));
    return s_number.match(strText.trimmed()).hasMatch();
}

// The cells of a list or tree with column heads: each column as wide as what it shows. A cell the style
// draws shortened is cut, were it by a pixel; one whose tip holds its text goes to pTipped instead.
void MeasureCells(const QAbstractItemView& view, const QModelIndex& parent, std::vector<std::string>& cut,
                  std::vector<std::string>* pTipped, int nDepth)
{
    const QAbstractItemModel* pModel = view.model();
    const auto* pTree = qobject_cast<const QTreeView*>(&view);
    if (pModel == nullptr || nDepth > 32)
        return;
    for (int r = 0; r < pModel->rowCount(parent); ++r) {
        if (pTree != nullptr && pTree->isRowHidden(r, parent))
            continue;
        for (int c = 0; c < pModel->columnCount(parent); ++c) {
            if (pTree != nullptr && (pTree->isColumnHidden(c) || pTree->columnWidth(c) == 0))
                continue;
            const QModelIndex index = pModel->index(r, c, parent);
            ST_DRAWN_TEXT m;
            m.strText = index.data(Qt::DisplayRole).toString();
            if (m.strText.trimmed().isEmpty())
                continue;
            const QStyleOptionViewItem opt = DrawnItemOption(view, index);
            const QRect rcCell = opt.rect;
            // What the text needs beside the room the style leaves it in its cell (its picture, margins).
            const int nText = QFontMetrics(opt.font).horizontalAdvance(opt.text);
            const bool bShortened = ElidedText(view, opt) != opt.text;
            const int nNeeded = std::max(view.sizeHintForIndex(index).width(),
                                         bShortened ? rcCell.width() - TextRoom(view, opt) + nText : 0);
            // A cell of a column that ends past the list's edge has what the list shows of it.
            const bool bScrolled = view.horizontalScrollBar() != nullptr && view.horizontalScrollBar()->value() > 0;
            const int nHas = bScrolled ? rcCell.width()
                                       : std::min(rcCell.width(), view.viewport()->width() - rcCell.left());
            // A text longer than any column (a message) is read whole in its cell's tip; not a number, which
            // a user reads in its cell, nor a cell the list's edge cuts with no "…" to say so.
            const QString strTip = index.data(Qt::ToolTipRole).toString();
            const bool bNumber = IsNumber(m.strText);
            const bool bAtTheEdge = nHas < rcCell.width() && nNeeded > nHas;
            const bool bTipped = !strTip.isEmpty() && strTip.contains(m.strText.trimmed()) && !bNumber && !bAtTheEdge;
            // A cell wholly past the edge is not drawn: the list scrolls to it (a list whose rows read
            // across may not, MeasureColumnsPastTheEdge).
            if ((nNeeded > nHas || bShortened) && nHas > 0) {
                m.nNeeded = nNeeded;
                m.nHas = nHas;
                m.pszWhat = bAtTheEdge ? "past the list's edge (cell)" : bNumber ? "wide (number cell)" : "wide (cell)";
                std::string strLine = Describe(view, m) + ", row " + std::to_string(r) + ", column " + std::to_string(c);
                if (!bTipped)
                    cut.push_back(std::move(strLine));
                else if (pTipped != nullptr)
                    pTipped->push_back(std::move(strLine));
            }
        }
        const QModelIndex child = pModel->index(r, 0, parent);
        if (pTree != nullptr && pModel->hasChildren(child) && pTree->isExpanded(child))
            MeasureCells(view, child, cut, pTipped, nDepth + 1);
    }
}

// A list whose rows read across (CListCtrl::SetRowsReadAcross): a column that starts at or past its edge,
// unscrolled, holds values the user reads beside the names only by scrolling sideways, losing the names.
void MeasureColumnsPastTheEdge(const QTreeView& view, std::vector<std::string>& cut)
{
    const CWndHook* pHook = CWndHook::Of(&view);
    const QAbstractItemModel* pModel = view.model();
    if (pHook == nullptr || !pHook->m_bRowsReadAcross || pModel == nullptr)
        return;
    const QHeaderView& header = *view.header();
    for (int c = 1; c < pModel->columnCount(); ++c) {
        if (view.isColumnHidden(c) || view.columnWidth(c) == 0 || header.sectionPosition(c) < view.viewport()->width())
            continue;
        ST_DRAWN_TEXT m;
        int nRows = 0;
        for (int r = 0; r < pModel->rowCount(); ++r) {
            const QModelIndex index = pModel->index(r, c);
            if (view.isRowHidden(r, QModelIndex()) || index.data(Qt::DisplayRole).toString().trimmed().isEmpty())
                continue;
            if (nRows++ == 0) {
                m.strText = index.data(Qt::DisplayRole).toString();
                m.nNeeded = view.sizeHintForIndex(index).width();
            }
        }
        if (nRows == 0)
            continue;
        m.pszWhat = "its column wholly past the list's edge";
        cut.push_back(Describe(view, m) + ", column " + std::to_string(c) + " \"" +
                      pModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString() + "\" (" +
                      std::to_string(nRows) + (nRows == 1 ? " row)" : " rows)"));
    }
}

void MeasureView(const QAbstractItemView& view, std::vector<std::string>& cut, std::vector<std::string>* pTipped)
{
    // Scrolled right, the first columns' texts lose their starts.
    if (const QScrollBar* pBar = view.horizontalScrollBar(); pBar != nullptr && pBar->value() > pBar->minimum()) {
        ST_DRAWN_TEXT m;
        m.nNeeded = pBar->value();
        m.pszWhat = "scrolled right";
        cut.push_back(Describe(view, m));
    }
    const auto* pTree = qobject_cast<const QTreeView*>(&view);
    if (pTree != nullptr && !pTree->isHeaderHidden() && IsShown(pTree->header())) {
        MeasureCells(view, QModelIndex(), cut, pTipped, 0);
        MeasureColumnsPastTheEdge(*pTree, cut);
    }
}

// Where a label, a button, a check or radio box or a group box draws its text, in its own coordinates;
// empty for a control that shows none.
QRect DrawnTextRect(const QWidget& w)
{
    if (auto* pLabel = qobject_cast<const QLabel*>(&w)) {
        const ST_DRAWN_TEXT m = MeasureControl(w);
        if (m.strText.trimmed().isEmpty() || pLabel->textFormat() == Qt::RichText)
            return QRect();
        // As QLabel lays its text: within its margins and, framed, half an "x" in from the frame.
        const QFontMetrics fm(pLabel->font());
        QRect rc = pLabel->contentsRect().adjusted(pLabel->margin(), pLabel->margin(), -pLabel->margin(), -pLabel->margin());
        const Qt::Alignment align = QStyle::visualAlignment(pLabel->layoutDirection(), pLabel->alignment());
        int nIndent = pLabel->indent();
        if (nIndent < 0 && pLabel->frameWidth() > 0)
            nIndent = fm.horizontalAdvance(QLatin1Char('x')) / 2 - pLabel->margin();
        if (nIndent > 0) {
            if (align & Qt::AlignLeft)
                rc.setLeft(rc.left() + nIndent);
            if (align & Qt::AlignRight)
                rc.setRight(rc.right() - nIndent);
            if (align & Qt::AlignTop)
                rc.setTop(rc.top() + nIndent);
            if (align & Qt::AlignBottom)
                rc.setBottom(rc.bottom() - nIndent);
        }
        const int nFlags = static_cast<int>(align) | (pLabel->wordWrap() ? Qt::TextWordWrap : 0);
        return fm.boundingRect(rc, nFlags, m.strText) & pLabel->rect();
    }
    if (auto* pBox = qobject_cast<const QGroupBox*>(&w)) {
        if (pBox->title().isEmpty())
            return QRect();
        QStyleOptionGroupBox opt;
        opt.initFrom(pBox);
        opt.text = pBox->title();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.textAlignment = pBox->alignment();
        return pBox->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, pBox);
    }
    const auto* pButton = qobject_cast<const QAbstractButton*>(&w);
    const bool bCheck = qobject_cast<const QCheckBox*>(&w) != nullptr || qobject_cast<const QRadioButton*>(&w) != nullptr;
    if (pButton == nullptr || (!bCheck && qobject_cast<const QPushButton*>(&w) == nullptr) || pButton->text().isEmpty())
        return QRect();
    QStyleOptionButton opt;
    opt.initFrom(pButton);
    opt.text = pButton->text();
    const QStyle::SubElement element = qobject_cast<const QCheckBox*>(&w) != nullptr      ? QStyle::SE_CheckBoxContents
                                       : qobject_cast<const QRadioButton*>(&w) != nullptr ? QStyle::SE_RadioButtonContents
                                                                                          : QStyle::SE_PushButtonContents;
    const QRect rc = pButton->style()->subElementRect(element, &opt, pButton);
    const int nAlign = (bCheck ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter) | Qt::TextShowMnemonic;
    return pButton->style()->itemTextRect(QFontMetrics(pButton->font()), rc, nAlign, pButton->isEnabled(),
                                          pButton->text()) & pButton->rect();
}

// What a control paints over what lies under it, in its own coordinates. A label, a check or radio box and a
// group box paint their texts, marks and frames only (their margins and insides show what is under them), a
// frame its border, a plain container nothing of its own (its children count for themselves); any other
// control, or one that fills its background, its whole rectangle.
QRegion PaintedArea(const QWidget& w)
{
    if (w.autoFillBackground() || w.testAttribute(Qt::WA_OpaquePaintEvent))
        return QRegion(w.rect());
    auto frameBorder = [](const QRect& rcOuter, int nWidth) {
        return nWidth > 0 ? QRegion(rcOuter).subtracted(QRegion(rcOuter.adjusted(nWidth, nWidth, -nWidth, -nWidth)))
                          : QRegion();
    };
    if (auto* pLabel = qobject_cast<const QLabel*>(&w)) {
        QRegion area = frameBorder(pLabel->frameRect(), pLabel->frameWidth());
        if (!pLabel->pixmap().isNull() || pLabel->textFormat() == Qt::RichText)
            return area + pLabel->contentsRect();
        return area + DrawnTextRect(w);
    }
    if (auto* pBox = qobject_cast<const QGroupBox*>(&w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(pBox);
        opt.text = pBox->title();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox;
        opt.textAlignment = pBox->alignment();
        const QStyle* pStyle = pBox->style();
        QRegion area = frameBorder(pStyle->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, pBox), 2);
        area += DrawnTextRect(w);
        if (pBox->isCheckable())
            area += pStyle->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, pBox);
        return area;
    }
    if (qobject_cast<const QCheckBox*>(&w) != nullptr || qobject_cast<const QRadioButton*>(&w) != nullptr) {
        QStyleOptionButton opt;
        opt.initFrom(&w);
        const bool bCheck = qobject_cast<const QCheckBox*>(&w) != nullptr;
        const QRect rcMark = w.style()->subElementRect(bCheck ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator,
                                                       &opt, &w);
        return QRegion(rcMark) + DrawnTextRect(w);
    }
    if (qobject_cast<const QAbstractScrollArea*>(&w) == nullptr) {
        if (auto* pFrame = qobject_cast<const QFrame*>(&w))
            return frameBorder(pFrame->frameRect(), pFrame->frameWidth());
    }
    if (w.metaObject() == &QWidget::staticMetaObject) {
        const CWndHook* pHook = CWndHook::Of(&w);
        if (pHook == nullptr || pHook->m_strClass.IsEmpty() || pHook->m_strClass.CompareNoCase("#32770") == 0)
            return QRegion();
    }
    return QRegion(w.rect());
}

// The part of a control its window shows: its rectangle within each of its parents', in the window's
// coordinates.
QRect ShownRect(const QWidget& w, const QRect& rc)
{
    // A window owned by another has that one for parent: its own rectangle is all it shows.
    if (w.isWindow())
        return rc & w.rect();
    const QWidget* pWindow = w.window();
    QRect rcShown = QRect(w.mapTo(pWindow, rc.topLeft()), rc.size());
    for (const QWidget* p = w.parentWidget(); p != nullptr && p != pWindow; p = p->parentWidget())
        rcShown &= QRect(p->mapTo(pWindow, QPoint(0, 0)), p->size());
    return rcShown;
}

// Whether pOver is drawn after, over, pUnder in their window: a child over its parent, a sibling over those
// before it in the stacking order (the order of the parent's children), and so their children.
bool IsDrawnOver(const QWidget* pOver, const QWidget* pUnder)
{
    std::vector<const QObject*> over;
    for (const QObject* p = pOver; p != nullptr; p = p->parent())
        over.push_back(p);
    std::vector<const QObject*> under;
    for (const QObject* p = pUnder; p != nullptr; p = p->parent())
        under.push_back(p);
    auto itOver = over.rbegin();
    auto itUnder = under.rbegin();
    while (itOver != over.rend() && itUnder != under.rend() && *itOver == *itUnder) {
        ++itOver;
        ++itUnder;
    }
    if (itUnder == under.rend())
        return itOver != over.rend(); // pOver within pUnder
    if (itOver == over.rend() || itOver == over.rbegin())
        return false; // pUnder within pOver, or apart
    const QObjectList& siblings = (*std::prev(itOver))->children();
    return siblings.indexOf(*itOver) > siblings.indexOf(*itUnder);
}

std::string ControlName(const QWidget& w)
{
    std::string str = w.metaObject()->className();
    if (CWndHook* h = CWndHook::Of(&w); h != nullptr && h->m_nID != 0)
        str += " #" + std::to_string(h->m_nID);
    if (!w.objectName().isEmpty())
        str += " @" + w.objectName().toStdString();
    if (auto* pButton = qobject_cast<const QAbstractButton*>(&w); pButton != nullptr && !pButton->text().isEmpty())
        str += " \"" + WithoutMnemonic(pButton->text()).toStdString() + "\"";
    return str;
}

// The texts of the window's shown controls that another shown control drawn over them covers in part: one
// line each, naming the covered control, its text and the control over it.
void MeasureCovered(const std::vector<const QWidget*>& shown, std::vector<std::string>& cut)
{
    for (const QWidget* pText : shown) {
        const QRect rcText = ShownRect(*pText, DrawnTextRect(*pText));
        if (rcText.isEmpty())
            continue;
        for (const QWidget* pOver : shown) {
            if (pOver == pText || !IsDrawnOver(pOver, pText))
                continue;
            const QRect rcOver = ShownRect(*pOver, pOver->rect());
            if (!rcOver.intersects(rcText))
                continue;
            const QPoint ptOver = pOver->isWindow() ? QPoint(0, 0) : pOver->mapTo(pOver->window(), QPoint(0, 0));
            const QRegion painted = PaintedArea(*pOver).translated(ptOver) & rcOver;
            const QRect rcCovered = (painted & rcText).boundingRect();
            if (rcCovered.isEmpty())
                continue;
            ST_DRAWN_TEXT m = MeasureControl(*pText);
            m.nNeeded = rcText.width();
            m.nHas = rcText.width() - rcCovered.width();
            m.pszWhat = "covered";
            cut.push_back(Describe(*pText, m) + " by " + ControlName(*pOver) + " over " +
                          std::to_string(rcCovered.width()) + "x" + std::to_string(rcCovered.height()) + " px");
        }
    }
}

} // namespace

std::vector<std::string> CutTextsOfWindow(const QWidget& window, std::vector<std::string>* pTipped)
{
    std::vector<std::string> cut;
    QList<QWidget*> all = window.findChildren<QWidget*>();
    all.prepend(const_cast<QWidget*>(&window));
    std::vector<const QWidget*> shown;
    for (const QWidget* w : all) {
        if (!IsShown(w))
            continue;
        // Another window (a dialog owned by this one) is measured on its own.
        if (w != &window && w->window() != window.window())
            continue;
        shown.push_back(w);
        const ST_DRAWN_TEXT m = MeasureControl(*w);
        if (m.nNeeded > 0)
            cut.push_back(Describe(*w, m));
        if (auto* pHeader = qobject_cast<const QHeaderView*>(w))
            MeasureHeads(*pHeader, cut);
        else if (auto* pView = qobject_cast<const QAbstractItemView*>(w))
            MeasureView(*pView, cut, pTipped);
        if (CWndHook* h = CWndHook::Of(w))
            for (const ST_DRAWN_TEXT& painted : h->m_paintedCuts)
                cut.push_back(Describe(*w, painted));
    }
    MeasureCovered(shown, cut);
    return cut;
}

std::vector<std::string> CutTextsOfShownWindows(std::vector<std::string>* pTipped)
{
    std::vector<std::string> cut;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (IsShown(w))
            for (std::string& str : CutTextsOfWindow(*w, pTipped))
                cut.push_back(std::move(str));
    return cut;
}
