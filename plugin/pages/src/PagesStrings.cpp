// The texts of the property sheets, pages and controls, in English and French.
#include "pages/PagesResource.h"

#include "platform/ui/DialogTemplate.h"
#include "vantor/AppException.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <utility>

namespace {

// Each entry pairs a string ID with its English text. In button and menu texts the "&" marks the
// letter shown underlined as the keyboard access key. In a menu text the "\t" separates the label
// from the shortcut shown on its right, so "&Edit\tF2" shows Edit with the E underlined and F2 to
// its right. The printf-style placeholders (%d, %s, %03d) are filled by whoever formats the text,
// so their number, kinds and order belong to each entry.
const ST_STRING_RESOURCE kPagesEnglish[] = {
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
    {IDS_PAGES_WIZARD_BACK, "< &Back"},
    {IDS_PAGES_WIZARD_NEXT, "&Next >"},
    {IDS_PAGES_WIZARD_FINISH, "Finish"},
    {IDS_PAGES_PORT_PAGE_TITLE, "Port Configuration"},
    {IDS_PAGES_MODE_STATIC, "Static"}, {IDS_PAGES_MODE_FLASH, "Flash Memory"}, {IDS_PAGES_MODE_BOOTP, "BOOTP"},
    {IDS_PAGES_COLUMN_MODULE, "Module"}, {IDS_PAGES_COLUMN_SLOT, "Slot"},
    {IDS_PAGES_INTERVAL, "The value must be included in the [%s,%s] interval"},
    {IDS_PAGES_TEXT_TOO_LONG, "Please enter no more than %d characters."},
    {IDS_PAGES_WHOLE_NUMBER, "%s is not a whole number. The value must be a whole number in the [%s,%s] interval."},
    {IDS_PAGES_ADDRESS_INVALID, "%d is not a valid entry.  Please specify a value between 0 and %s for this field."},
    {IDS_PAGES_ADDRESS_MISSING, "A value is missing in the address."},
    {IDS_PAGES_ADDRESS_TOO_MANY, "The address has more than %d parts."},
    {IDS_PAGES_NO_SLOT_NUMBER, "Impossible to get slot number."},
    {IDS_PAGES_DHCP_DISABLED, "Disabled"},
    {IDS_PAGES_PING_RESULT, "Ping Result"},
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
    {IDS_PAGES_PING_FAST, "Try %03d.%03d.%03d.%03d: Success. %d bytes sent in <1 ms, TTL=%d."},
    {IDS_PAGES_PING_SLOW, "Try %03d.%03d.%03d.%03d: Success. %d bytes sent in %d ms, TTL=%d."},
    {IDS_PAGES_PING_TIMEOUT, "Try %03d.%03d.%03d.%03d: Device not found.Time out."},
};

// Holds the same IDs in the same order as the English table. Each text keeps the English entry's
// placeholders in the same order, so one set of format arguments works with either language. For
// example, both IDS_PAGES_PING_SLOW texts take four %03d address parts, then the byte count, the
// time and the TTL. The access key may move to another letter, as "A&nnuler" puts it on the n.
const ST_STRING_RESOURCE kPagesFrench[] = {
    {IDS_PAGES_COPY_FAILED, "Impossible de copier le fichier."},
    {IDS_PAGES_VALUE_RANGE, "La valeur de ce paramètre doit être comprise entre %d et %d."},
    {IDS_PAGES_MENU_PROPERTIES, "&Propriétés\tEspace"},
    {IDS_PAGES_MENU_EDIT, "&Modifier\tF2"},
    {IDS_PAGES_COLUMN_NAME, "Nom"},
    {IDS_PAGES_COLUMN_VALUE, "Valeur"},
    {IDS_PAGES_COLUMN_UNIT, "Unité"},
    {IDS_PAGES_CONFIGURE_CHASSIS, "Vous devez configurer le rack."},
    {IDS_PAGES_BUTTON_OK, "&OK"},
    {IDS_PAGES_BUTTON_CANCEL, "A&nnuler"},
    {IDS_PAGES_BUTTON_HELP, "&Aide"},
    {IDS_PAGES_BUTTON_PREVIOUS, "&Précédent"},
    {IDS_PAGES_BUTTON_NEXT, "&Suivant"},
    {IDS_PAGES_WIZARD_BACK, "< &Précédent"},
    {IDS_PAGES_WIZARD_NEXT, "&Suivant >"},
    {IDS_PAGES_WIZARD_FINISH, "Terminer"},
    {IDS_PAGES_PORT_PAGE_TITLE, "Configuration du port"},
    {IDS_PAGES_MODE_STATIC, "Statique"}, {IDS_PAGES_MODE_FLASH, "Mémoire flash"}, {IDS_PAGES_MODE_BOOTP, "BOOTP"},
    {IDS_PAGES_COLUMN_MODULE, "Module"}, {IDS_PAGES_COLUMN_SLOT, "Emplacement"},
    {IDS_PAGES_INTERVAL, "La valeur doit être comprise dans l'intervalle [%s,%s]"},
    {IDS_PAGES_TEXT_TOO_LONG, "Veuillez entrer au plus %d caractères."},
    {IDS_PAGES_WHOLE_NUMBER,
     "%s n'est pas un nombre entier. La valeur doit être un nombre entier de l'intervalle [%s,%s]."},
    {IDS_PAGES_ADDRESS_INVALID, "%d n'est pas une entrée valide.  Indiquez une valeur entre 0 et %s pour ce champ."},
    {IDS_PAGES_ADDRESS_MISSING, "Une valeur manque dans l'adresse."},
    {IDS_PAGES_ADDRESS_TOO_MANY, "L'adresse a plus de %d parties."},
    {IDS_PAGES_NO_SLOT_NUMBER, "Impossible d'obtenir le numéro d'emplacement."},
    {IDS_PAGES_DHCP_DISABLED, "Désactivé"},
    {IDS_PAGES_PING_RESULT, "Résultat du ping"},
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
    {IDS_PAGES_PING_FAST, "Essai %03d.%03d.%03d.%03d : Succès. %d octets envoyés en <1 ms, TTL=%d."},
    {IDS_PAGES_PING_SLOW, "Essai %03d.%03d.%03d.%03d : Succès. %d octets envoyés en %d ms, TTL=%d."},
    {IDS_PAGES_PING_TIMEOUT, "Essai %03d.%03d.%03d.%03d : Equipement non trouvé. Temps dépassé."},
};

// The French words of the pages' templates, which are written in English.
const ST_TEMPLATE_TEXT kFrenchTemplateTexts[] = {
    {"&Get Chassis Size in the Module", "&Lire la taille du rack dans le module"},
    {"&Reset Module", "&Réinitialiser le module"},
    {"&Set Chassis Size in the Module", "&Écrire la taille du rack dans le module"},
    {"&View Selected File", "&Voir le fichier sélectionné"},
    {"(0-200) Words", "(0-200) mots"},
    {"(1-505) Bytes", "(1-505) octets"},
    {"(1-509) Bytes", "(1-509) octets"},
    {"Active Configuration :", "Configuration active :"},
    {"Active Configuration", "Configuration active"},
    {"Add File(s)", "Ajouter des fichiers"},
    {"Add all the EDS from the Directory", "Ajouter tous les EDS du répertoire"},
    {"Add", "Ajouter"},
    {"Assembly Instances", "Instances d'assemblage"},
    {"At least one value from device is different from Tarvic value.\n\nWhat would you like to do :", "Au moins une valeur de l'équipement diffère de celle de Tarvic.\n\nQue voulez-vous faire :"},
    {"Browse...", "Parcourir..."},
    {"Cancel", "Annuler"},
    {"Change EDS File", "Changer le fichier EDS"},
    {"Chassis :", "Rack :"},
    {"Chassis", "Rack"},
    {"Choose an EDS", "Choisir un EDS"},
    {"Clear", "Effacer"},
    {"Close", "Fermer"},
    {"Comment :", "Commentaire :"},
    {"Configured Connections :", "Connexions configurées :"},
    {"Configured size :", "Taille configurée :"},
    {"Connection Health Bit Offset :", "Position du bit de santé de la connexion :"},
    {"Connection to Add :", "Connexion à ajouter :"},
    {"Connections Parameters :", "Paramètres des connexions :"},
    {"Connections", "Connexions"},
    {"Default :", "Défaut :"},
    {"Device Designation", "Désignation de l'équipement"},
    {"Device Name :", "Nom :"},
    {"Directory or File Name :", "Répertoire ou nom de fichier :"},
    {"Disable DHCP Server", "Désactiver le serveur DHCP"},
    {"Display by Group", "Affichage par groupe"},
    {"Do Not Display this Message Again", "Ne plus afficher ce message"},
    {"EDS File", "Fichier EDS"},
    {"EDS Management", "Gestion des EDS"},
    {"EDS Name:", "Nom de l'EDS :"},
    {"File Already Exist", "Le fichier existe déjà"},
    {"General Configuration", "Configuration générale"},
    {"General", "Général"},
    {"Inputs (O->T)", "Entrées (O->T)"},
    {"Link Parameters", "Lier les paramètres"},
    {"List of the files added in the base. Click on Next to complete the addition.", "Liste des fichiers ajoutés à la base. Cliquez sur Suivant pour terminer l'ajout."},
    {"Look in Subfolders", "Chercher dans les sous-dossiers"},
    {"Loop", "En boucle"},
    {"Module Designation", "Désignation du module"},
    {"Module Name :", "Nom du module :"},
    {"Module size :", "Taille du module :"},
    {"Name :", "Nom :"},
    {"Number :", "Numéro :"},
    {"Outputs (T->O)", "Sorties (T->O)"},
    {"Parameter", "Paramètre"},
    {"Receive Values (Device to Tarvic)", "Recevoir les valeurs (de l'équipement vers Tarvic)"},
    {"Remove", "Retirer"},
    {"Select the Location of the EDS File(s) :", "Choisissez l'emplacement des fichiers EDS :"},
    {"Select the connection to add", "Choisir la connexion à ajouter"},
    {"Send Values (Tarvic to Device)", "Envoyer les valeurs (de Tarvic vers l'équipement)"},
    {"Setting", "Réglage"},
    {"Slot :", "Emplacement :"},
    {"Stop on Error", "Arrêt sur erreur"},
    {"Synchronize Action", "Synchronisation"},
    {"The action is completed.", "L'action est terminée."},
    {"The configuration must be saved to display the Connection Health Bit Offset.", "La configuration doit être enregistrée pour afficher la position du bit de santé de la connexion."},
    {"This Wizard allows you to add EDS files.", "Cet assistant permet d'ajouter des fichiers EDS."},
    {"Value :", "Valeur :"},
    {"View or Print EDS File ...", "Voir ou imprimer le fichier EDS ..."},
    {"\nThe EDS files usable in Tarvic are registered in the EDS base. Select the location of the file(s) and click on Next button to insert the EDS files in the base.", "\nLes fichiers EDS utilisables dans Tarvic sont enregistrés dans la base EDS. Choisissez l'emplacement des fichiers et cliquez sur Suivant pour les insérer dans la base."},
};

// Returns the one bundle of the pages' texts, named and holding both tables. It is a
// function-local static, built on the first call and shared by every later one. C++ runs that
// first construction once, even when several threads call at the same time.
const CResourceBundle& PagesResources()
{
    // Both tables are handed over together; the bundle, not this function, decides which one a
    // lookup answers from.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.pages", kPagesEnglish, kPagesFrench);
    return s_bundle;
}

} // namespace

