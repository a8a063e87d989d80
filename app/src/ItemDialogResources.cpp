/*
 * Supplies the item dialogs' texts, their four dialog templates and the strip of row images, in
 * English and French. String lookups go through one bundle built from both id tables. The
 * templates are one JSON text whose {n} tokens are replaced by the current language's texts before
 * CDialogTemplates parses and registers them. The row images are painted with QPainter into one
 * strip of 16-pixel cells, which the item page model picks by number, so the cell order here and
 * the model's image numbers must stay in step.
 */
#include "ItemDialogResources.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QByteArray>
#include <QPainter>

#include <cstdio>
#include <string>

namespace {

// English texts by string id; the French table lists the same ids in the same order. The bare ids
// 33661 to 33663 are the values CItemDefineRules declares as IDS_NO_ASTERISK, IDS_NAME_EXISTS and
// IDS_NEED_ASTERISK, so they must change together with those constants.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_HELP_BUTTON, "Help"},
    {IDS_SOME_NOT_DELETED, "Some items cannot be deleted."},
    {7002, "Offset/Device"}, {7003, "Offset/Connection"}, {7004, "Position in the Byte"},
    {IDS_ITEM_SHEET_CAPTION, "Item Properties"},
    {IDS_SHEET_OK, "&OK"}, {IDS_SHEET_CANCEL, "&Cancel"}, {IDS_SHEET_HELP, "&Help"},
    {IDS_SHEET_PREVIOUS, "<< &Previous"}, {IDS_SHEET_NEXT, "&Next >>"},
    {IDS_DELETE_SELECTED, "Delete all selected item(s) ?"},
    {IDS_NAME_IN_DEVICE, "This item name already exists in the same device!"},
    {IDS_NAME_ERROR_TITLE, "Error"},
    {IDS_NUMERIC_INPUT_ITEMS, "Numeric Input Items"},
    {IDS_NUMERIC_OUTPUT_ITEMS, "Numeric Output Items"},
    {IDS_DISCRETE_INPUT_ITEMS, "Discrete Input Items"},
    {IDS_ITEM_NAME_COLUMN, "Item Name"},
    {33661, "The character * is not allowed in the name of a single item."},
    {33662, "One of this name already exists."},
    {33663, "You must use the * for multi name definition."},
    {IDS_ITEMS_DECLARATION, "Items Declaration"},
    {IDS_DISCRETE_OUTPUT_ITEMS, "Discrete Output Items"},
    {IDS_TEXT_DISCRETE_INPUT, "Select a zone and click on the\n\"Define Item(s)\" button\nto create:\n\n- One or several Item(s)\n- an array"},
    {IDS_TEXT_NUMERIC_INPUT, "Select a zone and click on the\n\"Define Item(s)\" button\nto create:\n\n- One or several Item(s)\n  Byte, word, double word, float\n- an array\n"},
    {IDS_TEXT_DISCRETE_OUTPUT, "Select a zone and click on the\n\"Define Item(s)\" button\nto create:\n\n- One or several Item(s)\n- an array"},
    {IDS_TEXT_NUMERIC_OUTPUT, "Select a zone and click on the\n\"Define Item(s)\" button\nto create:\n\n- One or several Item(s)\n  Byte, word, double word, float\n- an array\n"},
};

