#pragma once

class QCoreApplication;

// Installs Qt's own Russian translation (qtbase_ru.qm among the application's resources), so
// that the texts Qt draws itself (the macOS application menu, standard dialog buttons, context
// menus) are Russian like the rest of the window. Call it before any window exists. False when
// the file is missing or unreadable; Qt then speaks English.
bool installToolkitTranslation(QCoreApplication &application);
