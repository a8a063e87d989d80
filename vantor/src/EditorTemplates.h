// The pages of the library's parameter editors and of its list and tree
// links, as dialog templates in the edition's language.
#pragma once

namespace EditorTemplates {

// Template ids.
enum : unsigned {
    IDD_NUMERIC = 13587,
    IDD_STRING = 13588,
    IDD_ENUM = 13590,
    IDD_ARRAY = 13591,
    IDD_MAIL = 13595,
    IDD_LIST_FILTER = 13596,
    IDD_LIST_MULTI_COLUMNS = 13597,
    IDD_ADDRESS = 13599,
    IDD_TREE = 13606,
    IDD_STRUCT = 13608,
    IDD_NUMERIC_CURRENT = 13609
};

// Registers every page on first use; a document the reader refuses throws
// its error as a CAppException.
void Register();

} // namespace EditorTemplates
