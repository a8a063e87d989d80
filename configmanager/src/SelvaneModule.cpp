// Start and end of the shared library, as the application object's own.
#include "ConfigManagerApp.h"

namespace {

__attribute__((constructor)) void SelvaneLoad()
{
    try {
        GetConfigManagerApp().InitInstance();
    } catch (...) {
    }
}

__attribute__((destructor)) void SelvaneUnload()
{
    GetConfigManagerApp().ExitInstance();
}

}
