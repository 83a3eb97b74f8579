#include "ui/ToolkitTranslation.h"

#include "platform/Resources.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

// The Mac's application menu in the Mac's own Russian: the items AppKit's standard menu shows
// in every Russian Mac app, where Qt's Russian has wording of its own ("Скрыть другое", "Выйти
// из %1"). Qt asks for them in the QMenuBar context first, then in MAC_APPLICATION_MENU; both
// are answered here. Anything else is left to the translations installed before this one.
class MacApplicationMenuTranslation final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override
    {
        if (qstrcmp(context, "MAC_APPLICATION_MENU") != 0 && qstrcmp(context, "QMenuBar") != 0)
            return {};
        static const std::pair<const char *, const char *> items[] = {
            {"About %1", "О программе %1"},
            {"Preferences...", "Настройки…"},
            {"Services", "Службы"},
            {"Hide %1", "Скрыть %1"},
            {"Hide Others", "Скрыть остальные"},
            {"Show All", "Показать все"},
            {"Quit %1", "Завершить %1"},
        };
        for (const auto &[source, russian] : items) {
            if (qstrcmp(sourceText, source) == 0)
                return QString::fromUtf8(russian);
        }
        return {};
    }

    bool isEmpty() const override { return false; }
};

} // namespace

bool installToolkitTranslation(QCoreApplication &application)
{
    const std::optional<QString> file =
        Resources::locate(QStringLiteral("qtbase_ru"), QStringLiteral("qm"));
    auto *translator = new QTranslator(&application);
    const bool installed =
        file && translator->load(*file) && QCoreApplication::installTranslator(translator);
    if (!installed)
        delete translator;
    // Installed last, so that it is asked first.
    QCoreApplication::installTranslator(new MacApplicationMenuTranslation(&application));
    return installed;
}
