/*
 * Builds the library's editor and link pages as one JSON dialog-template document and loads it
 * into the platform's template store when any page is missing. Small builders compose the
 * document. Control writes one control object, Page wraps controls in a dialog object with a fixed
 * font and style, and ParameterFrame, DescriptionFrame, Setting, NumericPage and MailPage lay out
 * the recurring parts, which Document joins into pages. Labels are English or French according to
 * the edition name, which is read again for each text. Register looks each id up first, so the
 * document is built and loaded only when one or more pages are not yet known.
 */
#include "EditorTemplates.h"

#include "vantor/AppException.h"
#include "vantor/VantorResource.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QByteArray>

#include <initializer_list>
#include <string>

namespace {

bool French()
{
    // Only the edition named exactly "VantorFR" gets the French texts; every other edition name
    // gets English.
    return CString(VantorEditionName()) == "VantorFR";
}

// A text of the page in the edition's language.
const char* Text(const char* pszEnglish, const char* pszFrench)
{
    return French() ? pszFrench : pszEnglish;
}

std::string Control(int nId, const char* pszClass, const char* pszText, const char* pszStyles, int x, int y, int cx,
                    int cy)
{
    // Text, class and style strings are pasted between JSON quotes and brackets as they stand, so
    // they must already be valid JSON content. A null text leaves out the "text" key, as the
    // edits, lists, trees and combo boxes do, while "" writes an empty one.
    std::string s = "{\"id\": " + std::to_string(nId) + ", \"class\": \"" + pszClass + "\"";
    if (pszText != nullptr)
        s += std::string(", \"text\": \"") + pszText + "\"";
    // The "rect" array is x, y, width and height, in the parameters' order.
    s += std::string(", \"style\": [") + pszStyles + "], \"rect\": [" + std::to_string(x) + ", " + std::to_string(y) +
         ", " + std::to_string(cx) + ", " + std::to_string(cy) + "]}";
    return s;
}

std::string Page(unsigned nId, int cx, int cy, std::initializer_list<std::string> controls)
{
    // Every page has an empty title and the same font and child-window style; only the id, the
    // size and the controls vary.
    std::string s = "{\"id\": " + std::to_string(nId) + ", \"title\": \"\", \"size\": [" + std::to_string(cx) + ", " +
                    std::to_string(cy) +
                    "], \"font\": {\"face\": \"MS Sans Serif\", \"size\": 8}, "
                    "\"style\": [\"WS_CHILD\", \"WS_CAPTION\", \"DS_SETFONT\"], \"controls\": [";
    // An element may itself hold several controls already joined by ", " (as ParameterFrame
    // returns them), and the result is still one flat array.
    bool bFirst = true;
    for (const std::string& c : controls) {
        if (!bFirst)
            s += ", ";
        s += c;
        bFirst = false;
    }
    return s + "]}";
}

// Style lists are kept as preformatted quoted names so they paste straight into a "style" array.
const char* const kLabel = "\"SS_LEFT\"";
const char* const kRightLabel = "\"SS_RIGHT\"";
const char* const kSunken = "\"SS_LEFT\", \"SS_SUNKEN\", \"SS_NOPREFIX\"";
const char* const kSunkenCentre = "\"SS_CENTER\", \"SS_SUNKEN\", \"SS_NOPREFIX\"";
const char* const kGroupBox = "\"BS_GROUPBOX\"";
const char* const kHelpEdit = "\"ES_MULTILINE\", \"ES_READONLY\", \"ES_AUTOVSCROLL\", \"WS_VSCROLL\", \"WS_BORDER\"";
const char* const kButton = "\"BS_PUSHBUTTON\", \"WS_TABSTOP\"";

// The "Parameter" frame with the name and the description, in the page's top part.
std::string ParameterFrame(int cx, int y, int cy)
{
    // The box is inset by 7 on each side and the value fields by 14. For cx 288 the box spans 7 to
    // 281 and the name and description fields 64 to 274, and the description edit takes the rest
    // of the height: 44 for cy 78.
    return Control(13524, "BUTTON", Text("Parameter", "Paramètre"), kGroupBox, 7, y, cx - 14, cy) + ", " +
           Control(13523, "STATIC", Text("Name :", "Nom :"), kLabel, 14, y + 14, 48, 8) + ", " +
           Control(13516, "STATIC", "", kSunken, 64, y + 12, cx - 78, 12) + ", " +
           Control(13519, "STATIC", "Description :", kLabel, 14, y + 30, 48, 8) + ", " +
           Control(13515, "EDIT", nullptr, kHelpEdit, 64, y + 28, cx - 78, cy - 34);
}

// The frame of the description alone, for the list and tree pages.
std::string DescriptionFrame(int cx, int y, int cy, bool bName)
{
    // With the name shown this is the full parameter frame. Otherwise the description moves up
    // into the name's place and is 16 higher (cy - 18 instead of cy - 34).
    if (bName)
        return ParameterFrame(cx, y, cy);
    return Control(13524, "BUTTON", Text("Parameter", "Paramètre"), kGroupBox, 7, y, cx - 14, cy) + ", " +
           Control(13519, "STATIC", "Description :", kLabel, 14, y + 14, 48, 8) + ", " +
           Control(13515, "EDIT", nullptr, kHelpEdit, 64, y + 12, cx - 78, cy - 18);
}

std::string Setting(const char* pszEnglish, const char* pszFrench)
{
    // The settings box starts at y 90, just below a ParameterFrame(288, 7, 78) that ends at 85,
    // and reaches 185 on the 192-high pages.
    return Control(13514, "BUTTON", Text(pszEnglish, pszFrench), kGroupBox, 7, 90, 274, 95);
}

std::string NumericPage(unsigned nId, bool bCurrent)
{
    std::string strCurrent;
    // The current-value label carries its own leading comma and is appended to the preceding
    // control's string, so it becomes one more element of the array.
    if (bCurrent)
        strCurrent = ", " + Control(13526, "STATIC", Text("Current Value :", "Valeur courante :"), kRightLabel, 150, 108,
                                    60, 8);
    // Id 13605 is given to the main value control on every page, here the edit between Maximum and
    // Minimum; labels nothing refers to get -1.
    return Page(nId, 288, 192,
                {ParameterFrame(288, 7, 78), Setting("Setting", "Réglage"),
                 Control(13520, "STATIC", "Maximum :", kRightLabel, 14, 106, 54, 8),
                 Control(13521, "STATIC", "", kSunkenCentre, 72, 104, 74, 12),
                 Control(13605, "EDIT", nullptr, "\"ES_CENTER\", \"ES_AUTOHSCROLL\", \"WS_BORDER\", \"WS_TABSTOP\"", 72, 124,
                         74, 13),
                 Control(13525, "STATIC", "", kLabel, 164, 126, 60, 8) + strCurrent,
                 Control(-1, "STATIC", "Minimum :", kRightLabel, 14, 146, 54, 8),
                 Control(13522, "STATIC", "", kSunkenCentre, 72, 144, 74, 12),
                 Control(13518, "STATIC", Text("Default :", "Défaut :"), kRightLabel, 14, 166, 54, 8),
                 Control(13501, "BUTTON", "", kButton, 72, 163, 74, 14)});
}

std::string MailPage()
{
    static const char* const kFields[20] = {
        "codef :",       "status :", "ticuser_root :", "piduser :",          "mode :",
        "time :",        "stop :",   "nfonc :",        "ncard :",            "nchan :",
        "nes :",         "nb :",     "typevar :",      "adr :",              "ticuser_dispcyc :",
        "ticuser_protocol :", "user_threadID :", "dispcyc_version :", "DifUserParam :", "filler :"};
    // Three columns of seven fields (the base button of each edit sits at its
    // right), the data area across the page under them.
    std::string s = ParameterFrame(373, 4, 50);
    // Twenty fields fill three columns of seven, seven and six: column i / 7 starts at x 3 in
    // steps of 121, and row i % 7 starts at y 58 in steps of 14. Field 15 lands in column 2, row
    // 1, at x 245 and y 72, with its edit 63 to the right at 308 and id 13529 + 15 = 13544.
    for (int i = 0; i < 20; ++i) {
        const int x = 3 + (i / 7) * 121;
        const int y = 58 + (i % 7) * 14;
        s += ", " + Control(-1, "STATIC", kFields[i], kRightLabel, x, y + 2, 62, 8);
        s += ", " + Control(13529 + i, "EDIT", nullptr, "\"ES_AUTOHSCROLL\", \"WS_BORDER\", \"WS_TABSTOP\"", x + 63,
                            y, 49, 12);
    }
    // The data area sits below the lowest row of edits, which ends at 58 + 6 * 14 + 12 = 154.
    s += ", " + Control(-1, "STATIC", Text("Data :", "Données :"), kLabel, 7, 159, 60, 8);
    s += ", " + Control(13605, "EDIT", nullptr, "\"WS_BORDER\", \"WS_TABSTOP\"", 7, 169, 345, 40);
    // All the mail controls are already one comma-joined string, passed as a single element.
    return Page(13595, 373, 214, {s});
}

std::string Document()
{
    // Lists used for editing hide their column header; the member lists below keep it.
    const char* const kEditorList =
        "\"LVS_REPORT\", \"LVS_SINGLESEL\", \"LVS_SHOWSELALWAYS\", \"LVS_NOCOLUMNHEADER\", \"WS_BORDER\", "
        "\"WS_TABSTOP\"";
    const char* const kMemberList = "\"LVS_REPORT\", \"LVS_SINGLESEL\", \"LVS_SHOWSELALWAYS\", \"WS_BORDER\", \"WS_TABSTOP\"";
    // Each page is appended to the "dialogs" array with a leading comma, except the first.
    std::string s = "{\"format\": \"tarvic-dialogs\", \"version\": 1, \"dialogs\": [";
    s += Page(13588, 288, 192,
              {ParameterFrame(288, 7, 78), Setting("Setting", "Réglage"),
               Control(13526, "STATIC", Text("Value :", "Valeur :"), kLabel, 14, 108, 48, 8),
               Control(13605, "EDIT", nullptr, "\"ES_AUTOHSCROLL\", \"WS_BORDER\", \"WS_TABSTOP\"", 64, 106, 210, 13)});
    // The two numeric pages differ only by the current-value label.
    s += ", " + NumericPage(13587, false);
    s += ", " + NumericPage(13609, true);
    s += ", " + Page(13590, 288, 192,
                     {ParameterFrame(288, 7, 78), Setting("Setting", "Réglage"),
                      Control(13605, "SysListView32", nullptr, kEditorList, 14, 104, 200, 74),
                      Control(13501, "BUTTON", Text("&Default", "&Défaut"), kButton, 220, 104, 54, 14),
                      Control(13525, "STATIC", "", "\"SS_CENTER\"", 220, 124, 54, 8)});
    s += ", " + Page(13591, 288, 192,
                     {ParameterFrame(288, 7, 78), Setting("Values", "Valeurs"),
                      Control(13605, "EDIT", nullptr, "\"WS_BORDER\", \"WS_TABSTOP\"", 14, 104, 248, 74)});
    s += ", " + MailPage();
    s += ", " + Page(13599, 288, 192,
                     {ParameterFrame(288, 7, 78), Setting("Setting", "Réglage"),
                      Control(13551, VantorMaskAddrClassName(), nullptr, "\"WS_TABSTOP\", \"WS_BORDER\"", 72, 106, 110, 13),
                      Control(13518, "STATIC", Text("Default :", "Défaut :"), kRightLabel, 14, 128, 54, 8),
                      Control(13501, "BUTTON", "888.888.888.888", kButton, 72, 125, 110, 14)});
    // The filter and multi-column pages put their list at the top and the full parameter frame
    // under it, from y 124.
    s += ", " + Page(13596, 288, 192,
                     {Control(13550, "STATIC", Text("Filter :", "Filtre :"), kLabel, 7, 9, 100, 8),
                      Control(13549, "COMBOBOX", nullptr, "\"CBS_DROPDOWNLIST\", \"WS_VSCROLL\", \"WS_TABSTOP\"", 110, 7,
                              171, 90),
                      Control(13605, "SysListView32", nullptr, kMemberList, 7, 24, 262, 96),
                      DescriptionFrame(288, 124, 61, true)});
    s += ", " + Page(13597, 288, 192,
                     {Control(13605, "SysListView32", nullptr, kMemberList, 7, 7, 200, 113),
                      Control(13506, "BUTTON", Text("&Add", "A&jouter"), kButton, 224, 7, 57, 14),
                      Control(13508, "BUTTON", Text("&Remove", "S&upprimer"), kButton, 224, 25, 57, 14),
                      Control(13510, "BUTTON", Text("Move &Up", "&Monter"), kButton, 224, 43, 57, 14),
                      Control(13511, "BUTTON", Text("Move &Down", "Des&cendre"), kButton, 224, 61, 57, 14),
                      DescriptionFrame(288, 124, 61, true)});
    // The tree and struct pages show the description without the name.
    s += ", " + Page(13606, 288, 192,
                     {Control(13605, "SysTreeView32", nullptr,
                              "\"TVS_HASBUTTONS\", \"TVS_HASLINES\", \"TVS_LINESATROOT\", \"TVS_SHOWSELALWAYS\", "
                              "\"WS_BORDER\", \"WS_TABSTOP\"",
                              7, 7, 274, 124),
                      DescriptionFrame(288, 135, 50, false)});
    s += ", " + Page(13608, 288, 192,
                     {Control(13605, "SysListView32", nullptr, kMemberList, 7, 7, 262, 96),
                      DescriptionFrame(288, 106, 40, false),
                      Control(13514, "BUTTON", "Hex.", kGroupBox, 7, 148, 274, 37),
                      Control(13606, "EDIT", nullptr, "\"WS_BORDER\", \"WS_TABSTOP\"", 14, 159, 234, 22),
                      Control(13667, "BUTTON", "", "\"BS_AUTOCHECKBOX\", \"WS_TABSTOP\"", 264, 166, 11, 9)});
    return s + "]}";
}

} // namespace

namespace EditorTemplates {

void Register()
{
    // These are the header's eleven page ids, and they match the ids Document writes.
    static const unsigned kIds[] = {IDD_NUMERIC, IDD_STRING,  IDD_ENUM,  IDD_ARRAY,  IDD_MAIL,           IDD_LIST_FILTER,
                                    IDD_LIST_MULTI_COLUMNS, IDD_ADDRESS, IDD_TREE, IDD_STRUCT, IDD_NUMERIC_CURRENT};
    bool bAll = true;
    // A page the store already knows is not rebuilt, but a single missing page is enough to load
    // the whole document.
    for (unsigned nId : kIds) {
        ST_DLG_TEMPLATE tpl;
        if (!CDialogTemplates::Find(AfxGetThisInstance(), nId, tpl))
            bAll = false;
    }
    if (bAll)
        return;
    CString strError;
    // The reader's error text becomes the exception's message.
    if (!CDialogTemplates::LoadJson(AfxGetThisInstance(), QByteArray::fromStdString(Document()), &strError))
        throw CAppException(__FILE__, __LINE__, strError);
}

} // namespace EditorTemplates

TARVIC_TEMPLATE_SOURCE(&EditorTemplates::Register);