// French counterparts of kEnglish, id for id; an id added there gets its French text here, in the
// same place.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_HELP_BUTTON, "Aide"},
    {IDS_SOME_NOT_DELETED, "Certains items ne peuvent pas être supprimés."},
    {7002, "Offset/Equipement"}, {7003, "Offset/Connexion"}, {7004, "Position dans l'octet"},
    {IDS_ITEM_SHEET_CAPTION, "Propriétés de l'item"},
    {IDS_SHEET_OK, "&OK"}, {IDS_SHEET_CANCEL, "A&nnuler"}, {IDS_SHEET_HELP, "&Aide"},
    {IDS_SHEET_PREVIOUS, "<< &Précédent"}, {IDS_SHEET_NEXT, "&Suivant >>"},
    {IDS_DELETE_SELECTED, "Supprimer tous les items sélectionnés ?"},
    {IDS_NAME_IN_DEVICE, "Ce nom d'item existe déjà dans le même équipement !"},
    {IDS_NAME_ERROR_TITLE, "Erreur"},
    {IDS_NUMERIC_INPUT_ITEMS, "Items d'entrées numériques"},
    {IDS_NUMERIC_OUTPUT_ITEMS, "Items de sorties numériques"},
    {IDS_DISCRETE_INPUT_ITEMS, "Items d'entrées TOR"},
    {IDS_ITEM_NAME_COLUMN, "Nom de l'item"},
    {33661, "Le caractère * est interdit dans le nom d'un item unique."},
    {33662, "Un item de ce nom existe déjà."},
    {33663, "Vous devez utiliser le caractère * pour définir plusieurs noms."},
    {IDS_ITEMS_DECLARATION, "Déclaration des items"},
    {IDS_DISCRETE_OUTPUT_ITEMS, "Items de sorties TOR"},
    {IDS_TEXT_DISCRETE_INPUT, "Sélectionnez une zone et cliquez\nsur le bouton \"Définir Item(s)\"\npour créer :\n\n- un ou plusieurs item(s)\n- un tableau"},
    {IDS_TEXT_NUMERIC_INPUT, "Sélectionnez une zone et cliquez\nsur le bouton \"Définir Item(s)\"\npour créer :\n\n- un ou plusieurs item(s)\n  octet, mot, double mot, flottant\n- un tableau\n"},
    {IDS_TEXT_DISCRETE_OUTPUT, "Sélectionnez une zone et cliquez\nsur le bouton \"Définir Item(s)\"\npour créer :\n\n- un ou plusieurs item(s)\n- un tableau"},
    {IDS_TEXT_NUMERIC_OUTPUT, "Sélectionnez une zone et cliquez\nsur le bouton \"Définir Item(s)\"\npour créer :\n\n- un ou plusieurs item(s)\n  octet, mot, double mot, flottant\n- un tableau\n"},
};

CResourceBundle& Bundle()
{
    // A function-local static, so it is built once, on the first call, and is kept for the
    // program's life.
    static CResourceBundle s_bundle("TarvicItemDialogs", kEnglish, kFrench);
    return s_bundle;
}

