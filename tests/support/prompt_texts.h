#pragma once
// The texts of the prompts a scripted responder has seen, in order, for one-line assertions.
#include "platform/prompts.h"

#include <QStringList>

inline QStringList promptTexts(const ScriptedPrompts& prompts) {
    QStringList out;
    for (const PromptRequest& r : prompts.seen)
        out << r.text;
    return out;
}
