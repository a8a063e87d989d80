/*
 * Builds the main window's resources and answers the window layer's requests for strings and
 * images. Strings come from an English and a French table, and menus and dialogs from JSON
 * template text; in French those texts are swapped through a table of pairs. Toolbars are command
 * lists whose images are painted from named pictures, and item and tree images are drawn or
 * assembled in code. LoadFrameResources registers all of this and installs g_uiResources, which
 * routes each lookup to LoadAppString or LoadAppImage. While a CPluginResourceScope is alive on a
 * thread, those two answer only from the plug-in's resources; otherwise they use the program's own
 * before falling back.
 */
#include "FrameResources.h"

#include "AccessDLL.h"
#include "ChromeResources.h"
#include "Commands.h"
#include "ConsoleApp.h"
#include "ConsoleResources.h"
#include "Resource.h"
#include "common/Pictures.h"

#include "platform/ModuleResources.h"
#include "vantor/VantorResource.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"
#include "platform/ui/Frame.h"
#include "platform/ui/UiResources.h"

#include <QByteArray>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

// Each entry pairs a resource id with its English text; command entries carry the status prompt, a
// line break, then the tooltip. Numeric ids are used as they stand, without names. Any entry added
// or removed here needs the same change in kFrench.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_TOOLS, "Tools"},
    {IDS_TOOL_NOT_RUN, "Impossible to run %s."},
    {IDS_MODIFICATIONS_TAKEN, "The modifications made in Merin have been taken into account. The configuration has been updated."},
    {IDS_POWER_USER, "Access right: User with power"},
    {IDS_ITEM_NOT_RENAMED, "This item cannot be renamed"},
    {IDS_ITEMS_NOT_DELETED, "Some items cannot be deleted."},
    {IDS_MODULE_DELETED, "Module deleted\n"},
    {IDS_MODULE_ADDED, "Module added\n"},
    {IDS_FILE_NOT_COPIED, "Error. The file is not copied."},
    {IDS_DEVICE_NAME_USED, "Error: this device name already exists for another device."},
    {IDS_RESTART_APPLICATIONS, "The configuration type has been modified. You must restart all the applications communicating with the module."},
    {IDS_CONVERT_QUESTION, "The configuration has been created with a previous version of the Tarvic.\nThis configuration has to be converted.\n\nPress OK to start the conversion.\n\nPress cancel to choose another configuration."},
    {IDS_CONVERT_FINISHED, "The configuration conversion is finished!"},
    {IDS_CHOOSE_ANOTHER, "You have to choose another configuration."},
    {6050, "bit"}, {6051, "byte"}, {6052, "word"}, {6053, "dword"}, {6054, "real"},
    {6060, "Name of the item"}, {6061, "Type of the item"}, {6062, "Offset of the item in the device"},
    {6063, "Offset of the item in the connection"}, {6064, "Position of the bit in the byte"}, {6065, ""},
    {7001, "Data Type"}, {7002, "Offset/Device"}, {7003, "Offset/Connection"}, {7004, "Position in the Byte"},
    {7005, "Address"},
    {IDS_CONFIGURATION_LABEL, "Configuration:"},
    {7012, "Read/Write"}, {7013, "Read Only"},
    {IDS_INPUT_WORD, "Input "}, {IDS_OUTPUT_WORD, "Output "},
    {IDS_ITEM_PROPERTIES, "Item Properties"},
    {IDS_CANCEL, "&Cancel"},
    {IDS_ARRAY_INPUT, "Array of %d input %s"}, {IDS_ARRAY_OUTPUT, "Array of %d output %s"},
    {IDS_MODULE_STATE_LABEL, "Module State:"},
    {IDS_DELETE_ITEMS, "Delete all selected item(s) ?"},
    {IDS_ITEM_NAME_USED, "This item name already exists in the same device!"},
    {IDS_DESCRIPTION, "Description"},
    {IDS_INPUT_ITEM_NAME, "Input Item Name"}, {IDS_OUTPUT_ITEM_NAME, "Output Item Name"},
    {IDS_COMM_MODE_LABEL, "Communication Mode:"},
    {IDS_UPDATING_CHANNEL, "Updating configuration module %d channel %d...\n"},
    {IDS_CHANNEL_UPDATED, "Module %d channel %d update completed.\n\n"},
    {IDS_TYPE_CHANGED, "The type of the module is changed. If you confirm this choice, the configuration of the previous module will be lost !"},
    {IDS_DELETE_MODULE, "Caution, a module deletion is irreversible. You are going to delete the configured module. If you confirm this choice, its configuration will be lost !"},
    {IDS_DEVICE_LIBRARY, "Device Library"},
    {IDS_NETWORK_DETECTION, "Network Detection"},
    {IDS_NOT_AVAILABLE, "Not available."},
    {IDS_CHOOSE_SORT, "Choose the type of sort"},
    {IDS_MODULE_CONFIGURATION, "Module Configuration"},
    {IDS_DEVICES_MENU, "De&vices"},
    {IDS_OUTPUT_MESSAGE_VIEW, "Output Message View"},
    {IDS_LISTING_NOT_FOUND, "The listing file is not found!"},
    {33413, "Offline"}, {33414, "Online"}, {33415, "Different"}, {33416, "Diag"},
    {33450, "Unknown"}, {33451, "Started"}, {33452, "Stop"}, {33453, "Run"}, {33454, "No Link"},
    {IDS_MODULE_N, "Module %d:"},
    {IDS_CHANNEL_N, "Channel %d "},
    {IDS_SELECT_MODULE, "Select the Module to Add:"},
    {IDS_MODULE_PROPERTIES, "Module Properties"},
    {IDS_ADD_NEW_MODULE, "Add New Module"},
    {IDS_CHANNEL_TITLE, "Configuration module %d channel %d"},
    {IDS_SAVE_BEFORE_DIAG, "You must save the configuration before to use the diagnostic mode. Do you want to save?"},
    {IDS_FILE_NOT_OPENED, "Impossible to open the file %s."},
    {IDS_ERROR_TITLE, "Error"},
    {IDS_OPEN_CHANNEL_FAILED, "Impossible to open the configuration (module %d, channel %d)"},
    {IDS_CONVERT_SAVE_FAILED, "The channel %d of module %d could not be saved: the conversion is stopped and the configuration keeps its previous version."},
    {IDS_KEY_CAPS, "CAPS"}, {IDS_KEY_NUM, "NUM"}, {IDS_KEY_SCROLL, "SCRL"},
    {IDS_COLUMN_DATE, "Date / Time"}, {IDS_COLUMN_LEVEL, "Level"}, {IDS_COLUMN_EVENT, "Event"},
    {IDS_ABOUT_CAPTION, "About "},
    // Prompts and tips of the commands (prompt, line break, tip).
    {ID_SAVE, "Save the active configuration on disk\nSave"},
    {ID_LIST_AND_PRINT, "Save configuration and display or print listing\nList and Print"},
    {ID_CONFIGURATION_MANAGER, "Open or create another configuration\nConfiguration Manager"},
    {ID_VIEW_WORKSPACE, "Hide or show workspace\nWorkspace"},
    {ID_VIEW_OUTPUT, "Hide or show output window\nOutput Window"},
    {ID_ADVANCED_MODE, "switch in advance mode\nAdvanced Mode"},
    {ID_MESSAGE_VIEW_CONFIG, "Message View Configuration\nMessage View Configuration"},
    {ID_MESSAGE_COPY, "Copy and store it in clipboard\nCopy"},
    {ID_MESSAGE_CLEAR, "Clear\nClear"},
    {ID_DESC_ADD, "Add a new module in the configuration description\nAdd a new module in the configuration description"},
    {ID_DESC_DELETE, "Delete an interface from the configuration description\nDelete"},
    {ID_DESC_PROPERTIES, "Properties\nProperties"},
    {ID_LIB_ADD, "Add Device in library\nAdd"},
    {ID_LIB_SORT, "Sort the device library\nSort"},
    {ID_NET_READ, "Read the network configuration\n Read Network Configuration"},
    {ID_NET_REPLACE_ALL, "Replace the current configuration by the network configuration\nInsert and Replace &All"},
    {ID_NET_ONLINE_ACTION, "Online action\nOnline Action"},
    {ID_GO_ONLINE, "Online command.\nOnline command."},
    {ID_GO_OFFLINE, "Offline command.\nOffline command."},
    {ID_ITEM_ADD, "Add item(s) to the selected block\nAdd Item(s)"},
    {ID_ITEM_DELETE, "Delete the selected item(s)\nDelete Item(s)"},
    {ID_ITEM_RENAME, "Rename the selected item\nRename Item"},
    {ID_ITEM_PROPERTIES, "Properties of the selected item\nProperties"},
    {ID_CLOSE_PROTOCOL_VIEW, "Close Protocol View\nClose"},
    {ID_EXPORT_XSY, "Export .XS&Y File\nExport .XS&Y File"},
    {ID_APP_EXIT, "Close active configuration and allow to save\nExit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_HELP_FINDER, "List Help topics\nHelp Topics"},
};

