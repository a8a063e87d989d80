/*
 * Holds the item database's user messages in English and French and serves them by identifier. The
 * two tables are handed to one resource bundle that is built on first use, and `LoadTagString` is
 * the only way other files reach them. Both tables list the same 27 identifiers in the same order.
 * Where a text carries `%s` or `%lu`, both languages keep the same placeholders in the same order,
 * so a caller's format arguments fit either language.
 */
#include "TagResources.h"

#include "platform/Resource.h"

namespace {

// Format texts here take caller arguments: `%s` for an item or file name and `%lu` for a maximum
// length, so that value must be passed as an unsigned long. `IDS_TAG_FILES_DISK_FULL` takes two
// strings: the item files first, then what could not be written. The two "deleted" texts end in a
// newline, unlike the others.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_TAG_ROOT_DIGIT, "The items name root must not begin with a number."},
    {IDS_TAG_DEVICE_DIGIT, "The device name must not begin with a numeral (0 to 9)."},
    {IDS_TAG_ITEM_DIGIT, "The item name must not begin with a number."},
    {IDS_TAG_DEVICE_EXISTS, "Error: this device name already exists for another device."},
    {IDS_TAG_RO_DELETED, "The item %s is deleted because it was linked to a deleted Rack Optimization connection.\n"},
    {IDS_TAG_FOLDER_TEXT, "Item Configuration  Device Name: "},
    {IDS_TAG_ROOT_BASE, "BLOCK"},
    {IDS_TAG_DEVICE_BASE, "DEVICE"},
    {IDS_TAG_DEVICE_NOT_IN_MAP, "Error: the device is not found in the map."},
    {IDS_TAG_DEVICE_STATUS, "Error: the device name is invalid. The device name must not be equal to \"Status\"."},
    {IDS_TAG_ITEM_PADDING, "The item name must not contain the word \"Padding\""},
    {IDS_TAG_ITEM_CHARS, "The item name can only contain letters, numbers and the character \"_\"."},
    {IDS_TAG_ITEM_TOO_LONG, "The item name is too long. The maximum size is %lu."},
    {IDS_TAG_ITEM_EMPTY, "The item name must not be empty."},
    {IDS_TAG_ITEM_TRAILING, "The item name must not finish with the character \"_\"."},
    {IDS_TAG_ITEM_DOUBLE, "The item name must not contain two consecutive characters \"_\"."},
    {IDS_TAG_DEVICE_CHARS, "The device name can only contain letters, numbers and the character \"_\"."},
    {IDS_TAG_DEVICE_DOUBLE, "The device name must not contain two consecutive characters \"_\"."},
    {IDS_TAG_DEVICE_TOO_LONG, "The device name is too long. The maximum size is %lu."},
    {IDS_TAG_DEVICE_EMPTY, "The device name must not be empty."},
    {IDS_TAG_DEVICE_TRAILING, "The device name must not finish with the character \"_\"."},
    {IDS_TAG_OUT_OF_MAPPING, "The item %s is deleted because it was out of memory mapping of the device.\n"},
    {IDS_TAG_FILES_NOT_WRITTEN, "The item files %s could not be written. The previous item files are kept."},
    {IDS_TAG_FILES_DISK_FULL, "The item files %s could not be written: the disk is full (no space left to write %s). "
                              "The previous item files are kept."},
    {IDS_TAG_INVALID_ITEM_NAME, "The item %s has an invalid name. It will not be inserted in the configuration."},
    {IDS_TAG_FILES_DAMAGED, "The item files %s are damaged: the items read before the damage are kept."},
    {IDS_TAG_BAD_APP_TYPE, "GetAppType: Bad type"},
};