// The four templates; {n} stands for text n of the language's table below.
// The items page's list shows its three number columns and the name column's head side by side (the French
// heads are the widest).
const char kTemplates[] = R"JSON({"format": "tarvic-dialogs", "version": 1, "dialogs": [
 {"id": 102, "title": "", "size": [420, 196], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
  "controls": [
   {"id": 1000, "class": "SysListView32", "text": "", "style": ["LVS_REPORT", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"], "rect": [6, 6, 290, 184]},
   {"id": 1001, "class": "BUTTON", "text": "{0}", "style": ["WS_TABSTOP"], "rect": [304, 6, 90, 14]},
   {"id": 1004, "class": "BUTTON", "text": "{1}", "style": ["WS_TABSTOP"], "rect": [304, 24, 90, 14]},
   {"id": -1, "class": "STATIC", "text": "{2}", "style": [], "rect": [304, 46, 112, 8]},
   {"id": 1005, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "WS_BORDER", "WS_TABSTOP"], "rect": [304, 56, 90, 12]},
   {"id": 1006, "class": "STATIC", "text": "", "style": [], "rect": [304, 80, 112, 100]}]},
 {"id": 238, "title": "{3}", "size": [206, 62], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
  "controls": [
   {"id": -1, "class": "STATIC", "text": "{4}", "style": [], "rect": [8, 10, 60, 8]},
   {"id": 1007, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "WS_BORDER", "WS_TABSTOP"], "rect": [70, 8, 128, 12]},
   {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [36, 40, 50, 14]},
   {"id": 2, "class": "BUTTON", "text": "{5}", "style": ["WS_TABSTOP"], "rect": [92, 40, 50, 14]},
   {"id": 9, "class": "BUTTON", "text": "{6}", "style": ["WS_TABSTOP"], "rect": [148, 40, 50, 14]}]},
 {"id": 134, "title": "{3}", "size": [216, 162], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
  "controls": [
   {"id": -1, "class": "STATIC", "text": "{4}", "style": [], "rect": [8, 10, 60, 8]},
   {"id": 1007, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "WS_BORDER", "WS_TABSTOP"], "rect": [70, 8, 138, 12]},
   {"id": -1, "class": "BUTTON", "text": "{7}", "style": ["BS_GROUPBOX"], "rect": [8, 28, 200, 48]},
   {"id": 1010, "class": "BUTTON", "text": "{8}", "style": ["BS_RADIOBUTTON", "WS_GROUP", "WS_TABSTOP"], "rect": [16, 42, 88, 10]},
   {"id": 1011, "class": "BUTTON", "text": "{9}", "style": ["BS_RADIOBUTTON"], "rect": [112, 42, 88, 10]},
   {"id": 1012, "class": "BUTTON", "text": "{10}", "style": ["BS_RADIOBUTTON"], "rect": [16, 58, 88, 10]},
   {"id": 1013, "class": "BUTTON", "text": "{11}", "style": ["BS_RADIOBUTTON"], "rect": [112, 58, 88, 10]},
   {"id": -1, "class": "BUTTON", "text": "{12}", "style": ["BS_GROUPBOX"], "rect": [8, 82, 200, 48]},
   {"id": 1020, "class": "BUTTON", "text": "{13}", "style": ["BS_RADIOBUTTON", "WS_GROUP", "WS_TABSTOP"], "rect": [16, 96, 184, 10]},
   {"id": 1021, "class": "BUTTON", "text": "{14}", "style": ["BS_RADIOBUTTON"], "rect": [16, 112, 184, 10]},
   {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [46, 140, 50, 14]},
   {"id": 2, "class": "BUTTON", "text": "{5}", "style": ["WS_TABSTOP"], "rect": [102, 140, 50, 14]},
   {"id": 9, "class": "BUTTON", "text": "{6}", "style": ["WS_TABSTOP"], "rect": [158, 140, 50, 14]}]},
 {"id": 2018, "title": "{15}", "size": [290, 142], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
  "controls": [
   {"id": -1, "class": "STATIC", "text": "{16}", "style": [], "rect": [8, 10, 124, 8]},
   {"id": 5087, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "WS_BORDER", "WS_TABSTOP"], "rect": [136, 8, 146, 12]},
   {"id": -1, "class": "STATIC", "text": "{17}", "style": [], "rect": [8, 32, 124, 8]},
   {"id": 5261, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "ES_READONLY", "WS_BORDER"], "rect": [136, 30, 146, 12]},
   {"id": -1, "class": "STATIC", "text": "{18}", "style": [], "rect": [8, 50, 124, 8]},
   {"id": 5265, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "ES_READONLY", "WS_BORDER"], "rect": [136, 48, 146, 12]},
   {"id": -1, "class": "STATIC", "text": "{19}", "style": [], "rect": [8, 72, 124, 8]},
   {"id": 5263, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "ES_READONLY", "WS_BORDER"], "rect": [136, 70, 50, 12]},
   {"id": -1, "class": "STATIC", "text": "{21}", "style": [], "rect": [190, 72, 40, 8]},
   {"id": -1, "class": "STATIC", "text": "{20}", "style": [], "rect": [8, 90, 124, 8]},
   {"id": 1002, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "ES_READONLY", "WS_BORDER"], "rect": [136, 88, 50, 12]},
   {"id": -1, "class": "STATIC", "text": "{21}", "style": [], "rect": [190, 90, 40, 8]},
   {"id": 5298, "class": "STATIC", "text": "{22}", "style": [], "rect": [8, 108, 124, 8]},
   {"id": 1003, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "ES_READONLY", "WS_BORDER"], "rect": [136, 106, 50, 12]},
   {"id": 5299, "class": "STATIC", "text": "{23}", "style": [], "rect": [190, 108, 40, 8]}]}
]})JSON";