// The French counterpart of kEnglish, with the same ids. Command entries keep the prompt, line
// break, tip layout so both languages split the same way.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_TOOLS, "Outils"},
    {IDS_TOOL_NOT_RUN, "Impossible de lancer %s."},
    {IDS_MODIFICATIONS_TAKEN, "Les modifications faites dans Merin ont été prises en compte. La configuration a été mise à jour."},
    {IDS_POWER_USER, "Droit d'accès : utilisateur avec pouvoir"},
    {IDS_ITEM_NOT_RENAMED, "Cet item ne peut pas être renommé"},
    {IDS_ITEMS_NOT_DELETED, "Certains items ne peuvent pas être supprimés."},
    {IDS_MODULE_DELETED, "Module supprimé\n"},
    {IDS_MODULE_ADDED, "Module ajouté\n"},
    {IDS_FILE_NOT_COPIED, "Erreur. Le fichier n'est pas copié."},
    {IDS_DEVICE_NAME_USED, "Erreur : ce nom d'équipement existe déjà pour un autre équipement."},
    {IDS_RESTART_APPLICATIONS, "Le type de configuration a été modifié. Vous devez redémarrer toutes les applications qui communiquent avec le module."},
    {IDS_CONVERT_QUESTION, "La configuration a été créée avec une version précédente de Tarvic.\nCette configuration doit être convertie.\n\nCliquez sur OK pour lancer la conversion.\n\nCliquez sur Annuler pour choisir une autre configuration."},
    {IDS_CONVERT_FINISHED, "La conversion de la configuration est terminée !"},
    {IDS_CHOOSE_ANOTHER, "Vous devez choisir une autre configuration."},
    {6050, "bit"}, {6051, "octet"}, {6052, "mot"}, {6053, "double mot"}, {6054, "réel"},
    {6060, "Nom de l'item"}, {6061, "Type de l'item"}, {6062, "Position de l'item dans l'équipement"},
    {6063, "Position de l'item dans la connexion"}, {6064, "Position du bit dans l'octet"}, {6065, ""},
    {7001, "Type de donnée"}, {7002, "Position/Équipement"}, {7003, "Position/Connexion"}, {7004, "Position dans l'octet"},
    {7005, "Adresse"},
    {IDS_CONFIGURATION_LABEL, "Configuration :"},
    {7012, "Lecture/Écriture"}, {7013, "Lecture seule"},
    {IDS_INPUT_WORD, "Entrée "}, {IDS_OUTPUT_WORD, "Sortie "},
    {IDS_ITEM_PROPERTIES, "Propriétés de l'item"},
    {IDS_CANCEL, "A&nnuler"},
    {IDS_ARRAY_INPUT, "Tableau de %d entrées %s"}, {IDS_ARRAY_OUTPUT, "Tableau de %d sorties %s"},
    {IDS_MODULE_STATE_LABEL, "État du module :"},
    {IDS_DELETE_ITEMS, "Supprimer tous les items sélectionnés ?"},
    {IDS_ITEM_NAME_USED, "Ce nom d'item existe déjà dans le même équipement !"},
    {IDS_DESCRIPTION, "Description"},
    {IDS_INPUT_ITEM_NAME, "Nom de l'item d'entrée"}, {IDS_OUTPUT_ITEM_NAME, "Nom de l'item de sortie"},
    {IDS_COMM_MODE_LABEL, "Mode de communication :"},
    {IDS_UPDATING_CHANNEL, "Mise à jour de la configuration du module %d voie %d...\n"},
    {IDS_CHANNEL_UPDATED, "Mise à jour du module %d voie %d terminée.\n\n"},
    {IDS_TYPE_CHANGED, "Le type du module est modifié. Si vous confirmez ce choix, la configuration du module précédent sera perdue !"},
    {IDS_DELETE_MODULE, "Attention, la suppression d'un module est irréversible. Vous allez supprimer le module configuré. Si vous confirmez ce choix, sa configuration sera perdue !"},
    {IDS_DEVICE_LIBRARY, "Bibliothèque"},
    {IDS_NETWORK_DETECTION, "Réseau"},
    {IDS_NOT_AVAILABLE, "Non disponible."},
    {IDS_CHOOSE_SORT, "Choisissez le type de tri"},
    {IDS_MODULE_CONFIGURATION, "Configuration des modules"},
    {IDS_DEVICES_MENU, "Éq&uipements"},
    {IDS_OUTPUT_MESSAGE_VIEW, "Fenêtre des messages"},
    {IDS_LISTING_NOT_FOUND, "Le fichier de listing est introuvable !"},
    {33413, "Hors ligne"}, {33414, "En ligne"}, {33415, "Différent"}, {33416, "Diagnostic"},
    {33450, "Inconnu"}, {33451, "Démarré"}, {33452, "Arrêt"}, {33453, "Marche"}, {33454, "Pas de liaison"},
    {IDS_MODULE_N, "Module %d :"},
    {IDS_CHANNEL_N, "Voie %d "},
    {IDS_SELECT_MODULE, "Choisissez le module à ajouter :"},
    {IDS_MODULE_PROPERTIES, "Propriétés du module"},
    {IDS_ADD_NEW_MODULE, "Ajouter un module"},
    {IDS_CHANNEL_TITLE, "Configuration module %d voie %d"},
    {IDS_SAVE_BEFORE_DIAG, "Vous devez enregistrer la configuration avant d'utiliser le mode diagnostic. Voulez-vous l'enregistrer ?"},
    {IDS_FILE_NOT_OPENED, "Impossible d'ouvrir le fichier %s."},
    {IDS_ERROR_TITLE, "Erreur"},
    {IDS_OPEN_CHANNEL_FAILED, "Impossible d'ouvrir la configuration (module %d, voie %d)"},
    {IDS_CONVERT_SAVE_FAILED, "La voie %d du module %d n'a pas pu être enregistrée : la conversion est arrêtée et la configuration garde sa version précédente."},
    {IDS_KEY_CAPS, "MAJ"}, {IDS_KEY_NUM, "NUM"}, {IDS_KEY_SCROLL, "DÉFIL"},
    {IDS_COLUMN_DATE, "Date / Heure"}, {IDS_COLUMN_LEVEL, "Niveau"}, {IDS_COLUMN_EVENT, "Événement"},
    {IDS_ABOUT_CAPTION, "À propos de "},
    {ID_SAVE, "Enregistrer la configuration active sur le disque\nEnregistrer"},
    {ID_LIST_AND_PRINT, "Enregistrer la configuration et afficher ou imprimer le listing\nListing et impression"},
    {ID_CONFIGURATION_MANAGER, "Ouvrir ou créer une autre configuration\nGestionnaire de configurations"},
    {ID_VIEW_WORKSPACE, "Afficher ou masquer l'espace de travail\nEspace de travail"},
    {ID_VIEW_OUTPUT, "Afficher ou masquer la fenêtre des messages\nFenêtre des messages"},
    {ID_ADVANCED_MODE, "Passer en mode avancé\nMode avancé"},
    {ID_MESSAGE_VIEW_CONFIG, "Configuration de la fenêtre des messages\nConfiguration de la fenêtre des messages"},
    {ID_MESSAGE_COPY, "Copier et garder dans le presse-papiers\nCopier"},
    {ID_MESSAGE_CLEAR, "Effacer\nEffacer"},
    {ID_DESC_ADD, "Ajouter un module dans la description de la configuration\nAjouter un module dans la description de la configuration"},
    {ID_DESC_DELETE, "Supprimer un module de la description de la configuration\nSupprimer"},
    {ID_DESC_PROPERTIES, "Propriétés\nPropriétés"},
    {ID_LIB_ADD, "Ajouter des équipements dans la bibliothèque\nAjouter"},
    {ID_LIB_SORT, "Trier la bibliothèque d'équipements\nTrier"},
    {ID_NET_READ, "Lire la configuration du réseau\nLire la configuration du réseau"},
    {ID_NET_REPLACE_ALL, "Remplacer la configuration par celle du réseau\nInsérer et &tout remplacer"},
    {ID_NET_ONLINE_ACTION, "Action en ligne\nAction en ligne"},
    {ID_GO_ONLINE, "Commande en ligne.\nCommande en ligne."},
    {ID_GO_OFFLINE, "Commande hors ligne.\nCommande hors ligne."},
    {ID_ITEM_ADD, "Ajouter des items au bloc sélectionné\nAjouter des items"},
    {ID_ITEM_DELETE, "Supprimer les items sélectionnés\nSupprimer des items"},
    {ID_ITEM_RENAME, "Renommer l'item sélectionné\nRenommer l'item"},
    {ID_ITEM_PROPERTIES, "Propriétés de l'item sélectionné\nPropriétés"},
    {ID_CLOSE_PROTOCOL_VIEW, "Fermer la vue du protocole\nFermer"},
    {ID_EXPORT_XSY, "Exporter le fichier .XS&Y\nExporter le fichier .XS&Y"},
    {ID_APP_EXIT, "Fermer la configuration active en proposant de l'enregistrer\nQuitter"},
    {ID_APP_ABOUT, "Afficher les informations du programme, son numéro de version et le copyright\nÀ propos"},
    {ID_HELP_FINDER, "Liste des rubriques d'aide\nRubriques d'aide"},
};
// Only the two lengths are compared, not the ids. An id missing from one table and an extra id in
// the same table still pass this check.
static_assert(std::size(kFrench) == std::size(kEnglish), "each text of the frame has its French text");

