#include "platform/system_reason-win32.h"

std::string system_reason(DWORD error)
{
    char text[512] = {};
    DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    // The text ends with its line end, CR LF; a space before it goes too.
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
        --length;
    }
    // A text with other control characters, or not in ASCII, would not be
    // read right at every console.
    for (DWORD i = 0; i < length; ++i) {
        if (text[i] < ' ' || text[i] > '~') {
            length = 0;
        }
    }
    if (length == 0) {
        return "error " + std::to_string(error);
    }
    return {text, length};
}
