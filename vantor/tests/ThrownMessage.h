// The message of the library exception a call throws, so a test can compare it.
#pragma once

#include "vantor/AppException.h"

#include <functional>
#include <string>

inline std::string ThrownMessage(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CAppException& e) {
        return static_cast<const char*>(e.GetMessageA());
    }
    return "no exception";
}
