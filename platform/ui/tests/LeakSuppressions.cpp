// Font configuration and the platform plugins keep caches for the whole
// process; they are not ours to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libQt6Gui.so\n";
}
