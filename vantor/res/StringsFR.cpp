// The French edition's string table.
#include "vantor/VantorResource.h"

#include <iterator>

namespace {
const ST_STRING_RESOURCE kStrings[] = {
    {IDS_APP_ENUM_DEFAULT_NOT_IN, "La valeur par défaut %lu ne peut pas être affectée à %s (%s) car cette valeur n'est pas dans l'énumération."},
    {IDS_APP_ENUM_VALUE_NOT_IN, "La valeur %lu ne peut pas être affectée à %s (%s) car cette valeur n'est pas dans l'énumération."},
    {IDS_APP_ENUM_TEXT_INDEX, "Le texte %s ne peut pas être affecté à l'index %lu dans %s (%s)."},
    {IDS_APP_ENUM_NO_ENTRY, "La valeur correspondant à l'entrée %lu n'existe pas dans %s (%s)."},
    {IDS_APP_DATA_SIZE, "Taille de données incohérente dans SetData pour le paramètre %s (%s)."},
    {IDS_APP_SETDATA_INDEX, "Index invalide (%lu) dans SetData pour le paramètre %s (%s)."},
    {IDS_APP_INVALID_INDEX, "Index invalide (%lu) pour le paramètre %s (%s)."},
    {IDS_APP_DEFAULT_LOOP, "Les profils par défaut de %s reviennent à %s."},
    {IDS_APP_BIT_SIZE, "Erreur de taille en bits dans le paramètre %s."},
    {IDS_APP_KEY_EMPTY, "Tentative de lecture d'un paramètre de %s (%s) mais la clé est vide."},
    {IDS_APP_PARAM_NOT_FOUND, "Tentative de lecture du paramètre %s de %s (%s) mais le paramètre est introuvable."},
    {IDS_APP_BAD_BASE, "Base %lu incorrecte saisie dans %s."},
    {IDS_APP_EMPTY_DWORD, "Tentative de conversion d'une chaîne vide en dword."},
    {IDS_APP_CHANGE_TYPE, "Erreur lors du changement de type d'un variant."},
    {IDS_APP_ERROR, "Erreur : "},
    {IDS_APP_ERROR_FILE, "Fichier %s. "},
    {IDS_APP_ERROR_PARENT, "%s. "},
    {IDS_APP_ADDR_INVALID, "%d n'est pas une entrée valide.  Veuillez indiquer une valeur comprise entre 0 et %s pour ce champ."},
    {IDS_APP_ADDR_MISSING, "Il manque une valeur dans l'adresse."},
    {IDS_APP_ADDR_TOO_MANY, "L'adresse a plus de %d parties."},
    {IDS_APP_LIST_PROPERTIES, "&Propriétés\tEspace"},
    {IDS_APP_LIST_EDIT, "&Modifier\tF2"},
    {IDS_APP_OK, "&OK"},
    {IDS_APP_CANCEL, "&Annuler"},
    {IDS_APP_HELP, "&Aide"},
    {IDS_APP_PREVIOUS, "&Précédent"},
    {IDS_APP_NEXT, "&Suivant"},
    {IDS_APP_VALUE, "Valeur"},
    {IDS_APP_INTERVAL, "La valeur doit être comprise dans l'intervalle [%s,%s]"},
    {IDS_APP_NAME, "Nom"},
    {IDS_APP_UNIT, "Unité"},
    {IDS_APP_PARAM_NOT_IN_GROUP, "Paramètre %s introuvable dans le groupe %s (%s)."},
    {IDS_APP_CANNOT_OPEN, "Impossible d'ouvrir %s."},
    {IDS_APP_CLOSE, "&Fermer"},
    {IDS_APP_DUMP_BINARY, "Binaire"},
    {IDS_APP_DUMP_HEXADECIMAL, "Hexadécimal"},
    {IDS_APP_DUMP_DECIMAL, "Décimal"},
    {IDS_APP_DUMP_INTEL, "Intel"},
    {IDS_APP_DUMP_MOTOROLA, "Motorola"},
    {IDS_APP_DUMP_SIGNED, "Entier signé"},
    {IDS_APP_DUMP_UNSIGNED, "Entier non signé"},
    {IDS_APP_DUMP_8BITS, "8 bits"},
    {IDS_APP_DUMP_16BITS, "16 bits"},
    {IDS_APP_DUMP_32BITS, "32 bits"},
    {IDS_APP_DUMP_1BIT, "1 bit"},
    {IDS_APP_DUMP_ONE_BY_ONE, "Un par un"},
    {IDS_APP_DUMP_COLS_1, "1"},
    {IDS_APP_DUMP_COLS_2, "2"},
    {IDS_APP_DUMP_COLS_4, "4"},
    {IDS_APP_DUMP_COLS_8, "8"},
    {IDS_APP_DUMP_COLS_16, "16"},
    {IDS_APP_DUMP_ADDRESS, "Adresse"},
    {IDS_APP_DUMP_DATA, "Données"},
    {IDS_APP_DUMP_ASCII, "Ascii"},
    {IDS_APP_DUMP_48, "4/8"},
    {IDS_APP_DUMP_BASE, "Base"},
    {IDS_APP_DUMP_FORMAT, "Format"},
    {IDS_APP_DUMP_NB_COLUMNS, "Nb colonnes"},
    {IDS_APP_DUMP_UNDO, "Annuler"},
    {IDS_APP_DUMP_CUT, "Couper"},
    {IDS_APP_DUMP_COPY, "Copier"},
    {IDS_APP_DUMP_PASTE, "Coller"},
    {IDS_APP_DUMP_DELETE, "Supprimer"},
    {IDS_APP_DUMP_SELECT_ALL, "Sélectionner tout"},
    {IDS_APP_TIP_OPTIONS, "Cliquez ici pour ouvrir le menu des options."},
    {IDS_APP_TIP_ADD, "Ajoute un nouvel élément dans la liste."},
    {IDS_APP_TIP_REMOVE, "Supprime l'élément sélectionné de la liste."},
    {IDS_APP_TIP_UP, "Monte l'élément sélectionné."},
    {IDS_APP_TIP_DOWN, "Descend l'élément sélectionné."},
    {IDS_APP_TIP_AVAILABLE, "Liste des paramètres disponibles."},
    {IDS_APP_TIP_CONFIGURED, "Liste des paramètres configurés."},
    {IDS_APP_TIP_LIST, "Simple clic pour modifier sur place. Double clic pour afficher une boîte de modification. "},
    {IDS_APP_OFFSET, "Décalage"},
    {IDS_APP_TIP_FILTER, "Permet d'afficher différentes catégories de paramètres."},
    {IDS_APP_TIP_NAME, "Nom du paramètre."},
    {IDS_APP_TIP_DESCRIPTION, "Description du paramètre."},
    {IDS_APP_TIP_DEFAULT, "Cliquez ici pour remettre le paramètre à sa valeur par défaut."},
    {IDS_APP_TIP_ADDRESS, "Valeur de l'adresse TCP/IP."},
    {IDS_APP_TIP_DUMP_MENU, "Cliquez avec le bouton droit de la souris pour ouvrir le menu."},
    {IDS_APP_TIP_ENUM_SINGLE, "Cliquez sur une valeur pour la choisir dans la liste des choix disponibles."},
    {IDS_APP_TIP_ENUM_MULTI, "Cliquez sur une ou plusieurs valeurs pour les choisir dans la liste des choix disponibles."},
    {IDS_APP_TIP_MAIL_DATA, "Zone de données de la boîte aux lettres."},
    {IDS_APP_TIP_MAXIMUM, "Valeur maximale autorisée."},
    {IDS_APP_TIP_MINIMUM, "Valeur minimale autorisée."},
    {IDS_APP_TIP_NUMERIC, "Entrez une valeur numérique pour modifier la valeur du paramètre."},
    {IDS_APP_TIP_STRING, "Entrez une chaîne de caractères pour modifier la valeur du paramètre."},
};

struct CEditionBundle : CResourceBundle
{
    CEditionBundle() : CResourceBundle("VantorFR") { AddStringTable(LANGUAGE_NEUTRAL, kStrings, std::size(kStrings)); }
};
}

const CResourceBundle& VantorResources()
{
    static const CEditionBundle s_bundle;
    return s_bundle;
}

const char* VantorEditionName()
{
    return "VantorFR";
}

const char* VantorMaskAddrClassName()
{
    return "MaskAddr16FR";
}

// Joins the module chain while the library loads.
static const CResourceBundle& s_bundleAtLoad = VantorResources();
