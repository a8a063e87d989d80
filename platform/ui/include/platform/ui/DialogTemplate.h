// Dialog templates as data: one record per template id, with its items and
// their control ids, in dialog units. Templates are read from JSON (the one
// format of the whole program, described in platform/ui/README.md) or
// registered from code. Each is owned by the module (program or shared
// object) whose code registered it, as a resource module's resources are:
// an id is unique within its owner only, and a later template with the same
// owner and id replaces the earlier one.
#pragma once

#include "platform/Module.h"
#include "platform/String.h"

#include <QByteArray>

#include <typeinfo>
#include <vector>

class QWidget;

struct ST_DLG_ITEM {
    int nID = 0;
    CString strClass;
    CString strText;
    DWORD dwStyle = 0;     // WS_CHILD is always added
    DWORD dwExStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct ST_DLG_TEMPLATE {
    UINT nID = 0;
    CString strTitle;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    int cx = 0, cy = 0;    // dialog units
    CString strFontFace;   // empty: the program's font
    int nFontSize = 0;     // points; 0: the program's font size
    std::vector<ST_DLG_ITEM> items;
};

// One text of a template document and its text in the other language (UTF-8).
struct ST_TEMPLATE_TEXT
{
    const char* pszText;
    const char* pszOther;
};

// hOwner is the registering code's own module: AfxGetThisInstance().
class TARVIC_EXPORT CDialogTemplates
{
public:
    static void Register(HINSTANCE hOwner, const ST_DLG_TEMPLATE& tpl);
    static BOOL Find(HINSTANCE hOwner, UINT nID, ST_DLG_TEMPLATE& tpl);
    // The template a window of that class uses: its own module's, else the
    // modules' of its base classes, nearest first, else the one template of
    // the id; with two owners outside those modules none (reported).
    // phOwner gets the owner.
    static BOOL FindForClass(const std::type_info& type, UINT nID, ST_DLG_TEMPLATE& tpl, HINSTANCE* phOwner = nullptr);
    // The owners that have a template of the id, in no set order.
    static std::vector<HINSTANCE> GetOwners(UINT nID);
    static BOOL Remove(HINSTANCE hOwner, UINT nID);
    static void Clear();
    // Reads every template of a JSON document; on a fault nothing is
    // registered and pError says where and what.
    static BOOL LoadJson(HINSTANCE hOwner, const QByteArray& json, CString* pError = nullptr);
    static BOOL LoadFile(HINSTANCE hOwner, LPCTSTR lpszPath, CString* pError = nullptr);
    // The document with each dialog title, control text and menu text that the table names
    // replaced by its other edition's text (a menu text's "\t" accelerator kept, each of its keys the
    // table names replaced: "Del" by "Suppr"); other texts and a document that is not a template
    // document are left as they are.
    static QByteArray TranslateTexts(const QByteArray& json, const ST_TEMPLATE_TEXT* pTexts, size_t nCount);
    // Style words from names ("WS_TABSTOP"); FALSE for an unknown name.
    static BOOL StyleFromName(LPCTSTR lpszName, DWORD& dwValue);
};

// Pixels of dialog units for a template's font.
TARVIC_EXPORT void DialogUnitsToPixels(const ST_DLG_TEMPLATE& tpl, int& x, int& y);
// Builds the window of a template: a QDialog, or a plain page for a
// WS_CHILD template, with one layer widget per item. Null when an item's
// class is not registered.
TARVIC_EXPORT QWidget* CreateDialogFromTemplate(const ST_DLG_TEMPLATE& tpl, QWidget* pParent);
