// The mnemonics of dialog windows (Alt+key): the character after a single '&' ("&&" is a plain '&') of
// each control text that takes one: push buttons, check boxes, radio buttons, group boxes and labels
// (SS_NOPREFIX labels excepted). Within one window no two controls may share one, compared without case.
// A sheet is one window: its page's controls with its button row. A template is read as registered;
// ShownWindowTexts reads a window as it shows, with the texts its code set at run time.
// RegisteredTemplates() enumerates the templates registered so far (every id of 16 bits asked).
#pragma once

#include "platform/String.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ShownControls.h"
#include "platform/ui/TemplateSource.h"

#include <QString>

#include <map>
#include <vector>

namespace tarvic {

struct ST_WINDOW_TEXT
{
    CString strControl; // what names the control in a report: its id, or its sheet button's role
    CString strText;
};

// The key of a text's mnemonic, lower-cased; null when it has none.
inline QChar MnemonicOf(const CString& strText)
{
    const QString text = QString::fromUtf8(strText.GetString());
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// "window: "A" (control 1) and "B" (control 2) share Alt+K", one line a clash.
inline std::vector<CString> MnemonicClashes(const CString& strWindow, const std::vector<ST_WINDOW_TEXT>& texts)
{
    std::vector<CString> clashes;
    std::map<QChar, const ST_WINDOW_TEXT*> first;
    for (const ST_WINDOW_TEXT& text : texts) {
        const QChar key = MnemonicOf(text.strText);
        if (key.isNull())
            continue;
        const auto [it, bNew] = first.emplace(key, &text);
        if (bNew)
            continue;
        clashes.push_back(strWindow + ": \"" + it->second->strText + "\" (" + it->second->strControl + ") and \"" +
                          text.strText + "\" (" + text.strControl + ") share Alt+" +
                          CString(QString(key.toUpper()).toUtf8().constData()));
    }
    return clashes;
}

inline bool TakesMnemonic(const CString& strClass, DWORD dwStyle, const CString& strText)
{
    constexpr DWORD kNoPrefix = 0x80; // SS_NOPREFIX: the label shows its '&'
    const bool bButton = strClass.CompareNoCase("BUTTON") == 0;
    const bool bLabel = strClass.CompareNoCase("STATIC") == 0 && !(dwStyle & kNoPrefix);
    return (bButton || bLabel) && !strText.IsEmpty();
}

inline CString ControlName(int nID)
{
    CString strControl;
    strControl.Format("control %d", nID);
    return strControl;
}

// The texts of a template's controls that take a mnemonic.
inline std::vector<ST_WINDOW_TEXT> TemplateTexts(const ST_DLG_TEMPLATE& tpl)
{
    std::vector<ST_WINDOW_TEXT> texts;
    for (const ST_DLG_ITEM& item : tpl.items)
        if (TakesMnemonic(item.strClass, item.dwStyle, item.strText))
            texts.push_back({ControlName(item.nID), item.strText});
    return texts;
}

// The texts of the controls a window shows now that take a mnemonic: a sheet's buttons with its shown
// page's controls, each text as its code last set it (a page that renames a button when it opens).
inline std::vector<ST_WINDOW_TEXT> ShownWindowTexts(const QWidget& window)
{
    std::vector<ST_WINDOW_TEXT> texts;
    for (const ST_SHOWN_CONTROL& control : ShownControls(window))
        if (TakesMnemonic(control.strClass, control.dwStyle, control.strText))
            texts.push_back({ControlName(control.nID), control.strText});
    return texts;
}

inline std::vector<ST_DLG_TEMPLATE> RegisteredTemplates()
{
    std::vector<ST_DLG_TEMPLATE> templates;
    for (const CTemplateSource::ST_KEY& key : CTemplateSource::GetTemplates()) {
        ST_DLG_TEMPLATE tpl;
        if (CDialogTemplates::Find(key.hOwner, key.nID, tpl))
            templates.push_back(tpl);
    }
    return templates;
}

// The clashes of every registered template: a dialog alone, a page (WS_CHILD) with each button row of
// the sheets that show it (rowsOf names them by sheet).
template <typename RowsOf>
std::vector<CString> RegisteredTemplateClashes(RowsOf rowsOf)
{
    std::vector<CString> clashes;
    for (const ST_DLG_TEMPLATE& tpl : RegisteredTemplates()) {
        CString strWindow;
        strWindow.Format("template %u \"%s\"", tpl.nID, tpl.strTitle.GetString());
        const std::vector<ST_WINDOW_TEXT> texts = TemplateTexts(tpl);
        const std::map<CString, std::vector<ST_WINDOW_TEXT>> rows =
            (tpl.dwStyle & WS_CHILD) ? rowsOf(tpl) : std::map<CString, std::vector<ST_WINDOW_TEXT>>();
        if (rows.empty()) {
            for (const CString& strClash : MnemonicClashes(strWindow, texts))
                clashes.push_back(strClash);
            continue;
        }
        for (const auto& [strSheet, row] : rows) {
            std::vector<ST_WINDOW_TEXT> window = row;
            window.insert(window.end(), texts.begin(), texts.end());
            for (const CString& strClash : MnemonicClashes(strWindow + " in " + strSheet, window))
                clashes.push_back(strClash);
        }
    }
    return clashes;
}

} // namespace tarvic
