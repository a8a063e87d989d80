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
    {IDS_PAGES_TEXT_TOO_LONG, "Please enter no more than %d characters."},
    {IDS_PAGES_WHOLE_NUMBER, "%s is not a whole number. The value must be a whole number in the [%s,%s] interval."},
    {IDS_PAGES_ADDRESS_INVALID, "%d is not a valid entry.  Please specify a value between 0 and %s for this field."},
    {IDS_PAGES_ADDRESS_MISSING, "A value is missing in the address."},
    {IDS_PAGES_ADDRESS_TOO_MANY, "The address has more than %d parts."},
    {IDS_PAGES_NO_SLOT_NUMBER, "Impossible to get slot number."},
    {IDS_PAGES_DHCP_DISABLED, "Disabled"},
    {IDS_PAGES_CHANGE_EDS_ASK,
     "Select an EDS corresponding to the device. The connections wil be lost. Do you want to continue?"},
    {IDS_PAGES_EDS_BASE_EMPTY, "Error. The EDS base is empty or access to the EDS base returns an error.\n"},
    {IDS_PAGES_EDS_NOT_IN_LIBRARY, "The EDS %s is not found in the device library.\n"},
    {IDS_PAGES_COLUMN_DEVICE, "Device"},
    {IDS_PAGES_CHASSIS_DELETES, "This chassis will delete modules in the configuration. Do you want to continue?"},
    {IDS_PAGES_SELECT_MODULE, "You must select an available module in the list."},
    {IDS_PAGES_NO_LEGAL_SLOT, "There is not legal slot for this module."},
    {IDS_PAGES_CANNOT_MOVE_MODULE, "Impossible to move module."},
    {IDS_PAGES_CANNOT_MOVE, "This element can not be moved."},
    {IDS_PAGES_RESET_MODULE_ASK, "This action will reset the module. Do you want to continue?"},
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
    {IDS_PAGES_TEXT_TOO_LONG, "Veuillez entrer au plus %d caractères."},
    {IDS_PAGES_WHOLE_NUMBER,
     "%s n'est pas un nombre entier. La valeur doit être un nombre entier de l'intervalle [%s,%s]."},
    {IDS_PAGES_ADDRESS_INVALID, "%d n'est pas une entrée valide.  Indiquez une valeur entre 0 et %s pour ce champ."},
    {IDS_PAGES_ADDRESS_MISSING, "Une valeur manque dans l'adresse."},
    {IDS_PAGES_ADDRESS_TOO_MANY, "L'adresse a plus de %d parties."},
    {IDS_PAGES_NO_SLOT_NUMBER, "Impossible d'obtenir le numéro d'emplacement."},
    {IDS_PAGES_DHCP_DISABLED, "Désactivé"},
    {IDS_PAGES_CHANGE_EDS_ASK,
     "Sélectionnez un EDS correspondant à l'équipement. Les connexions seront perdues. Voulez-vous continuer ?"},
    {IDS_PAGES_EDS_BASE_EMPTY, "Erreur. La base EDS est vide ou son accès renvoie une erreur.\n"},
    {IDS_PAGES_EDS_NOT_IN_LIBRARY, "L'EDS %s est introuvable dans la bibliothèque d'équipements.\n"},
    {IDS_PAGES_COLUMN_DEVICE, "Equipement"},
    {IDS_PAGES_CHASSIS_DELETES, "Ce rack va supprimer des modules de la configuration. Voulez-vous continuer ?"},
    {IDS_PAGES_SELECT_MODULE, "Vous devez sélectionner un module disponible dans la liste."},
    {IDS_PAGES_NO_LEGAL_SLOT, "Il n'y a pas d'emplacement autorisé pour ce module."},
    {IDS_PAGES_CANNOT_MOVE_MODULE, "Impossible de déplacer le module."},
    {IDS_PAGES_CANNOT_MOVE, "Cet élément ne peut pas être déplacé."},
    {IDS_PAGES_RESET_MODULE_ASK, "Cette action va réinitialiser le module. Voulez-vous continuer ?"},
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