// Must keep every identifier of the English table; a text that is missing here is missing only
// when French is in use.
const ST_STRING_RESOURCE kFrench[] = {
    {IDS_TAG_ROOT_DIGIT, "La racine des noms d'items ne doit pas commencer par un chiffre."},
    {IDS_TAG_DEVICE_DIGIT, "Le nom de l'équipement ne doit pas commencer par un chiffre (0 à 9)."},
    {IDS_TAG_ITEM_DIGIT, "Le nom de l'item ne doit pas commencer par un chiffre."},
    {IDS_TAG_DEVICE_EXISTS, "Erreur : ce nom d'équipement existe déjà pour un autre équipement."},
    {IDS_TAG_RO_DELETED, "L'item %s est supprimé car il était lié à une connexion Rack Optimization supprimée.\n"},
    {IDS_TAG_FOLDER_TEXT, "Configuration des items  Nom de l'équipement : "},
    {IDS_TAG_ROOT_BASE, "BLOCK"},
    {IDS_TAG_DEVICE_BASE, "DEVICE"},
    {IDS_TAG_DEVICE_NOT_IN_MAP, "Erreur : l'équipement est introuvable dans la table."},
    {IDS_TAG_DEVICE_STATUS, "Erreur : le nom d'équipement est invalide. Il ne doit pas être égal à \"Status\"."},
    {IDS_TAG_ITEM_PADDING, "Le nom de l'item ne doit pas contenir le mot \"Padding\""},
    {IDS_TAG_ITEM_CHARS, "Le nom de l'item ne peut contenir que des lettres, des chiffres et le caractère \"_\"."},
    {IDS_TAG_ITEM_TOO_LONG, "Le nom de l'item est trop long. La taille maximale est %lu."},
    {IDS_TAG_ITEM_EMPTY, "Le nom de l'item ne doit pas être vide."},
    {IDS_TAG_ITEM_TRAILING, "Le nom de l'item ne doit pas finir par le caractère \"_\"."},
    {IDS_TAG_ITEM_DOUBLE, "Le nom de l'item ne doit pas contenir deux caractères \"_\" consécutifs."},
    {IDS_TAG_DEVICE_CHARS, "Le nom de l'équipement ne peut contenir que des lettres, des chiffres et le caractère \"_\"."},
    {IDS_TAG_DEVICE_DOUBLE, "Le nom de l'équipement ne doit pas contenir deux caractères \"_\" consécutifs."},
    {IDS_TAG_DEVICE_TOO_LONG, "Le nom de l'équipement est trop long. La taille maximale est %lu."},
    {IDS_TAG_DEVICE_EMPTY, "Le nom de l'équipement ne doit pas être vide."},
    {IDS_TAG_DEVICE_TRAILING, "Le nom de l'équipement ne doit pas finir par le caractère \"_\"."},
    {IDS_TAG_OUT_OF_MAPPING, "L'item %s est supprimé car il sortait de la zone mémoire de l'équipement.\n"},
    {IDS_TAG_FILES_NOT_WRITTEN, "Les fichiers d'items %s n'ont pas pu être écrits. Les fichiers précédents sont "
                                "conservés."},
    {IDS_TAG_FILES_DISK_FULL, "Les fichiers d'items %s n'ont pas pu être écrits : le disque est plein (plus de place "
                              "pour écrire %s). Les fichiers précédents sont conservés."},
    {IDS_TAG_INVALID_ITEM_NAME, "L'item %s a un nom invalide. Il ne sera pas inséré dans la configuration."},
    {IDS_TAG_FILES_DAMAGED, "Les fichiers d'items %s sont endommagés : les items lus avant le défaut sont conservés."},
    {IDS_TAG_BAD_APP_TYPE, "GetAppType : type incorrect"},
};

// A function-local static, so the bundle is built once, on the first message asked for, and not
// while other statics are still being set up; which table answers is up to `CResourceBundle`.
CResourceBundle& TagResources()
{
    static CResourceBundle bundle("TarvicItems", kEnglish, kFrench);
    return bundle;
}

} // namespace

// Returns the message by value, so a caller can pass it straight to a formatting call or a message
// box.
CString LoadTagString(UINT nId)
{
    CString strText;
    TagResources().LoadString(nId, strText);
    return strText;
}