// The two tables are given together under one bundle name. Outside a plug-in scope, LoadAppString
// asks this bundle first, before the console strings and AfxLoadString.
CResourceBundle g_frameBundle("TarvicFrame", kEnglish, kFrench);

// The French texts of the menus and dialog templates below.
const ST_TEMPLATE_TEXT kFrenchTemplateTexts[] = {
    {"&File", "&Fichier"}, {"&Save", "&Enregistrer"}, {"&List and Print...", "&Listing et impression..."},
    {"&Go Online", "Passe&r en ligne"}, {"Go &Offline", "Passer &hors ligne"}, {"&Preferences", "&Préférences"},
    {"&Workspace", "&Espace de travail"}, {"&Output Window", "&Fenêtre des messages"},
    {"&Advanced Mode", "Mode &avancé"}, {"&Message View", "Fenêtre des &messages"}, {"Co&py", "Co&pier"},
    {"Clea&r", "E&ffacer"}, {"&Configuration...", "&Configuration..."}, {"E&xit", "&Quitter"},
    {"&Description", "&Description"}, {"&Add", "&Ajouter"}, {"&Delete", "&Supprimer"},
    {"P&roperties", "P&ropriétés"}, {"&Properties", "&Propriétés"}, {"&Help", "&Aide"}, {"H&elp", "&Aide"},
    {"&About...", "À &propos..."}, {"&Library", "&Bibliothèque"}, {"&Sort...", "&Trier..."},
    {"&Insert in Configuration", "&Insérer dans la configuration"}, {"&Network", "&Réseau"},
    {"&Read Network Configuration...", "&Lire la configuration du réseau..."},
    {"&Online Action", "&Action en ligne"}, {"Insert and Replace &All", "Insérer et &tout remplacer"},
    {"&Items", "&Items"}, {"&Add Item(s)", "&Ajouter des items"}, {"&Delete Item(s)", "&Supprimer des items"},
    {"&Rename Item", "&Renommer l'item"}, {"&Tarvic Help", "&Aide de Tarvic"}, {"&Manager", "&Gestionnaire"},
    {"&Configuration Manager...", "&Gestionnaire de configurations..."}, {"&Copy", "&Copier"},
    {"C&onfiguration...", "C&onfiguration..."},
    {"Please wait...", "Veuillez patienter..."}, {"Properties", "Propriétés"}, {"Device name:", "Nom de l'équipement :"},
    {"Cancel", "Annuler"}, {"Sort Device Library", "Trier la bibliothèque d'équipements"},
    {"Preview or Print Listings", "Aperçu ou impression des listings"}, {"Listing", "Listing"},
    {"&Devices configuration", "Configuration des &équipements"}, {"&Items configuration", "Configuration des &items"},
    {"Pre&view", "A&perçu"}, {"&Print", "Imp&rimer"}, {"Print &All Listing", "Imprimer &tout le listing"},
    {"Add Module", "Ajouter un module"}, {"IP address:", "Adresse IP :"},
    // The About box and the message view's configuration.
    {"About Tarvic", "À propos de Tarvic"}, {"Tarvic Version:", "Version de Tarvic :"},
    {"Manufacturer:", "Constructeur :"}, {"See License ...", "Voir la licence ..."}, {"Close", "Fermer"},
    {"Output Message View Configuration", "Configuration de la fenêtre des messages"},
    {"Maximum Log File Size (1-2000000 KB)", "Taille maximale du journal (1-2000000 Ko)"},
    {"Add Date to Messages", "Ajouter la date aux messages"}, {"Add Level to Messages", "Ajouter le niveau aux messages"},
    // The menus' shortcut keys, as the system names them in French.
    {"Space", "Espace"}, {"Del", "Suppr"}, {"Ins", "Inser"},
};


