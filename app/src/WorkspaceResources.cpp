/*
 * Supplies the workspace's texts, context menus, images and two input helpers. English and French
 * string tables go into one resource bundle. The two context menus are described as JSON;
 * LoadWorkspaceResources loads them once per process, translated item by item when the resource
 * language is French. WorkspaceImage maps image IDs to picture strips or a drawn separator strip.
 * CMenuKeys turns keyboard menu requests into a callback, and CDragImage shows a picture that
 * follows the pointer over a window during a drag.
 */
#include "WorkspaceResources.h"

#include "Commands.h"
#include "common/Pictures.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QByteArray>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace {

// Command entries hold two parts split by \n, the longer text first and the short one after it.
// The progress messages end in a newline.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_ADDING_FILES, "Adding file(s) ...\n"},
    {IDS_ADDING_FILES_DONE, "Adding file(s) complete\n"},
    {IDS_REMOVING_FILES, "Removing file(s) ...\n"},
    {IDS_REMOVING_FILES_DONE, "Removing file(s) complete\n"},
    {IDS_IMPORTING_NETWORK, "Importing network configuration ...\n"},
    {IDS_IMPORTING_NETWORK_DONE, "Importing  network configuration complete\n"},
    {IDS_SAVE_BEFORE_NETWORK, "You must save the configuration before. Do you want to save?"},
    {IDS_SELECT_CONFIG_FILES, "Select configuration files"},
    {IDS_DELETE_DEVICE, "Are you sure you want to delete '%s'?"},
    {ID_LIB_DELETE, "Delete the selected device from the library\nDelete"},
    {ID_LIB_INSERT, "Insert the selected device in the configuration\nInsert in Configuration"},
    {ID_LIB_PROPERTIES, "Properties of the selected device\nProperties"},
    {ID_NET_INSERT, "Insert the selected device in the configuration\nInsert in Configuration"},
    {ID_NET_PROPERTIES, "Properties of the selected device\nProperties"},
};

const ST_STRING_RESOURCE kFrench[] = {
    {IDS_ADDING_FILES, "Ajout de fichier(s) ...\n"},
    {IDS_ADDING_FILES_DONE, "Ajout de fichier(s) terminé\n"},
    {IDS_REMOVING_FILES, "Suppression de fichier(s) ...\n"},
    {IDS_REMOVING_FILES_DONE, "Suppression de fichier(s) terminée\n"},
    {IDS_IMPORTING_NETWORK, "Importation de la configuration du réseau ...\n"},
    {IDS_IMPORTING_NETWORK_DONE, "Importation de la configuration du réseau terminée\n"},
    {IDS_SAVE_BEFORE_NETWORK, "Vous devez d'abord enregistrer la configuration. Voulez-vous l'enregistrer ?"},
    {IDS_SELECT_CONFIG_FILES, "Choisissez les fichiers de configuration"},
    {IDS_DELETE_DEVICE, "Voulez-vous vraiment supprimer '%s' ?"},
    {ID_LIB_DELETE, "Supprimer de la bibliothèque l'équipement sélectionné\nSupprimer"},
    {ID_LIB_INSERT, "Insérer l'équipement sélectionné dans la configuration\nInsérer dans la configuration"},
    {ID_LIB_PROPERTIES, "Propriétés de l'équipement sélectionné\nPropriétés"},
    {ID_NET_INSERT, "Insérer l'équipement sélectionné dans la configuration\nInsérer dans la configuration"},
    {ID_NET_PROPERTIES, "Propriétés de l'équipement sélectionné\nPropriétés"},
};
// Checks only that the counts match, not that both tables list the same IDs.
static_assert(std::size(kFrench) == std::size(kEnglish), "each text of the workspace has its French text");

CResourceBundle g_workspaceBundle("TarvicWorkspace", kEnglish, kFrench);

// The French texts of the context menus below.
const ST_TEMPLATE_TEXT kFrenchMenuTexts[] = {
    {"&Library", "&Bibliothèque"}, {"&Insert in Configuration", "&Insérer dans la configuration"},
    {"&Add", "&Ajouter"}, {"&Delete", "&Supprimer"}, {"&Properties", "&Propriétés"}, {"&Sort...", "&Trier..."},
    {"&Network", "&Réseau"}, {"Insert and Replace &All", "Insérer et &tout remplacer"},
    {"&Read Network Configuration...", "&Lire la configuration du réseau..."}, {"&Online Action", "&Action en ligne"},
    // The menus' shortcut keys, as the system names them in French.
    {"Space", "Espace"}, {"Del", "Suppr"}, {"Ins", "Inser"},
};

// Two menu resources, 158 and 159, each holding one popup. Text after a tab is the shortcut key
// shown beside the item.
const char kMenus[] = R"JSON({"format": "tarvic-dialogs", "version": 1, "menus": [
 {"id": 158, "items": [{"text": "&Library", "items": [{"id": 20215, "text": "&Insert in Configuration"},
   {"separator": true}, {"id": 20213, "text": "&Add\tIns"}, {"id": 20214, "text": "&Delete\tDel"},
   {"separator": true}, {"id": 20218, "text": "&Properties\tSpace"}, {"separator": true},
   {"id": 20216, "text": "&Sort..."}]}]},
 {"id": 159, "items": [{"text": "&Network", "items": [{"id": 20212, "text": "Insert and Replace &All"},
   {"id": 20209, "text": "&Read Network Configuration...\tCtrl+R"}, {"separator": true},
   {"id": 20210, "text": "&Insert in Configuration"}, {"id": 20211, "text": "&Properties\tSpace"},
   {"separator": true}, {"id": 20228, "text": "&Online Action"}]}]}
]})JSON";

