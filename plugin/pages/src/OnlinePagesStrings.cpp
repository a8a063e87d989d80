// The texts of the online pages, in English and French.
#include "pages/OnlinePagesResource.h"

namespace {

// English texts, each keyed by its resource ID; OnlineResources pairs this table with kFrench.
// Whoever formats a loaded text fills its placeholders, so an entry's %s, %d and %lu must match
// the arguments its callers pass in number, order and type. IDS_INFO_IDENTITY_NUMBERS, for one,
// takes six %lu values. An ampersand marks the next letter as the keyboard mnemonic of a button or
// label, as in "R&efresh". The IDS_DIAG_NOT_READ_* texts carry their own "Not read:" prefix, while
// IDS_NOT_READ_BECAUSE adds that prefix to a %s reason, so a reason put into it should not start
// with the prefix again.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_DIAG_NO_CONNECTION, "No configured connection"},
    {IDS_DIAG_CNX_STAT_FAILED, "Impossible to get informations from the connection %s. Error %d."},
    {IDS_DIAG_CNX_DATA_FAILED, "Impossible to read data from the connection %s. Error %d."},
    {IDS_DIAG_LOCAL_SLAVE, "Local Slave"},
    {IDS_DIAG_SLAVE_STAT_FAILED, "Impossible to get informations from the local slave. Error %d."},
    {IDS_DIAG_SLAVE_DATA_FAILED, "Impossible to read data from the local slave. Error %d."},
    {IDS_DIAG_IO_DATA, "IO Data"},
    {IDS_DIAG_RESET_FAILED, "Impossible to reset diagnostic counters. Error %lu."},
    {IDS_DIAG_COUNTERS_FAILED,
     "Impossible to change refresh state of the production/consumption counters. Error %lu."},
    {IDS_DIAG_NO_SLAVE_ID, "Error. Local slave identifier not found"},
    {IDS_DIAG_PAGE_TITLE, "Diagnostic"},
    {IDS_DIAG_GROUP_STATUS, "Status"},
    {IDS_DIAG_REFRESH_500, "Refresh Every 500 ms"},
    {IDS_DIAG_GROUP_COUNTERS, "Production/Consumption Counters :"},
    {IDS_DIAG_COUNTERS_REFRESH, "Refresh"},
    {IDS_DIAG_COUNTERS_RESET, "Reset"},
    {IDS_DIAG_NO_INFO, "No informations on this node."},
    {IDS_DIAG_GROUP_INPUT, "Input"},
    {IDS_DIAG_GROUP_OUTPUT, "Output"},
    {IDS_DIAG_LENGTH, "Length (bytes) :"},
    {IDS_DIAG_STATUS, "Status :"},
    {IDS_INFO_GET_FROM_MODULE, "&Get Informations from Module"},
    {IDS_INFO_RESET_MODULE, "&Reset Module"},
    {IDS_INFO_VENDOR_SPECIFIC, "Vendor Specific: %d"},
    {IDS_INFO_RESET_COMMAND, "Reset module"},
    {IDS_INFO_IDENTITY_DIFFERS, "The informations read from the device are different from the informations in the EDS."},
    {IDS_INFO_IDENTITY_NUMBERS,
     "Informations read from the device: product code %lu, device type %lu, vendor ID %lu. Expected informations: "
     "product code %lu, device type %lu, vendor ID %lu."},
    {IDS_INFO_MODULE_DIFFERS, "The informations read from the module are different from the informations in the EDS."},
    {IDS_INFO_READ_ERROR,
     "Error reading parameters from the device.\n\nStatus: %s\n\nAdditional information: function status %d."},
    {IDS_INFO_RESET_DEVICE_QUESTION, "This action will reset the device. Do you want to continue?"},
    {IDS_INFO_RESET_MODULE_QUESTION, "This action will reset the module. Do you want to continue?"},
    {IDS_INFO_PAGE_TITLE, "Module Information"},
    {IDS_INFO_REFRESH, "R&efresh"},
    {IDS_INFO_IDENTITY, "&Identity"},
    {IDS_INFO_MANAGER, "Connection &Manager"},
    {IDS_INFO_TCPIP, "&TCP/IP Interface"},
    {IDS_INFO_ETHERNET, "Ethernet &Link"},
    {IDS_INFO_OBJECT, "Object"},
    {IDS_INFO_RESET, "&Reset Device"},
    {IDS_INFO_DESCRIPTION, "Description"},
    {IDS_PARAM_NOTHING_READ, "No value is read from the device."},
    {IDS_PARAM_SYNC_ERROR, "Synchronization error."},
    {IDS_PARAM_SEND_ERROR, "Error sending request on the network."},
    {IDS_PARAM_NONE, "No online parameters to configure in the EDS file."},
    {IDS_PARAM_SENT, "The Tarvic values are successfully sent in the device."},
    {IDS_PARAM_SAME, "Values read from the device are the same than the Tarvic values."},
    {IDS_PARAM_UNEXPECTED, "The parameter %s has an unexpected value."},
    {IDS_PARAM_GET_COMMAND, "get parameter value from device"},
    {IDS_PARAM_FORMAT, "The format of the parameter %s is not supported."},
    {IDS_PARAM_COMMUNICATION,
     "Communication problem with parameter %s %s: command = %s.\n\nStatus:%s\n\nAdditional information: function "
     "status: %d extended status: %d \n\n Status from device: %d extended status:%d."},
    {IDS_PARAM_SET_IN_TARVIC, "%d parameters have been set in this Tarvic."},
    {IDS_PARAM_SET_COMMAND, "set parameter value to device"},
    {IDS_PARAM_SET_IN_DEVICE, "%d parameters have been set in the device."},
    {IDS_PARAM_PAGE_TITLE, "Online Parameters"},
    {IDS_PARAM_SYNCHRONIZE, "S&ynchronize"},
    {IDS_PARAM_GET_EDS, "Get Values from &EDS"},
    {IDS_PARAM_TOO_LONG, "The value of the parameter %s is too long to be sent (%d bytes, 500 at most)."},
    {IDS_NOT_READ_BECAUSE, "Not read: %s"},
    {IDS_DIAG_NOT_READ_RACK_ENTRY, "Not read: a module's rack-optimised entry has no connection values of its own."},
    {IDS_DIAG_NOT_MEASURED_YET, "Measured over one second: shown one second after the first read."},
    {IDS_DIAG_NOT_READ_PAUSED, "Not read: \"Refresh Every 500 ms\" is not checked."},
    {IDS_DIAG_NOT_READ_NO_ID, "Not read: the module knows no identifier for this connection."},
};

