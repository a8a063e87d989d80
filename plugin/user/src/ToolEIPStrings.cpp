// The texts of the channel checks, the TCP/IP validators and the online status
// texts, in English and French. The CIP status descriptions are technical
// texts kept in English in both languages.
#include "user/ToolEIPResource.h"

#include "platform/Resource.h"

namespace {

// One entry list spliced at the end of both language tables, so every CIP description is written
// once and reads the same in English and French. Entries at IDS_TOOL_CONN_FAILURE0 serve general
// status 0x01: GetCipStatusDescription adds the extended status to that base, so each offset must
// equal its extended status, e.g. 0x0109 is the invalid-size text. As that range reaches 0x031F
// above its base, no other tool id may fall inside it. Offsets 0 to 16 of
// IDS_TOOL_CIP_DESCRIPTION0 follow that function's table, and 13 to 15 repeat the 0x0114 to 0x0116
// key-segment texts.
#define TOOL_CIP_DESCRIPTIONS                                                                                          \
    {IDS_TOOL_CONN_FAILURE0 + 0x0100, "Connection in Use or Duplicate Forward Open."},                                 \
    {IDS_TOOL_CONN_FAILURE0 + 0x0103, "Transport Class and Trigger combination not supported."},                       \
    {IDS_TOOL_CONN_FAILURE0 + 0x0106, "Ownership Conflict."},                                                          \
    {IDS_TOOL_CONN_FAILURE0 + 0x0107, "Connection not found at target application."},                                  \
    {IDS_TOOL_CONN_FAILURE0 + 0x0108,                                                                                  \
     "Invalid Connection Type. Indicates a problem with either the Connection Type or Priority of the Connection."},   \
    {IDS_TOOL_CONN_FAILURE0 + 0x0109, "Invalid Connection Size."},                                                     \
    {IDS_TOOL_CONN_FAILURE0 + 0x0110, "Device not configured."},                                                       \
    {IDS_TOOL_CONN_FAILURE0 + 0x0111, "RPI not supported. May also indicate problem with connection time-out "         \
                                      "multiplier,or production inhibit time."},                                       \
    {IDS_TOOL_CONN_FAILURE0 + 0x0113, "Connection Manager cannot support any more connections."},                      \
    {IDS_TOOL_CONN_FAILURE0 + 0x0114,                                                                                  \
     "Either the Vendor Id or the Product Code in the key segment did not match the device."},                        \
    {IDS_TOOL_CONN_FAILURE0 + 0x0115, "Product Type in the key segment did not match the device."},                    \
    {IDS_TOOL_CONN_FAILURE0 + 0x0116,                                                                                  \
     "Major or Minor Revision information in the key segment did not match the device."},                             \
    {IDS_TOOL_CONN_FAILURE0 + 0x0117, "Invalid Connection Point."},                                                    \
    {IDS_TOOL_CONN_FAILURE0 + 0x0118, "Invalid Configuration Format."},                                                \
    {IDS_TOOL_CONN_FAILURE0 + 0x0119,                                                                                  \
     "Connection request fails since there is no controlling connection currently open."},                            \
    {IDS_TOOL_CONN_FAILURE0 + 0x011A, "Target Application cannot support any more connections."},                      \
    {IDS_TOOL_CONN_FAILURE0 + 0x011B, "RPI is smaller than the Production Inhibit Time."},                             \
    {IDS_TOOL_CONN_FAILURE0 + 0x0203, "Connection cannot be closed since the connection has timed out."},              \
    {IDS_TOOL_CONN_FAILURE0 + 0x0204, "Unconnected Send timed out waiting for a response."},                           \
    {IDS_TOOL_CONN_FAILURE0 + 0x0205, "Parameter Error in Unconnected Send Service."},                                 \
    {IDS_TOOL_CONN_FAILURE0 + 0x0206, "Message too large for Unconnected message service."},                           \
    {IDS_TOOL_CONN_FAILURE0 + 0x0207, "Unconnected acknowledge without reply."},                                       \
    {IDS_TOOL_CONN_FAILURE0 + 0x0301, "No buffer memory available."},                                                  \
    {IDS_TOOL_CONN_FAILURE0 + 0x0302, "Network Bandwidth not available for data."},                                    \
    {IDS_TOOL_CONN_FAILURE0 + 0x0303, "No Tag filters available."},                                                    \
    {IDS_TOOL_CONN_FAILURE0 + 0x0304, "Not Configured to send real-time data."},                                       \
    {IDS_TOOL_CONN_FAILURE0 + 0x0311, "Port specified in Port Segment Not Available."},                                \
    {IDS_TOOL_CONN_FAILURE0 + 0x0312, "Link Address specified in Port Segment Not Available."},                        \
    {IDS_TOOL_CONN_FAILURE0 + 0x0315, "Invalid Segment Type or Segment Value in Path."},                               \
    {IDS_TOOL_CONN_FAILURE0 + 0x0316, "Path and Connection not equal in close."},                                      \
    {IDS_TOOL_CONN_FAILURE0 + 0x0317, "Either Segment not present or Encoded Value in Network Segment is invalid."},   \
    {IDS_TOOL_CONN_FAILURE0 + 0x0318, "Link Address to Self Invalid."},                                                \
    {IDS_TOOL_CONN_FAILURE0 + 0x0319, "Resources on Secondary Unavailable."},                                          \
    {IDS_TOOL_CONN_FAILURE0 + 0x031A, "Connection already established."},                                              \
    {IDS_TOOL_CONN_FAILURE0 + 0x031B, "Direct connection already established."},                                       \
    {IDS_TOOL_CONN_FAILURE0 + 0x031C, "Miscellaneous."},                                                               \
    {IDS_TOOL_CONN_FAILURE0 + 0x031D, "Redundant connection mismatch."},                                               \
    {IDS_TOOL_CONN_FAILURE0 + 0x031E, "No more consumer resources available in the producing module."},                \
    {IDS_TOOL_CONN_FAILURE0 + 0x031F, "No connection resources exist for target path."},                               \
    {IDS_TOOL_CIP_DESCRIPTION0 + 0, "Connection Manager resources are unavailable to handle service request."},        \
    {IDS_TOOL_CIP_DESCRIPTION0 + 1, "Invalid connection number specified by the Get_Connection_Data service."},        \
    {IDS_TOOL_CIP_DESCRIPTION0 + 2, "Zero Based Word Offset Segment Type in path is invalid."},                        \
    {IDS_TOOL_CIP_DESCRIPTION0 + 3, "Zero Based Word Offset Destination in path is invalid."},                         \
    {IDS_TOOL_CIP_DESCRIPTION0 + 4, "Connection has been lost."},                                                      \
    {IDS_TOOL_CIP_DESCRIPTION0 + 5, "Connection Manager does not support the requested Service."},                     \
    {IDS_TOOL_CIP_DESCRIPTION0 + 6, "Index to Element Error in Data Segment."},                                        \
    {IDS_TOOL_CIP_DESCRIPTION0 + 7, "Optional Service cannot be performed while Object is in current state."},         \
    {IDS_TOOL_CIP_DESCRIPTION0 + 8, "Optional Service cannot be performed while Device is in current state."},         \
    {IDS_TOOL_CIP_DESCRIPTION0 + 9, "Response data too large."},                                                       \
    {IDS_TOOL_CIP_DESCRIPTION0 + 10, "Not enough data was received."},                                                 \
    {IDS_TOOL_CIP_DESCRIPTION0 + 11,                                                                                   \
     "Attribute Id Attribute specified in FIND service is not supported by Connection Manager."},                     \
    {IDS_TOOL_CIP_DESCRIPTION0 + 12, "Too much data was received."},                                                   \
    {IDS_TOOL_CIP_DESCRIPTION0 + 13,                                                                                   \
     "Either the Vendor Id or the Product Code in the key segment did not match the device."},                        \
    {IDS_TOOL_CIP_DESCRIPTION0 + 14, "Product Type in the key segment did not match the device."},                     \
    {IDS_TOOL_CIP_DESCRIPTION0 + 15,                                                                                   \
     "Major or Minor Revision information in the key segment did not match the device."},                             \
    {IDS_TOOL_CIP_DESCRIPTION0 + 16, "Invalid path size"},

// English texts, one id and text per entry. Callers fill the printf specifiers with matching
// arguments: IDS_TOOL_COMMAND_FAILED takes a string, an unsigned status shown in hex, and a
// string. The packet, connection and device limits each take the current count and then the
// maximum as %lu. IDS_TOOL_IMAGE_TOO_LARGE takes input words, output words, then the input and
// output maxima, in that order.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_TOOL_LOOPBACK_DEVICE, "The device IP address is identical to the address of the module. Its use will aim "
                               "at the module itself (Loop back)."},
    {IDS_TOOL_NETWORK_ZERO, "The combination of the sub network mask and the IP Address is invalid. All of the bits "
                            "of network address portion of the IP Address are set to 0."},
    {IDS_TOOL_LOOPBACK_ADDRESS, "The IP address cannot be a loopback address (127.0.0.0 to 127.255.255.255)."},
    {IDS_TOOL_UNKNOWN_CIP, "Unknown CIP Status"},
    {IDS_TOOL_FIRST_BYTE, "The IP address is not correct. First byte of this address should be between 1 and 223."},
    {IDS_TOOL_HOST_ZERO, "The combination of the sub network mask and the IP Address is invalid. All of the bits of "
                         "host address portion of the IP Address are set to 0"},
    {IDS_TOOL_BAD_GATEWAY, "Invalid  Gateway IP Address. Gateway IP Address must use the same network address as "
                           "the Module IP Address"},
    {IDS_TOOL_COMMAND_FAILED, "The command %s has failed.\n\nstatus(0x%X): %s"},
    {IDS_TOOL_SET_CHASSIS_SIZE, "Set chassis size"},
    {IDS_TOOL_RESET_MODULE, "Reset module"},
    {IDS_TOOL_GET_CHASSIS_SIZE, "Get chassis size"},
    {IDS_TOOL_TOO_MANY_PACKETS,
     "Your configuration generates %lu packet/s and the module handles only %lu packet/s. So remove connection or "
     "change RPI value of connection to decrease the number of packet/s generated to be allowed to save."},
    {IDS_TOOL_TOO_MANY_CONNECTIONS,
     "Your configuration contains currently %lu connections. You can not have more than %lu connections in a "
     "configuration. So remove connection to be allowed to save."},
    {IDS_TOOL_TOO_MANY_DEVICES,
     "Your configuration contains currently %lu devices. You can not have more than %lu devices in a configuration. "
     "So remove a device to be allowed to save."},
    {IDS_TOOL_IMAGE_TOO_LARGE,
     "Your configuration has %lu words of Input and %lu words of Output and the module is configured to export a "
     "maximum of %lu words of Input and %lu words of Output. So remove connection or change the limit to be allowed "
     "to save."},
    {IDS_TOOL_BROADCAST, "Broadcast address is not allowed as IP Address."},
    {IDS_TOOL_DRIVER_NO_RESPONSE, "No response to this request is returned by the device."},
    {IDS_TOOL_DRIVER_NOT_CONFIGURED, "Device not configured. The request is not sent to the device."},
    {IDS_TOOL_DRIVER_NOT_PRESENT, "Device is not present on the network."},
    {IDS_TOOL_DRIVER_ERROR, "An error is returned by the driver."},
    {IDS_TOOL_DEVICE_ERROR, "An error is returned by the device. "},
    TOOL_CIP_DESCRIPTIONS
};