// Menus of the program as data, in the window layer's template format.
const char kMenus[] = R"JSON({"format": "tarvic-dialogs", "version": 1, "menus": [
 {"id": 150, "items": [
  {"text": "&File", "items": [
   {"id": 20201, "text": "&Save\tCtrl+S"}, {"separator": true},
   {"id": 20220, "text": "&List and Print..."}, {"separator": true},
   {"id": 20014, "text": "&Go Online"}, {"id": 20015, "text": "Go &Offline"}, {"separator": true},
   {"text": "&Preferences", "items": [{"id": 20227, "text": "&Workspace"}, {"id": 32067, "text": "&Output Window"},
     {"separator": true}, {"id": 20008, "text": "&Advanced Mode"}]},
   {"text": "&Message View", "items": [{"id": 32795, "text": "Co&py"}, {"id": 32796, "text": "Clea&r"},
     {"id": 32783, "text": "&Configuration..."}]},
   {"separator": true}, {"id": 57665, "text": "E&xit"}]},
  {"text": "&Description", "items": [{"id": 20206, "text": "&Add\tIns"}, {"id": 20205, "text": "&Delete\tDel"},
   {"separator": true}, {"id": 20208, "text": "P&roperties\tSpace"}]},
  {"text": "&Help", "items": [{"id": 57670, "text": "H&elp"}, {"separator": true}, {"id": 57664, "text": "&About..."}]}
 ]},
 {"id": 129, "items": [
  {"text": "&File", "items": [
   {"id": 20201, "text": "&Save\tCtrl+S"}, {"separator": true},
   {"id": 20220, "text": "&List and Print..."}, {"separator": true},
   {"id": 20014, "text": "&Go Online"}, {"id": 20015, "text": "Go &Offline"}, {"separator": true},
   {"text": "&Preferences", "items": [{"id": 20227, "text": "&Workspace"}, {"id": 32067, "text": "&Output Window"},
     {"separator": true}, {"id": 20008, "text": "&Advanced Mode"}]},
   {"text": "&Message View", "items": [{"id": 32795, "text": "Co&py"}, {"id": 32796, "text": "Clea&r"},
     {"id": 32783, "text": "&Configuration..."}]},
   {"separator": true}, {"id": 57665, "text": "E&xit"}]},
  {"text": "&Description", "items": [{"id": 20206, "text": "&Add\tIns"}, {"id": 20205, "text": "&Delete\tDel"},
   {"separator": true}, {"id": 20208, "text": "&Properties\tSpace"}]},
  {"text": "&Library", "items": [{"id": 20213, "text": "&Add\tIns"}, {"id": 20214, "text": "&Delete\tDel"},
   {"separator": true}, {"id": 20216, "text": "&Sort..."}, {"separator": true},
   {"id": 20215, "text": "&Insert in Configuration"}, {"separator": true}, {"id": 20218, "text": "&Properties\tSpace"}]},
  {"text": "&Network", "items": [{"id": 20209, "text": "&Read Network Configuration...\tCtrl+R"},
   {"id": 20228, "text": "&Online Action"}, {"separator": true}, {"id": 20210, "text": "&Insert in Configuration"},
   {"id": 20212, "text": "Insert and Replace &All"}, {"separator": true}, {"id": 20211, "text": "&Properties\tSpace"}]},
  {"text": "&Items", "items": [{"id": 33073, "text": "&Add Item(s)\tIns"}, {"id": 32087, "text": "&Delete Item(s)\tDel"},
   {"id": 32082, "text": "&Rename Item\tF2"}, {"separator": true}, {"id": 32080, "text": "&Properties\tSpace"}]},
  {"text": "&Help", "items": [{"id": 57670, "text": "&Tarvic Help"}, {"separator": true}, {"id": 57664, "text": "&About..."}]}
 ]},
 {"id": 155, "items": [{"text": "&Manager", "items": [{"id": 32778, "text": "&Configuration Manager..."},
   {"id": 20206, "text": "&Add\tIns"}, {"id": 20205, "text": "&Delete\tDel"}, {"id": 20208, "text": "P&roperties\tSpace"}]}]},
 {"id": 181, "items": [{"text": "TEXT_POPUP", "items": [{"id": 32795, "text": "&Copy"}, {"id": 32796, "text": "Clea&r"},
   {"id": 32783, "text": "C&onfiguration..."}]}]},
 {"id": 183, "items": [{"text": "&Items", "items": [{"id": 33073, "text": "&Add Item(s)\tIns"},
   {"id": 32087, "text": "&Delete Item(s)\tDel"}, {"id": 32082, "text": "&Rename Item\tF2"}, {"separator": true},
   {"id": 32080, "text": "&Properties\tSpace"}]}]}
]})JSON";

