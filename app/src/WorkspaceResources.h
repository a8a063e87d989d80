// The workspace bar's resources: the texts of the library and network views,
// their context menus (158 and 159) and the images of the bar and its trees.
#pragma once

#include "platform/Types.h"

#include <QCursor>
#include <QImage>

#include <QLabel>
#include <QPointer>

#include <functional>

class QWidget;

inline constexpr UINT IDB_WORKSPACE_TABS = 130;
inline constexpr UINT IDB_LIBRARY_TREE = 154;
inline constexpr UINT IDB_DRAG_IMAGES = 171;
inline constexpr UINT IDB_NETWORK_TREE = 216;
inline constexpr UINT IDB_SEPARATOR_STRIP = 241;
inline constexpr UINT IDC_NO_DROP = 106;

enum : UINT {
    IDS_ADDING_FILES = 10000,
    IDS_ADDING_FILES_DONE = 10001,
    IDS_REMOVING_FILES = 10002,
    IDS_REMOVING_FILES_DONE = 10003,
    IDS_IMPORTING_NETWORK = 10006,
    IDS_IMPORTING_NETWORK_DONE = 10007,
    IDS_SAVE_BEFORE_NETWORK = 32088,
    IDS_SELECT_CONFIG_FILES = 33035,
    IDS_DELETE_DEVICE = 33036,
};

// Registers the two context menus (once).
void LoadWorkspaceResources();
// The image of that id; a null image for an id that is not the workspace's.
QImage WorkspaceImage(UINT nId);
// The program's cursor 106: nothing can be dropped here.
QCursor NoDropCursor();
// Shift+F10 and the Menu key over the window run the function (a tree's
// context menu at its selected item).
void InstallMenuKeys(QWidget* pWidget, std::function<void()> fn);

// The image that follows the mouse while a tree item is dragged: drawn over
// the main window (under the mouse), its hot spot at the cursor.
class CDragImage
{
public:
    CDragImage() = default;
    ~CDragImage();
    CDragImage(const CDragImage&) = delete;
    CDragImage& operator=(const CDragImage&) = delete;

    void Begin(QWidget* pSource, const QPixmap& image, QPoint ptHotSpot, QPoint ptScreen);
    void Move(QPoint ptScreen);
    void End();
    // The image as shown; null when no drag is on.
    QLabel* GetLabel() const { return m_pLabel; }

private:
    QPointer<QLabel> m_pLabel;
    QPoint m_ptHotSpot;
};
