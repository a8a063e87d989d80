// Texts, dialog templates (102 item page, 238 and 134 name dialogs, 2018 item
// identification page) and the row images (bitmap 239) of the item definition
// and item properties sheets, English and French, in a bundle of their own.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <QImage>

enum : unsigned {
    IDD_ITEM_PAGE = 102,
    IDD_DISCRETE_ITEM_NAME = 238,
    IDD_NUMERIC_ITEM_NAME = 134,
    IDD_ITEM_IDENTIFICATION = 2018,
    IDB_ITEM_ROWS = 239,
};

// Controls of the item page and the name dialogs (ours: the templates' own ids).
enum : int {
    IDC_ITEM_LIST = 1000,
    IDC_DEFINE_ITEMS = 1001,
    IDC_DELETE_ITEMS = 1004,
    IDC_NAME_ROOT = 1005,
    IDC_ITEM_TEXT_AREA = 1006,
    IDC_ITEM_NAME_EDIT = 1007,
    IDC_TYPE_BYTE = 1010,
    IDC_TYPE_WORD = 1011,
    IDC_TYPE_DWORD = 1012,
    IDC_TYPE_REAL = 1013,
    IDC_KIND_SINGLE = 1020,
    IDC_KIND_ARRAY = 1021,
    // The item identification page's, as the sheet's callers know them.
    IDC_TAG_BLOCK_OFFSET_ITEM = 1002,
    IDC_TAG_BIT_POSITION = 1003,
    IDC_TAG_NAME = 5087,
    IDC_TAG_ADDRESS = 5261,
    IDC_TAG_BLOCK_OFFSET = 5263,
    IDC_TAG_DATA_TYPE = 5265,
    IDC_TAG_BIT_LABEL = 5298,
    IDC_TAG_BIT_UNIT = 5299,
};

enum : unsigned {
    IDS_HELP_BUTTON = 158,
    IDS_SOME_NOT_DELETED = 180,
    IDS_ITEM_SHEET_CAPTION = 7025,
    IDS_SHEET_OK = 7026,
    IDS_SHEET_CANCEL = 7027,
    IDS_SHEET_HELP = 7028,
    IDS_SHEET_PREVIOUS = 7029,
    IDS_SHEET_NEXT = 7030,
    IDS_DELETE_SELECTED = 7035,
    IDS_NAME_IN_DEVICE = 7040,
    IDS_NAME_ERROR_TITLE = 32318,
    IDS_NUMERIC_INPUT_ITEMS = 33049,
    IDS_NUMERIC_OUTPUT_ITEMS = 33056,
    IDS_DISCRETE_INPUT_ITEMS = 33657,
    IDS_ITEM_NAME_COLUMN = 33660,
    IDS_ITEMS_DECLARATION = 33670,
    IDS_DISCRETE_OUTPUT_ITEMS = 33675,
    IDS_TEXT_DISCRETE_INPUT = 33679,
    IDS_TEXT_NUMERIC_INPUT = 33680,
    IDS_TEXT_DISCRETE_OUTPUT = 33681,
    IDS_TEXT_NUMERIC_OUTPUT = 33682,
};

CString LoadItemDialogString(UINT nId);
// Registers the four templates in the current language (again after a change of language).
void LoadItemDialogTemplates();
// The 32 row images, 16 pixels each, white as the transparent colour.
QImage ItemRowImages();
