#pragma once
// The number of the program error a call raises.
#include "platform/errors.h"

#include <functional>

// 0 when the call raises none.
inline int errorNumberOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ProgramError& e) {
        return e.number();
    }
    return 0;
}
