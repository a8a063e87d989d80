// Texts and templates of the item exports (variables exchange file, item
// listing), English and French, in a bundle of their own.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

enum : unsigned {
    IDS_EXPORT_BAD_TYPE = 174,
    IDS_EXPORT_HTML_MISSING = 175,
    IDS_EXPORT_DEVICE_COMMENT = 195,
    IDS_EXPORT_PADDING = 197,
    IDS_EXPORT_NOT_ALIGNED = 198,
    IDS_EXPORT_INPUT = 235,
    IDS_EXPORT_OUTPUT = 236,
    IDS_EXPORT_HEALTH_TABLE = 1144,
    IDS_EXPORT_CANNOT_CREATE = 1371,
    IDS_EXPORT_WRITE_ERROR = 1372,
    IDS_EXPORT_TYPE_BASE = 6050,
    IDS_EXPORT_DIRECTION_BASE = 7022,
    IDS_EXPORT_ARRAY_INPUT = 7031,
    IDS_EXPORT_ARRAY_OUTPUT = 7032,
    // Ours.
    IDS_EXPORT_ITEM_SKIPPED = 40120,
    IDS_EXPORT_HEALTH_UNALIGNED = 40121,
    IDS_EXPORT_DISK_FULL = 40122,
};

// The five templates of the variables exchange file (RT_HTML resources).
enum : unsigned {
    IDR_XSY_HEAD = 1373,
    IDR_XSY_DATA_VARIABLE = 1374,
    IDR_XSY_STRUCTURE_HEAD = 1375,
    IDR_XSY_MEMBER = 1376,
    IDR_XSY_MEMBER_COMMENT = 1378,
};

CString LoadExportString(UINT nId);
// FALSE when the bundle has no such template.
BOOL LoadExportTemplate(UINT nId, CString& strText);