// The class "$MASKADDR" is a placeholder, not a real class; DialogsJson swaps it before the
// templates are loaded. A control id of -1 marks a label that code never addresses. A title or
// control text with no pair in kFrenchTemplateTexts (for example "OK") stays in English after
// Localised.
const char kDialogs[] = R"JSON({"format": "tarvic-dialogs", "version": 1, "dialogs": [
 {"id": 2023, "title": "Please wait...", "size": [220, 86], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_POPUP", "WS_CAPTION", "DS_MODALFRAME", "DS_SETFONT", "WS_VISIBLE"],
  "controls": [
   {"id": 1000, "class": "SysAnimate32", "text": "", "style": [], "rect": [8, 6, 24, 20]},
   {"id": 1002, "class": "STATIC", "text": "", "style": [], "rect": [40, 8, 172, 24]},
   {"id": 1156, "class": "msctls_progress32", "text": "", "style": ["PBS_SMOOTH"], "rect": [8, 44, 170, 12]},
   {"id": 2003, "class": "STATIC", "text": " 0 %", "style": [], "rect": [184, 46, 30, 10]}]},
 {"id": 244, "title": "Properties", "size": [222, 62], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
  "controls": [
   {"id": -1, "class": "STATIC", "text": "Device name:", "style": [], "rect": [8, 10, 84, 10]},
   {"id": 5297, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "WS_TABSTOP", "WS_BORDER"], "rect": [94, 8, 120, 13]},
   {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [108, 40, 50, 14]},
   {"id": 2, "class": "BUTTON", "text": "Cancel", "style": ["WS_TABSTOP"], "rect": [164, 40, 50, 14]}]},
 {"id": 175, "title": "Sort Device Library", "size": [200, 150], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
  "controls": [
   {"id": 5244, "class": "SysListView32", "text": "", "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"], "rect": [8, 8, 184, 112]},
   {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [84, 128, 50, 14]},
   {"id": 2, "class": "BUTTON", "text": "Cancel", "style": ["WS_TABSTOP"], "rect": [142, 128, 50, 14]}]},
 {"id": 241, "title": "Preview or Print Listings", "size": [264, 96], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
  "controls": [
   {"id": -1, "class": "BUTTON", "text": "Listing", "style": ["BS_GROUPBOX"], "rect": [8, 6, 150, 50]},
   {"id": 5290, "class": "BUTTON", "text": "&Devices configuration", "style": ["BS_AUTORADIOBUTTON", "WS_GROUP", "WS_TABSTOP"], "rect": [16, 20, 136, 10]},
   {"id": 5291, "class": "BUTTON", "text": "&Items configuration", "style": ["BS_AUTORADIOBUTTON"], "rect": [16, 36, 136, 10]},
   {"id": 1003, "class": "BUTTON", "text": "Pre&view", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [166, 8, 90, 14]},
   {"id": 1004, "class": "BUTTON", "text": "&Print", "style": ["WS_TABSTOP"], "rect": [166, 26, 90, 14]},
   {"id": 5294, "class": "BUTTON", "text": "Print &All Listing", "style": ["WS_TABSTOP"], "rect": [166, 44, 90, 14]},
   {"id": 9, "class": "BUTTON", "text": "&Help", "style": ["WS_TABSTOP"], "rect": [140, 74, 54, 14]},
   {"id": 2, "class": "BUTTON", "text": "Cancel", "style": ["WS_TABSTOP"], "rect": [202, 74, 54, 14]}]},
 {"id": 157, "title": "Add Module", "size": [240, 160], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
  "controls": [
   {"id": -1, "class": "STATIC", "text": "IP address:", "style": [], "rect": [8, 10, 50, 10]},
   {"id": 5408, "class": "$MASKADDR", "text": "", "style": ["WS_TABSTOP", "WS_BORDER"], "rect": [62, 8, 90, 13]},
   {"id": 5403, "class": "STATIC", "text": "", "style": [], "rect": [8, 30, 220, 10]},
   {"id": 5364, "class": "SysListView32", "text": "", "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"], "rect": [8, 42, 224, 110]}]}
]})JSON";

