#pragma once

#include "app/mainwindow.h"

class Tdm;

// The dialogs the main window works with, made hidden and owned by the window: the program and
// the tool that takes the manual's pictures put the window together alike.
Dialogs createProgramDialogs(Tdm& dm, TTMSForm1& window);
