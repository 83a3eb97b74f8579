#pragma once

class QCoreApplication;

// Installs Qt's own Russian translation (qtbase_ru.qm among the application's resources), so
// that the texts Qt draws itself (standard dialog buttons, context menus) are Russian like the
// rest of the window, and over it the macOS application menu's items in the Mac's own Russian.
// Call it before any window exists. False when the file is missing or unreadable; Qt then speaks
// English, but for the application menu.
bool installToolkitTranslation(QCoreApplication &application);