// n cells of cx by cy side by side, all of them filled with the background.
QImage Strip(int n, int cx, int cy, QColor background)
{
    QImage image(n * cx, cy, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

QImage SeparatorStrip()
{
    // A raised strip 5 pixels high, wide enough for any bar.
    QImage image = Strip(1, 2000, 5, QColor(192, 192, 192));
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawLine(0, 0, 1999, 0);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, 3, 1999, 3);
    p.setPen(QColor(64, 64, 64));
    p.drawLine(0, 4, 1999, 4);
    return image;
}

class CMenuKeys : public QObject
{
public:
    CMenuKeys(QWidget* pWidget, std::function<void()> fn) : QObject(pWidget), m_fn(std::move(fn)) {}

protected:
    // The Menu key, Shift+F10 or a context-menu event raised from the keyboard runs the callback.
    // Other events, including mouse context menus, go on as usual.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        bool bMenu = false;
        if (pEvent->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(pEvent);
            bMenu = k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && (k->modifiers() & Qt::ShiftModifier));
        } else if (pEvent->type() == QEvent::ContextMenu) {
            bMenu = static_cast<QContextMenuEvent*>(pEvent)->reason() == QContextMenuEvent::Keyboard;
        }
        if (!bMenu)
            return QObject::eventFilter(pWatched, pEvent);
        // Even with an empty callback, the event is consumed.
        if (m_fn)
            m_fn();
        return true;
    }

private:
    std::function<void()> m_fn;
};

} // namespace

void InstallMenuKeys(QWidget* pWidget, std::function<void()> fn)
{
    // The filter is a child of the widget, so it is deleted along with it.
    if (pWidget)
        pWidget->installEventFilter(new CMenuKeys(pWidget, std::move(fn)));
}

void LoadWorkspaceResources()
{
    static bool s_bLoaded = false;
    if (s_bLoaded)
        return;
    s_bLoaded = true;
    const QByteArray json(kMenus);
    // With French as the resource language, the JSON's texts are replaced from kFrenchMenuTexts
    // before loading; otherwise the English JSON loads as it is.
    CDialogTemplates::LoadJson(AfxGetThisInstance(),
                               GetResourceLanguage() == LANGUAGE_FRENCH
                                   ? CDialogTemplates::TranslateTexts(json, kFrenchMenuTexts, std::size(kFrenchMenuTexts))
                                   : json);
}

QImage WorkspaceImage(UINT nId)
{
    // An unknown ID gives a null image.
    switch (nId) {
    case IDB_WORKSPACE_TABS:
        return PictureStrip({"library", "network"}, 16, 16);
    case IDB_LIBRARY_TREE:
        // What the views show before the plug-in gives its own pictures.
        return PictureStrip({"folder", "folder-open", "library-entry", "device-ok", "device-ko", "device-unchecked",
                             "eds-generic", "node"},
                            16, 16);
    case IDB_NETWORK_TREE:
        return PictureStrip({"network", "folder-open", "device-unchecked", "device-ok", "device-ko", "chassis",
                             "slot-module-ok", "node"},
                            16, 16);
    case IDB_DRAG_IMAGES:
        // 0 one device, 1 the whole network.
        return PictureStrip({"device-ok", "network"}, 32, 32);
    case IDB_SEPARATOR_STRIP:
        return SeparatorStrip();
    default:
        return QImage();
    }
}

QCursor NoDropCursor()
{
    return QCursor(Qt::ForbiddenCursor);
}

CDragImage::~CDragImage() { End(); }

void CDragImage::Begin(QWidget* pSource, const QPixmap& image, QPoint ptHotSpot, QPoint ptScreen)
{
    // Any earlier image is removed first, so only one drag image shows at a time.
    End();
    QWidget* pTop = pSource ? pSource->window() : nullptr;
    if (!pTop || image.isNull())
        return;
    // The label is a child of the source's top-level window and lets mouse events through, so the
    // widgets under the drag still receive them.
    m_pLabel = new QLabel(pTop);
    m_pLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pLabel->setPixmap(image);
    m_pLabel->resize(image.size());
    m_ptHotSpot = ptHotSpot;
    Move(ptScreen);
    m_pLabel->show();
    m_pLabel->raise();
}

void CDragImage::Move(QPoint ptScreen)
{
    if (!m_pLabel)
        return;
    QWidget* pTop = m_pLabel->parentWidget();
    // The hot spot sits under the pointer: a point mapped to 300,200 with hot spot 16,16 puts the
    // label at 284,184.
    m_pLabel->move(pTop->mapFromGlobal(ptScreen) - m_ptHotSpot);
    m_pLabel->raise();
}

void CDragImage::End()
{
    delete m_pLabel.data();
}

// LoadWorkspaceResources is also registered through this macro; its flag turns any call after the
// first into a no-op.
TARVIC_TEMPLATE_SOURCE(&LoadWorkspaceResources);
