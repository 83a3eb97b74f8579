#pragma once

#include <QString>

// The installer's own refusals, as the tests expect them word for word.
namespace EngineMessages {

inline const QString redirected = QStringLiteral(
    "Папка или файл подключения перенаправлены в другое место. Проверьте их перед установкой.");
inline const QString foreign =
    QStringLiteral("На месте подключения находится другой файл. Он сохранён без изменений.");
inline const QString unverified =
    QStringLiteral("Не удалось проверить файл подключения. Повторите установку.");
inline const QString damaged =
    QStringLiteral("Файл подключения повреждён. Скачайте установщик заново.");
// Another installer holds the add-in folder.
inline const QString held =
    QStringLiteral("Папку надстроек Excel сейчас изменяет другая программа — вероятно, ещё одна "
                   "копия установщика. Закройте её и повторите попытку.");

} // namespace EngineMessages