// French texts for the same ids. Each must keep its English entry's specifiers in the same order
// and of the same types, because callers pass one argument list whichever table answers. For
// example, the French IDS_TOOL_COMMAND_FAILED keeps %s, 0x%X and %s. The CIP descriptions come
// from the same macro and so stay in English here too.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_TOOL_LOOPBACK_DEVICE, "L'adresse IP de l'équipement est identique à l'adresse du module. Son utilisation "
                               "visera le module lui-même (Loop back)."},
    {IDS_TOOL_NETWORK_ZERO, "La combinaison du masque de sous-réseau et de l'adresse IP est invalide. Tous les bits "
                            "de la partie réseau de l'adresse IP sont à 0."},
    {IDS_TOOL_LOOPBACK_ADDRESS,
     "L'adresse IP ne peut pas être une adresse de bouclage (127.0.0.0 à 127.255.255.255)."},
    {IDS_TOOL_UNKNOWN_CIP, "Statut CIP inconnu"},
    {IDS_TOOL_FIRST_BYTE, "L'adresse IP est incorrecte. Le premier octet de cette adresse doit être compris entre 1 "
                          "et 223."},
    {IDS_TOOL_HOST_ZERO, "La combinaison du masque de sous-réseau et de l'adresse IP est invalide. Tous les bits de "
                         "la partie hôte de l'adresse IP sont à 0"},
    {IDS_TOOL_BAD_GATEWAY, "Adresse IP de passerelle invalide. L'adresse IP de la passerelle doit utiliser la même "
                           "adresse réseau que l'adresse IP du module"},
    {IDS_TOOL_COMMAND_FAILED, "La commande %s a échoué.\n\nstatut(0x%X) : %s"},
    {IDS_TOOL_SET_CHASSIS_SIZE, "Écriture de la taille du rack"},
    {IDS_TOOL_RESET_MODULE, "Réinitialisation du module"},
    {IDS_TOOL_GET_CHASSIS_SIZE, "Lecture de la taille du rack"},
    {IDS_TOOL_TOO_MANY_PACKETS,
     "Votre configuration génère %lu paquets/s et le module n'en traite que %lu paquets/s. Supprimez une connexion ou "
     "changez la valeur RPI d'une connexion pour diminuer le nombre de paquets/s générés afin de pouvoir enregistrer."},
    {IDS_TOOL_TOO_MANY_CONNECTIONS,
     "Votre configuration contient actuellement %lu connexions. Vous ne pouvez pas avoir plus de %lu connexions dans "
     "une configuration. Supprimez une connexion afin de pouvoir enregistrer."},
    {IDS_TOOL_TOO_MANY_DEVICES,
     "Votre configuration contient actuellement %lu équipements. Vous ne pouvez pas avoir plus de %lu équipements "
     "dans une configuration. Supprimez un équipement afin de pouvoir enregistrer."},
    {IDS_TOOL_IMAGE_TOO_LARGE,
     "Votre configuration a %lu mots d'entrée et %lu mots de sortie et le module est configuré pour exporter au "
     "maximum %lu mots d'entrée et %lu mots de sortie. Supprimez une connexion ou changez la limite afin de pouvoir "
     "enregistrer."},
    {IDS_TOOL_BROADCAST, "Une adresse de broadcast n'est pas autorisée comme adresse IP."},
    {IDS_TOOL_DRIVER_NO_RESPONSE, "Aucune réponse à cette requête n'est retournée par l'équipement."},
    {IDS_TOOL_DRIVER_NOT_CONFIGURED, "Équipement non configuré. La requête n'est pas envoyée à l'équipement."},
    {IDS_TOOL_DRIVER_NOT_PRESENT, "L'équipement n'est pas présent sur le réseau."},
    {IDS_TOOL_DRIVER_ERROR, "Une erreur est retournée par le driver."},
    {IDS_TOOL_DEVICE_ERROR, "Une erreur est retournée par l'équipement. "},
    TOOL_CIP_DESCRIPTIONS
};

#undef TOOL_CIP_DESCRIPTIONS

} // namespace

// Returns the text of a tool string id from the two tables above. The status texts, the TCP/IP
// validators and the command and limit messages all load through it. A missing id gives an empty
// string rather than an error, so a caller such as GetDriverStatusText then shows nothing instead
// of failing.
CString LoadToolString(unsigned nId)
{
    // Function-local static: the bundle is built on the first call and shared by every later one,
    // and C++11 runs that initialization once even if first calls overlap. Both tables are handed
    // over, and CResourceBundle decides which one answers a lookup.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.tools", kEnglish, kFrench);
    CString strText;
    // Emptied on a failed lookup so the result is an empty string whatever LoadString left in
    // strText.
    if (!s_bundle.LoadString(nId, strText))
        strText.Empty();
    return strText;
}
