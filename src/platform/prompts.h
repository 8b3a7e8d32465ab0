#pragma once
// Message boxes, input boxes and file dialogs. Production shows Qt dialogs; tests install a
// scripted responder that records every prompt and answers it, so no test blocks on a modal window.
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Information, Question, Exclamation, Critical };
enum class MsgAnswer { OK, Cancel, Yes, No, Retry };

enum class PromptKind { Message, Input, OpenFile, SaveFile };

struct PromptRequest {
    PromptKind kind = PromptKind::Message;
    QString text;  // message or input prompt; dialog title for file dialogs
    QString title; // window title of message and input boxes
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    QString defaultText; // input box default; file dialogs: initial folder or file
    QString filter;      // file dialogs: "Text files (*.txt)|*.txt|All files (*.*)|*.*" style or Qt style
};

struct PromptAnswer {
    MsgAnswer button = MsgAnswer::OK;
    QString text; // input box text or chosen file; empty means cancelled
};

class QFileDialog;
class QWidget;

class PromptResponder {
  public:
    virtual ~PromptResponder() = default;
    virtual PromptAnswer answer(const PromptRequest& request) = 0;
};

// The program's title, on every message box.
inline const QString programTitle = QStringLiteral("Velkora Tuner");

class Prompts {
  public:
    static MsgAnswer message(const QString& text, MsgButtons buttons = MsgButtons::OK,
                             MsgIcon icon = MsgIcon::None, const QString& title = programTitle);
    // Empty text when cancelled, as an input box answers.
    static QString input(const QString& prompt, const QString& title = programTitle,
                         const QString& defaultText = QString());
    // The chosen path, or empty when cancelled. filter is a Qt name filter ("Text (*.txt);;All (*)").
    static QString openFile(const QString& title, const QString& filter, const QString& initial = QString());
    static QString saveFile(const QString& title, const QString& filter, const QString& initial = QString());

    // Installs a responder (nullptr: back to real dialogs). Not owned.
    static void setResponder(PromptResponder* responder);
};

// The real dialog an open-file or save-file request shows (Qt's own dialog, so name filters
// match without regard to case; a save asks before it replaces an existing file).
std::unique_ptr<QFileDialog> makeFileDialog(const PromptRequest& request, QWidget* parent = nullptr);

// Records every prompt and answers from a queue; when the queue is empty, message boxes get
// their first button (OK / Yes / Retry), input boxes their default text and file dialogs "cancel".
class ScriptedPrompts : public PromptResponder {
  public:
    ScriptedPrompts() { Prompts::setResponder(this); }
    ~ScriptedPrompts() override { Prompts::setResponder(nullptr); }
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    void push(PromptAnswer answer) { queue.push_back(std::move(answer)); }
    void pushButton(MsgAnswer b) { push({b, {}}); }
    void pushText(const QString& t) { push({MsgAnswer::OK, t}); }

    PromptAnswer answer(const PromptRequest& request) override;
    // The texts of the message boxes seen since the last call; every prompt seen is forgotten.
    QStringList takeMessages();

    std::vector<PromptRequest> seen;
    std::deque<PromptAnswer> queue;
};
