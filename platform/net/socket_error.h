#pragma once

#include "platform/core/exception.h"

#include <string>

// A socket failure that no handler took care of.
class ESocketError : public Exception {
public:
    using Exception::Exception;
};

// A host name the name service did not know; the other codes are errno
// values.
constexpr int SocketErrorHostNotFound = -1;

std::string SocketErrorText(int code);
