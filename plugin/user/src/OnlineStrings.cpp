// The texts of the online services, in English and French.
#include "user/OnlineResource.h"

#include "user/DiagTick.h"

#include "platform/Format.h"
#include "platform/Resource.h"

namespace {

const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_ONLINE_FUNCTION_FAILED_LAN, "Error. The function \"%s\" returns %lu. Please verify that the local network "
                                     "interface is not already used by another application."},
    {IDS_ONLINE_FUNCTION_FAILED, "Error. The function \"%s\" returns %lu."},
    {IDS_ONLINE_START_TIMEOUT, "Error. The EtherNet/IP stack did not start within %lu ms (the function "
                               "\"Interface_Init\" returns %lu): the PC may be too busy. The configuration stays "
                               "offline; try Go Online again."},
    {IDS_ONLINE_STACK_HELD, "Error. The EtherNet/IP stack did not start within %lu ms (the function "
                            "\"Interface_Init\" returns %lu): another program of yours holds it (another Tarvic "
                            "online, or a tool that uses the network driver). The configuration stays offline; put "
                            "that program offline or close it, then try Go Online again."},
    {IDS_ONLINE_OFFLINE_REFUSED,
     "This functionality cannot be used in offline mode. Please put online this configuration before."},
    {IDS_ONLINE_DOWNLOAD_DONE, "Configuration successfully downloaded in the module.\n"},
    {IDS_ONLINE_DOWNLOAD_FAILED,
     "Impossible to download the configuration. Status %lu. Please check with a Ping command if the module is "
     "connected."},
    {IDS_ONLINE_ONLINE, "Configuration online."},
    {IDS_ONLINE_OFFLINE, "Configuration offline."},
    {IDS_ONLINE_DIAG_FAILED, "Error %lu. Cannot use Diagnostic command."},
    {IDS_ONLINE_BROADCAST, "This detection of the devices on the network will send a Broadcast request on all the "
                           "network boards of this PC. Click on OK to continue."},
    {IDS_ONLINE_NO_FTP_PATH, "Cannot get ftp path from CNF_TCP.XML."},
    {IDS_ONLINE_ACTION, "Online Action"},
    {IDS_ONLINE_NO_DEVICE, "No EtherNet/IP device"},
    {IDS_SCAN_DETECTING, "Devices Detection..."},
    {IDS_SCAN_STATIONS, "%d EtherNet/IP Stations Detected"},
    {IDS_SCAN_DEVICE_DETECTED, "Device detected: %s"},
    {IDS_SCAN_DUPLICATE, "Duplicate IP address on the network: %s\n"},
    {IDS_SCAN_HOLD_FAILED, "Error during the creation of the dynamic device %d.%d.%d.%d.\n"},
    {IDS_SCAN_EXCEPTION, "Exception in the function %s.\n"},
    {IDS_SCAN_EDS_NOT_FOUND, "EDS file not found in base for the device %s Version %02d.%02d\n"},
    {IDS_SCAN_NO_CHASSIS, "Device %03d.%03d.%03d.%03d : EDS file for chassis is not in device library\n"},
    {IDS_SCAN_NO_MODULE_ADDRESS, "The module's IP address (TCPIP\\GEN_IPADDR) is not configured.\n"},
    {IDS_DIAG_NO_COMMUNICATION, "Impossible to communicate with the module."},
    {IDS_DIAG_OTHER_MODULE, "The configured module and the detected module have different types. For example, a RVX "
                            "is configured and the detected module is an TMQ or vice-versa."},
    {IDS_DIAG_OTHER_CONFIGURATION, "The configuration in the module is different of this configuration."},
    {IDS_DIAG_NO_IMAGE, "The configuration image of this channel is missing or unreadable: save the configuration "
                        "to build it, then start the diagnostic again."},
    {IDS_DIAG_NO_TEST, "No test done because NoTest flag is to 1"},
    {IDS_NOT_READ_YET, "Not read from the device yet."},
    {IDS_NOT_READ_NOT_GIVEN, "Not read: the device did not give this value."},
    {IDS_NOT_READ_FAILED, "Not read: the read of the device failed."},
};

