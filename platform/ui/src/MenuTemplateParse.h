// Internal: the "menus" list of a template document.
#pragma once

#include "platform/ui/MenuTemplate.h"

#include <QJsonValue>
#include <QString>

bool ParseMenuTemplates(const QJsonValue& menus, std::vector<ST_MENU_TEMPLATE>& out, QString& error);
