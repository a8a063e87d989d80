// The texts a dialog template draws cut: each template made into its window by the window layer, at the
// program's font, and every static text, button, check box, radio button and group box title measured
// against its control. Tests that link the window layer (Qt Widgets) include it.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tarvic {

// The family the program's font must resolve to: the metrics the checks measure with are that font's.
inline const char* ProgramFontFamily() { return "DejaVu Sans"; }

// A button's text as drawn: "&x" shows "x", "&&" shows "&".
inline QString WithoutMnemonic(const QString& str)
{
    QString shown;
    for (qsizetype i = 0; i < str.size(); ++i) {
        if (str[i] == QLatin1Char('&') && i + 1 < str.size())
            ++i;
        shown += str[i];
    }
    return shown;
}

// What one control needs beside what it has; nNeeded 0 when its text fits.
struct ST_DRAWN_TEXT
{
    QString strText;
    int nNeeded = 0;
    int nHas = 0;
    const char* pszWhat = "";
};

// The width a single-line label's text needs, or, for one that wraps, the height its lines need; a word
// wider than the label is cut whatever its height.
inline ST_DRAWN_TEXT MeasureLabel(QLabel& label)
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

inline ST_DRAWN_TEXT MeasureButton(QAbstractButton& button)
{
    ST_DRAWN_TEXT m;
    m.strText = WithoutMnemonic(button.text());
    if (m.strText.isEmpty())
        return m;
    QStyleOptionButton opt;
    opt.initFrom(&button);
    opt.text = button.text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(&button) != nullptr)
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(&button) != nullptr)
        element = QStyle::SE_RadioButtonContents;
    else if (auto* pPush = qobject_cast<QPushButton*>(&button); pPush != nullptr && pPush->isDefault())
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

inline ST_DRAWN_TEXT MeasureGroupBox(QGroupBox& box)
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

// One control of a drawn window whose text is cut, in words: window, control and text.
inline std::string DescribeCut(const ST_DLG_TEMPLATE& tpl, const ST_DLG_ITEM& item, const ST_DRAWN_TEXT& m)
{
    return "template " + std::to_string(tpl.nID) + " \"" + std::string(tpl.strTitle.GetString()) + "\", control " +
           std::to_string(item.nID) + " (" + item.strClass.GetString() + "): \"" + m.strText.toStdString() +
           "\" needs " + std::to_string(m.nNeeded) + " px, has " + std::to_string(m.nHas) + " (" + m.pszWhat + ")";
}

// The measure of one control's own text; nothing for controls that show none.
inline ST_DRAWN_TEXT MeasureControl(QWidget& control)
{
    if (auto* pLabel = qobject_cast<QLabel*>(&control))
        return MeasureLabel(*pLabel);
    if (auto* pBox = qobject_cast<QGroupBox*>(&control))
        return MeasureGroupBox(*pBox);
    if (auto* pButton = qobject_cast<QAbstractButton*>(&control))
        return MeasureButton(*pButton);
    return ST_DRAWN_TEXT();
}

// Makes the window of a template as the program does, and gives each control whose text does not fit;
// with a folder, the drawn window is saved there as "<id>.png".
inline std::vector<std::string> CutTextsOfTemplate(const ST_DLG_TEMPLATE& tpl, const QString& strShotDir = QString())
{
    std::vector<std::string> cut;
    std::unique_ptr<QWidget> pWindow(CreateDialogFromTemplate(tpl, nullptr));
    if (!pWindow) {
        cut.push_back("template " + std::to_string(tpl.nID) + ": its window cannot be made");
        return cut;
    }
    pWindow->show();
    QApplication::processEvents();
    std::vector<QWidget*> children;
    for (QObject* pObject : pWindow->children())
        if (auto* pChild = qobject_cast<QWidget*>(pObject))
            children.push_back(pChild);
    size_t nNext = 0;
    for (const ST_DLG_ITEM& item : tpl.items) {
        QWidget* pControl = nullptr;
        while (nNext < children.size() && pControl == nullptr) {
            QWidget* pChild = children[nNext++];
            if (CWnd::FromHandle(pChild)->GetDlgCtrlID() == item.nID)
                pControl = pChild;
        }
        if (pControl == nullptr) {
            cut.push_back("template " + std::to_string(tpl.nID) + ": control " + std::to_string(item.nID) +
                          " is not among the window's children");
            break;
        }
        // Hidden controls are measured too: the program shows them when it has something to say.
        const ST_DRAWN_TEXT m = MeasureControl(*pControl);
        if (m.nNeeded > 0)
            cut.push_back(DescribeCut(tpl, item, m));
    }
    if (!strShotDir.isEmpty()) {
        QDir().mkpath(strShotDir);
        pWindow->grab().save(strShotDir + QStringLiteral("/%1.png").arg(tpl.nID));
    }
    pWindow->hide();
    return cut;
}

} // namespace tarvic
