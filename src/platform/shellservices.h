#pragma once

#include <QString>
#include <functional>

// What the program asks of the desktop shell: opening a document with its associated
// program, and starting a program with an argument text without waiting for it.
class ShellServices {
public:
    // Why a document was not opened, in German and naming the file.
    using NotOpened = std::function<void(const QString& why)>;

    virtual ~ShellServices() = default;

    // Opens the file with the desktop's opener (xdg-open), started in the file's folder, which
    // the program it opens inherits. The opener runs on without being waited for; when it ends
    // saying that it could not open the file (no program set up for it, the program failed),
    // notOpened hears why from the event loop; when the opener cannot be started at all, at
    // once. Without notOpened a failure goes unremarked.
    virtual void openDocument(const QString& path, const NotOpened& notOpened = {});
    // Starts the program detached, with the argument text handed over as one argument
    // and the given working folder. False when it could not be started; the program never
    // looks at the outcome, tools and tests do.
    virtual bool startProgram(const QString& program, const QString& arguments,
                              const QString& workingFolder);

    static ShellServices& instance();
    // Replaces the shell (tests install a recorder); nullptr restores the real one.
    static void setInstance(ShellServices* shell);
    // The opener openDocument runs; "xdg-open" unless replaced (tests use a stand-in).
    static void setOpener(const QString& program);
    static QString opener();
};
