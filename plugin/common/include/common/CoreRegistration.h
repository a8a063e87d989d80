// The classes of the plug-in's core are registered by RegisterPluginCoreClasses
// while the module loads, in its own register context, rather than each by a
// static initialiser whose order among the module's files is not fixed.
#pragma once

#include "vantor/AppDynamic.h"

// The registration record of a class (title "" when never created by name).
#define IMPLEMENT_CORE_REGISTER_RECORD(class_name, alias)                                            \
    CAppDynamic::ST_REGISTER_CLASS class_name::m_stRegisterClass = {RUNTIME_CLASS(class_name),        \
        &class_name::_ResourcesInit, alias};
