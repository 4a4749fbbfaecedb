// The one error hierarchy of tavik. Every failure is an exception of one of these kinds and
// carries the exact text the system defines for it.
#pragma once

#include <stdexcept>
#include <string>

namespace tavik
{

/// Base of every error the system raises. `what()` is the message, with no kind prefix.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    /// The kind's name as users see it in logs ("ValueError", "KeyError", ...).
    virtual const char* kind() const noexcept
    {
        return "Error";
    }
};

class ValueError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "ValueError";
    }
};

class KeyError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "KeyError";
    }
};

class IndexError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "IndexError";
    }
};

class TypeError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "TypeError";
    }
};

class NotImplementedError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "NotImplementedError";
    }
};

class AssertionError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "AssertionError";
    }
};

class ZeroDivisionError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "ZeroDivisionError";
    }
};

class OSError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "OSError";
    }
};

class ImportError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "ImportError";
    }
};

class DatabaseError : public Error
{
public:
    using Error::Error;
    const char* kind() const noexcept override
    {
        return "DatabaseError";
    }
};

class IntegrityError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
    const char* kind() const noexcept override
    {
        return "IntegrityError";
    }
};

} // namespace tavik
