// The Configuration Manager's templates and menus, as its dialog registers them: the French document
// over the English one, id for id. Says on standard error which document did not load.
#pragma once

#include "platform/Resource.h"

bool LoadSelvaneTemplates(EN_LANGUAGE enLanguage);