// Looks the ID up in the pages bundle and returns its text. When the bundle has no text for the
// ID, the result is an empty string, so callers get no error to handle and a missing ID shows as
// an empty label or message.
CString LoadPagesString(UINT nId)
{
    CString strText;
    // Empty() on failure makes the result empty, whatever LoadString may have left in strText.
    if (!PagesResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}

// Takes the JSON of the dialog templates. When the resource language is French, it first swaps
// each English text listed in kFrenchTemplateTexts for its French one. It then hands the result to
// CDialogTemplates::LoadJson for this module's instance. The BOOL and any error text written to
// pError come from LoadJson unchanged.
BOOL LoadPagesTemplates(const char* pszJson, CString* pError)
{
    // The translation works on this copy, so the caller's pszJson text is never modified.
    QByteArray json(pszJson);
    // In French the window speaks French throughout: its labels and tab titles as its column heads.
    if (GetResourceLanguage() == LANGUAGE_FRENCH)
        json = CDialogTemplates::TranslateTexts(json, kFrenchTemplateTexts, std::size(kFrenchTemplateTexts));
    // AfxGetThisInstance ties the templates to this plug-in's module, the same instance that
    // EnsurePagesTemplate searches, so a template loaded here is found there on the next call.
    return CDialogTemplates::LoadJson(AfxGetThisInstance(), json, pError);
}

// Makes sure the dialog template nIDD is registered before use. When it is already there, nothing
// is parsed; otherwise the whole JSON is loaded. A failed load becomes a CAppException carrying
// the caller's source file and line with LoadJson's error text. After the first success, repeated
// calls cost only a lookup. Only the load's success is checked; the template is not looked up
// again afterwards.
void EnsurePagesTemplate(UINT nIDD, const char* pszJson, const char* pszSource, int nLine)
{
    // tpl serves only as Find's out-parameter; its contents are not used here.
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), nIDD, tpl))
        return;
    CString strError;
    // strError receives LoadJson's message, so the exception tells why the JSON did not load.
    if (!LoadPagesTemplates(pszJson, &strError))
        throw CAppException(pszSource, nLine, strError);
}