// French texts with the same ids as the English table. Each entry must keep the same format
// specifiers in the same order, because the caller formats whichever text is loaded with the same
// arguments, so a mismatch here would show only when French is chosen. Entries ending in a line
// break keep it in both languages, so output lines stay separated alike.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_ONLINE_FUNCTION_FAILED_LAN, "Erreur. La fonction \"%s\" retourne %lu. Vérifiez que l'interface réseau "
                                     "locale n'est pas déjà utilisée par une autre application."},
    {IDS_ONLINE_FUNCTION_FAILED, "Erreur. La fonction \"%s\" retourne %lu."},
    {IDS_ONLINE_START_TIMEOUT, "Erreur. La pile EtherNet/IP n'a pas démarré en %lu ms (la fonction "
                               "\"Interface_Init\" retourne %lu) : le PC est peut-être trop occupé. La "
                               "configuration reste hors ligne ; réessayez Passer en ligne."},
    {IDS_ONLINE_STACK_HELD, "Erreur. La pile EtherNet/IP n'a pas démarré en %lu ms (la fonction "
                            "\"Interface_Init\" retourne %lu) : un autre de vos programmes la détient (un autre "
                            "Tarvic en ligne, ou un outil qui utilise le pilote réseau). La configuration reste hors "
                            "ligne ; mettez ce programme hors ligne ou fermez-le, puis réessayez Passer en ligne."},
    {IDS_ONLINE_OFFLINE_REFUSED,
     "Cette fonctionnalité ne peut pas être utilisée hors ligne. Veuillez d'abord mettre cette configuration en "
     "ligne."},
    {IDS_ONLINE_DOWNLOAD_DONE, "Configuration téléchargée avec succès dans le module.\n"},
    {IDS_ONLINE_DOWNLOAD_FAILED, "Impossible de télécharger la configuration. Statut %lu. Vérifiez par un Ping que "
                                 "le module est connecté."},
    {IDS_ONLINE_ONLINE, "Configuration en ligne."},
    {IDS_ONLINE_OFFLINE, "Configuration hors ligne."},
    {IDS_ONLINE_DIAG_FAILED, "Erreur %lu. Impossible d'utiliser la commande de diagnostic."},
    {IDS_ONLINE_BROADCAST, "Cette détection des équipements du réseau va envoyer une requête Broadcast sur toutes "
                           "les cartes réseau de ce PC. Cliquez sur OK pour continuer."},
    {IDS_ONLINE_NO_FTP_PATH, "Impossible de lire le chemin ftp de CNF_TCP.XML."},
    {IDS_ONLINE_ACTION, "Action en ligne"},
    {IDS_ONLINE_NO_DEVICE, "Pas d'équipement EtherNet/IP"},
    {IDS_SCAN_DETECTING, "Détection des équipements..."},
    {IDS_SCAN_STATIONS, "%d stations EtherNet/IP détectées"},
    {IDS_SCAN_DEVICE_DETECTED, "Équipement détecté : %s"},
    {IDS_SCAN_DUPLICATE, "Adresse IP en double sur le réseau : %s\n"},
    {IDS_SCAN_HOLD_FAILED, "Erreur lors de la création de l'équipement dynamique %d.%d.%d.%d.\n"},
    {IDS_SCAN_EXCEPTION, "Exception dans la fonction %s.\n"},
    {IDS_SCAN_EDS_NOT_FOUND, "Fichier EDS introuvable dans la base pour l'équipement %s Version %02d.%02d\n"},
    {IDS_SCAN_NO_CHASSIS, "Équipement %03d.%03d.%03d.%03d : le fichier EDS du rack n'est pas dans la bibliothèque\n"},
    {IDS_SCAN_NO_MODULE_ADDRESS, "L'adresse IP du module (TCPIP\\GEN_IPADDR) n'est pas configurée.\n"},
    {IDS_DIAG_NO_COMMUNICATION, "Impossible de communiquer avec le module."},
    {IDS_DIAG_OTHER_MODULE, "Le module configuré et le module détecté sont de types différents. Par exemple, un RVX "
                            "est configuré et le module détecté est un TMQ ou inversement."},
    {IDS_DIAG_OTHER_CONFIGURATION, "La configuration du module est différente de cette configuration."},
    {IDS_DIAG_NO_IMAGE, "L'image de configuration de cette voie est absente ou illisible : enregistrez la "
                        "configuration pour la créer, puis relancez le diagnostic."},
    {IDS_DIAG_NO_TEST, "Aucun test effectué car l'indicateur NoTest vaut 1"},
    {IDS_NOT_READ_YET, "Pas encore lu dans l'équipement."},
    {IDS_NOT_READ_NOT_GIVEN, "Non lu : l'équipement n'a pas donné cette valeur."},
    {IDS_NOT_READ_FAILED, "Non lu : la lecture de l'équipement a échoué."},
};

} // namespace

// Returns the text for nId from the bundle, which chooses between the English and French tables.
// An unknown id gives "String <n> not found" rather than an empty string, so a missing entry is
// visible wherever the text is shown. Callers such as RunModularQuery pass the result to
// CheckedFormat as the format, and the fallback text carries no specifiers to consume their
// arguments.
CString LoadResourceString(unsigned nId)
{
    // The bundle is constructed on the first call and reused by every later call; the name given
    // here identifies this set of online texts.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.online", kEnglish, kFrench);
    CString strText;
    if (!s_bundle.LoadString(nId, strText))
        strText = CheckedFormat("String %d not found", static_cast<int>(nId));
    return strText;
}
