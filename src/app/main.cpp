#include "app/mainwindow.h"
#include "app/optionsdialog.h"
#include "data/tdm.h"
#include "lists/columnchooser.h"
#include "masterdata/mastertableseditor.h"
#include "platform/messagedialogs.h"
#include "platform/orbentaapplication.h"
#include "platform/settingsstore.h"
#include "projects/deletionwindow.h"
#include "projects/newfolderdialog.h"
#include "projects/projecteditor.h"
#include "tasks/taskeditor.h"
#include "timerec/timeentryeditor.h"

#include <memory>

int main(int argc, char** argv) {
    OrbentaApplication app(argc, argv);

    auto window = std::make_unique<TTMSForm1>();
    // The data module takes the program folder from the main window.
    auto dm = std::make_unique<Tdm>(window->programFolder());
    // The dialogs, hidden until used; the main window owns them.
    Dialogs dialogs;
    dialogs.projectEditor = new TForm3(*dm, window.get());
    dialogs.projectEditor->hide();
    dialogs.taskEditor = new TForm5(*dm, window.get());
    dialogs.taskEditor->hide();
    dialogs.timeEditor = new TForm6(*dm, window.get());
    dialogs.timeEditor->hide();
    dialogs.newFolderDialog = new TForm4(window.get());
    dialogs.newFolderDialog->hide();
    dialogs.deletionWindow = new TPRDelete(window.get());
    dialogs.deletionWindow->hide();
    dialogs.optionsDialog = new TForm12(*dm, window.get());
    dialogs.optionsDialog->hide();
    dialogs.columnChooser = new TForm7(window.get());
    dialogs.columnChooser->hide();
    dialogs.masterTablesEditor = new TForm11(*dm, window.get());
    dialogs.masterTablesEditor->hide();
    window->attach(*dm, dialogs);

    window->show();
    // A settings file that could not be read was kept aside at start; the user hears where.
    if (const QString notice = SettingsStore::takeNotice(); !notice.isEmpty())
        MessageDialogs::instance().message(notice);
    const int result = app.exec();
    // The windows go before the data they show.
    window.reset();
    return result;
}
