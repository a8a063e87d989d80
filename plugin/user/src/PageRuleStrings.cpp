// The texts of the page rules and the module's link windows, in English and French.
#include "user/PageRuleResource.h"

#include "platform/Resource.h"

namespace {

// English texts for page rules. IDS_PAGE_DHCP_NUMBER to IDS_PAGE_DHCP_NUMBER + 4 are consecutive
// ids, so a caller can fetch the five texts by offset from the base id. The %lu entries need
// unsigned long arguments, and the %d entry needs an int.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_PAGE_LOOPBACK_MODULE, "The module IP address is identical to the address of the device n°%d. Its use will "
                               "aim at the module itself (Loop back)."},
    {IDS_PAGE_STRING_TOO_LONG,
     "Error. The entered value has a size of %lu. The maximum size authorized in the EDS is %lu."},
    {IDS_PAGE_STRING_TOO_SHORT,
     "Error. The entered value has a size of %lu. The minimum size authorized in the EDS is %lu."},
    {IDS_PAGE_SNMP_CHARACTERS, "Error: the authorized characters are letters, numbers and the characters '_' and '-'."},
    {IDS_PAGE_BAD_MASK, "Invalid sub network mask. All bits in the sub network mask must be consecutive"},
    {IDS_PAGE_HOST_CHARACTERS, "Error: the authorized characters are letters, numbers and the character '_'."},
    {IDS_PAGE_MUST_MATCH, "Must Match"},
    {IDS_PAGE_COMPATIBLE, "Compatible"},
    {IDS_PAGE_DHCP_NUMBER + 0, "Number"},
    {IDS_PAGE_DHCP_NUMBER + 1, "IP Address"},
    {IDS_PAGE_DHCP_NUMBER + 2, "Enable DHCP"},
    {IDS_PAGE_DHCP_NUMBER + 3, "Identifier Type"},
    {IDS_PAGE_DHCP_NUMBER + 4, "Identifier"},
};

// French texts with the same ids as the English table; each must keep the English entry's format
// specifiers in the same order, since both are formatted with the same arguments.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_PAGE_LOOPBACK_MODULE, "L'adresse IP du module est identique à l'adresse de l'équipement n°%d. Son "
                               "utilisation visera le module lui-même (Loop back)."},
    {IDS_PAGE_STRING_TOO_LONG,
     "Erreur. La valeur saisie a une taille de %lu. La taille maximale autorisée dans l'EDS est %lu."},
    {IDS_PAGE_STRING_TOO_SHORT,
     "Erreur. La valeur saisie a une taille de %lu. La taille minimale autorisée dans l'EDS est %lu."},
    {IDS_PAGE_SNMP_CHARACTERS,
     "Erreur : les caractères autorisés sont les lettres, les chiffres et les caractères '_' et '-'."},
    {IDS_PAGE_BAD_MASK, "Masque de sous-réseau invalide. Tous les bits du masque de sous-réseau doivent être consécutifs"},
    {IDS_PAGE_HOST_CHARACTERS, "Erreur : les caractères autorisés sont les lettres, les chiffres et le caractère '_'."},
    {IDS_PAGE_MUST_MATCH, "Doit correspondre"},
    {IDS_PAGE_COMPATIBLE, "Compatible"},
    {IDS_PAGE_DHCP_NUMBER + 0, "Numéro"},
    {IDS_PAGE_DHCP_NUMBER + 1, "Adresse IP"},
    {IDS_PAGE_DHCP_NUMBER + 2, "DHCP actif"},
    {IDS_PAGE_DHCP_NUMBER + 3, "Type d'identifiant"},
    {IDS_PAGE_DHCP_NUMBER + 4, "Identifiant"},
};

} // namespace

// Unlike LoadResourceString, an unknown id yields an empty string, so a caller cannot tell a
// missing entry from an empty text.
CString LoadPageRuleString(unsigned nId)
{
    // The bundle is built on the first call and shared by every later call.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.pagerules", kEnglish, kFrench);
    CString strText;
    if (!s_bundle.LoadString(nId, strText))
        strText.Empty();
    return strText;
}
