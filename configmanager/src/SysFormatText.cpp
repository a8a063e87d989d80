/*
 * A small printf. %d, %i and %u take the next argument only if it is an int, %s only if it is
 * text, and %% gives one percent sign. Any other use copies the % and the character after it as
 * plain text. The output is cut to size-1 bytes and terminated.
 */
#include "selvane/SysParam.h"

#include <cstdio>
#include <cstring>
#include <string>

size_t SysFormatText(char* buffer, size_t size, const char* format, std::initializer_list<SysFormatArg> args)
{
    // Nothing is written, not even a terminator, when there is no buffer or no room.
    if (!buffer || size == 0)
        return 0;
    std::string out;
    const SysFormatArg* next = args.begin();
    for (const char* p = format ? format : ""; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        char conv = p[1];
        if (conv == '%') {
            out += '%';
            ++p;
            continue;
        }
        bool bNumber = conv == 'd' || conv == 'i' || conv == 'u';
        bool bText = conv == 's';
        // Example: "%s:%d" with {"a", 5} gives "a:5"; with {5} alone the %s is kept as written and
        // %d then takes 5, giving "%s:5".
        if ((bNumber || bText) && next != args.end() &&
            next->eKind == (bNumber ? SysFormatArg::KIND_INT : SysFormatArg::KIND_TEXT)) {
            if (bNumber)
                out += std::to_string(next->nValue);
            else
                out += next->pszValue ? next->pszValue : "(null)";
            ++next;
            ++p;
            continue;
        }
        // Not one we understand, or its argument is missing or of the other kind.
        out += '%';
    }
    // The return value counts the bytes copied, not the terminator.
    size_t n = std::min(out.size(), size - 1);
    std::memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
    return n;
}
