#pragma once

#include "platform/core/exception.h"

// The file errors of streams and file routines; each message names the file
// and says why.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};
class EFOpenError : public EInOutError {
public:
    using EInOutError::EInOutError;
};
class EFCreateError : public EInOutError {
public:
    using EInOutError::EInOutError;
};
class EReadError : public EInOutError {
public:
    using EInOutError::EInOutError;
};
class EWriteError : public EInOutError {
public:
    using EInOutError::EInOutError;
};
