// The pages of the module's TCP/IP, DHCP and SNMP windows and of the EDS
// numeric parameter window, as dialog template data.
#include "pages/UserLinks.h"
#include "pages/PagesResource.h"

#include "vantor/AppException.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

namespace {

// Holds four dialogs in the text format EnsurePagesTemplate reads. size gives width and height.
// Each control rect reads as left, top, width and height: the group box at [7, 180, 327, 54] ends
// at 334 by 234, inside the 341 by 241 dialog. Control ids need only be unique within one dialog:
// 13605 is a list view in the first three dialogs and an edit in the last. The label with id -1 is
// a fixed caption that no code looks up by id.
constexpr const char* kTemplates = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 20135, "title": "", "size": [341, 241],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 11112, "class": "STATIC", "text": "Configuration :", "style": ["SS_LEFT"], "rect": [7, 9, 52, 8]},
      {"id": 11111, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_VSCROLL", "WS_TABSTOP"],
       "rect": [62, 7, 110, 60]},
      {"id": 13605, "class": "SysListView32",
       "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"],
       "rect": [7, 25, 327, 150]},
      {"id": 13524, "class": "BUTTON", "text": "Parameter", "style": ["BS_GROUPBOX"], "rect": [7, 180, 327, 54]},
      {"id": 13519, "class": "STATIC", "text": "Description :", "style": ["SS_LEFT"], "rect": [13, 191, 60, 8]},
      {"id": 13515, "class": "EDIT",
       "style": ["ES_MULTILINE", "ES_READONLY", "ES_AUTOVSCROLL", "WS_VSCROLL", "WS_BORDER"],
       "rect": [13, 201, 315, 28]}
    ]
  }, {
    "id": 20155, "title": "", "size": [341, 241],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 11119, "class": "BUTTON", "text": "Disable DHCP Server", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"],
       "rect": [7, 7, 120, 10]},
      {"id": 13605, "class": "SysListView32",
       "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"],
       "rect": [7, 22, 327, 212]}
    ]
  }, {
    "id": 20154, "title": "", "size": [341, 241],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 13605, "class": "SysListView32",
       "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"],
       "rect": [7, 7, 327, 168]},
      {"id": 13524, "class": "BUTTON", "text": "Parameter", "style": ["BS_GROUPBOX"], "rect": [7, 180, 327, 54]},
      {"id": 13519, "class": "STATIC", "text": "Description :", "style": ["SS_LEFT"], "rect": [13, 191, 60, 8]},
      {"id": 13515, "class": "EDIT",
       "style": ["ES_MULTILINE", "ES_READONLY", "ES_AUTOVSCROLL", "WS_VSCROLL", "WS_BORDER"],
       "rect": [13, 201, 315, 28]}
    ]
  }, {
    "id": 20149, "title": "", "size": [288, 192],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 13524, "class": "BUTTON", "text": "Parameter", "style": ["BS_GROUPBOX"], "rect": [7, 7, 274, 70]},
      {"id": 13523, "class": "STATIC", "text": "Name :", "style": ["SS_LEFT"], "rect": [14, 20, 50, 8]},
      {"id": 13516, "class": "STATIC", "text": "", "style": ["SS_LEFT", "SS_SUNKEN"], "rect": [68, 18, 206, 12]},
      {"id": 13519, "class": "STATIC", "text": "Description :", "style": ["SS_LEFT"], "rect": [14, 38, 50, 8]},
      {"id": 13515, "class": "EDIT",
       "style": ["ES_MULTILINE", "ES_READONLY", "ES_AUTOVSCROLL", "WS_VSCROLL", "WS_BORDER"],
       "rect": [68, 36, 206, 34]},
      {"id": 13514, "class": "BUTTON", "text": "Setting", "style": ["BS_GROUPBOX"], "rect": [7, 84, 274, 100]},
      {"id": 13520, "class": "STATIC", "text": "Maximum :", "style": ["SS_LEFT"], "rect": [14, 99, 50, 8]},
      {"id": 13521, "class": "STATIC", "text": "", "style": ["SS_CENTER", "SS_SUNKEN"], "rect": [68, 97, 100, 12]},
      {"id": 13518, "class": "STATIC", "text": "Default :", "style": ["SS_LEFT"], "rect": [14, 120, 50, 8]},
      {"id": 13501, "class": "BUTTON", "text": "", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [68, 118, 100, 13]},
      {"id": 13526, "class": "STATIC", "text": "Value :", "style": ["SS_LEFT"], "rect": [14, 141, 50, 8]},
      {"id": 13605, "class": "EDIT", "style": ["ES_CENTER", "WS_BORDER", "WS_TABSTOP"], "rect": [68, 139, 100, 13]},
      {"id": 13525, "class": "STATIC", "text": "", "style": ["SS_LEFT"], "rect": [186, 141, 88, 8]},
      {"id": -1, "class": "STATIC", "text": "Minimum :", "style": ["SS_LEFT"], "rect": [14, 162, 50, 8]},
      {"id": 13522, "class": "STATIC", "text": "", "style": ["SS_CENTER", "SS_SUNKEN"], "rect": [68, 160, 100, 12]}
    ]
  }]
})";

} // namespace

// The DHCP list and numeric parameter pages call this in OnUserCreate before AddView, so the
// dialog text is in place before a view is built from it. It therefore runs once for every such
// page that opens.
void RegisterUserLinkTemplates()
{
    EnsurePagesTemplate(CUserLnkParamNumEIP::IDD_NUMEIP, kTemplates, __FILE__, __LINE__);
}

// The same function is also handed to TARVIC_TEMPLATE_SOURCE, so it can run from there as well as
// from the pages; each run goes through EnsurePagesTemplate again.
TARVIC_TEMPLATE_SOURCE(&RegisterUserLinkTemplates);