// A 0 marks a separator: ToolBarStrip gives it no image cell. This list has six entries and one
// zero, so five cells and an 80-pixel-wide strip. The same array is registered as the toolbar's
// template in LoadFrameResources, so buttons and cells stay in step.
const UINT kMainToolBar[] = {ID_SAVE, 0, ID_LIST_AND_PRINT, ID_VIEW_WORKSPACE, ID_VIEW_OUTPUT, ID_APP_ABOUT};
// Four entries with one separator give three cells, a 48-pixel strip.
const UINT kItemsToolBar[] = {ID_ITEM_ADD, ID_ITEM_DELETE, 0, ID_ITEM_PROPERTIES};
// Same layout as the items toolbar: three cells for four entries.
const UINT kDescToolBar[] = {ID_DESC_ADD, ID_DESC_DELETE, 0, ID_DESC_PROPERTIES};
// Seven entries and two separators give five image cells.
const UINT kLibToolBar[] = {ID_LIB_ADD, ID_LIB_DELETE, 0, ID_LIB_PROPERTIES, ID_LIB_INSERT, 0, ID_LIB_SORT};
// Eight entries and three separators give five image cells.
const UINT kNetToolBar[] = {ID_NET_READ, 0, ID_NET_PROPERTIES, 0, ID_NET_INSERT, ID_NET_REPLACE_ALL, 0,
                            ID_NET_ONLINE_ACTION};

// Shorthand flags for kAccel. V is a plain virtual key, and C, S and A add Ctrl, Shift and Alt to
// it. They keep each table row to one flag word, a key code and a command id.
constexpr BYTE V = FVIRTKEY, C = FVIRTKEY | FCONTROL, S = FVIRTKEY | FSHIFT, A = FVIRTKEY | FALT;
// The first entry that matches wins: the later Ctrl+C and Ctrl+V never fire.
const ACCEL kAccel[] = {
    {C, 'A', 57642}, {C, 'C', 57634}, {C, 'C', 20229}, {C, 'D', 20010}, {C, 'F', 32092}, {C, 'O', 32090},
    {C, 'P', 57607}, {C, 'R', 20209}, {C, 'S', 20201}, {C, 'V', 57637}, {C, 'V', 32095}, {A, 0x08, 57643},
    {S, 0x2E, 57635}, {V, 0x75, 32064}, {S, 0x75, 32064}, {C, 0x2D, 57634}, {S, 0x2D, 57637}, {V, 0x09, 32064},
    {C, 0x09, 32014}, {C, 'W', 32024}, {C, 'X', 57635}, {C, 'Z', 57643},
    // F1 anywhere in the main window opens the help, as its Help menu does.
    {V, 0x70, 57670},
};

// The module's address is the library's address control, whose class name is the edition's.
QByteArray DialogsJson()
{
    // Works on a copy, so kDialogs keeps its placeholder and each call substitutes afresh.
    QByteArray json(kDialogs);
    // QByteArray::replace changes every occurrence. Any further dialog that uses "$MASKADDR" gets
    // the same class name.
    json.replace("$MASKADDR", VantorMaskAddrClassName());
    return json;
}

// Set only by CPluginResourceScope. While it is non-null, LoadAppString and LoadAppImage answer
// from the plug-in alone. It is thread_local, so a scope opened on one thread does not change
// lookups made on another.
thread_local const CResourceBundle* t_pPluginBundle = nullptr;
// An address in the plug-in whose bundles the scope reads (its images may lie in any of them).
thread_local const void* t_pPluginAddress = nullptr;

// Images the program draws itself: one 16 by 16 cell per image.
QImage DrawStrip(int nCount, const std::function<void(QPainter&, int)>& draw)
{
    // One 16 by 16 cell per image, in an RGB32 image with no alpha. Cells the callback leaves
    // untouched come out plain white.
    QImage img(16 * nCount, 16, QImage::Format_RGB32);
    img.fill(QColor(255, 255, 255));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Each callback draws in its own 0..15 coordinates. The translate moves it to cell i, for
    // example x 16*3 = 48 for i = 3.
    for (int i = 0; i < nCount; ++i) {
        // Saving the painter state lets the restore below undo the translate, as well as any pen,
        // brush or font the callback sets. ItemTypeBadge changes all three.
        p.save();
        p.translate(16 * i, 0);
        draw(p, i);
        p.restore();
    }
    return img;
}

// An item's type letter on a label: blue for single items, orange for arrays.
void ItemTypeBadge(QPainter& p, QColor fill, const char* pszText)
{
    // The outline pen and the fill brush are set before the rounded rectangle. The rectangle spans
    // x 1..14 and y 2..14, inside the 16-pixel cell.
    p.setPen(QColor(0x1d, 0x35, 0x57));
    p.setBrush(fill);
    p.drawRoundedRect(1, 2, 13, 12, 2, 2);
    // Starts from the painter's current font, so only size and weight change. A 9-pixel bold
    // letter fits the 12-pixel-high badge.
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    // The text box matches the badge's area, so the letter is centred on it.
    p.drawText(QRect(1, 2, 14, 12), Qt::AlignCenter, QString::fromLatin1(pszText));
}

