#include "ui/ToolkitTranslation.h"

#include "platform/Resources.h"

#include <QCoreApplication>
#include <QTranslator>

bool installToolkitTranslation(QCoreApplication &application)
{
    const std::optional<QString> file =
        Resources::locate(QStringLiteral("qtbase_ru"), QStringLiteral("qm"));
    auto *translator = new QTranslator(&application);
    if (!file || !translator->load(*file) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
