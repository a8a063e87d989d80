#include "ItemSheets.h"

#include "ItemAddProp.h"
#include "ListViewTag.h"

void InstallItemSheets()
{
    CListViewTag::SetItemSheetFunction([](CListViewTag& view, CTagItem*, BOOL bAdd) {
        return bAdd ? RunItemAddSheet(view) : 2;
    });
}