// French texts for the same IDs as kEnglish, in the same order. Callers format whichever text is
// loaded with one set of arguments, so each entry must keep its English twin's placeholders in the
// same number, order and type. IDS_PARAM_COMMUNICATION, for example, keeps four %s and then four
// %d here, as in English. Mnemonic letters may differ between the languages, as "R&efresh" becomes
// "Ra&fraîchir". IDS_DIAG_NOT_READ_PAUSED quotes the label of IDS_DIAG_REFRESH_500 word for word,
// so a change to one must be made to the other in the same language.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_DIAG_NO_CONNECTION, "Aucune connexion configurée"},
    {IDS_DIAG_CNX_STAT_FAILED, "Impossible d'obtenir les informations de la connexion %s. Erreur %d."},
    {IDS_DIAG_CNX_DATA_FAILED, "Impossible de lire les données de la connexion %s. Erreur %d."},
    {IDS_DIAG_LOCAL_SLAVE, "Esclave local"},
    {IDS_DIAG_SLAVE_STAT_FAILED, "Impossible d'obtenir les informations de l'esclave local. Erreur %d."},
    {IDS_DIAG_SLAVE_DATA_FAILED, "Impossible de lire les données de l'esclave local. Erreur %d."},
    {IDS_DIAG_IO_DATA, "Données E/S"},
    {IDS_DIAG_RESET_FAILED, "Impossible de remettre à zéro les compteurs de diagnostic. Erreur %lu."},
    {IDS_DIAG_COUNTERS_FAILED,
     "Impossible de changer l'état de rafraîchissement des compteurs de production/consommation. Erreur %lu."},
    {IDS_DIAG_NO_SLAVE_ID, "Erreur. Identificateur de l'esclave local introuvable"},
    {IDS_DIAG_PAGE_TITLE, "Diagnostic"},
    {IDS_DIAG_GROUP_STATUS, "Etat"},
    {IDS_DIAG_REFRESH_500, "Rafraîchir toutes les 500 ms"},
    {IDS_DIAG_GROUP_COUNTERS, "Compteurs de production/consommation :"},
    {IDS_DIAG_COUNTERS_REFRESH, "Rafraîchir"},
    {IDS_DIAG_COUNTERS_RESET, "RAZ"},
    {IDS_DIAG_NO_INFO, "Aucune information sur ce nœud."},
    {IDS_DIAG_GROUP_INPUT, "Entrées"},
    {IDS_DIAG_GROUP_OUTPUT, "Sorties"},
    {IDS_DIAG_LENGTH, "Longueur (octets) :"},
    {IDS_DIAG_STATUS, "Etat :"},
    {IDS_INFO_GET_FROM_MODULE, "&Lire les informations du module"},
    {IDS_INFO_RESET_MODULE, "&Réinitialiser le module"},
    {IDS_INFO_VENDOR_SPECIFIC, "Spécifique constructeur : %d"},
    {IDS_INFO_RESET_COMMAND, "Réinitialisation du module"},
    {IDS_INFO_IDENTITY_DIFFERS, "Les informations lues dans l'équipement sont différentes de celles de l'EDS."},
    {IDS_INFO_IDENTITY_NUMBERS,
     "Informations lues dans l'équipement : code produit %lu, type %lu, constructeur %lu. Informations attendues : "
     "code produit %lu, type %lu, constructeur %lu."},
    {IDS_INFO_MODULE_DIFFERS, "Les informations lues dans le module sont différentes de celles de l'EDS."},
    {IDS_INFO_READ_ERROR,
     "Erreur de lecture des paramètres de l'équipement.\n\nEtat : %s\n\nInformation complémentaire : état de la fonction %d."},
    {IDS_INFO_RESET_DEVICE_QUESTION, "Cette action va réinitialiser l'équipement. Voulez-vous continuer ?"},
    {IDS_INFO_RESET_MODULE_QUESTION, "Cette action va réinitialiser le module. Voulez-vous continuer ?"},
    {IDS_INFO_PAGE_TITLE, "Informations module"},
    {IDS_INFO_REFRESH, "Ra&fraîchir"},
    {IDS_INFO_IDENTITY, "&Identité"},
    {IDS_INFO_MANAGER, "&Gestionnaire de connexions"},
    {IDS_INFO_TCPIP, "Interface &TCP/IP"},
    {IDS_INFO_ETHERNET, "Liaison &Ethernet"},
    {IDS_INFO_OBJECT, "Objet"},
    {IDS_INFO_RESET, "&Réinitialiser"},
    {IDS_INFO_DESCRIPTION, "Description"},
    {IDS_PARAM_NOTHING_READ, "Aucune valeur n'a été lue dans l'équipement."},
    {IDS_PARAM_SYNC_ERROR, "Erreur de synchronisation."},
    {IDS_PARAM_SEND_ERROR, "Erreur d'envoi de la requête sur le réseau."},
    {IDS_PARAM_NONE, "Aucun paramètre en ligne à configurer dans le fichier EDS."},
    {IDS_PARAM_SENT, "Les valeurs de Tarvic ont été envoyées dans l'équipement."},
    {IDS_PARAM_SAME, "Les valeurs lues dans l'équipement sont identiques aux valeurs de Tarvic."},
    {IDS_PARAM_UNEXPECTED, "Le paramètre %s a une valeur inattendue."},
    {IDS_PARAM_GET_COMMAND, "lecture de la valeur du paramètre dans l'équipement"},
    {IDS_PARAM_FORMAT, "Le format du paramètre %s n'est pas supporté."},
    {IDS_PARAM_COMMUNICATION,
     "Problème de communication avec le paramètre %s %s : commande = %s.\n\nEtat :%s\n\nInformation complémentaire : "
     "état de la fonction : %d état étendu : %d \n\n Etat de l'équipement : %d état étendu :%d."},
    {IDS_PARAM_SET_IN_TARVIC, "%d paramètres ont été modifiés dans ce Tarvic."},
    {IDS_PARAM_SET_COMMAND, "écriture de la valeur du paramètre dans l'équipement"},
    {IDS_PARAM_SET_IN_DEVICE, "%d paramètres ont été écrits dans l'équipement."},
    {IDS_PARAM_PAGE_TITLE, "Paramètres en ligne"},
    {IDS_PARAM_SYNCHRONIZE, "S&ynchroniser"},
    {IDS_PARAM_GET_EDS, "Valeurs de l'&EDS"},
    {IDS_PARAM_TOO_LONG, "La valeur du paramètre %s est trop longue pour être envoyée (%d octets, 500 au plus)."},
    {IDS_NOT_READ_BECAUSE, "Non lu : %s"},
    {IDS_DIAG_NOT_READ_RACK_ENTRY,
     "Non lu : l'entrée optimisée rack d'un module n'a pas de valeurs de connexion propres."},
    {IDS_DIAG_NOT_MEASURED_YET, "Mesuré sur une seconde : affiché une seconde après la première lecture."},
    {IDS_DIAG_NOT_READ_PAUSED, "Non lu : \"Rafraîchir toutes les 500 ms\" n'est pas coché."},
    {IDS_DIAG_NOT_READ_NO_ID, "Non lu : le module ne connaît pas d'identificateur pour cette connexion."},
};