// The picture of each toolbar command.
const char* CommandPicture(UINT nID)
{
    // Maps a toolbar command id to a picture name for LoadPicture. Several commands share one
    // name, such as "add" for items, description and library.
    struct ST_PICTURE { UINT nID; const char* pszName; };
    static const ST_PICTURE kPictures[] = {
        {ID_SAVE, "save"}, {ID_LIST_AND_PRINT, "print"}, {ID_VIEW_WORKSPACE, "workspace"},
        {ID_VIEW_OUTPUT, "output"}, {ID_APP_ABOUT, "about"}, {ID_ITEM_ADD, "add"}, {ID_ITEM_DELETE, "delete"},
        {ID_ITEM_PROPERTIES, "properties"}, {ID_DESC_ADD, "add"}, {ID_DESC_DELETE, "delete"},
        {ID_DESC_PROPERTIES, "properties"}, {ID_LIB_ADD, "add"}, {ID_LIB_DELETE, "delete"},
        {ID_LIB_PROPERTIES, "properties"}, {ID_LIB_INSERT, "insert"}, {ID_LIB_SORT, "sort"},
        {ID_NET_READ, "read-network"}, {ID_NET_PROPERTIES, "properties"}, {ID_NET_INSERT, "insert"},
        {ID_NET_REPLACE_ALL, "replace-all"}, {ID_NET_ONLINE_ACTION, "online"}};
    // A linear search over a short table: the first matching id wins, and an id not listed gives
    // nullptr.
    for (const ST_PICTURE& picture : kPictures)
        if (picture.nID == nID)
            return picture.pszName;
    return nullptr;
}

QImage ToolBarStrip(const UINT* pButtons, int nCount)
{
    // Toolbar cells are 16 wide and 15 high. Unlike DrawStrip, the strip starts fully transparent,
    // so the pictures keep their own transparency.
    QImage strip(16 * nCount, 15, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    int x = 0;
    for (int i = 0; i < nCount; ++i)
        if (pButtons[i] != 0) {
            p.drawImage(QPoint(x, 0), LoadPicture(CommandPicture(pButtons[i])));
            x += 16;
        }
    // Painting is ended before copy, so the strip holds every picture drawn.
    p.end();
    // Cropped to the width actually used, with at least 16 pixels, so a list made only of
    // separators still gives a one-cell image. For kLibToolBar, x ends at 80.
    return strip.copy(0, 0, std::max(x, 16), 15);
}

// Images the program itself supplies by id: toolbar strips, the configuration tree and the item
// list. Any other id goes to ChromeImage.
QImage ProgramImage(UINT nId)
{
    switch (nId) {
    case IDR_TOOLBAR_MAIN:
        return ToolBarStrip(kMainToolBar, std::size(kMainToolBar));
    case IDR_TOOLBAR_ITEMS:
        return ToolBarStrip(kItemsToolBar, std::size(kItemsToolBar));
    case IDR_TOOLBAR_DESCRIPTION:
        return ToolBarStrip(kDescToolBar, std::size(kDescToolBar));
    case IDR_TOOLBAR_LIBRARY:
        return ToolBarStrip(kLibToolBar, std::size(kLibToolBar));
    case IDR_TOOLBAR_NETWORK:
        return ToolBarStrip(kNetToolBar, std::size(kNetToolBar));
    // The strip has 16 slots, and only the named ones get a picture. The indices in the comment
    // below are the positions the tree code relies on, so names must not shift slots.
    case IDB_CONFIG_TREE:
        // 0 configuration, 1 modules folder, 2 module, 5 channel, 6 open channel, 15 tools.
        return PictureStrip({"configuration", "folder", "module", nullptr, nullptr, "channel", "channel-open", nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "tools"},
                            16, 16);
    // Builds a 42-cell strip in which only cells 32 to 41 get a badge; the cells before stay
    // white.
    case IDB_ITEM_LIST: {
        // 32..36 single items by type, 37..41 arrays by type.
        return DrawStrip(42, [](QPainter& p, int i) {
            // One letter per data type. The same five letters serve single items and arrays, with
            // only the fill colour differing.
            static const char* const kType[] = {"b", "B", "W", "D", "R"};
            // Cell 39 falls in the array range: index 39 - 37 = 2 picks "W" on the orange fill.
            // Cell 34 picks kType[2] as well, on the blue fill.
            if (i >= 32 && i < 37)
                ItemTypeBadge(p, QColor(210, 230, 255), kType[i - 32]);
            else if (i >= 37 && i < 42)
                ItemTypeBadge(p, QColor(255, 225, 190), kType[i - 37]);
        });
    }
    // Any id not drawn here is passed to ChromeImage; LoadAppImage then falls back to the plug-in
    // if the result is null.
    default:
        return ChromeImage(nId);
    }
}

// The adapter given to the window layer. Each of its loads goes straight to LoadAppString or
// LoadAppImage, so the plug-in scope applies to the window layer's lookups too.
class CAppUiResources : public IUiResources
{
public:
    CString LoadString(UINT nID) override { return LoadAppString(nID); }
    QImage LoadImage(UINT nID) override { return LoadAppImage(nID); }
};

// A namespace-scope object, so the pointer handed to SetUiResources stays valid for the whole run.
CAppUiResources g_uiResources;

} // namespace

