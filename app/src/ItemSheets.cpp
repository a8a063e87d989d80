/*
 * Routes the list views' sheet requests: an add opens the add sheet, anything else the properties
 * sheet.
 */
#include "ItemSheets.h"

#include "ItemAddProp.h"
#include "ListViewTag.h"
#include "TagSheet.h"

void InstallItemSheets()
{
    CListViewTag::SetItemSheetFunction([](CListViewTag& view, CTagItem*, BOOL bAdd) {
        return bAdd ? RunItemAddSheet(view) : RunItemPropertiesSheet(view);
    });
}
