// The texts of the plug-in core, in English and French.
#include "common/PluginCommands.h"
#include "common/PluginResource.h"

namespace {

// The English tail joined by string-literal concatenation onto each fatal message that sends the
// user to log.txt; the disk-full message leaves it out because it gives its own remedy.
#define TARVIC_FATAL_TAIL " To see the error description, close this Tarvic and open log.txt file in the configuration directory."
// French counterpart of the tail, used by the same entries of the French table so both languages
// point at the same log file.
#define TARVIC_FATAL_TAIL_FR " Pour voir la description de l'erreur, fermez ce Tarvic et ouvrez le fichier log.txt du répertoire de configuration."

// English table of resource IDs and their texts. The %s and %lu placeholders are format arguments
// that the caller fills, so every translation must keep the same placeholders in the same order.
// Command entries hold two parts split by a line feed: the status-line prompt first, then the tool
// tip.
const ST_STRING_RESOURCE kPluginEnglish[] = {
    {IDS_PROTOCOL_FILE_CORRUPT, "FATAL : %s file is corrupt or not present"},
    {IDS_FATAL_OPEN, "FATAL : Error opening configuration." TARVIC_FATAL_TAIL},
    {IDS_FATAL_CLOSE, "FATAL : Error closing configuration." TARVIC_FATAL_TAIL},
    {IDS_FATAL_SAVE, "FATAL : Error saving configuration." TARVIC_FATAL_TAIL},
    {IDS_FATAL_SAVE_DISK_FULL, "FATAL : Error saving configuration: the disk is full (no space left to write %s). "
                               "Free some space on that disk, then save again."},
    {IDS_FATAL_WRITE, "FATAL : Error writing configuration." TARVIC_FATAL_TAIL},
    {IDS_FATAL_INSERT, "FATAL : Error inserting device in the configuration." TARVIC_FATAL_TAIL},
    {IDS_FATAL_COMMAND, "FATAL : Error command." TARVIC_FATAL_TAIL},
    {IDS_FATAL_ENABLE, "FATAL : Error enabling command." TARVIC_FATAL_TAIL},
    {IDS_FATAL_LABEL, "FATAL : Error constructing label node in tree." TARVIC_FATAL_TAIL},
    {IDS_FATAL_IMAGE, "FATAL : Error retrieving image index in tree." TARVIC_FATAL_TAIL},
    {IDS_CONFIG_INFO_SIZE, "Error mismatch interface between this Tarvic and the DLL in charge of the protocol. "
                           "Size of ST_CONFIG_INFO structure is not identical.\n"},
    {IDS_ITEM_NOT_INSERTED, "The item %s cannot be inserted."},
    {IDS_CONFIG_INFO_VERSION, "The version of this Tarvic and the DLL is not the same!"},
    {IDS_FATAL_INTERNAL, "FATAL : Internal Error." TARVIC_FATAL_TAIL},
    {IDS_NETWORK_DETECTION_STARTED, "Network detection started."},
    {IDS_NETWORK_DETECTION_FINISHED, "Network detection finished."},
    {IDS_TOO_MANY_LOCAL_SLAVES, "Your configuration contains currently %lu local slaves. You can not have more than %lu "
                                "local slaves in a configuration. So remove a local slaves to be allowed to save."},
    {IDS_TOO_MANY_DEVICES, "This device can not be added. You can not have more than %lu devices in the configuration."},
    {IDS_MAX_LOCAL_SLAVES_REACHED, "Your configuration contains already the maximum number of local slaves. "
                                   "You can not insert a new local slave."},
    {IDS_CANNOT_SAVE, "This configuration can not be saved. "},
    {IDS_PARAM_FILE_TOO_LARGE, "The file %s is larger than %lu MB and is not read: restore it from a backup of the "
                               "configuration, or remove it."},
    // Tree commands of the channel's menus and toolbar: status-line prompt, line feed, tool tip.
    {ID_CMD_CUT, "Cut the selected node\nCut"},
    {ID_CMD_COPY, "Copy the selected node\nCopy"},
    {ID_CMD_PASTE, "Paste the copied node\nPaste"},
    {ID_CMD_DELETE, "Delete the selected node\nDelete"},
    {ID_CMD_PROPERTIES, "Properties of the selected node\nProperties"},
    {ID_CMD_OPTION, "Options of the channel\nOptions"},
    {ID_CMD_DIAGNOSTIC, "Diagnostic of the module and its devices\nDiagnostic"},
    {ID_CMD_DUPLICATE, "Duplicate the selected node\nDuplicate"},
    {ID_CMD_INSERT, "Insert a node\nInsert"},
    {20013, "Expand or collapse the devices\nExpand or Collapse Devices"},
    {ID_CMD_GO_ONLINE, "Connect to the module\nGo Online"},
    {ID_CMD_GO_OFFLINE, "Disconnect from the module\nGo Offline"},
    {ID_CMD_GO_DOWNLOAD, "Download the configuration in the module\nDownload"},
    {ID_CMD_ADD_MODULE, "Add a module to the chassis\nAdd Module"},
};

// French table listing the same IDs in the same order as the English one. Add any new ID to both
// tables, keeping its placeholders identical, or one language will lack the text.
const ST_STRING_RESOURCE kPluginFrench[] = {
    {IDS_PROTOCOL_FILE_CORRUPT, "FATAL : le fichier %s est corrompu ou absent"},
    {IDS_FATAL_OPEN, "FATAL : Erreur à l'ouverture de la configuration." TARVIC_FATAL_TAIL_FR},
    {IDS_FATAL_CLOSE, "FATAL : Erreur à la fermeture de la configuration." TARVIC_FATAL_TAIL_FR},
    {IDS_FATAL_SAVE, "FATAL : Erreur à l'enregistrement de la configuration." TARVIC_FATAL_TAIL_FR},
    {IDS_FATAL_SAVE_DISK_FULL, "FATAL : Erreur à l'enregistrement de la configuration : le disque est plein (plus "
                               "de place pour écrire %s). Libérez de la place sur ce disque, puis enregistrez de "
                               "nouveau."},
    {IDS_FATAL_WRITE, "FATAL : Erreur à l'écriture de la configuration." TARVIC_FATAL_TAIL_FR},
    {IDS_FATAL_INSERT, "FATAL : Erreur à l'insertion d'un équipement dans la configuration." TARVIC_FATAL_TAIL_FR},
    {IDS_FATAL_COMMAND, "FATAL : Erreur de commande." TARVIC_FATAL_TAIL_FR},
    {IDS_FATAL_ENABLE, "FATAL : Erreur à la validation d'une commande." TARVIC_FATAL_TAIL_FR},
    {IDS_FATAL_LABEL, "FATAL : Erreur à la construction du libellé d'un nœud de l'arbre." TARVIC_FATAL_TAIL_FR},
    {IDS_FATAL_IMAGE, "FATAL : Erreur à la lecture de l'image d'un nœud de l'arbre." TARVIC_FATAL_TAIL_FR},
    {IDS_CONFIG_INFO_SIZE, "Erreur d'interface entre ce Tarvic et la DLL en charge du protocole. "
                           "La taille de la structure ST_CONFIG_INFO n'est pas identique.\n"},
    {IDS_ITEM_NOT_INSERTED, "La variable %s ne peut pas être insérée."},
    {IDS_CONFIG_INFO_VERSION, "La version de ce Tarvic et celle de la DLL ne sont pas les mêmes !"},
    {IDS_FATAL_INTERNAL, "FATAL : Erreur interne." TARVIC_FATAL_TAIL_FR},
    {IDS_NETWORK_DETECTION_STARTED, "Détection du réseau commencée."},
    {IDS_NETWORK_DETECTION_FINISHED, "Détection du réseau terminée."},
    {IDS_TOO_MANY_LOCAL_SLAVES, "Votre configuration contient actuellement %lu esclaves locaux. Vous ne pouvez pas en "
                                "avoir plus de %lu dans une configuration. Supprimez un esclave local pour pouvoir enregistrer."},
    {IDS_TOO_MANY_DEVICES, "Cet équipement ne peut pas être ajouté. Vous ne pouvez pas avoir plus de %lu équipements "
                           "dans la configuration."},
    {IDS_MAX_LOCAL_SLAVES_REACHED, "Votre configuration contient déjà le nombre maximal d'esclaves locaux. "
                                   "Vous ne pouvez pas insérer un nouvel esclave local."},
    {IDS_CANNOT_SAVE, "Cette configuration ne peut pas être enregistrée. "},
    {IDS_PARAM_FILE_TOO_LARGE, "Le fichier %s dépasse %lu Mo et n'est pas lu : restaurez-le depuis une sauvegarde de "
                               "la configuration, ou supprimez-le."},
    {ID_CMD_CUT, "Couper le nœud sélectionné\nCouper"},
    {ID_CMD_COPY, "Copier le nœud sélectionné\nCopier"},
    {ID_CMD_PASTE, "Coller le nœud copié\nColler"},
    {ID_CMD_DELETE, "Supprimer le nœud sélectionné\nSupprimer"},
    {ID_CMD_PROPERTIES, "Propriétés du nœud sélectionné\nPropriétés"},
    {ID_CMD_OPTION, "Options du canal\nOptions"},
    {ID_CMD_DIAGNOSTIC, "Diagnostic du module et de ses équipements\nDiagnostic"},
    {ID_CMD_DUPLICATE, "Dupliquer le nœud sélectionné\nDupliquer"},
    {ID_CMD_INSERT, "Insérer un nœud\nInsérer"},
    {20013, "Développer ou réduire les équipements\nDévelopper ou réduire les équipements"},
    {ID_CMD_GO_ONLINE, "Se connecter au module\nConnexion"},
    {ID_CMD_GO_OFFLINE, "Se déconnecter du module\nDéconnexion"},
    {ID_CMD_GO_DOWNLOAD, "Télécharger la configuration dans le module\nTéléchargement"},
    {ID_CMD_ADD_MODULE, "Ajouter un module au châssis\nAjouter un module"},
};

} // namespace

// Builds the bundle once, on the first call, as a function-local static that C++11 initialises a
// single time even with concurrent callers. It joins the two tables under a fixed name, and every
// later call returns that same object.
const CResourceBundle& PluginResources()
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu", kPluginEnglish, kPluginFrench);
    return s_bundle;
}

// Returns the text for nId from the shared bundle, or an empty string when the bundle does not
// find it, so callers can test IsEmpty() instead of a status.
CString LoadPluginString(UINT nId)
{
    CString strText;
    // On a failed lookup the string is emptied here, so the result is empty whatever LoadString
    // left in strText.
    if (!PluginResources().LoadString(nId, strText))
        strText.Empty();
    return strText;
}
