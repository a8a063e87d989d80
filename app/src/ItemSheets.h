// The item list views open the program's item sheets through this.
#pragma once

// Makes "Add Item(s)" open the item definition sheet and "Properties" the item properties sheet.
void InstallItemSheets();
