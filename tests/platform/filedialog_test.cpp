// The real file dialogs as the program configures them: a save asks before it replaces an
// existing file; an open takes only existing files; both are Qt's own dialog.
#include "platform/prompts.h"

#include <QFileDialog>
#include <gtest/gtest.h>

namespace {

PromptRequest fileRequest(PromptKind kind) {
    PromptRequest r;
    r.kind = kind;
    r.text = "Save As";
    r.filter = "Map files (*.txt)";
    r.defaultText = "/tmp";
    return r;
}

TEST(FileDialog, SaveAsksBeforeReplacingAnExistingFile) {
    const auto dlg = makeFileDialog(fileRequest(PromptKind::SaveFile));
    EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(dlg->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dlg->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dlg->windowTitle(), "Save As");
    EXPECT_EQ(dlg->nameFilters(), QStringList{"Map files (*.txt)"});
}

TEST(FileDialog, OpenTakesOnlyExistingFiles) {
    const auto dlg = makeFileDialog(fileRequest(PromptKind::OpenFile));
    EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dlg->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
}

} // namespace
