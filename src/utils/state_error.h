#pragma once

#include <stdexcept>

// A refusal because of the state of the data (a till already open, a sale that cannot be
// returned). Its text is one sentence; screens show it after "Bad state: ".
class StateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
