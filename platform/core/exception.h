#pragma once

#include <stdexcept>
#include <string>

// Every error of the system is an Exception carrying a message that says
// what failed and where; event-handler barriers show that message.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message)
    {
    }

    std::string Message() const { return what(); }
};

// An operation called on an object in a state that forbids it: a caller's
// mistake, never a fault of the data.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// A value outside the range a conversion accepts (a date that is no date).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index, a sorted list's order or its duplicates rule was broken by a
// caller; the message says which index or which rule.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A value outside the range its type or its use allows.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// An integer divided by zero.
class EDivByZero : public Exception {
public:
    using Exception::Exception;
};

// A floating-point value divided by zero.
class EZeroDivide : public Exception {
public:
    using Exception::Exception;
};

// Ends the operation under way without a message: the event-handler
// barriers swallow it.
class EAbort : public Exception {
public:
    EAbort()
        : Exception("Operation aborted")
    {
    }
};