// Texts for the {n} tokens of kTemplates, indexed by n: 0 to 2 for the item page, 3 to 6 shared by
// both name dialogs, 7 to 14 for the numeric dialog's type and kind groups, and 15 to 23 for the
// identification page, where {21} appears twice.
const char* const kTemplateEnglish[] = {
    "De&fine Item(s)", "&Delete Item(s)", "Default Items Name Root:", "Item Name Definition", "Item &Name:", "Cancel",
    "&Help", "Data Type", "&Byte (8 bits)", "&Word (16 bits)", "&Dword (32 bits)", "IEEE &float", "Item Kind",
    "One or &Several Single Item(s)", "One Item of &Array Type", "Item Identification", "&Item Name:",
    "Corresponding Address:", "Data Type:", "Block Offset in Device:", "Item Offset in the Block:", "bytes",
    "Item Position in the byte:", "bits"};
// French texts in the same index order as kTemplateEnglish.
const char* const kTemplateFrench[] = {
    "Dé&finir Item(s)", "&Supprimer Item(s)", "Racine des noms d'items :", "Définition du nom d'item",
    "&Nom de l'item :", "Annuler", "&Aide", "Type de donnée", "&Octet (8 bits)", "&Mot (16 bits)",
    "&Double mot (32 bits)", "&Flottant IEEE", "Genre d'item", "Un ou &plusieurs item(s) simple(s)",
    "Un item de type &tableau", "Identification de l'item", "Nom de l'&item :", "Adresse correspondante :",
    "Type de donnée :", "Offset du bloc dans l'équipement :", "Offset de l'item dans le bloc :", "octets",
    "Position de l'item dans l'octet :", "bits"};
// LoadItemDialogTemplates counts the tokens by the English array and indexes whichever array it
// picks, so the two arrays must have the same length.
static_assert(std::size(kTemplateEnglish) == std::size(kTemplateFrench));

// Colour of a row image by type: 0 for discrete cells and 1 to 4 for the numeric types, in
// ItemRowImages' order; only these five indices are valid.
QColor TypeColour(int nType)
{
    static const QColor kColours[] = {QColor(40, 150, 60), QColor(60, 110, 210), QColor(200, 120, 30),
                                      QColor(150, 60, 170), QColor(190, 50, 60)};
    return kColours[nType];
}

} // namespace

CString LoadItemDialogString(UINT nId)
{
    CString str;
    Bundle().LoadString(nId, str);
    return str;
}

// Builds the JSON in the current language and registers it; on failure the error text goes to
// stderr and nothing is returned, so that message is the only trace.
void LoadItemDialogTemplates()
{
    // Any language other than French gets the English texts.
    const char* const* pTexts = GetResourceLanguage() == LANGUAGE_FRENCH ? kTemplateFrench : kTemplateEnglish;
    std::string strJson = kTemplates;
    // `i-- > 0` tests before it decrements, so the body sees 23 first and 0 last.
    for (size_t i = std::size(kTemplateEnglish); i-- > 0;) {
        // Tokens carry both braces, so {1} never matches inside {10} or {21}.
        const std::string strToken = "{" + std::to_string(i) + "}";
        // Replaces every occurrence, because {3}, {4}, {5}, {6} and {21} each appear more than
        // once; each new search starts where the inserted text begins.
        for (size_t n = strJson.find(strToken); n != std::string::npos; n = strJson.find(strToken, n))
            strJson.replace(n, strToken.size(), pTexts[i]);
    }
    CString strError;
    if (!CDialogTemplates::LoadJson(AfxGetThisInstance(), QByteArray(strJson.data(), static_cast<int>(strJson.size())),
                                    &strError))
        std::fprintf(stderr, "tarvic: item dialogs: %s\n", strError.GetString());
}

