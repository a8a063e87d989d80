// The texts of the property sheets, pages and controls, in English and French.
#include "pages/PagesResource.h"

namespace {

const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_PAGES_COPY_FAILED, "Impossible to copy file."},
    {IDS_PAGES_VALUE_RANGE, "This parameter value must between %d and %d."},
    {IDS_PAGES_MENU_PROPERTIES, "&Properties\tSPACE"},
    {IDS_PAGES_MENU_EDIT, "&Edit\tF2"},
    {IDS_PAGES_COLUMN_NAME, "Name"},
    {IDS_PAGES_COLUMN_VALUE, "Value"},
    {IDS_PAGES_COLUMN_UNIT, "Unit"},
    {IDS_PAGES_CONFIGURE_CHASSIS, "You must configure chassis."},
    {IDS_PAGES_BUTTON_OK, "&OK"},
    {IDS_PAGES_BUTTON_CANCEL, "&Cancel"},
    {IDS_PAGES_BUTTON_HELP, "&Help"},
    {IDS_PAGES_BUTTON_PREVIOUS, "&Previous"},
    {IDS_PAGES_BUTTON_NEXT, "&Next"},
    {IDS_PAGES_INTERVAL, "The value must be included in the [%s,%s] interval"},
    {IDS_PAGES_ADDRESS_INVALID, "%d is not a valid entry.  Please specify a value between 0 and %s for this field."},
    {IDS_PAGES_ADDRESS_MISSING, "A value is missing in the address."},
};

const ST_STRING_RESOURCE kFrench[] = {
    {IDS_PAGES_COPY_FAILED, "Impossible de copier le fichier."},
    {IDS_PAGES_VALUE_RANGE, "La valeur de ce paramètre doit être comprise entre %d et %d."},
    {IDS_PAGES_MENU_PROPERTIES, "&Propriétés\tESPACE"},
    {IDS_PAGES_MENU_EDIT, "&Modifier\tF2"},
    {IDS_PAGES_COLUMN_NAME, "Nom"},
    {IDS_PAGES_COLUMN_VALUE, "Valeur"},
    {IDS_PAGES_COLUMN_UNIT, "Unité"},
    {IDS_PAGES_CONFIGURE_CHASSIS, "Vous devez configurer le rack."},
    {IDS_PAGES_BUTTON_OK, "&OK"},
    {IDS_PAGES_BUTTON_CANCEL, "&Annuler"},
    {IDS_PAGES_BUTTON_HELP, "&Aide"},
    {IDS_PAGES_BUTTON_PREVIOUS, "&Précédent"},
    {IDS_PAGES_BUTTON_NEXT, "&Suivant"},
    {IDS_PAGES_INTERVAL, "La valeur doit être comprise dans l'intervalle [%s,%s]"},
    {IDS_PAGES_ADDRESS_INVALID, "%d n'est pas une entrée valide.  Indiquez une valeur entre 0 et %s pour ce champ."},
    {IDS_PAGES_ADDRESS_MISSING, "Une valeur manque dans l'adresse."},
};

const CResourceBundle& PagesResources()
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.pages", kEnglish, kFrench);
    return s_bundle;
}

} // namespace

CString LoadPagesString(UINT nId)
{
    CString strText;
    if (!PagesResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}
