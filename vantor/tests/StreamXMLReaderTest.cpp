#include "XmlTestSupport.h"
