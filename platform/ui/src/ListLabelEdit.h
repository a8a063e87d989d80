// Internal: the list widget starts a label edit by itself (F2, a second click).
#pragma once

class QWidget;

void BeginListLabelEdit(QWidget* pList, int nItem);
