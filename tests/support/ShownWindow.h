#pragma once

#include "FakeWorkspace.h"
#include "TempHome.h"
#include "TestManifests.h"
#include "ui/ActionRow.h"
#include "ui/InstallerWindow.h"

#include <QPushButton>
#include <QTest>
#include <memory>

// For the tests that look at the window (they link the window's library): the installer's
// window over `home`, with Excel found, this release's manifest shipped and installed, shown
// and drawn. None if it did not come up.
inline std::unique_ptr<InstallerWindow> showInstalledWindow(const TempHome &home)
{
    TempHome::writeFile(home.destination(), shippedManifest());
    auto workspace = std::make_shared<FakeWorkspace>();
    workspace->excelLocation = QStringLiteral("/Applications/Microsoft Excel.app");
    const QString resource = home.path() + QStringLiteral("/resources/manifest.xml");
    TempHome::writeFile(resource, shippedManifest());
    auto window = std::make_unique<InstallerWindow>(workspace, resource, home.path());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// The window's secondary texts as it shows them now: every visible widget drawn in the
// placeholder role, buttons aside (the subtitle, the message, three step texts and the note).
inline QList<QWidget *> secondaryTexts(const InstallerWindow &window)
{
    QList<QWidget *> texts;
    for (QWidget *text : window.findChildren<QWidget *>()) {
        if (text->foregroundRole() == QPalette::PlaceholderText && text->isVisible() &&
            !qobject_cast<QPushButton *>(text))
            texts.append(text);
    }
    return texts;
}

// The removal button, whose label is secondary text too.
inline QPushButton *removalButton(const InstallerWindow &window)
{
    return window.findChild<ActionRow *>()->removal();
}