// Builds the bundle on the first call and returns that same object on every later call. C++ runs
// the initialization of a function-local static once, even when several first calls race. Both
// tables have static storage, so whatever the bundle keeps of them stays valid for the whole run.
const CResourceBundle& OnlineResources()
{
    // The quoted name goes to the bundle as it stands, and the English table is passed before the
    // French one.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.online", kEnglish, kFrench);
    return s_bundle;
}

} // namespace

// Returns the text for nId in the language the bundle selects. IDS_NOT_READ_YET,
// IDS_NOT_READ_NOT_GIVEN and IDS_NOT_READ_FAILED appear in neither table here, so when the bundle
// has no text for them they are loaded through LoadResourceString instead. Any other ID the bundle
// lacks gives an empty string, not an exception, so a caller formatting the result gets empty
// output rather than an error.
CString LoadOnlineString(UINT nId)
{
    CString strText;
    // strText is returned only when LoadString reports success; after a miss its content is not
    // used.
    if (OnlineResources().LoadString(nId, strText))
        return strText;
    // The fallback list is closed: an online text kept outside these tables needs its own case
    // here, or callers will get an empty string for it.
    switch (nId) {
    case IDS_NOT_READ_YET:
    case IDS_NOT_READ_NOT_GIVEN:
    case IDS_NOT_READ_FAILED:
        return LoadResourceString(nId);
    default:
        // Unknown IDs end here as an empty CString.
        return CString();
    }
}