QImage ItemRowImages()
{
    // 0, 1 free rows; then per type the cells of single items and array elements:
    // an item reads as one bar, its first and last cells closed, an array's elements
    // as bars with a notch between them.
    QImage img(16 * 32, 16, QImage::Format_RGB32);
    // White background, the colour the header names as transparent.
    img.fill(QColor(255, 255, 255));
    QPainter p(&img);
    // Draws cell nIndex as a bar from x 4 to 12, set in 2 pixels at the top or bottom when bTop or
    // bBottom closes it, lighter for array cells, with a dark mark at the left when bHead marks an
    // item's first row. A closed single cell fills from y 2 for 16-2-2 = 12 rows, down to y 13,
    // meeting its closing lines; an open end reaches the cell edge, so the cells of adjacent rows
    // join into one bar.
    auto cell = [&p](int nIndex, int nType, bool bTop, bool bBottom, bool bArray, bool bHead) {
        p.save();
        p.translate(16 * nIndex, 0);
        const QColor c = TypeColour(nType);
        p.fillRect(5, bTop ? 2 : 0, 7, 16 - (bTop ? 2 : 0) - (bBottom ? 2 : 0), bArray ? c.lighter(150) : c);
        p.setPen(c.darker(150));
        p.drawLine(4, bTop ? 2 : 0, 4, bBottom ? 13 : 15);
        p.drawLine(12, bTop ? 2 : 0, 12, bBottom ? 13 : 15);
        if (bTop) p.drawLine(4, 2, 12, 2);
        if (bBottom) p.drawLine(4, 13, 12, 13);
        if (bHead) p.fillRect(1, 6, 3, 4, c.darker(150));
        p.restore();
    };
    // Cells 0 and 1 are the grey free rows, a small square for discrete pages and a dash for
    // numeric ones, matching IMAGE_FREE_DISCRETE and IMAGE_FREE_NUMERIC.
    p.setPen(QColor(190, 190, 190));
    p.drawRect(5, 5, 6, 6);
    p.drawLine(16 + 3, 8, 16 + 12, 8);
    // Discrete items, type 0: cell 2 is a single item, and 3 to 5 are an array's first, middle and
    // last rows. Bytes, type 1, repeat this pattern at 6 to 9.
    cell(2, 0, true, true, false, true);
    cell(3, 0, true, false, true, true);
    cell(4, 0, false, false, true, false);
    cell(5, 0, false, true, true, false);
    cell(6, 1, true, true, false, true);
    cell(7, 1, true, false, true, true);
    cell(8, 1, false, false, true, false);
    cell(9, 1, false, true, true, false);
    // Words, type 2: cells 10 and 11 are the two bytes of a single word, 12 is the first byte of
    // an array's first element and 13 the first byte of a later element, and 14 and 15 are the
    // second byte of a non-last element and of the last one, drawn alike.
    cell(10, 2, true, false, false, true);
    cell(11, 2, false, true, false, false);
    cell(12, 2, true, false, true, true);
    cell(13, 2, true, false, true, false);
    cell(14, 2, false, true, true, false);
    cell(15, 2, false, true, true, false);
    // Types 3 and 4 share one layout at bases 16 and 24. Base+0 to base+2 are a single item's
    // first, middle and last bytes, and base+3 and base+4 are the first byte of the first and of a
    // later array element. Base+5 is an array's middle bytes, and base+6 and base+7 are the last
    // byte of a non-last element and of the last one; 24 + 7 = 31 is the strip's last cell.
    for (int nType = 3; nType <= 4; ++nType) {
        const int b = nType == 3 ? 16 : 24;
        cell(b, nType, true, false, false, true);
        cell(b + 1, nType, false, false, false, false);
        cell(b + 2, nType, false, true, false, false);
        cell(b + 3, nType, true, false, true, true);
        cell(b + 4, nType, true, false, true, false);
        cell(b + 5, nType, false, false, true, false);
        cell(b + 6, nType, false, true, true, false);
        cell(b + 7, nType, false, true, true, false);
    }
    return img;
}

// Names LoadItemDialogTemplates as this file's loader for the platform's template source.
TARVIC_TEMPLATE_SOURCE(&LoadItemDialogTemplates);
