#pragma once
// Exception classes of the framework. Every failure the engine reports is one of these, carrying an
// English message that tells the caller what went wrong.
#include <stdexcept>
#include <string>

namespace velodra {

// General failure with a message.
class Exception : public std::runtime_error {
public:
    // The message lives in FMessage (what() reads it), so that it can be prefixed.
    explicit Exception(const std::string& message) : std::runtime_error(""), FMessage(message) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    std::string Message() const { return FMessage; }
    // Puts where the failure passed in front of its message; the exception keeps its class, so a
    // layer can add its context and rethrow without turning a specific failure into a general one.
    void PrefixMessage(const std::string& APrefix) { FMessage.insert(0, APrefix); }

private:
    std::string FMessage;
};

// A silent abort: the application's default handler does not report it.
class EAbort : public Exception {
public:
    explicit EAbort(const std::string& message = "Operation aborted") : Exception(message) {}
};

// An index or argument outside its valid range.
class EArgumentOutOfRangeException : public Exception {
public:
    explicit EArgumentOutOfRangeException(const std::string& message = "Argument out of range")
        : Exception(message) {}
};

// A value read as a type it does not hold.
class EInvalidCast : public Exception {
public:
    explicit EInvalidCast(const std::string& message = "Invalid class typecast") : Exception(message) {}
};

// A file that cannot be opened.
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& message) : Exception(message) {}
};

// A file that cannot be created or replaced.
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& message) : Exception(message) {}
};

// A list or map used wrongly: duplicate key, item not in the list.
class EListError : public Exception {
public:
    explicit EListError(const std::string& message) : Exception(message) {}
};

// A dictionary lookup of a key that is not there.
class EKeyNotFound : public EListError {
public:
    explicit EKeyNotFound(const std::string& message = "Item not found") : EListError(message) {}
};

// A format string whose placeholders do not match its arguments.
class EFormatError : public Exception {
public:
    explicit EFormatError(const std::string& message) : Exception(message) {}
};

} // namespace velodra
