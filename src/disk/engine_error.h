// Errors of the engines come back as values: what went wrong and the text to tell the user.
// The caller decides how to show it (a message box in the wizard, stderr in the command line).
#pragma once
#include <string>

namespace vesker {

enum class ErrorKind {
    None,
    CannotRead, // the source or a structure on it could not be read
    BadInput,   // the data read is not what the operation needs
    Limit,      // a built-in limit was reached (what was found so far is kept)
    OutOfMemory,
    CannotWrite, // a destination could not be made or written
};

struct EngineError {
    ErrorKind Kind = ErrorKind::None;
    std::string Message;

    explicit operator bool() const { return Kind != ErrorKind::None; }
};

} // namespace vesker
