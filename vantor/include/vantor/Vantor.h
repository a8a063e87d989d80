// The tool-class library: failures and logs, byte streams, keyed containers,
// the class registry, tools and variant.
#pragma once

#include "vantor/AppDebug.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppException.h"
#include "vantor/AppKeyToPtr.h"
#include "vantor/AppLog.h"
#include "vantor/AppTools.h"
#include "vantor/AppToolsBin.h"
#include "vantor/AppVariant.h"
#include "vantor/OutputInfoInterface.h"
#include "vantor/VantorResource.h"
