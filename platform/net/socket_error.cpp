/*
 * Turns socket error codes into text, catching the non-errno one before strerror.
 */
#include "platform/net/socket_error.h"

#include <cstring>

std::string SocketErrorText(int code)
{
    if (code == SocketErrorHostNotFound)
        return "host not found";
    return std::strerror(code);
}
