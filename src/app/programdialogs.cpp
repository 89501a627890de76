/*
 * Builds each of the main window's dialogs once, with the window as parent, hides each right after
 * making it, and returns them together in one Dialogs value.
 */
#include "app/programdialogs.h"

#include "app/optionsdialog.h"
#include "lists/columnchooser.h"
#include "masterdata/mastertableseditor.h"
#include "projects/deletionwindow.h"
#include "projects/newfolderdialog.h"
#include "projects/projecteditor.h"
#include "tasks/taskeditor.h"
#include "timerec/timeentryeditor.h"

// The editors, the options dialog and the master tables dialog get the data module; the folder,
// deletion and column dialogs get only the window. Parenting to the window ties each dialog's
// lifetime to it through Qt's object tree.
Dialogs createProgramDialogs(Tdm& dm, TTMSForm1& window) {
    Dialogs dialogs;
    dialogs.projectEditor = new TForm3(dm, &window);
    dialogs.projectEditor->hide();
    dialogs.taskEditor = new TForm5(dm, &window);
    dialogs.taskEditor->hide();
    dialogs.timeEditor = new TForm6(dm, &window);
    dialogs.timeEditor->hide();
    dialogs.newFolderDialog = new TForm4(&window);
    dialogs.newFolderDialog->hide();
    dialogs.deletionWindow = new TPRDelete(&window);
    dialogs.deletionWindow->hide();
    dialogs.optionsDialog = new TForm12(dm, &window);
    dialogs.optionsDialog->hide();
    dialogs.columnChooser = new TForm7(&window);
    dialogs.columnChooser->hide();
    dialogs.masterTablesEditor = new TForm11(dm, &window);
    dialogs.masterTablesEditor->hide();
    return dialogs;
}
