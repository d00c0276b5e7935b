// Exceptions of the class library: every error it raises is an Exception
// with a message that the application's exception box shows.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Raised by TRegistry when a value cannot be read as asked or cannot be written.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace vcl
