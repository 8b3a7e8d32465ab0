#pragma once
// A scripted user whose box stays open for a pass of events, as a real box's loop runs them
// (the records that keep coming are handled meanwhile), and who notes how deep boxes were
// opened inside each other.
#include "platform/prompts.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>

class SlowUser : public ScriptedPrompts {
  public:
    PromptAnswer answer(const PromptRequest& request) override {
        ++open;
        deepest = std::max(deepest, open);
        if (whileOpen) whileOpen();
        QCoreApplication::processEvents();
        --open;
        return ScriptedPrompts::answer(request);
    }
    // Runs first while the box is open.
    std::function<void()> whileOpen;
    int open = 0;
    int deepest = 0;
};