void LoadFrameResources()
{
    // The flag is set before loading, so a template load that fails is reported once and is not
    // retried on later calls.
    static bool s_bLoaded = false;
    if (!s_bLoaded) {
        s_bLoaded = true;
        CString strError;
        // Menus are loaded before dialogs, and the || stops at the first failure. If the menus
        // fail, the dialogs are not loaded, and strError holds the menus' message. Both texts pass
        // through Localised, so in French the translated templates are the ones registered.
        if (!CDialogTemplates::LoadJson(AfxGetThisInstance(), Localised(QByteArray(kMenus)), &strError) ||
            !CDialogTemplates::LoadJson(AfxGetThisInstance(), Localised(DialogsJson()), &strError))
            std::fprintf(stderr, "tarvic: resources: %s\n", strError.GetString());
        // Each toolbar is registered with the same array that ProgramImage draws from, so button
        // order and image cells match.
        CToolBarTemplates::Register(IDR_TOOLBAR_MAIN, kMainToolBar, std::size(kMainToolBar));
        CToolBarTemplates::Register(IDR_TOOLBAR_ITEMS, kItemsToolBar, std::size(kItemsToolBar));
        CToolBarTemplates::Register(IDR_TOOLBAR_DESCRIPTION, kDescToolBar, std::size(kDescToolBar));
        CToolBarTemplates::Register(IDR_TOOLBAR_LIBRARY, kLibToolBar, std::size(kLibToolBar));
        CToolBarTemplates::Register(IDR_TOOLBAR_NETWORK, kNetToolBar, std::size(kNetToolBar));
        // The same accelerator table serves both ids, so the two windows react to the same keys.
        CAcceleratorTemplates::Register(IDR_MAINFRAME, kAccel, std::size(kAccel));
        CAcceleratorTemplates::Register(IDR_CHANNEL_TYPE, kAccel, std::size(kAccel));
    }
    // Outside the once-only block, so every call installs g_uiResources again, even after a failed
    // template load.
    SetUiResources(&g_uiResources);
}

QByteArray Localised(const QByteArray& json)
{
    // Only French is translated; any other language gets the JSON unchanged, which means the
    // English texts.
    if (GetResourceLanguage() != LANGUAGE_FRENCH)
        return json;
    // The pairs are matched against the template texts. Shortcut names such as "Del" are in the
    // table, so menu key labels change along with the item texts.
    return CDialogTemplates::TranslateTexts(json, kFrenchTemplateTexts, std::size(kFrenchTemplateTexts));
}

// Looks a string up in a fixed order. Inside a plug-in scope, only the plug-in's bundle is used.
// Otherwise the frame bundle is tried, then the console strings, then AfxLoadString.
CString LoadAppString(UINT nId)
{
    CString str;
    // A miss in the plug-in bundle gives an empty string, with no fallback to the program's
    // tables. This keeps a plug-in id from picking up a program text that shares its number.
    if (t_pPluginBundle) {
        if (t_pPluginBundle->LoadString(nId, str))
            return str;
        return CString();
    }
    if (g_frameBundle.LoadString(nId, str))
        return str;
    // An empty result from LoadConsoleString counts as not found. So a console text that really is
    // empty still falls through to AfxLoadString.
    str = LoadConsoleString(nId);
    if (!str.IsEmpty())
        return str;
    AfxLoadString(nId, str);
    return str;
}

namespace {

// An image of the plug-in's module, null when it has none of that id.
QImage PluginImage(const void* pAddressInPlugin, UINT nId)
{
    // The resource data is searched as RT_BITMAP in the module that holds pAddressInPlugin. When
    // no data is found, img stays null.
    const void* pData = nullptr;
    UINT nSize = 0;
    QImage img;
    // loadFromData picks the format from the bytes. If they cannot be decoded, the result is a
    // null image rather than an error.
    if (AfxFindResourceDataOfModule(pAddressInPlugin, nId, RT_BITMAP, pData, nSize) && pData)
        img.loadFromData(static_cast<const uchar*>(pData), static_cast<int>(nSize));
    return img;
}

} // namespace

// Inside a plug-in scope, only the plug-in's module is searched for the image. Otherwise the
// program's images come first, and the loaded plug-in's are used only when the program has none of
// that id.
QImage LoadAppImage(UINT nId)
{
    // The address saved by the scope identifies the module, so images come from the same plug-in
    // whose bundle the strings use.
    if (t_pPluginBundle)
        return PluginImage(t_pPluginAddress, nId);
    QImage img = ProgramImage(nId);
    // The plug-in may rebuild its trees' pictures outside a call of the program (after one of its
    // own dialogs): what the program does not draw is then the loaded plug-in's.
    if (img.isNull()) {
        // Either the application or its loaded plug-in may be absent. In that case the null image
        // is returned unchanged.
        CConsoleApp* pApp = AfxGetConsoleApp();
        CAccessDLL* pAccess = pApp ? pApp->GetLoadedAccessDLL() : nullptr;
        // Any entry address of the plug-in is enough for the lookup to find its module, which is
        // why one is taken here.
        if (pAccess && pAccess->IsLoaded())
            img = PluginImage(pAccess->GetAnyEntryAddress(), nId);
    }
    return img;
}

// The previous pointers are saved first, so scopes can nest and each restores what the enclosing
// one set. The address is stored before the bundle lookup, which reads it. With a null pAccess the
// address is null; if the lookup then gives no bundle, lookups stay on the program's path.
CPluginResourceScope::CPluginResourceScope(const CAccessDLL* pAccess)
    : m_pPrevious(t_pPluginBundle), m_pPreviousAddress(t_pPluginAddress)
{
    t_pPluginAddress = pAccess ? pAccess->GetAnyEntryAddress() : nullptr;
    t_pPluginBundle = AfxFindResourceBundleOfModule(t_pPluginAddress);
}

// Restores the values in force before this scope. Scopes on one thread must end in reverse order
// of creation, or an outer scope's values would be put back too early.
CPluginResourceScope::~CPluginResourceScope()
{
    // The saved bundle pointer is cast back to its bundle type before it is stored again.
    t_pPluginBundle = static_cast<const CResourceBundle*>(m_pPrevious);
    t_pPluginAddress = m_pPreviousAddress;
}

// LoadFrameResources is handed to TARVIC_TEMPLATE_SOURCE as the function that loads these
// templates.
TARVIC_TEMPLATE_SOURCE(&LoadFrameResources);
